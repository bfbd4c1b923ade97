// The date and time editor and its time-zone pages: the digit steps driven
// by taps on digits and arrows, the date it opens on, the refused date at
// Save, leaving without a change, the menu rows that open it, and the
// region and city lists with the pending zone.
#include "device/vela.h"
#include "device/velaclock.h"
#include "services/qsettingclock.h"
#include "settings/qitemlist.h"
#include "settings/qsettingeditdate.h"
#include "settings/qsettingedittime.h"
#include "settings/qsettingedittimezone.h"
#include "settings/qsettinglist.h"
#include "settings/qsettingpagefooter.h"
#include "settings/qsettingpageheader.h"
#include "settings/qsettingtimeedit.h"
#include "settings/qsettingtimeeditlabel.h"
#include "settingsfixture.h"
#include "widgets/qsettingdialoginfo.h"
#include "widgets/velapageslider.h"

#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStringListModel>
#include <QScopeGuard>
#include <QtTest>

#include <cstdlib>
#include <ctime>

namespace {

// Delivers the key straight to w before returning, so checks can follow at once and w needs
// neither focus nor an active window. Only the press is sent, no release.
void press(QWidget *w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The name must exist on the page: findChild() gives null for an unknown one, and the callers use
// the result without a check.
QSettingTimeEditLabel *digit(QWidget *page, const QString &name)
{
    return page->findChild<QSettingTimeEditLabel *>(name);
}

// Joins two one-digit labels into a number, so 1 and 2 give 12. Nothing is range-checked, so a day
// that the month does not have comes through as shown.
int pair(QWidget *page, const char *tens, const char *ones)
{
    return digit(page, tens)->value() * 10 + digit(page, ones)->value();
}

// What the date page shows, also an impossible date ("2012-02-31").
QString shownDate(QSettingEditDate *page)
{
    // Built from the labels because a QDate cannot hold 31 February. The value of year_1 is the
    // whole year, hence the width of four, while month and day each need two labels.
    return QString("%1-%2-%3")
        .arg(digit(page, "year_1")->value(), 4, 10, QLatin1Char('0'))
        .arg(pair(page, "month_1", "month_2"), 2, 10, QLatin1Char('0'))
        .arg(pair(page, "day_1", "day_2"), 2, 10, QLatin1Char('0'));
}

// Both parts are padded to two digits, so five past nine reads "09:05" and can be compared with
// the texts in the data rows.
QString shownTime(QSettingEditTime *page)
{
    return QString("%1:%2")
        .arg(pair(page, "hour_1", "hour_2"), 2, 10, QLatin1Char('0'))
        .arg(pair(page, "tensPlace", "onesPlace"), 2, 10, QLatin1Char('0'));
}

// Taps the arrow of the selected field; false when no such arrow shows.
bool tapArrow(QWidget *page, int step)
{
    // Only the sign of step counts: anything above zero means up, the rest down, and one call is
    // one tap. The names are matched by their start because they end in a number, as in up_pic1.
    const QString prefix = step > 0 ? "up_pic" : "down_pic";
    // Each field has arrows of its own and the page shows those of the selected field, so the
    // first visible match is the one wanted. Arrows on a stacked page that is not on show do not
    // count as visible.
    for (QPushButton *b : page->findChildren<QPushButton *>())
        if (b->objectName().startsWith(prefix) && b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    return false;
}

// The row is counted over the whole list, not within its page, and must be on the page now
// showing. visualRect() answers in viewport coordinates, which is why the click goes to the
// viewport and not to the view.
void tapRow(QItemList *list, int row)
{
    QListView *view = list->view();
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Reads the model, so the row need not be on the page showing. A row outside the model gives an
// empty string.
QString rowText(QItemList *list, int row)
{
    return list->view()->model()->index(row, 0).data().toString();
}

} // namespace

// The tests share one simulated root and the process-wide settings, TZ variable and default
// locale. init() and cleanup() reset the settings, the logs and the zone between tests; a test
// that changes anything else has to put it back itself, as placesInTheProgramsLanguage() does with
// the locale.
class TestTimeEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void steps_data();
    void steps();
    void opensOnLaterYear();
    void dateModeLayout();
    void impossibleDateRefused();
    void leaveWithoutChange_data();
    void leaveWithoutChange();
    void saveDateAndTime();
    void menuRows_data();
    void menuRows();

    void regionPages();
    void cityPages_data();
    void cityPages();
    void regionEnteredOnFirstPage();
    void pendingZoneIsLastTap();
    void saveWithoutTap();
    void backReturnsToRegionPage();
    void zoneLabel_data();
    void zoneLabel();
    void placesInTheProgramsLanguage_data();
    void placesInTheProgramsLanguage();

private:
    // An editor on the stack, shown and laid out.
    QSettingTimeEdit *open(StackManager &manager, int page);
    // The runs of the date program since init() emptied the log. An empty list is the tests' proof
    // that the clock was not set. The blank in the pattern keeps out programs whose names merely
    // begin with "date".
    QStringList dateRuns() const { return kit.root.programLog().filter(QRegularExpression("^date ")); }

    KitRoot kit;
};

void TestTimeEdit::initTestCase()
{
    // A fixed zone keeps the results independent of the machine the tests run on. tzset() makes
    // the C library take up the changed variable.
    setenv("TZ", "UTC0", 1);
    tzset();
    QVERIFY(kit.root.addProgram("/bin/date"));
    QVERIFY(kit.root.addNode("/dev/rtc0", {"80247009 0 0 12 1 0 112 0 0 0", "4024700a 0"}));
}

// Runs before every data row, not just once per test function, so the rows of one table cannot
// affect each other.
void TestTimeEdit::init()
{
    for (const char *key : {"setting/time_offset", "setting/zoneregion", "setting/zonecity"})
        Vela::settings()->remove(QLatin1String(key));
    QFile::remove(kit.root.host("/var/lib/sim/clock"));
    // Tests compare the whole list of date runs, so a run left by an earlier test would make them
    // fail.
    kit.root.writeFile("/var/log/programs.log", QByteArray());
}

void TestTimeEdit::cleanup()
{
    // Saving a zone changes TZ for this whole process, so it is put back here, also after a test
    // that failed halfway.
    setenv("TZ", "UTC0", 1);
    tzset();
}

// Page 0 opens the date and time editor, page 1 the zone editor. The result is null when the
// window is not exposed in time, so callers check it before they go on.
QSettingTimeEdit *TestTimeEdit::open(StackManager &manager, int page)
{
    auto *editor = new QSettingTimeEdit(nullptr, page);
    manager.pushForm(editor);
    manager.show();
    if (!QTest::qWaitForWindowExposed(&manager))
        return nullptr;
    // The zone editor shows its region page once it is on the stack.
    QTest::qWait(0);
    return editor;
}

// A start with a colon is a time, otherwise a date; steps() picks the page by that. In these rows
// a step on a ones digit moves the whole field by one and wraps at its ends, while a step on a
// tens digit moves it by ten and is ignored if the result would be out of range.
void TestTimeEdit::steps_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("result");
    // Date page: the year, one month digit or one day digit selected.
    QTest::newRow("year up") << "2011-05-10" << "year_3" << 1 << "2012-05-10";
    // The year moves by one whichever of its digits was tapped: year_3 takes 2011 to 2012, not to
    // 2021. At the limits, 1990 and 9999, it stays put instead of wrapping.
    QTest::newRow("year 9999 up") << "9999-05-10" << "year_1" << 1 << "9999-05-10";
    QTest::newRow("year 1990 down") << "1990-05-10" << "year_4" << -1 << "1990-05-10";
    // Tens of the month: 05 would become 15 and 10 would become 00, so both stay, while 12 may
    // drop to 02.
    QTest::newRow("month 05 tens up") << "2012-05-10" << "month_1" << 1 << "2012-05-10";
    QTest::newRow("month 12 tens down") << "2012-12-10" << "month_1" << -1 << "2012-02-10";
    QTest::newRow("month 10 tens down") << "2012-10-10" << "month_1" << -1 << "2012-10-10";
    // December and January wrap into each other without touching the year, and 09 and 10 carry
    // across both digits.
    QTest::newRow("month 12 up") << "2012-12-10" << "month_2" << 1 << "2012-01-10";
    QTest::newRow("month 01 down") << "2012-01-10" << "month_2" << -1 << "2012-12-10";
    QTest::newRow("month 09 up") << "2012-09-10" << "month_2" << 1 << "2012-10-10";
    QTest::newRow("month 10 down") << "2012-10-10" << "month_2" << -1 << "2012-09-10";
    // The day is not cut down to fit the new month. impossibleDateRefused() relies on this to
    // reach a date that does not exist.
    QTest::newRow("31 January, month up") << "2012-01-31" << "month_2" << 1 << "2012-02-31";
    QTest::newRow("31 January up") << "2012-01-31" << "day_2" << 1 << "2012-01-01";
    // Down from day 1 goes to the last day of the month shown, not into the month before. The
    // length follows the year too: 29 days in February 2012, 28 in 2011.
    QTest::newRow("1 February 2012 down") << "2012-02-01" << "day_2" << -1 << "2012-02-29";
    QTest::newRow("1 February 2011 down") << "2011-02-01" << "day_2" << -1 << "2011-02-28";
    QTest::newRow("1 April down") << "2012-04-01" << "day_2" << -1 << "2012-04-30";
    QTest::newRow("1 March down") << "2012-03-01" << "day_2" << -1 << "2012-03-31";
    // Tens of the day: 15 may become 25, but 25 would become 35 and 05 would fall below 1, so
    // those two stay.
    QTest::newRow("15 February tens up") << "2012-02-15" << "day_1" << 1 << "2012-02-25";
    QTest::newRow("25 February tens up") << "2012-02-25" << "day_1" << 1 << "2012-02-25";
    QTest::newRow("05 tens down") << "2012-03-05" << "day_1" << -1 << "2012-03-05";
    // Time page: one digit selected.
    QTest::newRow("hour 23 up") << "23:10" << "hour_2" << 1 << "00:10";
    QTest::newRow("hour 00 down") << "00:10" << "hour_2" << -1 << "23:10";
    // Tens of the hour: 15 would become 25 and stays, 13 becomes 23.
    QTest::newRow("hour 15 tens up") << "15:10" << "hour_1" << 1 << "15:10";
    QTest::newRow("hour 13 tens up") << "13:10" << "hour_1" << 1 << "23:10";
    QTest::newRow("hour 03 tens down") << "03:10" << "hour_1" << -1 << "03:10";
    // The minutes wrap within their own field: 10:59 up gives 10:00, the hour unchanged.
    QTest::newRow("minute 59 up") << "10:59" << "onesPlace" << 1 << "10:00";
    QTest::newRow("minute 00 down") << "10:00" << "onesPlace" << -1 << "10:59";
    QTest::newRow("minute tens 5 up") << "10:52" << "tensPlace" << 1 << "10:52";
    QTest::newRow("minute tens 2 up") << "10:22" << "tensPlace" << 1 << "10:32";
}

// A tap on a digit selects its field; the arrow beside it steps it.
void TestTimeEdit::steps()
{
    QFETCH(QString, start);
    QFETCH(QString, field);
    QFETCH(int, step);
    QFETCH(QString, result);
    StackManager manager;
    QSettingTimeEdit *editor = open(manager, 0);
    QVERIFY(editor);
    const bool time = start.contains(':');
    QWidget *page = editor->datePage();
    if (time) {
        // The time page must be on show before its digits and arrows are tapped, since tapArrow()
        // skips hidden ones. The body holds the date page at 0, the time page at 1, the regions at
        // 2 and the cities at 3.
        QTest::mouseClick(editor->header()->button("OFF"), Qt::LeftButton);
        QCOMPARE(editor->body()->currentIndex(), 1);
        page = editor->timePage();
        editor->timePage()->setTime(QTime::fromString(start, "HH:mm"));
    } else {
        editor->datePage()->setDate(QDate::fromString(start, Qt::ISODate));
    }
    QTest::mouseClick(digit(page, field), Qt::LeftButton);
    // Checked before the step, so that a tap that failed to select is not mistaken for a wrong
    // step.
    QVERIFY(digit(page, field)->isHighlighted());
    QVERIFY(tapArrow(page, step));
    QCOMPARE(time ? shownTime(editor->timePage()) : shownDate(editor->datePage()), result);
}

// A device date before 1990 opens the date page on 2010, same month and day.
void TestTimeEdit::opensOnLaterYear()
{
    // Set before the editor is built, because the editor takes its first date and time from the
    // clock.
    QVERIFY(VelaClock::setTime(QDateTime(QDate(1985, 3, 20), QTime(9, 41))));
    StackManager manager;
    QSettingTimeEdit *editor = open(manager, 0);
    QVERIFY(editor);
    QCOMPARE(shownDate(editor->datePage()), QStringLiteral("2010-03-20"));
    // Only the year is replaced; hour and minute are those of the clock.
    QCOMPARE(shownTime(editor->timePage()), QStringLiteral("09:41"));
}

// The date editor opens on its date page, the year selected with its
// arrows; the zone editor on the region page without the header.
void TestTimeEdit::dateModeLayout()
{
    StackManager manager;
    QSettingTimeEdit *editor = open(manager, 0);
    QVERIFY(editor);
    QCOMPARE(editor->body()->currentIndex(), 0);
    QVERIFY(editor->header()->isVisible());
    QVERIFY(digit(editor->datePage(), "year_1")->isHighlighted());
    QVERIFY(editor->datePage()->findChild<QWidget *>("year_br")->isVisible());
    QVERIFY(editor->datePage()->findChild<QPushButton *>("up_pic1")->isVisible());
    // The month's arrow stays hidden while the year is selected. tapArrow() depends on this to
    // find the right one.
    QVERIFY(!editor->datePage()->findChild<QPushButton *>("up_pic2")->isVisible());
    QCOMPARE(manager.lastTitle(), QStringLiteral("Current date and time"));
    QVERIFY(manager.menu->isHidden());

    StackManager zoneManager;
    QSettingTimeEdit *zone = open(zoneManager, 1);
    QVERIFY(zone);
    QCOMPARE(zone->body()->currentIndex(), 2);
    QVERIFY(!zone->header()->isVisible());
    QCOMPARE(zoneManager.lastTitle(), QStringLiteral("Time Zone"));
}

// 31 February at Save: the message, the editor stays, nothing is set.
void TestTimeEdit::impossibleDateRefused()
{
    StackManager manager;
    QSettingTimeEdit *editor = open(manager, 0);
    QVERIFY(editor);
    // 31 February cannot be passed to setDate() as a QDate, so the test starts on 31 January and
    // steps the month up.
    editor->datePage()->setDate(QDate(2012, 1, 31));
    QTest::mouseClick(digit(editor->datePage(), "month_2"), Qt::LeftButton);
    QVERIFY(tapArrow(editor->datePage(), 1));
    QString message;
    // Set up before saveDateTime(), because the message is compared as soon as that call returns:
    // the dialog has to appear and be closed during it.
    whenShown<QSettingDialogInfo>([&message](QSettingDialogInfo *d) {
        message = d->text();
        d->close();
    });
    editor->saveDateTime();
    QCOMPARE(message, QStringLiteral("Error date or time"));
    // Lets pending events run first, so that a close that was only queued would show up in the
    // next check.
    QTest::qWait(0);
    QCOMPARE(manager.top(), static_cast<VelaForm *>(editor));
    QVERIFY(dateRuns().isEmpty());
    QVERIFY(!Vela::settings()->contains("setting/time_offset"));
}

void TestTimeEdit::leaveWithoutChange_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("back");
    QTest::newRow("date, Back") << 0 << true;
    QTest::newRow("date, Cancel") << 0 << false;
    QTest::newRow("zone, Back") << 1 << true;
    QTest::newRow("zone, Cancel") << 1 << false;
}

