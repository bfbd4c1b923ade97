/*
 * Builds the paged list around its own model and keeps the pager, the scroll position and the page
 * signal in step. Taps arrive from the delegate and leave as bookSelected or markSelected. Each
 * loadFinished from the model runs resetUi, which goes back to the first page in title order.
 */
#include "library/velalistwidget.h"
#include "library/velalistitem.h"
#include "library/velalistmodel.h"
#include "widgets/velalistview.h"

#include <QTimer>
#include <QVBoxLayout>

VelaListWidget::VelaListWidget(QWidget *parent)
    : VelaPagedList(parent)
    , m_model(new VelaListModel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_listView = new VelaListView(this);
    m_delegate = new VelaListDelegate(m_listView);
    const QSize row = m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    m_listView->setItemDelegate(m_delegate);
    m_listView->setGridSize(row);
    m_listView->setModel(m_model);
    layout->addWidget(m_listView);
    setView(m_listView, row);
    connect(m_delegate, &VelaListDelegate::selected, this, &VelaListWidget::handleSelected);
    connect(m_model, &VelaListModel::loadFinished, this, &VelaListWidget::resetUi);
}

void VelaListWidget::goToPage(int page)
{
    m_pager.page = page;
    m_pager.keepInRange();
    scrollToTop();
    // Sends the pager's page and not the argument, which keepInRange may have changed.
    emit setPage(m_pager.page, pageCount());
    QTimer::singleShot(0, this, &VelaListWidget::updateScroll);
}

void VelaListWidget::sortSelected(int sortType)
{
    // The codes do not all match SortType: 4 chooses ByPublish, which is 3 there, so they must be
    // mapped. Unlisted codes give title order.
    int type;
    switch (sortType) {
    case 0:
        type = VelaListModel::ByDownload;
        break;
    case 2:
        type = VelaListModel::ByAuthor;
        break;
    case 4:
        type = VelaListModel::ByPublish;
        break;
    default:
        type = VelaListModel::ByTitle;
        break;
    }
    m_model->sortBy(type);
    // Whole division gives the page that holds the top row: top 17 with 8 rows a page is page 2,
    // counted from 0.
    m_pager.page = m_pager.top / m_pager.perPage;
    emit setPage(m_pager.page, pageCount());
    QTimer::singleShot(0, this, &VelaListWidget::updateScroll);
}

void VelaListWidget::handleSelected(const BookInfo &info, bool isBook)
{
    if (isBook)
        emit bookSelected(info.filePath, info.lastReadLink);
    else
        emit markSelected(info.filePath);
}

void VelaListWidget::resetUi()
{
    m_pager.count = m_model->rowCount();
    m_pager.top = 0;
    updateScrollRange();
    // A sort order chosen before the load is not kept.
    m_model->sortBy(VelaListModel::ByTitle);
    scrollToTop();
    m_pager.page = 0;
    emit setPage(0, pageCount());
    emit resetBrowser();
}
