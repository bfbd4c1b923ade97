#ifndef VELATOOLBAR_H
#define VELATOOLBAR_H

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;
#include "library/velasortwidget.h"

namespace Ui {
class VelaToolBar;
}

// The strip above a library list: the sort button and the name of the
// current order or filter. The chosen code goes on as sortSelected().
class VelaToolBar : public QFrame
{
    Q_OBJECT

public:
    explicit VelaToolBar(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VelaToolBar() override;

    // 0 library, 1 all marks, 2 one book's annotations.
    void setSortMode(int mode);
    int sortMode() const { return m_mode; }
    int sortCode() const { return m_sortType; }
    QString sortText() const;
    QPushButton *sortButton() const;
    // The pop-up while it is open.
    VelaSortWidget *sortWidget() const { return m_sortWidget; }

signals:
    void sortSelected(int sortType);

private slots:
    void showSortWidget();
    void setSortNumber(int sortType);
    void setSortText(const QString &str);

private:
    void resetSortText();

    Ui::VelaToolBar *ui;
    QPointer<VelaSortWidget> m_sortWidget;
    int m_mode = -1;
    int m_sortType = 1;
    bool m_connected = false;
};

#endif
