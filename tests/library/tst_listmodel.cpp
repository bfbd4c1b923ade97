// The book list: the scan of the books folder and the card, sorting,
// filters, search and the updates the reading screen sends.
#include "library/velalistmodel.h"
#include "device/vela.h"
#include "testroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Parent folders are made first because QFile::open does not create them. Without a valid date the
// result is true once the text is written. With one, the time is set while the file is still open,
// as setFileTime requires.
bool touch(const QString &path, const QDateTime &modified = QDateTime())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("book text\n") < 0)
        return false;
    return !modified.isValid() || f.setFileTime(modified, QFileDevice::FileModificationTime);
}

// Reads through rowCount() and data() as a view would, so the result reflects the filter and order
// in force.
QStringList titles(const VelaListModel &m)
{
    QStringList list;
    for (int r = 0; r < m.rowCount(); ++r)
        list << m.data(m.index(r), Qt::DisplayRole).value<BookInfo>().title;
    return list;
}

// The path comes from the title, so a second call with the same title describes the same book,
// which the update tests depend on. A later day means a newer download but an older publication:
// day 3 gives 3 January 2020 and 29 December 2000. The day must stay within 1 to 31, or the dates
// become invalid.
BookInfo book(const QString &title, const QString &author = QString(), int day = 1, int marks = 0)
{
    BookInfo b;
    b.title = title;
    b.author = author;
    b.filePath = QStringLiteral("/home/books/") + title;
    b.downloadTime = QDateTime(QDate(2020, 1, day), QTime(12, 0));
    b.publishTime = QDateTime(QDate(2000, 12, 32 - day), QTime(12, 0));
    b.markCount = marks;
    return b;
}

} // namespace

// The slots build their own models and share just the test root, so files written by the scan test
// are still there when later slots run.
class TestListModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void scanFindsBooksOfEveryKind();
    void sortCodes_data();
    void sortCodes();
    void filterAndSearch_data();
    void filterAndSearch();
    void updateInfo_data();
    void updateInfo();
    void findBookIgnoresCase();
    void copiesFollowTheLibrary();
    void setDataRefusesOtherTypes();

private:
    void fill(VelaListModel *m);

    TestRoot m_root;
};

// Qt Test runs this before the other slots and skips them if a check here fails.
void TestListModel::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QDir().mkpath(m_root.host("/home/data")));
    QVERIFY(QDir().mkpath(m_root.host("/home/books")));
    QVERIFY(QDir().mkpath(m_root.host("/mnt/mmc")));
}

// The download days 3, 1, 5, 2 and 4 all differ, so sorting by time has one right answer. Two
// books carry marks, "A Novel" with 2 and "an hui" with 1, and they are what filter 0 has to show.
// Authors follow a different order from titles, so a mix-up of the two sort keys is noticed.
void TestListModel::fill(VelaListModel *m)
{
    m->updateInfo(book(QStringLiteral("\u4e2d\u56fd"), QStringLiteral("Zed"), 3), true);         // zhong guo
    m->updateInfo(book(QStringLiteral("A Novel"), QStringLiteral("\u5b89"), 1, 2), true);         // an
    m->updateInfo(book(QStringLiteral("\u5317\u4eac"), QStringLiteral("Bob"), 5), true);         // bei jing
    m->updateInfo(book(QStringLiteral("\u5b89\u5fbd"), QStringLiteral("\u5317"), 2, 1), true);   // an hui
    m->updateInfo(book(QStringLiteral("zebra"), QStringLiteral("amy"), 4), true);
}

