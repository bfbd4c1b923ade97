/*
 * Opens the orientation, power saving, screen saver and language pages and checks the row they
 * show for a stored setting, what a choice stores, and which signals follow. Most tests store a
 * value, push a page onto a StackManager, select a row or send a key, and wait for the stack to
 * empty, since closing finishes in the event loop. Settings and power state are shared by the
 * whole program, so init() resets them before each test. A language choice also ends the running
 * event loop, which is caught by its exit code.
 */
#include "power/velapowersaver.h"
#include "power/velapowerstate.h"
#include "services/qmusicutil.h"
#include "settings/qitemlist.h"
#include "settings/qsettinglanguagelist.h"
#include "settings/qsettinglistdelegate.h"
#include "settings/qsettingorientation.h"
#include "settings/qsettingpageheader.h"
#include "settings/qsettingpowersaving.h"
#include "settings/qsettingscreensaver.h"
#include "settingsfixture.h"
#include "widgets/velapageslider.h"

#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Delivers the key straight to the widget, whatever has the focus, and returns after it was
// handled. sendEvent() does not delete the event, so one on the stack will do; no release follows.
void press(QWidget *w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The current row of a choice page, -1 when none is shown as chosen.
int chosenRow(QListView *view, QSettingListDelegate *delegate)
{
    // Both are checked because the view can hold a current index that the delegate is told not to
    // draw as chosen.
    if (!delegate->showSelection() || !view->currentIndex().isValid())
        return -1;
    return view->currentIndex().row();
}

// Runs the program's event loop until something ends it; its exit code
// (99 when nothing did).
int runUntilExit()
{
    // Local to this call, so a guard that has not fired is gone on return and cannot end a later
    // loop. It bounds the wait to 30 seconds.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(30000);
    return QCoreApplication::exec();
}
}

class TestSettingPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void orientationRow_data();
    void orientationRow();
    void orientationChoiceAppliesOnClose();
    void orientationBackReapplies();
    void powerSaving_data();
    void powerSaving();
    void screenSaverRows_data();
    void screenSaverRows();
    void screenSaverSwitch();
    void languageRow_data();
    void languageRow();
    void languageCurrentRowOnlyCloses();
    void languageChoiceEndsTheProgram_data();
    void languageChoiceEndsTheProgram();
    void languagePaging();

private:
    KitRoot kit;
};

// QtTest calls this before each test function and again for each data row, so a row always starts
// with these keys absent.
void TestSettingPages::init()
{
    QSettings *s = Vela::settings();
    for (const char *key : {"setting/orientation", "setting/op_mode/on", "setting/screensaver/on",
                            "setting/screensaver/t_screensaver", "setting/language"})
        s->remove(QLatin1String(key));
    velaPowerStateReset();
    // Shortens the wait before a language choice ends the program.
    QSettingLanguageList::setQuitDelay(1);
}

void TestSettingPages::orientationRow_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("row");
    // A missing or unknown value falls back to row 1, the same as "portrait".
    QTest::newRow("missing") << QVariant() << 1;
    QTest::newRow("auto") << QVariant("auto") << 0;
    QTest::newRow("portrait") << QVariant("portrait") << 1;
    QTest::newRow("landscape") << QVariant("landscape") << 2;
    QTest::newRow("unknown") << QVariant("sideways") << 1;
}

void TestSettingPages::orientationRow()
{
    QFETCH(QVariant, stored);
    QFETCH(int, row);
    if (stored.isValid())
        KitRoot::set(QStringLiteral("setting/orientation"), stored);
    // Needs no StackManager, as only the row chosen at construction is read.
    QSettingOrientation page;
    QCOMPARE(chosenRow(page.listView(), page.delegate()), row);
}

void TestSettingPages::orientationChoiceAppliesOnClose()
{
    StackManager manager;
    auto *page = new QSettingOrientation;
    manager.pushForm(page);
    QCOMPARE(manager.lastTitle(), QStringLiteral("Orientation"));
    QVERIFY(manager.menu->isHidden());
    // Attached after the page is pushed, so signals emitted while it opened are not counted.
    QSignalSpy tilt(Vela::device(), &Vela::tiltStateChanged);
    // Row 2 is landscape. The value is stored at once, but the tilt signal is held back until the
    // page closes; the empty spy just below checks that order.
    page->settingItemSelect(page->listView()->model()->index(2, 0));
    QCOMPARE(KitRoot::value(QStringLiteral("setting/orientation")).toString(), QStringLiteral("landscape"));
    QVERIFY(tilt.isEmpty());
    QTRY_VERIFY(manager.stack.isEmpty());
    QCOMPARE(tilt.count(), 1);
    // The argument is 1 for landscape; the test for Back expects 0 for portrait.
    QCOMPARE(tilt.at(0).at(0).toInt(), 1);
}

