// One book's annotations: filters and order, adding and removing, and what
// is saved and announced.
#include "library/velamarkmodel.h"
#include "library/bookinfo.h"
#include "testroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Type 0 is a bookmark, 1 a note and 2 a highlight. A null text becomes "text" and the page
// number, and the link is built from the position, so 0.1 gives "pos=0.1", the form that
// highlights() compares.
BookLocation mark(int type, double pos, int page = 0, int rank = 0, int id = 0, const QString &text = QString())
{
    BookLocation m;
    m.type = type;
    m.pos = pos;
    m.page = page;
    m.rank = rank;
    m.id = id;
    m.text = text.isNull() ? QStringLiteral("text %1").arg(page) : text;
    m.bookmark = QStringLiteral("pos=%1").arg(pos);
    return m;
}

// Page numbers serve as short names for the annotations, so one list shows both which rows are
// visible and their order.
QList<int> pages(const VelaMarkModel &m)
{
    QList<int> list;
    for (int r = 0; r < m.rowCount(); ++r)
        list << m.data(m.index(r)).value<BookLocation>().page;
    return list;
}

} // namespace

// The slots share m_model and m_book, which init() sets up again before each one, so no test may
// count on annotations from the one before.
class TestMarkModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void filtersAndOrder_data();
    void filtersAndOrder();
    void notes();
    void bookmarks();
    void highlights();
    void removingHiddenNoteKeepsRows();
    void searchAndClear();
    void storedInTheInfoFile();
    void setDataRefusesOtherTypes();
    void damagedFileKeepsReadableMarks();

private:
    TestRoot m_root;
    QString m_book;
    // Null until the first init(), where deleting it has no effect. The test object is the parent
    // and destroys the last model.
    VelaMarkModel *m_model = nullptr;
};

void TestMarkModel::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QDir().mkpath(m_root.host("/home/data")));
}

// Qt Test calls this before each test slot. The books folder is removed with whatever an earlier
// test left in it, then a fresh book is written and closed so that its text is on disk before
// load() opens it.
void TestMarkModel::init()
{
    delete m_model;
    m_model = new VelaMarkModel(this);
    m_book = m_root.host("/home/books/novel.txt");
    QDir(QFileInfo(m_book).absolutePath()).removeRecursively();
    QDir().mkpath(QFileInfo(m_book).absolutePath());
    QFile f(m_book);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("text");
    f.close();
    m_model->load(m_book);
    QCOMPARE(m_model->info().filePath, m_book);
}

// Filter numbers beyond the known ones, here -1 and 9, show everything in page order, just as 5
// does.
void TestMarkModel::filtersAndOrder_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QList<int>>("shownPages");
    // bookmarks (page, rank): (30, 1) (10, 3) (20, 2); a note on page 15; a highlight on page 5
    QTest::newRow("0 bookmarks by rank") << 0 << QList<int>{30, 20, 10};
    // The same three bookmarks as in the row above, whose ranks 1, 2 and 3 belong to pages 30, 20
    // and 10.
    QTest::newRow("1 bookmarks by page") << 1 << QList<int>{10, 20, 30};
    QTest::newRow("2 notes") << 2 << QList<int>{15};
    QTest::newRow("3 highlights") << 3 << QList<int>{5};
    QTest::newRow("5 all by page") << 5 << QList<int>{5, 10, 15, 20, 30};
    QTest::newRow("-1 all") << -1 << QList<int>{5, 10, 15, 20, 30};
    QTest::newRow("9 all") << 9 << QList<int>{5, 10, 15, 20, 30};
}

void TestMarkModel::filtersAndOrder()
{
    QFETCH(int, filter);
    QFETCH(QList<int>, shownPages);
    // Positions are the page divided by 100, so ordering by page and by position agree. The
    // annotations are added out of order to make the model do the sorting.
    m_model->addBookmark(mark(0, 0.3, 30, 1));
    m_model->addBookmark(mark(0, 0.1, 10, 3));
    m_model->addBookmark(mark(0, 0.2, 20, 2));
    m_model->saveNote(mark(1, 0.15, 15, 0, 1));
    m_model->addHighlight(mark(2, 0.05, 5));
    m_model->setFilter(filter);
    QCOMPARE(pages(*m_model), shownPages);
    // The number is reported as given, even -1 or 9.
    QCOMPARE(m_model->filterType(), filter);
}

