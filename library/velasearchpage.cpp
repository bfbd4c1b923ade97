#include "library/velasearchpage.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"
#include "widgets/velapageslider.h"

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
    m_pager.perPage = perPage;
    connect(page, &VelaPageSlider::previousPagePressed, this, &VelaSearchPage::prePage);
    connect(page, &VelaPageSlider::nextPagePressed, this, &VelaSearchPage::nextPage);
    if (Vela *device = Vela::device()) {
        connect(device, &Vela::mmcChanged, this, &VelaSearchPage::mmcChanged);
        connect(device, &Vela::usbStateChanged, this, &VelaSearchPage::usbStateChanged);
    }
    noMatch->hide();
}

void VelaSearchPage::showResult(int count)
{
    m_pager.count = count;
    m_pager.top = 0;
    m_pager.page = 0;
    if (count == 0) {
        m_noMatch->show();
        m_page->hide();
    }
    m_pager.scroll(m_list);
    m_page->setPage(0, m_pager.pageCount());
}

void VelaSearchPage::hideMenuBar()
{
    if (formManager() && formManager()->menuBar())
        formManager()->menuBar()->setVisible(false);
}

void VelaSearchPage::nextPage()
{
    m_pager.updateScrollRange(m_list);
    if (m_pager.next())
        m_pager.scroll(m_list);
    m_page->setPage(m_pager.top / m_pager.perPage, m_pager.pageCount());
}

void VelaSearchPage::prePage()
{
    m_pager.updateScrollRange(m_list);
    if (m_pager.previous())
        m_pager.scroll(m_list);
    m_page->setPage(m_pager.top / m_pager.perPage, m_pager.pageCount());
}

void VelaSearchPage::backToMarkList()
{
    if (formManager())
        formManager()->popForm(this);
}

void VelaSearchPage::mmcChanged(bool)
{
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
        return;
    }
    event->accept();
}
