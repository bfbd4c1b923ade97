// StarDict files, the index in both modes, the offset cache and the shelf.
#include "reader/dictionary/stardict.h"
#include "dicttestsupport.h"
#include "testroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace StarDictFixtures;

// Checks dictionary loading, word lookup, record building, the offset cache and the shelf of
// several dictionaries. Tests write small StarDict dictionaries from a description, load them
// through DictBook or DictShelf, and compare keys, positions and record bytes with expected
// values. A fresh temporary folder for each test keeps cache files from one out of the next. Tests
// of the shelf also create a TestRoot first, since the shelf's home folder is looked up inside it.
Q_DECLARE_METATYPE(StarDictFixtures::IndexForm)
Q_DECLARE_METATYPE(StarDictFixtures::DataForm)

namespace {

// Skips the 4 bytes at the head of a record and copies the rest, as long as recordLength says. A
// null record gives an empty array, so a failed read shows up as a failed comparison and not as a
// crash. The copy also stays usable when the book later reuses the record's slot.
QByteArray recordBytes(const DataRecord *r)
{
    return r ? QByteArray(reinterpret_cast<const char *>(r) + 4, int(recordLength(r))) : QByteArray();
}

// Appends the zero byte that ends a text item in a record; a plain QByteArray comparison would
// otherwise leave it out.
QByteArray nul(const char *s)
{
    return QByteArray(s) + QByteArray(1, '\0');
}

// Keys sorted by plain bytes put capitals first, so the loaded table must
// be sorted again to find them.
const QList<QByteArray> kMixedKeys = {"Apple", "Zebra", "apricot", "banana", "cherry", "\xc3\x89t\xc3\xa9",
                                      "\xc5\xbeluva", "apple pie", "Banana split", "zoo"};

} // namespace

// The folder is held by pointer so that init() can replace it between tests, which a QTemporaryDir
// member could not do as simply.
class TestStarDict : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase()
    {
        // Removes the last test's folder; init() has already removed those before it.
        delete m_dir;
        m_dir = nullptr;
    }
    void init();
    void foldedOrder_data();
    void foldedOrder();
    void ifoVariants_data();
    void ifoVariants();
    void findInEveryForm_data();
    void findInEveryForm();
    void compressedIndexWinsAndWritesNoCache();
    void cacheFolderThenBesideTheIndex();
    void cacheIsReadOnTheNextOpening();
    void typeSequences_data();
    void typeSequences();
    void recordCacheKeepsTen();
    void synonymFileChangesNothing();
    void shelfWalkOrderAndLinks();
    void cacheFolderIsPrivate();
    void steppingThroughTheWords();

private:
    QTemporaryDir *m_dir = nullptr;
    QString folder() const { return m_dir->path(); }
};

// Runs before each test and each data row. Deleting the old object removes its folder with its
// contents, so an .oft file written by one row can't be picked up by the next. On the first call
// the pointer is null and the delete does nothing.
void TestStarDict::init()
{
    delete m_dir;
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

// Rows where plain byte order would answer differently matter most: "Z" is a smaller byte than
// "a", yet Zebra must come after apple. Letters outside ASCII are folded too, but keep their code
// point order, so z (U+007A) stands before é (U+00E9).
void TestStarDict::foldedOrder_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("case ignored") << QByteArray("Apple") << QByteArray("apple") << 0;
    QTest::newRow("capital after lower") << QByteArray("Zebra") << QByteArray("apple") << 1;
    QTest::newRow("prefix smaller") << QByteArray("app") << QByteArray("apple") << -1;
    QTest::newRow("empty smallest") << QByteArray("") << QByteArray("a") << -1;
    QTest::newRow("non-ASCII folded") << QByteArray("\xc3\x89T\xc3\x89") << QByteArray("\xc3\xa9t\xc3\xa9") << 0;
    QTest::newRow("by code point") << QByteArray("z") << QByteArray("\xc3\xa9") << -1;
    QTest::newRow("cut sequence ends") << QByteArray("a\xe2") << QByteArray("a\xe2\x82") << -1;
}

