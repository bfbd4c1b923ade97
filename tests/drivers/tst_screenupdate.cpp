// The e-paper screen driver and the screen update interface on a simulated
// 16-bit panel: what the program draws reaches the panel's memory, and the
// update requests carry the mode and rectangle the driver chose.
#include "drivertest.h"

#include "device/vela.h"
#include "drivers/velascreen.h"

#include <functional>

using namespace DriverTest;

namespace {

// The whole panel, 600 * 800 = 480000 pixels; the thresholds in the tests below are fractions of
// this number.
const QRect screenRect(0, 0, 600, 800);
// An Update lists the mode first, then x, y, width and height.
const Update fullScreenMode0 = {0, 0, 0, 600, 800};

// Filled by recordSleep(), which takes the place of the driver's sleep in entryPoints(). The
// driver holds a plain function pointer, so neither of the two can belong to the test class.
QVector<int> sleeps;
void recordSleep(int ms)
{
    sleeps << ms;
}

} // namespace

// Each test starts from the state init() sets up: automatic mode, ghost control off, a ready panel
// and a white screen. The count of passes is not reset there, so tests that depend on it first ask
// for a full refresh.
class TestScreenUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void automaticMode_data();
    void automaticMode();
    void requestedModes_data();
    void requestedModes();
    void explicitModeWithoutChangeSendsOnePixel();
    void setUpdateModeStoresValues();

    void ghostControlWidensFifteenthPass();
    void ghostControlWidensLargeChangeFromTwelfth();
    void ghostControlCountsWhileOff();
    void penModeIsNeverWidened();
    void penModeKeepsDebounceAndPollsAtOnce();
    void quarterOfTheScreenFromTwelfth_data();
    void quarterOfTheScreenFromTwelfth();
    void refreshSendsWholeScreen();
    void refreshIgnoresOtherValues();

    void outsideScreenSchedulesNothing();
    void sixthChangeNoLongerPostpones();
    void busyPanelIsPolledUntilReady();
    void flushSendsWhileBusy();
    void panelMemoryAndPicture();
    void failedRequestIsOnlyLogged();
    void entryPoints();

private:
    // Runs a change and returns the update requests it caused.
    QList<Update> updatesOf(const std::function<void()> &change);
    // Two small changes that alternate, each a real change.
    void smallChange(int i);
    Canvas *canvas = nullptr;
};

void TestScreenUpdate::initTestCase()
{
    QVERIFY(screenInstance);
    QCOMPARE(activeScreen, screenInstance);
    QVERIFY(activeScreenFd >= 0);
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(600, 800));
    QCOMPARE(screenInstance->layout().depth, 16);

    // The first screen: a black square on white.
    canvas = new Canvas;
    canvas->picture.fill(Qt::white);
    QPainter(&canvas->picture).fillRect(0, 0, 100, 100, Qt::black);
    canvas->showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(canvas));
    // The square covers 0 to 99 and grows by one pixel to the right and downwards. On the other
    // two sides the panel ends, which makes 101 and not 102.
    QTRY_COMPARE(panelUpdates(), QList<Update>({{1, 0, 0, 101, 101}}));
    QCOMPARE(canvas->geometry(), screenRect);
    QCOMPARE(panelPicture().pixelColor(50, 50), QColor(Qt::black));
    QCOMPARE(panelPicture().pixelColor(150, 50), QColor(Qt::white));
    updatesOf([this] { canvas->fillAll(Qt::white); });
}

void TestScreenUpdate::init()
{
    // -2 means that no mode is requested and the driver chooses one itself.
    oneShotUpdateMode = -2;
    defaultUpdateMode = -2;
    ghostControl = 0;   // the ghost tests switch it on themselves
    mode3Pending = 0;
    // Has to come before the wait: while the panel is busy, an update stays pending and the screen
    // does not become idle.
    setPanelReady(true);   // also after a test that failed with a busy panel
    QVERIFY(waitForIdle());
    // Wipes what the last test drew. The requests this causes are not looked at.
    updatesOf([this] { canvas->fillAll(Qt::white); });
}

