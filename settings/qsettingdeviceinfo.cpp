/*
 * Builds the device information as one flat list of strings and replaces it whole at each refresh.
 * setInitInfo stores version texts in the settings under the numbers after the fixed items, and
 * refreshInfo reads that range back, so both must take the count from fixedItems. A stored item
 * holds a label on its first line, which decides how it is shown, and may hold a value on its
 * second. Free space, panel and touch values are queried anew each time, while a MAC address
 * already stored is reused.
 */
#include "settings/qsettingdeviceinfo.h"
#include "ui_qsettingdeviceinfo.h"

#include "device/vela.h"
#include "device/veladevicecode.h"
#include "device/velanode.h"
#include "device/velaroot.h"
#include "drivers/velascreen.h"
#include "services/wifi/qsettingwifi.h"
#include "widgets/velaformmanager.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QListView>
#include <QSettings>
#include <QStringListModel>
#include <QTextStream>
#include <QTimer>

#include <fcntl.h>

namespace {

const char ValueIndent[] = "\t  ";

// The number of fixed items the settings file names. A damaged value is
// kept in range: a negative one counts as none, and a huge one would have
// the page read item keys for ever (and overflow counting past it).
const int MaxFixedItems = 64;

int fixedItems(QSettings *s)
{
    // Text that is not a number becomes 0 through toInt. A stored 200 gives 64, and -5 gives 0.
    return qBound(0, s->value(QStringLiteral("setting/deviceinfo/infonum"), 0).toInt(), MaxFixedItems);
}

// A missing key, a plain "0" and the all-zero address all make refreshInfo read the address from
// the interfaces.
bool isUnsetAddress(const QString &mac)
{
    return mac.isEmpty() || mac == QLatin1String("0") || mac == QLatin1String("00:00:00:00:00:00");
}

} // namespace

// On a null pointer or a closed node nothing is written, so the caller must set a starting value;
// refreshInfo uses 0, which is then the version shown.
void GetTouchVersion(unsigned char *version)
{
    if (!version)
        return;
    VelaNode node(QStringLiteral("/dev/panelfw"), O_RDONLY);
    if (!node.isOpen())
        return;
    node.request(6, version, 1);
    node.close();
    qDebug("GetTouchVersion =%d", int(*version));
}

QSettingDeviceInfo::QSettingDeviceInfo(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingDeviceInfo)
    , m_model(new QStringListModel(this))
{
    ui->setupUi(this);
    // The model is filled before the view gets it. Later refreshes replace the strings in the same
    // model, so the view needs no further setup.
    refreshInfo();
    ui->listView->setModel(m_model);
    ui->listView->setGridSize(QSize(600, 26));
    connect(Vela::device(), &Vela::usbMountStateChanged, this, &QSettingDeviceInfo::handleUsbMountStateChanged);
    connect(Vela::device(), &Vela::mmcChanged, this, &QSettingDeviceInfo::handleMmcChanged);
}

QSettingDeviceInfo::~QSettingDeviceInfo()
{
    delete ui;
}

QListView *QSettingDeviceInfo::listView() const
{
    return ui->listView;
}

QStringList QSettingDeviceInfo::lines() const
{
    return m_model->stringList();
}

void QSettingDeviceInfo::activateForm()
{
    if (!formManager())
        return;
    formManager()->updateTitle(QCoreApplication::translate("QSettingList", "Device info"));
    if (QWidget *bar = formManager()->menuBar())
        bar->setVisible(false);
}

void QSettingDeviceInfo::popform()
{
    if (formManager())
        formManager()->popForm(this);
}

void QSettingDeviceInfo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        emit recoverTitle();
        // The pop waits for the event loop, so it does not happen inside this page's own key
        // handler.
        QTimer::singleShot(0, this, &QSettingDeviceInfo::popform);
        event->accept();
        return;
    }
    VelaForm::keyPressEvent(event);
}

void QSettingDeviceInfo::handleUsbMountStateChanged(bool mounted)
{
    qDebug("QSettingDeviceInfo::handleUsbMountStateChanged");
    if (!mounted)
        refreshInfo();
}

void QSettingDeviceInfo::handleMmcChanged(bool on)
{
    qDebug("QSettingDeviceInfo::handleMmcChanged %s", on ? "true" : "false");
    refreshInfo();
}

QString QSettingDeviceInfo::freeSpaceText(int kilobytes)
{
    // Negative input counts as 0. The 64-bit type is for the multiplication by 10 below, which
    // would overflow an int above 214748364 kilobytes, about 205 GB.
    const qint64 k = qMax(0, kilobytes);
    // For 1536 the whole part is 1536 / 1024 = 1 and the decimal is 15360 / 1024 = 15, % 10 = 5,
    // giving "1.5M". 2047 gives "1.9M", as nothing is rounded up.
    return QStringLiteral("%1.%2M").arg(k / 1024).arg((k * 10 / 1024) % 10);
}