void TestStarDict::foldedOrder()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, order);
    QCOMPARE(foldedCompare(a.constData(), b.constData()), order);
    // Swapping the arguments must flip the sign. The results are compared exactly, so
    // foldedCompare has to return -1, 0 or 1 and not just any negative or positive number.
    QCOMPARE(foldedCompare(b.constData(), a.constData()), -order);
    QCOMPARE(foldedLess(a.constData(), b.constData()), order < 0);
}

void TestStarDict::ifoVariants_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("finalLineFeed");
    QTest::addColumn<QByteArray>("leaveOut");
    QTest::addColumn<bool>("loads");
    QTest::newRow("plain") << QByteArray("2.4.2") << false << true << QByteArray() << true;
    QTest::newRow("keys in another order") << QByteArray("2.4.2") << true << true << QByteArray() << true;
    QTest::newRow("no final line feed") << QByteArray("2.4.2") << false << false << QByteArray() << true;
    QTest::newRow("reversed, no final line feed") << QByteArray("2.4.2") << true << false << QByteArray() << true;
    QTest::newRow("another version") << QByteArray("3.0.0") << false << true << QByteArray() << false;
    // Begins with the accepted 2.4.2, so a comparison of the prefix alone would wrongly load it.
    QTest::newRow("version 2.4.20") << QByteArray("2.4.20") << false << true << QByteArray() << false;
    QTest::newRow("no wordcount") << QByteArray("2.4.2") << false << true << QByteArray("wordcount") << false;
    QTest::newRow("no idxfilesize") << QByteArray("2.4.2") << false << true << QByteArray("idxfilesize") << false;
    QTest::newRow("no bookname") << QByteArray("2.4.2") << false << true << QByteArray("bookname") << false;
    // The author is optional, unlike wordcount, idxfilesize and bookname, without which loading
    // fails.
    QTest::newRow("no author") << QByteArray("2.4.2") << false << true << QByteArray("author") << true;
}

void TestStarDict::ifoVariants()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, reversed);
    QFETCH(bool, finalLineFeed);
    QFETCH(QByteArray, leaveOut);
    QFETCH(bool, loads);
    Dictionary d = keyDictionary("Variant", {"one", "two"});
    d.version = version;
    d.keysReversed = reversed;
    d.finalLineFeed = finalLineFeed;
    d.leaveOut = leaveOut;
    const QString ifo = write(folder(), "variant", d);
    QVERIFY(!ifo.isEmpty());
    IfoInfo info;
    // IfoInfo and DictBook must agree on each variant, or a dictionary could be listed and then
    // fail to open, or the reverse.
    QCOMPARE(info.load(QFile::encodeName(ifo).constData()), loads);
    DictBook book;
    QCOMPARE(book.load(QFile::encodeName(ifo).constData(), ""), loads);
    if (loads) {
        QCOMPARE(info.wordcount, 2);
        QCOMPARE(QByteArray(info.bookname.c_str()), QByteArray("Variant"));
        QCOMPARE(QByteArray(info.sametypesequence.c_str()), QByteArray("m"));
        QCOMPARE(QByteArray(book.bookname()), QByteArray("Variant"));
        int index = -1;
        QVERIFY(book.find("two", &index));
        // The record starts with the type letter from sametypesequence, here m, followed by the
        // text and its closing zero byte.
        QCOMPARE(recordBytes(book.record(index)), nul("mtwo meaning"));
    }
}

void TestStarDict::findInEveryForm_data()
{
    QTest::addColumn<IndexForm>("index");
    QTest::addColumn<DataForm>("data");
    QTest::newRow("idx, dict") << Idx << Dict;
    QTest::newRow("idx.gz, dict") << IdxGz << Dict;
    QTest::newRow("idx, dict.dz (own writer)") << Idx << DictDzOwn;
    QTest::newRow("idx.gz, dict.dz (dictzip)") << IdxGz << DictDz;
    QTest::newRow("idx, dict.dz (dictzip)") << Idx << DictDz;
}

