// The date, time and time zone on the simulated device: Paris chosen from
// the settings menu's "Time Zone" rows, then an hour later set on the
// clock page, and both still in force after a new start on the same
// device root. The hardware clock of the simulated device stands still, so
// the system clock after a start is exactly what was set.
#include "devicetest.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <linux/input.h>

namespace {

// Panel places: the settings menu's rows (75 pixels under the 40-pixel
// title bar), the zone lists' rows (66 pixels from 137), the footer's Save,
// the editor's clock button, the hour's ones digit and the arrow above it.
QRect menuText(int row) { return QRect(100, 40 + row * 75 + 22, 300, 30); }
QPoint menuRow(int row) { return QPoint(300, 40 + row * 75 + 37); }
QPoint zoneRow(int row) { return QPoint(300, 137 + row * 66 + 33); }
QRect zoneText(int row) { return QRect(100, 137 + row * 66 + 20, 250, 26); }
const QRect PageBar(200, 640, 200, 40);
// The menu's title, and the first button of the bottom menu bar, which the
// menu shows (dark: the settings are the screen shown) and the editor hides.
const QRect Title(0, 0, 300, 38);
const QRect MenuBarFirst(5, 720, 95, 70);
const QPoint Save(392, 760);
const QPoint ClockButton(541, 70);
const QRect YearDigits(20, 360, 140, 80);
const QRect MinuteDigits(330, 380, 100, 80);
const QRect HourOnes(232, 390, 40, 60);
const QPoint HourOnesTap(252, 420);
const QPoint HourUp(230, 305);

// "HH:mm" of the title bar's clock lines in a piece of output.
QStringList titleTimes(const QString &output)
{
    QStringList times;
    QRegularExpressionMatchIterator it =
        QRegularExpression("\\[VelaTitleBar\\] time (\\d\\d:\\d\\d)").globalMatch(output);
    while (it.hasNext())
        times << it.next().captured(1);
    return times;
}

int minutes(const QString &hhmm)
{
    return hhmm.left(2).toInt() * 60 + hhmm.mid(3, 2).toInt();
}

} // namespace

class TestTimeDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void zoneChosen();
    void hourSet();
    void restart();

private:
    QVariant stored(const QString &key) const
    {
        return QSettings(dev.root().host("/home/settings/velaapp.ini"), QSettings::IniFormat).value(key);
    }
    // The arguments of the program log's "date" lines.
    QStringList dateRuns() const
    {
        QStringList runs;
        for (const QString &line : dev.root().programLog())
            if (line.startsWith("date "))
                runs << line.mid(5);
        return runs;
    }
    QString lastKernelZone() const
    {
        return QString::fromLatin1(dev.root().readFile("/var/log/timezone.log").trimmed().split('\n').last());
    }

    // The settings menu is the screen on the panel.
    bool menuShown(const QImage &p) const
    {
        return ink(p, MenuBarFirst) > 300 && ink(p, menuText(3)) > 20 && ink(p, menuText(4)) > 20
            && !same(p, home, Title);
    }

    DeviceTest dev;
    QImage home;
    QString setHour;
};

void TestTimeDevice::initTestCase()
{
    // The program's first zone is the one it inherits.
    setenv("TZ", "UTC0", 1);
    tzset();
    QVERIFY(dev.start());
    home = dev.panel();
    // A new device (its settings file is the template) keeps the time of
    // Aden, three hours east of Greenwich.
    QVERIFY(dev.output().contains("TZ = AST-3"));
    QCOMPARE(lastKernelZone(), QStringLiteral("-180 0"));
}

