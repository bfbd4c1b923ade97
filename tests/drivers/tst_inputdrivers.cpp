// The keypad, pen and touch drivers: records written into the simulated
// device's input pipes reach the focused window as the keys of the key
// table (after the keyboard filters), as calibrated pen clicks and swipes,
// and as touch points.
#include "drivertest.h"

#include "power/velapowerstate.h"
#include "drivers/velakeypad.h"
#include "drivers/velamouse.h"
#include "drivers/velapowerhooks.h"
#include "drivers/velascreen.h"
#include "drivers/velatouch.h"
#include "drivers/velawindowserver.h"

#include <climits>

using namespace DriverTest;

namespace {

using Records = QVector<VelaInputRecord>;

// Closes a report. The helpers below append it, so the records they build reach the driver as one
// complete report.
const VelaInputRecord syn = record(EV_SYN, SYN_REPORT, 0);

// The value follows the Linux input convention: 1 is a press, 0 a release and 2 an auto-repeat,
// which keyValues() relies on.
Records keyRecords(int code, int value)
{
    return {record(EV_KEY, code, value), syn};
}

// Gives two key events for a code in the key table, so the totals passed to waitForKeys() grow by
// 2 for each such click.
Records click(int code)
{
    return keyRecords(code, 1) + keyRecords(code, 0);
}

// Without touch the report has no BTN_TOUCH record and is a plain move that leaves the pen up or
// down as it was. Both 0 and 1 pass the test below, so a release is written as well as a press.
Records pen(int x, int y, int touch = -1)
{
    Records r = {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y)};
    if (touch >= 0)
        r << record(EV_KEY, BTN_TOUCH, touch);
    r << syn;
    return r;
}

// A negative down or pressure leaves that record out, so this helper cannot write a negative
// pressure; touchPressureExtremes() builds its records by hand for that reason. Pressure goes
// before BTN_TOUCH, so it is already known when the press is reported.
Records touch(int x, int y, int down = -1, int pressure = -1)
{
    Records r = {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y)};
    if (pressure >= 0)
        r << record(EV_ABS, ABS_PRESSURE, pressure);
    if (down >= 0)
        r << record(EV_KEY, BTN_TOUCH, down);
    r << syn;
    return r;
}

// The calibration of this test's device: x + 5, y + 10.
const QByteArray pointercal = "65536 0 327680 0 65536 655360 65536\n";
// Must agree with pointercal: 327680 / 65536 = 5 and 655360 / 65536 = 10. Expected pen and touch
// positions are written as the raw position plus this offset.
const QPoint calibrated(5, 10);

// Notes the keys offered to it and swallows one of them, which shows both the order of the filters
// and what each lets through.
struct RecordingFilter : VelaWindowServer::KeyboardFilter
{
    explicit RecordingFilter(int consumed)
        : consume(consumed)
    {
    }
    // Only presses are noted, but the return value does not look at isPress, so the release of the
    // consumed key is swallowed along with its press.
    bool filter(int, int keycode, int, bool isPress, bool) override
    {
        if (isPress)
            seen << keycode;
        return keycode == consume;
    }
    int consume;
    QList<int> seen;
};

// Accepts each request to save and counts the restores, so a test can tell one wake-up from
// several.
struct CountingSaver : VelaWindowServer::ScreenSaver
{
    void restore() override { ++restores; }
    bool save(int) override { return true; }
    int restores = 0;
};

} // namespace

// Qt Test runs the private slots in the order declared and calls init() before each test function
// and each data row. All tests share one canvas and the program's global handlers and descriptors,
// so a test that replaces a global has to put it back.
class TestInputDrivers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void keyTable_data();
    void keyTable();
    void keyValues();
    void unlistedCodesGiveNothing();
    void monitorCode();
    void partialRecordIsDropped();
    void filtersRunFirstNewestFirst();
    void inputLeavesScreenSaver();
    void keypadPlugin();

    void penClickIsCalibrated();
    void calibrationFiles_data();
    void calibrationFiles();
    void penRelativeMovesDoNotOverflow();
    void penIsClampedToPanel();
    void swipe_data();
    void swipe();
    void swipeCancelledByAnotherButton();
    void rightButtonAloneIsPlain();
    void penWarnings();
    void penDevicePath_data();
    void penDevicePath();
    void pointerPlugin();

    void touchPoints();
    void touchScan();
    void touchPressureWithoutRange();
    void touchPressureExtremes();

private:
    // Declared outside the slots section, so Qt Test does not run it as a test of its own.
    void waitForKeys(int count);
    // Created in initTestCase() and deleted in cleanupTestCase(). It has no parent that would
    // delete it.
    Canvas *canvas = nullptr;
};