void TestStarDict::findInEveryForm()
{
    QFETCH(IndexForm, index);
    QFETCH(DataForm, data);
    // Only the rows made by the real tool are skipped; the row with the fixtures' own writer still
    // covers compressed data.
    if (data == DictDz && !haveDictzipTool())
        QSKIP("Debian's dictzip is not installed (package dictzip)");
    Dictionary d = keyDictionary("Forms", kMixedKeys);
    d.index = index;
    d.data = data;
    // The ten definitions together are well over 40 bytes, so this length spreads them over
    // several chunks.
    d.chunkLength = 40;
    const QString ifo = write(folder(), "forms", d);
    QVERIFY(!ifo.isEmpty());
    DictBook book;
    QVERIFY(book.load(QFile::encodeName(ifo).constData(), QFile::encodeName(folder() + "/cache").constData()));
    // Only a compressed index puts the book in memory mode.
    QCOMPARE(book.memoryMode(), index == IdxGz);
    QCOMPARE(book.wordcount(), kMixedKeys.size());
    // The table is in folded order whatever the file order was.
    for (int i = 1; i < book.wordcount(); ++i) {
        // The key is copied so that the comparison doesn't depend on its pointer outliving the
        // next call of key().
        const QByteArray prev(book.key(i - 1));
        QVERIFY2(!foldedLess(book.key(i), prev.constData()), book.key(i));
    }
    // For a word that is found, the index is left at -1 and not checked. For a miss it is the
    // position of the next larger key, or -100 past the last one. In folded order the keys run
    // apple, apple pie, apricot, banana, banana split, cherry, zebra, zoo, été, žluva, so
    // blueberry gives 5, the place of cherry.
    struct Case { const char *word; bool found; const char *key; int index; };
    const QList<Case> cases = {
        {"zebra", true, "Zebra", -1},          // lower case finds the capitalised key
        {"APRICOT", true, "apricot", -1},
        {"\xc3\x89T\xc3\x89", true, "\xc3\x89t\xc3\xa9", -1},
        {"banana split", true, "Banana split", -1},
        {"aaa", false, nullptr, 0},            // before the first key
        {"\xc5\xbelv", false, nullptr, -100},  // after the last key
        {"blueberry", false, nullptr, 5},      // between banana split and cherry
    };
    for (const Case &c : cases) {
        int at = -1;
        QCOMPARE(book.find(c.word, &at), c.found);
        if (c.found) {
            QCOMPARE(QByteArray(book.key(at)), QByteArray(c.key));
            // Compares the definition as well, which shows that offsets and sizes moved along with
            // their keys when the table was sorted.
            QCOMPARE(recordBytes(book.record(at)), QByteArray("m") + c.key + nul(" meaning"));
        } else {
            QCOMPARE(at, c.index);
        }
    }
    // Letters index the first key of each folded first letter.
    for (const LetterIndex &l : book.letterIndex()) {
        // An entry must point at a key with its letter, and the key before must have another one.
        // Here b should point at 3, since apple, apple pie and apricot come before banana.
        QCOMPARE(foldedFirst(book.key(l.first)), l.codePoint);
        if (l.first > 0)
            QVERIFY(foldedFirst(book.key(l.first - 1)) != l.codePoint);
    }
}

// With both .idx.gz and .idx present the compressed one is read. It is kept in memory, so no
// offset cache may appear, neither in the cache folder nor beside the index.
void TestStarDict::compressedIndexWinsAndWritesNoCache()
{
    Dictionary d = keyDictionary("Both", {"alpha", "beta"});
    d.index = IdxAndIdxGz;
    const QString ifo = write(folder(), "both", d);
    // A broken plain index shows that it is not read.
    QFile idx(folder() + "/both.idx");
    QVERIFY(idx.open(QIODevice::WriteOnly | QIODevice::Truncate));
    idx.write("broken");
    idx.close();
    const QString cache = folder() + "/cache";
    QVERIFY(QDir().mkpath(cache));
    DictBook book;
    QVERIFY(book.load(QFile::encodeName(ifo).constData(), QFile::encodeName(cache).constData()));
    QVERIFY(book.memoryMode());
    QVERIFY(book.cacheFileWritten().empty());
    QVERIFY(QDir(cache).isEmpty());
    QVERIFY(!QFileInfo::exists(folder() + "/both.idx.oft"));
}

