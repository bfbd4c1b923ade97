// The push button that acts on press and the bottom menu bar: commands per
// tab, the rows and the toggle, the question before leaving the browser.
#include "kitfixture.h"

#include "widgets/velabutton.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/velamenu.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QSignalSpy>
#include <QtTest>

// Presses the tabs of a VelaMenu in a 600 by 800 window and checks the commands it signals, the
// tab left checked and the place of its panel. QTest runs init() before each test and each data
// row and cleanup() after it, so a fresh menu and the same three wifi settings stand at the start.
// Most checks go through pressTab(), which sends a real press and release. Where the menu is to
// ask before leaving the browser, the answer has to be registered with whenShown() before the
// press, because the press does not return until the question is closed. The first three tests
// exercise a VelaButton alone, without the menu.
class TestMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonActsOnPress();
    void buttonRefusedPress();
    void buttonNeverDrawnDown();

    void tabCommands_data();
    void tabCommands();
    void blankTabHasNoCommand();
    void triggerOutsideTheTabs();
    void toggleUnfoldsAndBottomRowComesUp();
    void panelFollowsVisibilityAndWindow();

    void browserAsks_data();
    void browserAsks();
    void browserInternetDoesNotAsk();
    void powerKeyCancelsQuestion();
    void closeWifiWithRadioOff();

private:
    // Looks the tab up by name, so it serves the toggle and the blank tabs too.
    void pressTab(const QString &name);

    // Lives as long as the test object: in place before the first init() and still there after the
    // last cleanup().
    KitRoot kit;
    // Owns the menu as its parent. Both pointers are valid only between init() and cleanup().
    QWidget *window = nullptr;
    VelaMenu *menu = nullptr;
};

void TestMenu::init()
{
    // The settings outlive the window, and browserAsks() and others turn them on. Resetting them
    // here keeps a later test from starting with a browser or a radio it did not ask for.
    KitRoot::set(QStringLiteral("setting/wifi/WebViewExist"), false);
    KitRoot::set(QStringLiteral("setting/wifi/power_on"), false);
    KitRoot::set(QStringLiteral("setting/wifi/wifion"), false);
    window = new QWidget;
    window->resize(600, 800);
    menu = new VelaMenu(window);
    // The strip along the bottom edge: 708 + 92 = 800, the height of the window.
    menu->setGeometry(0, 708, 600, 92);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestMenu::cleanup()
{
    // Deletes the menu as well, since it is a child of the window. The pointers are cleared so
    // that a stale one is not used by the next test.
    delete window;
    window = nullptr;
    menu = nullptr;
}

void TestMenu::pressTab(const QString &name)
{
    VelaButton *b = menu->tab(name);
    // QVERIFY returns from this helper alone. The test is marked as failed, but its caller goes on
    // with the next line.
    QVERIFY(b);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The release completes the click, so that a tab acting on both press and release would show
    // up as two commands.
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
}

void TestMenu::buttonActsOnPress()
{
    VelaButton b(QStringLiteral("x"), nullptr);
    b.resize(80, 40);
    // Without focus the button cannot take the keys away from the page the user is reading.
    QCOMPARE(b.focusPolicy(), Qt::NoFocus);
    QSignalSpy pressed(&b, &QPushButton::pressed);
    QSignalSpy clicked(&b, &QPushButton::clicked);
    QSignalSpy asked(&b, &VelaButton::requestState);
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(asked.count(), 1);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 1);
    // The button is already up again while the mouse is still held, so the later release has
    // nothing to finish and adds no second click.
    QVERIFY(!b.isDown());
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);

    // Other buttons do nothing.
    QTest::mousePress(&b, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(pressed.count(), 1);
}

void TestMenu::buttonRefusedPress()
{
    VelaButton b(QStringLiteral("x"), nullptr);
    b.resize(80, 40);
    QSignalSpy clicked(&b, &QPushButton::clicked);
    QSignalSpy pressed(&b, &QPushButton::pressed);
    // The refusal has to arrive during the press. The connection is a direct one within one
    // thread, so updateState(false) runs inside the emission of requestState, before the button
    // decides whether to send pressed and clicked.
    auto refuse = connect(&b, &VelaButton::requestState, &b, [&b]() { b.updateState(false); });
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(b.isArmed());   // the next press starts armed again
    disconnect(refuse);
    // A refusal answered outside a press does not hold over to the next one.
    b.updateState(false);
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
}