// Checks that the program's own keypad and pointer descriptors are open before building the
// canvas. A failure here makes Qt Test skip the test functions, which could receive no input.
void TestInputDrivers::initTestCase()
{
    QVERIFY(keypadHandler);
    QCOMPARE(keypadHandler->objectName(), QString("Vela Keypad Handler"));
    QVERIFY(keypadFd >= 0);
    QCOMPARE(keypadFd, keypadHandler->fd());
    QVERIFY(pointerFd >= 0);
    canvas = new Canvas;
    canvas->showFullScreen();
    // Key events go to the focused window, so the canvas has to be active and hold the focus
    // before the first record is written.
    QVERIFY(QTest::qWaitForWindowActive(canvas));
    canvas->setFocus();
    QVERIFY(waitForIdle());
}

void TestInputDrivers::init()
{
    // The wait comes before the clear: events still on their way from the previous test are then
    // thrown away with the rest and not counted in the next one.
    QVERIFY(waitForIdle());
    canvas->inputs.clear();
}

void TestInputDrivers::cleanupTestCase()
{
    // The pointer is still null if initTestCase() stopped early, and deleting null does nothing.
    delete canvas;
}

// Runs the event loop until the canvas holds exactly count key events. The count is the total
// since init() cleared the list, presses and releases together, so a test that waits several times
// passes 2, then 4, then 6.
void TestInputDrivers::waitForKeys(int count)
{
    QTRY_COMPARE(canvas->keyInputs().size(), count);
}

void TestInputDrivers::keyTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("key");
    // Input code on the left, expected Qt key on the right. The codes are plain numbers and each
    // makes a row of its own, named after the code, for example "key 59".
    const QList<QPair<int, int>> table = {
        {59, Qt::Key_F22},     {60, Qt::Key_F23},       {62, Qt::Key_F24},    {63, Qt::Key_F29},
        {64, Qt::Key_F30},     {104, Qt::Key_PageUp},   {109, Qt::Key_PageDown}, {115, Qt::Key_F18},
        {139, Qt::Key_Menu},   {142, Qt::Key_F21},      {143, Qt::Key_F20},   {158, Qt::Key_Back},
        {173, Qt::Key_F19},    {217, Qt::Key_Search},   {236, Qt::Key_F31},   {242, Qt::Key_F27},
        {243, Qt::Key_F26},    {244, Qt::Key_F25},
    };
    for (const auto &entry : table)
        QTest::addRow("key %d", entry.first) << int(EV_KEY) << entry.first << entry.second;
    // The headphone switch arrives as EV_SW and not EV_KEY, which is why the type is a column of
    // its own.
    QTest::newRow("headphone switch") << int(EV_SW) << int(SW_HEADPHONE_INSERT) << int(Qt::Key_F28);
}

void TestInputDrivers::keyTable()
{
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(int, key);
    // Press and release go out in one write, so the test also covers several reports waiting in
    // the pipe at once.
    QVERIFY(writeInput("/dev/input/event0", {record(type, code, 1), syn, record(type, code, 0), syn}));
    waitForKeys(2);
    const QList<Canvas::Input> keys = canvas->keyInputs();
    QCOMPARE(keys.at(0).type, QEvent::KeyPress);
    QCOMPARE(keys.at(0).key, key);
    QCOMPARE(keys.at(1).type, QEvent::KeyRelease);
    QCOMPARE(keys.at(1).key, key);
}

// One press, two repeats and one release give four events: a repeat arrives as a further KeyPress
// marked autoRepeat, with no release between, and the final release is not marked.
void TestInputDrivers::keyValues()
{
    QVERIFY(writeInput("/dev/input/event0", keyRecords(KEY_PAGEDOWN, 1) + keyRecords(KEY_PAGEDOWN, 2)
                                                + keyRecords(KEY_PAGEDOWN, 2) + keyRecords(KEY_PAGEDOWN, 0)));
    waitForKeys(4);
    const QList<Canvas::Input> keys = canvas->keyInputs();
    QCOMPARE(keys.at(0).type, QEvent::KeyPress);
    QVERIFY(!keys.at(0).autoRepeat);
    QCOMPARE(keys.at(1).type, QEvent::KeyPress);
    QVERIFY(keys.at(1).autoRepeat);
    QCOMPARE(keys.at(2).type, QEvent::KeyPress);
    QVERIFY(keys.at(2).autoRepeat);
    QCOMPARE(keys.at(3).type, QEvent::KeyRelease);
    QVERIFY(!keys.at(3).autoRepeat);
}

void TestInputDrivers::unlistedCodesGiveNothing()
{
    // Code 241 lies just below 242, which is in the table. The click on KEY_BACK is a marker:
    // records are handled in order, so once its two events are there, anything the earlier records
    // produced would be there too and would spoil the count or the first key.
    QVERIFY(writeInput("/dev/input/event0", click(241) + click(KEY_A)
                                                + Records{record(EV_SW, SW_LID, 1), syn, record(EV_REL, REL_X, 1)}
                                                + click(KEY_BACK)));
    waitForKeys(2);
    QCOMPARE(canvas->keyInputs().at(0).key, int(Qt::Key_Back));
}

// At file scope because the replacement hook in monitorCode() has to convert to a plain function
// pointer, which a lambda with captures cannot do.
static QList<int> holdOffs;

