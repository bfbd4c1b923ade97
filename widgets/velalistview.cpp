/*
 * A list moved only by its scroll methods, in rows or screens, with wheel, scroll bars, focus and
 * selection turned off. They all end in scrollToRow, which limits the row, moves the view and
 * emits scrollChanged. A screen is the row count found at the last resize.
 */
#include "widgets/velalistview.h"

#include <QResizeEvent>
#include <QWheelEvent>

VelaListView::VelaListView(QWidget *parent)
    : QListView(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoScroll(false);
}

void VelaListView::wheelEvent(QWheelEvent *event)
{
    // Accepted unused, so that no parent scrolls either.
    event->accept();
}

void VelaListView::resizeEvent(QResizeEvent *event)
{
    const int rowHeight = gridSize().height();
    // Without a row height there is no page: one row per screen.
    m_rowsPerScreen = rowHeight > 0 ? qMax(1, event->size().height() / rowHeight) : 1;
}

int VelaListView::keptPageTop(int top, int oldPerPage, int perPage, int rows)
{
    const int per = qMax(1, perPage);
    // Keeps the page number, not the row: row 12 at 6 per page is page 2, which at 4 per page
    // starts at row 8. With just 7 rows the last page is 1, so the result is 4.
    const int page = qMax(0, top) / qMax(1, oldPerPage);
    const int lastPage = qMax(0, (rows + per - 1) / per - 1);
    return qMin(page, lastPage) * per;
}

int VelaListView::lastPageTop(int perPage, int rows)
{
    const int per = qMax(1, perPage);
    // Rounds up to whole pages: 10 rows at 4 per page give 3 pages, the last from row 8; no rows
    // give 0.
    return qMax(0, (rows + per - 1) / per - 1) * per;
}

void VelaListView::scrollToRow(int pos)
{
    const int n = model() ? model()->rowCount(QModelIndex()) : 0;
    int top = pos < 1 ? 0 : pos;
    top = qMin(top, qMax(0, n - 1));
    // An unchanged row emits nothing.
    if (top == m_topRow)
        return;
    m_topRow = top;
    if (model())
        scrollTo(model()->index(m_topRow, 0), QAbstractItemView::PositionAtTop);
    emit scrollChanged(m_topRow, qMin(m_topRow + m_rowsPerScreen - 1, n - 1), n);
}

void VelaListView::scrollDown(int items)
{
    scrollToRow(m_topRow + items);
}

void VelaListView::scrollDown()
{
    scrollDown(1);
}

void VelaListView::scrollUp(int items)
{
    scrollToRow(m_topRow - items);
}

void VelaListView::scrollUp()
{
    scrollUp(1);
}

void VelaListView::nextScreen()
{
    scrollDown(m_rowsPerScreen);
}

void VelaListView::previousScreen()
{
    scrollUp(m_rowsPerScreen);
}
