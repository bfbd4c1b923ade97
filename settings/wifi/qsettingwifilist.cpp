/*
 * Runs the radio switch, the scan, the paged list and the joining of a network. wifiOn starts a
 * timer that leads to refresh, which scans into m_rows and draws the first page; showPage redraws
 * the current one. A tap copies the network into m_current, connectWaiting saves it and starts
 * another timer, and startConnect hands it to the controller, which answers through connectSuccess
 * or connectFail. The identity of the joined network is kept in the settings, where an empty text
 * means none, and refresh marks its row from there.
 */
#include "settings/wifi/qsettingwifilist.h"
#include "device/vela.h"
#include "device/velanode.h"
#include "device/velaprocess.h"
#include "device/velawifiidentity.h"
#include "power/velapowersaver.h"
#include "services/wifi/qsettingwifi.h"
#include "settings/qsettingkeyboard.h"
#include "settings/wifi/qsettingwificonnect.h"
#include "settings/wifi/qsettingwifidelegate.h"
#include "settings/wifi/qsettingwifihidden.h"
#include "ui_qsettingwifilist.h"
#include "widgets/qsettingdialoginfo.h"
#include "widgets/velaformmanager.h"
#include "widgets/velainfodialog.h"
#include "widgets/velalistview.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QSettings>
#include <QStandardItemModel>
#include <QTimer>
#include <QTimerEvent>

#include <fcntl.h>

QSettingWifiList::Periods QSettingWifiList::periods;

namespace {

const char kWifiOn[] = "setting/wifi/wifion";
const char kPowerOn[] = "setting/wifi/power_on";
const char kConnecting[] = "setting/wifi/connecting";
// Rows a page at most, where the list is tall enough for them.
const int maxRowsPerPage = 8;
const unsigned long batteryRead = 0x80045315;
const int batteryLow = 3649;

QSettings *settings()
{
    return Vela::settings();
}

bool isWpa(const WifiAPInfo &r)
{
    return r.ie == QLatin1String("WPA") || r.ie == QLatin1String("WPA2");
}

// The saved identity that names the same network as identity (the link
// tool may have added blanks or quotes), else identity itself.
QString savedIdentity(const QString &identity)
{
    // The first match wins, so a network saved under both kind 1 and kind 0 gives the spelling
    // kept under kind 1.
    for (int kind : { 1, 0, 2 }) {
        for (const QString &saved : QSettingWifiAPStorage::entries(kind)) {
            if (velaWifiSameIdentity(saved, identity))
                return saved;
        }
    }
    return identity;
}

} // namespace

QSettingWifiList::QSettingWifiList(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingWifiList)
{
    ui->setupUi(this);
    ui->header->showWifiStatus();
    m_model = new QStandardItemModel(this);
    m_delegate = new QSettingWifiDelegate(ui->wifiList);
    ui->wifiList->setItemDelegate(m_delegate);
    ui->wifiList->setModel(m_model);
    ui->wifiList->setGridSize(QSize(600, 66));
    ui->wifiList->installEventFilter(this);
    // Must be cleared before the switch state is restored below: wifiOn sets it, and clearing it
    // afterwards would leave the controls unconnected after the first scan.
    m_controlsPending = false;
    m_wifi = new QSettingWifi;

    connect(m_delegate, &QSettingWifiDelegate::itemSelected, this, &QSettingWifiList::settingItemSelect);
    connect(this, &QSettingWifiList::setScrollBar, ui->slider, &VelaListSlider::setScrollBar);
    connect(this, &QSettingWifiList::setPage, ui->pages, QOverload<int, int>::of(&VelaPageSlider::setPage));
    ui->pages->hide();
    ui->scroll_base->hide();
    if (settings()->value(QLatin1String(kWifiOn), false).toBool())
        wifiOn();
    else
        wifiOff();
    // Can come after wifiOn and wifiOff because neither uses the store; refresh does, but it runs
    // from a timer.
    m_store = new QSettingWifiAPStorage;
}