// Home -> Settings -> "Time Zone" -> Page Down, "Europe" -> Page Down to
// "Paris" -> Save: the zone is stored, the kernel gets 60 minutes east and
// the title bar's clock moves by the hours between the two zones.
void TestTimeDevice::zoneChosen()
{
    QVERIFY(dev.tap(440, 495));   // the home screen's Settings entry
    QVERIFY(dev.waitForPanel([this](const QImage &p) { return menuShown(p); }));
    int from = dev.mark();
    QVERIFY(dev.tap(menuRow(4)));
    QVERIFY(dev.waitForOutput("zone region = ", from));
    QVERIFY(dev.waitForPanel([](const QImage &p) { return ink(p, zoneText(0)) > 10 && ink(p, PageBar) > 10; }));
    const QImage regions = dev.shown();

    from = dev.mark();
    QVERIFY(dev.key(KEY_PAGEDOWN));
    QVERIFY(dev.waitForOutput("QTimeZoneList::nextPage", from));
    QVERIFY(dev.waitForPanel([&](const QImage &p) { return !sameInk(p, zoneText(0), regions, zoneText(0)); }));
    const QImage secondPage = dev.shown();
    QVERIFY(dev.tap(zoneRow(3)));   // Brazil, Canada, Chile, Europe
    QVERIFY(dev.waitForPanel([&](const QImage &p) { return !sameInk(p, zoneText(0), secondPage, zoneText(0)); }));

    // Four pages down: Minsk to Podgorica, Paris the sixth row.
    for (int page = 1; page <= 4; ++page) {
        from = dev.mark();
        const QImage before = dev.panel();
        QVERIFY(dev.key(KEY_PAGEDOWN));
        QVERIFY(dev.waitForOutput("QTimeZoneList::nextPage", from));
        QVERIFY(dev.waitForPanel([&](const QImage &p) { return !sameInk(p, zoneText(0), before, zoneText(0)); }));
    }
    from = dev.mark();
    QVERIFY(dev.tap(zoneRow(5)));
    QVERIFY(dev.waitForOutput("timezone = 33", from));

    const QStringList shownBefore = titleTimes(dev.output());
    QVERIFY(!shownBefore.isEmpty());
    from = dev.mark();
    QVERIFY(dev.tap(Save));
    QVERIFY(dev.waitForOutput("offsetTime = -60", from));
    QVERIFY(dev.waitFor([this] { return stored("setting/zoneregion").toInt() == 10 && stored("setting/zonecity").toInt() == 33; }));
    QCOMPARE(lastKernelZone(), QStringLiteral("-60 0"));
    QVERIFY(dev.waitForOutput("[VelaTitleBar] time", from));
    const QString after = titleTimes(dev.output().mid(from)).first();
    // Paris is an hour east of Greenwich in January, Aden three: the clock
    // goes back two hours; the clock line before may be up to half a minute
    // old.
    const int moved = (minutes(after) - minutes(shownBefore.last()) + 24 * 60) % (24 * 60);
    QVERIFY2(moved >= 22 * 60 && moved <= 22 * 60 + 2, qPrintable(shownBefore.last() + " -> " + after));
}

// Settings -> "Current date and time" -> clock button, the hour's ones
// digit, up -> Save: the date program sets the new hour to the second and
// the title bar shows it.
void TestTimeDevice::hourSet()
{
    QVERIFY(dev.waitForPanel([this](const QImage &p) { return menuShown(p); }));
    int from = dev.mark();
    QVERIFY(dev.tap(menuRow(3)));
    QVERIFY(dev.waitForOutput("zone region = ", from));
    QVERIFY(dev.waitForPanel([](const QImage &p) { return ink(p, YearDigits) > 50; }));
    QVERIFY(dev.tap(ClockButton));
    QVERIFY(dev.waitForPanel([](const QImage &p) { return ink(p, YearDigits) == 0 && ink(p, MinuteDigits) > 50; }));
    const QImage clock = dev.shown();
    QVERIFY(dev.tap(HourOnesTap));
    // The selected digit: white on a dark box.
    QVERIFY(dev.waitForPanel([&](const QImage &p) { return ink(p, HourOnes) > ink(clock, HourOnes) + 100; }));
    const QImage selected = dev.shown();
    QVERIFY(dev.tap(HourUp));
    QVERIFY(dev.waitForPanel([&](const QImage &p) { return !same(p, selected, HourOnes); }));

    const QString hourBefore = titleTimes(dev.output()).last().left(2);
    const int runs = dateRuns().size();
    from = dev.mark();
    QVERIFY(dev.tap(Save));
    QVERIFY(dev.waitFor([&] { return dateRuns().size() > runs; }));
    const QString arg = dateRuns().last();
    QVERIFY2(QRegularExpression("^\\d{12}\\.00$").match(arg).hasMatch(), qPrintable(arg));
    setHour = arg.mid(4, 2);
    QCOMPARE(setHour.toInt(), (hourBefore.toInt() + 1) % 24);
    QVERIFY(dev.waitForOutput("[VelaTitleBar] time " + setHour + ":", from));
}

// A new start on the same root: Paris and the hour set are in force.
void TestTimeDevice::restart()
{
    QVERIFY(!setHour.isEmpty());
    QVERIFY(dev.command("<quit>"));
    QVERIFY(dev.waitForFinished());
    const int zones = dev.root().readFile("/var/log/timezone.log").count('\n');
    const int from = dev.mark();
    QVERIFY(dev.start());
    QVERIFY(dev.waitForOutput("[Dorvi] end home", from));
    QVERIFY(dev.waitForOutput("TZ = CET-1CEST,M3.5.0,M10.5.0/3", from));
    QVERIFY(dev.root().readFile("/var/log/timezone.log").count('\n') > zones);
    QCOMPARE(lastKernelZone(), QStringLiteral("-60 0"));
    QVERIFY(dev.waitForOutput("[VelaTitleBar] time " + setHour + ":", from));
}

QTEST_MAIN(TestTimeDevice)
#include "tst_timedevice.moc"
