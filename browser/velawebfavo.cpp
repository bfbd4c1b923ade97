/*
 * Shows the stored favourites and turns the screen's buttons and keys into calls on the list
 * widget and the shared model. The constructor loads the model and connects the list's signals;
 * activateForm() loads it again, so each showing starts from the database on the first page. The
 * ticks live in the model's records: the Select button writes them, and handlselectbtn() counts
 * them after a row's tick changes, which keeps m_selectAll and the button's label in step.
 */
#include "browser/velawebfavo.h"
#include "browser/velawebfavolist.h"
#include "browser/velawebfavomodel.h"
#include "ui_VelaWebFavo.h"
#include "widgets/velaformmanager.h"

#include <QDebug>
#include <QKeyEvent>
#include <QTimer>

VelaWebFavo::VelaWebFavo(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::VelaWebFavo)
{
    m_selectAll = true;
    ui->setupUi(this);
    changeToDeleteMode();
    m_model = VelaWebFavoModel::getModel();
    connect(ui->deleteBtn, &QPushButton::clicked, this, &VelaWebFavo::deleteBtnClicked);
    connect(ui->selectBtn, &QPushButton::clicked, this, &VelaWebFavo::selectBtnClicked);
    connect(ui->page, &VelaWebFavoList::myfavoclick, this, &VelaWebFavo::handlemyfavo);
    connect(ui->page, &VelaWebFavoList::checkitemclick, this, &VelaWebFavo::handlselectbtn);
    connect(ui->page, &VelaWebFavoList::setPage, ui->page_slider,
            QOverload<int, int>::of(&VelaPageSlider::setPage));
}

VelaWebFavo::~VelaWebFavo()
{
    delete ui;
}

VelaWebFavoList *VelaWebFavo::list() const
{
    return ui->page;
}

QString VelaWebFavo::selectLabel() const
{
    return ui->selectBtn->text();
}

void VelaWebFavo::activateForm()
{
    if (formManager()) {
        if (QWidget *bar = formManager()->menuBar())
            bar->setVisible(false);
    }
    ui->page->resetUi();
    m_model = VelaWebFavoModel::instance();
}

void VelaWebFavo::deactivateForm()
{
}

void VelaWebFavo::changeToDeleteMode()
{
    ui->deleteBtn->show();
    ui->listBtn->hide();
    ui->path->hide();
    ui->stackedWidget->setCurrentIndex(0);
}

void VelaWebFavo::changeToEventList()
{
    ui->deleteBtn->hide();
    ui->listBtn->show();
    ui->path->show();
    ui->page->resetUi();
}

void VelaWebFavo::changeToEventEdit()
{
    ui->deleteBtn->hide();
    ui->listBtn->hide();
    ui->path->show();
}

void VelaWebFavo::setYear()
{
}

void VelaWebFavo::openEvent(int)
{
}

void VelaWebFavo::cancelBtnClicked()
{
}

void VelaWebFavo::newBtnClicked()
{
}

void VelaWebFavo::saveBtnClicked()
{
    ui->page->resetUi();
}

// Passing false removes the ticked favourites only; the list then reloads itself.
void VelaWebFavo::deleteBtnClicked()
{
    ui->page->deleteFavorites(false);
}

// Works on every record, not just the page on screen. If m_selectAll is true, all rows get their
// tick, the flag turns false and the label offers Deselect; the next press does the reverse.
void VelaWebFavo::selectBtnClicked()
{
    const bool tick = m_selectAll;
    m_selectAll = !tick;
    ui->selectBtn->setText(tick ? tr("Deselect\nAll") : tr("Select\nAll"));
    if (m_model) {
        for (int row = 0; row < m_model->count(); ++row) {
            VelaWebFavoInfo info = m_model->infoAt(row);
            info.checked = tick;
            m_model->setInfo(row, info);
        }
    }
    // setInfo() sends no dataChanged, so the new ticks are drawn by this repaint.
    repaint();
}

// With 5 rows and 5 ticks the button offers Deselect; after one is taken off, 4 is not 5 and the
// next press ticks all rows again.
void VelaWebFavo::handlselectbtn()
{
    int ticked = 0;
    const int n = m_model ? m_model->count() : 0;
    for (int row = 0; row < n; ++row) {
        if (m_model->infoAt(row).checked)
            ++ticked;
    }
    if (ticked == n) {
        ui->selectBtn->setText(tr("Deselect\nAll"));
        m_selectAll = false;
    } else {
        ui->selectBtn->setText(tr("Select\nAll"));
        m_selectAll = true;
    }
}

void VelaWebFavo::popForm()
{
    qDebug() << "VelaWebFavo::popForm";
    if (formManager())
        formManager()->popForm(this);
}

void VelaWebFavo::handlemyfavo(QString url)
{
    emit myfavoclick(url);
}

void VelaWebFavo::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        ui->page->nextPage();
        break;
    case Qt::Key_PageUp:
        ui->page->prePage();
        break;
    case Qt::Key_Back:
        // Popping deletes the screen: leave its own key handling first.
        QTimer::singleShot(0, this, &VelaWebFavo::popForm);
        break;
    default:
        break;
    }
    // Keys the switch does nothing with are accepted too, so they do not go on to the parent
    // widget.
    event->accept();
}