QSettingWifiList::~QSettingWifiList()
{
    // An attempt abandoned with the page: its result no longer comes here
    // and nothing holds the screen for it any more.
    if (m_attempt) {
        disconnect(m_wifi, nullptr, this, nullptr);
        VelaPowerSaver::changeScreenBlockLevel(0);
    }
    m_refreshTimer.stop();
    m_messageTimer.stop();
    m_connectTimer.stop();
    m_powerSaverTimer.stop();
    m_powerSwitchTimer.stop();
    // The store and the controller were created without a parent, so the page has to delete them
    // itself.
    delete m_store;
    delete m_wifi;
    delete ui;
}

QWidget *QSettingWifiList::formWidget(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

void QSettingWifiList::activateForm()
{
    if (VelaFormManager *m = formManager()) {
        m->updateTitle(tr("Wi-Fi Setting"));
        if (m->menuBar())
            m->menuBar()->hide();
    }
}

void QSettingWifiList::deactivateForm()
{
}

QString QSettingWifiList::connecting() const
{
    return settings()->value(QLatin1String(kConnecting)).toString();
}

// ---------------------------------------------------------------- rows

void QSettingWifiList::setRows(const QList<Row> &rows, int first, int status)
{
    Q_UNUSED(first);
    m_model->clear();
    // Pages count from 1. With 8 rows a page and 11 networks, page 2 starts at 8 and holds rows 8
    // to 10.
    const int start = (m_page - 1) * m_rowsPerPage;
    for (int i = start; i < rows.size() && i < start + m_rowsPerPage; ++i) {
        const Row &r = rows.at(i);
        int rowStatus = 0;
        // A status of -1 marks no row. Otherwise the row that names the current network gets the
        // status and the others keep 0.
        if (status >= 0 && !m_current.essid.isEmpty() && velaWifiSameIdentity(r.identity, m_current.essid))
            rowStatus = status;
        auto *item = new QStandardItem(QStringLiteral("%1,%2,%3,%4").arg(rowStatus).arg(r.identity, r.key).arg(r.level));
        item->setData(rowStatus, QSettingWifiDelegate::StatusRole);
        item->setData(r.identity, QSettingWifiDelegate::IdentityRole);
        item->setData(r.key, QSettingWifiDelegate::KeyRole);
        item->setData(r.level, QSettingWifiDelegate::LevelRole);
        item->setEditable(false);
        m_model->appendRow(item);
    }
    // Rows are placed for the list's present height.
    ui->wifiList->doItemsLayout();
}

void QSettingWifiList::setMessageRow(const QString &text)
{
    m_model->clear();
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    m_model->appendRow(item);
    ui->wifiList->doItemsLayout();
}

void QSettingWifiList::showPage(int status, const QString &selector)
{
    // Remembered even when nothing is drawn, so that paging and resizing can redraw the rows with
    // the same picture.
    m_status = status;
    // Without rows the model holds a message, and drawing would wipe it.
    if (m_rows.isEmpty())
        return;
    setRows(m_rows, 0, selector == QLatin1String("auto") ? status : -1);
}

// ---------------------------------------------------------------- radio switch

bool QSettingWifiList::batteryTooLow()
{
    // A node that cannot be opened or read counts as enough battery, so wifiOn goes ahead.
    // Otherwise the second value alone decides: 3650 passes, 3649 is too low.
    VelaNode adc;
    if (!adc.open(QStringLiteral("/dev/adc"), O_RDONLY))
        return false;
    qint32 values[2] = { 0, 0 };
    const int rc = adc.request(batteryRead, values, sizeof values);
    adc.close();
    if (rc < 0)
        return false;
    qDebug("Wex Setting ADC_READ_RAW_VAULE_TOOL value = %d\n", values[1]);
    if (values[1] > batteryLow)
        return false;
    qDebug("Wex Setting Show Battery Warning\n");
    qDebug("Not enough battery, turn off wifi");
    return true;
}

void QSettingWifiList::connectControls()
{
    // Called after the first scan that follows wifiOn, and from then on the power button means
    // off. Unique connections keep a repeated call from running a slot twice for one signal.
    connect(ui->header, &QSettingWifiPageHeader::powerChange, this, &QSettingWifiList::wifiOff, Qt::UniqueConnection);
    connect(Vela::device(), &Vela::sleepStateChanged, this, &QSettingWifiList::sleepHandle, Qt::UniqueConnection);
    connect(ui->header, &QSettingWifiPageHeader::goRefresh, this, &QSettingWifiList::timerRefresh, Qt::UniqueConnection);
    connect(ui->hiddenNetwork, &QPushButton::clicked, this, &QSettingWifiList::hidden, Qt::UniqueConnection);
}

void QSettingWifiList::disconnectControls()
{
    // The power button may be tied to either slot at this point, so both are removed. The sleep
    // connection is kept, and the page still closes on that signal while the radio is off.
    disconnect(ui->header, &QSettingWifiPageHeader::powerChange, this, &QSettingWifiList::wifiOn);
    disconnect(ui->header, &QSettingWifiPageHeader::powerChange, this, &QSettingWifiList::wifiOff);
    disconnect(ui->header, &QSettingWifiPageHeader::goRefresh, this, &QSettingWifiList::timerRefresh);
    disconnect(ui->hiddenNetwork, &QPushButton::clicked, this, &QSettingWifiList::hidden);
    disconnect(Vela::device(), &Vela::antennaLevelChanged, this, &QSettingWifiList::apDeauthenticated);
    disconnect(Vela::device(), &Vela::antennaStateChanged, this, &QSettingWifiList::wifiRadioOff);
}

void QSettingWifiList::wifiOn()
{
    // Tells timerEvent to connect the controls once the first scan is done.
    m_controlsPending = true;
    if (batteryTooLow()) {
        VelaInfoDialog dialog(this);
        dialog.showBatteryLow(1);
        wifiOff();
        return;
    }
    ui->header->setPowerState(true);
    ui->hiddenNetwork->show();
    // With both slots removed, the power button does nothing until connectControls ties it to
    // wifiOff, so the radio cannot be switched again before the first scan.
    disconnect(ui->header, &QSettingWifiPageHeader::powerChange, this, &QSettingWifiList::wifiOn);
    disconnect(ui->header, &QSettingWifiPageHeader::powerChange, this, &QSettingWifiList::wifiOff);
    connect(Vela::device(), &Vela::antennaLevelChanged, this, &QSettingWifiList::apDeauthenticated, Qt::UniqueConnection);
    connect(Vela::device(), &Vela::antennaStateChanged, this, &QSettingWifiList::wifiRadioOff, Qt::UniqueConnection);
    // Forgets the network last picked, so that refresh marks a row only for what the settings name
    // as joined.
    m_current.essid.clear();
    if (!settings()->value(QLatin1String(kPowerOn), false).toBool())
        QSettingWifi::radioOn();
    // An automatic join is tried only when no network is joined. The next refresh uses the flag
    // up.
    if (connecting().isEmpty())
        m_autoConnect = true;
    m_refreshTimer.start(periods.refresh, this);
    settings()->setValue(QLatin1String(kWifiOn), true);
}

void QSettingWifiList::wifiOff()
{
    if (settings()->value(QLatin1String(kPowerOn), false).toBool())
        QSettingWifi::radioOff();
    // The On action is connected when this timer fires, not here, which puts a pause between
    // switching off and switching on. Starting it before disconnectControls does no harm, since it
    // fires from the event loop.
    m_powerSwitchTimer.start(periods.powerSwitch, this);
    ui->header->setPowerState(false);
    ui->hiddenNetwork->hide();
    disconnectControls();
    // The delegate's mode is set before the row is added, so that the row is drawn as a message
    // from the start.
    m_delegate->setRadioOffMode(true);
    setMessageRow(tr("Wi-Fi is off. Please press [On] to turn on\nWi-Fi."));
    ui->wifiList->setEnabled(false);
    // The constructor reads this value, so the page opens with the radio off next time.
    settings()->setValue(QLatin1String(kWifiOn), false);
    ui->scroll_base->hide();
    Vela::runCommand(QStringLiteral("<antenna.off>"));
    ui->pages->hide();
}

void QSettingWifiList::wifiRadioOff(bool on)
{
    if (!on)
        wifiOff();
}

// ---------------------------------------------------------------- scan

void QSettingWifiList::timerRefresh()
{
    // Starting a running timer restarts it, so several quick taps on Refresh lead to one scan.
    m_refreshTimer.start(periods.refreshSoon, this);
}

void QSettingWifiList::refresh()
{
    qDebug("refresh");
    m_model->clear();
    m_status = 0;
    // Each scan goes back to the first page, because the old page number may not exist in the new
    // result.
    m_page = 1;
    qDebug("refresh autoconnect:%d", int(m_autoConnect));
    if (m_autoConnect)
        VelaProcess::run(QStringLiteral("/usr/local/sbin/iwconfig"),
                         { QStringLiteral("wlan0"), QStringLiteral("mode"), QStringLiteral("managed"),
                           QStringLiteral("essid"), QStringLiteral("aaa") },
                         30000);
    m_wifi->wifiScan();
    const QString conn = connecting();
    qDebug("refresh connectingEssid:%s", qPrintable(conn));
    if (!conn.isEmpty()) {
        m_current.essid = conn;
        m_status = 1;
    }
    m_count = m_wifi->apCount();
    m_rows.clear();

    bool taken = false;
    WifiAPInfo held;
    for (int i = 0; i < m_count; ++i) {
        const WifiAPInfo scanned = m_wifi->apAt(i);
        // The first scanned network whose saved record asks for it is taken. If A is saved without
        // the wish and B and C with it, B is joined and C is not looked up. The scanned values go
        // into m_current at once, the saved ones wait in held until the rows are drawn.
        if (m_autoConnect && !taken && m_store->isConnected(scanned.essid)) {
            const WifiAPInfo saved = m_store->load(scanned.essid);
            qDebug("compare autoconnect essid:%s", qPrintable(scanned.essid));
            if (saved.autoConnect) {
                taken = true;
                held = saved;
                m_current.dbm = scanned.dbm;
                m_current.ie = scanned.ie;
                m_current.mode = scanned.mode;
                m_current.key = scanned.key;
                m_current.encryption = scanned.encryption;
                m_current.antennaLevel = scanned.antennaLevel;
                m_current.essidBytes = scanned.essidBytes;
            }
        }
        Row row;
        row.identity = scanned.essid;
        // Anything but "on" becomes "off", the two values the row's lock is decided by.
        row.key = scanned.key == QLatin1String("on") ? QStringLiteral("on") : QStringLiteral("off");
        row.level = scanned.antennaLevel;
        m_rows << row;
    }

    m_delegate->setEmptyMode(false);
    ui->wifiList->setEnabled(true);
    if (m_count > 0) {
        // Drawn with status 1 even when nothing is joined; the callers redraw afterwards with the
        // status that really holds.
        setRows(m_rows, 0, 1);
        ui->pages->show();
    } else {
        m_delegate->setEmptyMode(true);
        setMessageRow(tr("No Access Point found, Please press [Refresh]\nto scan the available Access Point."));
    }
    if (taken) {
        m_current.essid = held.essid;
        // Here a saved mode or encryption wins over the scanned one unless it is empty, while
        // signal, key flag and ie stay as scanned. settingItemSelect does the reverse and lets the
        // scan win.
        m_current.mode = held.mode.isEmpty() ? m_current.mode : held.mode;
        m_current.password = held.password;
        if (!held.encryption.isEmpty())
            m_current.encryption = held.encryption;
        m_current.dhcp = held.dhcp;
        m_current.ip = held.ip;
        m_current.mask = held.mask;
        m_current.router = held.router;
        m_current.dns = held.dns;
        m_current.autoConnect = held.autoConnect;
        qDebug("autoconnect essid:%s", qPrintable(m_current.essid));
        connectWaiting();
    }
    // Cleared whether or not a network was taken, so a later Refresh does not start a join by
    // itself.
    m_autoConnect = false;
    showPosition();
}

int QSettingWifiList::pageCount() const
{
    // Rounds up: 11 networks at 8 a page give 18 / 8 = 2 pages, 16 give 23 / 8 = 2, and none give
    // 0, raised to 1 so that the page number has a valid range.
    return qMax(1, (m_count + m_rowsPerPage - 1) / m_rowsPerPage);
}

// The scroll bar and the page bar for the page shown.
void QSettingWifiList::showPosition()
{
    if (pageCount() <= 1) {
        ui->scroll_base->hide();
        emit setPage(0, 1);
    } else {
        ui->scroll_base->show();
        // The page bar counts from 0, m_page from 1. Page 2 of 11 networks at 8 a page sends 8, 8,
        // 11 to the scroll bar and 1, 2 to the page bar.
        emit setScrollBar((m_page - 1) * m_rowsPerPage, m_rowsPerPage, m_count);
        emit setPage(m_page - 1, pageCount());
    }
}

// A page holds as many whole rows as the list shows (eight at most), so
// that every row on it can be seen and tapped, upright and turned; when the
// list's height changes the same page is shown, or the last one there is.
bool QSettingWifiList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->wifiList && event->type() == QEvent::Resize) {
        const int rowHeight = ui->wifiList->gridSize().height();
        const int height = static_cast<QResizeEvent *>(event)->size().height();
        // With rows 66 high, a list of 400 holds 6, one of 600 would hold 9 and is cut to 8, and
        // one of 50 still gets 1, which keeps the divisions by m_rowsPerPage valid.
        const int perPage = rowHeight > 0 ? qBound(1, height / rowHeight, maxRowsPerPage) : maxRowsPerPage;
        if (perPage != m_rowsPerPage) {
            const int top = VelaListView::keptPageTop((m_page - 1) * m_rowsPerPage, m_rowsPerPage, perPage, m_count);
            m_rowsPerPage = perPage;
            // Has to use the new page size, as the top row was worked out for it.
            m_page = top / perPage + 1;
            // Only a list of networks is paged (not the radio-off or
            // nothing-found message).
            if (m_delegate->mode() == 1 && m_count > 0 && !m_rows.isEmpty()) {
                showPage(m_status, QStringLiteral("auto"));
                showPosition();
            }
        }
    }
    return VelaForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- selection