void TestMenu::buttonNeverDrawnDown()
{
    VelaButton b(QStringLiteral("x"), nullptr);
    // White against black makes the two states differ in every background pixel, so a button
    // painted as pressed could not pass the image comparison below.
    b.setStyleSheet(QStringLiteral("QPushButton { background: white; } QPushButton:pressed { background: black; }"));
    b.resize(80, 40);
    const QImage up = b.grab().toImage();
    b.setDown(true);
    // A move has no button of its own, hence NoButton, but reports the left one as held, which
    // makes it a drag. sendEvent() delivers it before returning, so isDown() can be read on the
    // next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&b, &move);
    QVERIFY(!b.isDown());   // dragging sets it up
    // This time the down state stays set while the button is painted, and the picture must still
    // equal the one taken when it was up.
    b.setDown(true);
    QCOMPARE(b.grab().toImage(), up);
}

void TestMenu::tabCommands_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("command");
    // True for tabs in the second row, which is folded away at the start and has to be brought up
    // before it can be pressed.
    QTest::addColumn<bool>("unfoldFirst");
    QTest::newRow("book list") << "bookListTab" << 2 << false;
    QTest::newRow("marks") << "markTab" << 3 << false;
    QTest::newRow("image") << "imageTab" << 4 << false;
    QTest::newRow("audio") << "audioTab" << 5 << false;
    QTest::newRow("internet") << "internetTab" << 6 << false;
    QTest::newRow("settings") << "settingTab" << 7 << true;
    QTest::newRow("file manager") << "fileManagerTab" << 10 << true;
}

void TestMenu::tabCommands()
{
    QFETCH(QString, tab);
    QFETCH(int, command);
    QFETCH(bool, unfoldFirst);
    QSignalSpy commands(menu, &VelaMenu::commandTriggerred);
    // The state right after construction: the book list is current although no command was sent
    // for it.
    QVERIFY(menu->tab(QStringLiteral("bookListTab"))->isChecked());
    if (unfoldFirst) {
        menu->toggleFullMenu();
        QVERIFY(menu->tab(tab)->isVisible());
    }
    pressTab(tab);
    QCOMPARE(commands.count(), 1);
    QCOMPARE(commands.at(0).at(0).toInt(), command);
    QVERIFY(menu->tab(tab)->isChecked());
    QCOMPARE(menu->buttonGroup()->checkedId(), command);
    QVERIFY(!menu->isExpanded());
    // Commands 2 to 6 belong to row 0 and higher ones to row 1: audio with 5 gives mode 0,
    // settings with 7 and file manager with 10 give mode 1.
    QCOMPARE(menu->gridMode(), command <= 6 ? 0 : 1);
    QCOMPARE(menu->panel()->height(), 92);
    // The folded panel stands on the bottom edge of the window, at 708.
    QCOMPARE(menu->panel()->y(), 800 - 92);
    // The pressed tab's row is the one shown, the tab over its whole cell.
    QVERIFY(menu->tab(tab)->isVisible());
    QCOMPARE(menu->tab(tab)->height(), 92);
    QVERIFY(menu->tab(tab)->width() >= 108);
    // childAt() returns the topmost child at a point. 54 is half of the 108 pixels the tab has at
    // least, so the point lies inside it, and 2 is just below the upper edge. Another widget lying
    // over the tab there would be returned instead.
    QWidget *top = menu->panel()->childAt(menu->tab(tab)->geometry().left() + 54, 2);
    QCOMPARE(top, static_cast<QWidget *>(menu->tab(tab)));

    // Pressing the current tab again keeps it current and asks again.
    pressTab(tab);
    QCOMPARE(commands.count(), 2);
    QVERIFY(menu->tab(tab)->isChecked());
}

void TestMenu::blankTabHasNoCommand()
{
    QSignalSpy commands(menu, &VelaMenu::commandTriggerred);
    menu->toggleFullMenu();
    // The panel was unfolded by hand here and a blank tab does not fold it, unlike a tab with a
    // command.
    pressTab(QStringLiteral("blankTab3"));
    QCOMPARE(commands.count(), 0);
    QVERIFY(menu->isExpanded());   // the panel stays as it was
    QVERIFY(menu->tab(QStringLiteral("bookListTab"))->isChecked());
}

void TestMenu::triggerOutsideTheTabs()
{
    QSignalSpy commands(menu, &VelaMenu::commandTriggerred);
    // No tab has command 11, so the signal goes out while the checked tab stays the same. The row
    // still follows the number: above 6 means row 1, and the book list tab disappears although it
    // is the checked one.
    menu->triggerCommand(11);
    QCOMPARE(commands.count(), 1);
    QCOMPARE(commands.at(0).at(0).toInt(), 11);
    QVERIFY(menu->tab(QStringLiteral("bookListTab"))->isChecked());
    QCOMPARE(menu->gridMode(), 1);
    QVERIFY(menu->tab(QStringLiteral("settingTab"))->isVisible());
    QVERIFY(!menu->tab(QStringLiteral("bookListTab"))->isVisible());

    // tabChanged moves the current tab without a command.
    menu->tabChanged(5);
    QCOMPARE(commands.count(), 1);
    QVERIFY(menu->tab(QStringLiteral("audioTab"))->isChecked());
    QCOMPARE(menu->gridMode(), 0);
}

