// Every command token: its effect on the device state and the signals it
// emits, unknown tokens, text around tokens, the debug levels, the checked
// partition names and "<quit>".
#include "device/vela.h"
#include "device/velahelper.h"
#include "device/velahooks.h"
#include "power/velapowermanager.h"
#include "power/velapowerstate.h"
#include "devicetestsupport.h"
#include "testroot.h"

#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QLoggingCategory>
#include <QTimer>
#include <QtTest>

// Feeds command strings to Vela::runCommand() and compares the outcome with tables of expected
// results. For each row, tokens() builds a simulated device root, turns the words of the "before"
// column into fields of the shared VelaHelper object and global flags, runs the command, then
// compares the logged signals and the snapshot from state(). The other tests cover op mode once it
// is permitted, and results seen elsewhere: the message level, the debug lines caught by
// debugLines(), the hold-off hook and the end of an event loop. The device state is shared by the
// whole process, so init() and cleanup() reset it around each row and no row may build on another.
class TestCommandTokens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tokens_data();
    void tokens();
    void debugLevels_data();
    void debugLevels();
    void opModeAllowedToken();
    void widgetList();
    void ping_data();
    void ping();
    void holdOffAfterEveryToken_data();
    void holdOffAfterEveryToken();
    void quitEndsTheEventLoop();   // last: a quit leaves the event loops ended

private:
    QMap<QString, QString> state() const;

    // Borrowed pointer to the TestRoot that lives on the stack of tokens(). It is set only there,
    // so that state() can read the log of the clock node. While it is null, "alarmoff" reads 0.
    const TestRoot *root = nullptr;
};