void TestScreenUpdate::cleanupTestCase()
{
    delete canvas;
    // Switches ghost control back on, which init() had turned off before every test.
    ghostControl = 1;
}

QList<Update> TestScreenUpdate::updatesOf(const std::function<void()> &change)
{
    // Requests are appended to one list, so everything behind this length was caused by the
    // change, provided that the screen was idle before.
    const int before = panelUpdates().size();
    change();
    if (!waitForIdle())
        qWarning("the screen did not become idle");
    return panelUpdates().mid(before);
}

void TestScreenUpdate::smallChange(int i)
{
    // The pattern repeats after four steps: left square black, right square black, left white,
    // right white. From a white screen each step is a real change of 400 pixels, as long as i
    // counts up from a multiple of four.
    canvas->fill(QRect(10 + (i % 2) * 100, 400, 20, 20), (i / 2) % 2 ? Qt::white : Qt::black);
}

void TestScreenUpdate::automaticMode_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QList<Update>>("expected");

    const QColor white(Qt::white), black(Qt::black);
    // Columns and rows 100 to 149 grow to 99 to 150, which is 52.
    QTest::newRow("small dark change: mode 1, box grown by one pixel")
            << white << QRect(100, 100, 50, 50) << black << QList<Update>{{1, 99, 99, 52, 52}};
    QTest::newRow("nothing changed: no request") << white << QRect(100, 100, 50, 50) << white << QList<Update>{};
    // 206 becomes 25 in the five bits of blue, and the pixel stays at grey 15 like white.
    QTest::newRow("another colour of the same grey: no request")
            << white << QRect(100, 100, 50, 50) << QColor(255, 255, 206) << QList<Update>{};
    QTest::newRow("large dark change: mode 0") << white << screenRect << black << QList<Update>{fullScreenMode0};
    QTest::newRow("large white change: mode 1") << black << screenRect << white << QList<Update>{{1, 0, 0, 600, 800}};
    // 600 * 533 = 319800 pixels, just below the 320000 that are two thirds of the panel.
    QTest::newRow("just under two thirds: mode 1")
            << white << QRect(0, 0, 600, 533) << black << QList<Update>{{1, 0, 0, 600, 534}};
    // One more row makes 320400 pixels and crosses the limit.
    QTest::newRow("two thirds, dark: mode 0")
            << white << QRect(0, 0, 600, 534) << black << QList<Update>{{0, 0, 0, 600, 535}};
    QTest::newRow("top-left corner: clipped")
            << white << QRect(0, 0, 10, 10) << black << QList<Update>{{1, 0, 0, 11, 11}};
    // Growth to the left and upwards gives 589 and 789; on the far sides the panel ends at 599 and
    // 799.
    QTest::newRow("bottom-right corner: clipped")
            << white << QRect(590, 790, 10, 10) << black << QList<Update>{{1, 589, 789, 11, 11}};
    QTest::newRow("grey change") << white << QRect(300, 300, 1, 1) << QColor(128, 128, 128)
                                 << QList<Update>{{1, 299, 299, 3, 3}};
}

void TestScreenUpdate::automaticMode()
{
    QFETCH(QColor, background);
    QFETCH(QRect, rect);
    QFETCH(QColor, color);
    QFETCH(QList<Update>, expected);

    // Brings the panel to the row's starting colour; these requests are dropped so that just the
    // change itself is compared.
    updatesOf([&] { canvas->fillAll(background); });
    const QList<Update> updates = updatesOf([&] { canvas->fill(rect, color); });
    QCOMPARE(updates, expected);
    // A pass that sends nothing reports -1, not the mode of the update before it.
    QCOMPARE(screenInstance->lastUpdateMode(), expected.isEmpty() ? -1 : expected.first().first());
}

