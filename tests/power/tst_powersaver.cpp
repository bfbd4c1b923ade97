// The power saver: the power key and its prompt, the sleep and power-off
// sequences with their pictures and programs, the screen saver, the
// suspend itself and the power-off after the event loop.
#include "services/qmusicutil.h"
#include "device/velahooks.h"
#include "powertestrig.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// Tests VelaPowerSaver on a simulated device, from the power key to the suspend or the switch-off.
// The key opens a prompt whose answer starts either the sleep sequence (white picture, sleep
// picture, then "mem" in the state file) or the power-off sequence, which ends the event loop with
// -777. Tests can choose the answer beforehand with setAutoChoice() and change velaPowerTimes
// before a sequence starts, to make its steps quick or to hold it still. pictureKind() tells the
// pictures apart: 0 white, 1 cover, 2 sleep, 4 power off.
class TestPowerSaver : public QObject
{
    Q_OBJECT

private slots:
    void promptAnswers_data();
    void promptAnswers();
    void promptButtonsAndBlockLevel_data();
    void promptButtonsAndBlockLevel();
    void promptTimesOut();
    void powerKeyIgnored_data();
    void powerKeyIgnored();
    void powerKeyOnCoverOnlyRemovesIt();
    void musicKeepsBlockLevel();

    void sleepSequenceAndWaking();
    void sleepWaitsForRadio();
    void chargerDuringSleepGuard();
    void monitorEventCancelsFullSleep();
    void fullSleepCancelKeys_data();
    void fullSleepCancelKeys();
    void suspendWritesExactlyMem();
    void suspendWithoutStateFile();

    void powerOffSequence();
    void powerOffAfterLoop_data();
    void powerOffAfterLoop();

    void restoreDuringOpMode_data();
    void restoreDuringOpMode();
    void screenSaver_data();
    void screenSaver();
    void fitScreen();
};

// ---------------------------------------------------------------- power key

void TestPowerSaver::promptAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("cancel") << 0;
    QTest::newRow("sleep mode") << 1;
    QTest::newRow("power off") << 2;
}

// Answers the prompt automatically and checks the end state of each choice: cancel leaves no
// trace, sleep mode reaches the suspend, and power off ends the event loop.
void TestPowerSaver::promptAnswers()
{
    QFETCH(int, answer);
    PowerRig rig;
    rig.clearLogs();
    QSettingDialogConfirm::setAutoChoice(answer);
    bool answered = false;
    // Started from a timer because the power-off answer ends the event loop, which must already be
    // running for exec() to return its code. For the other answers the waiting macros below run
    // the timer.
    QTimer::singleShot(0, [&] {
        rig.saver->handlePowerButton(false);
        answered = true;
    });
    if (answer == 2) {
        // The program's event loop ends with the power-off code.
        QCOMPARE(QCoreApplication::exec(), -777);
        QVERIFY(VelaPowerSaver::isPoweringOff());
        QCOMPARE(VelaPowerSaver::getPowerSaverState(), 4);
        QCOMPARE(rig.saver->pictureKind(), 4);
        QVERIFY(rig.ran("panelfw 3 3"));
        // Powering off must not pass through a suspend, so the state file stays empty.
        QCOMPARE(rig.powerState(), QByteArray());
        return;
    }
    // Wait for what the answer does, however slow the machine.
    QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
    if (answer == 1)
        QTRY_COMPARE_WITH_TIMEOUT(rig.powerState(), QByteArray("mem"), 20000);
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    // After a cancel, the screen, the touch panel and the state must be as if the key had never
    // been pressed.
    if (answer == 0) {
        QVERIFY(!rig.saver->isSaverScreenShown());
        QVERIFY(!rig.ran("panelfw 3 3"));
        QCOMPARE(rig.powerState(), QByteArray());
        QCOMPARE(VelaPowerSaver::getPowerSaverState(), 0);
        return;
    }
    QCOMPARE(rig.powerState(), QByteArray("mem"));
    QCOMPARE(rig.saver->pictureKind(), 2);
    QVERIFY(rig.saver->isScreenSaverVisible());
    QCOMPARE(VelaPowerSaver::getPowerSaverState(), 2);
    QVERIFY(rig.ran("panelfw 3 3"));
    QVERIFY(rig.ran("rmmod g_file_storage"));
    QVERIFY(rig.adcLog().contains("0x40045303 0"));
    QCOMPARE(rig.alarms().size(), 1);   // the battery check after 1800 s
}

