/*
 * Starts a one-time timer on construction and emits start() when it fires, shown or not; an event
 * loop such as that of exec() must be running for it.
 */
#include "widgets/velarefreshdialog.h"
#include "ui_velarefreshdialog.h"

#include "widgets/velamodal.h"

#include "widgets/velatimeouts.h"

#include <QTimer>

VelaRefreshDialog::VelaRefreshDialog(const QString &text, QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaRefreshDialog)
{
    ui->setupUi(this);
    ui->text->setText(text);
    setFocus();
    // Bound to this object, so deleting the dialog earlier cancels the start.
    QTimer::singleShot(VelaTimeouts::scaled(startDelay()), this, &VelaRefreshDialog::emitEvent);
}

VelaRefreshDialog::~VelaRefreshDialog()
{
    delete ui;
}

int VelaRefreshDialog::exec()
{
    return velaRunModal(this);
}

QString VelaRefreshDialog::text() const
{
    return ui->text->text();
}

void VelaRefreshDialog::emitEvent()
{
    emit start();
}

// Ends a running exec() with Accepted.
void VelaRefreshDialog::closeDialog()
{
    accept();
}