void TestInputDrivers::monitorCode()
{
    // Every record of code 67 holds op mode off for 3000 ms.
    void (*savedHoldOff)(int) = velaKeypadHoldOff;
    holdOffs.clear();
    // Replaces the hold-off hook with one that only notes the time asked for. The saved hook goes
    // back at the end of the test.
    velaKeypadHoldOff = [](int ms) { holdOffs << ms; };
    monitorEvent = false;
    // Value 1 leaves monitorEvent false and value 0, further down, sets it. The KEY_BACK click
    // after each record of code 67 shows when that record has been handled, since code 67 itself
    // gives no event to wait for.
    QVERIFY(writeInput("/dev/input/event0", keyRecords(67, 1) + click(KEY_BACK)));
    waitForKeys(2);
    QVERIFY(!monitorEvent);
    QVERIFY(writeInput("/dev/input/event0", keyRecords(67, 0) + click(KEY_BACK)));
    waitForKeys(4);
    QVERIFY(monitorEvent);
    // Code 67 is never a key, whatever the record's type.
    monitorEvent = false;
    QVERIFY(writeInput("/dev/input/event0", Records{record(EV_SW, 67, 0)} + click(KEY_BACK)));
    waitForKeys(6);
    QVERIFY(monitorEvent);
    // Six events have arrived, all from the three KEY_BACK clicks, so none of the records of code
    // 67 came through as a key.
    for (const Canvas::Input &in : canvas->keyInputs())
        QCOMPARE(in.key, int(Qt::Key_Back));
    // Three records of code 67 were written: value 1, value 0 and the EV_SW one. Each asked for
    // its own 3000 ms, including the one that left monitorEvent alone.
    QCOMPARE(holdOffs, QList<int>({3000, 3000, 3000}));
    velaKeypadHoldOff = savedHoldOff;
    monitorEvent = false;
}

void TestInputDrivers::partialRecordIsDropped()
{
    // Two whole records and a piece of a third in one read: the piece goes.
    QVERIFY(writeBytes("/dev/input/event0", recordBytes({record(EV_KEY, KEY_MENU, 1), record(EV_KEY, KEY_MENU, 0)})
                                                 + QByteArray(8, 'x')));
    waitForKeys(2);
    // If the 8 stray bytes were kept and put in front of the next read, the records that follow
    // would be decoded out of step. A clean Search click shows that they were not.
    QVERIFY(writeInput("/dev/input/event0", click(KEY_SEARCH)));
    waitForKeys(4);
    const QList<Canvas::Input> keys = canvas->keyInputs();
    QCOMPARE(keys.at(0).key, int(Qt::Key_Menu));
    QCOMPARE(keys.at(2).key, int(Qt::Key_Search));
    QCOMPARE(keys.at(3).type, QEvent::KeyRelease);
}

void TestInputDrivers::filtersRunFirstNewestFirst()
{
    // Menu is swallowed by the older filter, Search by the newer one and Back by neither. Of the
    // six key events written, only the two of Back reach the canvas.
    RecordingFilter older(Qt::Key_Menu);
    RecordingFilter newer(Qt::Key_Search);
    VelaWindowServer::addKeyboardFilter(&older);
    VelaWindowServer::addKeyboardFilter(&newer);
    QVERIFY(writeInput("/dev/input/event0", click(KEY_MENU) + click(KEY_SEARCH) + click(KEY_BACK)));
    waitForKeys(2);
    // Both filters are local objects, so they have to be unregistered before this function returns
    // or the server would keep pointers to dead objects.
    VelaWindowServer::removeKeyboardFilter(&newer);
    VelaWindowServer::removeKeyboardFilter(&older);
    // The newer filter sees every key; the older one not what the newer consumed.
    QCOMPARE(newer.seen, QList<int>({Qt::Key_Menu, Qt::Key_Search, Qt::Key_Back}));
    QCOMPARE(older.seen, QList<int>({Qt::Key_Menu, Qt::Key_Back}));
    QCOMPARE(canvas->keyInputs().at(0).key, int(Qt::Key_Back));
}

void TestInputDrivers::inputLeavesScreenSaver()
{
    CountingSaver saver;
    VelaWindowServer::setScreenSaver(&saver);
    // One entry each for keypad, pen and touch. Every entry writes a press and a release, yet
    // counts as a single restore.
    const QList<std::function<void()>> inputs = {
        [] { writeInput("/dev/input/event0", click(KEY_BACK)); },
        [] { writeInput("/dev/input/event1", pen(300, 300, 1) + pen(300, 300, 0)); },
        [] { writeInput("/dev/input/event2", touch(300, 300, 1) + touch(300, 300, 0)); },
    };
    int expected = 0;
    for (const auto &input : inputs) {
        VelaWindowServer::screenSaverActivate(true);
        QVERIFY(VelaWindowServer::screenSaverActive());
        input();
        ++expected;
        // Comparing with a running total also catches a second restore caused by the release of
        // the previous input, because the count would then be ahead of expected.
        QTRY_COMPARE(saver.restores, expected);
        QVERIFY(!VelaWindowServer::screenSaverActive());
    }
    // The saver lives on this function's stack, so the server must let go of it before the
    // function returns.
    VelaWindowServer::setScreenSaver(nullptr);
    // Gives what is left of the last touch time to arrive before the next test starts.
    QTest::qWait(20);
}

