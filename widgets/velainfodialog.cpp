/*
 * Shows one message by sending every show operation through run(), which sets the picture, text
 * and background and then runs the dialog modally. The close timer is started from a callback
 * handed to that modal run. Time-out, Back and a tap all end in accept(), so the result does not
 * tell which of them closed the prompt. A time-out of -1 starts no timer and leaves the closing to
 * the user.
 */
#include "widgets/velainfodialog.h"
#include "ui_velainfodialog.h"

#include "device/vela.h"
#include "widgets/velamodal.h"
#include "widgets/velatimeouts.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>
#include <QTimerEvent>

namespace {
// Both backgrounds use border-image, which stretches the picture to the size of the widget.
const char plainBackground[] = "border-image: url(:/prompt/res/Prompt/icon_Prompt_no function-bg.png);";
const char popupBackground[] = "border-image: url(:/prompt/res/Prompt/icon_Prompt_pupup-bg.png);";
const char warningIcon[] = ":/prompt/res/Prompt/icon_Prompt_warning.png";
const char errorIcon[] = ":/prompt/res/Prompt/icon_Prompt_wrong.png";
const char okIcon[] = ":/prompt/res/Prompt/icon_Prompt_ok.png";
const char noFunctionIcon[] = ":/prompt/res/Prompt/icon_Prompt_no function.png";
const char loadingIcon[] = ":/prompt/loading";
}

VelaInfoDialog::VelaInfoDialog(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaInfoDialog)
{
    ui->setupUi(this);
}

VelaInfoDialog::~VelaInfoDialog()
{
    m_closeTimer.stop();
    delete ui;
}

QString VelaInfoDialog::text() const
{
    return ui->info->text();
}

int VelaInfoDialog::run(bool resize, Background background, const QString &icon, const QString &text, int msec)
{
    // Without resize the prompt keeps the size it already has.
    if (resize)
        this->resize(368, 160);
    ui->bg->setStyleSheet(QLatin1String(background == Plain ? plainBackground : popupBackground));
    ui->icon->setPixmap(QPixmap(icon));
    ui->info->setText(text);
    // Keeps the time as asked for; the timer below gets the scaled one, so timeout() does not
    // depend on the scaling.
    m_timeout = msec;
    // The close timer starts once the prompt is up, so that even a time-out
    // of 0 shows it for one pass of its loop.
    return velaRunModal(this, [this, msec]() {
        if (msec >= 0)
            m_closeTimer.start(VelaTimeouts::scaled(msec), this);
    });
}

int VelaInfoDialog::showNoWordToRename()
{
    return run(false, Plain, QLatin1String(warningIcon), tr("No word to rename."), 2000);
}

int VelaInfoDialog::showLoading(const QString &text, int msec)
{
    // A negative time-out would never close the prompt: treat it as none.
    return run(true, Popup, QLatin1String(loadingIcon), text, msec);
}

int VelaInfoDialog::showWarning(const QString &text)
{
    return run(true, Popup, QLatin1String(warningIcon), text, 2000);
}

int VelaInfoDialog::showBatteryFull()
{
    // Queued before run(), which returns only after the prompt has closed; the flush therefore
    // happens inside the modal loop, while the prompt is up.
    QTimer::singleShot(1, this, &VelaInfoDialog::refreshSrceen);
    return run(true, Popup, QLatin1String(okIcon), tr("Battery is full"), -1);
}

int VelaInfoDialog::showOpenError(const QString &text)
{
    return run(false, Plain, QLatin1String(errorIcon), text.isEmpty() ? tr("Cannot open this book.") : text, -1);
}

int VelaInfoDialog::showRequestTimeout()
{
    return run(false, Popup, QLatin1String(errorIcon), tr("Request timeout"), 5000);
}

int VelaInfoDialog::showNoKeyword()
{
    return run(false, Plain, QLatin1String(warningIcon), tr("No keyword to search."), 2000);
}

int VelaInfoDialog::showLastPage()
{
    return run(false, Plain, QLatin1String(warningIcon), tr("This is last page"), 2000);
}

int VelaInfoDialog::showFirstPage()
{
    return run(false, Plain, QLatin1String(warningIcon), tr("This is first page"), 2000);
}

int VelaInfoDialog::showNoFunction()
{
    return run(false, Plain, QLatin1String(noFunctionIcon), tr("No function."), 2000);
}

// Kinds 0 and 2 speak of the battery, 1 and 3 of the wireless connection; all share the icon and
// the five seconds. An unknown kind hands the label's present text back to run().
int VelaInfoDialog::showBatteryLow(int kind)
{
    QString text;
    switch (kind) {
    case 0:
        text = tr("Battery is low. Please save data\nand charge the battery.");
        break;
    case 1:
        text = tr("Not enough battery for\nwireless connection.\nPlease recharge it\nfor further wireless\nnetwork usage");
        break;
    case 2:
        text = tr("Battery is low. Power off soon...");
        break;
    case 3:
        text = tr("Not enough battery for\nwireless connection.\nWireless disconnection\nsoon...");
        break;
    default:
        text = ui->info->text();   // unknown kind: the text stays
        break;
    }
    return run(true, Popup, QLatin1String(errorIcon), text, 5000);
}

void VelaInfoDialog::refreshSrceen()
{
    Vela::flushScreen();
}

void VelaInfoDialog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_closeTimer.timerId()) {
        // A basic timer repeats, so it is stopped before the dialog closes or it could fire again.
        m_closeTimer.stop();
        event->accept();
        accept();
        return;
    }
    QDialog::timerEvent(event);
}

void VelaInfoDialog::keyPressEvent(QKeyEvent *event)
{
    // Back counts as an accept here, while Escape goes on to QDialog, which rejects.
    if (event->key() == Qt::Key_Back) {
        event->accept();
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void VelaInfoDialog::mousePressEvent(QMouseEvent *event)
{
    // Accepted in both cases, so the press does not travel on to the parent widget. While the
    // setting is true a tap closes nothing: a prompt without a time-out then waits for a key. A
    // missing setting counts as false.
    event->accept();
    if (Vela::settings()->value(QStringLiteral("setting/wifi/WebViewExist"), false).toBool()) {
        qDebug() << "Do nothing for avoid APO";
        return;
    }
    accept();
}
