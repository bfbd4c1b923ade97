/*
 * Runs the page of a single network, working on a record shared with the list page. The
 * constructor compares the stored identity of the joined network with the record's, and the result
 * decides whether the header button connects or disconnects and whether the live address values
 * are shown. Typed values come in through a pop-up keyboard, with m_field naming the address field
 * being edited, and are checked before use. store() copies the page into the record and saves it.
 * The page leaves through goCancel(), which puts off the removal until the running slots are done.
 */
#include "settings/wifi/qsettingwificonnect.h"
#include "device/vela.h"
#include "device/velaprocess.h"
#include "device/velawifiidentity.h"
#include "services/wifi/qsettingwifi.h"
#include "services/wifi/qsettingwifiapstorage.h"
#include "settings/qsettingkeyboard.h"
#include "ui_qsettingwificonnect.h"
#include "widgets/qsettingdialoginfo.h"
#include "widgets/velaformmanager.h"

#include <QKeyEvent>
#include <QSettings>
#include <QTimer>

int QSettingWifiConnect::messageShown = 3000;

namespace {

const char checkSheet[] = "border-image: url(:/QSetting/wifi/check);";
const char uncheckSheet[] = "border-image: url(:/QSetting/wifi/uncheck);";

// Gives the identity of the joined network; goDisconnect() blanks this setting, so an empty result
// means that none is joined.
QString connectingIdentity()
{
    return Vela::settings()->value(QStringLiteral("setting/wifi/connecting")).toString();
}

} // namespace

QSettingWifiConnect::QSettingWifiConnect(WifiAPInfo *record, QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingWifiConnect)
    , m_record(record)
{
    ui->setupUi(this);
    qDebug("wifi info essid:%s", qPrintable(m_record->essid));
    qDebug("wifi info key:%s", qPrintable(m_record->key));
    qDebug("wifi info ie:%s", qPrintable(m_record->ie));
    const QString conn = connectingIdentity();
    // The emptiness test comes first, so a blank setting never counts as this network. The flag is
    // not changed afterwards: it describes the page as it was opened.
    m_connected = !conn.isEmpty() && velaWifiSameIdentity(conn, m_record->essid);

    m_wifi = new QSettingWifi;
    ui->header->showConnectButton();
    ui->header->setTitle(new QString(WifiAPInfo::nameOf(m_record->essid)));

    m_store = new QSettingWifiAPStorage;
    const WifiAPInfo saved = m_store->load(m_record->essid);
    m_autoConnect = saved.autoConnect;
    ui->label_2->setVisible(!m_connected);
    ui->autoConnectBtn->setStyleSheet(QLatin1String(uncheckSheet));
    if (m_autoConnect)
        ui->autoConnectBtn->setStyleSheet(QLatin1String(checkSheet));

    if (saved.dhcp) {
        goDhcp();
    } else {
        // goStatic() is a toggle. With m_dhcp still false from its initialiser it would switch to
        // DHCP, so the flag is raised first to make the call take the static branch and load the
        // saved addresses.
        m_dhcp = true;
        goStatic();
    }

    // Level 5 is no signal strength but the mark of a saved hidden network, the one kind this page
    // can delete.
    if (m_record->antennaLevel == 5) {
        ui->deleteHidden->show();
        connect(ui->deleteHidden, &QPushButton::clicked, this, &QSettingWifiConnect::goDelete);
    } else {
        ui->deleteHidden->hide();
    }

    if (m_connected) {
        // Has to follow the address and Delete set-up above, because it overwrites the address
        // texts with live values and hides the Delete button that may just have been shown.
        setQueryIPStatus();
        ui->header->setConnectState(true);
        connect(ui->header, &QSettingPageHeader::goConnect, this, &QSettingWifiConnect::goDisconnect);
    } else {
        ui->header->setConnectState(false);
        connect(ui->header, &QSettingPageHeader::goConnect, this, &QSettingWifiConnect::goConnect);
    }

    connect(ui->cancel, &QPushButton::clicked, this, &QSettingWifiConnect::goCancel);
    connect(ui->staticIPbtn, &QPushButton::clicked, this, &QSettingWifiConnect::goStatic);
    connect(ui->ipAddressEdit, &QPushButton::clicked, this, &QSettingWifiConnect::ipClick);
    connect(ui->subnetEdit, &QPushButton::clicked, this, &QSettingWifiConnect::maskClick);
    connect(ui->routerEdit, &QPushButton::clicked, this, &QSettingWifiConnect::routerClick);
    connect(ui->dnsEdit, &QPushButton::clicked, this, &QSettingWifiConnect::dnsClick);
    connect(ui->autoConnectBtn, &QPushButton::clicked, this, &QSettingWifiConnect::autoConnectClick);
    connect(ui->renew, &QPushButton::clicked, this, &QSettingWifiConnect::goRenew);
    connect(ui->save, &QPushButton::clicked, this, &QSettingWifiConnect::goSave);
}

