#ifndef VELASORTWIDGET_H
#define VELASORTWIDGET_H

#include <QDialog>

class QButtonGroup;
class QLabel;
class VelaButton;

namespace Ui {
class VelaSortWidget;
}

// The pop-up that chooses the order or the filter of a library list. It
// reports the chosen entry as a sort code and as the tool bar's text.
//
// Codes: 0 download date, 1 title, 2 author, 4 publication date (book
// lists); 6 bookmarks by page, 7 notes, 9 all items (annotation lists).
// 3, 5 and 8 are understood by the lists but not offered.
class VelaSortWidget : public QDialog
{
    Q_OBJECT

public:
    VelaSortWidget(int sortType, QWidget *parent = nullptr);
    ~VelaSortWidget() override;

    // 2: one book's annotation list; anything else: a book list.
    void setSortMode(int mode);
    int exec() override;

    // The row (1 to 5) that shows a code; 0 for none.
    static int rowOf(int sortType);
    VelaButton *button(int row) const;
    QLabel *check(int row) const;

signals:
    void sortSelected(int sortType);
    void setSortText(const QString &text);

public slots:
    void sortClicked(int sortType);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::VelaSortWidget *ui;
    QButtonGroup *m_group = nullptr;
    int m_sortType;
};

#endif