void TestStarDict::cacheFolderThenBesideTheIndex()
{
    const QString ifo = write(folder(), "cached", keyDictionary("Cached", kMixedKeys));
    const QString cache = folder() + "/cache";
    QVERIFY(QDir().mkpath(cache));
    {
        // The inner scope destroys this book before the cache file is read back below.
        DictBook book;
        QVERIFY(book.load(QFile::encodeName(ifo).constData(), QFile::encodeName(cache).constData()));
        QCOMPARE(QString::fromStdString(book.cacheFileWritten()), cache + "/cached.idx.oft");
    }
    const QByteArray written = [&] { QFile f(cache + "/cached.idx.oft"); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QVERIFY(written.startsWith("StarDict's Cache, Version: 0.04nc"));
    // A cache folder that can't be written: beside the index.
    DictBook book;
    // The parent folder "missing" doesn't exist, so writing there fails. The load must still
    // succeed and fall back to the index's own folder.
    QVERIFY(book.load(QFile::encodeName(ifo).constData(), QFile::encodeName(folder() + "/missing/folder").constData()));
    QCOMPARE(QString::fromStdString(book.cacheFileWritten()), folder() + "/cached.idx.oft");
}

void TestStarDict::cacheIsReadOnTheNextOpening()
{
    const QString ifo = write(folder(), "again", keyDictionary("Again", kMixedKeys));
    const QByteArray cache = QFile::encodeName(folder() + "/cache");
    QVERIFY(QDir().mkpath(folder() + "/cache"));
    DictBook first;
    QVERIFY(first.load(QFile::encodeName(ifo).constData(), cache.constData()));
    // Nothing was cached yet, so the first book builds its table from the index and writes the
    // file that the second one reads.
    QVERIFY(first.cacheFileUsed().empty());
    DictBook second;
    QVERIFY(second.load(QFile::encodeName(ifo).constData(), cache.constData()));
    QCOMPARE(QString::fromStdString(second.cacheFileUsed()), folder() + "/cache/again.idx.oft");
    QVERIFY(second.cacheFileWritten().empty());
    QCOMPARE(second.letterIndex().size(), first.letterIndex().size());
    // Compares the whole table, since the cache has to carry the sorted order and not just the
    // offsets in file order: a wrong order would show as differing keys, a wrong offset as
    // differing records.
    for (int i = 0; i < first.wordcount(); ++i) {
        const QByteArray k(first.key(i));
        QCOMPARE(QByteArray(second.key(i)), k);
        QCOMPARE(recordBytes(second.record(i)), recordBytes(first.record(i)));
    }
}

// An entry is the data as stored in the file; a record is what the book builds from it. With a
// type sequence the letters are missing from the data and must be added, and the last item has
// neither closing zero nor size, since the index gives the entry's length. In "tm", the bytes
// "ab", zero, "abc" become t, "ab", zero, m, "abc", zero.
void TestStarDict::typeSequences_data()
{
    QTest::addColumn<QByteArray>("sequence");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("record");
    // The length is passed because the third byte is zero and would end a C string. It also shows
    // that binary items are not cut at a zero byte.
    const QByteArray picture("\x01\x02\x00\x03", 4);
    QTest::newRow("m") << QByteArray("m") << QByteArray("abc") << nul("mabc");
    QTest::newRow("l") << QByteArray("l") << QByteArray("abc") << nul("labc");
    QTest::newRow("g") << QByteArray("g") << QByteArray("<b>a</b>") << nul("g<b>a</b>");
    QTest::newRow("t") << QByteArray("t") << QByteArray("ab") << nul("tab");
    QTest::newRow("y") << QByteArray("y") << QByteArray("ni3") << nul("yni3");
    // As the last item the picture is stored bare, and the record gains its size in front of it.
    QTest::newRow("W last") << QByteArray("W") << picture << QByteArray("W") + sized(picture);
    QTest::newRow("P last") << QByteArray("P") << picture << QByteArray("P") + sized(picture);
    QTest::newRow("tm") << QByteArray("tm") << nul("ab") + "abc" << nul("tab") + nul("mabc");
    // Here P is not last, so its size is already in the data and must be used to find where the
    // text begins.
    QTest::newRow("Pm") << QByteArray("Pm") << sized(picture) + "xy" << QByteArray("P") + sized(picture) + nul("mxy");
    QTest::newRow("mW") << QByteArray("mW") << nul("x") + picture << nul("mx") + "W" + sized(picture);
    // The letter x is kept in the record but takes no bytes, so the whole entry goes to m.
    QTest::newRow("unknown letter takes nothing") << QByteArray("xm") << QByteArray("abc") << QByteArray("x") + nul("mabc");
    // The first text uses up all the data; m is left with zero bytes and still gets its closing
    // zero.
    QTest::newRow("empty last text") << QByteArray("tm") << nul("ab") << nul("tab") + nul("m");
    // Without a sequence each item brings its own letter, zero or size, and the entry is passed on
    // unchanged.
    QTest::newRow("none: letters in the data") << QByteArray()
                                               << nul("tab") + nul("mabc") + "W" + sized(picture)
                                               << nul("tab") + nul("mabc") + "W" + sized(picture);
}

void TestStarDict::typeSequences()
{
    QFETCH(QByteArray, sequence);
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, record);
    Dictionary d;
    d.sametypesequence = sequence;
    // A second entry lies in the same data file, so a record running over its bounds would pick up
    // foreign bytes.
    d.entries = {{"word", entry}, {"other", "zz"}};
    const QString ifo = write(folder(), "types", d);
    DictBook book;
    QVERIFY(book.load(QFile::encodeName(ifo).constData(), ""));
    int index = -1;
    QVERIFY(book.find("word", &index));
    const DataRecord *r = book.record(index);
    QVERIFY(r);
    QCOMPARE(recordBytes(r), record);
    QCOMPARE(int(recordLength(r)), record.size());
}