void TestPowerSaver::promptButtonsAndBlockLevel_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("sleeps");
    // The words are in the button pictures: the buttons go by name.
    QTest::newRow("sleep mode") << "ok" << true;
    QTest::newRow("cancel") << "cancel" << false;
}

// Presses a real button instead of using the automatic answer, and looks at the block level while
// the prompt is open.
void TestPowerSaver::promptButtonsAndBlockLevel()
{
    QFETCH(QString, button);
    QFETCH(bool, sleeps);
    PowerRig rig;
    // Long enough that the prompt cannot close itself before the click at 50 ms.
    velaPowerTimes.prompt = 10000;
    // -1 is not a level expected here, so the check for 7 fails if the timer never ran.
    int levelWhileOpen = -1;
    bool pressed = false;
    // handlePowerButton() returns only when the prompt is closed, so the click has to be scheduled
    // beforehand; the prompt's own event loop delivers it.
    QTimer::singleShot(50, [&] {
        levelWhileOpen = VelaPowerSaver::screenBlockLevel();
        QWidget *prompt = QApplication::activeModalWidget();
        if (!prompt)
            return;
        for (QPushButton *b : prompt->findChildren<QPushButton *>()) {
            if (b->objectName() == button) {
                b->click();
                pressed = true;
            }
        }
    });
    rig.saver->handlePowerButton(true);
    QVERIFY(pressed);
    // Level 7 blocks everything while the prompt waits, op mode and a second power key included.
    // It must be gone once the prompt closes.
    QCOMPARE(levelWhileOpen, 7);
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    QCOMPARE(VelaPowerSaver::isSleeping(), sleeps);
    QVERIFY(!VelaPowerSaver::isPoweringOff());
    if (sleeps)
        QTRY_COMPARE(rig.powerState(), QByteArray("mem"));
}

// No automatic answer and no click: the prompt must close by its own timer, and that must count as
// a cancel.
void TestPowerSaver::promptTimesOut()
{
    PowerRig rig;
    rig.clearLogs();
    rig.saver->handlePowerButton(false);   // the prompt closes itself (60 s on the device)
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    QVERIFY(!VelaPowerSaver::isSleeping());
    QVERIFY(!rig.saver->isSaverScreenShown());
    // Gives a sleep sequence started by mistake the time to reach the state file.
    QTest::qWait(100);
    QCOMPARE(rig.powerState(), QByteArray());
}

void TestPowerSaver::powerKeyIgnored_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("block level 7") << "level7";
    QTest::newRow("block level 4") << "level4";
    QTest::newRow("just after the picture went") << "busy";
    QTest::newRow("just after going to sleep") << "sleeping";
}

// Presses the key with the answer "power off" ready. If a prompt opened in spite of the state,
// isPoweringOff() would give it away.
void TestPowerSaver::powerKeyIgnored()
{
    QFETCH(QString, state);
    PowerRig rig;
    // Stretched to 5 s, so the key surely falls within the busy time or the guard even on a slow
    // machine.
    velaPowerTimes.screenBusy = 5000;
    velaPowerTimes.sleepingGuard = 5000;
    if (state.startsWith("level")) {
        screenBlockLevel = state.mid(5).toInt();
    } else if (state == "busy") {
        // Putting the cover up and taking it down at once starts the busy time that the key must
        // respect.
        rig.setting("setting/screensaver/on", true);
        QVERIFY(rig.saver->save(0));
        rig.saver->restore();
    } else {
        rig.saver->preSleep();
    }
    // preSleep() may already have set the sleeping state, so the test compares before and after
    // and does not expect a fixed value.
    const bool sleepingBefore = VelaPowerSaver::isSleeping();
    QSettingDialogConfirm::setAutoChoice(2);
    rig.saver->handlePowerButton(true);
    QVERIFY(!VelaPowerSaver::isPoweringOff());
    QCOMPARE(VelaPowerSaver::isSleeping(), sleepingBefore);
    // A prompt that had opened would have changed the level, so an unchanged level shows that the
    // key was dropped early.
    if (state.startsWith("level"))
        QCOMPARE(VelaPowerSaver::screenBlockLevel(), state.mid(5).toInt());
}

