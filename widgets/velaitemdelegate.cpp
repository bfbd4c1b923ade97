#include "widgets/velaitemdelegate.h"

#include "device/vela.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// A never-shown widget is laid out only when asked: lay out the whole tree,
// parents first, so children have their places before a press is replayed.
void layoutTree(QWidget *w)
{
    if (QLayout *l = w->layout())
        l->activate();
    for (QObject *o : w->children()) {
        if (QWidget *c = qobject_cast<QWidget *>(o)) {
            if (!c->isWindow())
                layoutTree(c);
        }
    }
}

} // namespace

VelaItemDelegate::VelaItemDelegate(QWidget *view)
    : QAbstractItemDelegate(view)
    , m_view(view)
    , m_outline(QColor(0, 0, 0, 128), 5, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin)
{
}

VelaItemDelegate::~VelaItemDelegate()
{
    delete m_itemWidget;
}

QWidget *VelaItemDelegate::itemWidget()
{
    if (!m_itemWidget)
        m_itemWidget = createItemWidget(nullptr);
    return m_itemWidget;
}

QSize VelaItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    QWidget *w = const_cast<VelaItemDelegate *>(this)->itemWidget();
    if (!w)
        return QSize(-1, -1);
    return w->geometry().size();
}

void VelaItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    auto *self = const_cast<VelaItemDelegate *>(this);
    QWidget *w = self->itemWidget();
    if (!w)
        return;
    self->setItemData(w, option, index);
    w->resize(option.rect.size());
    layoutTree(w);
    const QPixmap pixmap = w->grab(QRect(QPoint(0, 0), w->size()));
    painter->drawPixmap(option.rect, pixmap, pixmap.rect());
    if (option.state & QStyle::State_Selected) {
        painter->save();
        painter->setPen(m_outline);
        const QRect r = option.rect;
        painter->drawRect(QRect(QPoint(r.left() + 2, r.top() + 3), QPoint(r.right() - 3, r.bottom() - 5)));
        painter->restore();
    }
}

bool VelaItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (!(option.state & QStyle::State_Enabled) || !model || !(model->flags(index) & Qt::ItemIsEnabled)
        || event->type() != QEvent::MouseButtonPress)
        return false;
    auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() != Qt::LeftButton || !option.rect.contains(press->pos()))
        return false;
    QWidget *w = itemWidget();
    if (!w)
        return false;
    setItemData(w, option, index);
    w->resize(option.rect.size());
    layoutTree(w);

    // Press feedback: the outlined row reaches the panel before anything
    // else happens, then the outline goes at the next normal update.
    auto *list = qobject_cast<QAbstractItemView *>(m_view);
    if (list && list->selectionModel()) {
        list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        list->viewport()->repaint(option.rect);
        Vela::flushScreen();
        list->selectionModel()->select(index, QItemSelectionModel::Clear);
        list->update(index);
    } else if (m_view) {
        m_view->repaint(option.rect);
        Vela::flushScreen();
    }

    // The feedback painted rows with the one row widget: fill it again for
    // the pressed row, so the press reaches that row's own state.
    setItemData(w, option, index);
    w->resize(option.rect.size());
    layoutTree(w);

    QPoint pt = press->pos() - option.rect.topLeft();
    QWidget *target = w;
    if (QWidget *child = w->childAt(pt)) {
        pt = child->mapFrom(w, pt);
        target = child;
    }
    QMouseEvent replay(press->type(), pt, press->globalPos(), press->button(), press->buttons(),
                       Qt::MetaModifier);
    replay.setAccepted(false);
    QApplication::sendEvent(target, &replay);
    return true;
}
