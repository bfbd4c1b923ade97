// The device-key filter: which keys it consumes, which tokens run at once
// inside the filter and which are queued, the F19 rule and the sleep key's
// short and long press.
#include "device/vela.h"
#include "device/velahelper.h"
#include "power/velapowerstate.h"
#include "devicetestsupport.h"
#include "testroot.h"

#include <QLoggingCategory>
#include <QtTest>

// Hands key presses and releases directly to VelaHelper's filter and compares the signals gathered
// by a SignalLog. The key table separates signals emitted before the filter returns from those
// that come when the device object's posted events are delivered. The two sleep-key tests follow a
// press through its timer to a short or a long sleep request. The helper is one shared instance,
// so init() and cleanup() reset the device state around each test and give it a fresh simulated
// root.
class TestKeyFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keys_data();
    void keys();
    void sleepKeyShortPress();
    void sleepKeyLongPress();

private:
    TestRoot *root = nullptr;
};

void TestKeyFilter::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestKeyFilter::init()
{
    // The reset comes first, so that no flag or timer of an earlier row decides this one;
    // settings, nodes and programs then go into the new root.
    resetDeviceState();
    root = new TestRoot;
    useSettings(*root, "[setting]\norientation=auto\n");
    // Level 2 and usage 12 are the numbers the battery rows expect. 3800 mV is high enough to keep
    // batteryWarning() out of their lists.
    QVERIFY(root->addNode("/dev/adc", {"80045315 2 3800", "80045317 12", "80045307 0", "8004530a 0"}));
    // Seconds, minutes, hours, day, month from 0 and year from 1900: 0 0 12 1 0 112 is 1 January
    // 2012, 12:00:00.
    QVERIFY(root->addNode("/dev/rtc0", {"80247009 0 0 12 1 0 112 0 0 0", "7002 0"}));
    QVERIFY(root->addProgram("/usr/local/bin/chksdnod.sh"));
    QVERIFY(root->addProgram("/bin/umount"));
    QVERIFY(root->addProgram("/bin/mount"));
}

void TestKeyFilter::cleanup()
{
    // The settings are dropped while the root they were set up on still exists.
    dropSettings();
    delete root;
    root = nullptr;
    resetDeviceState();
}

void TestKeyFilter::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("press");
    QTest::addColumn<int>("saverState");   // 0 normal, 1 screen saver, 2 sleeping, 4 powering off
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<QStringList>("atOnce");   // emitted inside the filter call
    QTest::addColumn<QStringList>("queued");   // emitted from the event loop

    const QStringList none;
    QTest::newRow("F19 press") << int(Qt::Key_F19) << true << 0 << true << none << none;
    QTest::newRow("F19 release") << int(Qt::Key_F19) << false << 0 << true << none << none;
    // F19 is consumed only in the normal state; in the other three it is passed on.
    QTest::newRow("F19 under the screen saver") << int(Qt::Key_F19) << true << 1 << false << none << none;
    QTest::newRow("F19 while sleeping") << int(Qt::Key_F19) << true << 2 << false << none << none;
    QTest::newRow("F19 powering off") << int(Qt::Key_F19) << false << 4 << false << none << none;
    QTest::newRow("F20 press") << int(Qt::Key_F20) << true << 0 << true << none << none;
    QTest::newRow("F20 release without press") << int(Qt::Key_F20) << false << 0 << true << none << none;
    QTest::newRow("F21 press") << int(Qt::Key_F21) << true << 0 << true << none << none;
    // The one row with a signal inside the filter call: waking does not wait for the event loop.
    QTest::newRow("F21 release wakes at once") << int(Qt::Key_F21) << false << 0 << true
                                               << QStringList{"sleepStateChanged(false)"} << none;
    QTest::newRow("F22 press") << int(Qt::Key_F22) << true << 0 << true << none << QStringList{"tiltStateChanged(0)"};
    QTest::newRow("F22 release") << int(Qt::Key_F22) << false << 0 << true << none << none;
    QTest::newRow("F23 press") << int(Qt::Key_F23) << true << 0 << true << none << QStringList{"tiltStateChanged(1)"};
    QTest::newRow("F24 press") << int(Qt::Key_F24) << true << 0 << true << none << QStringList{"tiltStateChanged(3)"};
    // Still consumed, unlike F19 here, but the tilt is not announced.
    QTest::newRow("F24 under the screen saver") << int(Qt::Key_F24) << true << 1 << true << none << none;
    QTest::newRow("F25 press") << int(Qt::Key_F25) << true << 0 << true << none << none;
    QTest::newRow("F25 release") << int(Qt::Key_F25) << false << 0 << true << none
                                 << QStringList{"batteryLevelChanged(2)", "batteryLavelUsage(12)"};
    // The sense is reversed against F27 to F30: a press means the charger is gone, a release that
    // it is there. Only the press also reads the battery.
    QTest::newRow("F26 press") << int(Qt::Key_F26) << true << 0 << true << none
                               << QStringList{"chargerStateChanged(false)", "batteryLevelChanged(2)", "batteryLavelUsage(12)"};
    QTest::newRow("F26 release") << int(Qt::Key_F26) << false << 0 << true << none
                                 << QStringList{"chargerStateChanged(true)"};
    QTest::newRow("F27 press") << int(Qt::Key_F27) << true << 0 << true << none << QStringList{"usbStateChanged(true)"};
    // Each row starts with the cable out, so this release changes nothing and stays silent.
    QTest::newRow("F27 release, cable already out") << int(Qt::Key_F27) << false << 0 << true << none << none;
    QTest::newRow("F28 press") << int(Qt::Key_F28) << true << 0 << true << none
                               << QStringList{"handsetStateChanged(true)"};
    // Announced even though no press came before it, unlike the F27 release.
    QTest::newRow("F28 release") << int(Qt::Key_F28) << false << 0 << true << none
                                 << QStringList{"handsetStateChanged(false)"};
    QTest::newRow("F29 press") << int(Qt::Key_F29) << true << 0 << true << none << QStringList{"mmcChanged(true)"};
    QTest::newRow("F29 release") << int(Qt::Key_F29) << false << 0 << true << none << QStringList{"mmcChanged(false)"};
    QTest::newRow("F30 press") << int(Qt::Key_F30) << true << 0 << true << none
                               << QStringList{"usbMountStateChanged(true)"};
    QTest::newRow("F30 release") << int(Qt::Key_F30) << false << 0 << true << none
                                 << QStringList{"usbMountStateChanged(false)"};
    QTest::newRow("F31 press") << int(Qt::Key_F31) << true << 0 << true << none << none;
    QTest::newRow("F31 release") << int(Qt::Key_F31) << false << 0 << true << none << none;
    // F18 and F32 are the neighbours of the consumed range, F19 to F31.
    QTest::newRow("F18 (volume) passes") << int(Qt::Key_F18) << true << 0 << false << none << none;
    QTest::newRow("F32 passes") << int(Qt::Key_F32) << true << 0 << false << none << none;
    QTest::newRow("Back passes") << int(Qt::Key_Back) << true << 0 << false << none << none;
    QTest::newRow("PageDown passes") << int(Qt::Key_PageDown) << false << 0 << false << none << none;
    QTest::newRow("a letter passes") << int(Qt::Key_A) << true << 0 << false << none << none;
}