void TestInputDrivers::keypadPlugin()
{
    // A new keypad handler takes over both globals and its destructor sets them to null and -1.
    // The program's own handler is still alive, so its values are saved here and put back at the
    // end.
    VelaKbdHandler *const current = keypadHandler;
    const int currentFd = keypadFd;
    QCOMPARE(VelaKbdDriverPlugin::instance()->keys(), QStringList{"vela"});
    // An unknown driver name gives null. The name is matched without regard to case, as "VELA"
    // below shows.
    QVERIFY(!VelaKbdDriverPlugin::instance()->create("tty", QString()));
    VelaKbdHandler *h = VelaKbdDriverPlugin::instance()->create("VELA", QString());
    QVERIFY(h);
    QCOMPARE(keypadHandler, h);
    delete h;
    QVERIFY(!keypadHandler);
    QCOMPARE(keypadFd, -1);
    keypadHandler = current;
    keypadFd = currentFd;
}

void TestInputDrivers::penClickIsCalibrated()
{
    QVERIFY(writeInput("/dev/input/event1", pen(100, 200, 1) + pen(100, 200, 0)));
    // The release is the last event of the click, so once it is there the press can be checked
    // without another wait.
    QTRY_COMPARE(canvas->inputsOf(QEvent::MouseButtonRelease).size(), 1);
    const QList<Canvas::Input> presses = canvas->inputsOf(QEvent::MouseButtonPress);
    QCOMPARE(presses.size(), 1);
    QCOMPARE(presses.first().pos, QPoint(100, 200) + calibrated);
    QCOMPARE(presses.first().buttons, Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(canvas->inputsOf(QEvent::MouseButtonRelease).first().pos, QPoint(100, 200) + calibrated);
    // A pen that goes down and up on one spot covers no distance and must not be taken for a
    // swipe.
    QVERIFY(canvas->inputsOf(QEvent::Wheel).isEmpty());
}

// The seven numbers a b c d e f s map x to (a*x + b*y + c) / s and y to (d*x + e*y + f) / s. A
// refused file leaves the position as it is, so the rows for damaged files expect (100, 200) back.
void TestInputDrivers::calibrationFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QPoint>("mapped");   // where (100, 200) goes
    // (65536 * 100 + 327680) / 65536 = 105 and (65536 * 200 + 655360) / 65536 = 210.
    QTest::newRow("shift") << pointercal << QPoint(105, 210);
    // x becomes 2 * 200 = 400 and y becomes 3 * 100 = 300, which would show factors read in the
    // wrong order.
    QTest::newRow("scale and swap") << QByteArray("0 2 0 3 0 0 1\n") << QPoint(400, 300);
    QTest::newRow("negative divisor") << QByteArray("-1 0 0 0 -1 0 -1\n") << QPoint(100, 200);
    QTest::newRow("divisor 0") << QByteArray("1 0 0 0 1 0 0\n") << QPoint(100, 200);
    QTest::newRow("too few values") << QByteArray("1 0 0 0 1\n") << QPoint(100, 200);
    QTest::newRow("not numbers") << QByteArray("a b c d e f g\n") << QPoint(100, 200);
    // Values that overflow on a position of the int range are damaged too.
    QTest::newRow("most negative offset, divisor -1") << QByteArray("0 0 -9223372036854775808 0 1 0 -1\n")
                                                      << QPoint(100, 200);
    QTest::newRow("largest factor") << QByteArray("9223372036854775807 0 0 0 1 0 1\n") << QPoint(100, 200);
    // 1073741825 is 2^30 + 1, the first factor that is refused.
    QTest::newRow("factor above 2^30") << QByteArray("1073741825 0 0 0 1 0 1\n") << QPoint(100, 200);
}

// The calibration file maps positions; a damaged one is no calibration.
void TestInputDrivers::calibrationFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QPoint, mapped);
    QVERIFY(root().writeFile("/etc/pointercal-table", file));
    qputenv("POINTERCAL_FILE", "/etc/pointercal-table");
    VelaPointerCalibration calibration;
    calibration.load();
    // Unset before the comparisons, because a failing one returns at once and would leave the
    // variable set for the tests that follow.
    qunsetenv("POINTERCAL_FILE");
    QCOMPARE(calibration.transform(QPoint(100, 200)), mapped);
    // Positions at the ends of the int range map without overflow, and
    // never to the lowest int, which the toolkit cannot round.
    const QPoint low = calibration.transform(QPoint(INT_MIN, INT_MIN));
    QVERIFY(low.x() > INT_MIN && low.y() > INT_MIN);
    calibration.transform(QPoint(INT_MAX, INT_MIN));
    calibration.transform(QPoint(INT_MIN, INT_MAX));
}