void TestMarkModel::notes()
{
    QSignalSpy info(m_model, &VelaMarkModel::infoChanged);
    m_model->setFilter(0);   // bookmarks only: a new note is still shown
    m_model->saveNote(mark(1, 0.5, 50, 0, 7));
    QCOMPARE(m_model->rowCount(), 1);
    // One above the highest id seen: note 7 makes it 8, and note 3, added later, must not pull it
    // back, or a new note could reuse an id.
    QCOMPARE(m_model->info().nextNoteId, 8);
    QCOMPARE(m_model->info().noteCount, 1);
    QCOMPARE(info.count(), 1);

    m_model->saveNote(mark(1, 0.3, 30, 0, 3));
    QCOMPARE(m_model->info().nextNoteId, 8);
    QCOMPARE(info.count(), 2);
    // An existing note below the next id: saved, not announced.
    BookLocation changed = mark(1, 0.3, 31, 0, 3, QStringLiteral("changed"));
    m_model->saveNote(changed);
    QCOMPARE(info.count(), 2);
    QCOMPARE(m_model->findNote(3)->text, QStringLiteral("changed"));
    QCOMPARE(m_model->info().noteCount, 2);
    // The ids come in order of position, 0.3 before 0.5, although note 7 was added first.
    QCOMPARE(m_model->noteIds(0.0, 1.0), (QList<int>{3, 7}));
    // The range includes its start and leaves out its end, so the note at 0.5 is not returned.
    QCOMPARE(m_model->noteIds(0.3, 0.5), QList<int>{3});

    // An unknown id is ignored and sends no signal.
    m_model->removeNote(42);   // nothing
    QCOMPARE(info.count(), 2);
    m_model->removeNote(7);
    QCOMPARE(info.count(), 3);
    QCOMPARE(m_model->info().noteCount, 1);
    QVERIFY(!m_model->findNote(7));
}

void TestMarkModel::bookmarks()
{
    QSignalSpy info(m_model, &VelaMarkModel::infoChanged);
    m_model->addBookmark(mark(0, 0.2, 2));
    // Position identifies a bookmark, not its page. This second one at 0.2 replaces the text of
    // the first, so the count stays at 1 and infoChanged is not sent again.
    m_model->addBookmark(mark(0, 0.2, 3, 0, 0, QStringLiteral("updated")));
    QCOMPARE(m_model->info().markCount, 1);
    QCOMPARE(info.count(), 1);
    QCOMPARE(m_model->data(m_model->index(0)).value<BookLocation>().text, QStringLiteral("updated"));
    QVERIFY(m_model->hasBookmark(0.2, 0.3));
    // The end of the range is excluded here too, so neighbouring pages that meet at 0.2 do not
    // both claim the bookmark.
    QVERIFY(!m_model->hasBookmark(0.1, 0.2));
    m_model->addBookmark(mark(0, 0.3, 3));
    // The bookmark at 0.2 lies before this range and the one at 0.3 falls on its excluded end.
    QVERIFY(!m_model->hasBookmark(0.21, 0.3));

    m_model->removeBookmarks(0.5, 0.9);   // nothing there
    QCOMPARE(info.count(), 2);
    // Both bookmarks go in one call and are announced once, not once each.
    m_model->removeBookmarks(0.0, 0.5);
    QCOMPARE(info.count(), 3);
    QCOMPARE(m_model->info().markCount, 0);
    QCOMPARE(m_model->rowCount(), 0);
}

