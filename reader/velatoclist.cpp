#include "reader/velatoclist.h"
#include "reader/tocmodel.h"
#include "reader/velatocitem.h"

#include "widgets/velalistview.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QVBoxLayout>

VelaTOCList::VelaTOCList(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_listView = new VelaListView(this);
    layout->addWidget(m_listView);
    m_delegate = new VelaTOCDelegate(m_listView);
    m_gridSize = m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    m_listView->setItemDelegate(m_delegate);
    m_listView->setGridSize(m_gridSize);
    connect(m_delegate, &VelaTOCDelegate::contentSelected, this, &VelaTOCList::contentSelected);
    connect(m_delegate, &VelaTOCDelegate::toggleFolding, this, &VelaTOCList::toggleFolding);
}

VelaTOCList::~VelaTOCList()
{
    m_listView->setModel(nullptr);
    delete m_model;
}

void VelaTOCList::setModel(TOCModel *model)
{
    if (m_model && m_model != model)
        delete m_model;
    m_model = model;
    m_rowCount = model ? model->rowCount() : 0;
    m_listView->setModel(model);
}

// The scroll range covers whole pages, so the first row of a short last
// page can also be put at the top.
void VelaTOCList::updateScrollRange()
{
    QScrollBar *bar = m_listView->verticalScrollBar();
    bar->setMaximum(VelaListView::lastPageTop(m_rowsPerPage, m_rowCount));
    bar->setPageStep(1);
}

void VelaTOCList::scrollToTop(int row)
{
    if (!m_model)
        return;
    const QModelIndex index = m_model->index(row, 0);
    if (row >= 0 && row < m_rowCount)
        m_listView->scrollTo(index, QAbstractItemView::PositionAtTop);
    else
        m_listView->verticalScrollBar()->setValue(row);
}

void VelaTOCList::emitPage()
{
    emit setPage(m_topRow / m_rowsPerPage, pageCount());
}

void VelaTOCList::nextPage()
{
    updateScrollRange();
    if (m_topRow + m_rowsPerPage < m_rowCount) {
        m_topRow += m_rowsPerPage;
        scrollToTop(m_topRow);
    }
    emitPage();
}

void VelaTOCList::prePage()
{
    updateScrollRange();
    if (m_topRow - m_rowsPerPage >= 0) {
        m_topRow -= m_rowsPerPage;
        scrollToTop(m_topRow);
    }
    emitPage();
}

void VelaTOCList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int rowHeight = m_gridSize.height();
    const int before = m_rowsPerPage;
    m_rowsPerPage = rowHeight > 0 ? qMax(1, event->size().height() / rowHeight) : 1;
    // The same page, from its first row, or the last page there is now.
    m_topRow = VelaListView::keptPageTop(m_topRow, before, m_rowsPerPage, m_rowCount);
    updateScrollRange();
    if (m_model)
        scrollToTop(m_topRow);
    emitPage();
}

void VelaTOCList::toggleFolding(int idx)
{
    if (!m_model || !m_model->toggleFolding(idx))
        return;
    m_rowCount = m_model->rowCount();
    QTimer::singleShot(0, this, &VelaTOCList::processFolding);
}

void VelaTOCList::processFolding()
{
    // The view lays its rows out again for the new set of rows first; that
    // also puts its own scroll range back, so the pages' range follows.
    m_listView->doItemsLayout();
    // Fewer rows after a fold: the last page there is now.
    m_topRow = VelaListView::keptPageTop(m_topRow, m_rowsPerPage, m_rowsPerPage, m_rowCount);
    updateScrollRange();
    scrollToTop(m_topRow);
    emitPage();
}