void TestScreenUpdate::requestedModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("once");
    QTest::addColumn<QList<int>>("sent");   // modes of three small changes in a row

    QTest::newRow("one-shot 0, then automatic") << 0 << true << QList<int>{0, 1, 1};
    QTest::newRow("default 0") << 0 << false << QList<int>{0, 0, 0};
    // The program's mode 4 travels to the panel as 12, while lastUpdateMode() still reports 4.
    QTest::newRow("one-shot 4 goes out as 12") << 4 << true << QList<int>{12, 1, 1};
    QTest::newRow("default 4") << 4 << false << QList<int>{12, 12, 12};
    QTest::newRow("one-shot 5: mode 3 once") << 5 << true << QList<int>{3, 1, 1};
    // Mode 5 is kept as -3 together with the mode3Pending flag. The first update uses the flag up,
    // and those after it go out as 0.
    QTest::newRow("default 5: mode 3, then 0") << 5 << false << QList<int>{3, 0, 0};
    QTest::newRow("other modes pass unchanged") << 7 << true << QList<int>{7, 1, 1};
}

void TestScreenUpdate::requestedModes()
{
    QFETCH(int, mode);
    QFETCH(bool, once);
    QFETCH(QList<int>, sent);

    Vela::setScreenUpdateMode(mode, once);
    QList<int> modes;
    for (int i = 0; i < 3; ++i) {
        // Each change waits for its own update, so the three are not merged into one request.
        const QList<Update> u = updatesOf([&] { smallChange(i); });
        QCOMPARE(u.size(), 1);
        modes << u.first().first();
    }
    // Done before the comparison, which leaves the function when it fails. init() resets the
    // driver's variables but not the mode that Vela::screenUpdateMode() returns.
    Vela::setScreenUpdateMode(-2, false);
    QCOMPARE(modes, sent);
}

void TestScreenUpdate::explicitModeWithoutChangeSendsOnePixel()
{
    Vela::setScreenUpdateMode(1, true);
    // White on white changes no pixel. In automatic mode nothing would be sent, but a requested
    // mode must reach the panel, so the smallest possible rectangle carries it.
    QCOMPARE(updatesOf([this] { canvas->fill(QRect(200, 200, 10, 10), Qt::white); }),
             QList<Update>({{1, 0, 0, 1, 1}}));
}

void TestScreenUpdate::setUpdateModeStoresValues()
{
    // The call returns the value it stored, -3 in place of 5.
    QCOMPARE(VelaScreen_SetUpdateMode(5, 1), -3);
    QCOMPARE(oneShotUpdateMode, -3);
    QCOMPARE(mode3Pending, 1);
    // Nothing is drawn here that would use up the one-shot mode, so it is taken back by hand.
    oneShotUpdateMode = -2;
    mode3Pending = 0;

    Vela::setScreenUpdateMode(5, false);
    QCOMPARE(Vela::screenUpdateMode(), 5);
    // The driver holds the translated -3, whereas Vela::screenUpdateMode() gives back the 5 that
    // was asked for.
    QCOMPARE(defaultUpdateMode, -3);
    Vela::setScreenUpdateMode(1, true);   // one-shot: the stored mode stays
    QCOMPARE(Vela::screenUpdateMode(), 5);
    QCOMPARE(oneShotUpdateMode, 1);
    Vela::setScreenUpdateMode(-2, false);
    oneShotUpdateMode = -2;
    mode3Pending = 0;
    QCOMPARE(Vela::screenUpdateMode(), -2);
}

void TestScreenUpdate::ghostControlWidensFifteenthPass()
{
    Vela::refreshScreen(1);
    // The argument 1 switches ghost control on; without an argument the call sends the whole
    // screen. That full update sets the count to zero, which gives the loop below a known start.
    QCOMPARE(updatesOf([] { Vela::refreshScreen(); }), QList<Update>{fullScreenMode0});
    QCOMPARE(screenInstance->ghostCount(), 0);
    for (int i = 0; i < 14; ++i) {
        const QList<Update> u = updatesOf([&] { smallChange(i); });
        QCOMPARE(u.size(), 1);
        QCOMPARE(u.first().first(), 1);
    }
    QCOMPARE(screenInstance->ghostCount(), 14);
    // Would be a mode-1 update of 22 x 22 pixels, but as the 15th pass it becomes a full one and
    // the count starts again.
    QCOMPARE(updatesOf([this] { smallChange(14); }), QList<Update>{fullScreenMode0});
    QCOMPARE(screenInstance->ghostCount(), 0);
    // A pass that changes nothing counts too, and the 15th is sent widened.
    for (int i = 0; i < 14; ++i)
        updatesOf([&] { smallChange(i); });
    // White on white, so no pixel changes. The loop before it has such a pass too: i = 13 left the
    // right square black, and i = 1 paints it black again. Both must count for this to be the
    // 15th.
    QCOMPARE(updatesOf([this] { canvas->fill(QRect(0, 0, 5, 5), Qt::white); }), QList<Update>{fullScreenMode0});
}