// Back and Cancel close the editor and change neither clock nor zone.
void TestTimeEdit::leaveWithoutChange()
{
    QFETCH(int, page);
    QFETCH(bool, back);
    StackManager manager;
    // Gives the editor a form to return to, whose title must come back as well.
    auto *menu = new QSettingList;
    manager.pushForm(menu);
    QSettingTimeEdit *editor = open(manager, page);
    QVERIFY(editor);
    QSignalSpy left(editor, &QSettingTimeEdit::recoverTitle);
    if (page == 0) {
        // A change is made first in either mode, so the test shows that it is dropped and not
        // merely that an untouched editor writes nothing.
        QTest::mouseClick(digit(editor->datePage(), "day_2"), Qt::LeftButton);
        QVERIFY(tapArrow(editor->datePage(), 1));
    } else {
        tapRow(editor->regionPage()->list(), 1);
        tapRow(editor->cityPage()->list(), 3);
    }
    if (back && page != 0) {
        // Back on the city page goes to the regions; once more leaves.
        press(editor->cityPage(), Qt::Key_Back);
        QCOMPARE(editor->body()->currentIndex(), 2);
        press(editor->regionPage(), Qt::Key_Back);
    } else if (back) {
        press(editor->datePage(), Qt::Key_Back);
    } else {
        QTest::mouseClick(editor->footer()->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    }
    // Keeps the event loop running until the menu is on top, so the close need not be finished
    // when the key or click returns.
    QTRY_COMPARE(manager.top(), static_cast<VelaForm *>(menu));
    QVERIFY(!left.isEmpty());
    QVERIFY(dateRuns().isEmpty());
    for (const char *key : {"setting/time_offset", "setting/zoneregion", "setting/zonecity"})
        QVERIFY2(!Vela::settings()->contains(key), key);
    QCOMPARE(manager.lastTitle(), QStringLiteral("Settings"));
}

// Save in date mode sets the clock to the date and time entered and closes.
void TestTimeEdit::saveDateAndTime()
{
    StackManager manager;
    QSettingTimeEdit *editor = open(manager, 0);
    QVERIFY(editor);
    editor->datePage()->setDate(QDate(2012, 3, 4));
    editor->timePage()->setTime(QTime(10, 20));
    QTest::mouseClick(editor->footer()->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
    // The argument is month, day, hour, minute, year and seconds: 03 04 10 20 2012 .00. Comparing
    // the whole list also proves that the program ran exactly once.
    QCOMPARE(dateRuns(), QStringList{"date 030410202012.00"});
    QVERIFY(Vela::settings()->contains("setting/time_offset"));
    // The editor was the only form, so closing it leaves the stack empty.
    QTRY_VERIFY(manager.stack.isEmpty());
}

void TestTimeEdit::menuRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("zone");
    QTest::newRow("Current date and time") << int(QSettingList::DateTime) << false;
    QTest::newRow("Time Zone") << int(QSettingList::TimeZone) << true;
}

void TestTimeEdit::menuRows()
{
    QFETCH(int, row);
    QFETCH(bool, zone);
    StackManager manager;
    auto *menu = new QSettingList;
    manager.pushForm(menu);
    // The row is chosen by calling the menu's slot with its index, so the menu need not be shown
    // or laid out here.
    menu->settingItemSelect(menu->findChild<QItemList *>()->view()->model()->index(row, 0));
    auto *editor = qobject_cast<QSettingTimeEdit *>(manager.top());
    QVERIFY(editor);
    QCOMPARE(editor->isZoneMode(), zone);
    // The zone editor turns to its region page only after the event loop has run, so this has to
    // wait.
    QTRY_COMPARE(editor->body()->currentIndex(), zone ? 2 : 0);
    press(editor, Qt::Key_Back);
    QTRY_COMPARE(manager.top(), static_cast<VelaForm *>(menu));
    QCOMPARE(manager.lastTitle(), QStringLiteral("Settings"));
}

// The 13 regions on two pages of seven; the page keys turn them and stop at
// either end.
void TestTimeEdit::regionPages()
{
    StackManager manager;
    QSettingTimeEdit *editor = open(manager, 1);
    QVERIFY(editor);
    QSettingEditTimeZone *regions = editor->regionPage();
    QTimeZoneList *list = regions->list();
    QCOMPARE(list->view()->model()->rowCount(), 13);
    QCOMPARE(list->rowsPerPage(), 7);
    QCOMPARE(list->pageCount(), 2);
    QCOMPARE(list->topRow(), 0);
    QCOMPARE(rowText(list, 0), QStringLiteral("Africa"));
    QCOMPARE(rowText(list, 6), QStringLiteral("Australia"));
    press(regions, Qt::Key_PageUp);
    QCOMPARE(list->page(), 0);
    press(regions, Qt::Key_PageDown);
    QCOMPARE(list->page(), 1);
    // The second page starts at row 7 and shows the six rows left. It does not scroll back to row
    // 6 to fill all seven places.
    QCOMPARE(list->topRow(), 7);
    QCOMPARE(rowText(list, 7), QStringLiteral("Brazil"));
    QCOMPARE(rowText(list, 12), QStringLiteral("Pacific"));
    press(regions, Qt::Key_PageDown);
    QCOMPARE(list->page(), 1);
}

void TestTimeEdit::cityPages_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("lastPageRows");
    QTest::addColumn<QString>("first");
    // Full pages hold seven rows, so 22 pages with 5 on the last are 21 * 7 + 5 = 152 cities, and
    // Europe's 9 pages with 2 are 58.
    QTest::newRow("America") << 1 << 22 << 5 << "Adak";
    QTest::newRow("Arctic") << 3 << 1 << 1 << "Longyearbyen";
    QTest::newRow("Europe") << 10 << 9 << 2 << "Amsterdam";
}