// The first press on a cover is used up by removing it. The prepared answer would power the device
// off if the same press also opened the prompt.
void TestPowerSaver::powerKeyOnCoverOnlyRemovesIt()
{
    PowerRig rig;
    rig.setting("setting/screensaver/on", true);
    QVERIFY(rig.saver->save(0));
    QVERIFY(rig.saver->isScreenSaverVisible());
    QCOMPARE(VelaPowerSaver::getPowerSaverState(), 1);
    QSettingDialogConfirm::setAutoChoice(2);
    rig.saver->handlePowerButton(false);
    QTRY_VERIFY(!rig.saver->isScreenSaverVisible());
    QVERIFY(!VelaPowerSaver::isPoweringOff());
    QCOMPARE(VelaPowerSaver::getPowerSaverState(), 0);
}

// Closing the prompt normally sets the block level to 0. While music plays it must go back to 1,
// or the device could go to sleep in the middle of a track.
void TestPowerSaver::musicKeepsBlockLevel()
{
    PowerRig rig;
    // A decoder that plays until it is killed.
    rig.root.addProgram("/usr/local/astrel/bin/madplay", "exec sleep 60");
    rig.root.writeFile("/home/audio/a.mp3", QByteArray());
    // Replaces the pause with nothing, which saves the test the wait.
    QMusicUtil::environment().pauseAfterMixer = [] {};
    QMusicUtil::getInstance()->SetPlayList({rig.root.host("/home/audio/a.mp3")});
    QMusicUtil::getInstance()->play(0);
    QVERIFY(QMusicUtil::isPlaying());
    QSettingDialogConfirm::setAutoChoice(0);
    rig.saver->handlePowerButton(false);
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 1);
    QMusicUtil::getInstance()->stop();
    VelaPowerSaver::changeScreenBlockLevel(0);
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
}

// ---------------------------------------------------------------- sleep

void TestPowerSaver::sleepSequenceAndWaking()
{
    PowerRig rig;
    velaPowerTimes.step = 60;
    rig.clearLogs();
    QSignalSpy sleepState(Vela::device(), &Vela::sleepStateChanged);
    QSettingDialogConfirm::setAutoChoice(1);
    rig.saver->handlePowerButton(false);
    // White first, at once.
    QVERIFY(rig.saver->isScreenSaverVisible());
    QCOMPARE(rig.saver->pictureKind(), 0);
    QCOMPARE(VelaPowerSaver::getPowerSaverState(), 2);
    QCOMPARE(sleepState.count(), 1);
    QCOMPARE(sleepState.at(0).at(0).toBool(), true);
    // The touch panel goes off only with the second step, so the command must not have run yet.
    QVERIFY(!rig.ran("panelfw 3 3"));
    // Then the sleep picture, with the touch panel and audio off.
    QTRY_COMPARE(rig.saver->pictureKind(), 2);
    QVERIFY(rig.ran("panelfw 3 3"));
    QVERIFY(rig.root.nodeLog("/dev/audio_cmd").contains("0x7 0"));
    // At this stage the picture is up but the device still runs; the suspend needs one more step.
    QCOMPARE(rig.powerState(), QByteArray());
    // Then the suspend.
    QTRY_COMPARE(rig.powerState(), QByteArray("mem"));

    // A key wakes the device: picture gone, touch panel back.
    Vela::runCommand("<sleep.leave>");
    QVERIFY(rig.ran("panelfw 3 0"));
    QTRY_VERIFY(!rig.saver->isScreenSaverVisible());
    QCOMPARE(VelaPowerSaver::getPowerSaverState(), 0);
    QVERIFY(!rig.saver->isSaverScreenShown());
}

// Going to sleep must switch the radio off in the settings too, and the suspend still has to come
// although the radio check was held at the start.
void TestPowerSaver::sleepWaitsForRadio()
{
    PowerRig rig;
    VelaPowerSaver::blockWifiCheck();
    rig.setting("setting/wifi/power_on", true);
    rig.setting("setting/wifi/wifion", true);
    rig.saver->preSleep();
    QCOMPARE(Vela::settings()->value("setting/wifi/power_on").toBool(), false);
    QCOMPARE(Vela::settings()->value("setting/wifi/wifion").toBool(), false);
    QVERIFY(!Vela::antennaState());
    QTRY_COMPARE(rig.powerState(), QByteArray("mem"));
    // The check was taken by blockWifiCheck() above; the sleep sequence must have given it back.
    QVERIFY(wifiCheckFree);
}