// Relative moves of the largest size add up without overflow; the report
// is clamped to the panel.
void TestInputDrivers::penRelativeMovesDoNotOverflow()
{
    // Two moves of INT_MAX do not fit in an int when added, nor do two of INT_MIN. The sums end at
    // the right edge, x = 599, and at the top, y = 0.
    const Records moves = {record(EV_REL, REL_X, INT_MAX), record(EV_REL, REL_X, INT_MAX),
                           record(EV_REL, REL_Y, INT_MIN), record(EV_REL, REL_Y, INT_MIN),
                           record(EV_KEY, BTN_TOUCH, 1), syn};
    QVERIFY(writeInput("/dev/input/event1", moves + pen(0, 0, 0)));
    QTRY_COMPARE(canvas->inputsOf(QEvent::MouseButtonRelease).size(), 1);
    QCOMPARE(canvas->inputsOf(QEvent::MouseButtonPress).first().pos, QPoint(599, 0));
}

void TestInputDrivers::penIsClampedToPanel()
{
    // The clamp comes after the calibration. The position (5000, -50) becomes (5005, -40) and then
    // (599, 0); clamping first and shifting afterwards would give (604, 10), outside the panel.
    QVERIFY(writeInput("/dev/input/event1", pen(5000, -50, 1) + pen(5000, -50, 0)));
    QTRY_COMPARE(canvas->inputsOf(QEvent::MouseButtonRelease).size(), 1);
    QCOMPARE(canvas->inputsOf(QEvent::MouseButtonPress).first().pos, QPoint(599, 0));
}

// A stroke counts once it covers 100 pixels along one axis. Across gives a delta of 120 against
// the direction of the stroke, with Meta and Alt; up or down gives a delta of 1 with Meta alone.
// The delta does not grow with the length of the stroke.
void TestInputDrivers::swipe_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QPoint>("stroke");
    QTest::addColumn<QList<QPoint>>("wheels");   // angle deltas
    QTest::addColumn<int>("modifiers");

    const int metaAlt = int(Qt::MetaModifier | Qt::AltModifier);
    const int meta = int(Qt::MetaModifier);
    QTest::newRow("99 to the right: no swipe") << 0 << QPoint(99, 0) << QList<QPoint>{} << 0;
    // The straight distance is about 140 pixels, but neither axis reaches 100: the axes are tested
    // one by one.
    QTest::newRow("99 both ways: no swipe") << 0 << QPoint(-99, 99) << QList<QPoint>{} << 0;
    QTest::newRow("100 to the right") << 0 << QPoint(100, 0) << QList<QPoint>{{-120, 0}} << metaAlt;
    QTest::newRow("100 to the left") << 0 << QPoint(-100, 10) << QList<QPoint>{{120, 0}} << metaAlt;
    QTest::newRow("100 down") << 0 << QPoint(0, 100) << QList<QPoint>{{0, -1}} << meta;
    QTest::newRow("120 up") << 0 << QPoint(20, -120) << QList<QPoint>{{0, 1}} << meta;
    // Both axes pass the threshold here, and the vertical one wins.
    QTest::newRow("150 across and down: vertical") << 0 << QPoint(150, 150) << QList<QPoint>{{0, -1}} << meta;
    QTest::newRow("to the right, half turn") << 2 << QPoint(100, 0) << QList<QPoint>{{120, 0}} << metaAlt;
    // The direction is turned with the screen before it is judged: at rotation 1 a stroke to the
    // right counts as down and a stroke down counts as left.
    QTest::newRow("to the right, quarter turn") << 1 << QPoint(100, 0) << QList<QPoint>{{0, -1}} << meta;
    QTest::newRow("down, quarter turn") << 1 << QPoint(0, 100) << QList<QPoint>{{120, 0}} << metaAlt;
    QTest::newRow("down, three quarters") << 3 << QPoint(0, 100) << QList<QPoint>{{-120, 0}} << metaAlt;
}