// A region's cities in pages of seven, entered at the first page; Page Down
// reaches the last page and stops there.
void TestTimeEdit::cityPages()
{
    QFETCH(int, region);
    QFETCH(int, pages);
    QFETCH(int, lastPageRows);
    QFETCH(QString, first);
    StackManager manager;
    QSettingTimeEdit *editor = open(manager, 1);
    QVERIFY(editor);
    // A tap reaches only rows on the page showing, and regions from row 7 on are on the second
    // page.
    if (region >= 7)
        press(editor->regionPage(), Qt::Key_PageDown);
    tapRow(editor->regionPage()->list(), region);
    QCOMPARE(editor->body()->currentIndex(), 3);
    QSettingEditTimeZoneCity *cities = editor->cityPage();
    QTimeZoneList *list = cities->list();
    QCOMPARE(list->pageCount(), pages);
    QCOMPARE(list->topRow(), 0);
    QCOMPARE(rowText(list, 0), first);
    // Two presses more than needed: from page 0, pages - 1 reach the last one, and the rest must
    // change nothing.
    for (int i = 0; i < pages + 1; ++i)
        press(cities, Qt::Key_PageDown);
    QCOMPARE(list->page(), pages - 1);
    QCOMPARE(list->view()->model()->rowCount() - list->topRow(), lastPageRows);
}

