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
    bool settled(int key)
    {
        const int before = m_device.panelUpdates();
        return m_device.key(key) && m_device.waitForPanel(before);
    }
    // Waits for the page area to show (or no longer show) a picture.
    bool pageIs(const QImage &page, bool same = true)
    {
        return m_device.waitFor([&] { return (m_device.panel().copy(PageArea) == page.copy(PageArea)) == same; }, 20000);
    }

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
    m_firstPage = m_device.panel();
    QVERIFY(m_firstPage != home);
    // Text on the page and the page bar under it.
    QVERIFY(ink(m_firstPage, PageArea) > 200);
    QVERIFY(ink(m_firstPage, PageBar) > 10);

    QVERIFY(settled(KEY_PAGEDOWN));
    QVERIFY(pageIs(m_firstPage, false));
    QVERIFY(m_device.waitForPanel(m_device.panelUpdates() - 1));
    const QImage second = m_device.panel();
    QVERIFY(second.copy(PageBar) != m_firstPage.copy(PageBar));

    QVERIFY(settled(KEY_PAGEUP));
    QVERIFY(pageIs(m_firstPage));
    QCOMPARE(m_device.panel().copy(PageBar), m_firstPage.copy(PageBar));
}

void TestReaderDevice::menuSwitchesOpMode()
{
    const QString settings = m_device.root().host("/home/settings/velaapp.ini");
    QVERIFY(!QSettings(settings, QSettings::IniFormat).value("setting/op_mode/on").toBool());
    QVERIFY(settled(KEY_MENU));
    const QImage menu = m_device.panel();
    // The menu over the bottom of the page, centred.
    QVERIFY(menu.copy(MenuArea) != m_firstPage.copy(MenuArea));
    const int before = m_device.panelUpdates();
    QVERIFY(m_device.tap(OpModeEntry.x(), OpModeEntry.y()));
    QVERIFY(m_device.waitFor([&] { return QSettings(settings, QSettings::IniFormat).value("setting/op_mode/on").toBool(); },
                             20000));
    m_device.waitForPanel(before, 5000);
    QVERIFY(m_device.output().contains("VelaSubMenu: op mode ON"));
    // Back closes the menu; the page is as it was.
    QVERIFY(settled(KEY_BACK));
    QVERIFY(pageIs(m_firstPage));
}

void TestReaderDevice::suspendBetweenPageTurns()
{
    QVERIFY(m_device.root().writeFile("/sys/power/state", QByteArray()));
    const int alarmsBefore = alarms();
    QVERIFY(settled(KEY_PAGEDOWN));
    QVERIFY2(m_device.waitFor([&] { return powerState() == "mem"; }, 30000), qPrintable(m_device.output().right(3000)));
    QVERIFY(alarms() > alarmsBefore);
    QVERIFY(m_device.running());
    // The device wakes with its wake record, as the keypad sends it.
    const int marker = m_device.output().size();
    QVERIFY(m_device.key(KEY_SLEEP));
    QVERIFY(m_device.waitFor([&] { return m_device.output().indexOf("leaveOPMode", marker) >= 0; }, 20000));
}

void TestReaderDevice::backToTheLibrary()
{
    QVERIFY(settled(KEY_BACK));
    const QImage library = m_device.panel();
    QVERIFY(library.copy(PageArea) != m_firstPage.copy(PageArea));
    // The library's rows under its tool bar.
    QVERIFY(ink(library, QRect(110, 130, 400, 160)) > 50);
    // Left the reader: no further suspend while the library is up.
    QVERIFY(m_device.root().writeFile("/sys/power/state", QByteArray()));
    m_device.spin(8000);
    QCOMPARE(powerState(), QByteArray());
}

void TestReaderDevice::htmlBook()
{
    // From the library's list, as the text book.
    const int before = m_device.panelUpdates();
    const int marker = m_device.output().size();
    // Over the rows the library now shows the book read last.
    QVERIFY(m_device.tap(300, ReaderDevice::FirstRowY + (1 + ReaderDevice::rowOf("Guide.html")) * ReaderDevice::RowHeight));
    QVERIFY2(m_device.waitFor([&] { return m_device.output().indexOf("VelaReader::finishDialog", marker) >= 0; }, 30000),
             qPrintable(m_device.output().mid(marker).right(4000)));
    QVERIFY(m_device.waitForPanel(before));
    const QImage first = m_device.panel();
    QVERIFY(ink(first, PageArea) > 200);

    QVERIFY(settled(KEY_PAGEDOWN));
    QVERIFY(pageIs(first, false));
    QVERIFY(m_device.waitForPanel(m_device.panelUpdates() - 1));
    m_htmlSecond = m_device.panel();
    QVERIFY(m_htmlSecond.copy(PageBar) != first.copy(PageBar));
    QVERIFY(settled(KEY_PAGEUP));
    QVERIFY(pageIs(first));
    QVERIFY(settled(KEY_PAGEDOWN));
    QVERIFY(pageIs(m_htmlSecond));

    // The menu, and its op-mode entry switching the setting off again.
    QVERIFY(settled(KEY_MENU));
    QVERIFY(m_device.panel().copy(MenuArea) != m_htmlSecond.copy(MenuArea));
    const QString settings = m_device.root().host("/home/settings/velaapp.ini");
    QVERIFY(m_device.tap(OpModeEntry.x(), OpModeEntry.y()));
    QVERIFY(m_device.waitFor([&] { return !QSettings(settings, QSettings::IniFormat).value("setting/op_mode/on").toBool(); },
                             20000));
    QVERIFY(settled(KEY_BACK));
    QVERIFY(pageIs(m_htmlSecond));
    QVERIFY(settled(KEY_BACK));
    QVERIFY(m_device.panel().copy(PageArea) != m_htmlSecond.copy(PageArea));
}

void TestReaderDevice::continueReading()
{
    // Home, then the continue-reading panel: the last book at its page.
    QVERIFY(settled(KEY_BACK));
    QVERIFY(ink(m_device.panel(), QRect(20, 620, 560, 160)) > 20);
    const int before = m_device.panelUpdates();
    QVERIFY(m_device.tap(300, 700));
    QVERIFY(m_device.waitForPanel(before));
    QVERIFY(pageIs(m_htmlSecond));
    QCOMPARE(m_device.panel().copy(PageBar), m_htmlSecond.copy(PageBar));
}

QTEST_GUILESS_MAIN(TestReaderDevice)
#include "tst_readerdevice.moc"
