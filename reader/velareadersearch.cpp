#include "reader/velareadersearch.h"
#include "reader/searchmodel.h"
#include "reader/velasearchitem.h"
#include "ui_velareadersearch.h"

#include "widgets/velaformmanager.h"
#include "widgets/velalistview.h"

#include <QKeyEvent>
#include <QStyleOptionViewItem>
#include <QTimer>

VelaReaderSearch::VelaReaderSearch(const QString &path, QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::VelaReaderSearch)
    , m_path(path)
{
    ui->setupUi(this);
    m_delegate = new VelaSearchDelegate(ui->list);
    m_gridSize = m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    ui->list->setItemDelegate(m_delegate);
    ui->list->setGridSize(m_gridSize);

    connect(m_delegate, &VelaSearchDelegate::itemSelected, this, &VelaReaderSearch::handleItem);
    connect(ui->moreButton, &QPushButton::pressed, this, &VelaReaderSearch::handleMore);
    connect(ui->page, &VelaPageSlider::previousPagePressed, this, &VelaReaderSearch::prePage);
    connect(ui->page, &VelaPageSlider::nextPagePressed, this, &VelaReaderSearch::nextPage);

    ui->noMatchWidget->hide();
    // Further hits may follow: the bar shows the page alone.
    ui->page->setNumberOnly(true);
}

VelaReaderSearch::~VelaReaderSearch()
{
    ui->list->setModel(nullptr);
    delete m_model.data();
    delete ui;
}

QListView *VelaReaderSearch::list() const
{
    return ui->list;
}

VelaPageSlider *VelaReaderSearch::pageBar() const
{
    return ui->page;
}

VelaButton *VelaReaderSearch::moreButton() const
{
    return ui->moreButton;
}

QWidget *VelaReaderSearch::noMatch() const
{
    return ui->noMatchWidget;
}

void VelaReaderSearch::activateForm()
{
    if (VelaFormManager *manager = formManager()) {
        manager->updateTitle(tr("Search Result"));
        if (QWidget *bar = manager->menuBar())
            bar->hide();
    }
}

void VelaReaderSearch::deactivateForm()
{
}

// The list scrolls no further than its last row: a short last page shows
// the last five rows.
void VelaReaderSearch::scrollToTop()
{
    if (!ui->list->model() || m_topRow >= m_rowCount)
        return;
    const int row = qMax(0, qMin(m_topRow, m_rowCount - m_rowsPerPage));
    ui->list->scrollTo(ui->list->model()->index(row, 0), QAbstractItemView::PositionAtTop);
}

void VelaReaderSearch::showPage()
{
    ui->page->setPage(m_topRow / m_rowsPerPage, pageCount());
}

void VelaReaderSearch::setModel(SearchModel *model)
{
    // The form owns the model from here on; the reading screen hands the
    // same one back after each further batch.
    if (m_model && m_model != model)
        delete m_model.data();
    m_model = model;
    m_rowCount = model ? model->rowCount() : 0;
    m_topRow = m_rowCount > 0 ? m_rowsPerPage * ((m_rowCount - 1) / m_rowsPerPage) : 0;
    if (m_rowCount == 0) {
        ui->noMatchWidget->show();
        ui->page->hide();
    } else {
        ui->noMatchWidget->hide();
        ui->page->show();
    }
    ui->list->setModel(model);
    // Lay the rows out now, so the scroll below reaches its row.
    ui->list->doItemsLayout();
    scrollToTop();
    showPage();
}

void VelaReaderSearch::nextPage()
{
    if (m_topRow + m_rowsPerPage < m_rowCount) {
        m_topRow += m_rowsPerPage;
        scrollToTop();
    }
    showPage();
}

void VelaReaderSearch::prePage()
{
    if (m_topRow - m_rowsPerPage >= 0) {
        m_topRow -= m_rowsPerPage;
        scrollToTop();
    }
    showPage();
}

void VelaReaderSearch::handleItem(const QString &url)
{
    emit itemSelected(url);
    QTimer::singleShot(0, this, &VelaReaderSearch::popSelf);
}

void VelaReaderSearch::handleMore()
{
    ui->list->setModel(nullptr);
    emit morePressed(m_model);
}

void VelaReaderSearch::setMore(bool on)
{
    ui->moreButton->setVisible(on);
}

void VelaReaderSearch::popSelf()
{
    if (VelaFormManager *manager = formManager())
        manager->popForm(this);
}

void VelaReaderSearch::resizeEvent(QResizeEvent *event)
{
    VelaForm::resizeEvent(event);
    // Five rows a page upright; as many whole rows as the list holds when
    // it is lower (the panel turned), so that every hit can be seen. The
    // same page is kept, or the last one there is.
    const int rowHeight = m_gridSize.height();
    const int perPage = rowHeight > 0 ? qBound(1, ui->list->height() / rowHeight, 5) : 5;
    if (perPage == m_rowsPerPage)
        return;
    m_topRow = VelaListView::keptPageTop(m_topRow, m_rowsPerPage, perPage, m_rowCount);
    m_rowsPerPage = perPage;
    scrollToTop();
    showPage();
}

void VelaReaderSearch::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        ui->page->previousPage();
        break;
    case Qt::Key_PageDown:
        if (!ui->moreButton->isHidden() && m_topRow / m_rowsPerPage + 1 == pageCount())
            handleMore();
        ui->page->nextPage();
        break;
    case Qt::Key_Back:
        emit exitSearch();
        QTimer::singleShot(0, this, &VelaReaderSearch::popSelf);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
