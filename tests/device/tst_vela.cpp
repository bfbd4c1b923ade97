// The device-services object: metrics, orientation, antenna level, the
// deferred signals.
#include "device/vela.h"
#include "device/velahelper.h"
#include "power/velapowerstate.h"
#include "drivers/velawindowserver.h"
#include "testroot.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

// Drives the static device calls with a plain widget in place of the screen, and checks the stored
// values and the signals from Vela::device(). Antenna signals are expected at once, while
// rotation, locale change and posted commands take effect for listeners only when the event loop
// runs, so those tests wait. The values live in static state shared by the tests, so what one test
// sets carries over to the next unless it is put back.
class TestVela : public QObject
{
    Q_OBJECT

private slots:
    void metricsWithoutMainWidget();
    void orientation();
    void orientationInsideWindow();
    void antennaLevel();
    void resetTiltForOpMode_data();
    void resetTiltForOpMode();
    void localeChangedOnce();
    void postedCommandRunsInEventLoop();
};

void TestVela::metricsWithoutMainWidget()
{
    QCOMPARE(Vela::screenWidth(), 0);
    QCOMPARE(Vela::screenHeight(), 0);
    QCOMPARE(Vela::screenDpi(), 0);
    QSignalSpy rotated(Vela::device(), &Vela::screenRotated);
    Vela::setOrientation(1);   // nothing without a main widget
    QCOMPARE(Vela::orientation(), 0);
    // A deferred signal would not show up at once, so the event loop runs for a moment before the
    // count is read.
    QTest::qWait(10);
    QCOMPARE(rotated.count(), 0);
}

void TestVela::orientation()
{
    QWidget main;
    main.resize(600, 800);
    VelaHelper *h = VelaHelper::instance();
    h->mainWidget = &main;
    // Zeroed together with the change of main widget, so that the size comes from this one: 600 by
    // 800. After the rotation below nothing is zeroed, and the new size must still show.
    h->screen_width = h->screen_height = h->screen_dpi = 0;
    QCOMPARE(Vela::screenWidth(), 600);
    QCOMPARE(Vela::screenHeight(), 800);

    QSignalSpy rotated(Vela::device(), &Vela::screenRotated);
    Vela::setOrientation(1);
    QCOMPARE(main.size(), QSize(800, 600));
    QCOMPARE(Vela::orientation(), 1);
    QCOMPARE(VelaWindowServer::transformation(), 1);
    QCOMPARE(rotated.count(), 0);           // only after the current call returns
    QVERIFY(rotated.wait(VelaTestTime::scaled(10000)));
    QCOMPARE(rotated.takeFirst().at(0).toInt(), 1);
    QCOMPARE(Vela::screenWidth(), 800);
    QCOMPARE(Vela::screenHeight(), 600);

    // 1 -> 3: the transformation changes, the size does not.
    Vela::setOrientation(3);
    QCOMPARE(main.size(), QSize(800, 600));
    QCOMPARE(VelaWindowServer::transformation(), 3);
    QVERIFY(rotated.wait(VelaTestTime::scaled(10000)));
    QCOMPARE(rotated.takeFirst().at(0).toInt(), 3);

    // The same value again: nothing at all.
    Vela::setOrientation(3);
    QTest::qWait(20);
    QCOMPARE(rotated.count(), 0);

    Vela::setOrientation(0);
    QCOMPARE(main.size(), QSize(600, 800));
    QVERIFY(rotated.wait(VelaTestTime::scaled(10000)));
    // main is about to go out of scope, and the singleton must not keep its address. The
    // orientation is already back at 0 for the next test.
    h->mainWidget = nullptr;
    h->screen_width = h->screen_height = 0;
}

