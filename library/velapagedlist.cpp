#include "library/velapagedlist.h"

#include <QAbstractItemView>
#include <QResizeEvent>
#include <QScrollBar>

void VelaPager::setHeight(int height, const QSize &rowSize)
{
    perPage = rowSize.height() > 0 ? qMax(1, height / rowSize.height()) : 1;
}

namespace {

// Rows of the view's model at its root; 0 without a model.
int viewRows(const QAbstractItemView *view)
{
    return view && view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
}

} // namespace

int VelaPager::lastTop() const
{
    return qMax(0, pageCount() - 1) * perPage;
}

void VelaPager::keepInRange()
{
    page = qBound(0, page, qMax(0, pageCount() - 1));
    top = page * perPage;
}

void VelaPager::updateScrollRange(QAbstractItemView *view) const
{
    if (!view)
        return;
    // Up to the first row of the last page, so that a short last page is
    // shown from the top; never past the view's last row, where the view
    // would look for rows it does not have.
    const int rows = viewRows(view);
    view->verticalScrollBar()->setMaximum(qMax(0, qMin(lastTop(), rows - 1)));
    view->verticalScrollBar()->setPageStep(1);
}

void VelaPager::scroll(QAbstractItemView *view) const
{
    const int rows = viewRows(view);
    if (rows <= 0) {
        if (view)
            view->verticalScrollBar()->setValue(0);
        return;
    }
    const QModelIndex index = view->model()->index(qBound(0, top, rows - 1), 0, view->rootIndex());
    view->scrollTo(index, QAbstractItemView::PositionAtTop);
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
    m_pager.keepInRange();
}

void VelaPagedList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The same page with the new number of rows a page, or the last one
    // when there are fewer pages now. A page left that way comes back when
    // the list grows again and nothing was turned meanwhile (the window laid
    // out for a moment while a book opens, a turn of the device and back).
    const int wanted = m_shortOf >= 0 && m_pager.page == m_shortPage ? m_shortOf : m_pager.page;
    m_pager.setHeight(event->size().height(), m_rowSize);
    m_pager.page = wanted;
    m_pager.keepInRange();
    m_shortOf = m_pager.page != wanted ? wanted : -1;
    m_shortPage = m_pager.page;
    updateScrollRange();
    scrollToTop();
    emitPage();
}
