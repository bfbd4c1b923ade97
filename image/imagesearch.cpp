/*
 * Fills the shared search model from a keyword, shows it in a list paged six rows at a time and
 * makes thumbnails one page at a time. The model holds the rows, the pager decides which row is on
 * top, and m_thumbnailRow remembers the top row whose thumbnails are asked for. A page key turns
 * the page first and then runs a busy pop-up; its start() asks the model for thumbnails and the
 * model's loadFinished() closes it. Storage signals pop the form through its form manager.
 */
#include "image/imagesearch.h"
#include "image/imagelist.h"
#include "image/imagemodel.h"
#include "image/imageshow.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"
#include "widgets/velapageslider.h"
#include "widgets/velarefreshdialog.h"
#include "widgets/velaviewpager.h"

#include "ui_QImageSearch.h"

#include <QDebug>
#include <QKeyEvent>

QImageSearch::QImageSearch(const QString &keyword, QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QImageSearch)
{
    ui->setupUi(this);
    m_matchCount = 0;
    m_busy = nullptr;
    auto *delegate = new QImageDelegate(ui->list);
    // Asked with an empty option and an invalid index, so the cell size does not depend on any
    // row.
    m_gridSize = delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    ui->list->setItemDelegate(delegate);
    ui->list->setGridSize(m_gridSize);
    m_pager = new VelaViewPager(ui->list, 6);
    // Connected before initList() resets the pager, so a page reported there already reaches the
    // slider; pageShown() is connected only afterwards and does not see it.
    connect(m_pager, &VelaViewPager::pageChanged, ui->page, QOverload<int, int>::of(&VelaPageSlider::setPage));
    ui->noMatchWidget->hide();
    // The search has to come first: initList() takes its row count from the shared search model.
    searchImages(keyword);
    initList();
    // A press on a row reaches the row widget, which reports its row.
    connect(delegate, &QImageDelegate::imageSelected, this, [this](const QString &, int row) {
        if (m_model)
            handleSelected(m_model->index(row, 0));
    });
    connect(m_pager, &VelaViewPager::pageChanged, this, &QImageSearch::pageShown);
    connect(ui->page, &VelaPageSlider::previousPagePressed, this, &QImageSearch::prePage);
    connect(ui->page, &VelaPageSlider::nextPagePressed, this, &QImageSearch::nextPage);
    connect(Vela::device(), &Vela::mmcChanged, this, &QImageSearch::handleMmcChanged);
    connect(Vela::device(), &Vela::usbStateChanged, this, &QImageSearch::handleUsbStateChanged);
}

QImageSearch::~QImageSearch()
{
    closeDialog();
    delete ui;
}

void QImageSearch::searchImages(const QString &keyword)
{
    ImageModel::search(keyword);
}

void QImageSearch::initList()
{
    m_model = ImageModel::getSearchInstance();
    m_matchCount = m_model->rowCount();
    m_thumbnailRow = 0;
    // With no match the list still gets the empty model and the pager a count of 0; only the
    // slider gives way to the message.
    if (m_matchCount == 0) {
        ui->noMatchWidget->show();
        ui->page->hide();
    }
    ui->list->setModel(m_model);
    m_pager->reset(m_matchCount);
}

int QImageSearch::topRow() const
{
    return m_pager->top();
}

int QImageSearch::rowsPerPage() const
{
    return m_pager->perPage();
}

void QImageSearch::pageShown(int)
{
    // A page moved by a resize (the panel turned) gets its thumbnails here;
    // a page turned by its keys gets them under the busy pop-up.
    if (m_turning || !m_model || m_pager->top() == m_thumbnailRow)
        return;
    m_thumbnailRow = m_pager->top();
    m_model->thumbnailCreation(m_thumbnailRow, false);
}

void QImageSearch::runBusyPopup(const QString &text)
{
    // One pop-up at a time: an earlier one is taken down before m_busy is overwritten. The
    // connections come before exec(), or a start() sent from there would find no receiver.
    closeDialog();
    m_busy = new VelaRefreshDialog(text);
    connect(m_busy, &VelaRefreshDialog::start, this, &QImageSearch::openList);
    connect(m_model, &ImageModel::loadFinished, this, &QImageSearch::closeDialog);
    m_busy->exec();
}

void QImageSearch::activateForm()
{
    if (formManager()) {
        formManager()->updateTitle(tr("Search results"));
        if (QWidget *bar = formManager()->menuBar())
            bar->hide();
    }
    runBusyPopup(tr("Please wait..."));
}

void QImageSearch::deactivateForm()
{
    closeDialog();
}

void QImageSearch::openList()
{
    m_model->thumbnailCreation(m_thumbnailRow, false);
}

void QImageSearch::closeDialog()
{
    if (!m_busy)
        return;
    VelaRefreshDialog *busy = m_busy;
    // Cleared before close(), so a nested or repeated call finds no pop-up and returns at once.
    m_busy = nullptr;
    disconnect(busy, &VelaRefreshDialog::start, this, &QImageSearch::openList);
    disconnect(m_model, &ImageModel::loadFinished, this, &QImageSearch::closeDialog);
    busy->close();
    // It may be delivering its own start(): deleted once that is over.
    busy->deleteLater();
}

void QImageSearch::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        ui->page->previousPage();
        // The page has to be turned before the pop-up runs, because openList() uses the top row
        // stored by prePage() or nextPage().
        runBusyPopup(tr("Please wait......"));
        event->accept();
        break;
    case Qt::Key_PageDown:
        ui->page->nextPage();
        runBusyPopup(tr("Please wait......"));
        event->accept();
        break;
    case Qt::Key_Back:
        backToMarkList();
        event->accept();
        break;
    default:
        QWidget::keyPressEvent(event);
        break;
    }
}

void QImageSearch::prePage()
{
    // While m_turning is set pageShown() ignores the pager's signal; the new top row is stored
    // below and openList() makes its thumbnails later, not twice.
    m_turning = true;
    m_pager->previous();
    m_turning = false;
    m_thumbnailRow = m_pager->top();
}

void QImageSearch::nextPage()
{
    m_turning = true;
    m_pager->next();
    m_turning = false;
    m_thumbnailRow = m_pager->top();
}

void QImageSearch::handleBack(int row)
{
    m_pager->showRow(row);
}

void QImageSearch::handleSelected(const QModelIndex &index)
{
    if (!index.isValid() || !m_model)
        return;
    const QImageInfo info = QImageInfo::fromVariant(index.data(Qt::DisplayRole));
    // The viewer pages through the same search model, so index.row() is a valid row there and its
    // exit() signal brings back a row that handleBack() can show.
    auto *viewer = new QImageShow(info.path, index.row(), false, nullptr, ImageModel::getSearchInstance());
    connect(viewer, &QImageShow::exit, this, &QImageSearch::handleBack);
    qDebug() << "[QImageSearch::handleSelected] open image" << info.path;
    if (formManager())
        formManager()->pushForm(viewer);
    else
        delete viewer;
}

void QImageSearch::handleMmcChanged(bool inserted)
{
    qDebug() << "[QImageSearch::handleMmcChanged]:" << inserted;
    if (formManager())
        formManager()->popForm(this);
}

void QImageSearch::handleUsbStateChanged(bool on)
{
    qDebug() << "[QImageSearch::usbMountStateChanged]:" << on;
    // Only the off state closes the results, whereas a card change closes them both ways.
    if (!on && formManager())
        formManager()->popForm(this);
}

void QImageSearch::backToMarkList()
{
    if (formManager())
        formManager()->popForm(this);
}
