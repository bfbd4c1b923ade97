/*
 * Draws marks as rows and pages through them. The list widget makes its model at once but its view
 * only in init, so the marks can be loaded first; the delegate then fills rows from BookLocation
 * values, and a tap travels from row to delegate to widget as locSelected. A filter change goes
 * back to the first page, while resetModel goes through keepPage.
 */
#include "library/velalocitem.h"
#include "library/velamarkmodel.h"
#include "ui_velalocitem.h"
#include "widgets/velalistview.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

VelaLocItem::VelaLocItem(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , ui(new Ui::VelaLocItem)
{
    ui->setupUi(this);
}

VelaLocItem::~VelaLocItem()
{
    delete ui;
}

QString VelaLocItem::positionText() const
{
    return ui->page->text();
}

QString VelaLocItem::contentText() const
{
    return ui->content->text();
}

void VelaLocItem::setData(const BookLocation &loc, bool showPage)
{
    // Pages are stored from 0 and shown from 1, so page 0 reads "page 1"; pos is a fraction, so
    // 0.256 reads "25.60 %".
    if (showPage)
        ui->page->setText(tr("page %1").arg(loc.page + 1));
    else
        ui->page->setText(QString::asprintf("%.2f %%", loc.pos * 100.0));
    // Cut to 1380 pixels, so contentText can return a shortened text that ends in an ellipsis.
    ui->content->setText(QFontMetrics(ui->content->font()).elidedText(loc.text, Qt::ElideRight, 1380));
    const char *picture;
    switch (loc.type) {
    case BookLocation::Note:
        picture = ":/allmark/allmark-note";
        break;
    case BookLocation::Highlight:
        picture = ":/allmark/allmark-highlight";
        break;
    default:
        picture = ":/allmark/allmark-mark";
        break;
    }
    ui->type->setPixmap(QPixmap(QLatin1String(picture)));
    m_url = loc.url;
    m_path = loc.bookmark;
}

void VelaLocItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit locSelected(m_url, m_path);
}

VelaLocDelegate::VelaLocDelegate(QWidget *view)
    : VelaItemDelegate(view)
{
}

QWidget *VelaLocDelegate::createItemWidget(QWidget *parent)
{
    auto *item = new VelaLocItem(parent);
    connect(item, &VelaLocItem::locSelected, this, &VelaLocDelegate::locSelected);
    return item;
}

void VelaLocDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index)
{
    const QVariant v = index.data(Qt::DisplayRole);
    // A value of another type becomes a default location, so nothing of an earlier row stays in
    // the widget.
    const BookLocation loc = v.userType() == qMetaTypeId<BookLocation>() ? v.value<BookLocation>() : BookLocation();
    static_cast<VelaLocItem *>(item)->setData(loc, m_showPage);
}

VelaLocWidget::VelaLocWidget(QWidget *parent)
    : VelaPagedList(parent)
    , m_model(new VelaMarkModel(this))
{
}

void VelaLocWidget::init(bool showPage)
{
    // Only the first call counts: a second would add another view, so it returns here and its
    // showPage is ignored.
    if (m_listView)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_listView = new VelaListView(this);
    m_delegate = new VelaLocDelegate(m_listView);
    const QSize row = m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    m_delegate->setShowPage(showPage);
    m_listView->setItemDelegate(m_delegate);
    m_listView->setGridSize(row);
    m_listView->setModel(m_model);
    layout->addWidget(m_listView);
    setView(m_listView, row);
    connect(m_delegate, &VelaLocDelegate::locSelected, this, &VelaLocWidget::locSelected);
    m_pager.count = m_model->rowCount();
}

void VelaLocWidget::sortSelected(int sortType)
{
    // Codes 5 to 8 each pick one filter; any other code, such as 2, shows all marks.
    int filter;
    switch (sortType) {
    case 5:
        filter = VelaMarkModel::BookmarksByRank;
        break;
    case 6:
        filter = VelaMarkModel::Bookmarks;
        break;
    case 7:
        filter = VelaMarkModel::Notes;
        break;
    case 8:
        filter = VelaMarkModel::Highlights;
        break;
    default:
        filter = VelaMarkModel::All;
        break;
    }
    m_model->setFilter(filter);
    m_pager.top = 0;
    // Read after setFilter, so the scroll range and the page signal below rest on the filtered
    // number of rows.
    m_pager.count = m_model->rowCount();
    updateScrollRange();
    scrollToTop();
    m_pager.page = 0;
    emit setPage(0, pageCount());
}

void VelaLocWidget::resetModel()
{
    keepPage(m_model->rowCount());
    updateScrollRange();
    scrollToTop();
    emitPage();
    // updateScroll runs from the event loop, once the calls now in progress have returned.
    QTimer::singleShot(0, this, &VelaLocWidget::updateScroll);
}
