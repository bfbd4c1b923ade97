/*
 * Asks for a yes or no and keeps it in confirmed, which starts as no. Buttons and device signals
 * both end in goOk() or goCancel(), which store the answer before closing. Closing is what lets
 * the modal run in exec() return to the caller.
 */
#include "widgets/velaconfirmdialog.h"
#include "ui_velaconfirmdialog.h"

#include "widgets/velamodal.h"

#include "device/vela.h"

#include <QDebug>
#include <QSettings>

VelaConfirmDialog::VelaConfirmDialog(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::confirmDlg)
{
    ui->setupUi(this);
    connect(ui->ok, &QPushButton::clicked, this, &VelaConfirmDialog::goOk);
    connect(ui->cancel, &QPushButton::clicked, this, &VelaConfirmDialog::goCancel);
    connect(Vela::device(), &Vela::sleepStateChanged, this, &VelaConfirmDialog::handleSleptLeave);
    connect(Vela::device(), &Vela::enterScreenSaver, this, &VelaConfirmDialog::handleEnterScreenSaver);
    setText(tr("Exit Internet\nbrowser?"));
}

VelaConfirmDialog::~VelaConfirmDialog()
{
    delete ui;
}

int VelaConfirmDialog::exec()
{
    return velaRunModal(this);
}

void VelaConfirmDialog::setText(const QString &text)
{
    ui->context->setText(text);
}

QString VelaConfirmDialog::text() const
{
    return ui->context->text();
}

void VelaConfirmDialog::showOkOnly()
{
    ui->cancel->hide();
    ui->ok->show();
}

void VelaConfirmDialog::showCancelOnly()
{
    ui->cancel->show();
    ui->ok->hide();
}

void VelaConfirmDialog::hideIcon()
{
    ui->confirmIcon->hide();
}

void VelaConfirmDialog::cancelOnMmcChanged()
{
    // The unique connection makes repeated calls harmless: one card change still calls goCancel()
    // once.
    connect(Vela::device(), &Vela::mmcChanged, this, &VelaConfirmDialog::goCancel, Qt::UniqueConnection);
}

void VelaConfirmDialog::goOk()
{
    confirmed = true;
    close();
}

void VelaConfirmDialog::goCancel()
{
    qDebug() << "VelaConfirmDialog::goCancel";
    confirmed = false;
    close();
}

void VelaConfirmDialog::handleEnterScreenSaver()
{
    qDebug() << "VelaConfirmDialog::handleEnterScreenSaver";
    goCancel();
}

void VelaConfirmDialog::handleSleptLeave(bool state)
{
    qDebug().noquote() << "VelaConfirmDialog::handleSleptLeave:" << (state ? "true" : "false");
    // false reports the end of sleep, which leaves the question open.
    if (!state)
        return;
    // Read at the moment of sleep, so a browser opened or closed since construction counts;
    // without the entry the dialog stays.
    if (Vela::settings()->value(QStringLiteral("setting/wifi/WebViewExist"), false).toBool()) {
        qDebug() << "Sleep,Popup this dialog";
        goCancel();
    }
}