void QSettingWifiList::settingItemSelect(const QModelIndex &index, bool setup)
{
    // The list is disabled while a join runs or the keyboard is open, so this check also keeps a
    // second join from starting.
    if (m_delegate->mode() != 1 || !index.isValid() || !ui->wifiList->isEnabled())
        return;
    // The index counts within the page, the controller over the whole scan: row 2 on page 2 at 8 a
    // page is network 10. This relies on m_rows keeping the order of the scan.
    const WifiAPInfo scanned = m_wifi->apAt(index.row() + (m_page - 1) * m_rowsPerPage);
    if (scanned.essid.isEmpty())
        return;
    // The store supplies what was saved, such as the password and the IP settings. What the scan
    // has just seen then replaces the rest, so a changed access point is joined as it is now.
    m_current = m_store->load(scanned.essid);
    m_current.essid = scanned.essid;
    m_current.dbm = scanned.dbm;
    m_current.mode = scanned.mode;
    m_current.ie = scanned.ie;
    m_current.key = scanned.key;
    m_current.encryption = scanned.encryption;
    m_current.antennaLevel = scanned.antennaLevel;
    m_current.essidBytes = scanned.essidBytes;

    if (setup) {
        // The page gets the address of m_current, not a copy, and connectWaiting later joins with
        // whatever m_current holds then. As a child of this form, the page is freed with it at the
        // latest.
        auto *page = new QSettingWifiConnect(&m_current, this);
        connect(page, &QSettingWifiConnect::deleteHidden, this, &QSettingWifiList::timerRefresh);
        connect(page, &QSettingWifiConnect::wifiConnectOver, this, &QSettingWifiList::connectWaiting);
        if (formManager())
            formManager()->pushForm(page);
        return;
    }
    const QString conn = connecting();
    if (conn.isEmpty() || !velaWifiSameIdentity(m_current.essid, conn)) {
        qDebug("start to connect...");
        // An open network is joined at once. One with a key asks for the password each time, even
        // if the store has one.
        if (m_current.key != QLatin1String("on"))
            connectWaiting();
        else
            showPasswordKb();
        return;
    }

    // A tap on the joined network drops it.
    qDebug("disconnecting...");
    // The settings key is built from the identity as it was saved, so the joined name has to be
    // traced back to that spelling first.
    const QString key = QSettingWifiAPStorage::keyFor(savedIdentity(conn), "security");
    qDebug("command = \"%s\"", qPrintable(key));
    const QString security = settings()->value(key).toString();
    if (security.contains(QLatin1String("WPA"))) {
        qDebug("disconnect wpa(2)...");
        VelaProcess::run(QStringLiteral("/usr/local/sbin/wpa_cli"), { QStringLiteral("terminate") }, 30000);
    } else {
        qDebug("disconnect wep...");
        // Giving wlan0 another network name takes it off the one it is joined to.
        VelaProcess::run(QStringLiteral("/usr/local/sbin/iwconfig"),
                         { QStringLiteral("wlan0"), QStringLiteral("mode"), QStringLiteral("managed"),
                           QStringLiteral("essid"), QStringLiteral("ThisIsAFakeAP") },
                         30000);
    }
    // Must be emptied before refresh, which would otherwise read it and mark the dropped network
    // as joined again.
    settings()->setValue(QLatin1String(kConnecting), QString());
    Vela::setAntennaLevel(0);
    refresh();
    // refresh has drawn with status 1 and m_current still names the dropped network, so this
    // second drawing takes the mark off its row.
    showPage(0, QStringLiteral("auto"));
    showMessage(tr("Wi-Fi is disconnected"), 0);
}

