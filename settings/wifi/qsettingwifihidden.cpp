/*
 * Joins a network from a typed name, authentication kind and password. save() builds a record and
 * starts a short timer, whose event calls startConnect(); the controller then answers through
 * connectSuccess() or connectFail(). m_attempt is true while an answer is awaited, so leaving the
 * page can give up the attempt and release the screen. A failure keeps the page open for another
 * try, while success announces the network and closes it.
 */
#include "settings/wifi/qsettingwifihidden.h"
#include "power/velapowersaver.h"
#include "services/wifi/qsettingwifi.h"
#include "services/wifi/qsettingwifiapstorage.h"
#include "settings/qsettingkeyboard.h"
#include "ui_qsettingwifihidden.h"
#include "widgets/qsettingdialoginfo.h"
#include "widgets/velaformmanager.h"

#include <QKeyEvent>
#include <QTimer>
#include <QTimerEvent>

int QSettingWifiHidden::startDelay = 200;
int QSettingWifiHidden::messageShown = 3000;

QSettingWifiHidden::QSettingWifiHidden(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingWifiHidden)
{
    ui->setupUi(this);
    // Matches what showAuthentication() shows for "None": neither an encryption choice nor a
    // password.
    ui->encryption->hide();
    ui->ap_encryption->hide();
    ui->leftbtn_encr->hide();
    ui->rightbtn_encr->hide();
    ui->password->hide();
    ui->ap_password->hide();
    ui->pagefooter->setHiddenSaveStyle();
    connect(ui->leftbtn_auth, &QPushButton::clicked, this, &QSettingWifiHidden::clickLeftAuth);
    connect(ui->rightbtn_auth, &QPushButton::clicked, this, &QSettingWifiHidden::clickRightAuth);
    connect(ui->leftbtn_encr, &QPushButton::clicked, this, &QSettingWifiHidden::clickLeftEncr);
    connect(ui->rightbtn_encr, &QPushButton::clicked, this, &QSettingWifiHidden::clickRightEncr);
    connect(ui->pagefooter, &QSettingPageFooter::goSave, this, &QSettingWifiHidden::save);
    connect(ui->pagefooter, &QSettingPageFooter::goClose, this, &QSettingWifiHidden::cancel);
    connect(ui->ap_name, &QPushButton::clicked, this, &QSettingWifiHidden::showNameKb);
    connect(ui->ap_password, &QPushButton::clicked, this, &QSettingWifiHidden::showPasswordKb);
    m_store = new QSettingWifiAPStorage;
    m_wifi = new QSettingWifi;
}

QSettingWifiHidden::~QSettingWifiHidden()
{
    m_startTimer.stop();
    // Must come before the controller is deleted, since it disconnects from it.
    abandonAttempt();
    delete m_wifi;
    delete m_store;
    delete ui;
}

QWidget *QSettingWifiHidden::formWidget(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

void QSettingWifiHidden::activateForm()
{
    if (VelaFormManager *m = formManager()) {
        m->updateTitle(tr("Wi-Fi Setting"));
        if (m->menuBar())
            m->menuBar()->hide();
    }
}

void QSettingWifiHidden::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        event->accept();
        cancel();
        return;
    }
    VelaForm::keyPressEvent(event);
}

// ---------------------------------------------------------------- choosers

void QSettingWifiHidden::showAuthentication()
{
    static const char *const names[] = { QT_TR_NOOP("None"), QT_TR_NOOP("WEP"), QT_TR_NOOP("WPA"), QT_TR_NOOP("WPA2") };
    ui->ap_authentication->setText(tr(names[m_auth]));
    // The kinds are ordered so that comparisons suffice: 0 needs nothing, 1 (WEP) a password, 2
    // and 3 (WPA, WPA2) a password and an encryption choice.
    const bool secured = m_auth != 0;
    const bool wpa = m_auth >= 2;
    ui->encryption->setVisible(wpa);
    ui->leftbtn_encr->setVisible(wpa);
    ui->ap_encryption->setVisible(wpa);
    ui->rightbtn_encr->setVisible(wpa);
    ui->password->setVisible(secured);
    ui->ap_password->setVisible(secured);
}

void QSettingWifiHidden::clickRightAuth()
{
    m_auth = (m_auth + 1) % 4;
    showAuthentication();
}

