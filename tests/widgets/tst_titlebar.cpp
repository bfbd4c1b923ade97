// The title bar: title and icon, battery, charger, antenna and op-mode
// pictures, the battery-full prompt once per charge, the indicators and
// the clickable title area.
#include "kitfixture.h"

#include "drivers/velascreen.h"
#include "widgets/velainfodialog.h"
#include "widgets/velalabel.h"
#include "widgets/velatitlebar.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Puts a title bar in a shown window and drives it two ways: by calling its methods directly, and
// through device signals and platform commands that reach it over its own connections. Results are
// read back from the bar's child labels, found by object name: whether they are visible, their
// text and the picture name they carry. Each test gets a new window and bar, but charger state,
// antenna state, the time-out scale and oneShotUpdateMode live outside them. Tests therefore set
// such values before relying on them, and whatever they leave changed has to be put back.
class TestTitleBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void batteryLevels_data();
    void batteryLevels();
    void chargerKeepsChargePicture();
    void batteryUsage();
    void titleAndIcon_data();
    void titleAndIcon();
    void antenna();
    void opModeAndBusy();
    void batteryFullPromptOncePerCharge();
    void noFunctionHidesAfterFirstCall();
    void clickArea_data();
    void clickArea();

private:
    // Gives null when the bar has no child label of that name, and the callers use the result
    // unchecked, so renaming a label in the bar crashes these tests instead of failing them.
    QLabel *label(const char *name) const { return bar->findChild<QLabel *>(QLatin1String(name)); }
    // Compares by the name kept in the label's "picture" property, not by pixels; a label without
    // that property gives an empty string.
    QString picture(const char *name) const { return label(name)->property("picture").toString(); }

    KitRoot kit;
    QWidget *window = nullptr;
    VelaTitleBar *bar = nullptr;
};

void TestTitleBar::init()
{
    // Comes before the bar is made, so that it starts with the radio off whatever an earlier test
    // left behind.
    Vela::runCommand(QStringLiteral("<antenna.off>"));
    window = new QWidget;
    window->resize(600, 800);
    bar = new VelaTitleBar(window);
    bar->setGeometry(0, 0, 600, 40);
    window->show();
    // isVisible() is true only when the parents are shown too, so the label checks need the window
    // up first.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestTitleBar::cleanup()
{
    // Takes the bar with it as its child, so the charger command below no longer has a bar to
    // update.
    delete window;
    if (Vela::chargerState())
        Vela::runCommand(QStringLiteral("<charger.off>"));
    // Restores the scale here so that it also happens when the test that raised it stops at a
    // failed check.
    VelaTimeouts::setScale(1);
}

void TestTitleBar::startState()
{
    QCOMPARE(bar->objectName(), QStringLiteral("VelaTitleBar"));
    QCOMPARE(bar->size(), QSize(600, 40));
    QVERIFY(!label("time")->isVisible());
    QVERIFY(!label("antenna")->isVisible());
    QVERIFY(!label("busy")->isVisible());
    QVERIFY(!label("noFunction")->isVisible());
    QVERIFY(!label("op")->isVisible());   // "setting/op_mode/on" is false
    QVERIFY(label("battery_usage")->isVisible());
    // The starting level is not set by the test, so the picture is checked against whatever level
    // the bar reports.
    QCOMPARE(picture("battery"), QStringLiteral(":/battery/battery-%1").arg(bar->batteryLevel()));

    // The clock text follows the time even while hidden.
    bar->updateTime();
    QCOMPARE(label("time")->text(), QTime::currentTime().toString(QStringLiteral("hh:mm")));

    // A bar made in a main window's form keeps the name it was given.
    VelaTitleBar named;
    named.setObjectName(QStringLiteral("titleBar"));
    QCOMPARE(named.objectName(), QStringLiteral("titleBar"));
}

void TestTitleBar::batteryLevels_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("level");
    // Levels are held within 0 to 3: 4 becomes 3 and -1 becomes 0.
    QTest::newRow("full counts as 3") << 4 << 3;
    QTest::newRow("below range") << -1 << 0;
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("zero") << 0 << 0;
}

void TestTitleBar::batteryLevels()
{
    QFETCH(int, capacity);
    QFETCH(int, level);
    // A starting value different from the expected -3, so the check below proves that the signal
    // changed it.
    oneShotUpdateMode = -2;
    emit Vela::device()->batteryLevelChanged(capacity);
    QCOMPARE(oneShotUpdateMode, -3);   // the battery area goes out as drawn
    QCOMPARE(bar->batteryLevel(), level);
    QCOMPARE(picture("battery"), QStringLiteral(":/battery/battery-%1").arg(level));
}

