// The library's book list on the simulated device with 23 books: a book
// opened once puts the continue-reading panel above the list, and a book
// tapped on the short last page opens with the program still running.
#include "devicetest.h"

#include <QDir>
#include <QDirIterator>
#include <QSettings>
#include <QtTest>

#include <linux/input.h>

namespace {

bool pageShown(DeviceTest &d, const QString &page)
{
    return d.pageText() == page;
}

// The book rows of the library's list on screen.
QList<QRect> bookRows(DeviceTest &d)
{
    QList<QRect> rows;
    const QList<DeviceTest::Shown> all = d.shownNow();
    for (const DeviceTest::Shown &s : all) {
        if (s.kind == QLatin1String("row") && s.name.startsWith(QLatin1String("VelaListView#")))
            rows << s.rect;
    }
    return rows;
}

// The book the library made its current one.
QString lastBook(DeviceTest &d)
{
    return QSettings(d.root().host(QStringLiteral("/home/settings/velaapp.ini")), QSettings::IniFormat)
        .value(QStringLiteral("book/lastView")).toString();
}

} // namespace

class TestLibraryLastPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bookOnTheShortLastPageOpens();

private:
    DeviceTest m_device;
};

void TestLibraryLastPage::initTestCase()
{
    QVERIFY(m_device.makeDevice());
    // 23 books and no other: five pages of five rows below the
    // continue-reading panel, the last one of three.
    const QString books = m_device.root().host("/home/books");
    QDirIterator it(books, QDir::Files, QDirIterator::Subdirectories);
    QStringList old;
    while (it.hasNext())
        old << it.next();
    for (const QString &f : old)
        QFile::remove(f);
    for (int i = 1; i <= 23; ++i)
        QVERIFY(m_device.root().writeFile(QStringLiteral("/home/books/Story %1.txt").arg(i, 2, 10, QLatin1Char('0')),
                                          "Once upon a time.\n"));
    QVERIFY(m_device.start());
}

void TestLibraryLastPage::bookOnTheShortLastPageOpens()
{
    DeviceTest &d = m_device;
    QVERIFY(d.tap(160, 120));   // the home screen's book list entry
    QVERIFY(d.waitFor([&] { return pageShown(d, QStringLiteral("1 of 4")); }));
    // The first book, once: the continue-reading panel comes.
    QList<QRect> rows = bookRows(d);
    QVERIFY(!rows.isEmpty());
    QVERIFY(d.tap(rows.first().center()));
    QVERIFY(d.waitFor([&] { return lastBook(d).endsWith(QLatin1String("/Story 01.txt")); }));
    QVERIFY(d.key(KEY_BACK));
    QVERIFY(d.waitFor([&] { return pageShown(d, QStringLiteral("1 of 5")); }));
    for (int page = 2; page <= 5; ++page) {
        QVERIFY(d.key(KEY_PAGEDOWN));
        QVERIFY(d.waitFor([&] { return pageShown(d, QStringLiteral("%1 of 5").arg(page)); }));
    }
    // Three rows on the last page; the list's own view keeps them at the
    // top.
    QVERIFY(d.waitFor([&] { return bookRows(d).size() == 3; }));
    rows = bookRows(d);
    QVERIFY(d.tap(rows.last().center()));
    QVERIFY(d.waitFor([&] { return !d.running() || lastBook(d).endsWith(QLatin1String("/Story 23.txt")); }));
    QVERIFY(d.running());
    // Back in the library, after the window was laid out again: still the
    // last page, a tap there still answered.
    QVERIFY(d.key(KEY_BACK));
    d.waitFor([&] { return !d.running() || pageShown(d, QStringLiteral("5 of 5")); });
    QCOMPARE(d.pageText(), QStringLiteral("5 of 5"));
    QVERIFY(d.waitFor([&] { return !d.running() || bookRows(d).size() == 3; }));
    QVERIFY(d.tap(bookRows(d).first().center()));
    QVERIFY(d.waitFor([&] { return !d.running() || lastBook(d).endsWith(QLatin1String("/Story 21.txt")); }));
    QVERIFY(d.running());
}

QTEST_GUILESS_MAIN(TestLibraryLastPage)
#include "tst_librarylastpage.moc"