QSettingWifiConnect::~QSettingWifiConnect()
{
    // The controller and the storage were created without a parent, so Qt does not free them with
    // the page.
    delete m_wifi;
    delete m_store;
    delete ui;
}

// Looks a child up by its object name; the result is null when no widget has that name.
QWidget *QSettingWifiConnect::formWidget(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

void QSettingWifiConnect::activateForm()
{
    if (VelaFormManager *m = formManager()) {
        m->updateTitle(tr("Wi-Fi Setting"));
        if (m->menuBar())
            m->menuBar()->hide();
    }
}

void QSettingWifiConnect::keyPressEvent(QKeyEvent *event)
{
    // Back takes the same way out as Cancel, so changes not yet stored are dropped.
    if (event->key() == Qt::Key_Back) {
        event->accept();
        goCancel();
        return;
    }
    VelaForm::keyPressEvent(event);
}

// ---------------------------------------------------------------- address mode

void QSettingWifiConnect::setAddressWidgetsEnabled(bool on)
{
    for (QWidget *w : { static_cast<QWidget *>(ui->ipAddress), static_cast<QWidget *>(ui->subnetMask),
                        static_cast<QWidget *>(ui->router), static_cast<QWidget *>(ui->dns),
                        static_cast<QWidget *>(ui->ipAddressEdit), static_cast<QWidget *>(ui->subnetEdit),
                        static_cast<QWidget *>(ui->routerEdit), static_cast<QWidget *>(ui->dnsEdit) })
        w->setEnabled(on);
}

// Locks the address fields but leaves their texts in place, so a later store() still writes them
// along with the DHCP flag.
void QSettingWifiConnect::goDhcp()
{
    qDebug("dhcp");
    m_dhcp = true;
    setAddressWidgetsEnabled(false);
    ui->staticIPbtn->setStyleSheet(QLatin1String(uncheckSheet));
}

// Works as a toggle for the static address button: pressed in static mode, it returns to DHCP.
// Entering static mode reloads the four addresses from the storage, so values typed but not saved
// are lost when the user switches to DHCP and back.
void QSettingWifiConnect::goStatic()
{
    if (!m_dhcp) {
        goDhcp();
        return;
    }
    qDebug("static");
    setAddressWidgetsEnabled(true);
    m_dhcp = false;
    const WifiAPInfo saved = m_store->load(m_record->essid);
    ui->ipAddressEdit->setText(saved.ip);
    ui->subnetEdit->setText(saved.mask);
    ui->routerEdit->setText(saved.router);
    ui->dnsEdit->setText(saved.dns);
    ui->staticIPbtn->setStyleSheet(QLatin1String(checkSheet));
}

// Empties the four fields on the page only; the saved addresses stay until store() runs.
void QSettingWifiConnect::goRenew()
{
    ui->ipAddressEdit->setText(QString());
    ui->subnetEdit->setText(QString());
    ui->routerEdit->setText(QString());
    ui->dnsEdit->setText(QString());
}

void QSettingWifiConnect::autoConnectClick()
{
    m_autoConnect = !m_autoConnect;
    ui->autoConnectBtn->setStyleSheet(QLatin1String(m_autoConnect ? checkSheet : uncheckSheet));
}

// ---------------------------------------------------------------- entries

void QSettingWifiConnect::enable()
{
    ui->header->setEnabled(true);
    // On the joined network's page this group stays disabled after a pop-up closes, as
    // setQueryIPStatus() left it.
    ui->connectWidget->setEnabled(!m_connected);
    ui->widget->setEnabled(true);
}

void QSettingWifiConnect::disable()
{
    ui->header->setEnabled(false);
    ui->connectWidget->setEnabled(false);
    ui->widget->setEnabled(false);
}

// Prepares a pop-up entry for both kinds of keyboard. The page beneath is disabled, so whoever
// shows the pop-up must connect its closing signals to enable(), or the page stays locked. Any
// earlier pop-up is deleted first, which leaves one at a time and keeps m_keyboard pointing at the
// one whose text is to be read.
QSettingKeyBoard *QSettingWifiConnect::newEntry()
{
    disable();
    delete m_keyboard;
    m_keyboard = new QSettingKeyBoard(this);
    return m_keyboard;
}

void QSettingWifiConnect::showNkb()
{
    QSettingKeyBoard *kb = newEntry();
    connect(kb, &QSettingKeyBoard::clickCancel, this, &QSettingWifiConnect::enable);
    connect(kb, &QSettingKeyBoard::clickCancel, kb, &QWidget::close);
    // Slots run in the order they are connected: OK closes the pop-up, enables the page, then
    // calls returnIP(). The text can still be read at that point because close() does not destroy
    // the widget on the spot. A message about a bad address therefore appears over a page that is
    // already enabled.
    connect(kb, &QSettingKeyBoard::clickOk, kb, &QWidget::close);
    connect(kb, &QSettingKeyBoard::clickOk, this, &QSettingWifiConnect::enable);
    connect(kb, &QSettingKeyBoard::clickOk, this, &QSettingWifiConnect::returnIP);
    kb->setMode(0);
    static const char *const labels[] = { "", QT_TR_NOOP("IP Address"), QT_TR_NOOP("Subnet Mask"),
                                          QT_TR_NOOP("Router"), QT_TR_NOOP("DNS") };
    // The field number picks the label here and the target in returnIP(): dnsClick() sets 4, which
    // gives "DNS" here and dnsEdit there. The bound keeps any other number inside the table.
    kb->setLabel(tr(labels[qBound(0, m_field, 4)]));
    kb->placeAtBottom();
    kb->show();
    kb->raise();
}

void QSettingWifiConnect::showKb()
{
    QSettingKeyBoard *kb = newEntry();
    connect(kb, &QSettingKeyBoard::clickCancel, this, &QSettingWifiConnect::enable);
    connect(kb, &QSettingKeyBoard::clickCancel, kb, &QWidget::close);
    // Unlike in showNkb(), the check runs before the pop-up closes, so a refusal message appears
    // while the pop-up is still open. After the message the pop-up closes all the same, and the
    // user has to press Connect again.
    connect(kb, &QSettingKeyBoard::clickOk, this, &QSettingWifiConnect::returnPassword);
    connect(kb, &QSettingKeyBoard::clickOk, kb, &QWidget::close);
    connect(kb, &QSettingKeyBoard::clickOk, this, &QSettingWifiConnect::enable);
    kb->setMode(2);
    kb->setMode(1);
    kb->placeAtBottom();
    kb->show();
    kb->raise();
}

void QSettingWifiConnect::ipClick()
{
    m_field = 1;
    showNkb();
}

void QSettingWifiConnect::maskClick()
{
    m_field = 2;
    showNkb();
}

void QSettingWifiConnect::routerClick()
{
    m_field = 3;
    showNkb();
}

void QSettingWifiConnect::dnsClick()
{
    m_field = 4;
    showNkb();
}

// Blocks in the dialog's own event loop until the message is gone, so the caller's next lines and
// any slots still waiting for the same signal run only after that.
void QSettingWifiConnect::showWrong(const QString &text)
{
    QSettingDialogInfo dialog(this);
    dialog.setTimeout(messageShown);
    dialog.setWrongInfo(text);
    dialog.exec();
}

// Takes over the typed address for the field chosen last. A refused text leaves the field as it
// was, and the subnet mask gets the same four-number check as the addresses.
void QSettingWifiConnect::returnIP()
{
    if (!m_keyboard)
        return;
    const QString text = m_keyboard->text();
    if (!QSettingWifi::isDottedQuad(text)) {
        showWrong(tr("Please enter an address made of four\nnumbers from 0 to 255, such as\n192.168.1.10."));
        return;
    }
    // The null entry at 0 lets m_field, which runs from 1 to 4, serve as the index directly; the
    // range test below keeps that null from being used.
    QPushButton *edits[] = { nullptr, ui->ipAddressEdit, ui->subnetEdit, ui->routerEdit, ui->dnsEdit };
    if (m_field >= 1 && m_field <= 4)
        edits[m_field]->setText(text);
}

void QSettingWifiConnect::returnPassword()
{
    if (!m_keyboard)
        return;
    const QString password = m_keyboard->text();
    // Only these two kinds have a length rule to meet; for any other kind, such as WEP, the
    // password is taken as typed.
    const bool wpa = m_record->ie == QLatin1String("WPA") || m_record->ie == QLatin1String("WPA2");
    if (wpa && !QSettingWifi::acceptableWpaKey(password)) {
        showWrong(tr("The password must be 8 to 63 characters\nor 64 hexadecimal digits."));
        return;
    }
    // The signal carries no data, so the password must be in the shared record before it is
    // emitted.
    m_record->password = password;
    emit wifiConnectOver();
    goCancel();
}

// ---------------------------------------------------------------- save, connect

void QSettingWifiConnect::store()
{
    // The address texts are copied in DHCP mode too, so the static values survive next to the flag
    // that says they are not in use.
    m_record->ip = ui->ipAddressEdit->text();
    m_record->mask = ui->subnetEdit->text();
    m_record->router = ui->routerEdit->text();
    m_record->dns = ui->dnsEdit->text();
    m_record->dhcp = m_dhcp;
    m_record->autoConnect = m_autoConnect;
    m_store->saveIPInfo(*m_record, 0);
    m_store->saveSecurity(*m_record, 0);
}

void QSettingWifiConnect::goSave()
{
    // The joined network's settings are not rewritten from here; its fields hold live values, not
    // the user's choices.
    if (m_connected)
        return;
    store();
    goCancel();
}

// Stores the page first, so the address and Auto Connect choices are kept even if the password
// entry is then cancelled. A network whose key is not "on" needs no password and is handed over at
// once; otherwise returnPassword() completes the hand-over.
void QSettingWifiConnect::goConnect()
{
    qDebug("QSettingWifiConnect::goConnect");
    store();
    if (m_record->key != QLatin1String("on")) {
        emit wifiConnectOver();
        goCancel();
        return;
    }
    showKb();
}

// Leaves the joined network, using the tool that suits its saved security kind, then clears the
// stored identity and closes the page.
void QSettingWifiConnect::goDisconnect()
{
    qDebug("goDisconnect begin");
    const QString id = connectingIdentity();
    QString saved = id;
    // The security setting is looked up under the saved entry's own spelling, which may differ
    // from the connecting identity while naming the same network. The break leaves only the inner
    // loop, so a later list overrides an earlier one: with matches in lists 1 and 2, the entry
    // from 2 is used. Without a match the identity itself is used.
    for (int kind : { 1, 0, 2 }) {
        for (const QString &entry : QSettingWifiAPStorage::entries(kind)) {
            if (velaWifiSameIdentity(entry, id)) {
                saved = entry;
                break;
            }
        }
    }
    const QString key = QSettingWifiAPStorage::keyFor(saved, "security");
    qDebug("command = \"%s\"", qPrintable(key));
    const QString security = Vela::settings()->value(key).toString();
    // Matches "WPA" and "WPA2" alike. These networks are held by the supplicant, which is told to
    // end; for the others the card is given a different network name, so it lets go of the present
    // one.
    if (security.contains(QLatin1String("WPA"))) {
        qDebug("disconnect wpa(2)...");
        VelaProcess::run(QStringLiteral("/usr/local/sbin/wpa_cli"), { QStringLiteral("terminate") }, 30000);
    } else {
        qDebug("disconnect wep...");
        VelaProcess::run(QStringLiteral("/usr/local/sbin/iwconfig"),
                         { QStringLiteral("wlan0"), QStringLiteral("mode"), QStringLiteral("managed"),
                           QStringLiteral("essid"), QStringLiteral("ThisIsAFakeAP") },
                         30000);
    }
    Vela::settings()->setValue(QStringLiteral("setting/wifi/connecting"), QString());
    Vela::setAntennaLevel(0);
    // Emitted after a disconnect as well as after a deletion, so a receiver cannot take it to mean
    // that an entry was removed.
    emit deleteHidden();
    qDebug("goDisconnect end");
    goCancel();
}

// Rewrites the hidden-network list without this entry. The match is on the exact string, name and
// access point address together, not on the looser identity comparison used elsewhere in this
// page.
void QSettingWifiConnect::goDelete()
{
    if (m_connected)
        return;
    QStringList kept;
    for (const QString &entry : QSettingWifiAPStorage::entries(2)) {
        if (entry != m_record->essid)
            kept << entry;
    }
    QSettingWifiAPStorage::setEntries(2, kept);
    emit deleteHidden();
    goCancel();
}

void QSettingWifiConnect::setQueryIPStatus()
{
    qDebug("setQueryIPStatus()");
    ui->ipAddressEdit->show();
    ui->subnetEdit->show();
    ui->routerEdit->show();
    ui->dnsEdit->show();
    ui->staticIPbtn->hide();
    ui->deleteHidden->hide();
    ui->renew->hide();
    ui->save->hide();
    ui->connectWidget->setEnabled(false);
    QString ip = ui->ipAddressEdit->text(), mask = ui->subnetEdit->text(), gateway = ui->routerEdit->text();
    QStringList dns;
    // The current texts go in as starting values, so whatever the query leaves unchanged is shown
    // again as it was. Several name servers may come back, but the page has room for the first;
    // with none, the field keeps its text.
    m_wifi->queryIPStatus(ip, mask, gateway, dns);
    ui->ipAddressEdit->setText(ip);
    ui->subnetEdit->setText(mask);
    ui->routerEdit->setText(gateway);
    if (!dns.isEmpty())
        ui->dnsEdit->setText(dns.first());
}

// Removes the page from the event loop instead of from the calling slot. Callers run inside
// signals of the page's own buttons or keyboard, and those signals may have further slots to run
// on this page. The timer is tied to the page and is dropped if the page goes first.
void QSettingWifiConnect::goCancel()
{
    QTimer::singleShot(0, this, &QSettingWifiConnect::popform);
}

void QSettingWifiConnect::popform()
{
    if (formManager())
        formManager()->popForm(this);
}