void TestPowerSaver::chargerDuringSleepGuard()
{
    PowerRig rig;
    // Guard and step both last 5 s, which freezes the sequence just after its start while the
    // charger comes in.
    velaPowerTimes.sleepingGuard = 5000;
    velaPowerTimes.step = 5000;
    rig.saver->preSleep();
    // Cleared after preSleep(), so the command that switches the touch panel on can only come from
    // the charger handling.
    rig.clearLogs();
    rig.saver->handleChargerState(true);
    QVERIFY(rig.ran("panelfw 3 0"));
    // The guard is gone: restore takes the picture down.
    QTRY_VERIFY(!rig.saver->isScreenSaverVisible());
}

// A monitor event that came in before the suspend must stop it. The flag is used up in doing so,
// or it would also cancel the next sleep.
void TestPowerSaver::monitorEventCancelsFullSleep()
{
    PowerRig rig;
    monitorEvent = true;
    // The sleep picture is put up by hand, because sleep() is called here without the sequence
    // before it.
    rig.saver->changeScreen(2);
    VelaPowerSaver::sleep(0);
    QCOMPARE(rig.powerState(), QByteArray());
    QVERIFY(!monitorEvent);
    QTRY_VERIFY(!rig.saver->isScreenSaverVisible());
    // The alarm interrupt is switched off again, since the device stays awake.
    QVERIFY(rig.rtcLog().contains("0x7002 -"));
}

// Type, code and value all count: 67 cancels as a key press, but not as a release and not in a
// synchronisation record. The page key does not stop a full sleep, although it does stop an
// op-mode suspend; it is delivered after waking.
void TestPowerSaver::fullSleepCancelKeys_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("cancels");
    QTest::addColumn<int>("replayed");   // the key the widget gets afterwards, 0 none
    QTest::newRow("USB cable (242 pressed)") << int(EV_KEY) << 242 << 1 << true << int(Qt::Key_F27);
    QTest::newRow("monitor key pressed") << int(EV_KEY) << 67 << 1 << true << 0;
    QTest::newRow("monitor key released") << int(EV_KEY) << 67 << 0 << false << 0;
    QTest::newRow("synchronisation with code 67") << int(EV_SYN) << 67 << 1 << false << 0;
    QTest::newRow("page key") << int(EV_KEY) << int(KEY_PAGEDOWN) << 1 << false << int(Qt::Key_PageDown);
}

// Leaves one record unread at the keypad, calls sleep() directly and checks two things: whether
// the suspend took place, and what the widget receives afterwards.
void TestPowerSaver::fullSleepCancelKeys()
{
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(int, value);
    QFETCH(bool, cancels);
    QFETCH(int, replayed);
    PowerRig rig;
    SimulatedKeypad keypad(rig.root);
    QVERIFY(keypad.isOpen());
    QWidget page;
    page.setFocusPolicy(Qt::StrongFocus);
    page.show();
    page.activateWindow();
    page.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    KeyRecorder received;
    rig.saver->changeScreen(2);
    // No events are handled between this write and sleep(), so the check before the suspend is the
    // first to read the record.
    QVERIFY(keypad.write({keyRecord(type, code, value)}));
    VelaPowerSaver::sleep(0);
    QCOMPARE(rig.powerState(), cancels ? QByteArray() : QByteArray("mem"));
    // Whatever the check read reaches the keypad driver afterwards.
    if (replayed) {
        QTRY_COMPARE(received.keys, QList<int>{replayed});
    } else {
        // Nothing is expected, so there is nothing to wait for; a short fixed wait gives an
        // unwanted key the chance to appear.
        QTest::qWait(50);
        QVERIFY(received.keys.isEmpty());
    }
    if (cancels)
        QTRY_VERIFY(!rig.saver->isScreenSaverVisible());
    else
        QVERIFY(rig.saver->isScreenSaverVisible());
}

