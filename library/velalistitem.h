#ifndef VELALISTITEM_H
#define VELALISTITEM_H

#include "library/bookinfo.h"
#include "widgets/velaitemdelegate.h"

#include <QWidget>

namespace Ui {
class VelaListItem;
}

// One book row: mark icon, storage icon, title, reading bar, author and
// the continue icon shown while the row is pressed.
class VelaListItem : public QWidget
{
    Q_OBJECT

public:
    explicit VelaListItem(QWidget *parent = nullptr);
    ~VelaListItem() override;

    void setData(const BookInfo &info, bool selected);
    const BookInfo &info() const { return m_info; }

signals:
    // isBook false: the mark icon was tapped.
    void selected(const BookInfo &info, bool isBook);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void markClicked();

private:
    Ui::VelaListItem *ui;
    BookInfo m_info;
};

// Draws book rows with a VelaListItem and relays their taps.
class VelaListDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    explicit VelaListDelegate(QWidget *view);

    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

signals:
    void selected(const BookInfo &info, bool isBook);
};

#endif