void TestScreenUpdate::ghostControlWidensLargeChangeFromTwelfth()
{
    Vela::refreshScreen(1);
    updatesOf([] { Vela::refreshScreen(); });
    for (int i = 0; i < 10; ++i)
        updatesOf([&] { smallChange(i); });
    // The 11th pass: a mode-1 change of more than a quarter of the pixels
    // is not yet widened.
    QCOMPARE(updatesOf([this] { canvas->fill(QRect(0, 0, 600, 500), Qt::black); }),
             QList<Update>({{1, 0, 0, 600, 501}}));
    QCOMPARE(screenInstance->ghostCount(), 11);
    // The 12th is.
    QCOMPARE(updatesOf([this] { canvas->fill(QRect(0, 0, 600, 500), Qt::white); }),
             QList<Update>{fullScreenMode0});
    // A partial mode-0 update is widened only by the count.
    for (int i = 0; i < 12; ++i)
        updatesOf([&] { smallChange(i); });
    // The 12 passes above put this change on the 13th: late enough for the rule about large
    // changes, too early for the rule about the 15th pass. Mode 0 is exempt from the first one, so
    // the rectangle stays partial.
    Vela::setScreenUpdateMode(0, true);
    QCOMPARE(updatesOf([this] { canvas->fill(QRect(0, 0, 600, 500), Qt::black); }),
             QList<Update>({{0, 0, 0, 600, 501}}));
}

void TestScreenUpdate::ghostControlCountsWhileOff()
{
    Vela::refreshScreen(1);
    updatesOf([] { Vela::refreshScreen(); });
    // Turns ghost control off without sending anything; counting goes on.
    Vela::refreshScreen(0);
    QCOMPARE(ghostControl, 0);
    for (int i = 0; i < 16; ++i) {
        const QList<Update> u = updatesOf([&] { smallChange(i); });
        QCOMPARE(u.size(), 1);
        QCOMPARE(u.first().first(), 1);
    }
    // Past 15 without a full update, because nothing is widened while ghost control is off.
    QCOMPARE(screenInstance->ghostCount(), 16);
    Vela::refreshScreen(1);
    // The count is already over the limit, so the first pass after switching on is widened at
    // once.
    QCOMPARE(updatesOf([this] { smallChange(16); }), QList<Update>{fullScreenMode0});
}

void TestScreenUpdate::penModeIsNeverWidened()
{
    Vela::refreshScreen(1);
    updatesOf([] { Vela::refreshScreen(); });
    // Leaves the count at 14, so the next update would be widened in any other mode.
    for (int i = 0; i < 14; ++i)
        updatesOf([&] { smallChange(i); });
    Vela::setScreenUpdateMode(4, true);
    mode3Pending = 1;   // a pending 3 does not override pen mode
    // The square at 10, 400 grows from 20 to 22 pixels a side and goes out in pen mode at its own
    // size.
    QCOMPARE(updatesOf([this] { smallChange(14); }), QList<Update>({{12, 9, 399, 22, 22}}));
    // Pen mode clears the flag even though it did not use it; otherwise a later update would
    // suddenly go out in mode 3.
    QCOMPARE(mode3Pending, 0);
    QCOMPARE(screenInstance->lastUpdateMode(), 4);
    // The widening was put off, not lost: the next ordinary update takes it over.
    QCOMPARE(updatesOf([this] { smallChange(15); }), QList<Update>{fullScreenMode0});
}

