// The reading screen on the simulated device: a text and an HTML book
// opened from the library, pages turned by the keypad, the reader menu and
// its op-mode entry, the suspend between page turns, Back to the library
// and the home screen's continue-reading panel.
#include "readerdevice.h"

#include <QSettings>
#include <QtTest>

namespace {

// The page as the reader shows it and its page bar.
const QRect PageArea(0, 60, 600, 560);
const QRect PageBar(200, 700, 200, 45);
// The reader menu, centred on the navigation bar, and its op-mode entry.
const QRect MenuArea(131, 440, 338, 280);
const QPoint OpModeEntry(413, 679);
// The menu's "Close" bar, white on black.
const QRect MenuClose(140, 444, 320, 30);

} // namespace

class TestReaderDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textBook();
    void menuSwitchesOpMode();
    void suspendBetweenPageTurns();
    void backToTheLibrary();
    void htmlBook();
    void continueReading();

private:
    QByteArray powerState() { return m_device.root().readFile("/sys/power/state").trimmed(); }
    int alarms() { return m_device.root().nodeLog("/dev/rtc0").size(); }
    QString settings() { return m_device.root().host("/home/settings/velaapp.ini"); }
    bool opMode() { return QSettings(settings(), QSettings::IniFormat).value("setting/op_mode/on").toBool(); }
    // Waits for the page area to show (or no longer show) a picture.
    bool pageIs(const QImage &page, bool same = true)
    {
        return m_device.waitForPanel([&](const QImage &p) { return ::same(p, page, PageArea) == same; });
    }
    // A page turn by key: the page and the page bar both change.
    bool turned(int key, const QImage &from)
    {
        return m_device.key(key) && m_device.waitForPanel([&](const QImage &p) {
            return !same(p, from, PageArea) && !same(p, from, PageBar) && ink(p, PageArea) > 200;
        });
    }
    bool menuOpen() { return m_device.waitForPanel([](const QImage &p) { return ink(p, MenuClose) > 1500; }); }

    ReaderDevice m_device;
    QImage m_firstPage;
    QImage m_htmlSecond;
};

void TestReaderDevice::initTestCase()
{
    QVERIFY2(m_device.start(), qPrintable(m_device.output().right(3000)));
}

void TestReaderDevice::textBook()
{
    const QImage home = m_device.panel();
    QVERIFY(m_device.openFromLibrary(QStringLiteral("Welcome.txt")));
    m_firstPage = m_device.shown();
    QVERIFY(m_firstPage != home);
    // Text on the page and the page bar under it.
    QVERIFY(ink(m_firstPage, PageArea) > 200);
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, PageBar) > 10; }));
    m_firstPage = m_device.shown();

    QVERIFY(turned(KEY_PAGEDOWN, m_firstPage));
    QVERIFY(m_device.key(KEY_PAGEUP));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return same(p, m_firstPage, PageArea) && same(p, m_firstPage, PageBar);
    }));
}

void TestReaderDevice::menuSwitchesOpMode()
{
    QVERIFY(!opMode());
    QVERIFY(m_device.key(KEY_MENU));
    // The menu over the bottom of the page, centred.
    QVERIFY(menuOpen());
    QVERIFY(!same(m_device.shown(), m_firstPage, MenuArea));
    const int from = m_device.mark();
    QVERIFY(m_device.tap(OpModeEntry.x(), OpModeEntry.y()));
    QVERIFY(m_device.waitFor([this] { return opMode(); }));
    QVERIFY(m_device.waitForOutput("VelaSubMenu: op mode ON", from));
    // Back closes the menu; the page is as it was.
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(pageIs(m_firstPage));
}

void TestReaderDevice::suspendBetweenPageTurns()
{
    QVERIFY(m_device.root().writeFile("/sys/power/state", QByteArray()));
    const int alarmsBefore = alarms();
    QVERIFY(turned(KEY_PAGEDOWN, m_firstPage));
    // The suspend waits for the machine to be idle: on a busy one that
    // takes a while.
    QVERIFY2(m_device.waitFor([&] { return powerState() == "mem"; }, 60000), qPrintable(m_device.output().right(3000)));
    QVERIFY(alarms() > alarmsBefore);
    QVERIFY(m_device.running());
    // The device wakes with its wake record, as the keypad sends it.
    const int from = m_device.mark();
    QVERIFY(m_device.key(KEY_SLEEP));
    QVERIFY(m_device.waitForOutput("leaveOPMode", from));
}

void TestReaderDevice::backToTheLibrary()
{
    QVERIFY(m_device.key(KEY_BACK));
    // The library's title, tool bar and rows.
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return m_device.libraryShown(p) && ink(p, QRect(110, 130, 400, 160)) > 50;
    }));
    QVERIFY(!same(m_device.shown(), m_firstPage, PageArea));
    // Left the reader: no further suspend while the library is up (a
    // while longer than the reader's suspend takes to come).
    QVERIFY(m_device.root().writeFile("/sys/power/state", QByteArray()));
    QTest::qWait(8000);
    QCOMPARE(powerState(), QByteArray());
}

void TestReaderDevice::htmlBook()
{
    // From the library's list, as the text book; over the rows the library
    // now shows the book read last.
    QVERIFY2(m_device.openRow(1 + ReaderDevice::rowOf("Guide.html")), qPrintable(m_device.output().right(4000)));
    const QImage first = m_device.shown();
    QVERIFY(ink(first, PageArea) > 200);

    QVERIFY(turned(KEY_PAGEDOWN, first));
    m_htmlSecond = m_device.shown();
    QVERIFY(m_device.key(KEY_PAGEUP));
    QVERIFY(pageIs(first));
    QVERIFY(m_device.key(KEY_PAGEDOWN));
    QVERIFY(pageIs(m_htmlSecond));

    // The menu, and its op-mode entry switching the setting off again.
    QVERIFY(m_device.key(KEY_MENU));
    QVERIFY(menuOpen());
    QVERIFY(!same(m_device.shown(), m_htmlSecond, MenuArea));
    QVERIFY(m_device.tap(OpModeEntry.x(), OpModeEntry.y()));
    QVERIFY(m_device.waitFor([this] { return !opMode(); }));
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(pageIs(m_htmlSecond));
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) { return m_device.libraryShown(p); }));
    QVERIFY(!same(m_device.shown(), m_htmlSecond, PageArea));
}

void TestReaderDevice::continueReading()
{
    // Home, then the continue-reading panel: the last book at its page.
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return DeviceTest::homeScreen(p) && ink(p, QRect(20, 620, 560, 160)) > 20;
    }));
    QVERIFY(m_device.tap(300, 700));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return same(p, m_htmlSecond, PageArea) && same(p, m_htmlSecond, PageBar);
    }));
}

QTEST_GUILESS_MAIN(TestReaderDevice)
#include "tst_readerdevice.moc"
