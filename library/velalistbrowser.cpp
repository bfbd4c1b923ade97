/*
 * Ties the book list form together: the list, tool bar and page slider are wired to each other by
 * signals, while a panel offers to continue the current book. That book is held only as a path,
 * and its record is looked up in the model again whenever the panel is filled or pressed. Chosen
 * books leave through bookSelected, which reaches the form manager between activateForm and
 * deactivateForm; mark lists and search results are pushed onto that manager as new forms.
 */
#include "library/velalistbrowser.h"
#include "library/velalistmodel.h"
#include "library/velalistsearch.h"
#include "library/velalocbrowser.h"
#include "ui_velalistbrowser.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"
#include "widgets/velagotopage.h"
#include "widgets/velasearch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>

namespace {
const char lastViewKey[] = "book/lastView";
}

VelaListBrowser::VelaListBrowser(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::VelaListBrowser)
{
    ui->setupUi(this);
    // Titles and authors are shown literally; the label would otherwise guess the format and could
    // render markup in them.
    ui->title->setTextFormat(Qt::PlainText);
    ui->author->setTextFormat(Qt::PlainText);
    connect(ui->list, &VelaListWidget::setPage, ui->pages, qOverload<int, int>(&VelaPageSlider::setPage));
    connect(ui->list, &VelaListWidget::markSelected, this, &VelaListBrowser::openBookMarkList);
    connect(ui->list, &VelaListWidget::resetBrowser, this, &VelaListBrowser::resetBrowser);
    connect(ui->tool, &VelaToolBar::sortSelected, ui->list, &VelaListWidget::sortSelected);
    connect(ui->pages, &VelaPageSlider::previousPagePressed, ui->list, &VelaListWidget::prePage);
    connect(ui->pages, &VelaPageSlider::nextPagePressed, ui->list, &VelaListWidget::nextPage);
    connect(ui->pages, &VelaPageSlider::buttonClicked, this, &VelaListBrowser::handleGoToPageMenu);
    connect(ui->markIcon, &QAbstractButton::clicked, this, &VelaListBrowser::openCurrentBookMarkList);
    // The stored path is taken unchecked; the panel shows only once the model finds a book for it.
    if (QSettings *s = Vela::settings())
        m_currentPath = s->value(QLatin1String(lastViewKey), QString()).toString();
}

VelaListBrowser::~VelaListBrowser()
{
    delete ui;
}

VelaListModel *VelaListBrowser::model() const
{
    return ui->list->model();
}

VelaListWidget *VelaListBrowser::list() const
{
    return ui->list;
}

VelaToolBar *VelaListBrowser::toolBar() const
{
    return ui->tool;
}

VelaPageSlider *VelaListBrowser::pageBar() const
{
    return ui->pages;
}

QWidget *VelaListBrowser::continuePanel() const
{
    return ui->continueWidget;
}

void VelaListBrowser::load(const QString &path)
{
    model()->load(path);
}

void VelaListBrowser::updateContinueWidget()
{
    const BookInfo *record = m_currentPath.isEmpty() ? nullptr : model()->findBook(m_currentPath);
    if (record) {
        ui->title->setText(record->title);
        ui->author->setText(record->author);
        ui->markIcon->setVisible(record->annotated());
        ui->readerBar->setReadingBar(record->lastReadPage, record->pageCount);
        ui->continueWidget->show();
        emit continueBookUpdate(record);
    } else {
        ui->continueWidget->hide();
        emit continueBookUpdate(nullptr);
    }
}

void VelaListBrowser::setCurrentBook(const QString &path)
{
    if (const BookInfo *record = model()->findBook(path)) {
        m_currentPath = record->filePath;
        if (QSettings *s = Vela::settings())
            s->setValue(QLatin1String(lastViewKey), m_currentPath);
    } else if (!m_currentPath.isEmpty()) {
        // An unknown path clears the current book and so hides the panel, but the stored setting
        // stays, which lets restoreLastView find the book later.
        m_currentPath = QLatin1String("");
    }
    updateContinueWidget();
}