void TestTitleBar::chargerKeepsChargePicture()
{
    bar->updateBatteryLevel(1);
    Vela::runCommand(QStringLiteral("<charger.on>"));
    QCOMPARE(picture("battery"), QStringLiteral(":/battery/battery-charge"));
    QVERIFY(!label("battery_usage")->isVisible());

    // While charging, a new level is remembered but not drawn. Unplugging then shows battery-2,
    // not the battery-1 from before the charge.
    bar->updateBatteryLevel(2);
    QCOMPARE(bar->batteryLevel(), 2);
    QCOMPARE(picture("battery"), QStringLiteral(":/battery/battery-charge"));

    // Tells only the bar; the charger command given above is undone in cleanup.
    bar->updateChargerState(false);
    QCOMPARE(picture("battery"), QStringLiteral(":/battery/battery-2"));
    QVERIFY(label("battery_usage")->isVisible());

    bar->updateBatteryWarning();
    QCOMPARE(picture("battery"), QStringLiteral(":/battery/battery-warning"));
}

void TestTitleBar::batteryUsage()
{
    // Usage comes in steps of five percent: 17 gives 85% and 20 gives 100%.
    emit Vela::device()->batteryLavelUsage(17);
    QCOMPARE(label("battery_usage")->text(), QStringLiteral("85%"));
    bar->updateBatteryUsage(20);
    QCOMPARE(label("battery_usage")->text(), QStringLiteral("100%"));
}

void TestTitleBar::titleAndIcon_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("picture");
    QTest::newRow("doc") << "doc" << ":/title/bookmark-nor";
    QTest::newRow("bookmark") << "bookmark" << ":/title/bookmark-hl";
    // Unlike the two names above, this one is looked up under ":/icon/" by its own name.
    QTest::newRow("music") << "music" << ":/icon/music";
    QTest::newRow("none") << "" << "";
}

void TestTitleBar::titleAndIcon()
{
    QFETCH(QString, icon);
    QFETCH(QString, picture);
    // Shows an icon first, so that the row with the empty name proves the icon gets hidden.
    bar->updateIcon(QStringLiteral("doc"));
    bar->updateIcon(icon);
    QCOMPARE(label("icon")->isVisible(), !picture.isEmpty());
    // The fetched variable hides the method of the same name, hence the explicit this.
    if (!picture.isEmpty())
        QCOMPARE(this->picture("icon"), picture);

    auto *title = bar->findChild<VelaLabel *>(QStringLiteral("title"));
    QVERIFY(title);
    // Both the underscore and the line break turn into spaces.
    bar->updateTitle(QStringLiteral("My_Book\nPart"));
    QCOMPARE(title->text(), QStringLiteral("My Book Part"));

    const QString longTitle = QString(QStringLiteral("A very long title ")).repeated(8);
    bar->updateTitle(longTitle);
    // The label's own text() returns the full title, while the QLabel text beneath it is the
    // shortened one on display, ending in an ellipsis.
    QCOMPARE(title->text(), longTitle.trimmed() + QLatin1Char(' '));
    QVERIFY(title->QLabel::text().endsWith(QChar(0x2026)));
}

void TestTitleBar::antenna()
{
    // Radio off: a level changes nothing.
    bar->updateAntennaLevel(3);
    QVERIFY(!label("antenna")->isVisible());

    Vela::setAntennaLevel(2);   // the first level switches the radio state on
    QVERIFY(label("antenna")->isVisible());
    QCOMPARE(picture("antenna"), QStringLiteral(":/antenna/antenna-2"));

    // Levels above 4 show the picture for 4, and level 0 hides the antenna.
    bar->updateAntennaLevel(9);
    QCOMPARE(picture("antenna"), QStringLiteral(":/antenna/antenna-4"));
    bar->updateAntennaLevel(0);
    QVERIFY(!label("antenna")->isVisible());

    Vela::runCommand(QStringLiteral("<antenna.off>"));
    QVERIFY(!label("antenna")->isVisible());
    Vela::runCommand(QStringLiteral("<antenna.on>"));
    QVERIFY(label("antenna")->isVisible());
    Vela::runCommand(QStringLiteral("<antenna.off>"));
    // The level is kept outside the bar, and init only switches the radio off, so it is put back
    // here.
    Vela::setAntennaLevel(0);
}