// After a pen update, more drawing does not postpone the update already
// waiting, and a busy panel is asked again at once instead of in 100 ms.
void TestScreenUpdate::penModeKeepsDebounceAndPollsAtOnce()
{
    VelaScreenHelper *helper = screenInstance->helper();
    Vela::setScreenUpdateMode(4, true);
    QCOMPARE(updatesOf([this] { smallChange(0); }).value(0).first(), 12);
    QCOMPARE(screenInstance->lastUpdateMode(), 4);

    // With the panel busy the update cannot leave, so the timer can be watched while more is
    // drawn.
    setPanelReady(false);
    const int before = panelUpdates().size();
    const int starts = helper->starts;
    canvas->fill(QRect(200, 200, 4, 4), Qt::black);
    screenInstance->composeNow();
    // The first change starts the timer. Without the pen update before it, the second one would
    // start it again.
    QCOMPARE(helper->starts - starts, 1);
    canvas->fill(QRect(210, 200, 4, 4), Qt::black);
    screenInstance->composeNow();
    QCOMPARE(helper->starts - starts, 1);   // not postponed
    QTRY_COMPARE(helper->lastInterval, 0);  // busy: asked again at once
    QCOMPARE(panelUpdates().size(), before);
    setPanelReady(true);
    QVERIFY(waitForIdle());
    // Both squares leave in one request: columns 200 to 213 and rows 200 to 203 grow to 199..214
    // and 199..204, which is 16 x 6.
    QCOMPARE(panelUpdates().mid(before), QList<Update>({{1, 199, 199, 16, 6}}));
    // The one-shot pen mode was used up by the first change, so this update was chosen
    // automatically.
    QVERIFY(screenInstance->lastUpdateMode() != 4);
}

// From the 12th pass on, a change of more than a quarter of the screen's
// pixels is widened to the whole screen; exactly a quarter is not.
void TestScreenUpdate::quarterOfTheScreenFromTwelfth_data()
{
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("widened");
    QTest::newRow("exactly a quarter") << 0 << false;
    QTest::newRow("one pixel more") << 1 << true;
}

void TestScreenUpdate::quarterOfTheScreenFromTwelfth()
{
    QFETCH(int, extra);
    QFETCH(bool, widened);
    Vela::refreshScreen(1);
    updatesOf([] { Vela::refreshScreen(); });
    // Eleven passes, so that the change measured below is the 12th.
    for (int i = 0; i < 11; ++i)
        updatesOf([&] { smallChange(i); });
    QCOMPARE(screenInstance->ghostCount(), 11);
    // 600 x 200 pixels are a quarter of 600 x 800 (away from the small
    // changes' corner).
    const QList<Update> u = updatesOf([this, extra] {
        canvas->fill(QRect(0, 0, 600, 200), Qt::black);
        // Both fills happen before the wait and are counted as one pass, with 120000 or 120001
        // changed pixels.
        if (extra)
            canvas->fill(QRect(0, 200, extra, 1), Qt::black);
    });
    if (widened)
        QCOMPARE(u, QList<Update>{fullScreenMode0});
    else
        QCOMPARE(u, QList<Update>({{1, 0, 0, 600, 201}}));
}

void TestScreenUpdate::refreshSendsWholeScreen()
{
    Vela::refreshScreen(1);
    // Brings the count above zero, so that the reset checked below can be seen.
    for (int i = 0; i < 3; ++i)
        updatesOf([&] { smallChange(i); });
    QCOMPARE(updatesOf([] { Vela::refreshScreen(); }), QList<Update>{fullScreenMode0});
    QCOMPARE(screenInstance->ghostCount(), 0);
    // Flushed at once, without waiting for the debounce.
    const int before = panelUpdates().size();
    // -1 is the value for a full refresh. It is only noted here; the flush on the next line sends
    // it before the debounce has passed.
    VelaScreen_Refresh(-1);
    Vela::flushScreen();
    QCOMPARE(panelUpdates().mid(before), QList<Update>{fullScreenMode0});
}