void TestMarkModel::highlights()
{
    m_model->addHighlight(mark(2, 0.1, 1));
    m_model->addHighlight(mark(2, 0.2, 2));
    m_model->addBookmark(mark(0, 0.3, 3));
    m_model->addHighlight(mark(2, 0.4, 4));
    // The bookmark at 0.3 must be left out.
    QCOMPARE(m_model->highlightBookmarks(), (QStringList{QStringLiteral("pos=0.1"), QStringLiteral("pos=0.2"),
                                                         QStringLiteral("pos=0.4")}));
    QCOMPARE(m_model->info().hiliCount, 3);
    QSignalSpy info(m_model, &VelaMarkModel::infoChanged);
    m_model->clearHighlights();
    // Clearing highlights updates the count but, unlike removing notes or bookmarks, sends no
    // infoChanged.
    QCOMPARE(info.count(), 0);
    QCOMPARE(m_model->info().hiliCount, 0);
    QCOMPARE(m_model->marks().size(), 1);
    QCOMPARE(pages(*m_model), QList<int>{3});
}

// Notes hidden by the filter lie between the visible bookmarks, so a place in the full list is not
// a row number. Note 1 is second of the five annotations, while row 1 shows the bookmark on page
// 3; mixing the two up would take that row away.
void TestMarkModel::removingHiddenNoteKeepsRows()
{
    m_model->addBookmark(mark(0, 0.1, 1));
    m_model->saveNote(mark(1, 0.2, 2, 0, 1));
    m_model->addBookmark(mark(0, 0.3, 3));
    m_model->saveNote(mark(1, 0.4, 4, 0, 2));
    m_model->addBookmark(mark(0, 0.5, 5));
    m_model->setFilter(1);
    QSignalSpy removed(m_model, &QAbstractItemModel::rowsRemoved);
    m_model->removeNote(1);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(pages(*m_model), (QList<int>{1, 3, 5}));
    // Repeated with the first note gone, when the hidden and visible positions differ in another
    // way.
    m_model->removeNote(2);
    QCOMPARE(pages(*m_model), (QList<int>{1, 3, 5}));
}

void TestMarkModel::searchAndClear()
{
    m_model->saveNote(mark(1, 0.1, 1, 0, 1, QStringLiteral("Apple pie")));
    m_model->saveNote(mark(1, 0.2, 2, 0, 2, QStringLiteral("banana")));
    m_model->addBookmark(mark(0, 0.3, 3, 0, 0, QStringLiteral("apple tree")));
    m_model->setFilter(2);
    // A null text matches everything but keeps to the notes chosen by filter 2, and the model then
    // reports filter 4.
    m_model->search(QString());
    QCOMPARE(pages(*m_model), (QList<int>{1, 2}));
    QCOMPARE(m_model->filterType(), 4);
    // Goes back to all annotations first, so that the next search can find a bookmark as well as a
    // note, whatever the case of the letters.
    m_model->setFilter(5);
    m_model->search(QStringLiteral("APPLE"));
    QCOMPARE(pages(*m_model), (QList<int>{1, 3}));

    QSignalSpy info(m_model, &VelaMarkModel::infoChanged);
    m_model->clear();
    QCOMPARE(info.count(), 1);
    // The first argument of the first recorded signal: listeners receive a blank book, with one
    // page and -1 for nothing read yet.
    const BookInfo cleared = info.first().first().value<BookInfo>();
    QVERIFY(cleared.filePath.isEmpty());
    QCOMPARE(cleared.pageCount, 1);
    QCOMPARE(cleared.lastReadPage, -1);
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(m_model->filterType(), 5);
}

// There is no call to commit() here, so the setters and setLastRead() must have written everything
// to disk by the time a second model loads the same book.
void TestMarkModel::storedInTheInfoFile()
{
    m_model->addBookmark(mark(0, 0.25, 2));
    m_model->saveNote(mark(1, 0.5, 5, 0, 4));
    m_model->setFontSize(1.25);
    m_model->setPageMode(2);
    QSignalSpy info(m_model, &VelaMarkModel::infoChanged);
    m_model->setLastRead(7, 100, QStringLiteral("pos=777"));
    QCOMPARE(info.count(), 1);

    VelaMarkModel other;
    other.load(m_book);
    QCOMPARE(other.info().lastReadPage, 7);
    QCOMPARE(other.info().pageCount, 100);
    QCOMPARE(other.info().lastReadLink, QStringLiteral("pos=777"));
    QCOMPARE(other.fontSize(), 1.25);
    QCOMPARE(other.pageMode(), 2);
    // Note 4 was the highest, so the next id after loading is 5.
    QCOMPARE(other.info().nextNoteId, 5);
    QCOMPARE(other.rowCount(), 2);

    VelaMarkModel copy;
    QSignalSpy copied(&copy, &VelaMarkModel::infoChanged);
    // Copies from another model, not from a path, and announces the new book once.
    copy.loadFrom(&other);
    QCOMPARE(copied.count(), 1);
    QCOMPARE(copy.rowCount(), 2);
    QCOMPARE(copy.info().lastReadLink, QStringLiteral("pos=777"));
}

