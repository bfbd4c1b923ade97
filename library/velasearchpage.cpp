/*
 * Runs a paged result list with its page bar and closes the form when storage changes.
 * setWidgets() ties a pager to the bar in both directions: the pager reports each page change to
 * the bar, and the bar's presses come back as page turns. It must run before showResult() and
 * before page keys arrive, since both use its pointers unchecked.
 */
#include "library/velasearchpage.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"
#include "widgets/velapageslider.h"
#include "widgets/velaviewpager.h"

#include <QFrame>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>

VelaSearchPage::VelaSearchPage(QWidget *parent)
    : VelaForm(parent)
{
}

void VelaSearchPage::setWidgets(QFrame *noMatch, QListView *list, VelaPageSlider *page, int perPage)
{
    m_noMatch = noMatch;
    m_list = list;
    m_page = page;
    m_pager = new VelaViewPager(list, perPage);
    connect(m_pager, &VelaViewPager::pageChanged, page, QOverload<int, int>::of(&VelaPageSlider::setPage));
    connect(page, &VelaPageSlider::previousPagePressed, this, &VelaSearchPage::prePage);
    connect(page, &VelaPageSlider::nextPagePressed, this, &VelaSearchPage::nextPage);
    if (Vela *device = Vela::device()) {
        connect(device, &Vela::mmcChanged, this, &VelaSearchPage::mmcChanged);
        connect(device, &Vela::usbStateChanged, this, &VelaSearchPage::usbStateChanged);
    }
    noMatch->hide();
}

int VelaSearchPage::topRow() const
{
    // Before setWidgets() there is no pager, and the three getters answer with neutral values;
    // rowsPerPage() gives 1, so dividing by it stays possible.
    return m_pager ? m_pager->top() : 0;
}

int VelaSearchPage::rowsPerPage() const
{
    return m_pager ? m_pager->perPage() : 1;
}

int VelaSearchPage::pageCount() const
{
    return m_pager ? m_pager->pageCount() : 0;
}

void VelaSearchPage::showResult(int count)
{
    if (count == 0) {
        m_noMatch->show();
        m_page->hide();
    }
    m_pager->reset(count);
}

void VelaSearchPage::hideMenuBar()
{
    if (formManager() && formManager()->menuBar())
        formManager()->menuBar()->setVisible(false);
}

void VelaSearchPage::nextPage()
{
    if (m_pager)
        m_pager->next();
}

void VelaSearchPage::prePage()
{
    if (m_pager)
        m_pager->previous();
}

void VelaSearchPage::backToMarkList()
{
    if (formManager())
        formManager()->popForm(this);
}

void VelaSearchPage::mmcChanged(bool)
{
    // The zero timer puts the pop off until the event loop runs again, so the form is not taken
    // down inside the signal's delivery. With this page as context, the call is dropped if the
    // page goes first.
    QTimer::singleShot(0, this, &VelaSearchPage::backToMarkList);
}

void VelaSearchPage::usbStateChanged(bool inserted)
{
    if (!inserted)
        QTimer::singleShot(0, this, &VelaSearchPage::backToMarkList);
}

void VelaSearchPage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        // The keys go through the page bar rather than straight to nextPage() and prePage().
        m_page->previousPage();
        break;
    case Qt::Key_PageDown:
        m_page->nextPage();
        break;
    case Qt::Key_Back:
        backToMarkList();
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returning here skips accept(), so a key this page does not use can travel on to the
        // parent.
        return;
    }
    event->accept();
}
