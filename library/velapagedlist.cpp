#include "library/velapagedlist.h"

#include <QAbstractItemView>
#include <QResizeEvent>
#include <QScrollBar>

void VelaPager::setHeight(int height, const QSize &rowSize)
{
    perPage = rowSize.height() > 0 ? qMax(1, height / rowSize.height()) : 1;
}

void VelaPager::updateScrollRange(QAbstractItemView *view) const
{
    if (!view)
        return;
    view->verticalScrollBar()->setMaximum(pageCount() * perPage);
    view->verticalScrollBar()->setPageStep(1);
}

void VelaPager::scroll(QAbstractItemView *view) const
{
    if (!view || !view->model())
        return;
    const QModelIndex index = view->model()->index(top, 0);
    if (index.isValid())
        view->scrollTo(index, QAbstractItemView::PositionAtTop);
    else
        view->verticalScrollBar()->setValue(top);
}

bool VelaPager::next()
{
    if (top + perPage >= count)
        return false;
    top += perPage;
    page = top / perPage;
    return true;
}

bool VelaPager::previous()
{
    if (top - perPage < 0)
        return false;
    top -= perPage;
    page = top / perPage;
    return true;
}

VelaPagedList::VelaPagedList(QWidget *parent)
    : QWidget(parent)
{
}

void VelaPagedList::setView(QAbstractItemView *view, const QSize &rowSize)
{
    m_view = view;
    m_rowSize = rowSize;
}

void VelaPagedList::nextPage()
{
    updateScrollRange();
    if (m_pager.next())
        scrollToTop();
    m_pager.page = m_pager.top / m_pager.perPage;
    emit setPage(m_pager.page, m_pager.pageCount());
}

void VelaPagedList::prePage()
{
    updateScrollRange();
    if (m_pager.previous())
        scrollToTop();
    m_pager.page = m_pager.top / m_pager.perPage;
    emit setPage(m_pager.page, m_pager.pageCount());
}

void VelaPagedList::updateScroll()
{
    // A re-sorted model is laid out again later by the view, which would put
    // its own scroll range back: lay it out now.
    if (m_view)
        m_view->doItemsLayout();
    updateScrollRange();
    m_pager.page = m_pager.top / m_pager.perPage;
    scrollToTop();
}

void VelaPagedList::keepPage(int newCount)
{
    if (newCount == m_pager.count)
        return;
    m_pager.count = newCount;
    if (m_pager.page >= m_pager.pageCount())
        m_pager.page = qMax(0, m_pager.pageCount() - 1);
    m_pager.top = m_pager.perPage * m_pager.page;
}

void VelaPagedList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_pager.setHeight(event->size().height(), m_rowSize);
    m_pager.top = m_pager.perPage * m_pager.page;
    updateScrollRange();
    scrollToTop();
    emitPage();
}