void QSettingWifiHidden::clickLeftAuth()
{
    // Adding 3 steps back by one without going negative: from 0 it gives 3, "WPA2". Subtracting 1
    // would give -1 there, outside the name table.
    m_auth = (m_auth + 3) % 4;
    showAuthentication();
}

void QSettingWifiHidden::clickLeftEncr()
{
    // Flips between 0 and 1; with two choices, left and right do the same.
    m_encr = 1 - m_encr;
    ui->ap_encryption->setText(m_encr == 0 ? tr("TKIP") : tr("AES"));
}

void QSettingWifiHidden::clickRightEncr()
{
    clickLeftEncr();
}

// ---------------------------------------------------------------- entries

void QSettingWifiHidden::enable()
{
    ui->title->setEnabled(true);
    ui->center->setEnabled(true);
    // showEntry() hid the password line, and it comes back only if the chosen authentication uses
    // one.
    ui->password->setVisible(m_auth != 0);
    ui->ap_password->setVisible(m_auth != 0);
}

void QSettingWifiHidden::disable()
{
    ui->title->setEnabled(false);
    ui->center->setEnabled(false);
}

void QSettingWifiHidden::showEntry(bool password)
{
    disable();
    // The pop-up's top edge would cut the password's line in two; the
    // pop-up has a line of its own for what is typed.
    ui->password->hide();
    ui->ap_password->hide();
    delete m_keyboard;
    m_keyboard = new QSettingKeyBoard(this);
    QSettingKeyBoard *kb = m_keyboard;
    connect(kb, &QSettingKeyBoard::clickCancel, this, &QSettingWifiHidden::enable);
    connect(kb, &QSettingKeyBoard::clickCancel, kb, &QWidget::close);
    connect(kb, &QSettingKeyBoard::clickOk, kb, &QWidget::close);
    // Connected ahead of the return slot, so OK closes the pop-up and enables the page before the
    // text is checked, and a refusal message finds the page usable again.
    connect(kb, &QSettingKeyBoard::clickOk, this, &QSettingWifiHidden::enable);
    if (password) {
        connect(kb, &QSettingKeyBoard::clickOk, this, &QSettingWifiHidden::returnPassword);
        kb->setMode(2);
    } else {
        connect(kb, &QSettingKeyBoard::clickOk, this, &QSettingWifiHidden::returnName);
    }
    kb->setMode(1);
    kb->setLabel(password ? tr("Password") : tr("Name"));
    kb->placeAtBottom();
    kb->show();
    kb->raise();
}

void QSettingWifiHidden::showNameKb()
{
    showEntry(false);
}

void QSettingWifiHidden::showPasswordKb()
{
    showEntry(true);
}

// Accepts an empty name too; save() is where that is refused.
void QSettingWifiHidden::returnName()
{
    if (m_keyboard)
        ui->ap_name->setText(m_keyboard->text());
}

void QSettingWifiHidden::returnPassword()
{
    if (!m_keyboard)
        return;
    const QString typed = m_keyboard->text();
    // A WPA key is checked as it is typed; the controller refuses any other.
    if (m_auth >= 2 && !QSettingWifi::acceptableWpaKey(typed)) {
        showWrong(tr("The password must be 8 to 63 characters\nor 64 hexadecimal digits."));
        return;
    }
    m_password = typed;
    // The field shows one round mark per character, eight for an eight-character key, so the key
    // itself has to be kept in m_password.
    ui->ap_password->setText(QString(typed.size(), QChar(0x25cf)));
}

// ---------------------------------------------------------------- joining

void QSettingWifiHidden::showWrong(const QString &text)
{
    QSettingDialogInfo dialog(this);
    dialog.setTimeout(messageShown);
    dialog.setWrongInfo(text);
    dialog.exec();
}