void TestSettingPages::orientationBackReapplies()
{
    KitRoot::set(QStringLiteral("setting/orientation"), QStringLiteral("portrait"));
    StackManager manager;
    auto *page = new QSettingOrientation;
    manager.pushForm(page);
    QSignalSpy recover(page, &QSettingOrientation::recoverTitle);
    QSignalSpy tilt(Vela::device(), &Vela::tiltStateChanged);
    press(page, Qt::Key_Back);
    QCOMPARE(recover.count(), 1);
    QTRY_VERIFY(manager.stack.isEmpty());
    // Leaving with Back emits the tilt signal too, although no row was chosen and the stored value
    // is unchanged.
    QCOMPARE(tilt.count(), 1);
    QCOMPARE(tilt.at(0).at(0).toInt(), 0);
    QCOMPARE(KitRoot::value(QStringLiteral("setting/orientation")).toString(), QStringLiteral("portrait"));
}

void TestSettingPages::powerSaving_data()
{
    QTest::addColumn<bool>("storedOn");
    QTest::addColumn<int>("tap");
    QTest::newRow("off, tap On") << false << 0;
    QTest::newRow("on, tap Off") << true << 1;
    // A tap on the row already chosen is handled like a change: the value is stored and the signal
    // is emitted once.
    QTest::newRow("on, tap On") << true << 0;
}

// The row of the stored switch; a tap stores it, and the op-mode layer
// sees the token.
void TestSettingPages::powerSaving()
{
    QFETCH(bool, storedOn);
    QFETCH(int, tap);
    KitRoot::set(QStringLiteral("setting/op_mode/on"), storedOn);
    opModeAllowed = true;    // the screen allows op mode
    StackManager manager;
    auto *page = new QSettingPowerSaving;
    manager.pushForm(page);
    QCOMPARE(manager.lastTitle(), QStringLiteral("Power Saving"));
    // Row 0 is On and row 1 is Off, which is also why a tap on row 0 below counts as switching on.
    QCOMPARE(chosenRow(page->listView(), page->delegate()), storedOn ? 0 : 1);

    // Attached after the push and before the tap, so that exactly the one emission caused by the
    // tap is counted.
    QSignalSpy opmode(Vela::device(), &Vela::opmodeStateChanged);
    QSignalSpy recover(page, &QSettingPowerSaving::recoverTitle);
    page->settingItemSelect(page->listView()->model()->index(tap, 0));
    const bool on = tap == 0;
    QCOMPARE(KitRoot::value(QStringLiteral("setting/op_mode/on")).toBool(), on);
    QCOMPARE(opModeEnabled, on);
    QCOMPARE(opmode.count(), 1);
    QCOMPARE(opmode.at(0).at(0).toBool(), on);
    QCOMPARE(recover.count(), 1);
    QTRY_VERIFY(manager.stack.isEmpty());
}

void TestSettingPages::screenSaverRows_data()
{
    QTest::addColumn<QVariant>("delay");
    QTest::addColumn<int>("row");
    QTest::newRow("never stored") << QVariant() << -1;
    // Delays are stored in milliseconds: 5 minutes are 5 * 60 * 1000 = 300000.
    QTest::newRow("5 minutes") << QVariant(300000) << 0;
    QTest::newRow("10 minutes") << QVariant(600000) << 1;
    QTest::newRow("30 minutes") << QVariant(1800000) << 2;
    // Two minutes is a valid delay, but no row offers it, so no row is shown as chosen, just as
    // for text that is not a number.
    QTest::newRow("other") << QVariant(120000) << -1;
    QTest::newRow("not a number") << QVariant("soon") << -1;
}

void TestSettingPages::screenSaverRows()
{
    QFETCH(QVariant, delay);
    QFETCH(int, row);
    if (delay.isValid())
        KitRoot::set(QStringLiteral("setting/screensaver/t_screensaver"), delay);
    // With the switch off the list would be disabled and its rows grayed.
    KitRoot::set(QStringLiteral("setting/screensaver/on"), true);
    StackManager manager;
    auto *page = new QSettingScreenSaver;
    manager.pushForm(page);
    QCOMPARE(manager.lastTitle(), QStringLiteral("Screen Saver"));
    QCOMPARE(chosenRow(page->listView(), page->delegate()), row);

    // Tapping "10 minutes" stores it and closes the page.
    QSignalSpy recover(page, &QSettingScreenSaver::recoverTitle);
    page->settingItemSelect(page->listView()->model()->index(1, 0));
    QCOMPARE(KitRoot::value(QStringLiteral("setting/screensaver/t_screensaver")).toInt(), 600000);
    QTRY_VERIFY(manager.stack.isEmpty());
    QCOMPARE(recover.count(), 1);
    // The power saver counts in seconds, so the stored 600000 milliseconds come back as 600.
    QCOMPARE(VelaPowerSaver::screenSaverInterval(), 600);
}