// A region is always entered at its first page, also after another
// region's cities were left on a later page.
void TestTimeEdit::regionEnteredOnFirstPage()
{
    StackManager manager;
    QSettingTimeEdit *editor = open(manager, 1);
    QVERIFY(editor);
    tapRow(editor->regionPage()->list(), 1);
    for (int i = 0; i < 5; ++i)
        press(editor->cityPage(), Qt::Key_PageDown);
    QCOMPARE(editor->cityPage()->list()->page(), 5);
    press(editor->cityPage(), Qt::Key_Back);
    QCOMPARE(editor->body()->currentIndex(), 2);
    // Region 4 can be tapped without turning the page, as Back returned to the first page of
    // regions.
    tapRow(editor->regionPage()->list(), 4);
    QCOMPARE(editor->cityPage()->list()->page(), 0);
    QCOMPARE(editor->cityPage()->list()->topRow(), 0);
    QCOMPARE(rowText(editor->cityPage()->list(), 0), QStringLiteral("Aden"));
}

// The pending zone is the last city tapped; the caption keeps the stored
// zone; Save stores the pending zone.
void TestTimeEdit::pendingZoneIsLastTap()
{
    StackManager manager;
    QSettingTimeEdit *editor = open(manager, 1);
    QVERIFY(editor);
    const QString caption = editor->regionPage()->zoneLabel()->text();
    QCOMPARE(caption, QStringLiteral("Asia \\ Aden"));
    press(editor->regionPage(), Qt::Key_PageDown);
    tapRow(editor->regionPage()->list(), 10);
    QTimeZoneList *cities = editor->cityPage()->list();
    // The first tap is there to be overruled. A tap on a city leaves the city page open, so
    // another can follow.
    tapRow(cities, 5);       // Berlin
    // Row 33 is on page 4, which holds rows 28 to 34, so four presses bring it into view.
    press(editor->cityPage(), Qt::Key_PageDown);
    press(editor->cityPage(), Qt::Key_PageDown);
    press(editor->cityPage(), Qt::Key_PageDown);
    press(editor->cityPage(), Qt::Key_PageDown);
    tapRow(cities, 33);      // Paris
    QCOMPARE(rowText(cities, 33), QStringLiteral("Paris"));
    QCOMPARE(editor->body()->currentIndex(), 3);
    int region = -1, city = -1;
    // The city was tapped on the city page, yet the region page is asked: the pending choice is
    // known there too. Both numbers start at -1, so one left unset would show.
    editor->regionPage()->getTimeZone(region, city);
    QCOMPARE(region, 10);
    QCOMPARE(city, 33);
    QCOMPARE(editor->regionPage()->zoneLabel()->text(), caption);
    editor->saveDateTime();
    QCOMPARE(Vela::settings()->value("setting/zoneregion").toInt(), 10);
    QCOMPARE(Vela::settings()->value("setting/zonecity").toInt(), 33);
    // Save also changes the zone of the running process. In this notation the sign is reversed, so
    // CET-1 is one hour ahead of UTC; summer time runs from the last Sunday in March to the last
    // in October.
    QCOMPARE(qgetenv("TZ"), QByteArray("CET-1CEST,M3.5.0,M10.5.0/3"));
    QTRY_VERIFY(manager.stack.isEmpty());
}