void QSettingWifiHidden::save()
{
    // Each press starts from a fresh record, so nothing from an earlier try is carried over.
    m_record.reset(new WifiAPInfo);
    QString name = ui->ap_name->text();
    // An identity is the name, "*" and the access point address; the address is not known here, so
    // zeros fill its place: "office" becomes "office*00:00:00:00:00:00". An empty name gets no
    // suffix, or the emptiness test further down could not catch it.
    if (!name.isEmpty())
        name += QStringLiteral("*00:00:00:00:00:00");
    m_record->essid = name;
    static const char *const ies[] = { "None", "WEP", "WPA", "WPA2" };
    m_record->ie = QLatin1String(ies[m_auth]);
    if (m_auth != 0) {
        m_record->key = QStringLiteral("on");
        m_record->password = m_password;
        m_record->encryption = m_encr == 0 ? QStringLiteral("TKIP") : QStringLiteral("AES");
    } else {
        m_record->key = QStringLiteral("off");
    }
    if (!m_record->essid.isEmpty()) {
        ui->label->setText(tr("Connecting..."));
        // Going back to the event loop first lets "Connecting..." be painted before the join
        // begins. Pressing Save again during the delay restarts the timer, so one attempt follows,
        // not two.
        m_startTimer.start(startDelay, this);
    } else {
        showWrong(tr("Unnamed"));
    }
}

void QSettingWifiHidden::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_startTimer.timerId()) {
        VelaForm::timerEvent(event);
        return;
    }
    qDebug("timer update");
    // This kind of timer repeats until stopped, and one press must start one attempt.
    m_startTimer.stop();
    startConnect();
}

void QSettingWifiHidden::startConnect()
{
    if (!m_record)
        return;
    m_store->saveIPInfo(*m_record, 0);
    qDebug("start to connect...");
    // Unique connections keep a second Save during an attempt from making each outcome slot run
    // twice.
    connect(m_wifi, &QSettingWifi::connectionOK, this, &QSettingWifiHidden::connectSuccess, Qt::UniqueConnection);
    connect(m_wifi, &QSettingWifi::connectionFail, this, &QSettingWifiHidden::connectFail, Qt::UniqueConnection);
    // Set before the call, so an outcome signalled during it is not overwritten by a late true.
    m_attempt = true;
    if (m_wifi->wifiConnect(*m_record) == 0) {
        // Refused (a bad key or the card's network file); the controller has
        // lowered the screen block level.
        disconnect(m_wifi, nullptr, this, nullptr);
        m_attempt = false;
        ui->label->setText(tr("Please enter network information."));
        showWrong(tr("This network cannot be joined. Please check\nthe password and the network file\non the memory card."));
    }
}

void QSettingWifiHidden::connectSuccess()
{
    // Detached first, so later signals from the controller cannot report this attempt again.
    disconnect(m_wifi, nullptr, this, nullptr);
    m_attempt = false;
    m_store->saveIPInfo(*m_record, 1);
    m_store->saveSecurity(*m_record, 2);
    emit addHiddenNetwork(m_record->essid);
    // The controller is still emitting when this slot runs, and the page's destructor deletes it,
    // so the page is removed only after control is back in the event loop.
    QTimer::singleShot(0, this, &QSettingWifiHidden::popform);
}

void QSettingWifiHidden::connectFail()
{
    // Read before the message dialog runs its event loop; it only selects the text, and the
    // clean-up is the same for every failure.
    const int status = m_wifi->connectStatus();
    disconnect(m_wifi, nullptr, this, nullptr);
    m_attempt = false;
    ui->label->setText(tr("Please enter network information."));
    // Nothing holds the screen for the failed attempt any more.
    VelaPowerSaver::changeScreenBlockLevel(0);
    if (status == QSettingWifi::StatusNoDhcp)
        showWrong(tr("Failed to get IP from access\npoint selected. Please try again."));
    else if (status == QSettingWifi::StatusBadStatic)
        showWrong(tr("The static IP settings of this\nnetwork are not valid. Please\ncorrect them and try again."));
    else
        showWrong(tr("Failed to connect to WiFi access\npoint selected. Please verify\npassword and try again."));
}

// Does nothing without a running attempt, so the screen level is not reset needlessly. cancel()
// and the destructor both call it, and the cleared flag makes the second call harmless.
void QSettingWifiHidden::abandonAttempt()
{
    if (!m_attempt)
        return;
    disconnect(m_wifi, nullptr, this, nullptr);
    m_attempt = false;
    VelaPowerSaver::changeScreenBlockLevel(0);
}

void QSettingWifiHidden::cancel()
{
    abandonAttempt();
    QTimer::singleShot(0, this, &QSettingWifiHidden::popform);
}

void QSettingWifiHidden::popform()
{
    if (formManager())
        formManager()->popForm(this);
}
