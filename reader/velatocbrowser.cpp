/*
 * Puts a contents list and a page bar together as one form. The bar's previous and next signals
 * step the list, and the list reports its page and page count back to the bar. A chosen entry is
 * passed on as contentSelected, and the form is popped afterwards; this link exists only between
 * activateForm and deactivateForm.
 */
#include "reader/velatocbrowser.h"
#include "reader/velatoclist.h"
#include "ui_velatocbrowser.h"

#include "widgets/velaformmanager.h"
#include "widgets/velapageslider.h"

#include <QKeyEvent>
#include <QTimer>

VelaTOCBrowser::VelaTOCBrowser(const QString &path, QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::VelaTOCBrowser)
    , m_path(path)
{
    ui->setupUi(this);
    connect(ui->list, &VelaTOCList::setPage, ui->pages, qOverload<int, int>(&VelaPageSlider::setPage));
    connect(ui->pages, &VelaPageSlider::previousPagePressed, ui->list, &VelaTOCList::prePage);
    connect(ui->pages, &VelaPageSlider::nextPagePressed, ui->list, &VelaTOCList::nextPage);
}

VelaTOCBrowser::~VelaTOCBrowser()
{
    delete ui;
}

void VelaTOCBrowser::setModel(TOCModel *model)
{
    ui->list->setModel(model);
}

VelaTOCList *VelaTOCBrowser::list() const
{
    return ui->list;
}

VelaPageSlider *VelaTOCBrowser::pageBar() const
{
    return ui->pages;
}

void VelaTOCBrowser::activateForm()
{
    if (VelaFormManager *manager = formManager()) {
        if (QWidget *bar = manager->menuBar())
            bar->hide();
    }
    // The unique connection keeps a repeated activation from handing the same choice on twice.
    connect(ui->list, &VelaTOCList::contentSelected, this, &VelaTOCBrowser::handleContentSelected,
            Qt::UniqueConnection);
}

void VelaTOCBrowser::deactivateForm()
{
    disconnect(ui->list, &VelaTOCList::contentSelected, this, &VelaTOCBrowser::handleContentSelected);
}

void VelaTOCBrowser::handleContentSelected(const QString &url)
{
    emit contentSelected(url);
    // The pop waits for the event loop, so the row's press handler has returned before the form
    // leaves. With this as context, the call is dropped if the form is deleted first.
    QTimer::singleShot(0, this, &VelaTOCBrowser::popSelf);
}

void VelaTOCBrowser::popSelf()
{
    if (VelaFormManager *manager = formManager())
        manager->popForm(this);
}

void VelaTOCBrowser::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        ui->pages->previousPage();
        break;
    case Qt::Key_PageDown:
        ui->pages->nextPage();
        break;
    case Qt::Key_Back:
        if (VelaFormManager *manager = formManager())
            manager->popForm(this);
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returns before the accept below, so a key not handled here can go on to the parent
        // widget.
        return;
    }
    event->accept();
}