void TestKeyFilter::keys()
{
    QFETCH(int, key);
    QFETCH(bool, press);
    QFETCH(int, saverState);
    QFETCH(bool, consumed);
    QFETCH(QStringList, atOnce);
    QFETCH(QStringList, queued);

    // At most one flag is set: 2 gives sleeping alone, 0 clears all three.
    powerSaverScreenSaver = saverState == 1;
    powerSaverSleeping = saverState == 2;
    powerSaverPoweringOff = saverState == 4;

    SignalLog log;
    VelaHelper *h = VelaHelper::instance();
    QCOMPARE(h->filter(0, key, 0, press, false), consumed);
    // Compared before any posted event is delivered, so a token queued by mistake would be missing
    // here, and one run too early would be extra.
    QCOMPARE(log.entries, atOnce);
    // Delivers only what was posted to the device object. Timers do not run, so the timer started
    // by an F20 press cannot add a signal.
    QCoreApplication::sendPostedEvents(Vela::device());
    // The log is not cleared in between, so the signals emitted at once stay at the front.
    QCOMPARE(log.entries, atOnce + queued);
}

void TestKeyFilter::sleepKeyShortPress()
{
    VelaHelper *h = VelaHelper::instance();
    SignalLog log;
    QVERIFY(h->filter(0, Qt::Key_F20, 0, true, false));
    QVERIFY(h->timer_sleep_key.isActive());
    QVERIFY(h->filter(0, Qt::Key_F20, 0, false, false));
    // Releasing in time stops the timer, which rules out a long press later on.
    QVERIFY(!h->timer_sleep_key.isActive());
    QVERIFY(sleepKeyPressed);
    QVERIFY(log.entries.isEmpty());   // "<sleep>" is queued
    QTRY_COMPARE(log.entries, QStringList{"sleepRequested(false)"});
    // A little more time in the event loop, to catch a second request for the same press.
    QTest::qWait(20);
    QCOMPARE(log.entries.size(), 1);
}

void TestKeyFilter::sleepKeyLongPress()
{
    VelaHelper *h = VelaHelper::instance();
    SignalLog log;
    QVERIFY(h->filter(0, Qt::Key_F20, 0, true, false));
    QVERIFY(h->timer_sleep_key.isActive());
    // The 2000 ms run out: the timer's expiry, without waiting for it.
    QVERIFY(h->handleTimer(h->timer_sleep_key.timerId()));
    // The long request, with true, comes out of the timer's expiry itself, with no pass of the
    // event loop.
    QCOMPARE(log.entries, QStringList{"sleepRequested(true)"});
    QVERIFY(h->filter(0, Qt::Key_F20, 0, false, false));
    // Delivers whatever the release queued: after a long press it must not add a short request.
    QCoreApplication::sendPostedEvents(Vela::device());
    QCOMPARE(log.entries, QStringList{"sleepRequested(true)"});
    QVERIFY(!sleepKeyPressed);
}

QTEST_MAIN(TestKeyFilter)
#include "tst_keyfilter.moc"