void TestMenu::toggleUnfoldsAndBottomRowComesUp()
{
    QSignalSpy commands(menu, &VelaMenu::commandTriggerred);
    pressTab(QStringLiteral("nextButton"));
    QCOMPARE(commands.count(), 0);
    QVERIFY(menu->isExpanded());
    // Two rows of 92. The panel grows upwards, from 708 to 616, and keeps its lower edge on that
    // of the window.
    QCOMPARE(menu->panel()->height(), 184);
    QCOMPARE(menu->panel()->y(), 800 - 184);
    QApplication::processEvents();
    // Qt puts layout work off until its event is handled. Activating the layout sets the positions
    // now, otherwise y() could still give the folded ones.
    menu->panel()->layout()->activate();
    VelaButton *book = menu->tab(QStringLiteral("bookListTab"));
    VelaButton *setting = menu->tab(QStringLiteral("settingTab"));
    QVERIFY(setting->isVisible());
    QVERIFY(book->y() < setting->y());   // the current row on top

    pressTab(QStringLiteral("settingTab"));
    QCOMPARE(commands.count(), 1);
    QVERIFY(!menu->isExpanded());
    QCOMPARE(menu->panel()->height(), 92);
    menu->panel()->layout()->activate();
    // The folded panel has room for one row, so the settings row must move to the top of it. Left
    // at its unfolded place it would lie below the visible part.
    QCOMPARE(setting->y(), 0);
    QVERIFY(!book->isVisible());

    // The toggle folds again.
    pressTab(QStringLiteral("nextButton"));
    QVERIFY(menu->isExpanded());
    pressTab(QStringLiteral("nextButton"));
    QVERIFY(!menu->isExpanded());
}

void TestMenu::panelFollowsVisibilityAndWindow()
{
    // Hiding the menu has to take the panel along, and showing it must bring the panel back
    // unfolded and not reset to one row.
    menu->expand();
    menu->hide();
    QVERIFY(!menu->panel()->isVisible());
    menu->show();
    QVERIFY(menu->panel()->isVisible());
    QVERIFY(menu->isExpanded());
    QCOMPARE(menu->panel()->geometry(), QRect(0, 800 - 184, 600, 184));

    // Only the window is resized; the menu is not moved and no events are processed. The panel has
    // to follow during the resize itself, to 416.
    window->resize(600, 600);
    QCOMPARE(menu->panel()->y(), 600 - 184);
}

void TestMenu::browserAsks_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("command");   // -1: none
    QTest::newRow("image, declined") << "imageTab" << false << -1;
    QTest::newRow("image, confirmed") << "imageTab" << true << 4;
    // This tab is confirmed and still gives no command: the browser is left, but there is no
    // screen to go to.
    QTest::newRow("blank, confirmed") << "blankTab1" << true << -1;
    QTest::newRow("marks, declined") << "markTab" << false << -1;
}