void TestTitleBar::opModeAndBusy()
{
    emit Vela::device()->opmodeStateChanged(true);
    QVERIFY(label("op")->isVisible());
    emit Vela::device()->opmodeStateChanged(false);
    QVERIFY(!label("op")->isVisible());

    oneShotUpdateMode = -2;
    bar->showBusy();
    QVERIFY(label("busy")->isVisible());
    QCOMPARE(oneShotUpdateMode, 1);   // the next update in mode 1
    QCOMPARE(label("busy")->size(), QSize(30, 30));
    bar->hideBusy();
    QVERIFY(!label("busy")->isVisible());
}

void TestTitleBar::batteryFullPromptOncePerCharge()
{
    int opened = 0;
    QString text;
    int timeout = 0;
    QWidget *promptParent = nullptr;
    auto closeByTap = [&](VelaInfoDialog *d) {
        ++opened;
        text = d->text();
        timeout = d->timeout();
        promptParent = d->parentWidget();
        QTest::mousePress(d, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    };

    bar->updateBatteryLevel(1);
    // The catcher must be in place before the signal, because the prompt is already open and
    // closed again when emit returns.
    whenShown<VelaInfoDialog>(closeByTap);
    emit Vela::device()->batteryFull();
    QCOMPARE(opened, 1);
    QCOMPARE(text, QStringLiteral("Battery is full"));
    QCOMPARE(timeout, -1);   // no time-out: it waits for the user
    QCOMPARE(promptParent, window);
    QCOMPARE(picture("battery"), QStringLiteral(":/battery/battery-3"));
    // The dialog goes away a little after closing, so this polls while events run.
    QTRY_VERIFY(!bar->fullDialog());   // the prompt is gone after it closed

    // A second report: the picture again, no prompt.
    bar->updateBatteryLevel(1);
    emit Vela::device()->batteryFull();
    QTest::qWait(20);
    QCOMPARE(opened, 1);
    QCOMPARE(picture("battery"), QStringLiteral(":/battery/battery-3"));

    // Unplugged and charged again: the prompt once more.
    bar->resetFullNotice();
    whenShown<VelaInfoDialog>(closeByTap);
    emit Vela::device()->batteryFull();
    QCOMPARE(opened, 2);
}

void TestTitleBar::noFunctionHidesAfterFirstCall()
{
    // Real time here: the second call must not postpone the first hide.
    // Three seconds shown, so that a slow machine still makes the second
    // call while the first one's notice is up.
    VelaTimeouts::setScale(300);
    QElapsedTimer clock;
    clock.start();
    bar->showNoFunction();
    QVERIFY(label("noFunction")->isVisible());
    QTest::qWait(600);
    // Taken before the second call. If that comes at 600 ms, a restarted timer could not hide the
    // notice before 3600 ms, while the first timer does so at about 3000 ms.
    const qint64 second = clock.elapsed();
    bar->showNoFunction();
    QVERIFY(label("noFunction")->isVisible());
    // The long limit only bounds the wait on a slow machine; the clock check below decides.
    QTRY_VERIFY_WITH_TIMEOUT(!label("noFunction")->isVisible(), 15000);
    // Restarted by the second call, it could not hide before three seconds
    // after it; the first call's timer hides it sooner.
    QVERIFY2(clock.elapsed() < second + 3000, qPrintable(QString("%1 / %2").arg(clock.elapsed()).arg(second)));
}

void TestTitleBar::clickArea_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("left on the title") << QPoint(5, 5) << int(Qt::LeftButton) << true;
    QTest::newRow("right on the title") << QPoint(5, 5) << int(Qt::RightButton) << false;
    QTest::newRow("left beyond the title") << QPoint(590, 5) << int(Qt::LeftButton) << false;
}

void TestTitleBar::clickArea()
{
    QFETCH(QPoint, pos);
    QFETCH(int, button);
    QFETCH(bool, emitted);
    QSignalSpy clicked(bar, &VelaTitleBar::clicked);
    // A press alone must emit the signal; no release is sent.
    QTest::mousePress(bar, Qt::MouseButton(button), Qt::NoModifier, pos);
    QCOMPARE(clicked.count(), emitted ? 1 : 0);
}

QTEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