void QSettingWifiList::showPasswordKb()
{
    // Removes the keyboard of an earlier entry, so there is one at most and returnPassword reads
    // the right text.
    delete m_keyboard;
    m_keyboard = new QSettingKeyBoard(this);
    QSettingKeyBoard *kb = m_keyboard;
    connect(kb, &QSettingKeyBoard::clickCancel, kb, &QWidget::close);
    connect(kb, &QSettingKeyBoard::clickCancel, this, &QSettingWifiList::closeKb);
    connect(kb, &QSettingKeyBoard::clickOk, kb, &QWidget::close);
    // Slots run in the order they are connected, and closeKb has to run before returnPassword. The
    // other way round, it would enable the list again just after connectWaiting had disabled it
    // for the join.
    connect(kb, &QSettingKeyBoard::clickOk, this, &QSettingWifiList::closeKb);
    connect(kb, &QSettingKeyBoard::clickOk, this, &QSettingWifiList::returnPassword);
    kb->setMode(2);
    kb->setMode(1);
    kb->placeAtBottom();
    kb->show();
    kb->raise();
    // Keeps the page behind the keyboard from being used. Both OK and Cancel lead to closeKb,
    // which undoes it.
    ui->header->setEnabled(false);
    ui->wifiList->setEnabled(false);
    ui->hiddenNetwork->setEnabled(false);
}