void TestListModel::scanFindsBooksOfEveryKind()
{
    const QString books = QDir(m_root.host("/home/books")).absolutePath();
    const QString card = QDir(m_root.host("/mnt/mmc")).absolutePath();
    // Eight of these twelve must be listed. The unknown suffix, the hidden file and the contents
    // of atutil and .info must not be, while Book.EPUB must be found despite its capitals.
    for (const char *f : {"a.epub", "b.txt", "c.xyz", ".hidden.epub", "sub/d.pdf", "atutil/x.epub",
                          ".info/y.epub", "Book.EPUB", "more/deeper/e.fb2", "f.html", "g.doc", "h.htm"})
        QVERIFY(touch(books + QLatin1Char('/') + QLatin1String(f)));
    QVERIFY(touch(card + QStringLiteral("/card/k.txt")));
    // A link loop on the card and a link to a folder elsewhere.
    QVERIFY(QFile::link(card, card + QStringLiteral("/card/loop")));
    // The target is itself inside the books folder, so d.pdf can be reached by two paths and must
    // still be listed once.
    QVERIFY(QFile::link(books + QStringLiteral("/sub"), card + QStringLiteral("/sublink")));
    // A file that cannot be read is not listed (only when the test cannot
    // read everything anyway).
    QVERIFY(touch(books + QStringLiteral("/locked.txt")));
    QFile(books + QStringLiteral("/locked.txt")).setPermissions(QFileDevice::WriteOwner);
    // Asked of the system, not assumed, because an account such as root can read the file whatever
    // its permissions.
    const bool canReadLocked = QFileInfo(books + QStringLiteral("/locked.txt")).isReadable();

    VelaListModel model;
    QSignalSpy finished(&model, &VelaListModel::loadFinished);
    // A null path loads the books folder and the card together. No event loop runs before the next
    // check, so loadFinished has to be emitted before load() returns.
    model.load(QString());
    QCOMPARE(finished.count(), 1);

    QStringList expected{QStringLiteral("a.epub"), QStringLiteral("b.txt"), QStringLiteral("Book.EPUB"),
                         QStringLiteral("d.pdf"), QStringLiteral("e.fb2"), QStringLiteral("f.html"),
                         QStringLiteral("g.doc"), QStringLiteral("h.htm"), QStringLiteral("k.txt")};
    if (canReadLocked)
        expected << QStringLiteral("locked.txt");
    QStringList found = titles(model);
    // Both lists get the same case-insensitive sort, so this test checks which books were found
    // and leaves their order to sortCodes().
    found.sort(Qt::CaseInsensitive);
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(found, expected);
    QCOMPARE(model.bookCount(), expected.size());
    QVERIFY(model.findBook(books + QStringLiteral("/sub/d.pdf")));
    QVERIFY(model.findBook(card + QStringLiteral("/card/k.txt")));
    // The scan is expected to leave an .info folder in each of these folders, nested ones
    // included.
    for (const char *d : {"", "/sub", "/more", "/more/deeper"})
        QVERIFY2(QFileInfo(books + QLatin1String(d) + QStringLiteral("/.info")).isDir(), d);
    // The info file keeps the book's whole name, suffix included, and adds .info to it.
    QVERIFY(QFileInfo(card + QStringLiteral("/card/.info/k.txt.info")).isFile());
    // A folder that the scan skips must not be written to either.
    QVERIFY(!QFileInfo(books + QStringLiteral("/atutil/.info")).exists());

    // One folder only.
    model.load(books + QStringLiteral("/sub"));
    // A second load replaces the earlier result: one book remains, not ten.
    QCOMPARE(titles(model), QStringList{QStringLiteral("d.pdf")});
    QCOMPARE(finished.count(), 2);
}

// Expected orders are worked out from the dates, titles and authors set in fill(), so a change
// there must be carried over to these rows.
void TestListModel::sortCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("order");
    const QString zg = QStringLiteral("\u4e2d\u56fd"), bj = QStringLiteral("\u5317\u4eac"),
                  ah = QStringLiteral("\u5b89\u5fbd"), nov = QStringLiteral("A Novel"), zeb = QStringLiteral("zebra");
    // Download days from the left: 5, 4, 3, 2, 1.
    QTest::newRow("0 download, newest first") << 0 << QStringList{bj, zeb, zg, ah, nov};
    // Chinese titles in pinyin order, before Latin ones.
    QTest::newRow("1 title") << 1 << QStringList{ah, bj, zg, nov, zeb};
    // Authors in this order are an, bei, amy, Bob, Zed. Chinese names come first here too, and
    // "amy" stands before "Bob", which a plain comparison of character codes would reverse.
    QTest::newRow("2 author") << 2 << QStringList{nov, ah, zeb, bj, zg};
    // Same order as code 0, because book() lets the publication date fall as the download date
    // rises: 27 December for day 5, up to 31 December for day 1.
    QTest::newRow("3 publish, oldest first") << 3 << QStringList{bj, zeb, zg, ah, nov};
    // The exact reverse of code 1, which puts the Chinese titles last.
    QTest::newRow("4 title descending") << 4 << QStringList{zeb, nov, zg, bj, ah};
    QTest::newRow("7 like title") << 7 << QStringList{ah, bj, zg, nov, zeb};
}