void TestStarDict::recordCacheKeepsTen()
{
    QList<QByteArray> keys;
    // Numbering from 10 to 21 keeps two digits throughout, so the sorted order equals the numeric
    // one and record(i) is word 10 + i.
    for (int i = 0; i < 12; ++i)
        keys.append("word" + QByteArray::number(10 + i));
    const QString ifo = write(folder(), "ten", keyDictionary("Ten", keys));
    DictBook book;
    QVERIFY(book.load(QFile::encodeName(ifo).constData(), ""));
    const DataRecord *first = book.record(0);
    QVERIFY(first);
    QCOMPARE(book.dataReads(), 1ul);
    // Read again at once: the same record, no data read.
    QCOMPARE(book.record(0), first);
    QCOMPARE(book.dataReads(), 1ul);
    for (int i = 1; i <= 10; ++i)
        QVERIFY(book.record(i));
    // One read for record 0 and ten for records 1 to 10. From here the pointer in first must not
    // be used, since its slot has been given to record 10.
    QCOMPARE(book.dataReads(), 11ul);
    // The eleventh took the first one's slot; the tenth is still there.
    QVERIFY(book.record(10));
    QCOMPARE(book.dataReads(), 11ul);
    QCOMPARE(recordBytes(book.record(0)), nul("mword10 meaning"));
    // Record 0 was evicted, so fetching it again costs a twelfth read.
    QCOMPARE(book.dataReads(), 12ul);
}

// The .syn file is ignored: its word is not found, the index words are, and the word count stays
// at the two from the index.
void TestStarDict::synonymFileChangesNothing()
{
    Dictionary d = keyDictionary("Syn", {"alpha", "beta"});
    d.syn = true;
    const QString ifo = write(folder(), "syn", d);
    DictBook book;
    QVERIFY(book.load(QFile::encodeName(ifo).constData(), ""));
    int index = -1;
    QVERIFY(!book.find("synonym", &index));
    QVERIFY(book.find("beta", &index));
    QCOMPARE(book.wordcount(), 2);
}

