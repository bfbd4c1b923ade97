/*
 * Shows the marks of one book and joins three parts: the tool bar picks a filter for the list, the
 * page bar turns its pages, and the list reports its page back. Tapped rows reach the form
 * manager's openUrl through a connection that lives from activateForm to deactivateForm. Search
 * results open as a form of their own, and a device change closes this form if the book's file is
 * no longer there.
 */
#include "library/velalocbrowser.h"
#include "library/velalocitem.h"
#include "library/velalocsearch.h"
#include "library/velamarkmodel.h"
#include "ui_velalocbrowser.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"
#include "widgets/velasearch.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>

VelaLocBrowser::VelaLocBrowser(const QString &bookPath, QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::VelaLocBrowser)
{
    ui->setupUi(this);
    connect(ui->list, &VelaLocWidget::locSelected, this, &VelaLocBrowser::locSelected);
    connect(ui->list, &VelaLocWidget::setPage, ui->pages, qOverload<int, int>(&VelaPageSlider::setPage));
    connect(ui->tool, &VelaToolBar::sortSelected, ui->list, &VelaLocWidget::sortSelected);
    connect(ui->pages, &VelaPageSlider::previousPagePressed, ui->list, &VelaLocWidget::prePage);
    connect(ui->pages, &VelaPageSlider::nextPagePressed, ui->list, &VelaLocWidget::nextPage);
    if (Vela *device = Vela::device()) {
        connect(device, &Vela::mmcChanged, this, &VelaLocBrowser::handleFileChange);
        connect(device, &Vela::usbMountStateChanged, this, &VelaLocBrowser::handleFileChange);
    }
    m_showPage = showsPages(bookPath);
    ui->list->model()->load(bookPath);
    // init takes its row count from the model, so the marks are loaded first.
    ui->list->init(m_showPage);
    ui->tool->setSortMode(2);
    m_bookPath = bookPath;
}

VelaLocBrowser::~VelaLocBrowser()
{
    delete ui;
}

bool VelaLocBrowser::showsPages(const QString &bookPath)
{
    // The endings are looked for anywhere in the path, so ".htm" also covers "a.html" and ".fb2"
    // covers "a.fb2.zip".
    return !bookPath.contains(QLatin1String(".txt")) && !bookPath.contains(QLatin1String(".htm"))
        && !bookPath.contains(QLatin1String(".fb2"));
}

VelaLocWidget *VelaLocBrowser::list() const
{
    return ui->list;
}

VelaToolBar *VelaLocBrowser::toolBar() const
{
    return ui->tool;
}

VelaPageSlider *VelaLocBrowser::pageBar() const
{
    return ui->pages;
}

void VelaLocBrowser::activateForm()
{
    // Read again at each activation, and before the title is taken from the model's info.
    ui->list->model()->load(m_bookPath);
    if (VelaFormManager *m = formManager()) {
        if (m->menuBar())
            m->menuBar()->setVisible(false);
        m->updateTitle(ui->list->model()->info().title);
        connect(ui->list, SIGNAL(locSelected(QString,QString)), m, SLOT(openUrl(QString,QString)),
                Qt::UniqueConnection);
    }
}

void VelaLocBrowser::deactivateForm()
{
    if (VelaFormManager *m = formManager())
        disconnect(ui->list, SIGNAL(locSelected(QString,QString)), m, SLOT(openUrl(QString,QString)));
}

void VelaLocBrowser::backToMarkList()
{
    emit close();
    if (formManager())
        formManager()->popForm(this);
}

void VelaLocBrowser::handleFileChange(bool)
{
    // Both device signals lead here and their bool is ignored: what counts is whether the book's
    // folder still lists the file. A folder that is gone gives no entries, so its book counts as
    // gone too.
    const QFileInfo book(m_bookPath);
    const QStringList entries = book.absoluteDir().entryList();
    // The close is put off to the event loop, so the form is not popped while the device's signal
    // is still being delivered.
    if (!entries.contains(book.fileName()))
        QTimer::singleShot(0, this, &VelaLocBrowser::backToMarkList);
}

void VelaLocBrowser::resetModel()
{
    ui->list->model()->load(m_bookPath);
    ui->list->resetModel();
}

void VelaLocBrowser::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        ui->pages->previousPage();
        break;
    case Qt::Key_PageDown:
        ui->pages->nextPage();
        break;
    case Qt::Key_Back:
        backToMarkList();
        break;
    case Qt::Key_Search:
        showSearch();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void VelaLocBrowser::showSearch()
{
    auto *prompt = new VelaSearch(this);
    m_search = prompt;
    connect(prompt, &VelaSearch::okPressed, this, &VelaLocBrowser::confirmSearch);
    connect(prompt, &VelaSearch::cancelPressed, this, &VelaLocBrowser::cancelSearch);
    // Centred, with room for the prompt's largest height above the lower edge: a form of 1000 by
    // 1400 and a prompt 600 wide and at most 300 high give (200, 1100).
    const QPoint at((width() - prompt->width()) / 2,
                    height() - prompt->maximumSize().height());
    prompt->move(mapToGlobal(at));
    prompt->exec();
}

void VelaLocBrowser::disposeSearch()
{
    // Uses deleteLater because this runs inside a signal of the prompt itself; a prompt already
    // gone leaves the QPointer null.
    if (m_search)
        m_search->deleteLater();
    m_search = nullptr;
}

void VelaLocBrowser::confirmSearch(const QString &text)
{
    auto *page = new VelaLocSearch;
    page->setSearch(ui->list->model(), text);
    page->setupDelegate(m_showPage);
    // Without a manager nothing takes the page over, so it is deleted here.
    if (formManager())
        formManager()->pushForm(page);
    else
        delete page;
    disposeSearch();
}

void VelaLocBrowser::cancelSearch()
{
    disposeSearch();
}