// The file starts out longer than the word written. Without truncation "mem" over "freeze mem
// disk" would leave "memeze mem disk", and the comparison would fail.
void TestPowerSaver::suspendWritesExactlyMem()
{
    PowerRig rig;
    rig.root.writeFile("/sys/power/state", "freeze mem disk\n");
    VelaPowerSaver::sleep(0);
    QCOMPARE(rig.powerState(), QByteArray("mem"));
    QCOMPARE(rig.powerState().size(), 3);
}

// With neither the state file nor the converter, sleep() must still return, and it must not create
// the state file itself.
void TestPowerSaver::suspendWithoutStateFile()
{
    PowerRig rig;
    QVERIFY(QFile::remove(rig.root.host("/sys/power/state")));
    QVERIFY(QFile::remove(rig.root.host("/dev/adc")));
    VelaPowerSaver::sleep(0);   // reported, nothing else
    QVERIFY(!QFile::exists(rig.root.host("/sys/power/state")));
}

// ---------------------------------------------------------------- power off

void TestPowerSaver::powerOffSequence()
{
    PowerRig rig;
    velaPowerTimes.step = 60;
    rig.setting("setting/wifi/power_on", true);
    rig.clearLogs();
    QList<int> kinds;
    // Other timers wait while the power-off sequence runs.
    QTimer other;
    int otherFired = 0;
    // Counts only the ticks that fall in the busy time. The timer runs every 5 ms and a step takes
    // 60 ms, so it would fire several times if the sequence let other timers through.
    QObject::connect(&other, &QTimer::timeout, [&] {
        if (rig.saver->isBusy())
            ++otherFired;
    });
    // enterWhiteScreen() is started from within the loop, so that exec() is running when the
    // sequence ends it.
    QTimer::singleShot(0, [&] {
        rig.saver->enterWhiteScreen();
        kinds << rig.saver->pictureKind();
        other.start(5);
    });
    QCOMPARE(QCoreApplication::exec(), -777);
    kinds << rig.saver->pictureKind();
    QCOMPARE(kinds, (QList<int>{0, 4}));
    QCOMPARE(otherFired, 0);
    // The first power-off picture was painted once: it asked to connect
    // the power, and the count went up by one.
    QCOMPARE(Vela::settings()->value("setting/poweroff_count").toInt(), 1);
    QVERIFY(rig.ran("panelfw 3 3"));
    QCOMPARE(Vela::settings()->value("setting/wifi/power_on").toBool(), false);
    QVERIFY(rig.root.nodeLog("/dev/audio_cmd").contains("0x7 0"));
}

// The device restarts if a charger is attached or a wake key is waiting; otherwise it switches
// itself off.
void TestPowerSaver::powerOffAfterLoop_data()
{
    QTest::addColumn<int>("powerState");   // converter's answer: 2 no charger
    QTest::addColumn<bool>("wakeKey");
    QTest::addColumn<bool>("reboots");
    QTest::newRow("charger attached") << 0 << false << true;
    QTest::newRow("no charger") << 2 << false << false;
    QTest::newRow("no charger, wake key") << 2 << true << true;
}

// Tests the last step alone, as it runs after the event loop has ended. Each row must lead to
// either the reboot or the switch-off request, never both.
void TestPowerSaver::powerOffAfterLoop()
{
    QFETCH(int, powerState);
    QFETCH(bool, wakeKey);
    QFETCH(bool, reboots);
    PowerRig rig(false);
    // powerOff() is static and has to work when the saver object is already gone.
    rig.saver.reset();
    rig.root.addNode("/dev/adc", {QString("80045302 %1").arg(powerState), "5305 0"});
    InputPipe keypad;
    keypadFd = keypad.readFd();
    // The pipe stays open but empty in the other rows, so a keypad is present and simply has
    // nothing to report.
    if (wakeKey)
        QVERIFY(keypad.write({keyRecord(EV_KEY, 242, 1)}));
    rig.clearLogs();
    VelaPowerSaver::powerOff();
    QCOMPARE(rig.ran("reboot"), reboots);
    QCOMPARE(rig.adcLog().contains("0x5305 -"), !reboots);
}

// ---------------------------------------------------------------- screen saver