void TestCommandTokens::initTestCase()
{
    // debugLines() switches this category on for one command and then sets this same rule again,
    // so the two rule strings have to stay alike.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

// The reset matters even though tokens() sets many fields itself. It never writes the battery
// level or sleepKeyPressed, and it writes checkPowerPending only to make it true, so rows that
// expect "battery=0" or "pending=0" count on the values left by this reset.
void TestCommandTokens::init()
{
    resetDeviceState();
}

void TestCommandTokens::cleanup()
{
    // The TestRoot in tokens() is already destroyed when cleanup() runs, also after a failed
    // comparison, so the pointer must not survive into the next row.
    root = nullptr;
    dropSettings();
    resetDeviceState();
    // debugLevels() leaves levels such as 9 or -1 behind, which would otherwise carry over into
    // later tests.
    velaSetMessageLevel(0);
}

// Turns flags, numbers and the device name into text, so that a single "key=value" comparison
// serves them all. The keys are the vocabulary of the "after" column: a new property needs an
// entry here before a row can check it.
QMap<QString, QString> TestCommandTokens::state() const
{
    VelaHelper *h = VelaHelper::instance();
    auto b = [](bool v) { return QString(v ? "1" : "0"); };
    return {
        {"mmc", b(h->mmc_on)},
        {"usb", b(h->usb_on)},
        {"charger", b(h->charger_on)},
        {"antenna", b(h->antenna_on)},
        {"handset", b(h->handset_on)},
        {"sleeping", b(h->sleeping)},
        {"tilt", QString::number(h->tilt)},
        {"battery", QString::number(h->battery)},
        {"low", b(h->battery_low)},
        {"pending", b(checkPowerPending)},
        {"full", b(isChargeFull)},
        {"keytimer", b(h->timer_sleep_key.isActive())},
        {"checktimer", b(h->timer_check_power.isActive())},
        {"keypressed", b(sleepKeyPressed)},
        {"refresh", QString::number(h->refresh_count)},
        {"device", h->mmc_device},
        {"alarmoff", b(root && root->nodeLog("/dev/rtc0").contains("0x7002 -"))},
    };
}

// The words in "before" are looked up one by one in tokens(), and a word it does not know is
// ignored silently, so a misspelt one leaves the state unset. Keys in "after" are stricter: an
// unknown key fails the row. An empty "emitted" asserts that no signal came, while an empty
// "after" checks nothing.
void TestCommandTokens::tokens_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("orientation");   // "" = not in the settings
    QTest::addColumn<QStringList>("before");    // state set up first
    QTest::addColumn<int>("wake");              // the converter's wake-up status
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QStringList>("after");     // state checked afterwards

    // A null string leaves the orientation line out of the settings file, which is a different
    // case from naming one of the orientations.
    const QString none;
    QTest::newRow("mmc.on") << "<mmc.on>" << none << QStringList() << 0
                            << QStringList{"mmcChanged(true)"} << QStringList{"mmc=1", "device=/dev/mmcblk1p1"};
    QTest::newRow("mmc.off") << "<mmc.off>" << none << QStringList{"mmc"} << 0
                             << QStringList{"mmcChanged(false)"} << QStringList{"mmc=0"};
    QTest::newRow("handset.on") << "<handset.on>" << none << QStringList() << 0
                                << QStringList{"handsetStateChanged(true)"} << QStringList{"handset=1"};
    QTest::newRow("handset.off") << "<handset.off>" << none << QStringList{"handset"} << 0
                                 << QStringList{"handsetStateChanged(false)"} << QStringList{"handset=0"};
    // The permission flags are not set by tokens(), so the token is refused silently here.
    // opModeAllowedToken() covers the permitted case.
    QTest::newRow("opmode.on not allowed") << "<opmode.on>" << none << QStringList() << 0
                                           << QStringList() << QStringList();
    QTest::newRow("opmode.off") << "<opmode.off>" << none << QStringList() << 0
                                << QStringList{"opmodeStateChanged(false)"} << QStringList();
    QTest::newRow("battery.fail") << "<battery.fail>" << none << QStringList() << 0 << QStringList() << QStringList();
    // The numbers come from the converter answers set up in tokens(): the 2 of "80045315 2 3800"
    // returns as batteryLevelChanged(2), and the 12 of "80045317 12" as batteryLavelUsage(12).
    QTest::newRow("battery.ok re-reads") << "<battery.ok>" << none << QStringList{"low"} << 0
                                         << QStringList{"batteryLevelChanged(2)", "batteryLavelUsage(12)"}
                                         << QStringList{"low=0", "battery=2"};
    QTest::newRow("battery.full") << "<battery.full>" << none << QStringList() << 0 << QStringList() << QStringList();
    QTest::newRow("charger.on") << "<charger.on>" << none << QStringList{"full"} << 0
                                << QStringList{"chargerStateChanged(true)"} << QStringList{"charger=1", "full=0"};
    // Order counts in "emitted": the charger change has to be announced before the two battery
    // signals of the new reading.
    QTest::newRow("charger.off re-reads") << "<charger.off>" << none << QStringList{"charger", "full"} << 0
                                          << QStringList{"chargerStateChanged(false)", "batteryLevelChanged(2)",
                                                         "batteryLavelUsage(12)"}
                                          << QStringList{"charger=0", "full=0", "battery=2"};
    // With no /dev/adc node the charger change is still announced, but no battery signal follows
    // and the level keeps its reset value of 0.
    QTest::newRow("charger.off without converter") << "<charger.off>" << none << QStringList{"charger", "noadc"} << 0
                                                   << QStringList{"chargerStateChanged(false)"}
                                                   << QStringList{"charger=0", "battery=0"};
    // Here the node exists but its battery requests fail. The outcome must match the missing node:
    // no battery signal and no made-up level.
    QTest::newRow("charger.off with a mute converter") << "<charger.off>" << none << QStringList{"charger", "muteadc"} << 0
                                                       << QStringList{"chargerStateChanged(false)"}
                                                       << QStringList{"battery=0"};
    QTest::newRow("usb.mount.on") << "<usb.mount.on>" << none << QStringList() << 0
                                  << QStringList{"usbMountStateChanged(true)"} << QStringList();
    QTest::newRow("usb.mount.off") << "<usb.mount.off>" << none << QStringList() << 0
                                   << QStringList{"usbMountStateChanged(false)"} << QStringList();
    QTest::newRow("usb.on") << "<usb.on>" << none << QStringList() << 0
                            << QStringList{"usbStateChanged(true)"} << QStringList{"usb=1"};
    // The before state equals the one asked for, so no signal may be emitted. The same holds for
    // "usb.off already off".
    QTest::newRow("usb.on already on") << "<usb.on>" << none << QStringList{"usb"} << 0
                                       << QStringList() << QStringList{"usb=1"};
    QTest::newRow("usb.off") << "<usb.off>" << none << QStringList{"usb"} << 0
                             << QStringList{"usbStateChanged(false)"} << QStringList{"usb=0"};
    QTest::newRow("usb.off already off") << "<usb.off>" << none << QStringList() << 0
                                         << QStringList() << QStringList{"usb=0"};
    QTest::newRow("antenna.on") << "<antenna.on>" << none << QStringList() << 0
                                << QStringList{"antennaStateChanged(true)"} << QStringList{"antenna=1"};
    QTest::newRow("antenna.off") << "<antenna.off>" << none << QStringList{"antenna"} << 0
                                 << QStringList{"antennaStateChanged(false)"} << QStringList{"antenna=0"};

    // The tilt is the angle divided by 90, so 90 gives 1 and 270 gives 3. The orientation setting
    // decides which angles count: these rows accept 0 with portrait, 270 with landscape and 90
    // with auto. Rows that expect a refusal start from a different tilt than the token asks for,
    // so that an unwanted change would show.
    QTest::newRow("rotate.0 portrait") << "<rotate.0>" << "portrait" << QStringList{"tilt1"} << 0
                                       << QStringList{"tiltStateChanged(0)"} << QStringList{"tilt=0"};
    QTest::newRow("rotate.0 landscape") << "<rotate.0>" << "landscape" << QStringList{"tilt1"} << 0
                                        << QStringList() << QStringList{"tilt=1"};
    // With no orientation in the settings, 90 is refused, as it would be for portrait.
    QTest::newRow("rotate.90 default portrait") << "<rotate.90>" << none << QStringList() << 0
                                                << QStringList() << QStringList{"tilt=0"};
    QTest::newRow("rotate.90 auto") << "<rotate.90>" << "auto" << QStringList() << 0
                                    << QStringList{"tiltStateChanged(1)"} << QStringList{"tilt=1"};
    QTest::newRow("rotate.270 landscape") << "<rotate.270>" << "landscape" << QStringList() << 0
                                          << QStringList{"tiltStateChanged(3)"} << QStringList{"tilt=3"};
    QTest::newRow("rotate.270 portrait") << "<rotate.270>" << "portrait" << QStringList() << 0
                                         << QStringList() << QStringList{"tilt=0"};
    // "auto" would let the rotation through, so only the screen saver can be what holds it back.
    QTest::newRow("rotate.90 under the screen saver") << "<rotate.90>" << "auto" << QStringList{"screensaver"} << 0
                                                      << QStringList() << QStringList{"tilt=0"};
    // "saversleeping" sets the global powerSaverSleeping, whereas "sleeping" sets the helper's own
    // flag. The two are separate states and this row needs the first.
    QTest::newRow("rotate.0 while sleeping") << "<rotate.0>" << "auto" << QStringList{"tilt1", "saversleeping"} << 0
                                             << QStringList() << QStringList{"tilt=1"};

    // A press alone only starts the key timer. Neither the request nor the pressed flag follows
    // until the release arrives.
    QTest::newRow("sleep.key.press") << "<sleep.key.press>" << none << QStringList() << 0
                                     << QStringList() << QStringList{"keytimer=1", "keypressed=0"};
    QTest::newRow("sleep.key.release alone") << "<sleep.key.release>" << none << QStringList() << 0
                                             << QStringList() << QStringList{"keypressed=0"};
    // Both tokens run in one command, so the release finds the key timer still active. It stops
    // the timer, marks the key as pressed and asks for sleep with false, the same signal as
    // "<sleep>". A release without a running timer does none of this, as the row above shows.
    QTest::newRow("short sleep-key press") << "<sleep.key.press><sleep.key.release>" << none << QStringList() << 0
                                           << QStringList{"sleepRequested(false)"}
                                           << QStringList{"keytimer=0", "keypressed=1"};
    QTest::newRow("sleep.enter") << "<sleep.enter>" << none << QStringList() << 0
                                 << QStringList{"sleepStateChanged(true)"} << QStringList{"sleeping=1"};
    // A wake-up status of 0 is an ordinary wake-up: the change is announced, the refresh count
    // goes from 3 back to 0, and the clock node receives the request that "alarmoff" looks for.
    QTest::newRow("sleep.leave by a key") << "<sleep.leave>" << none << QStringList{"sleeping", "refresh3"} << 0
                                          << QStringList{"sleepStateChanged(false)"}
                                          << QStringList{"sleeping=0", "refresh=0", "pending=0", "checktimer=0", "alarmoff=1"};
    // Status 2 wakes the device only to check the battery. The sleeping flag drops, yet no signal
    // tells the rest of the program, the refresh count stays at 3, and the check timer runs with
    // the check marked as pending.
    QTest::newRow("sleep.leave by the battery alarm") << "<sleep.leave>" << none << QStringList{"sleeping", "refresh3"} << 2
                                                      << QStringList()
                                                      << QStringList{"sleeping=0", "refresh=3", "pending=1", "checktimer=1", "alarmoff=0"};
    // 0x7f02 has a low byte of 2 and must count as the battery alarm despite the bits above it.
    // The next row is the counterpart: 0x105 has a low byte of 5, without the bit of value 2, and
    // must be an ordinary wake-up.
    QTest::newRow("sleep.leave by the alarm, high bits set") << "<sleep.leave>" << none << QStringList() << 0x7f02
                                                             << QStringList() << QStringList{"pending=1", "checktimer=1"};
    QTest::newRow("sleep.leave other status bits") << "<sleep.leave>" << none << QStringList() << 0x105
                                                   << QStringList{"sleepStateChanged(false)"} << QStringList{"pending=0"};
    // Op mode overrides the alarm status: the wake-up is announced and no battery check starts,
    // but unlike a wake-up by a key it sends no alarm request to the clock.
    QTest::newRow("sleep.leave by the alarm in op mode") << "<sleep.leave>" << none << QStringList{"inopmode"} << 2
                                                         << QStringList{"sleepStateChanged(false)"}
                                                         << QStringList{"pending=0", "checktimer=0", "alarmoff=0"};
    // The status 2 of this row never reaches the program, because "noadc" leaves out the node that
    // would report it. A status that can't be read has to count as an ordinary wake-up, or the
    // device would wake without telling anyone.
    QTest::newRow("sleep.leave without converter") << "<sleep.leave>" << none << QStringList{"noadc", "sleeping"} << 2
                                                   << QStringList{"sleepStateChanged(false)"} << QStringList{"sleeping=0"};
    // While a battery check is pending the program has not yet been told of the wake-up. "<sleep>"
    // then ends the check and emits sleepStateChanged(false) in place of the sleepRequested(false)
    // that the next row gets.
    QTest::newRow("sleep cancels the battery check") << "<sleep>" << none << QStringList{"pending"} << 0
                                                     << QStringList{"sleepStateChanged(false)"}
                                                     << QStringList{"pending=0", "checktimer=0"};
    QTest::newRow("sleep") << "<sleep>" << none << QStringList() << 0
                           << QStringList{"sleepRequested(false)"} << QStringList();
    QTest::newRow("sleep.deep") << "<sleep.deep>" << none << QStringList() << 0
                                << QStringList{"sleepRequested(true)"} << QStringList();
    QTest::newRow("refresh") << "<refresh>" << none << QStringList() << 0 << QStringList() << QStringList();

    QTest::newRow("partitions.on") << "<partitions.on./mnt/mmc0p2>" << none << QStringList() << 0
                                   << QStringList{"removeableChanged(true,/mnt/mmc0p2)"} << QStringList();
    QTest::newRow("partitions.off") << "<partitions.off./mnt/mmc1p1>" << none << QStringList() << 0
                                    << QStringList{"removeableChanged(false,/mnt/mmc1p1)"} << QStringList();
    // Each name breaks one or more rules: it must start with a slash, have no empty, missing or
    // ".." part, not end in a slash, and hold no blanks, quotes, shell characters or non-ASCII
    // letters. An empty "emitted" with this prefix also makes tokens() demand the warning about
    // the refusal.
    const char *refused[] = {
        "<partitions.on./mnt/../etc>", "<partitions.on.mnt/mmc0p2>", "<partitions.on.>",
        "<partitions.on./>", "<partitions.on./mnt/a b>", "<partitions.on./mnt/x;reboot>",
        "<partitions.off./mnt/$(reboot)>", "<partitions.off./mnt/mmc0p2/>", "<partitions.on.//mnt>",
        "<partitions.off./mnt/`id`>", "<partitions.on./mnt/\"x\">", "<partitions.on./mnt/ü>",
        "<partitions.on./mnt/<x>",
    };
    for (const char *t : refused)
        QTest::newRow(t) << QString::fromUtf8(t) << none << QStringList() << 0 << QStringList() << QStringList();
    QTest::newRow("ready.umount.all") << "<ready.umount.all>" << none << QStringList() << 0
                                      << QStringList{"readyUnmountAll()"} << QStringList();

    // From here on the rows test how tokens are cut out of the text. The match is exact, so a
    // change of case or a blank before the closing bracket makes a token unknown, and unknown
    // tokens pass without a signal.
    QTest::newRow("upper case is unknown") << "<USB.ON>" << none << QStringList() << 0 << QStringList() << QStringList{"usb=0"};
    QTest::newRow("blank inside is unknown") << "<usb.on >" << none << QStringList() << 0 << QStringList() << QStringList{"usb=0"};
    QTest::newRow("empty brackets") << "<>" << none << QStringList() << 0 << QStringList() << QStringList();
    QTest::newRow("unterminated") << "<usb.on" << none << QStringList() << 0 << QStringList() << QStringList{"usb=0"};
    QTest::newRow("no token") << "usb.on" << none << QStringList() << 0 << QStringList() << QStringList{"usb=0"};
    // The token starts at the first "<" and so reads "<usb.on", which is unknown. The parser
    // doesn't start afresh at the second bracket.
    QTest::newRow("doubled opening") << "<<usb.on>" << none << QStringList() << 0 << QStringList() << QStringList{"usb=0"};
    // Both tokens are found, but the second one changes nothing, which is why only one signal is
    // expected.
    QTest::newRow("text around tokens") << "xx<usb.on>yy<usb.on>" << none << QStringList() << 0
                                        << QStringList{"usbStateChanged(true)"} << QStringList{"usb=1"};
    // The signals must follow the order of the tokens, with blanks and line breaks between them
    // skipped. The handset goes on and off again, so its final state is 0 although both changes
    // were announced.
    QTest::newRow("in order") << "<handset.on> <usb.on>\n<handset.off><antenna.on>" << none << QStringList() << 0
                              << QStringList{"handsetStateChanged(true)", "usbStateChanged(true)",
                                             "handsetStateChanged(false)", "antennaStateChanged(true)"}
                              << QStringList{"handset=0", "usb=1", "antenna=1"};
}

