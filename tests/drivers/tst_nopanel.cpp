// Without a usable framebuffer the program still runs: the screen keeps
// the device's size, nothing is copied from panel memory that was never
// mapped, and every entry point of the update interface reports the
// device unavailable.
#include "drivertest.h"

#include "device/vela.h"
#include "drivers/velascreen.h"

using namespace DriverTest;

class TestNoPanel : public QObject
{
    Q_OBJECT

private slots:
    void screenWithoutFramebuffer();
    void entryPointsReportUnavailable_data();
    void entryPointsReportUnavailable();
    void modesAreStillStored();
};

// The screen object exists and keeps its size, while activeScreen is null and its descriptor is
// -1. Code that needs the panel has to test activeScreen, not screenInstance.
void TestNoPanel::screenWithoutFramebuffer()
{
    QVERIFY(screenInstance);
    QVERIFY(!activeScreen);
    QCOMPARE(activeScreenFd, -1);
    QVERIFY(!screenInstance->isConnected());
    QVERIFY(!screenInstance->shadowBuffer());
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(600, 800));

    // Drawing goes nowhere and schedules nothing.
    Canvas canvas;
    canvas.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    canvas.fill(QRect(0, 0, 100, 100), Qt::black);
    // Becomes idle even though isPanelBusy() stays true below, so waiting for idle does not hang
    // without a panel.
    QVERIFY(waitForIdle(2000));
    QVERIFY(screenInstance->isPanelBusy());   // no framebuffer counts as busy
    QVERIFY(!QFile::exists(root().host("/dev/fb0.log")));
    QVERIFY(!QFile::exists(root().host("/dev/fb0.png")));
}

// Some calls report under another name: ghost control goes through the refresh, and flush and wait
// gives only the message of the wait.
void TestNoPanel::entryPointsReportUnavailable_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("message");
    QTest::newRow("refresh") << 0 << "VelaScreen_Refresh: dev is not available";
    QTest::newRow("ghost control") << 1 << "VelaScreen_Refresh: dev is not available";
    QTest::newRow("flush") << 2 << "VelaScreen_Flush: dev is not available";
    QTest::newRow("flush and wait") << 3 << "VelaScreen_Wait: dev is not available";
    QTest::newRow("wait") << 4 << "VelaScreen_Wait: dev is not available";
    QTest::newRow("power off") << 5 << "VelaScreen_PowerOff: dev is not available";
    QTest::newRow("information") << 6 << "VelaScreen_GetInfo: dev is not available";
    QTest::newRow("pre-display") << 7 << "VelaScreen_PreDisplay: dev is not available";
    QTest::newRow("command 0E") << 8 << "VelaScreen_Command0E: dev is not available";
}

void TestNoPanel::entryPointsReportUnavailable()
{
    QFETCH(int, call);
    QFETCH(QString, message);
    MessageCatcher messages;
    // Filled with 7 so that a write shows: VelaScreen_GetInfo() sets all four values to 0 even
    // when it fails, and the other calls leave them alone.
    int info[4] = {7, 7, 7, 7};
    switch (call) {
    case 0: Vela::refreshScreen(); break;
    case 1: Vela::refreshScreen(0); break;
    case 2: Vela::flushScreen(); break;
    case 3: VelaScreen_FlushWait(); break;
    case 4: VelaScreen_Wait(); break;
    case 5: VelaScreen_PowerOff(); break;
    case 6: VelaScreen_GetInfo(info); break;
    case 7: VelaScreen_PreDisplay(); break;
    case 8: VelaScreen_Command0E(); break;
    }
    // The whole list is compared, so a second message from the same call would fail too.
    QCOMPARE(messages.messages(), QStringList{message});
    QCOMPARE(QVector<int>({info[0], info[1], info[2], info[3]}), QVector<int>(4, call == 6 ? 0 : 7));
    // Still 1 after refreshScreen(0) in case 1: a refused call leaves no changed ghost control
    // behind.
    QCOMPARE(ghostControl, 1);
    QVERIFY(waitForIdle(2000));
}

// Setting a mode needs no device: the value is stored and can be read back, and mode3Pending is
// set although nothing can be sent to a panel.
void TestNoPanel::modesAreStillStored()
{
    Vela::setScreenUpdateMode(5, false);
    QCOMPARE(Vela::screenUpdateMode(), 5);
    QCOMPARE(defaultUpdateMode, -3);
    QCOMPARE(mode3Pending, 1);
    Vela::setScreenUpdateMode(-2, false);
}

VELA_DRIVER_TEST_MAIN(TestNoPanel, 0)
#include "tst_nopanel.moc"