void TestInputDrivers::swipe()
{
    QFETCH(int, rotation);
    QFETCH(QPoint, stroke);
    QFETCH(QList<QPoint>, wheels);
    QFETCH(int, modifiers);

    VelaWindowServer::setTransformation(rotation);
    QVERIFY(waitForIdle());
    // Cleared again after the rotation, so that events caused by turning the screen are not
    // counted as part of the stroke.
    canvas->inputs.clear();
    const QPoint start(250, 350);
    const QPoint end = start + stroke;
    // Further on after the threshold: still only one swipe.
    const QPoint beyond = wheels.isEmpty() ? end : end + QPoint(stroke.x() > 0 ? 30 : -30, stroke.y() > 0 ? 30 : -30);
    // Press, half way, end, further on, release. For "100 to the right" the pen goes (250, 350),
    // (300, 350), (350, 350), (380, 320): the threshold is reached at the third point. The rows
    // without a swipe stay at their end point, since 30 more pixels would take 99 past the
    // threshold.
    QVERIFY(writeInput("/dev/input/event1", pen(start.x(), start.y(), 1) + pen((start.x() + end.x()) / 2, (start.y() + end.y()) / 2)
                                                + pen(end.x(), end.y()) + pen(beyond.x(), beyond.y())
                                                + pen(beyond.x(), beyond.y(), 0)));
    QTRY_COMPARE(canvas->inputsOf(QEvent::MouseButtonRelease).size(), 1);
    // Turned back before the comparisons, because a failing one leaves the function and the later
    // tests expect an unrotated screen.
    VelaWindowServer::setTransformation(0);

    const QList<Canvas::Input> events = canvas->inputsOf(QEvent::Wheel);
    QList<QPoint> deltas;
    for (const Canvas::Input &in : events) {
        deltas << in.angleDelta;
        QCOMPARE(int(in.modifiers), modifiers);
        // The wheel event is sent while the pen is still down, so it carries the left button.
        QCOMPARE(in.buttons, Qt::MouseButtons(Qt::LeftButton));
    }
    // Comparing whole lists checks the number as well: no wheel event for a short stroke, exactly
    // one for a swipe.
    QCOMPARE(deltas, wheels);
    QCOMPARE(canvas->inputsOf(QEvent::MouseButtonPress).size(), 1);
}

void TestInputDrivers::swipeCancelledByAnotherButton()
{
    // The pen travels 200 pixels to the right, twice the threshold, but the right button goes down
    // before the first move and the stroke no longer counts. The button records have no SYN_REPORT
    // of their own and share that of the pen records behind them.
    QVERIFY(writeInput("/dev/input/event1", pen(250, 350, 1) + Records{record(EV_KEY, BTN_RIGHT, 1)} + pen(300, 350)
                                                + pen(450, 350) + Records{record(EV_KEY, BTN_RIGHT, 0)}
                                                + pen(450, 350, 0)));
    // Two releases: the right button first, then the pen.
    QTRY_COMPARE(canvas->inputsOf(QEvent::MouseButtonRelease).size(), 2);
    QVERIFY(canvas->inputsOf(QEvent::Wheel).isEmpty());
}

void TestInputDrivers::rightButtonAloneIsPlain()
{
    // A second pen handler on an idle node, driven directly.
    auto *penHandler = qobject_cast<VelaMouseHandler *>(VelaMouseDriverPlugin::instance()->create("vela", "/dev/input/event4"));
    QVERIFY(penHandler);
    const int savedPointer = pointerFd;
    // The value 2 is Qt::RightButton. The next call moves 200 pixels with it held, and the state
    // stays Idle because a swipe starts with the left button.
    penHandler->sendSwipe(QPoint(200, 200), 2);
    QCOMPARE(penHandler->swipeState(), int(VelaMouseHandler::Idle));
    penHandler->sendSwipe(QPoint(400, 200), 2);
    QCOMPARE(penHandler->swipeState(), int(VelaMouseHandler::Idle));
    penHandler->sendSwipe(QPoint(400, 200), 0);
    QTRY_COMPARE(canvas->inputsOf(QEvent::MouseButtonRelease).size(), 1);
    QCOMPARE(canvas->inputsOf(QEvent::MouseButtonPress).first().buttons, Qt::MouseButtons(Qt::RightButton));
    QVERIFY(canvas->inputsOf(QEvent::Wheel).isEmpty());
    delete penHandler;
    pointerFd = savedPointer;
}

void TestInputDrivers::penWarnings()
{
    MessageCatcher messages;
    // Pressure and MSC_SCAN are passed over silently; the other three give one warning each, in
    // the order written. The click behind them shows that the handler goes on working and tells
    // when all of them have been handled.
    QVERIFY(writeInput("/dev/input/event1", Records{record(EV_ABS, ABS_PRESSURE, 80), record(EV_MSC, MSC_SCAN, 4),
                                                    record(EV_ABS, 47, 1), record(EV_REL, REL_WHEEL, 1),
                                                    record(EV_SYN, SYN_DROPPED, 0)}
                                                + pen(10, 10, 1) + pen(10, 10, 0)));
    QTRY_COMPARE(canvas->inputsOf(QEvent::MouseButtonRelease).size(), 1);
    const QStringList warnings = messages.messages().filter("unknown mouse event");
    // Type and code are printed in hexadecimal, so code 47 appears as 2f.
    QCOMPARE(warnings, QStringList({"unknown mouse event type=3, code=2f, value=1",
                                    "unknown mouse event type=2, code=8, value=1",
                                    "unknown mouse event type=0, code=3, value=0"}));
}

// An argument counts only when it is itself a device node path in lower case. Anything else, a
// driver prefix included, gives the default node /dev/input/event1.
void TestInputDrivers::penDevicePath_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("node");
    QTest::newRow("a device node") << "/dev/input/event7" << "/dev/input/event7";
    QTest::newRow("nothing") << "" << "/dev/input/event1";
    QTest::newRow("driver prefix") << "vela:/dev/input/event7" << "/dev/input/event1";
    QTest::newRow("upper case") << "/DEV/input/event7" << "/dev/input/event1";
}