void TestSettingPages::screenSaverSwitch()
{
    // Opening stores the switch as read: false when it was missing.
    StackManager manager;
    auto *page = new QSettingScreenSaver;
    manager.pushForm(page);
    // Compares the QVariant itself, as toBool() would give false for a missing key too and could
    // not show that opening the page stored it.
    QCOMPARE(KitRoot::value(QStringLiteral("setting/screensaver/on")), QVariant(false));
    QVERIFY(page->delegate()->isGrayed());
    QVERIFY(!page->listView()->isEnabled());
    QVERIFY(page->header()->button(QStringLiteral("OFF"))->styleSheet().contains(QLatin1String("_off_nor")));

    // A tap on a grayed row does nothing.
    const QRect r = page->listView()->visualRect(page->listView()->model()->index(0, 0));
    // A real mouse event is needed here: calling settingItemSelect() directly would go past the
    // disabled view. visualRect() gives viewport coordinates, hence the viewport as target.
    QTest::mouseClick(page->listView()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QVERIFY(!KitRoot::value(QStringLiteral("setting/screensaver/t_screensaver")).isValid());

    page->header()->button(QStringLiteral("ON"))->click();
    QCOMPARE(KitRoot::value(QStringLiteral("setting/screensaver/on")).toBool(), true);
    QVERIFY(!page->delegate()->isGrayed());
    QVERIFY(page->listView()->isEnabled());
    QVERIFY(page->header()->button(QStringLiteral("ON"))->styleSheet().contains(QLatin1String("_on_nor")));
    // Switching on must not close the page, unlike tapping a delay.
    QVERIFY(manager.stack.contains(page));

    // OFF, then Back: the screen saver stays off.
    page->header()->button(QStringLiteral("OFF"))->click();
    press(page, Qt::Key_Back);
    QTRY_VERIFY(manager.stack.isEmpty());
    QCOMPARE(KitRoot::value(QStringLiteral("setting/screensaver/on")).toBool(), false);
    // An interval of 0 stands for a screen saver that is off.
    QCOMPARE(VelaPowerSaver::screenSaverInterval(), 0);
}

void TestSettingPages::languageRow_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("id");
    QTest::newRow("missing") << QVariant() << 0;
    QTest::newRow("en") << QVariant("en") << 0;
    QTest::newRow("de") << QVariant("de") << 9;
    QTest::newRow("uk") << QVariant("uk") << 23;
    QTest::newRow("ru") << QVariant("ru") << 1;
    // A code the list does not know falls back to id 0, the same as English.
    QTest::newRow("pt unknown") << QVariant("pt") << 0;
    QTest::newRow("zh_CN") << QVariant("zh_CN") << 24;
    QTest::newRow("zh_TW") << QVariant("zh_TW") << 25;
    // The negative ids mark languages that are recognised but have no row in the list, so no row
    // becomes current for them.
    QTest::newRow("ja") << QVariant("ja") << -1;
    QTest::newRow("no") << QVariant("no") << -2;
    QTest::newRow("th") << QVariant("th") << -3;
    QTest::newRow("ko") << QVariant("ko") << -4;
}

void TestSettingPages::languageRow()
{
    QFETCH(QVariant, stored);
    QFETCH(int, id);
    if (stored.isValid())
        KitRoot::set(QStringLiteral("setting/language"), stored);
    QSettingLanguageList page;
    QCOMPARE(page.currentLanguageId(), id);
    QListView *view = page.list()->view();
    QCOMPARE(view->currentIndex().isValid() ? view->currentIndex().row() : -1, id < 0 ? -1 : id);
    // The list opens on its first page even if the current language is further down, as row 25 is
    // for zh_TW.
    QCOMPARE(page.list()->page(), 0);
    QCOMPARE(view->model()->rowCount(), 26);
    QCOMPARE(view->model()->index(24, 0).data().toString(), QStringLiteral("简体中文"));
    QCOMPARE(view->model()->index(25, 0).data().toString(), QStringLiteral("繁體中文"));
}

void TestSettingPages::languageCurrentRowOnlyCloses()
{
    KitRoot::set(QStringLiteral("setting/language"), QStringLiteral("pt"));
    StackManager manager;
    auto *page = new QSettingLanguageList;
    manager.pushForm(page);
    QCOMPARE(manager.lastTitle(), QStringLiteral("Language"));
    QSignalSpy restore(page, &QSettingLanguageList::restoreBegin);
    // With "pt" stored, row 0 is already the current one. Tapping it closes the page without a
    // restart and without replacing "pt" by "en".
    page->settingItemSelect(page->list()->view()->model()->index(0, 0));
    QTRY_VERIFY(manager.stack.isEmpty());
    QCOMPARE(restore.count(), 0);
    QCOMPARE(KitRoot::value(QStringLiteral("setting/language")).toString(), QStringLiteral("pt"));
}