void QSettingWifiList::closeKb()
{
    ui->header->setEnabled(true);
    ui->wifiList->setEnabled(true);
    ui->hiddenNetwork->setEnabled(true);
    // Without the focus, the page would not get the page and Back keys again.
    setFocus(Qt::OtherFocusReason);
}

void QSettingWifiList::returnPassword()
{
    if (!m_keyboard)
        return;
    const QString password = m_keyboard->text();
    // Only WPA and WPA2 passwords are checked, so one of 7 characters is refused here but passes
    // for other networks. After a refusal the list is already enabled again and the network can be
    // tapped once more.
    if (isWpa(m_current) && !QSettingWifi::acceptableWpaKey(password)) {
        showMessage(tr("The password must be 8 to 63 characters\nor 64 hexadecimal digits."), 1);
        return;
    }
    m_current.password = password;
    connectWaiting();
}

// ---------------------------------------------------------------- joining

void QSettingWifiList::connectWaiting()
{
    // apDeauthenticated redraws the rows with status 0 when level 0 is announced, so the
    // connecting picture has to be set after this line.
    Vela::setAntennaLevel(0);
    // Stays disabled until the join succeeds, fails or is refused.
    ui->wifiList->setEnabled(false);
    showPage(2, QStringLiteral("auto"));
    // What is kept of a WPA key is the key derived from it.
    if (isWpa(m_current) && QSettingWifi::acceptableWpaKey(m_current.password))
        m_current.password = QSettingWifi::wpaPsk(QSettingWifi::nameBytes(m_current), m_current.password);
    // Saved with 0 before the result is known; connectSuccess saves the IP settings again with 1.
    // The password has to be in its final form by now, since saveSecurity stores it.
    m_store->saveIPInfo(m_current, 0);
    m_store->saveSecurity(m_current, 0);
    // Going through a timer returns to the event loop first, so the connecting picture can be
    // painted before the join begins.
    m_connectTimer.start(periods.connectDelay, this);
}