void TestInputDrivers::penDevicePath()
{
    QFETCH(QString, argument);
    QFETCH(QString, node);
    QCOMPARE(VelaMouseHandler::devicePath(argument), node);
}

void TestInputDrivers::pointerPlugin()
{
    // Taken before the first handler is built, since a new handler can change the global
    // descriptor that the rest of the program uses.
    const int savedPointer = pointerFd;
    // One plugin serves both kinds of device: "vela" makes the pen handler and "qtouch" the touch
    // handler, again in upper or lower case.
    QCOMPARE(VelaMouseDriverPlugin::instance()->keys(), QStringList({"vela", "qtouch"}));
    QVERIFY(!VelaMouseDriverPlugin::instance()->create("tslib", "/dev/input/event4"));
    VelaPointerHandler *penHandler = VelaMouseDriverPlugin::instance()->create("VELA", "/dev/input/event4");
    QVERIFY(qobject_cast<VelaMouseHandler *>(penHandler));
    QCOMPARE(penHandler->objectName(), QString("Vela Mouse Handler"));
    VelaPointerHandler *touchHandler = VelaMouseDriverPlugin::instance()->create("QTouch", "/dev/input/event3");
    QVERIFY(qobject_cast<VelaTouchHandler *>(touchHandler));
    QCOMPARE(touchHandler->objectName(), QString("Vela Touch Handler"));
    delete penHandler;
    delete touchHandler;

    // A pen device that does not open: no input, a warning.
    MessageCatcher messages;
    VelaMouseHandler missing("/dev/input/event99");
    QCOMPARE(missing.fd(), -1);
    QVERIFY(messages.messages().filter("Cannot open mouse input device '/dev/input/event99'").size() == 1);
    pointerFd = savedPointer;
}

void TestInputDrivers::touchPoints()
{
    // Pressure is reported as a fraction of the panel's range: 51 of 255 is 0.2.
    QVERIFY(writeInput("/dev/input/event2", touch(100, 200, 1, 51)));
    QTRY_COMPARE(canvas->inputsOf(QEvent::TouchBegin).size(), 1);
    const QTouchEvent::TouchPoint begin = canvas->inputsOf(QEvent::TouchBegin).first().points.first();
    QCOMPARE(begin.state(), Qt::TouchPointPressed);
    QCOMPARE(begin.pos().toPoint(), QPoint(100, 200) + calibrated);
    QCOMPARE(begin.pressure(), 51.0 / 255.0);

    // No BTN_TOUCH record, so the point stays down and only moves, under the same id.
    QVERIFY(writeInput("/dev/input/event2", touch(160, 200)));
    QTRY_COMPARE(canvas->inputsOf(QEvent::TouchUpdate).size(), 1);
    const QTouchEvent::TouchPoint moved = canvas->inputsOf(QEvent::TouchUpdate).first().points.first();
    QCOMPARE(moved.id(), begin.id());
    QCOMPARE(moved.state(), Qt::TouchPointMoved);
    QCOMPARE(moved.pos().toPoint(), QPoint(160, 200) + calibrated);

    // The second panel's point joins with its own id.
    QVERIFY(writeInput("/dev/input/event3", touch(400, 500, 1)));
    // The window already has a touch sequence running, so a finger on the other panel arrives as a
    // further TouchUpdate with two points and not as a second TouchBegin.
    QTRY_COMPARE(canvas->inputsOf(QEvent::TouchUpdate).size(), 2);
    const QList<QTouchEvent::TouchPoint> both = canvas->inputsOf(QEvent::TouchUpdate).last().points;
    QCOMPARE(both.size(), 2);
    QCOMPARE(both.at(0).id(), begin.id());
    QVERIFY(both.at(1).id() != begin.id());
    QCOMPARE(both.at(1).state(), Qt::TouchPointPressed);
    QCOMPARE(both.at(1).pos().toPoint(), QPoint(400, 500) + calibrated);

    // The second panel's point is lifted first. That does not end the sequence; TouchEnd comes
    // once the last point is up.
    QVERIFY(writeInput("/dev/input/event3", touch(400, 500, 0)));
    QVERIFY(writeInput("/dev/input/event2", touch(160, 200, 0)));
    QTRY_COMPARE(canvas->inputsOf(QEvent::TouchEnd).size(), 1);
}