void TestSettingPages::languageChoiceEndsTheProgram_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("code");
    // The states are 0 for stopped, 1 for playing and 2 for paused. Playing music is stopped by
    // the choice, whereas paused music stays paused.
    QTest::addColumn<int>("music");      // state before, after the choice
    QTest::addColumn<int>("musicAfter");
    QTest::newRow("German, music playing") << "en" << 9 << "de" << 1 << 0;
    QTest::newRow("German, music paused") << "en" << 9 << "de" << 2 << 2;
    QTest::newRow("English from zh_TW") << "zh_TW" << 0 << "en" << 0 << 0;
    QTest::newRow("zh_TW from English") << "en" << 25 << "zh_TW" << 0 << 0;
    QTest::newRow("zh_CN from zh_TW") << "zh_TW" << 24 << "zh_CN" << 0 << 0;
    QTest::newRow("Ukrainian from ko") << "ko" << 23 << "uk" << 0 << 0;
}

void TestSettingPages::languageChoiceEndsTheProgram()
{
    QFETCH(QString, stored);
    QFETCH(int, row);
    QFETCH(QString, code);
    QFETCH(int, music);
    QFETCH(int, musicAfter);
    KitRoot::set(QStringLiteral("setting/language"), stored);
    // A decoder that plays until it is stopped.
    kit.root.addNode(QStringLiteral("/dev/audio_cmd"), {QStringLiteral("7 0")});
    kit.root.addProgram(QStringLiteral("/vexa/bin/amixer"));
    kit.root.addProgram(QStringLiteral("/usr/local/astrel/bin/madplay"), QStringLiteral("exec sleep 60"));
    // Replaces the player's pause after the mixer call by nothing, which saves waiting.
    QMusicUtil::environment().pauseAfterMixer = [] {};
    QMusicUtil *player = QMusicUtil::getInstance();
    // The player is a singleton that outlives a data row, so it is stopped here before the
    // playlist is set and again at the end.
    player->stop();
    player->SetPlayList({QStringLiteral("/home/audio/a.mp3")});
    if (music >= 1)
        player->play(0);
    // Pausing needs music that is playing, so a row with state 2 has also gone through play()
    // above.
    if (music == 2)
        player->pause();

    StackManager manager;
    auto *page = new QSettingLanguageList;
    manager.pushForm(page);
    QSignalSpy restore(page, &QSettingLanguageList::restoreBegin);
    page->settingItemSelect(page->list()->view()->model()->index(row, 0));
    // The code is stored and the wait message sent before settingItemSelect() returns; only the
    // exit comes later, from the event loop.
    QCOMPARE(KitRoot::value(QStringLiteral("setting/language")).toString(), code);
    QCOMPARE(restore.count(), 1);
    QCOMPARE(restore.at(0).at(0).toString(), QStringLiteral("Please wait..."));
    // 0 means the page ended the program by itself; 99 would mean that the guard had to.
    QCOMPARE(runUntilExit(), 0);
    QCOMPARE(player->getState(), musicAfter);
    player->stop();
}

void TestSettingPages::languagePaging()
{
    KitRoot::set(QStringLiteral("setting/language"), QStringLiteral("uk"));
    StackManager manager;
    auto *page = new QSettingLanguageList;
    manager.pushForm(page);
    auto *bar = page->findChild<VelaPageSlider *>(QStringLiteral("pageField"));
    // Retried because the page count is settled only once the list has been laid out: 26 rows at
    // 10 a page make 3 pages.
    QTRY_COMPARE(bar->text(), QStringLiteral("1 of 3"));
    QCOMPARE(page->list()->rowsPerPage(), 10);
    // On the first page Page Up changes nothing; the last Page Down below is ignored in the same
    // way on the third page.
    press(page, Qt::Key_PageUp);
    QCOMPARE(bar->text(), QStringLiteral("1 of 3"));
    press(page, Qt::Key_PageDown);
    press(page, Qt::Key_PageDown);
    QCOMPARE(bar->text(), QStringLiteral("3 of 3"));
    // Lets the pending scroll take place before the top row is read. The third page starts at row
    // 2 * 10 = 20 although only six rows are left for it.
    QApplication::processEvents();
    QCOMPARE(page->list()->topRow(), 20);
    press(page, Qt::Key_PageDown);
    QCOMPARE(bar->text(), QStringLiteral("3 of 3"));
}

QTEST_MAIN(TestSettingPages)
#include "tst_settingpages.moc"