// The order of the steps matters: settings and device nodes must exist and the state must be in
// place before the command runs, and the signal log has to be listening by then. state() is read
// last, while the local TestRoot is still alive.
void TestCommandTokens::tokens()
{
    QFETCH(QString, command);
    QFETCH(QString, orientation);
    QFETCH(QStringList, before);
    QFETCH(int, wake);
    QFETCH(QStringList, emitted);
    QFETCH(QStringList, after);

    TestRoot root;
    this->root = &root;
    QByteArray ini = "[setting]\n";
    if (!orientation.isEmpty())
        ini += "orientation=" + orientation.toUtf8() + "\n";
    useSettings(root, ini);
    if (!before.contains("noadc")) {
        // Each entry pairs a request code with its answer. The last one carries the wake-up status
        // of the row in decimal, so 0x7f02 is written as 32514.
        QStringList answers{"80045315 2 3800", "80045317 12", "80045307 0",
                            "8004530a " + QString::number(wake)};
        // Replaces the whole list, so the wake-up status is not answered either. A row can't
        // combine "muteadc" with a wake-up status.
        if (before.contains("muteadc"))
            answers = QStringList{"80045315 E5", "80045317 E5"};
        QVERIFY(root.addNode("/dev/adc", answers));
    }
    QVERIFY(root.addNode("/dev/rtc0", {"80247009 0 0 12 1 0 112 0 0 0", "7002 0"}));
    QVERIFY(root.addProgram("/usr/local/bin/chksdnod.sh"));
    QVERIFY(root.addProgram("/bin/umount"));
    QVERIFY(root.addProgram("/bin/mount"));

    VelaHelper *h = VelaHelper::instance();
    // Assigned directly, not through tokens, so that preparing the state emits nothing. Each field
    // is written in both directions: a word missing from "before" means false or 0.
    h->mmc_on = before.contains("mmc");
    h->usb_on = before.contains("usb");
    h->charger_on = before.contains("charger");
    h->antenna_on = before.contains("antenna");
    h->handset_on = before.contains("handset");
    h->sleeping = before.contains("sleeping");
    h->battery_low = before.contains("low");
    h->tilt = before.contains("tilt1") ? 1 : 0;
    h->refresh_count = before.contains("refresh3") ? 3 : 0;
    isChargeFull = before.contains("full");
    powerSaverScreenSaver = before.contains("screensaver");
    powerSaverSleeping = before.contains("saversleeping");
    inOpMode = before.contains("inopmode") ? 1 : 0;
    if (before.contains("pending")) {
        checkPowerPending = true;
        // A pending check comes with its running timer, so both are set up together. Without the
        // start, "checktimer=0" would hold even if the token never stopped the timer.
        h->timer_check_power.start(3000, Vela::device());
    }

    // ignoreMessage() does more than silence the warning: the test fails if the message doesn't
    // appear. The text must match exactly, including the complete token.
    if (command.startsWith("<partitions.") && emitted.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Vela: refused partition name in " + command));
    // Just this one row is expected to warn about the missing node. The message names the path as
    // the device knows it, not its place inside the test root.
    if (before.contains("noadc") && command == "<sleep.leave>")
        QTest::ignoreMessage(QtWarningMsg, "/dev/adc: No such file or directory");

    SignalLog log;
    Vela::runCommand(command);
    // Delivers what is already queued for the device object without running an event loop, so
    // timers a token has started are still active when state() looks at them.
    QCoreApplication::sendPostedEvents(Vela::device());   // tokens the bus posted itself
    QCOMPARE(log.entries, emitted);

    const QMap<QString, QString> now = state();
    for (const QString &check : after) {
        const QString key = check.section('=', 0, 0);
        QVERIFY2(now.contains(key), qPrintable(key));
        // The key is put in front of both sides, so a failure reads as "battery=0" against
        // "battery=2" and not as two bare numbers.
        QCOMPARE(key + "=" + now.value(key), check);
    }
}

// Three outcomes are told apart: a digit sets that level, a missing or wrong character after the
// prefix gives -1, and a token that is not recognised leaves the 7 set by debugLevels() untouched.
// Only one character is read, so "23" gives 2.
void TestCommandTokens::debugLevels_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("level");
    QTest::newRow("on") << "<debug.on>" << 1;
    QTest::newRow("off") << "<debug.off>" << 0;
    QTest::newRow("level 2") << "<debug.level.2>" << 2;
    QTest::newRow("level 0") << "<debug.level.0>" << 0;
    QTest::newRow("level 9") << "<debug.level.9>" << 9;
    QTest::newRow("not a digit") << "<debug.level.x>" << -1;
    QTest::newRow("nothing after the prefix") << "<debug.level.>" << -1;
    QTest::newRow("only the first digit") << "<debug.level.23>" << 2;
    QTest::newRow("the last token wins") << "<debug.on><debug.level.3>" << 3;
    QTest::newRow("upper case is unknown") << "<DEBUG.ON>" << 7;
    QTest::newRow("unterminated") << "<debug.on" << 7;
}