void TestScreenUpdate::refreshIgnoresOtherValues()
{
    DriverTest::MessageCatcher messages;
    for (int value : {2, -5}) {
        VelaScreen_Refresh(value);
        // init() left these values, so an ignored call must neither switch ghost control, request
        // a mode nor plan an update.
        QCOMPARE(ghostControl, 0);
        QCOMPARE(oneShotUpdateMode, -2);
        QVERIFY(!screenInstance->isUpdatePending());
    }
    QVERIFY(messages.messages().isEmpty());
}

void TestScreenUpdate::outsideScreenSchedulesNothing()
{
    // Column 600 is the first one beyond the panel. The second rectangle ends at -11 and misses it
    // on the other side.
    screenInstance->setDirty(QRect(600, 0, 10, 10));
    screenInstance->setDirty(QRect(-20, -20, 10, 10));
    QVERIFY(!screenInstance->isUpdatePending());
}

void TestScreenUpdate::sixthChangeNoLongerPostpones()
{
    VelaScreenHelper *helper = screenInstance->helper();
    const int starts = helper->starts;
    for (int i = 1; i <= 7; ++i) {
        canvas->fill(QRect(10 * i, 10, 5, 5), Qt::black);
        // Composes at once, so that every fill counts as a change of its own and is not merged
        // with the next one.
        screenInstance->composeNow();
        QCOMPARE(helper->changeCount, i);
        QVERIFY(helper->updateTimer.isActive());
        QCOMPARE(helper->lastInterval, 10);
        // Each of the first five restarts the 10 ms; later ones leave it.
        QCOMPARE(helper->starts - starts, qMin(i, 5));
    }
    // Draws nothing; it just waits for the update that is already planned.
    const QList<Update> u = updatesOf([] {});
    // Seven squares from column 10 to 74 and row 10 to 14, grown to 9..75 and 9..15, which is 67 x
    // 7.
    QCOMPARE(u, QList<Update>({{1, 9, 9, 67, 7}}));
    QCOMPARE(helper->changeCount, 0);

    // Under a fixed default mode the update comes on the next pass.
    Vela::setScreenUpdateMode(1, false);
    canvas->fill(QRect(10, 10, 5, 5), Qt::white);
    screenInstance->composeNow();
    // With a fixed mode there is nothing to gain from collecting changes, so the 10 ms are
    // skipped.
    QCOMPARE(helper->lastInterval, 0);
    QCOMPARE(updatesOf([] {}).size(), 1);
    Vela::setScreenUpdateMode(-2, false);
    updatesOf([this] { canvas->fillAll(Qt::white); });
}

void TestScreenUpdate::busyPanelIsPolledUntilReady()
{
    setPanelReady(false);
    const int before = panelUpdates().size();
    canvas->fill(QRect(300, 300, 10, 10), Qt::black);
    // The first try finds the panel busy and plans the next one in 100 ms.
    QTRY_COMPARE(screenInstance->helper()->lastInterval, 100);
    // Long enough for at least two more tries, none of which may send anything.
    QTest::qWait(250);
    QVERIFY(screenInstance->isUpdatePending());
    QCOMPARE(panelUpdates().size(), before);
    setPanelReady(true);
    QVERIFY(waitForIdle());
    // The change was kept while waiting and is sent once, with its own rectangle.
    QCOMPARE(panelUpdates().mid(before), QList<Update>({{1, 299, 299, 12, 12}}));
}

void TestScreenUpdate::flushSendsWhileBusy()
{
    setPanelReady(false);
    const int before = panelUpdates().size();
    canvas->fill(QRect(300, 300, 10, 10), Qt::black);
    VelaScreen_Flush();
    // A flush does not ask whether the panel is ready: the request is there as soon as the call
    // returns.
    QCOMPARE(panelUpdates().mid(before), QList<Update>({{1, 299, 299, 12, 12}}));
    QVERIFY(!screenInstance->isUpdatePending());
    setPanelReady(true);
}