// Save in the zone editor without a city tapped stores the default zone.
void TestTimeEdit::saveWithoutTap()
{
    StackManager manager;
    QSettingTimeEdit *editor = open(manager, 1);
    QVERIFY(editor);
    QTest::mouseClick(editor->footer()->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
    QCOMPARE(Vela::settings()->value("setting/zoneregion").toInt(), 4);
    QCOMPARE(Vela::settings()->value("setting/zonecity").toInt(), 0);
    QCOMPARE(qgetenv("TZ"), QByteArray("AST-3"));
    QTRY_VERIFY(manager.stack.isEmpty());
}

// Back on the city page shows the region page on the page it showed.
void TestTimeEdit::backReturnsToRegionPage()
{
    StackManager manager;
    QSettingTimeEdit *editor = open(manager, 1);
    QVERIFY(editor);
    press(editor->regionPage(), Qt::Key_PageDown);
    tapRow(editor->regionPage()->list(), 8);
    QCOMPARE(editor->body()->currentIndex(), 3);
    press(editor->cityPage(), Qt::Key_Back);
    QCOMPARE(editor->body()->currentIndex(), 2);
    // The region list keeps its page, unlike the city list, which starts over each time a region
    // is entered.
    QCOMPARE(editor->regionPage()->list()->page(), 1);
    QCOMPARE(editor->regionPage()->list()->topRow(), 7);
    // A widget gets the focus only in an active window, which not every test platform grants, so
    // an inactive window is accepted as well.
    QVERIFY(editor->regionPage()->hasFocus() || !editor->isActiveWindow());
}

void TestTimeEdit::zoneLabel_data()
{
    // The columns are QVariant so that an invalid value can stand for nothing stored.
    QTest::addColumn<QVariant>("region");
    QTest::addColumn<QVariant>("city");
    QTest::addColumn<QString>("text");
    QTest::newRow("none stored") << QVariant() << QVariant() << "Asia \\ Aden";
    QTest::newRow("Paris") << QVariant(10) << QVariant(33) << "Europe \\ Paris";
    // A city number beyond the region's list leaves just the region's name. Region 13 is one past
    // the last index, 12, and gives an empty text.
    QTest::newRow("city outside its region") << QVariant(1) << QVariant(999) << "America";
    QTest::newRow("region outside the table") << QVariant(13) << QVariant(0) << "";
}

void TestTimeEdit::zoneLabel()
{
    QFETCH(QVariant, region);
    QFETCH(QVariant, city);
    QFETCH(QString, text);
    if (region.isValid()) {
        Vela::settings()->setValue("setting/zoneregion", region);
        Vela::settings()->setValue("setting/zonecity", city);
    }
    // Built after the settings are written, since the label is checked straight after
    // construction. The city page has its own label and must show the same text.
    QSettingEditTimeZone page;
    QCOMPARE(page.zoneLabel()->text(), text);
    QSettingEditTimeZoneCity cities;
    QCOMPARE(cities.findChild<QLabel *>("city")->text(), text);
}

void TestTimeEdit::placesInTheProgramsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("addisAbaba");   // Africa, third row
    QTest::addColumn<QString>("montreal");     // America, a name ICU keeps in English
    QTest::newRow("en") << "en" << "Addis Ababa" << "Montreal";
    QTest::newRow("zh_CN") << "zh_CN" << "亚的斯亚贝巴" << "Montreal";
    QTest::newRow("zh_TW") << "zh_TW" << "阿迪斯阿貝巴" << "Montreal";
}