// Input or a wake-up during an op-mode suspend: the alarm that wakes the
// device while the cover is up keeps the cover (the sleep comes from the op
// mode manager then); anything else takes it down.
void TestPowerSaver::restoreDuringOpMode_data()
{
    // Both conditions are needed to keep the cover: pm_state 1 and wake status 2. Each of the
    // other rows breaks one of them.
    QTest::addColumn<int>("pmState");
    QTest::addColumn<int>("wakeStatus");
    QTest::addColumn<bool>("kept");
    QTest::newRow("alarm, cover up") << 1 << 2 << true;
    QTest::newRow("key, cover up") << 1 << 0 << false;
    QTest::newRow("alarm, no screen-saver state") << 0 << 2 << false;
}

// Puts up a real cover, then sets the op-mode globals by hand in place of a suspend and calls
// restore().
void TestPowerSaver::restoreDuringOpMode()
{
    QFETCH(int, pmState);
    QFETCH(int, wakeStatus);
    QFETCH(bool, kept);
    PowerRig rig;
    rig.setting("setting/screensaver/on", true);
    QVERIFY(rig.saver->save(0));
    QVERIFY(rig.saver->isScreenSaverVisible());
    // Set only after save(0), so that the cover goes up as in normal operation, and reset straight
    // after restore() to keep later events out of the op-mode case.
    inOpMode = 1;
    pm_state = pmState;
    wakeup_status = (unsigned char)wakeStatus;
    rig.saver->restore();
    inOpMode = 0;
    QVERIFY(!VelaPowerSaver::isSleeping());
    if (kept) {
        // Well past the shortened cover-to-sleep time: the cover is still
        // up and the saver's own sleep timer was stopped.
        QTest::qWait(4 * velaPowerTimes.sleepSaver);
        QVERIFY(rig.saver->isScreenSaverVisible());
        QCOMPARE(rig.powerState(), QByteArray());
    } else {
        QTRY_VERIFY(!rig.saver->isScreenSaverVisible());
    }
}

// Music (level 1) allows the cover but not the sleep after it. Levels 2 and 3 already block the
// picture, and without a cover no sleep follows.
void TestPowerSaver::screenSaver_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("sleeps");
    QTest::newRow("screen saver off") << false << 0 << false << false;
    QTest::newRow("on") << true << 0 << true << true;
    QTest::newRow("music playing (level 1)") << true << 1 << true << false;
    QTest::newRow("level 3") << true << 3 << false << false;
    QTest::newRow("level 2") << true << 2 << false << false;
}

// Sets the level, asks for the screen saver and then waits to see whether the sleep follows by
// itself.
void TestPowerSaver::screenSaver()
{
    QFETCH(bool, on);
    QFETCH(int, level);
    QFETCH(bool, picture);
    QFETCH(bool, sleeps);
    PowerRig rig;
    rig.setting("setting/screensaver/on", on);
    screenBlockLevel = level;
    QSignalSpy entered(Vela::device(), &Vela::enterScreenSaver);
    QVERIFY(!rig.saver->save(1));     // only the first level is used
    // save(0) answers true even when no picture is shown, so its result does not tell whether the
    // cover is up.
    QVERIFY(rig.saver->save(0));
    QCOMPARE(rig.saver->isScreenSaverVisible(), picture);
    QCOMPARE(entered.count(), picture ? 1 : 0);
    if (picture) {
        QCOMPARE(rig.saver->pictureKind(), 1);
        QCOMPARE(VelaPowerSaver::getPowerSaverState(), 1);
    }
    // 180 s later (shortened) the device goes to sleep without asking.
    QTest::qWait(150);
    if (sleeps)
        QTRY_COMPARE(rig.powerState(), QByteArray("mem"));
    else
        QCOMPARE(rig.powerState(), QByteArray());
}

// Turning the screen swaps width and height, 600 by 800 upright and 800 by 600 turned, and the
// picture takes over the rotation. Going back to 0 shows that the size is not swapped just once.
void TestPowerSaver::fitScreen()
{
    PowerRig rig;
    rig.saver->fitScreen(1);
    QCOMPARE(rig.saver->screenSaverWidget()->size(), QSize(800, 600));
    QCOMPARE(rig.saver->screenSaverWidget()->pictureRotation(), 1);
    rig.saver->fitScreen(0);
    QCOMPARE(rig.saver->screenSaverWidget()->size(), QSize(600, 800));
}

// Needs the full application object, since the prompt and the pictures are widgets.
QTEST_MAIN(TestPowerSaver)
#include "tst_powersaver.moc"