void TestCommandTokens::debugLevels()
{
    QFETCH(QString, command);
    QFETCH(int, level);
    // A start value that no valid row expects. Starting from 0 would hide the difference between
    // "<debug.off>" working and a token being ignored.
    velaSetMessageLevel(7);
    Vela::runCommand(command);
    QCOMPARE(velaMessageLevel(), level);
}

namespace {

// The program's debug lines while a token runs.
QStringList debugLines(const QString &command)
{
    // The message handler must be a plain function pointer, so the lambda can't capture anything.
    // A static pointer is the way for it to reach the local list.
    static QStringList *lines = nullptr;
    QStringList got;
    lines = &got;
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    // While this handler is installed it passes nothing on, so warnings raised by the command
    // vanish from the test output. Only debug lines that start with "[" are kept.
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtDebugMsg && lines && text.startsWith(QLatin1Char('[')))
            lines->append(text);
    });
    Vela::runCommand(command);
    qInstallMessageHandler(before);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // The list is about to leave this function, so the static pointer must not keep pointing at
    // it.
    lines = nullptr;
    return got;
}

} // namespace

// Builds a window whose geometry can be computed by hand and compares it with the lines of
// "<debug.widgets>". Without margins or spacing, the label fills the top 50 pixels at the full
// width of 300 and the button the next 50. The list below is far too short for its 40 rows, so
// some of them must be missing from the output.
void TestCommandTokens::widgetList()
{
    QWidget window;
    window.setObjectName("screen");
    window.setWindowTitle("Library");
    window.setGeometry(20, 30, 300, 400);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The line break and the backslash test the escaping: the output must show them as \n and as a
    // doubled backslash, so that one widget stays on one line.
    auto *label = new QLabel("Two\nlines \\ here");
    label->setFixedHeight(50);
    auto *button = new QPushButton("Go");
    button->setObjectName("go");
    button->setFixedHeight(50);
    button->setEnabled(false);
    auto *hidden = new QLabel("Hidden");
    auto *list = new QListWidget;
    list->setObjectName("rows");
    // Scrolling by whole items puts row 2 exactly at the top edge. Scrolling by pixels could leave
    // part of row 1 visible and change which row is listed first.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    for (int i = 0; i < 40; ++i)
        list->addItem(QStringLiteral("Row %1").arg(i));
    // Takes away the enabled flag, so row 3 must be listed with 0 where the other rows have 1.
    list->item(3)->setFlags(Qt::NoItemFlags);
    layout->addWidget(label);
    layout->addWidget(button);
    layout->addWidget(hidden);
    layout->addWidget(list);
    // Hidden explicitly before the window is shown, so showing the parent doesn't bring it back.
    // The layout gives it no space, and the button stays directly below the label.
    hidden->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The view lays out its items with a delay. Scrolling before row 0 has a valid place might not
    // put row 2 at the top.
    QTRY_VERIFY(list->visualRect(list->model()->index(0, 0)).isValid());
    list->scrollToItem(list->item(2), QAbstractItemView::PositionAtTop);

    const QStringList lines = debugLines("<debug.widgets>");
    // Guards the first(), last() and at(1) calls below, which must not be used on a list that is
    // too short.
    QVERIFY(lines.size() > 4);
    QCOMPARE(lines.first(), QStringLiteral("[widgets] begin"));
    QCOMPARE(lines.last(), QStringLiteral("[widgets] end"));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QCOMPARE(lines.at(1), QStringLiteral("[widgets] screen %1 %2 0").arg(screen.width()).arg(screen.height()));
    // Read after the window is on screen, because a window manager may have moved it from the
    // requested 20, 30. Window lines use the outer frame, widget lines the inner area, so the two
    // origins can differ.
    const QPoint at = window.mapToGlobal(QPoint(0, 0));
    const QRect frame = window.frameGeometry();
    QVERIFY(lines.contains(QStringLiteral("[widgets] window QWidget#screen %1 %2 %3 %4 %5: Library")
                                   .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                   .arg(QApplication::activeWindow() == &window ? 1 : 0)));
    // The number before the colon is the enabled state: 1 for the label, 0 for the disabled button
    // below. The label has no object name, so nothing follows its "#".
    QVERIFY(lines.contains(QStringLiteral("[widgets] widget QLabel# %1 %2 300 50 1: Two\\nlines \\\\ here")
                                   .arg(at.x()).arg(at.y())));
    QVERIFY(lines.contains(QStringLiteral("[widgets] widget QPushButton#go %1 %2 300 50 0: Go")
                                   .arg(at.x()).arg(at.y() + 50)));
    QVERIFY(!lines.join('\n').contains("Hidden"));
    // The rows on screen, from the top one, with their place; not those
    // scrolled away.
    QStringList rows;
    for (const QString &line : lines) {
        if (line.startsWith("[widgets] row QListWidget#rows "))
            rows << line;
    }
    // Both limits count: enough rows for the at(1) checks below, and fewer than 40 to prove that
    // rows outside the visible part are left out.
    QVERIFY(rows.size() > 3);
    QVERIFY(rows.size() < 40);
    // Item rectangles are relative to the viewport, not to the list widget with its frame, so the
    // viewport has to do the conversion to screen coordinates.
    const QRect first = list->visualRect(list->model()->index(2, 0));
    const QPoint g = list->viewport()->mapToGlobal(first.topLeft());
    QCOMPARE(rows.first(), QStringLiteral("[widgets] row QListWidget#rows 2 %1 %2 %3 %4 1: Row 2")
                                  .arg(g.x()).arg(g.y()).arg(first.width()).arg(first.height()));
    QVERIFY(rows.at(1).startsWith("[widgets] row QListWidget#rows 3 "));
    QVERIFY(rows.at(1).endsWith(" 0: Row 3"));
    // The old list of texts is as it was.
    const QStringList texts = debugLines("<debug.texts>");
    QVERIFY(texts.contains("[texts] QPushButton#go: Go"));
    QCOMPARE(texts.last(), QStringLiteral("[texts] end"));
}

