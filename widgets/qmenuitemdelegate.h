#ifndef QMENUITEMDELEGATE_H
#define QMENUITEMDELEGATE_H

#include <QItemDelegate>
#include <QPen>

// Paints the items of the pop-up menu: each item's text is a picture's
// resource path; the picture is drawn centred in the cell, the selected
// item outlined.
class QMenuItemDelegate : public QItemDelegate
{
public:
    explicit QMenuItemDelegate(QWidget *parent = nullptr);

    void setItemSize(const QSize &size) { m_itemSize = size; }
    QSize itemSize() const { return m_itemSize; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QSize m_itemSize;
    QPen m_outline;
};

#endif
