#include "widgets/velaviewpager.h"
#include "widgets/velalistview.h"

#include <QAbstractItemView>
#include <QListView>
#include <QResizeEvent>
#include <QScrollBar>

VelaViewPager::VelaViewPager(QAbstractItemView *view, int most)
    : QObject(view)
    , m_view(view)
    , m_most(qMax(1, most))
    , m_perPage(m_most)
{
    view->installEventFilter(this);
    // The view puts its own scroll range back whenever it lays itself out
    // (a resize, a new model), which would move a short last page up: the
    // page's range and row are put back at once.
    connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (!m_applying)
            apply();
    });
}

void VelaViewPager::reset(int rows)
{
    m_rows = qMax(0, rows);
    m_top = 0;
    apply();
    emit pageChanged(page(), pageCount());
}

void VelaViewPager::showRow(int row)
{
    m_top = VelaListView::keptPageTop(qMax(0, row), m_perPage, m_perPage, m_rows);
    apply();
    emit pageChanged(page(), pageCount());
}

bool VelaViewPager::next()
{
    const bool moved = m_top + m_perPage < m_rows;
    if (moved) {
        m_top += m_perPage;
        apply();
    }
    emit pageChanged(page(), pageCount());
    return moved;
}

bool VelaViewPager::previous()
{
    const bool moved = m_top - m_perPage >= 0;
    if (moved) {
        m_top -= m_perPage;
        apply();
    }
    emit pageChanged(page(), pageCount());
    return moved;
}

bool VelaViewPager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        fit(static_cast<QResizeEvent *>(event)->size().height() - 2 * m_view->frameWidth());
    return QObject::eventFilter(watched, event);
}

void VelaViewPager::fit(int height)
{
    // Only whole rows: a row cut off at the bottom could be neither read
    // nor tapped.
    const auto *list = qobject_cast<QListView *>(m_view);
    const int rowHeight = list ? list->gridSize().height() : 0;
    const int perPage = rowHeight > 0 ? qBound(1, height / rowHeight, m_most) : m_most;
    if (perPage != m_perPage) {
        m_top = VelaListView::keptPageTop(m_top, m_perPage, perPage, m_rows);
        m_perPage = perPage;
    }
    apply();
    emit pageChanged(page(), pageCount());
}

void VelaViewPager::apply()
{
    m_applying = true;
    QAbstractItemModel *model = m_view->model();
    const int rows = model ? model->rowCount(m_view->rootIndex()) : 0;
    QScrollBar *bar = m_view->verticalScrollBar();
    if (rows <= 0) {
        bar->setValue(0);
        m_applying = false;
        return;
    }
    // A layout the view still owes would put its own range back later.
    const QModelIndex first = model->index(qBound(0, m_top, rows - 1), 0, m_view->rootIndex());
    m_view->visualRect(first);
    // Up to the first row of the last page, so that a short last page is
    // shown from the top; never past the last row.
    bar->setMaximum(qMin(VelaListView::lastPageTop(m_perPage, m_rows), rows - 1));
    bar->setPageStep(1);
    m_view->scrollTo(first, QAbstractItemView::PositionAtTop);
    m_applying = false;
}