void TestInputDrivers::touchScan()
{
    const int savedPointer = pointerFd;
    // Nodes 0 to 6; node 2 is no touch panel; the sixth panel (node 6) is
    // not taken.
    for (int i = 0; i <= 6; ++i)
        QVERIFY(makeInputNode(QString("/dev/scan/touch%1").arg(i), i == 2 ? QStringList() : touchPanelAnswers()));
    {
        // The scan counts up from the number at the end of the name, leaves out nodes that are no
        // touch panel and stops at five. From 0 it takes 0, 1, 3, 4 and 5, so index 2 is touch3
        // and index 4 is touch5.
        VelaTouchHandler handler("/dev/scan/touch0");
        QCOMPARE(handler.deviceCount(), 5);
        QCOMPARE(handler.deviceNode(0), QString("/dev/scan/touch0"));
        QCOMPARE(handler.deviceNode(2), QString("/dev/scan/touch3"));
        QCOMPARE(handler.deviceNode(4), QString("/dev/scan/touch5"));
        QCOMPARE(pointerFd, handler.deviceFd(0));
    }
    // The handler had made its first device the global pointer descriptor, and its destructor
    // resets that to -1.
    QCOMPARE(pointerFd, -1);

    // Starting at node 1: nodes 1, 3, 4, 5, 6.
    {
        VelaTouchHandler handler("/dev/scan/touch1");
        QCOMPARE(handler.deviceCount(), 5);
        QCOMPARE(handler.deviceNode(4), QString("/dev/scan/touch6"));
    }
    // Without a number: that node alone.
    QVERIFY(makeInputNode("/dev/scan/single", touchPanelAnswers()));
    QCOMPARE(VelaTouchHandler("/dev/scan/single").deviceCount(), 1);
    // No node has this exact name, and a name without a number is not taken as the start of a
    // scan, so touch0 and the others are not found.
    QCOMPARE(VelaTouchHandler("/dev/scan/touch").deviceCount(), 0);
    // Nothing there: no device, the pointer descriptor stays.
    pointerFd = savedPointer;
    QCOMPARE(VelaTouchHandler("/dev/scan/none0").deviceCount(), 0);
    QCOMPARE(pointerFd, savedPointer);
}

void TestInputDrivers::touchPressureWithoutRange()
{
    const int savedPointer = pointerFd;
    // Both ends of the pressure range are 10, so there is no span to divide by. The driver then
    // reports the plain distance from the lower end: 15 - 10 = 5.0.
    QVERIFY(makeInputNode("/dev/scan/flat0", {"80204520 0xb", "80404523 0x1000003", "80184558 0 10 10"}));
    VelaTouchHandler handler("/dev/scan/flat0");
    QCOMPARE(handler.deviceCount(), 1);
    QVERIFY(writeInput("/dev/scan/flat0", touch(50, 60, 1, 15)));
    QTRY_COMPARE(canvas->inputsOf(QEvent::TouchBegin).size(), 1);
    QCOMPARE(canvas->inputsOf(QEvent::TouchBegin).first().points.first().pressure(), 5.0);
    // A second press on a point that is pressed changes nothing.
    QVERIFY(writeInput("/dev/scan/flat0", touch(50, 60, 1)));
    QTRY_COMPARE(canvas->inputsOf(QEvent::TouchUpdate).size(), 1);
    QCOMPARE(canvas->inputsOf(QEvent::TouchUpdate).first().points.first().state(), Qt::TouchPointMoved);
    QVERIFY(writeInput("/dev/scan/flat0", touch(50, 60, 0)));
    QTRY_COMPARE(canvas->inputsOf(QEvent::TouchEnd).size(), 1);
    pointerFd = savedPointer;
}

// Extreme pressure ranges and values give a pressure, never an overflow.
void TestInputDrivers::touchPressureExtremes()
{
    const int savedPointer = pointerFd;
    // The range covers all of int, and its span of 4294967295 does not fit in one. INT_MAX has to
    // come out as 1.0 and INT_MIN as 0.0.
    QVERIFY(makeInputNode("/dev/scan/wide0", {"80204520 0xb", "80404523 0x1000003",
                                              "80184558 0 -2147483648 2147483647"}));
    VelaTouchHandler handler("/dev/scan/wide0");
    QCOMPARE(handler.deviceCount(), 1);
    Records r = {record(EV_ABS, ABS_X, 50), record(EV_ABS, ABS_Y, 60), record(EV_ABS, ABS_PRESSURE, INT_MAX),
                 record(EV_KEY, BTN_TOUCH, 1), syn};
    QVERIFY(writeInput("/dev/scan/wide0", r));
    QTRY_COMPARE(canvas->inputsOf(QEvent::TouchBegin).size(), 1);
    QCOMPARE(canvas->inputsOf(QEvent::TouchBegin).first().points.first().pressure(), 1.0);
    // Indexes 2 and 3 are the pressure and BTN_TOUCH records of the list above. Inserting a record
    // before them would change the wrong ones.
    r[2] = record(EV_ABS, ABS_PRESSURE, INT_MIN);
    r[3] = record(EV_KEY, BTN_TOUCH, 0);
    QVERIFY(writeInput("/dev/scan/wide0", r));
    QTRY_COMPARE(canvas->inputsOf(QEvent::TouchEnd).size(), 1);
    QCOMPARE(canvas->inputsOf(QEvent::TouchEnd).first().points.first().pressure(), 0.0);
    pointerFd = savedPointer;
}

// The calibration passed here is the one that calibrated describes; change the two together.
VELA_DRIVER_TEST_MAIN(TestInputDrivers, 16, pointercal)
#include "tst_inputdrivers.moc"
