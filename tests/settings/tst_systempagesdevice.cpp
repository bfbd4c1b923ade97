// The device-information page, the USB link and the factory restore on the
// simulated device: the pages reached from the settings menu, the question
// on the panel after the cable, the storage handed over and taken back, and
// a restore that ends the program with the default settings.
#include "devicetest.h"
#include "testroot.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <linux/input.h>

namespace {

// The settings menu's rows: 75 pixels high below the 40-pixel title bar.
const int MenuTop = 40;
const int MenuRow = 75;
QPoint menuRow(int row) { return QPoint(300, MenuTop + row * MenuRow + MenuRow / 2); }
// A question in the middle of the panel.
const QRect Question(110, 288, 380, 224);

} // namespace

class TestSystemPagesDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void usbLink();
    void deviceInfo();
    void restoreDefaults();

private:
    bool openSettings();
    // Where a widget of that class#name (and text, when given) is on
    // screen now; empty when it is not shown.
    QRect shownRect(const QString &name, const QString &text = QString())
    {
        for (const DeviceTest::Shown &w : m_device.shownNow())
            if (w.kind == QLatin1String("widget") && w.name == name && (text.isNull() || w.text == text))
                return w.rect;
        return QRect();
    }
    // The Yes of the question on screen, once the question is listed (a
    // point outside the panel when it never shows).
    QPoint questionYes()
    {
        QRect yes;
        m_device.waitFor([&] {
            yes = shownRect(QStringLiteral("QPushButton#ok"));
            return !yes.isEmpty() && !shownRect(QStringLiteral("QSettingDialogConfirm#QSettingDialogConfirm")).isEmpty();
        });
        return yes.isEmpty() ? QPoint(-1, -1) : yes.center();
    }
    bool mounted(const QString &mountPoint) const
    {
        return QString::fromLatin1(m_device.root().readFile("/proc/mounts")).contains(" " + mountPoint + " ");
    }

    DeviceTest m_device;
    QImage m_home;
};

void TestSystemPagesDevice::initTestCase()
{
    QVERIFY(m_device.makeDevice());
    // The wait for the host's mount is the test's to end, not a race.
    m_device.setEnvironment(QStringLiteral("VELA_USB_LINK_TIMEOUT"), QStringLiteral("600000"));
    QVERIFY(m_device.root().writeFile("/home/settings/velaapp.ini",
                                      m_device.root().readFile("/etc/velaapp.default.ini") + "\n[user]\nmarker=1\n"));
    QVERIFY(m_device.start());
    // The settings have never seen a start: the program powers the radio
    // for a tick of its first-run timer, stores the hardware address and
    // powers it off. That work writes the settings, so the steps below
    // (the restore among them) begin once it is over.
    QVERIFY(m_device.waitForLogLine("/var/log/programs.log", "s3c_wifi_cmd 2"));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, QRect(0, 60, 600, 540)) > 500; }));
    m_home = m_device.shown();
    QVERIFY(mounted("/mnt/mmc0p2"));
}

// "<usb.on>": the question; Yes: the sync dialog while the storage is let
// go and handed over; the host's mount and release: the storage back and
// the dialog gone.
void TestSystemPagesDevice::usbLink()
{
    int from = m_device.mark();
    QVERIFY(m_device.command("<usb.on>"));
    QVERIFY(m_device.waitForOutput("QSettingLinkPc::linkToPc", from));
    const QPoint yes = questionYes();
    QVERIFY(Question.contains(yes));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) { return !same(p, m_home, Question); }));
    const QImage question = m_device.shown();

    const int logFrom = m_device.logLines("/var/log/programs.log");
    QVERIFY(m_device.tap(yes));
    QVERIFY(m_device.waitForLogLine("/var/log/programs.log",
                                    "insmod /sbin/g_file_storage.ko file=/dev/mmcblk0p2 removable=1", logFrom));
    const QStringList log = m_device.root().programLog().mid(logFrom);
    QVERIFY(log.indexOf("umount -l /mnt/mmc0p2") >= 0);
    QVERIFY(log.indexOf("umount -l /mnt/mmc1p1") > log.indexOf("umount -l /mnt/mmc0p2"));
    QVERIFY(log.indexOf("insmod /sbin/g_file_storage.ko file=/dev/mmcblk0p2 removable=1")
            > log.indexOf("umount -l /mnt/mmc1p1"));
    QVERIFY(!mounted("/mnt/mmc0p2"));
    // "Sync in progress": another picture in the middle than the question's.
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return !same(p, question, Question) && !same(p, m_home, Question) && ink(p, Question) > 200;
    }));

    from = m_device.mark();
    QVERIFY(m_device.command("<usb.mount.on>"));
    QVERIFY(m_device.waitForOutput("QSettingDialogSync::handleUsbMountChanged state = true", from));
    QVERIFY(m_device.command("<usb.mount.off>"));
    QVERIFY(m_device.waitForLogLine("/var/log/programs.log",
                                    "mount -t vfat -o sync,noatime /dev/mmcblk0p2 /mnt/mmc0p2", logFrom));
    QVERIFY(m_device.waitFor([this] { return mounted("/mnt/mmc0p2"); }));
    QVERIFY(m_device.root().programLog().mid(logFrom).contains("rmmod g_file_storage"));
    // The dialog has left the panel: the home screen again.
    QVERIFY(m_device.waitForPanel([this](const QImage &p) { return same(p, m_home, Question); }));
    QVERIFY(m_device.running());
}

