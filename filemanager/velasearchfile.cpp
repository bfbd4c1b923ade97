/*
 * Collects a file name through a modal keyboard dialog and hands it, with a search area, to the
 * result list, which does the searching and reports its pages to the page bar. The buttons' texts
 * and the check boxes are the only store of the search terms: the dialog's slots write them and
 * handleFind() reads them back. Signals of the list are passed on unchanged for the owner of the
 * screen to act on.
 */
#include "filemanager/velasearchfile.h"
#include "filemanager/velasearchfilelistwidget.h"
#include "ui_VelaSearchFile.h"

#include "device/vela.h"
#include "widgets/velaformmanager.h"
#include "widgets/velainfodialog.h"
#include "widgets/velapageslider.h"
#include "widgets/velasearch.h"

#include <QKeyEvent>
#include <QMouseEvent>

VelaSearchFile::VelaSearchFile(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::VelaSearchFile)
{
    ui->setupUi(this);
    ui->label_2->hide();
    ui->btnContextText->hide();
    ui->label_3->hide();
    ui->cboxInternal->hide();
    ui->cboxSD->hide();
    for (QLayout *l : {static_cast<QLayout *>(ui->horizontalLayout_2), static_cast<QLayout *>(ui->horizontalLayout_3)}) {
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
    }
    connect(ui->btnFileName, &QPushButton::clicked, this, &VelaSearchFile::InputFileName);
    connect(ui->btnContextText, &QPushButton::clicked, this, &VelaSearchFile::InputContextText);
    connect(ui->btnFind, &QPushButton::clicked, this, &VelaSearchFile::handleFind);
    connect(ui->fileList, &VelaSearchFileListWidget::executeFile, this, &VelaSearchFile::executeFile);
    connect(ui->fileList, &VelaSearchFileListWidget::executeAp, this, &VelaSearchFile::executeAp);
    connect(ui->fileList, &VelaSearchFileListWidget::DreyeLookUp, this, &VelaSearchFile::DreyeLookUp);
    // The change signal tells only of later insertions and removals, so the state at start is read
    // here. The box is hidden but its tick still counts, as handleFind() derives the area from it.
    if (!Vela::mmcState()) {
        ui->cboxSD->hide();
        ui->cboxSD->setChecked(false);
    }
    connect(Vela::device(), &Vela::mmcChanged, this, &VelaSearchFile::mmcChanged);
    connect(ui->fileList, &VelaSearchFileListWidget::setPage, ui->pages,
            QOverload<int, int>::of(&VelaPageSlider::setPage));
    // The bar counts the (empty) list from the start, as after a search.
    ui->pages->setPage(0, 0);
}

VelaSearchFile::~VelaSearchFile()
{
    delete ui;
}

VelaSearchFileListWidget *VelaSearchFile::resultList() const
{
    return ui->fileList;
}

void VelaSearchFile::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("Search"));
}

void VelaSearchFile::deactivateForm()
{
}

void VelaSearchFile::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from travelling on to the parent widget.
    event->accept();
}

void VelaSearchFile::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void VelaSearchFile::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        ui->fileList->prePage();
        event->accept();
        return;
    case Qt::Key_PageDown:
        ui->fileList->nextPage();
        event->accept();
        return;
    // Swallowed here, so that the key does not reach the parent while this screen handles it.
    case Qt::Key_Search:
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void VelaSearchFile::askText(const QString &prompt, const QString &text,
                             void (VelaSearchFile::*slot)(const QString &))
{
    // exec() returns only once the dialog has closed, so the slot has already run by the time the
    // dialog is deleted. Without okPressed the button keeps its old text.
    auto *dialog = new VelaSearch(this);
    connect(dialog, &VelaSearch::okPressed, this, slot);
    dialog->setTitle(prompt);
    dialog->setText(text);
    // Centred and resting on the lower edge: in a 600 by 800 screen, a dialog 400 wide with a
    // maximum height of 300 goes to (100, 500), then to global coordinates.
    const QPoint at((width() - dialog->width()) / 2, height() - dialog->maximumHeight());
    dialog->move(mapToGlobal(at));
    dialog->setInputMode(VelaSearch::PlainText);
    dialog->exec();
    delete dialog;
}

void VelaSearchFile::InputFileName()
{
    qDebug("[VelaSearchFile] InputFileName()");
    askText(tr("FileName:"), ui->btnFileName->text(), &VelaSearchFile::okInputFileNamePressed);
}

void VelaSearchFile::InputContextText()
{
    qDebug("[VelaSearchFile] InputContextText()");
    askText(tr("Text:"), ui->btnContextText->text(), &VelaSearchFile::okContextTextPressed);
}

void VelaSearchFile::InputDir()
{
    qDebug("[VelaSearchFile] InputDir() !!!!!");
}

void VelaSearchFile::okInputFileNamePressed(const QString &str)
{
    ui->btnFileName->setText(str);
}

void VelaSearchFile::okContextTextPressed(const QString &str)
{
    ui->btnContextText->setText(str);
}

void VelaSearchFile::handleFind()
{
    const QString name = ui->btnFileName->text();
    auto *notice = new VelaInfoDialog(this);
    notice->showLoading(tr("Search..."), 1000);
    const bool internal = ui->cboxInternal->isChecked();
    const bool card = ui->cboxSD->isChecked();
    // Bit 1 stands for internal storage and bit 2 for the card, so both ticked give 3. With
    // neither ticked the area is 0, for which the list model walks no folder.
    m_area = internal && card ? 3 : internal ? 1 : card ? 2 : 0;
    const QString text = ui->btnContextText->text();
    ui->fileList->startSearch(name, text, m_area);
    delete notice;
}

void VelaSearchFile::mmcChanged(bool insert)
{
    ui->cboxSD->setChecked(insert);
    // Results may point to files on the removed card, so the whole list goes, internal hits
    // included. An insertion only ticks the box; the list stays as it is until the next Find.
    if (!insert)
        ui->fileList->clearList();
}
