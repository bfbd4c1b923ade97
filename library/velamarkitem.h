#ifndef VELAMARKITEM_H
#define VELAMARKITEM_H

#include "library/bookinfo.h"
#include "library/velapagedlist.h"
#include "widgets/velaitemdelegate.h"

#include <QWidget>

class VelaListModel;
class VelaListView;

namespace Ui {
class VelaMarkItem;
}

// One annotated book: its title and its numbers of bookmarks and notes.
class VelaMarkItem : public QWidget
{
    Q_OBJECT

public:
    explicit VelaMarkItem(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VelaMarkItem() override;

    void setData(const BookInfo &info);
    QString titleText() const;
    QString filePath() const { return m_path; }

signals:
    void markSelected(const QString &path);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elideTitle();

    Ui::VelaMarkItem *ui;
    QString m_path;
    QString m_title;
};

// Draws annotated-book rows with a VelaMarkItem and relays their taps.
class VelaMarkDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    explicit VelaMarkDelegate(QWidget *view);

    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

signals:
    void markSelected(const QString &path);
};

// The paged list of annotated books of the all-marks screen. It owns its
// book list model, which shows annotated books only.
class VelaMarkWidget : public VelaPagedList
{
    Q_OBJECT

public:
    explicit VelaMarkWidget(QWidget *parent = nullptr);

    VelaListModel *model() const { return m_model; }
    VelaMarkDelegate *delegate() const { return m_delegate; }

signals:
    void markSelected(const QString &path);
    void resetBrowser();

public slots:
    void sortSelected(int sortType);
    void resetUi();
    void resetModel();

private:
    VelaListModel *m_model;
    VelaListView *m_listView;
    VelaMarkDelegate *m_delegate;
};

#endif