void QSettingDeviceInfo::refreshInfo()
{
    // Comes before the two getters so that they report the present state of the storage.
    Vela::updateFreeSpace();
    const QString internalText = freeSpaceText(Vela::internalFreeSpace());
    qDebug("internal free mem %s", qPrintable(internalText));
    const QString cardText = freeSpaceText(Vela::cardFreeSpace());
    qDebug("external free mem %s", qPrintable(cardText));

    QSettings *s = Vela::settings();
    const int infonum = fixedItems(s);
    const QString indent = QLatin1String(ValueIndent);

    QStringList lines;
    lines << tr("Reader Status");
    // GetDeviceCode is given no length, so its text with the closing zero must fit in these 24
    // bytes.
    char code[24];
    GetDeviceCode(code);
    lines << tr("Device ID") << indent + QString::fromLatin1(code);

    // The 3 stands for the version items of setInitInfo: with infonum 5, items 1 to 8 are read and
    // 6 to 8 are the versions. An absent item splits into one empty part, so first() is still
    // valid and no line is added.
    for (int n = 1; n <= infonum + 3; ++n) {
        const QString item = s->value(QStringLiteral("setting/deviceinfo/item%1").arg(n)).toString();
        const QStringList parts = item.split(QLatin1Char('\n'));
        const QString label = parts.first();
        if (label == QLatin1String("Wifi address")) {
            QString mac = s->value(QStringLiteral("setting/deviceinfo/mac")).toString();
            if (isUnsetAddress(mac)) {
                // The addresses are read from the interfaces, which need the
                // radio; a radio the user has on is not switched.
                const bool radioOn = s->value(QStringLiteral("setting/wifi/power_on"), false).toBool();
                if (!radioOn)
                    QSettingWifi::radioOn();
                Vela::saveMacAddress();
                if (!radioOn)
                    QSettingWifi::radioOff();
                // Read again because the address found is fetched from the settings. If it is
                // still unset, it is listed as it stands.
                mac = s->value(QStringLiteral("setting/deviceinfo/mac")).toString();
            }
            lines << tr("Mac address") << indent + mac;
        } else if (label == QLatin1String("Internal Memory")) {
            lines << tr("Internal Memory") << indent + internalText;
        } else if (label == QLatin1String("External Memory")) {
            lines << tr("External Memory") << indent + cardText;
        } else {
            // The stored labels are compared in English and only the shown ones are translated,
            // each as a literal so that the translation tools can collect it. An unknown label
            // gets no heading, but its value is still listed.
            if (label == QLatin1String("Device name"))
                lines << tr("Device name");
            else if (label == QLatin1String("u-boot version"))
                lines << tr("u-boot version");
            else if (label == QLatin1String("kernel version"))
                lines << tr("kernel version");
            else if (label == QLatin1String("ebook version"))
                lines << tr("ebook version");
            if (parts.size() >= 2)
                lines << indent + parts.at(1);
        }
    }

    int panel[4] = {0, 0, 0, 0};
    VelaScreen_GetInfo(panel);
    // The first number is halved, so 45 shows as 22. The last packs two versions: the low byte is
    // the LUT's and the bits above it the TCON's, so 0x0312 shows as 18 and 3.
    lines << tr("EPD temperature:") + QString::number(panel[0] / 2)
          << tr("EPD type:") + QString::number(panel[1])
          << tr("panel type:") + QString::number(panel[2])
          << tr("LUT version:") + QString::number(panel[3] & 0xff)
          << tr("TCON version:") + QString::number(panel[3] >> 8);

    unsigned char touch = 0;
    GetTouchVersion(&touch);
    lines << tr("Touch version:") + QString::number(touch);

    // Set once at the end, so the view never shows a half-built list.
    m_model->setStringList(lines);
}

void QSettingDeviceInfo::setInitInfo()
{
    qDebug("QSettingDeviceInfo::setInitInfo()");
    QSettings *s = Vela::settings();
    const int n = fixedItems(s);
    static const char *const files[3] = {"/proc/odm_uboot_version", "/proc/odm_kernel_version", "/etc/rootfs.rev"};
    static const char *const labels[3] = {"u-boot version\n", "kernel version\n", "ebook version\n"};
    for (int i = 0; i < 3; ++i) {
        // With 5 fixed items the three files go to items 6, 7 and 8. The number follows the file's
        // place in the table, so a file that does not open leaves a gap and does not shift the
        // others. The stored count is not raised, which is why refreshInfo adds 3 to it.
        const QString key = QStringLiteral("setting/deviceinfo/item%1").arg(n + 1 + i);
        QFile file(VelaRoot::path(QLatin1String(files[i])));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qDebug("version file err");
            continue;
        }
        // The newline at the end of the label is what refreshInfo splits on to tell the label from
        // the value.
        QString value = QLatin1String(labels[i]);
        QTextStream in(&file);
        QString line;
        // Line by line until a read finds nothing: files under /proc tell
        // no size.
        while (in.readLineInto(&line)) {
            if (line.contains(QLatin1String("Linux version"))) {
                // Cuts the build details off the kernel line: "Linux version N (builder) ..."
                // keeps only the part before the parenthesis.
                const int paren = line.indexOf(QLatin1Char('('));
                if (paren >= 0)
                    line.truncate(paren);
            }
            // Lines are joined without a newline; otherwise refreshInfo, which shows only the
            // second part, would drop everything after the first of them.
            value += line;
            // Stored inside the loop, so an empty file leaves the key as it was.
            s->setValue(key, value);
        }
    }
}