void TestVela::orientationInsideWindow()
{
    // The main widget below a title area: the window keeps the extra height.
    QWidget window;
    window.resize(600, 850);
    QWidget *main = new QWidget(&window);
    // The window is 850 - 800 = 50 higher than the main widget. Turned, the main widget is 800 by
    // 600 and the window 800 by 600 + 50 = 650.
    main->setGeometry(0, 50, 600, 800);
    VelaHelper *h = VelaHelper::instance();
    h->mainWidget = main;
    h->screen_width = h->screen_height = 0;
    Vela::setOrientation(1);
    QCOMPARE(main->size(), QSize(800, 600));
    QCOMPARE(window.size(), QSize(800, 650));
    Vela::setOrientation(0);
    QCOMPARE(main->size(), QSize(600, 800));
    QCOMPARE(window.size(), QSize(600, 850));
    QTest::qWait(10);
    h->mainWidget = nullptr;
    h->screen_width = h->screen_height = 0;
}

// A level signal needs a changed level, a state signal a change from off to on: the first 3 gives
// both, the second 3 neither, and 3 to 1 the level only.
void TestVela::antennaLevel()
{
    QSignalSpy level(Vela::device(), &Vela::antennaLevelChanged);
    QSignalSpy state(Vela::device(), &Vela::antennaStateChanged);
    QVERIFY(!Vela::antennaState());
    Vela::setAntennaLevel(3);
    Vela::setAntennaLevel(3);
    QCOMPARE(level.count(), 1);
    QCOMPARE(level.at(0).at(0).toInt(), 3);
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.at(0).at(0).toBool(), true);
    Vela::setAntennaLevel(1);
    QCOMPARE(level.count(), 2);
    QCOMPARE(state.count(), 1);   // already on
    QCOMPARE(Vela::antennaLevel(), 1);
}

void TestVela::resetTiltForOpMode_data()
{
    QTest::addColumn<bool>("screenSaver");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("all set") << false << true << true << true;
    QTest::newRow("screen saver shown") << true << true << true << false;
    QTest::newRow("not allowed") << false << false << true << false;
    QTest::newRow("switched off") << false << true << false << false;
}

void TestVela::resetTiltForOpMode()
{
    QFETCH(bool, screenSaver);
    QFETCH(bool, allowed);
    QFETCH(bool, enabled);
    QFETCH(bool, emitted);
    powerSaverScreenSaver = screenSaver;
    opModeAllowed = allowed;
    opModeEnabled = enabled;
    // A stored tilt of 1 tells the two apart: the signal carries 0, while tiltState() must still
    // give 1.
    VelaHelper::instance()->tilt = 1;
    QSignalSpy tilt(Vela::device(), &Vela::tiltStateChanged);
    Vela::resetTiltForOpMode();
    QCOMPARE(tilt.count(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(tilt.at(0).at(0).toInt(), 0);
    QCOMPARE(Vela::tiltState(), 1);   // the stored tilt stays
    powerSaverScreenSaver = false;
    opModeAllowed = opModeEnabled = false;
}

void TestVela::localeChangedOnce()
{
    TestRoot root;
    QSignalSpy changed(Vela::device(), &Vela::localeChanged);
    QVERIFY(Vela::setLocale(QLocale("de")));
    QVERIFY(Vela::setLocale(QLocale("fr")));
    // Both calls return before the event loop runs, so one signal stands for the two changes and
    // the last locale wins. The extra 20 ms further down would show a second signal.
    QCOMPARE(changed.count(), 0);
    QVERIFY(changed.wait(VelaTestTime::scaled(10000)));
    QTest::qWait(20);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(Vela::locale().name(), QStringLiteral("fr_FR"));
    QCOMPARE(QLocale().name(), QStringLiteral("fr_FR"));
}

void TestVela::postedCommandRunsInEventLoop()
{
    velaSetMessageLevel(0);
    Vela::postCommand("<debug.level.2>");
    QCOMPARE(velaMessageLevel(), 0);
    // QTRY_COMPARE keeps the event loop running while it waits, which is what lets the command
    // run.
    QTRY_COMPARE(velaMessageLevel(), 2);
    velaSetMessageLevel(0);
}

QTEST_MAIN(TestVela)
#include "tst_vela.moc"
