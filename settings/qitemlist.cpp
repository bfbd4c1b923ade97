#include "settings/qitemlist.h"
#include "settings/qsettinglistdelegate.h"

#include <QKeyEvent>
#include <QListView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>

#include <functional>

namespace {
// The view keeps the list's scroll range: Qt's own range ends where the last
// row touches the bottom, which would stop a partly filled last page short
// of the top.
class PagedView : public QListView
{
public:
    PagedView(QWidget *parent, std::function<void()> range)
        : QListView(parent), m_range(std::move(range)) {}

protected:
    void updateGeometries() override
    {
        QListView::updateGeometries();
        m_range();
    }

private:
    std::function<void()> m_range;
};
}

QItemList::QItemList(QWidget *parent)
    : QItemList(80, "QItemList", parent)
{
}

QItemList::QItemList(int rowHeight, const char *logName, QWidget *parent)
    : QWidget(parent)
    , m_rowSize(600, rowHeight)
    , m_logName(logName)
{
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new PagedView(this, [this] { setScrollRange(); });
    layout->addWidget(m_view);

    m_delegate = new QSettingListDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    m_delegate->setRowHeight(rowHeight);
    m_view->setGridSize(m_rowSize);
    m_delegate->setShowSelection(true);

    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAutoScroll(false);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    connect(m_view, &QListView::clicked, this, &QItemList::clicked);
}

QItemList::~QItemList() = default;

void QItemList::setModel(QStringListModel *model)
{
    m_model = model;
    m_view->setModel(nullptr);
    m_view->setModel(model);
}

void QItemList::setRowHeight(int height)
{
    m_rowSize.setHeight(qMax(1, height));
    m_delegate->setRowHeight(m_rowSize.height());
    m_view->setGridSize(m_rowSize);
    m_rowsPerPage = qMax(1, this->height() / m_rowSize.height());
    updatePage();
}

int QItemList::rowCount() const
{
    return m_model ? m_model->stringList().size() : 0;
}

int QItemList::topRow() const
{
    const QModelIndex index = m_view->indexAt(QPoint(1, 1));
    return index.isValid() ? index.row() : -1;
}

void QItemList::setScrollRange()
{
    const int rows = rowCount();
    const int pages = (rows + m_rowsPerPage - 1) / m_rowsPerPage;
    QScrollBar *bar = m_view->verticalScrollBar();
    // Up to the first row of the last page, never past the last row (the
    // view would look for a row it does not have).
    const int maximum = qMax(0, qMin((pages - 1) * m_rowsPerPage, rows - 1));
    if (bar->maximum() != maximum)
        bar->setMaximum(maximum);
    if (bar->pageStep() != 1)
        bar->setPageStep(1);
}

void QItemList::scrollToPage()
{
    // One scroll step is one row.
    m_view->verticalScrollBar()->setValue(m_page * m_rowsPerPage);
}

void QItemList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A list lower than one row still shows one row per page.
    m_rowsPerPage = qMax(1, event->size().height() / m_rowSize.height());
    setScrollRange();
    updatePage();
}

void QItemList::updatePage()
{
    const int rows = rowCount();
    m_pageCount = rows / m_rowsPerPage + (rows % m_rowsPerPage ? 1 : 0);
    // Fewer pages now (more rows a page, or fewer rows): the last one.
    m_page = qBound(0, m_page, qMax(0, m_pageCount - 1));
    setScrollRange();
    scrollToPage();
    emit setPage(m_page, m_pageCount);
}

void QItemList::nextPage()
{
    qDebug("%s::nextPage", m_logName);
    setScrollRange();
    if (m_rowsPerPage * (m_page + 1) >= rowCount())
        return;
    ++m_page;
    scrollToPage();
    emit setPage(m_page, m_pageCount);
}

void QItemList::prePage()
{
    qDebug("%s::prePage", m_logName);
    setScrollRange();
    if (m_page == 0) {
        qDebug("%s::prePage() = 0", m_logName);
        return;
    }
    --m_page;
    scrollToPage();
    emit setPage(m_page, m_pageCount);
}

QLanguageList::QLanguageList(QWidget *parent)
    : QItemList(68, "QLanguageList", parent)
{
}

void QLanguageList::setCurrentIndex(const QModelIndex &index)
{
    // Selects the row without scrolling to it: the list stays on its page.
    const int value = view()->verticalScrollBar()->value();
    view()->setCurrentIndex(index);
    view()->verticalScrollBar()->setValue(value);
}

QTimeZoneList::QTimeZoneList(QWidget *parent)
    : QItemList(66, "QTimeZoneList", parent)
{
    qDebug("*******setHigh(66)*******");
}

void QTimeZoneList::updatePage()
{
    rewind();
    QItemList::updatePage();
}

void QTimeZoneList::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}