void TestScreenUpdate::panelMemoryAndPicture()
{
    updatesOf([this] {
        canvas->fill(QRect(100, 200, 30, 40), Qt::black);
        canvas->fill(QRect(400, 600, 10, 10), QColor(255, 0, 0));
    });
    for (const QImage &image : {panelMemory(), panelPicture()}) {
        QCOMPARE(image.size(), QSize(600, 800));
        QCOMPARE(image.pixelColor(100, 200), QColor(Qt::black));
        // The last pixel inside, 100 + 30 - 1 and 200 + 40 - 1; the next two checks are just
        // outside on either side.
        QCOMPARE(image.pixelColor(129, 239), QColor(Qt::black));
        QCOMPARE(image.pixelColor(130, 240), QColor(Qt::white));
        QCOMPARE(image.pixelColor(99, 199), QColor(Qt::white));
    }
    // The memory holds the colour; the picture shows the panel's grey.
    QCOMPARE(panelMemory().pixelColor(405, 605), QColor(255, 0, 0));
    // Red is level 5, and each level is worth 17 in an 8-bit grey, so this is 85.
    QCOMPARE(panelPicture().pixelColor(405, 605), QColor(5 * 17, 5 * 17, 5 * 17));
}

void TestScreenUpdate::failedRequestIsOnlyLogged()
{
    // The panel still answers as ready, so the update request is really made, and then fails with
    // error 5.
    root().addNode("/dev/fb0", {"ff00 1", "ff02 E5"});
    DriverTest::MessageCatcher messages;
    const QList<Update> u = updatesOf([this] { canvas->fill(QRect(50, 50, 10, 10), Qt::black); });
    QCOMPARE(u.size(), 1);   // asked once, not repeated
    QVERIFY(messages.contains("VelaScreen::updatePanel error"));
    setPanelReady(true);
    // After the node works again, the next change is sent as usual; the failure left nothing
    // blocked.
    QCOMPARE(updatesOf([this] { canvas->fill(QRect(50, 50, 10, 10), Qt::white); }).size(), 1);
}

void TestScreenUpdate::entryPoints()
{
    // Filled with -1 so that a field the call did not write would show.
    int info[4] = {-1, -1, -1, -1};
    VelaScreen_GetInfo(info);
    QCOMPARE(QList<int>({info[0], info[1], info[2], info[3]}), QList<int>({50, 1, 2, 3}));

    void (*previous)(int) = velaScreenSleep;
    velaScreenSleep = recordSleep;
    // The log is emptied so that the comparison below sees just the requests of these three calls.
    root().writeFile("/dev/fb0.log", QByteArray());

    sleeps.clear();
    VelaScreen_PowerOff();
    VelaScreen_PreDisplay();
    VelaScreen_Command0E();
    // On a ready panel none of the calls waits.
    QCOMPARE(sleeps, QVector<int>());
    QCOMPARE(root().nodeLog("/dev/fb0").filter(QRegularExpression("^0xff(03|d0|0e) ")),
             QStringList({"0xff03 0", "0xffd0 0", "0xff0e 0"}));

    // A panel that stays busy: each waiting entry point gives up after its
    // number of sleeps.
    setPanelReady(false);
    VelaScreen_Wait();
    // 15 sleeps of 500 ms would be 7.5 seconds; they are recorded, not slept.
    QCOMPARE(sleeps, QVector<int>(15, 500));
    sleeps.clear();
    VelaScreen_FlushWait();
    QCOMPARE(sleeps, QVector<int>(10, 500));
    sleeps.clear();
    VelaScreen_PowerOff();
    // Gives up sooner than the other two, after 4 * 250 ms = 1 second.
    QCOMPARE(sleeps, QVector<int>(4, 250));
    // One from the ready panel and one from the busy panel: when the waiting runs out, the
    // power-off request is sent all the same.
    QCOMPARE(root().nodeLog("/dev/fb0").filter(QRegularExpression("^0xff03 ")).size(), 2);

    // Ready, but the power-off request itself fails.
    root().addNode("/dev/fb0", {"ff00 1", "ff03 E5"});
    DriverTest::MessageCatcher messages;
    VelaScreen_PowerOff();
    QVERIFY(messages.contains("VelaScreen_PowerOff failed"));

    setPanelReady(true);
    // The real sleep has to come back, as the pointer is shared by the whole driver.
    velaScreenSleep = previous;
}

VELA_DRIVER_TEST_MAIN(TestScreenUpdate, 16)
#include "tst_screenupdate.moc"