void TestMenu::browserAsks()
{
    QFETCH(QString, tab);
    QFETCH(bool, confirm);
    QFETCH(int, command);
    // The first setting makes the menu ask. The other two describe a radio that is on, so that
    // switching it off can be seen.
    KitRoot::set(QStringLiteral("setting/wifi/WebViewExist"), true);
    KitRoot::set(QStringLiteral("setting/wifi/power_on"), true);
    KitRoot::set(QStringLiteral("setting/wifi/wifion"), true);
    QSignalSpy commands(menu, &VelaMenu::commandTriggerred);
    QSignalSpy antenna(Vela::device(), &Vela::antennaStateChanged);
    // The new screen comes first, the radio goes off afterwards.
    bool radioOnAtCommand = false;
    // Reads the radio setting at the very moment the command goes out, which shows the order of
    // the two steps and not just their final result.
    connect(menu, &VelaMenu::commandTriggerred, this, [&radioOnAtCommand]() {
        radioOnAtCommand = KitRoot::value(QStringLiteral("setting/wifi/power_on")).toBool();
    });
    if (tab.startsWith(QLatin1String("blank")))
        menu->expand();

    QString question;
    // Runs while pressTab() is still waiting in the question, so the locals captured by reference
    // are alive. The text is copied before the answer closes the dialog.
    whenShown<VelaConfirmDialog>([&](VelaConfirmDialog *d) {
        question = d->text();
        confirm ? d->goOk() : d->goCancel();
    });
    pressTab(tab);
    // Also proves that the question came up at all, as the string would be empty otherwise.
    QCOMPARE(question, QStringLiteral("Exit Internet\nbrowser?"));
    QVERIFY(!menu->confirmDialog());

    if (command < 0) {
        QCOMPARE(commands.count(), 0);
    } else {
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.at(0).at(0).toInt(), command);
        QVERIFY(radioOnAtCommand);
    }
    // For "blank, confirmed" the command is -1, yet the blank tab counts as checked, and by the
    // next line the book list does too. For "image, confirmed" the image tab is checked and the
    // book list is not. A declined question leaves the book list as it was.
    QCOMPARE(menu->tab(tab)->isChecked(), command > 0 || (confirm && tab == QLatin1String("blankTab1")));
    QCOMPARE(menu->tab(QStringLiteral("bookListTab"))->isChecked(), command < 0);

    // The radio goes off after the press, only when confirmed.
    QTest::qWait(1);
    QApplication::processEvents();
    QCOMPARE(KitRoot::value(QStringLiteral("setting/wifi/wifion")).toBool(), !confirm);
    QCOMPARE(KitRoot::value(QStringLiteral("setting/wifi/power_on")).toBool(), !confirm);
    // One signal for the whole switch-off, although two settings change, and none when declined.
    QCOMPARE(antenna.count(), confirm ? 1 : 0);
    if (confirm)
        QCOMPARE(antenna.at(0).at(0).toBool(), false);

    // Declined: the next press asks again.
    if (!confirm) {
        int asked = 0;
        whenShown<VelaConfirmDialog>([&](VelaConfirmDialog *d) {
            ++asked;
            d->goCancel();
        });
        pressTab(tab);
        QCOMPARE(asked, 1);
        QCOMPARE(commands.count(), 0);
    }
}

void TestMenu::browserInternetDoesNotAsk()
{
    // The radio settings stay off from init(): the browser existing is the condition that matters,
    // and the internet tab is the exception to it, as it leads to the browser itself.
    KitRoot::set(QStringLiteral("setting/wifi/WebViewExist"), true);
    QSignalSpy commands(menu, &VelaMenu::commandTriggerred);
    pressTab(QStringLiteral("internetTab"));
    QCOMPARE(commands.count(), 1);
    QCOMPARE(commands.at(0).at(0).toInt(), 6);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<VelaConfirmDialog *>(w));
}

void TestMenu::powerKeyCancelsQuestion()
{
    KitRoot::set(QStringLiteral("setting/wifi/WebViewExist"), true);
    KitRoot::set(QStringLiteral("setting/wifi/power_on"), true);
    QSignalSpy commands(menu, &VelaMenu::commandTriggerred);
    bool seen = false;
    whenShown<VelaConfirmDialog>([&](VelaConfirmDialog *) {
        // The dialog can be reached through the menu while it is open. browserAsks() checks that
        // the pointer is null again afterwards.
        seen = menu->confirmDialog() != nullptr;
        menu->handlePowerButtonPress();
    });
    pressTab(QStringLiteral("audioTab"));
    QVERIFY(seen);
    QCOMPARE(commands.count(), 0);
    QVERIFY(menu->tab(QStringLiteral("bookListTab"))->isChecked());
    // Gives a switch-off that was put off by the press the chance to run, so that finding the
    // radio still on means none was queued.
    QApplication::processEvents();
    QCOMPARE(KitRoot::value(QStringLiteral("setting/wifi/power_on")).toBool(), true);

    // The screen saver starting cancels it the same way.
    whenShown<VelaConfirmDialog>([&](VelaConfirmDialog *) { emit Vela::device()->enterScreenSaver(); });
    pressTab(QStringLiteral("audioTab"));
    QCOMPARE(commands.count(), 0);
}

void TestMenu::closeWifiWithRadioOff()
{
    // Sets the two settings against each other: wifion is true while power_on is false from
    // init(). closeWifi() goes by power_on, so wifion must survive, whereas with both on
    // browserAsks() sees both go off.
    KitRoot::set(QStringLiteral("setting/wifi/wifion"), true);
    menu->closeWifi();
    // The radio was off: nothing changes.
    QCOMPARE(KitRoot::value(QStringLiteral("setting/wifi/wifion")).toBool(), true);
}

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included below
// it; without that the program does not link.
QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
