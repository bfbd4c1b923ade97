/*
 * Shows menu items as pictures in cells of one common size. That size comes from setItemSize() and
 * not from the pictures, and is invalid (-1, -1) until it is set.
 */
#include "widgets/qmenuitemdelegate.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

QMenuItemDelegate::QMenuItemDelegate(QWidget *parent)
    : QItemDelegate(parent)
    , m_itemSize(-1, -1)
    , m_outline(QColor(0, 0, 0, 160), 4, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin)
{
}

QSize QMenuItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return m_itemSize;
}

void QMenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QPixmap picture(index.data(Qt::DisplayRole).toString());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRect cell = option.rect;
    // Odd gaps round up: a 63 pixel picture in a 100 pixel cell starts at 19, from 18.5.
    const int x = cell.left() + int(std::ceil((cell.width() - picture.width()) / 2.0));
    const int y = cell.top() + int(std::ceil((cell.height() - picture.height()) / 2.0));
    painter->drawPixmap(x, y, picture);
    if (option.state & QStyle::State_Selected) {
        painter->setPen(m_outline);
        painter->setBrush(Qt::NoBrush);
        // The 4 pixel pen reaches 2 pixels to each side of its line, so an inset of 3 keeps it in
        // the cell.
        painter->drawRect(QRect(QPoint(cell.left() + 3, cell.top() + 3), QPoint(cell.right() - 3, cell.bottom() - 3)));
    }
    painter->restore();
}