void TestListModel::sortCodes()
{
    QFETCH(int, code);
    QFETCH(QStringList, order);
    VelaListModel model;
    fill(&model);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.sortBy(code);
    // Sorting must be announced as a layout change. A reset would make views drop their selection
    // and scroll position.
    QCOMPARE(layout.count(), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(titles(model), order);
    // The code is reported as it was given, so 7 stays 7 although it sorts like 1.
    QCOMPARE(model.sortType(), code);
}

// The filterAfter column records that a search moves the model to filter 1, whichever filter was
// set before, while setFilter() alone keeps the number it was given.
void TestListModel::filterAndSearch_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("text");    // null: no search
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("filterAfter");
    const QString ah = QStringLiteral("\u5b89\u5fbd"), nov = QStringLiteral("A Novel");
    QTest::newRow("annotated only") << 0 << QString() << QStringList{ah, nov} << 0;
    // The books were added in another order, so this row also shows that titles are sorted without
    // any call to sortBy().
    QTest::newRow("all") << 5 << QString() << QStringList{ah, QStringLiteral("\u5317\u4eac"), QStringLiteral("\u4e2d\u56fd"),
                                                         nov, QStringLiteral("zebra")} << 5;
    QTest::newRow("search NOV") << 2 << QStringLiteral("NOV") << QStringList{nov} << 1;
    QTest::newRow("empty search keeps all") << 0 << QStringLiteral("") << QStringList{ah, nov} << 1;
    QTest::newRow("search Chinese") << 2 << QStringLiteral("\u5fbd") << QStringList{ah} << 1;
    QTest::newRow("search nothing") << 2 << QStringLiteral("qqq") << QStringList() << 1;
    // "zebra" contains an e as well but has no marks, so the search must narrow the filtered list
    // and not start again from the whole library.
    QTest::newRow("search within annotated") << 0 << QStringLiteral("e") << QStringList{nov} << 1;
}

void TestListModel::filterAndSearch()
{
    QFETCH(int, filter);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QFETCH(int, filterAfter);
    VelaListModel model;
    fill(&model);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setFilter(filter);
    // Just a null text skips the search; an empty one is still passed on.
    if (!text.isNull())
        model.search(text);
    // One reset for the filter and one more for the search.
    QCOMPARE(reset.count(), text.isNull() ? 1 : 2);
    QCOMPARE(titles(model), shown);
    QCOMPARE(model.filterMode(), filterAfter);
}

// Row counts start from the 2 annotated books under filter 0 or all 5 under filter 2. A book that
// loses its marks leaves the annotated list at once, but a hidden one that gains marks does not
// join it, so "zebra" with 3 marks leaves the count at 2.
void TestListModel::updateInfo_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("marks");
    QTest::addColumn<bool>("create");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("signal");   // changed, removed, inserted or none
    QTest::newRow("marks gone, annotated filter") << 0 << QStringLiteral("A Novel") << 0 << false << 1 << "removed";
    QTest::newRow("marks gone, all books") << 2 << QStringLiteral("A Novel") << 0 << false << 5 << "changed";
    QTest::newRow("hidden book gains marks") << 0 << QStringLiteral("zebra") << 3 << false << 2 << "none";
    QTest::newRow("new book, created") << 2 << QStringLiteral("new one") << 0 << true << 6 << "inserted";
    QTest::newRow("new book, not created") << 2 << QStringLiteral("new one") << 0 << false << 5 << "none";
}

