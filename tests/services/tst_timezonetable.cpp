// The time-zone table: its shape (regions, rows, indices, names) and every
// row's TZ text against Debian's tzdata through the C library; the minutes
// west read from TZ texts.
#include "services/qsettingclock.h"
#include "services/timezonetable.h"

#include <QDate>
#include <QFile>
#include <QVector>
#include <QSet>
#include <QtTest>

#include <cstdlib>
#include <ctime>

namespace {

const char zoneInfo[] = "/usr/share/zoneinfo/";

// The tzdata place of a row: "<region>/<city, blanks as underscores>";
// East-Saskatchewan is gone from tzdata and has Regina's rules.
QString place(int region, int city)
{
    const QString r = TimeZoneTable::regionName(region);
    const QString c = TimeZoneTable::cityName(region, city);
    if (r == QLatin1String("Canada") && c == QLatin1String("East-Saskatchewan"))
        return QStringLiteral("America/Regina");
    return r + QLatin1Char('/') + QString(c).replace(QLatin1Char(' '), QLatin1Char('_'));
}

// The TZ string at the end of a zone file: tzdata's current rule.
QString currentRule(const QString &place)
{
    QFile f(QLatin1String(zoneInfo) + place);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(no zone file)");
    const QByteArray data = f.readAll().trimmed();
    return QString::fromLatin1(data.mid(data.lastIndexOf('\n') + 1));
}

// Restores the process's TZ when a test leaves.
class ZoneGuard
{
public:
    ZoneGuard() : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {}
    ~ZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// How a TZ value's UTC offset (seconds east) runs through whole years:
// sampled every six hours, with the exact second of every change found
// between two samples.
struct Course
{
    QVector<long> samples;
    QVector<QPair<qint64, long>> changes;   // (first second, new offset)
};

long offsetAt(time_t t)
{
    struct tm tm = {};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

Course course(const QByteArray &tz, int firstYear, int years)
{
    setenv("TZ", tz.constData(), 1);
    tzset();
    const qint64 step = 6 * 3600;
    const qint64 from = QDateTime(QDate(firstYear, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 to = QDateTime(QDate(firstYear + years, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    Course c;
    for (qint64 t = from; t < to; t += step) {
        const long offset = offsetAt(time_t(t));
        if (!c.samples.isEmpty() && offset != c.samples.last()) {
            qint64 lo = t - step, hi = t;   // lo has the old offset, hi the new one
            while (hi - lo > 1) {
                const qint64 mid = lo + (hi - lo) / 2;
                (offsetAt(time_t(mid)) == c.samples.last() ? lo : hi) = mid;
            }
            c.changes.append({hi, offset});
        }
        c.samples.append(offset);
    }
    return c;
}

QString moment(qint64 t)
{
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate);
}

// Places whose rules no TZ text can hold: Morocco leaves its standard time
// for an hour less during Ramadan, a date of the lunar calendar, so tzdata
// lists each of those changes; the rows keep the standard time.
bool standardTimeOnly(const QString &place)
{
    return place == QLatin1String("Africa/Casablanca") || place == QLatin1String("Africa/El_Aaiun");
}

} // namespace

class TestTimeZoneTable : public QObject
{
    Q_OBJECT

private slots:
    void regions_data();
    void regions();
    void shape();
    void edgeRows_data();
    void edgeRows();
    void outside_data();
    void outside();
    void againstTzdata_data();
    void againstTzdata();
    void minutesWest_data();
    void minutesWest();
};

void TestTimeZoneTable::regions_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    const QList<QPair<const char *, int>> regions = {
        {"Africa", 53}, {"America", 152}, {"Antarctica", 9}, {"Arctic", 1}, {"Asia", 85},
        {"Atlantic", 12}, {"Australia", 20}, {"Brazil", 4}, {"Canada", 9}, {"Chile", 2},
        {"Europe", 58}, {"Indian", 11}, {"Pacific", 40},
    };
    for (int i = 0; i < regions.size(); ++i)
        QTest::newRow(regions[i].first) << i << QString::fromLatin1(regions[i].first) << regions[i].second;
}

void TestTimeZoneTable::regions()
{
    QFETCH(int, region);
    QFETCH(QString, name);
    QFETCH(int, rows);
    QCOMPARE(TimeZoneTable::regionName(region), name);
    QCOMPARE(TimeZoneTable::cityCount(region), rows);
}

// 456 rows, every row named and with a TZ text, names and texts ASCII within
// their lengths, and no name twice within a region.
void TestTimeZoneTable::shape()
{
    QCOMPARE(TimeZoneTable::regionCount(), 13);
    int total = 0;
    int longestName = 0;
    int longestTz = 0;
    for (int r = 0; r < TimeZoneTable::regionCount(); ++r) {
        QSet<QString> names;
        for (int c = 0; c < TimeZoneTable::cityCount(r); ++c, ++total) {
            const QString name = TimeZoneTable::cityName(r, c);
            const QString tz = TimeZoneTable::tzString(r, c);
            QVERIFY2(!name.isEmpty() && !tz.isEmpty(), qPrintable(QString("%1 %2").arg(r).arg(c)));
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
            for (const QString &s : {name, tz})
                for (QChar ch : s)
                    QVERIFY2(ch.unicode() > 31 && ch.unicode() < 127, qPrintable(s));
            longestName = qMax(longestName, name.size());
            longestTz = qMax(longestTz, tz.size());
        }
    }
    QCOMPARE(total, 456);
    QCOMPARE(longestName, 24);
    QVERIFY(longestTz <= 40);
}

void TestTimeZoneTable::edgeRows_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("city");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tz");
    QTest::newRow("default zone") << 4 << 0 << "Aden" << "AST-3";
    QTest::newRow("first row") << 0 << 0 << "Abidjan" << "GMT0";
    QTest::newRow("last row") << 12 << 39 << "Yap" << "TRUT-10";
    QTest::newRow("Arctic's one row") << 3 << 0 << "Longyearbyen" << "CET-1CEST,M3.5.0,M10.5.0/3";
    QTest::newRow("Istanbul in Asia") << 4 << 32 << "Istanbul" << "<+03>-3";
    QTest::newRow("Istanbul in Europe") << 10 << 17 << "Istanbul" << "<+03>-3";
    QTest::newRow("Nicosia in Asia") << 4 << 52 << "Nicosia" << "EET-2EEST,M3.5.0/3,M10.5.0/4";
    QTest::newRow("Nicosia in Europe") << 10 << 31 << "Nicosia" << "EET-2EEST,M3.5.0/3,M10.5.0/4";
    QTest::newRow("West of Australia") << 6 << 19 << "West" << "WST-8";
    QTest::newRow("West of Brazil") << 7 << 3 << "West" << "AMT4";
    QTest::newRow("Canada's Atlantic") << 8 << 0 << "Atlantic" << "AST4ADT,M3.2.0,M11.1.0";
    QTest::newRow("Canada's Pacific") << 8 << 6 << "Pacific" << "PST8PDT,M3.2.0,M11.1.0";
    QTest::newRow("Paris") << 10 << 33 << "Paris" << "CET-1CEST,M3.5.0,M10.5.0/3";
    QTest::newRow("sub-area") << 1 << 5 << "Argentina/Buenos Aires" << "<-03>3";
    QTest::newRow("Chile's second row") << 9 << 1 << "EasterIsland" << "<-06>6<-05>,M9.1.6/22,M4.1.6/22";
    QTest::newRow("Tehran") << 4 << 71 << "Tehran" << "<+0330>-3:30";
}

void TestTimeZoneTable::edgeRows()
{
    QFETCH(int, region);
    QFETCH(int, city);
    QFETCH(QString, name);
    QFETCH(QString, tz);
    QCOMPARE(TimeZoneTable::cityName(region, city), name);
    QCOMPARE(TimeZoneTable::tzString(region, city), tz);
    QVERIFY(TimeZoneTable::contains(region, city));
}

void TestTimeZoneTable::outside_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("city");
    QTest::newRow("region 13") << 13 << 0;
    QTest::newRow("region -1") << -1 << 0;
    QTest::newRow("city past Arctic's row") << 3 << 1;
    QTest::newRow("city -1") << 4 << -1;
    QTest::newRow("city 999") << 1 << 999;
}

// Indices outside the table: empty texts, and no rows for a region.
void TestTimeZoneTable::outside()
{
    QFETCH(int, region);
    QFETCH(int, city);
    QVERIFY(!TimeZoneTable::contains(region, city));
    QVERIFY(TimeZoneTable::cityName(region, city).isEmpty());
    QVERIFY(TimeZoneTable::tzString(region, city).isEmpty());
    if (region < 0 || region > 12) {
        QCOMPARE(TimeZoneTable::cityCount(region), 0);
        QVERIFY(TimeZoneTable::regionName(region).isEmpty());
    }
}

void TestTimeZoneTable::againstTzdata_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("city");
    for (int r = 0; r < TimeZoneTable::regionCount(); ++r)
        for (int c = 0; c < TimeZoneTable::cityCount(r); ++c)
            QTest::addRow("%s %d %s", qPrintable(TimeZoneTable::regionName(r)), c,
                          qPrintable(TimeZoneTable::cityName(r, c)))
                << r << c;
}

// Over this year and the next, every six hours, the row's TZ text and
// tzdata's rules for its place give the same UTC offset, and every change
// of the offset falls on the same second; the minutes west read from the
// text are the C library's standard offset. A failure names tzdata's
// current rule for the row.
void TestTimeZoneTable::againstTzdata()
{
    QFETCH(int, region);
    QFETCH(int, city);
    ZoneGuard guard;
    const QString where = place(region, city);
    if (!QFile::exists(QLatin1String(zoneInfo) + where))
        QSKIP(qPrintable("tzdata has no " + where + " (package tzdata)"));
    const QByteArray tz = TimeZoneTable::tzString(region, city).toLatin1();
    const QString hint = QString("%1 %2: \"%3\"; tzdata's rule for %4: \"%5\"")
                             .arg(region).arg(city).arg(QString::fromLatin1(tz), where, currentRule(where));
    const int year = QDate::currentDate().year();
    const qint64 from = QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const auto sampled = [from](int i) { return moment(from + qint64(i) * 6 * 3600); };
    const Course row = course(tz, year, 2);
    const Course data = course(":" + where.toLatin1(), year, 2);
    QCOMPARE(row.samples.size(), data.samples.size());
    QVERIFY(row.samples.size() >= 2 * 365 * 4);

    if (standardTimeOnly(where)) {
        // The row is tzdata's rule text, and it differs from tzdata only
        // where tzdata has the hour less.
        QCOMPARE(QString::fromLatin1(tz), currentRule(where));
        for (int i = 0; i < row.samples.size(); ++i) {
            if (row.samples.at(i) != data.samples.at(i) && row.samples.at(i) != data.samples.at(i) + 3600)
                QFAIL(qPrintable(sampled(i) + ", " + hint));
        }
    } else {
        // The message is made only for a sample that differs.
        for (int i = 0; i < row.samples.size(); ++i) {
            if (row.samples.at(i) != data.samples.at(i))
                QFAIL(qPrintable(sampled(i) + QString(": %1 s against %2 s, ").arg(row.samples.at(i)).arg(data.samples.at(i))
                                 + hint));
        }
        QVERIFY2(row.changes.size() == data.changes.size(), qPrintable(hint));
        for (int i = 0; i < row.changes.size(); ++i) {
            if (row.changes.at(i) != data.changes.at(i))
                QFAIL(qPrintable("change at " + moment(row.changes.at(i).first) + " against "
                                 + moment(data.changes.at(i).first) + ", " + hint));
        }
    }
    setenv("TZ", tz.constData(), 1);
    tzset();
    QVERIFY2(QSettingClock::minutesWest(QString::fromLatin1(tz)) == int(timezone / 60), qPrintable(hint));
}

void TestTimeZoneTable::minutesWest_data()
{
    QTest::addColumn<QString>("tz");
    QTest::addColumn<int>("minutes");
    QTest::newRow("GMT0") << "GMT0" << 0;
    QTest::newRow("EST5") << "EST5" << 300;
    QTest::newRow("CET-1") << "CET-1" << -60;
    QTest::newRow("AST-3") << "AST-3" << -180;
    QTest::newRow("IST-5:30") << "IST-5:30" << -330;
    QTest::newRow("MART9:30") << "MART9:30" << 570;
    QTest::newRow("St Johns") << "NST3:30NDT,M3.2.0/0:01,M11.1.0/0:01" << 210;
    QTest::newRow("Lord Howe") << "LHST-10:30LHST-11,M10.1.0,M4.1.0" << -630;
    QTest::newRow("Chatham") << "CHAST-12:45CHADT,M9.5.0/2:45,M4.1.0/3:45" << -765;
    QTest::newRow("Adak") << "HAST10HADT,M3.2.0,M11.1.0" << 600;
    QTest::newRow("colon in the rule") << "AST4ADT,M3.2.0/0:01,M11.1.0/0:01" << 240;
    QTest::newRow("London") << "GMT0BST,M3.5.0/1,M10.5.0" << 0;
    QTest::newRow("no digit") << "EEST" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("quoted, minutes") << "<+0330>-3:30" << -210;
    QTest::newRow("quoted, west") << "<-03>3" << 180;
    QTest::newRow("quoted with summer time") << "<-02>2<-01>,M3.5.0/-1,M10.5.0/0" << 120;
    QTest::newRow("quoted east with summer time") << "<+11>-11<+12>,M10.1.0,M4.1.0/3" << -660;
    QTest::newRow("quoted zero") << "<+00>0<+02>-2,M3.5.0/1,M10.5.0/3" << 0;
    QTest::newRow("unclosed quote") << "<+03" << 0;
}

void TestTimeZoneTable::minutesWest()
{
    QFETCH(QString, tz);
    QFETCH(int, minutes);
    QCOMPARE(QSettingClock::minutesWest(tz), minutes);
}

QTEST_GUILESS_MAIN(TestTimeZoneTable)
#include "tst_timezonetable.moc"