void TestStarDict::shelfWalkOrderAndLinks()
{
    TestRoot root;
    QVERIFY(root.isValid());
    const QString home = QString::fromStdString(DictShelf::homeFolder());
    // Makes sure the home folder lies inside the test root before anything is written there, so a
    // real home folder is left alone.
    QVERIFY(home.startsWith(root.path()));
    const QString res = root.host("/usr/local/astrel/res");
    QVERIFY(!write(home + "/.stardict/dic", "first", keyDictionary("Home", {"a"})).isEmpty());
    QVERIFY(!write(res + "/deep/er", "second", keyDictionary("Deep", {"b"})).isEmpty());
    // Its version is not accepted, so this dictionary must be missing from both the shelf and the
    // list.
    QVERIFY(!write(res, "bad", [] { Dictionary d = keyDictionary("Bad", {"c"}); d.version = "2.4.1"; return d; }())
                 .isEmpty());
    // A link back to the root folder (a loop) and a link to another folder
    // of dictionaries: neither is followed.
    QVERIFY(!write(root.path() + "/elsewhere", "linked", keyDictionary("Linked", {"d"})).isEmpty());
    // Following this link would lead from deep/loop back to res without end, or list Deep
    // repeatedly.
    QVERIFY(::symlink(QFile::encodeName(res).constData(), QFile::encodeName(res + "/deep/loop").constData()) == 0);
    QVERIFY(::symlink(QFile::encodeName(root.path() + "/elsewhere").constData(),
                      QFile::encodeName(res + "/elsewhere").constData()) == 0);
    // A link to a single .ifo file is read.
    QVERIFY(!write(root.path() + "/single", "single", keyDictionary("Single", {"e"})).isEmpty());
    // The index and data are linked under the same base name, because they are looked for beside
    // the .ifo file.
    for (const char *ext : {"idx", "dict"}) {
        QVERIFY(::symlink(QFile::encodeName(root.path() + "/single/single." + ext).constData(),
                          QFile::encodeName(res + "/single." + ext).constData()) == 0);
    }
    QVERIFY(::symlink(QFile::encodeName(root.path() + "/single/single.ifo").constData(),
                      QFile::encodeName(res + "/single.ifo").constData()) == 0);

    DictShelf shelf;
    shelf.loadAll(QFile::encodeName(res).constData());
    QStringList names;
    for (int i = 0; i < shelf.count(); ++i)
        names << QString::fromUtf8(shelf.book(i)->bookname());
    // The home folder's dictionaries come before those of the given folder. The order within that
    // folder is not fixed, so the remaining names are sorted before comparing.
    QCOMPARE(names.first(), QStringLiteral("Home"));
    names.removeFirst();
    names.sort();
    QCOMPARE(names, QStringList({"Deep", "Single"}));

    const std::vector<IfoInfo> infos = DictShelf::listInfos(QFile::encodeName(res).constData());
    // Home, Deep and Single: the listing follows the same rules as the loading and leaves out Bad
    // and Linked.
    QCOMPARE(int(infos.size()), 3);
}

// Loading must create the cache folder even when there are no dictionaries, open to its owner
// only. The mask 0777 drops the file type bits from the mode before it is compared with 0700.
void TestStarDict::cacheFolderIsPrivate()
{
    TestRoot root;
    const QString home = QString::fromStdString(DictShelf::homeFolder());
    DictShelf shelf;
    shelf.loadAll(QFile::encodeName(root.host("/usr/local/astrel/res")).constData());
    QCOMPARE(shelf.count(), 0);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(home + "/.stardict/cache").constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(int(st.st_mode & 0777), 0700);
}

void TestStarDict::steppingThroughTheWords()
{
    TestRoot root;
    const QString res = root.host("/usr/local/astrel/res");
    QVERIFY(!write(res + "/1", "one", keyDictionary("One", {"apple", "cherry", "elder"})).isEmpty());
    QVERIFY(!write(res + "/2", "two", keyDictionary("Two", {"banana", "cherry", "date"})).isEmpty());
    DictShelf shelf;
    shelf.loadAll(QFile::encodeName(res).constData());
    // QCOMPARE returns on a mismatch, so the array below, with one position for each book, can't
    // be too small for the shelf.
    QCOMPARE(shelf.count(), 2);
    int indices[2];
    // The shelf merges its books into one run: apple, banana, cherry, date, elder. The next word
    // is the smallest following one in any book, here banana from Two ahead of cherry from One,
    // and the call sets the indices for the steps after it.
    QCOMPARE(QByteArray(shelf.nextWord("apple", indices)), QByteArray("banana"));
    QCOMPARE(QByteArray(shelf.currentWord(indices)), QByteArray("banana"));
    QCOMPARE(QByteArray(shelf.nextWord("cherry", indices)), QByteArray("date"));
    QCOMPARE(QByteArray(shelf.previousWord(indices)), QByteArray("cherry"));
    // Both books hold cherry, but it counts as one step: going back from it leads to banana and
    // not to cherry again.
    QCOMPARE(QByteArray(shelf.previousWord(indices)), QByteArray("banana"));
    // No book has a word after elder, so the result is empty.
    QCOMPARE(QByteArray(shelf.nextWord("elder", indices)), QByteArray());
}

QTEST_GUILESS_MAIN(TestStarDict)
#include "tst_stardict.moc"