void QSettingWifiList::startConnect()
{
    qDebug("connect...");
    // Connected, and m_attempt set, before the call below, so a result that arrives during it is
    // not lost.
    connect(m_wifi, &QSettingWifi::connectionOK, this, &QSettingWifiList::connectSuccess, Qt::UniqueConnection);
    connect(m_wifi, &QSettingWifi::connectionFail, this, &QSettingWifiList::connectFail, Qt::UniqueConnection);
    m_attempt = true;
    if (m_wifi->wifiConnect(m_current) == 0) {
        // Refused before anything was tried; the controller has lowered the
        // screen block level again.
        endAttempt();
        showPage(0, QStringLiteral("auto"));
        m_current.essid.clear();
        ui->wifiList->setEnabled(true);
        showMessage(tr("This network cannot be joined. Please check\nthe password and the network file\non the memory card."),
                    1);
    }
}

void QSettingWifiList::endAttempt()
{
    // After this, late results from the controller no longer reach the page, and the destructor
    // finds no attempt to abandon.
    disconnect(m_wifi, &QSettingWifi::connectionOK, this, &QSettingWifiList::connectSuccess);
    disconnect(m_wifi, &QSettingWifi::connectionFail, this, &QSettingWifiList::connectFail);
    m_attempt = false;
}