void TestMarkModel::setDataRefusesOtherTypes()
{
    m_model->addBookmark(mark(0, 0.25, 2));
    QVERIFY(!m_model->setData(m_model->index(0), QStringLiteral("x")));
    QCOMPARE(pages(*m_model), QList<int>{2});
    QVERIFY(m_model->setData(m_model->index(0), QVariant::fromValue(mark(0, 0.3, 9))));
    QCOMPARE(pages(*m_model), QList<int>{9});
    // A row past the end gives an invalid variant.
    QVERIFY(!m_model->data(m_model->index(5)).isValid());
}

// A truncated info file: the annotations before the cut reach the model,
// so the reader's next save (a bookmark added) writes them all again.
void TestMarkModel::damagedFileKeepsReadableMarks()
{
    // Gives 34 annotations of each type. Dividing by 200.0 keeps the positions fractional and
    // distinct, up to 0.505, since two bookmarks at one position would merge into one. Note ids
    // are i + 1, so they start at 2 and do not repeat.
    for (int i = 0; i < 102; ++i) {
        if (i % 3 == 0)
            m_model->addBookmark(mark(0, i / 200.0, i, 0, 0, QStringLiteral("mark %1").arg(i)));
        else if (i % 3 == 1)
            m_model->saveNote(mark(1, i / 200.0, i, 0, i + 1, QStringLiteral("note %1").arg(i)));
        else
            m_model->addHighlight(mark(2, i / 200.0, i, 0, 0, QStringLiteral("mark %1").arg(i)));
    }
    // Makes sure the info file is complete before its raw bytes are read and cut.
    m_model->commit();
    const QString infoPath = BookInfoFile::primaryPath(QFileInfo(m_book));
    QFile file(infoPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray data = file.readAll();
    file.close();
    // Cut in a half-written annotation after the last whole one.
    const int cut = data.lastIndexOf("</mark>") + 7;
    data = data.left(cut) + "\n\t\t<mark type=\"mark\">\n\t\t\t<text>half";
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    file.close();

    VelaMarkModel reader;
    reader.load(m_book);
    // The half-written annotation is dropped, not counted as a 103rd row.
    QCOMPARE(reader.rowCount(), 102);
    // Position 0.9 is past the others, so this adds a bookmark and does not replace one. It also
    // triggers the save that could lose the rest.
    reader.addBookmark(mark(0, 0.9, 300, 0, 0, QStringLiteral("new one")));

    VelaMarkModel again;
    again.load(m_book);
    QCOMPARE(again.rowCount(), 103);
    // The three counters must add up to the rows: 35 bookmarks, 34 notes and 34 highlights.
    QCOMPARE(again.info().markCount + again.info().noteCount + again.info().hiliCount, 103);
    QStringList texts;
    for (int r = 0; r < again.rowCount(); ++r)
        texts << again.data(again.index(r)).value<BookLocation>().text;
    // Looks for each text by name, because a right total alone would not show that the original
    // annotations are the ones that survived.
    for (int i = 0; i < 102; ++i)
        QVERIFY2(texts.contains((i % 3 == 1 ? QStringLiteral("note %1") : QStringLiteral("mark %1")).arg(i)),
                 qPrintable(QString::number(i)));
    QVERIFY(texts.contains(QStringLiteral("new one")));
}

QTEST_GUILESS_MAIN(TestMarkModel)
#include "tst_markmodel.moc"