// The text after "ping." comes back as the answer, so a sender can match each answer to its
// request. Without a tag the answer is "pong".
void TestCommandTokens::ping_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("answer");
    QTest::newRow("plain") << "<debug.ping>" << QStringList{"[ping] pong"};
    QTest::newRow("tagged") << "<debug.ping.17>" << QStringList{"[ping] 17"};
    QTest::newRow("two") << "<debug.ping.a><debug.ping.b>" << QStringList{"[ping] a", "[ping] b"};
    QTest::newRow("unterminated") << "<debug.ping" << QStringList{};
}

void TestCommandTokens::ping()
{
    QFETCH(QString, command);
    QFETCH(QStringList, answer);
    QCOMPARE(debugLines(command), answer);
}

void TestCommandTokens::opModeAllowedToken()
{
    TestRoot root;
    useSettings(root);
    // Together these are the counterpart of the "opmode.on not allowed" row in tokens_data(),
    // where neither flag is set.
    opModeAllowed = opModeEnabled = true;
    // Allowed and enabled with nothing else in the way: a regression here
    // is a failure, not a skip.
    QVERIFY(VelaPowerManager::isOpModeAllowed());
    SignalLog log;
    Vela::runCommand("<opmode.on>");
    QCOMPARE(log.entries, QStringList{"opmodeStateChanged(true)"});
}