void QSettingWifiList::connectSuccess()
{
    Vela::runCommand(QStringLiteral("<antenna.on>"));
    // An empty encryption shows the scanned level, for example 4; any other network shows 3
    // whatever the scan said.
    Vela::setAntennaLevel(m_current.encryption.isEmpty() ? m_current.antennaLevel : 3);
    m_store->saveIPInfo(m_current, 1);
    showPage(1, QStringLiteral("auto"));
    QSettings *s = settings();
    s->setValue(QLatin1String(kConnecting), m_current.essid);
    // The first name is written once and never replaced here, the current one on each success.
    // Joining A and then B leaves A as first and B as current.
    if (s->value(QStringLiteral("setting/wifi/haveConnectedToFirstAP"), false).toBool()) {
        s->setValue(QStringLiteral("setting/wifi/currentAPName"), m_current.essid);
    } else {
        s->setValue(QStringLiteral("setting/wifi/haveConnectedToFirstAP"), true);
        s->setValue(QStringLiteral("setting/wifi/firstAPName"), m_current.essid);
        s->setValue(QStringLiteral("setting/wifi/currentAPName"), m_current.essid);
    }
    endAttempt();
    // Sent after the settings are written, so that a receiver reading them finds the new network.
    emit apAuthenticated();
    VelaPowerSaver::changeScreenBlockLevel(0);
    ui->wifiList->setEnabled(true);
}

void QSettingWifiList::connectFail()
{
    const int status = m_wifi->connectStatus();
    Vela::setAntennaLevel(0);
    showPage(0, QStringLiteral("auto"));
    m_current.essid.clear();
    QString text;
    if (status == QSettingWifi::StatusNoDhcp)
        text = tr("Failed to get IP from access\npoint selected. Please try again.");
    else if (status == QSettingWifi::StatusBadStatic)
        text = tr("The static IP settings of this\nnetwork are not valid. Please\ncorrect them and try again.");
    else
        text = tr("Failed to connect to WiFi access\npoint selected. Please verify\npassword and try again.");
    endAttempt();
    // If the radio went off during the attempt, wifiOff has disabled the list and it must stay so.
    if (settings()->value(QLatin1String(kPowerOn), false).toBool())
        ui->wifiList->setEnabled(true);
    // Kind 1 also starts the timer that lowers the screen block level, which is why this is not
    // done here as it is in connectSuccess.
    showMessage(text, 1);
}

void QSettingWifiList::showMessage(const QString &text, int kind)
{
    // There is room for one waiting message: a second call before the timer fires replaces the
    // text and starts the wait again.
    m_message = text;
    m_messageKind = kind;
    m_messageTimer.start(periods.message, this);
}

void QSettingWifiList::hidden()
{
    // A child of this form, so it is freed with it even when there is no form manager to show it.
    auto *page = new QSettingWifiHidden(this);
    connect(page, &QSettingWifiHidden::addHiddenNetwork, this, &QSettingWifiList::hiddenConnectSuccess);
    if (formManager())
        formManager()->pushForm(page);
}

