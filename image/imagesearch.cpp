#include "image/imagesearch.h"
#include "image/imagelist.h"
#include "image/imagemodel.h"
#include "image/imageshow.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"
#include "widgets/velapageslider.h"
#include "widgets/velarefreshdialog.h"

#include "ui_QImageSearch.h"

#include <QDebug>
#include <QKeyEvent>
#include <QScrollBar>

QImageSearch::QImageSearch(const QString &keyword, QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QImageSearch)
{
    ui->setupUi(this);
    m_matchCount = 0;
    m_rowsPerPage = 6;
    m_busy = nullptr;
    m_topRow = 0;
    auto *delegate = new QImageDelegate(ui->list);
    m_gridSize = delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    ui->list->setItemDelegate(delegate);
    ui->list->setGridSize(m_gridSize);
    ui->noMatchWidget->hide();
    searchImages(keyword);
    initList();
    // A press on a row reaches the row widget, which reports its row.
    connect(delegate, &QImageDelegate::imageSelected, this, [this](const QString &, int row) {
        if (m_model)
            handleSelected(m_model->index(row, 0));
    });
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
    m_topRow = 0;
    if (m_matchCount == 0) {
        ui->noMatchWidget->show();
        ui->page->hide();
    }
    ui->list->setModel(m_model);
    updateScrollRange();
    scrollToTop(0);
    ui->page->setPage(0, (m_matchCount + m_rowsPerPage - 1) / m_rowsPerPage);
}

void QImageSearch::updateScrollRange()
{
    ui->list->setPagedRange((m_matchCount + m_rowsPerPage - 1) / m_rowsPerPage * m_rowsPerPage);
}

void QImageSearch::scrollToTop(int row)
{
    if (!ui->list->model() || m_matchCount == 0)
        return;
    ui->list->scrollTo(m_model->index(qMin(row, m_matchCount - 1), 0), QAbstractItemView::PositionAtTop);
    ui->list->verticalScrollBar()->setValue(row);
}

void QImageSearch::showPage()
{
    ui->page->setPage(m_topRow / m_rowsPerPage, (m_matchCount + m_rowsPerPage - 1) / m_rowsPerPage);
}

void QImageSearch::runBusyPopup(const QString &text)
{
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
    updateScrollRange();
    if (m_topRow - m_rowsPerPage >= 0) {
        m_topRow -= m_rowsPerPage;
        scrollToTop(m_topRow);
    }
    m_thumbnailRow = m_topRow;
    showPage();
}

void QImageSearch::nextPage()
{
    updateScrollRange();
    if (m_topRow + m_rowsPerPage < m_matchCount) {
        m_topRow += m_rowsPerPage;
        scrollToTop(m_topRow);
    }
    m_thumbnailRow = m_topRow;
    showPage();
}

void QImageSearch::handleBack(int row)
{
    m_topRow = row < m_rowsPerPage ? 0 : row / m_rowsPerPage * m_rowsPerPage;
    updateScrollRange();
    scrollToTop(m_topRow);
    showPage();
}

void QImageSearch::handleSelected(const QModelIndex &index)
{
    if (!index.isValid() || !m_model)
        return;
    const QImageInfo info = QImageInfo::fromVariant(index.data(Qt::DisplayRole));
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
    if (!on && formManager())
        formManager()->popForm(this);
}

void QImageSearch::backToMarkList()
{
    if (formManager())
        formManager()->popForm(this);
}
