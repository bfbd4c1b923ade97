/*
 * Shows the annotated books page by page and leads on to a book's annotations or to a title
 * search. The list widget owns the model and the paging, and the tool bar and the page slider only
 * exchange signals with it. A tapped row arrives in openBookMark(), which pushes a new form. The
 * Search key opens a prompt whose answer ends in confirmSearch() or cancelSearch(), and both
 * dispose of the prompt.
 */
#include "library/velamarkbrowser.h"
#include "library/velalistmodel.h"
#include "library/velalocbrowser.h"
#include "library/velamarkitem.h"
#include "library/velamarksearch.h"
#include "ui_velamarkbrowser.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"
#include "widgets/velasearch.h"

#include <QKeyEvent>

VelaMarkBrowser::VelaMarkBrowser(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::VelaMarkBrowser)
{
    ui->setupUi(this);
    // The connections come before resetUi(), because that call emits setPage, from which the
    // slider gets its first page and page count.
    connect(ui->list, &VelaMarkWidget::setPage, ui->pages, qOverload<int, int>(&VelaPageSlider::setPage));
    connect(ui->list, &VelaMarkWidget::markSelected, this, &VelaMarkBrowser::openBookMark);
    connect(ui->list, &VelaMarkWidget::resetBrowser, this, &VelaMarkBrowser::resetBrowser);
    connect(ui->tool, &VelaToolBar::sortSelected, ui->list, &VelaMarkWidget::sortSelected);
    connect(ui->pages, &VelaPageSlider::previousPagePressed, ui->list, &VelaMarkWidget::prePage);
    connect(ui->pages, &VelaPageSlider::nextPagePressed, ui->list, &VelaMarkWidget::nextPage);
    ui->list->resetUi();
    ui->tool->setSortMode(1);
}

VelaMarkBrowser::~VelaMarkBrowser()
{
    delete ui;
}

VelaListModel *VelaMarkBrowser::model() const
{
    return ui->list->model();
}

VelaMarkWidget *VelaMarkBrowser::list() const
{
    return ui->list;
}

VelaToolBar *VelaMarkBrowser::toolBar() const
{
    return ui->tool;
}

VelaPageSlider *VelaMarkBrowser::pageBar() const
{
    return ui->pages;
}

void VelaMarkBrowser::loadFrom(const VelaListModel *library)
{
    model()->loadFrom(library);
    model()->setFilter(0);
    model()->sortBy(VelaListModel::ByTitle);
    // Comes last, since it takes the row count that the filter has left and fits the current page
    // to it.
    ui->list->resetModel();
}

void VelaMarkBrowser::load(const QString &path)
{
    model()->load(path);
    model()->setFilter(0);
    model()->sortBy(VelaListModel::ByTitle);
    ui->list->resetModel();
}

void VelaMarkBrowser::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("All marks"));
}

void VelaMarkBrowser::resetBrowser()
{
    ui->tool->setSortMode(1);
}

void VelaMarkBrowser::openBookMark(const QString &path)
{
    // The screen has no parent, so it is deleted here when no form manager can take it over.
    auto *screen = new VelaLocBrowser(path);
    connect(model(), &VelaListModel::finishUpdateInfo, screen, &VelaLocBrowser::resetModel);
    if (formManager())
        formManager()->pushForm(screen);
    else
        delete screen;
}

void VelaMarkBrowser::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        ui->pages->previousPage();
        break;
    case Qt::Key_PageDown:
        ui->pages->nextPage();
        break;
    case Qt::Key_Search:
        showSearch();
        break;
    default:
        // Other keys go to the base class, and the return keeps the accept() below from claiming
        // them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void VelaMarkBrowser::showSearch()
{
    if (m_search)
        return;
    auto *prompt = new VelaSearch(this);
    m_search = prompt;
    connect(prompt, &VelaSearch::okPressed, this, &VelaMarkBrowser::confirmSearch);
    connect(prompt, &VelaSearch::cancelPressed, this, &VelaMarkBrowser::cancelSearch);
    // Centred across the form: widths of 600 and 400 give x = 100. At its maximum height the
    // prompt would end 92 pixels below the form's lower edge: heights of 700 and 300 give y = 492.
    const QPoint at((width() - prompt->width()) / 2,
                    height() + 92 - prompt->maximumSize().height());
    prompt->move(mapToGlobal(at));
    prompt->exec();
    // A prompt closed by its own keys stays hidden and goes with the screen;
    // the next Search key makes a fresh one.
    if (m_search && !m_search->isVisible())
        m_search = nullptr;
}

void VelaMarkBrowser::disposeSearch()
{
    // Deletion waits for the event loop, because this runs in slots called by the prompt's own
    // signals.
    if (m_search)
        m_search->deleteLater();
    m_search = nullptr;
}

void VelaMarkBrowser::confirmSearch(const QString &text)
{
    // The page searches its own copy of the model, so this screen's list keeps its rows.
    auto *page = new VelaMarkSearch;
    page->setSearch(model(), text);
    if (formManager())
        formManager()->pushForm(page);
    else
        delete page;
    disposeSearch();
}

void VelaMarkBrowser::cancelSearch()
{
    disposeSearch();
}