void QSettingWifiList::hiddenConnectSuccess(const QString &identity)
{
    Vela::setAntennaLevel(3);
    // The hidden page joins with its own controller and leaves m_current alone. Writing the
    // identity here is what lets the refresh started below mark the network as joined.
    settings()->setValue(QLatin1String(kConnecting), identity);
    m_refreshTimer.start(periods.refreshSoon, this);
    VelaPowerSaver::changeScreenBlockLevel(0);
    ui->wifiList->setEnabled(true);
}

// ---------------------------------------------------------------- device events

void QSettingWifiList::apDeauthenticated(int level)
{
    // Other levels are only changes of signal; 0 means the link is gone, and the mark is taken off
    // the row.
    if (level != 0)
        return;
    qDebug("AP has been deauthenticated");
    showPage(0, QStringLiteral("auto"));
}

void QSettingWifiList::sleepHandle(bool on)
{
    qDebug("QSettingWifiList::sleepHandle begin");
    if (on)
        return;
    emit recoverTitle();
    // Closing waits for the event loop, so the form is not popped while one of its own slots is
    // still running. If the page is deleted first, the call is dropped.
    QTimer::singleShot(0, this, &QSettingWifiList::popform);
}

void QSettingWifiList::popSelf()
{
    qDebug("QSettingWifiList::popSelf");
    QTimer::singleShot(0, this, &QSettingWifiList::popform);
}

void QSettingWifiList::popform()
{
    if (formManager())
        formManager()->popForm(this);
}

// ---------------------------------------------------------------- keys and timers

void QSettingWifiList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->accept();
        if (pageCount() <= 1)
            return;
        // Stops at both ends: Page Up on page 1 and Page Down on the last page show the same page
        // again.
        m_page = event->key() == Qt::Key_PageUp ? qMax(1, m_page - 1) : qMin(pageCount(), m_page + 1);
        showPage(m_status, QStringLiteral("auto"));
        showPosition();
        return;
    case Qt::Key_Back:
        event->accept();
        // Leaving without a joined network switches the radio off and stores that. With one
        // joined, the radio stays on after the page has gone.
        if (connecting().isEmpty() && settings()->value(QLatin1String(kWifiOn), false).toBool()) {
            QSettingWifi::radioOff();
            settings()->setValue(QLatin1String(kWifiOn), false);
        }
        emit recoverTitle();
        QTimer::singleShot(0, this, &QSettingWifiList::popform);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QSettingWifiList::timerEvent(QTimerEvent *event)
{
    // QBasicTimer repeats, so each branch stops its own timer first to make it fire once. For the
    // message this matters most: exec() runs an event loop, in which a running timer would open a
    // second dialog.
    const int id = event->timerId();
    if (id == m_refreshTimer.timerId()) {
        m_refreshTimer.stop();
        refresh();
        // Replaces the drawing made by refresh with the status that holds: 0 for nothing joined, 1
        // for a joined network, or 2 if refresh has just begun an automatic join.
        showPage(m_status, QStringLiteral("auto"));
        if (m_controlsPending) {
            connectControls();
            m_controlsPending = false;
        }
    } else if (id == m_messageTimer.timerId()) {
        m_messageTimer.stop();
        QSettingDialogInfo dialog(this);
        dialog.setTimeout(periods.messageShown);
        if (m_messageKind == 0)
            dialog.setOkInfo(m_message);
        else
            dialog.setWrongInfo(m_message);
        // Started before exec(), which returns only when the message closes, so the screen block
        // is lowered on time even if the message is still open.
        if (m_messageKind == 1)
            m_powerSaverTimer.start(periods.powerSaver, this);
        dialog.exec();
        qDebug("QSettingWifiList: message closed");
    } else if (id == m_connectTimer.timerId()) {
        m_connectTimer.stop();
        startConnect();
    } else if (id == m_powerSaverTimer.timerId()) {
        m_powerSaverTimer.stop();
        qDebug("Enable power saver");
        VelaPowerSaver::changeScreenBlockLevel(0);
    } else if (id == m_powerSwitchTimer.timerId()) {
        m_powerSwitchTimer.stop();
        qDebug("Timer for wifi poweroff");
        // From here the power button means on again; until now it was tied to nothing.
        connect(ui->header, &QSettingWifiPageHeader::powerChange, this, &QSettingWifiList::wifiOn, Qt::UniqueConnection);
    } else {
        VelaForm::timerEvent(event);
    }
}