namespace {
// At file scope because the hook gets nothing but the number of milliseconds and has no way to
// pass a list along.
QList<int> holdOffs;
void recordHoldOff(int ms)
{
    holdOffs << ms;
}
} // namespace

// "tokens" is the number of bracketed tokens, not of effects. The second "<usb.on>" changes
// nothing and "<no.such.token>" is unknown, yet each one counts, while plain text gives 0.
void TestCommandTokens::holdOffAfterEveryToken_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("tokens");
    QTest::newRow("one token") << "<battery.ok>" << 1;
    QTest::newRow("text around two tokens") << "xx<usb.on>yy<usb.on>" << 2;
    QTest::newRow("unknown token") << "<no.such.token>" << 1;
    QTest::newRow("refresh") << "<refresh>" << 1;
    QTest::newRow("no token") << "plain text" << 0;
}

// Op mode is held off for 110 ms after every token, known or not.
void TestCommandTokens::holdOffAfterEveryToken()
{
    QFETCH(QString, command);
    QFETCH(int, tokens);
    TestRoot root;
    useSettings(root);
    const auto saved = velaPowerHooks.delayOpMode;
    velaPowerHooks.delayOpMode = recordHoldOff;
    holdOffs.clear();
    Vela::runCommand(command);
    // Put back before the comparison, since a failing QCOMPARE returns at once and would leave the
    // recording hook in place for later tests.
    velaPowerHooks.delayOpMode = saved;
    // Builds a list with one 110 per token: two tokens give 110, 110, and no token gives an empty
    // list. This checks the count and the duration in one go.
    QCOMPARE(holdOffs, QList<int>() << QVector<int>(tokens, 110).toList());
}

// Quitting only ends loops that are already running, so the token is run from a zero timer that
// fires inside exec(). A regular quit returns 0.
void TestCommandTokens::quitEndsTheEventLoop()
{
    QEventLoop loop;
    QTimer::singleShot(0, [] { Vela::runCommand("<quit>"); });
    // Turns a quit that does nothing into a failure with exit code 1 after five seconds, where the
    // test would otherwise hang. With the loop as its context, the timer is dropped once the loop
    // is gone.
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
    QCOMPARE(loop.exec(), 0);
}

QTEST_MAIN(TestCommandTokens)
#include "tst_commandtokens.moc"
