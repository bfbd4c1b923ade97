/*
 * Draws one row per annotated book and pages through them. The list widget's model hands a
 * BookInfo to the delegate, which fills a row widget with it; a press on the row sends the file
 * path back through the delegate and the list widget as markSelected. Paging state lives in
 * m_pager of the base class, so each change of the rows has to renew the count, the scroll range
 * and the page shown.
 */
#include "library/velamarkitem.h"
#include "library/velalistmodel.h"
#include "ui_velamarkitem.h"
#include "widgets/velalistview.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

VelaMarkItem::VelaMarkItem(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , ui(new Ui::VelaMarkItem)
{
    ui->setupUi(this);
}

VelaMarkItem::~VelaMarkItem()
{
    delete ui;
}

QString VelaMarkItem::titleText() const
{
    return ui->title->text();
}

void VelaMarkItem::setData(const BookInfo &info)
{
    m_title = info.title;
    ui->title->setText(info.title);
    ui->bookmarks->setText(tr("Bookmarks (%1)").arg(info.markCount));
    ui->note->setText(tr("Note (%1)").arg(info.noteCount));
    m_path = info.filePath;
    elideTitle();
}

void VelaMarkItem::elideTitle()
{
    // Cut from m_title and not from the label, whose text may already be shortened; the limit is
    // 485 pixels in the label's font.
    ui->title->setText(QFontMetrics(ui->title->font()).elidedText(m_title, Qt::ElideRight, 485));
}

void VelaMarkItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideTitle();
}

void VelaMarkItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit markSelected(m_path);
}

VelaMarkDelegate::VelaMarkDelegate(QWidget *view)
    : VelaItemDelegate(view)
{
}

QWidget *VelaMarkDelegate::createItemWidget(QWidget *parent)
{
    auto *item = new VelaMarkItem(parent);
    connect(item, &VelaMarkItem::markSelected, this, &VelaMarkDelegate::markSelected);
    return item;
}

void VelaMarkDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index)
{
    const QVariant v = index.data(Qt::DisplayRole);
    // An index without a BookInfo gets a default one, so the widget does not keep the title and
    // path of an earlier row.
    static_cast<VelaMarkItem *>(item)->setData(v.userType() == qMetaTypeId<BookInfo>() ? v.value<BookInfo>()
                                                                                       : BookInfo());
}

VelaMarkWidget::VelaMarkWidget(QWidget *parent)
    : VelaPagedList(parent)
    , m_model(new VelaListModel(this))
{
    m_model->setFilter(0);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_listView = new VelaListView(this);
    m_delegate = new VelaMarkDelegate(m_listView);
    // One row size serves the view's grid and the pager, so the rows per page agree with the rows
    // drawn.
    const QSize row = m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    m_listView->setItemDelegate(m_delegate);
    m_listView->setGridSize(row);
    m_listView->setModel(m_model);
    layout->addWidget(m_listView);
    setView(m_listView, row);
    connect(m_delegate, &VelaMarkDelegate::markSelected, this, &VelaMarkWidget::markSelected);
    connect(m_model, &VelaListModel::finishUpdateInfo, this, &VelaMarkWidget::resetModel);
}

// Goes back to the first page, whereas resetModel() stays on the current page where it can.
void VelaMarkWidget::resetUi()
{
    m_pager.count = m_model->rowCount();
    m_pager.top = 0;
    updateScrollRange();
    scrollToTop();
    m_pager.page = 0;
    emit setPage(0, pageCount());
    emit resetBrowser();
}

void VelaMarkWidget::resetModel()
{
    // With five rows a page and the first row at 10, a drop from 12 books to 4 leads to page 0.
    keepPage(m_model->rowCount());
    updateScrollRange();
    scrollToTop();
    emitPage();
}

void VelaMarkWidget::sortSelected(int sortType)
{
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
    // Code 1 and unknown codes sort by title.
    default:
        type = VelaListModel::ByTitle;
        break;
    }
    m_model->sortBy(type);
    // The place in the list is kept, not the book: top 10 with five rows a page stays page 2.
    m_pager.page = m_pager.top / m_pager.perPage;
    emitPage();
    // Runs once control is back in the event loop; updateScroll() then lays the view out before it
    // scrolls.
    QTimer::singleShot(0, this, &VelaMarkWidget::updateScroll);
}