void TestTimeEdit::placesInTheProgramsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, addisAbaba);
    QFETCH(QString, montreal);
    // A default-made QLocale is a copy of the current default, which is what has to be put back.
    const QLocale before;
    QLocale::setDefault(QLocale(language));
    // QCOMPARE and QVERIFY return from the function when they fail, so only a guard restores the
    // locale on every way out.
    auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    QSettingEditTimeZoneCity cities;
    cities.setRegion(0);
    // Fetched once and used after each later setRegion(), which works because the page refills the
    // same model instead of replacing it.
    QAbstractItemModel *model = cities.list()->view()->model();
    QCOMPARE(model->index(2, 0).data().toString(), addisAbaba);
    // Every place of every region has a name.
    for (int region = 0; region < 13; ++region) {
        cities.setRegion(region);
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(!model->index(row, 0).data().toString().isEmpty());
    }
    // The row of this city is not assumed; the whole of America is searched for the name.
    cities.setRegion(1);
    bool found = false;
    for (int row = 0; row < model->rowCount(); ++row)
        found = found || model->index(row, 0).data().toString() == montreal;
    QVERIFY(found);
}

// Provides the main() with the application object that the widgets need before any can be built.
QTEST_MAIN(TestTimeEdit)
#include "tst_timeedit.moc"