void VelaListBrowser::restoreLastView()
{
    // Reads the setting again because m_currentPath may have been cleared since; when the book is
    // not found, path and panel stay as they are.
    QSettings *s = Vela::settings();
    const QString last = s ? s->value(QLatin1String(lastViewKey), QString()).toString() : QString();
    if (const BookInfo *record = model()->findBook(last)) {
        m_currentPath = record->filePath;
        updateContinueWidget();
    }
}

void VelaListBrowser::resetBrowser()
{
    ui->tool->setSortMode(0);
    // Looking the same path up again drops the current book if the model no longer has it.
    setCurrentBook(m_currentPath);
}

void VelaListBrowser::openCurrentBookMarkList()
{
    openBookMarkList(m_currentPath);
}

void VelaListBrowser::openBookMarkList(const QString &str)
{
    if (formManager())
        formManager()->pushForm(new VelaLocBrowser(str));
}

void VelaListBrowser::handleGoToPageMenu()
{
    VelaGoToPage dialog(this);
    dialog.setMaxPage(ui->list->pageCount());
    // Centred, with the bottom edge 92 pixels below the form's: in a form 600 by 800, a dialog of
    // 400 by 300 goes to (100, 592), before mapping to the screen.
    const QPoint at((width() - dialog.width()) / 2, height() - dialog.height() + 92);
    dialog.move(mapToGlobal(at));
    if (dialog.exec() == QDialog::Accepted)
        ui->list->goToPage(dialog.pageIndex());
}

void VelaListBrowser::activateForm()
{
    if (VelaFormManager *m = formManager()) {
        m->updateTitle(tr("Book list"));
        // Activating twice without a deactivation between must not connect twice, or one choice
        // would call openUrl twice.
        connect(ui->list, SIGNAL(bookSelected(QString,QString)), m, SLOT(openUrl(QString,QString)),
                Qt::UniqueConnection);
        connect(this, SIGNAL(bookSelected(QString,QString)), m, SLOT(openUrl(QString,QString)),
                Qt::UniqueConnection);
    }
    updateContinueWidget();
    ui->list->updateScroll();
}

void VelaListBrowser::deactivateForm()
{
    if (VelaFormManager *m = formManager()) {
        disconnect(ui->list, SIGNAL(bookSelected(QString,QString)), m, SLOT(openUrl(QString,QString)));
        disconnect(this, SIGNAL(bookSelected(QString,QString)), m, SLOT(openUrl(QString,QString)));
    }
}

void VelaListBrowser::keyPressEvent(QKeyEvent *event)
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
        // Other keys stay unaccepted, so that they go on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
}

void VelaListBrowser::mousePressEvent(QMouseEvent *event)
{
    // The place comes from the book's record as it is now: reading on
    // changes it after the panel was filled.
    if (ui->continueWidget->isVisible() && ui->continueWidget->geometry().contains(event->pos())) {
        if (const BookInfo *record = model()->findBook(m_currentPath))
            emit bookSelected(m_currentPath, record->lastReadLink);
    }
    event->ignore();
}

void VelaListBrowser::showSearch()
{
    // exec() below runs its own event loop, so another search key can arrive while the dialog is
    // open; this keeps it to one.
    if (m_searchDialog)
        return;
    auto *dialog = new VelaSearch(this);
    m_searchDialog = dialog;
    connect(dialog, &VelaSearch::okPressed, this, &VelaListBrowser::confirmSearch);
    connect(dialog, &VelaSearch::cancelPressed, this, &VelaListBrowser::cancelSearch);
    const QPoint at((width() - dialog->width()) / 2,
                    height() + 92 - dialog->maximumSize().height());
    dialog->move(mapToGlobal(at));
    dialog->exec();
    // Does nothing when confirmSearch or cancelSearch has already cleared the pointer.
    disposeSearch();
}

void VelaListBrowser::disposeSearch()
{
    // Deletion is deferred because this can run inside a signal the dialog itself is emitting.
    if (m_searchDialog)
        m_searchDialog->deleteLater();
    m_searchDialog = nullptr;
}

void VelaListBrowser::confirmSearch(const QString &text)
{
    // The page has no parent, so without a manager to push it to it is deleted here.
    auto *page = new VelaListSearch;
    page->setSearch(model(), text);
    if (formManager())
        formManager()->pushForm(page);
    else
        delete page;
    disposeSearch();
}

void VelaListBrowser::cancelSearch()
{
    disposeSearch();
}