bool TestSystemPagesDevice::openSettings()
{
    const int before = m_device.panelUpdates();
    if (!m_device.tap(440, 495))   // the home screen's Settings entry
        return false;
    return m_device.waitForUpdate(before)
        && m_device.waitForPanel([](const QImage &p) { return ink(p, QRect(100, MenuTop + 6 * MenuRow + 25, 300, 30)) > 20; });
}

void TestSystemPagesDevice::deviceInfo()
{
    QVERIFY(openSettings());
    const QImage menu = m_device.shown();
    const int from = m_device.mark();
    QVERIFY(m_device.tap(menuRow(6)));   // "Device info"
    QVERIFY(m_device.waitForOutput("GetTouchVersion =17", from));
    // Lines of 26 pixels from the top of the page: text on at least 20 of
    // them, the menu's rows gone.
    QVERIFY(m_device.waitForPanel([&menu](const QImage &p) {
        int lines = 0;
        for (int y = 40; y + 26 <= 700; y += 26)
            lines += ink(p, QRect(0, y + 2, 600, 22)) > 10;
        return lines >= 20 && !same(p, menu, QRect(0, 40, 600, 600));
    }));
    QVERIFY(!m_device.output().mid(from).contains("SIMVELA0001"));
    const int before = m_device.panelUpdates();
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForUpdate(before));
    // The menu again, "Device info" now the chosen row.
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return ink(p, QRect(100, MenuTop + 25, 300, 30)) > 20 && ink(p, QRect(0, MenuTop + 6 * MenuRow + 4, 600, MenuRow - 8)) > 2000;
    }));
}

void TestSystemPagesDevice::restoreDefaults()
{
    const QImage menu = m_device.shown();
    QVERIFY(m_device.tap(menuRow(5)));   // "Advanced Setting"
    // The page and then its question are known by what the program lists
    // on screen, not by the first change of the picture: on a busy machine
    // the page may still be drawing when a picture differs from the menu,
    // and a tap meant for the question would then land on the page.
    QVERIFY(m_device.waitFor([this] { return !shownRect("VelaLabel#title", "Advanced Setting").isEmpty(); }));
    QVERIFY(m_device.waitForPanel([&menu](const QImage &p) { return !same(p, menu, QRect(0, 40, 600, 600)); }));
    const QImage advanced = m_device.shown();
    QVERIFY(m_device.tap(300, MenuTop + 84 + 42));   // "Restore Defaults"
    const QPoint yes = questionYes();
    QVERIFY(Question.contains(yes));
    QVERIFY(m_device.waitForPanel([&advanced](const QImage &p) { return !same(p, advanced, Question); }));
    const QImage question = m_device.shown();
    const int logFrom = m_device.logLines("/var/log/programs.log");
    QVERIFY(m_device.tap(yes));
    QVERIFY(m_device.waitForLogLine("/var/log/programs.log", "udevice_info fm @@1", logFrom));
    QVERIFY(m_device.waitForFinished(VelaTestTime::scaled(60000)));
    QCOMPARE(m_device.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_device.process().exitCode(), 0);
    // The settings are the template's (the program may add keys of its own
    // while it ends): the user's key is gone.
    QSettings settings(m_device.root().host("/home/settings/velaapp.ini"), QSettings::IniFormat);
    // (the template beside the program comes first)
    QSettings defaults(QStringLiteral(VELA_BIN_DIR "/etc/velaapp.default.ini"), QSettings::IniFormat);
    QVERIFY(!settings.contains("user/marker"));
    QVERIFY(QFile::exists(m_device.root().host("/home/settings/velaapp.ini.bak")));
    for (const QString &key : defaults.allKeys())
        if (!key.startsWith("music/") && !key.startsWith("book/"))
            QVERIFY2(settings.value(key) == defaults.value(key), qPrintable(key));
    const QStringList log = m_device.root().programLog();
    QVERIFY(log.contains("udevice_info fm @@1"));
    QVERIFY(!log.contains("mkdosfs -F 32 -v /dev/mmcblk0p2"));
    // The last picture the program left: "Please wait..." over the page,
    // where the question was.
    const QImage last = m_device.panel();
    QVERIFY(!same(last, question, Question) && !same(last, advanced, Question) && ink(last, Question) > 100);
}

QTEST_GUILESS_MAIN(TestSystemPagesDevice)
#include "tst_systempagesdevice.moc"
