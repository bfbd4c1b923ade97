/*
 * Shows the images as a paged list and offers the choice of their order. ImageModel is one shared
 * object: when it signals reloadFinished(), resetUi() sorts it, attaches it to the view and goes
 * to the first page; reload() detaches it and asks for the images again. A press goes from the row
 * through the delegate to the list, which reports path and row. The order is kept in the setting
 * image/sort_type, which handleSort() writes and the sort dialog only reads.
 */
#include "image/imagelist.h"
#include "image/imagestate.h"
#include "device/vela.h"
#include "widgets/velalistview.h"

#include "ui_QImageItem.h"
#include "ui_QImageSortWidget.h"

#include <QButtonGroup>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

// ---- QImageItem ----

QImageItem::QImageItem(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , ui(new Ui::QImageItem)
    , m_model(ImageModel::getInstance())
{
    ui->setupUi(this);
    // File names are shown as they are, never as markup.
    ui->name->setTextFormat(Qt::PlainText);
    ui->dateTime->setTextFormat(Qt::PlainText);
    qDebug() << "[QImageItem::QImageItem] QPixmapCache::setCacheLimit =" << QPixmapCache::cacheLimit();
}

QImageItem::~QImageItem()
{
    delete ui;
}

void QImageItem::setData(const QImageInfo &info, int row)
{
    const QPixmap placeholder(QStringLiteral(":/VelaImage/res/icon_photo_dummy file.png"));
    ui->name->setText(info.name);
    ui->dateTime->setText(info.lastModified.isNull() ? QString() : info.lastModified.toString(Qt::ISODate));
    // One flag serves all rows: until it is set each row shows the placeholder, and a row already
    // filled changes only when setData() runs again.
    ui->photo->setPixmap(ImageState::thumbnailReady ? info.thumbnail : placeholder);
    m_path = info.path;
    m_row = row;
}

void QImageItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit imageSelected(m_path, m_row);
}

// ---- QImageDelegate ----

QImageDelegate::QImageDelegate(QWidget *view)
    : VelaItemDelegate(view)
{
}

QImageDelegate::~QImageDelegate() = default;

QWidget *QImageDelegate::createItemWidget(QWidget *parent)
{
    auto *item = new QImageItem(parent);
    connect(item, &QImageItem::imageSelected, this, &QImageDelegate::imageSelected);
    return item;
}

void QImageDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index)
{
    auto *row = qobject_cast<QImageItem *>(item);
    if (!row || !index.model())
        return;
    row->setData(QImageInfo::fromVariant(index.model()->data(index, Qt::DisplayRole)), index.row());
}

// ---- QImageListWidget ----

ImagePagedListView::ImagePagedListView(QWidget *parent)
    : VelaListView(parent)
{
}

// Keeps the maximum as well as setting it, so that updateGeometries() can put it back after the
// base class has worked out a range of its own.
void ImagePagedListView::setPagedRange(int maximum)
{
    m_maximum = maximum;
    applyRange();
}

void ImagePagedListView::updateGeometries()
{
    VelaListView::updateGeometries();
    applyRange();
}

void ImagePagedListView::applyRange()
{
    // A negative maximum leaves the view's own range alone.
    if (m_maximum < 0)
        return;
    const int value = verticalScrollBar()->value();
    verticalScrollBar()->setRange(0, m_maximum);
    verticalScrollBar()->setPageStep(1);
    verticalScrollBar()->setValue(value);
}

QImageListWidget::QImageListWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(ImageModel::getInstance())
{
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new ImagePagedListView(this);
    layout->addWidget(m_view);
    auto *delegate = new QImageDelegate(m_view);
    m_gridSize = delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    m_view->setItemDelegate(delegate);
    m_view->setGridSize(m_gridSize);
    // Scrolling by itself would move the view away from m_topRow.
    m_view->setAutoScroll(false);
    connect(delegate, &QImageDelegate::imageSelected, this, &QImageListWidget::handleClick);
    connect(m_model, &ImageModel::reloadFinished, this, &QImageListWidget::resetUi);
}

QImageListWidget::~QImageListWidget() = default;

void QImageListWidget::updateScrollRange()
{
    static_cast<ImagePagedListView *>(m_view)->setPagedRange(VelaListView::lastPageTop(m_rowsPerPage, m_rowCount));
}

void QImageListWidget::scrollToTop(int row)
{
    // After detachModel() or reload() the view has no model until resetUi() attaches it again.
    if (!m_view->model())
        return;
    m_view->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
    // The view may not scroll past its own end; the rows of a last, partly
    // filled page still start at the top.
    m_view->verticalScrollBar()->setValue(row);
}

void QImageListWidget::resetUi()
{
    m_resetSeen = true;
    m_rowCount = m_model->rowCount();
    m_topRow = 0;
    updateScrollRange();
    // Without a stored choice the order is 1. Sorting comes before the view gets the model, so
    // page one is laid out in its final order.
    ImageState::imageSortType = Vela::settings()->value(QStringLiteral("image/sort_type"), 1).toInt();
    m_model->sortByType(ImageState::imageSortType);
    m_view->setModel(nullptr);
    m_view->setModel(m_model);
    updateScrollRange();
    scrollToTop(0);
    emit setPage(0, pageCount());
    emit setTopIndex(0);
}

