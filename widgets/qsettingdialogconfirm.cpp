/*
 * Asks a question in a nested event loop and keeps the answer in m_choice and m_confirmed. An init
 * method must first fill the dialog from one of two forms. The button slots store an answer and
 * close, while the other ways out call accept() and leave it alone. Either way the dialog gets
 * hidden, and hideEvent() then ends the loop that exec() is waiting in.
 */
#include "widgets/qsettingdialogconfirm.h"
#include "ui_qsettingdialogconfirm.h"
#include "ui_qsettingdialognoicon.h"

#include "device/vela.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {
// Shared by all instances; -1 means that prompts really run.
int autoChoice = -1;
}

QSettingDialogConfirm::QSettingDialogConfirm(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags(15))
    , ui(new Ui::QSettingDialogConfirm)
    , noIcon(new Ui::QSettingDialogNoIcon)
{
}

QSettingDialogConfirm::~QSettingDialogConfirm()
{
    delete ui;
    delete noIcon;
}

void QSettingDialogConfirm::initIconDialog(const QString &question)
{
    ui->setupUi(this);
    m_hasQuestion = true;
    ui->ok_2->hide();
    ui->context->setText(question);
    connect(ui->ok, &QPushButton::clicked, this, &QSettingDialogConfirm::goOk);
    connect(ui->cancel, &QPushButton::clicked, this, &QSettingDialogConfirm::goCancel);
}

void QSettingDialogConfirm::initLinkPcDialog()
{
    initIconDialog(tr("Activate mass storage\ndevice? Device will be\ntemporarily not operable"));
    // Losing the USB connection withdraws the question, through handleChargeChanged(false).
    connect(Vela::device(), &Vela::usbStateChanged, this, &QSettingDialogConfirm::handleChargeChanged);
    connect(Vela::device(), &Vela::tiltStateChanged, this, &QSettingDialogConfirm::redraw);
}

void QSettingDialogConfirm::initFirmwareDialog()
{
    initIconDialog(tr("Update firmware to\nnew version?"));
}

void QSettingDialogConfirm::initRestoreDialog()
{
    initIconDialog(tr("Restore factory\ndefault settings?"));
}

void QSettingDialogConfirm::initClearDataDialog()
{
    initIconDialog(tr("Restore factory\ndefault settings\nand clear user\ndata?"));
}

void QSettingDialogConfirm::initPowerDialog()
{
    noIcon->setupUi(this);
    connect(noIcon->ok_2, &QPushButton::clicked, this, &QSettingDialogConfirm::goOkTwo);
    connect(noIcon->ok, &QPushButton::clicked, this, &QSettingDialogConfirm::goOk);
    connect(noIcon->cancel, &QPushButton::clicked, this, &QSettingDialogConfirm::goCancel);
    connect(Vela::device(), &Vela::tiltStateChanged, this, &QSettingDialogConfirm::redraw);
    redraw(Vela::tiltState());
}

QString QSettingDialogConfirm::question() const
{
    // The power prompt sets up only the other form, so ui->context must not be touched there.
    return m_hasQuestion ? ui->context->text() : QString();
}

void QSettingDialogConfirm::setTimeout(int msec)
{
    // Bound to the dialog: a dialog already deleted gets no call.
    QTimer::singleShot(msec, this, [this] {
        // An answer may have come before the timer; accepting a hidden dialog again would
        // overwrite its result.
        if (isVisible())
            accept();
    });
}

void QSettingDialogConfirm::goOk()
{
    m_choice = 1;
    m_confirmed = true;
    // close() makes QDialog reject, so even a yes ends with the result Rejected.
    close();
}

void QSettingDialogConfirm::goCancel()
{
    m_choice = 0;
    m_confirmed = false;
    close();
}

// m_confirmed is not set, so this answer shows only in choice().
void QSettingDialogConfirm::goOkTwo()
{
    m_choice = 2;
    close();
}

void QSettingDialogConfirm::redraw(int)
{
    qDebug("QSettingDialogConfirm::redraw");
    const int w = width();
    const int h = height();
    // Centres the dialog: 400 wide on a 600 wide screen gives x = 300 - 199 = 101.
    move(Vela::screenWidth() / 2 - (w - 1) / 2, Vela::screenHeight() / 2 - (h - 1) / 2);
}

void QSettingDialogConfirm::handleChargeChanged(bool state)
{
    qDebug("QSettingDialogConfirm::handleChargeChanged");
    if (!state)
        accept();
}

void QSettingDialogConfirm::mousePressEvent(QMouseEvent *event)
{
    // A press that no button took: closed, answer unchanged.
    event->accept();
    accept();
}

void QSettingDialogConfirm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        event->accept();
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QSettingDialogConfirm::setAutoChoice(int choice)
{
    autoChoice = choice;
}

void QSettingDialogConfirm::clearAutoChoice()
{
    autoChoice = -1;
}

int QSettingDialogConfirm::exec()
{
    if (autoChoice >= 0) {
        m_choice = autoChoice;
        m_confirmed = autoChoice == 1;
        return QDialog::Rejected;
    }
    const bool wasShowModal = testAttribute(Qt::WA_ShowModal);
    setAttribute(Qt::WA_ShowModal, true);
    setResult(0);
    // Events handled in show() or in the loop may delete the dialog; members may be used
    // afterwards only if guard is still set.
    QPointer<QSettingDialogConfirm> guard(this);
    QEventLoop loop;
    m_loop = &loop;
    show();
    // Showing may already deliver events that close the dialog.
    if (guard && isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return QDialog::Rejected;
    // loop is local, so hideEvent() must not find its address after the return.
    m_loop = nullptr;
    setAttribute(Qt::WA_ShowModal, wasShowModal);
    return result();
}

void QSettingDialogConfirm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Outside exec() there is no loop to end.
    if (m_loop)
        m_loop->exit();
}