void TestListModel::updateInfo()
{
    QFETCH(int, filter);
    QFETCH(QString, title);
    QFETCH(int, marks);
    QFETCH(bool, create);
    QFETCH(int, rows);
    QFETCH(QString, signal);
    VelaListModel model;
    fill(&model);
    model.setFilter(filter);
    // The spies start after fill() and setFilter(), so signals from the setup are not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy finished(&model, &VelaListModel::finishUpdateInfo);
    // Day 9 is used by no book in fill(), so finding that download time afterwards proves that the
    // stored entry took the new values.
    BookInfo info = book(title, QString(), 9, marks);
    model.updateInfo(info, create);
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(changed.count(), signal == QLatin1String("changed") ? 1 : 0);
    QCOMPARE(removed.count(), signal == QLatin1String("removed") ? 1 : 0);
    QCOMPARE(inserted.count(), signal == QLatin1String("inserted") ? 1 : 0);
    // Sent once for each update, even when no row changed.
    QCOMPARE(finished.count(), 1);
    if (create)   // appended at the end, whatever the order
        QCOMPARE(titles(model).last(), title);
    if (model.findBook(info.filePath))
        QCOMPARE(model.findBook(info.filePath)->downloadTime, info.downloadTime);
}

void TestListModel::findBookIgnoresCase()
{
    VelaListModel model;
    BookInfo b = book(QStringLiteral("x"));
    // The path is set by hand because book() would build one without a suffix.
    b.filePath = QStringLiteral("/home/books/a.epub");
    model.updateInfo(b, true);
    QVERIFY(model.findBook(QStringLiteral("/HOME/BOOKS/A.EPUB")));
    // Case is ignored for the match alone; the stored spelling of the path comes back unchanged.
    QCOMPARE(model.findBook(QStringLiteral("/HOME/BOOKS/A.EPUB"))->filePath, b.filePath);
    QVERIFY(!model.findBook(QStringLiteral("/home/books/b.epub")));
}

void TestListModel::copiesFollowTheLibrary()
{
    VelaListModel library;
    fill(&library);
    VelaListModel marks;
    // Filter and order are set while the model is still empty and must survive loadFrom(): two
    // annotated books, titles descending.
    marks.setFilter(0);
    marks.sortBy(4);
    QSignalSpy loaded(&marks, &VelaListModel::loadFinished);
    QSignalSpy finished(&marks, &VelaListModel::finishUpdateInfo);
    marks.loadFrom(&library);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(titles(marks), (QStringList{QStringLiteral("A Novel"), QStringLiteral("\u5b89\u5fbd")}));

    // Kept in step through the library's loadFinished.
    connect(&library, &VelaListModel::loadFinished, &marks, &VelaListModel::syncData);
    library.updateInfo(book(QStringLiteral("zebra"), QString(), 4, 1), false);
    QCOMPARE(marks.rowCount(), 2);   // a copy: the library's change does not reach it by itself
    // Emitted by hand to stand for the end of a library load, which makes syncData() fetch "zebra"
    // with its new mark as the third row.
    emit library.loadFinished();
    QCOMPARE(marks.rowCount(), 3);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(library.rowCount(), 5);
}

void TestListModel::setDataRefusesOtherTypes()
{
    VelaListModel model;
    fill(&model);
    const QModelIndex first = model.index(0);
    const QString before = titles(model).first();
    // A refused value must leave the row as it was.
    QVERIFY(!model.setData(first, QStringLiteral("not a book")));
    QCOMPARE(titles(model).first(), before);
    QVERIFY(!model.setData(model.index(99), QVariant::fromValue(book(QStringLiteral("x")))));
    QVERIFY(!model.setData(first, QVariant::fromValue(book(QStringLiteral("x"))), Qt::DecorationRole));
    QVERIFY(model.setData(first, QVariant::fromValue(book(QStringLiteral("changed")))));
    // The row stays in first place although a Latin title sorts after the Chinese ones, so
    // setData() replaces the book without sorting again.
    QCOMPARE(titles(model).first(), QStringLiteral("changed"));
    QVERIFY(!model.data(first, Qt::DecorationRole).isValid());
    // A flat list has to report no children under a valid index, or tree-aware views would look
    // for rows below each book.
    QCOMPARE(model.rowCount(first), 0);
}

QTEST_GUILESS_MAIN(TestListModel)
#include "tst_listmodel.moc"