void QImageListWidget::nextPage()
{
    qDebug() << "[QImageListWidget::nextPage]";
    updateScrollRange();
    const int before = m_topRow;
    // With 20 rows at 8 a page the top runs 0, 8, 16; from 16 the test 24 < 20 fails and the page
    // stays.
    if (m_topRow + m_rowsPerPage < m_rowCount) {
        m_topRow += m_rowsPerPage;
        scrollToTop(m_topRow);
    }
    emit setPage(pageIndex(), pageCount());
    // -1 says that the page did not turn.
    emit setTopIndex(m_topRow != before ? m_topRow : -1);
}

void QImageListWidget::prePage()
{
    qDebug() << "[QImageListWidget::prePage]";
    updateScrollRange();
    const int before = m_topRow;
    if (m_topRow - m_rowsPerPage >= 0) {
        m_topRow -= m_rowsPerPage;
        scrollToTop(m_topRow);
    }
    emit setPage(pageIndex(), pageCount());
    emit setTopIndex(m_topRow != before ? m_topRow : -1);
}

void QImageListWidget::gotoPage(int)
{
}

void QImageListWidget::handleClick(const QString &url, int idx)
{
    emit imageSelected(url, idx);
}

void QImageListWidget::handleSort(int sortType)
{
    QSettings *s = Vela::settings();
    if (sortType == 0) {
        qDebug() << "[QImageListWidget::handleSort] time";
        m_model->sortByType(0);
        s->setValue(QStringLiteral("image/sort_type"), 0);
    } else {
        // Every type but 0 is treated as 1, so the setting receives either 0 or 1.
        if (sortType == 1)
            qDebug() << "[QImageListWidget::handleSort] filename";
        else
            qDebug() << "[QImageListWidget::handleSort] default";
        m_model->sortByType(1);
        s->setValue(QStringLiteral("image/sort_type"), 1);
    }
    ImageState::imageSortType = s->value(QStringLiteral("image/sort_type"), 1).toInt();
    emit setPage(pageIndex(), pageCount());
    // The top row is kept through the sort, so the same page may now show other images; range and
    // position are set again from the event loop.
    QTimer::singleShot(0, this, &QImageListWidget::updateScroll);
}

void QImageListWidget::handleBack(int row)
{
    // Goes to the page that holds the row: with 8 a page, row 19 gives 19 / 8 * 8 = 16 by whole
    // division. Rows below 8, negative ones too, give 0.
    m_topRow = row < m_rowsPerPage ? 0 : row / m_rowsPerPage * m_rowsPerPage;
    scrollToTop(m_topRow);
    emit setPage(pageIndex(), pageCount());
}

void QImageListWidget::updateScroll()
{
    updateScrollRange();
    scrollToTop(m_topRow);
}

void QImageListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At least one row a page, however low the widget.
    const int before = m_rowsPerPage;
    const int top = m_topRow;
    m_rowsPerPage = qMax(1, height() / qMax(1, m_gridSize.height()));
    // The same page, from its first row, or the last page there is now.
    m_topRow = VelaListView::keptPageTop(m_topRow, before, m_rowsPerPage, m_rowCount);
    updateScrollRange();
    scrollToTop(m_topRow);
    emit setPage(pageIndex(), pageCount());
    // Only a moved top row is reported here; unlike a page turn, a resize that keeps it sends no
    // -1.
    if (m_topRow != top)
        emit setTopIndex(m_topRow);
}

void QImageListWidget::detachModel()
{
    m_view->setModel(nullptr);
}

QString QImageListWidget::pathAt(int row) const
{
    return m_model->getPath(row);
}

void QImageListWidget::reload()
{
    // The view is detached before loading starts, and page 0 of 1 is reported until
    // reloadFinished() leads to resetUi().
    m_view->setModel(nullptr);
    emit setPage(0, 1);
    ImageModel::loadImages();
}

// ---- QImageSortWidget ----

QImageSortWidget::QImageSortWidget(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::QImageSortWidget)
    , m_group(new QButtonGroup(this))
{
    ui->setupUi(this);
    // The button ids are the sort types themselves, 0 for time and 1 for file name, and
    // sortSelected() carries them out unchanged.
    m_group->addButton(ui->button1, 0);
    m_group->addButton(ui->button2, 1);
    connect(m_group, &QButtonGroup::idPressed, this, &QImageSortWidget::sortClicked);
    // A missing setting counts as 1, and so does any other number but 0.
    const bool byTime = Vela::settings()->value(QStringLiteral("image/sort_type"), 1).toInt() == 0;
    ui->check1->setVisible(byTime);
    ui->check2->setVisible(!byTime);
}

QImageSortWidget::~QImageSortWidget()
{
    delete ui;
}

void QImageSortWidget::sortClicked(int i)
{
    QString text;
    if (i == 0) {
        text = ui->button1->text() + QLatin1String(" >>");
        ui->check1->show();
        ui->check2->hide();
    } else {
        text = ui->button2->text() + QLatin1String(" >>");
        ui->check1->hide();
        ui->check2->show();
    }
    emit sortSelected(i);
    emit setSortText(text);
    // Closes with the rejected result even after a choice, so a caller has to go by the signals,
    // not by the dialog's result.
    reject();
}

void QImageSortWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        reject();
        return;
    }
    // Goes to QWidget past QDialog, so the dialog's own handling of Escape and Enter does not take
    // place.
    QWidget::keyPressEvent(event);
}
