// Damaged dictionaries: dictzip headers and data, descriptions, indexes,
// offset caches and records. Each is refused or read within its bounds, and
// a definition that can't be read is no hit of a look-up; also built with
// the address and undefined-behaviour sanitizers.
#include "reader/dictionary/dictziplib.h"
#include "reader/dictionary/stardict.h"
#include "reader/dictionary/veladic.h"
#include "dicttestsupport.h"
#include "testroot.h"
#include "device/vela.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <utime.h>

using namespace StarDictFixtures;

namespace {

// Deterministic filler: i * 7919 % 1000 gives 0, 919, 838 and so on, so neighbouring entries
// differ. The same size gives the same bytes each time, which lets dictzipHeaders() rebuild the
// data its rows were compressed from.
QByteArray sample(int size)
{
    QByteArray out;
    for (int i = 0; out.size() < size; ++i)
        out += "entry " + QByteArray::number(i * 7919 % 1000) + " text; ";
    out.truncate(size);
    return out;
}

// Makes the parent folder first and replaces a file that is already there. A short write counts as
// failure, so callers wrap it in QVERIFY.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that can't be opened gives the same empty array as an empty file, so callers check the
// size or go on to compare the contents.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The NUL has to be added by hand, because QByteArray(s) stops at the terminator and leaves it
// out: nul("tab") is the four bytes t, a, b, 0.
QByteArray nul(const char *s)
{
    return QByteArray(s) + QByteArray(1, '\0');
}

// Warnings that name a damaged dictionary, while a test looks.
QStringList s_damageReports;
// Set only once qInstallMessageHandler() has returned, so catchDamageReports() tests it for null
// before passing a message on.
QtMessageHandler s_previousHandler = nullptr;

// Collects the matching warnings and still hands every message to the previous handler, so the
// test log stays complete.
void catchDamageReports(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String("damaged dictionary")))
        s_damageReports << text;
    if (s_previousHandler)
        s_previousHandler(type, context, text);
}

// The ways a cache file is spoilt in staleOrDamagedCachesAreRebuilt(). Except for Stale and
// Foreign, each is an edit of the cache's bytes.
enum CacheDamage { Stale, Truncated, Foreign, PairPastIndex, PairInsideKey, LetterPastTable, LettersUnordered,
                   LongKey, WrongMagic, DuplicatePair, Unsorted };

} // namespace

// Lets the enum travel through a QtTest data column. It has to stand at global scope, outside the
// unnamed namespace, and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(CacheDamage)

class TestDictDamaged : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every data row, not once per test function, so no row sees the
    // files of another.
    void init();
    void cleanupTestCase();
    void dictzipHeaders_data();
    void dictzipHeaders();
    void descriptionsAndIndexes_data();
    void descriptionsAndIndexes();
    void damagedDictzipWithPlainData();
    void staleOrDamagedCachesAreRebuilt_data();
    void staleOrDamagedCachesAreRebuilt();
    void damagedRecords_data();
    void damagedRecords();
    void definitionsOfDamagedSections_data();
    void definitionsOfDamagedSections();
    void keysThatAreNotUtf8();

private:
    // Owned here. init() replaces it and cleanupTestCase() deletes the last one; deleting the
    // object also removes the folder from disk.
    QTemporaryDir *m_dir = nullptr;
};

void TestDictDamaged::init()
{
    // Deleting null does nothing, so the first call needs no special case.
    delete m_dir;
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestDictDamaged::cleanupTestCase()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestDictDamaged::dictzipHeaders_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("opens");
    const QByteArray data = sample(500);
    // Compresses the same 500 bytes with one option changed per row. The parameter is a plain
    // function pointer, so the lambdas passed in can't capture anything.
    auto dz = [&](void (*change)(DzOptions &)) {
        DzOptions o;
        change(o);
        return dictzip(data, o);
    };
    QTest::newRow("sound") << dictzip(data) << true;
    QTest::newRow("FNAME, FCOMMENT, FHCRC") << dz([](DzOptions &o) {
        o.name = "data.dict";
        o.comment = "comment";
        o.headerCrc = true;
    }) << true;
    QTest::newRow("identifier RB") << dz([](DzOptions &o) { o.si2 = 'B'; }) << false;
    QTest::newRow("chunk count 0") << dz([](DzOptions &o) { o.chunkCount = 0; }) << false;
    QTest::newRow("chunk length 0") << dz([](DzOptions &o) { o.chunkLengthField = 0; }) << false;
    QTest::newRow("oversized chunk length") << dz([](DzOptions &o) { o.chunkLengthField = 58316; }) << false;
    QTest::newRow("chunk length below the written one") << dz([](DzOptions &o) { o.chunkLengthField = 40; }) << true;
    QTest::newRow("chunk length above the written one") << dz([](DzOptions &o) { o.chunkLengthField = 100; }) << true;
    QTest::newRow("size past the file") << dz([](DzOptions &o) { o.lastSizeDelta = 5000; }) << false;
    QTest::newRow("size short of the chunk") << dz([](DzOptions &o) { o.lastSizeDelta = -3; }) << true;
    QTest::newRow("more chunks than written") << dz([](DzOptions &o) { o.chunkCount = 12; }) << false;
    QTest::newRow("size table past the extra field") << dz([](DzOptions &o) { o.extraLengthDelta = -4; }) << false;
    // Cut to 200 bytes after the length field was raised by 30000, so the extra field claims far
    // more than the file holds.
    QTest::newRow("extra field past the file") << dz([](DzOptions &o) { o.extraLengthDelta = 30000; }).left(200) << false;
    QTest::newRow("plain gzip") << gzip(data) << false;
    QByteArray named = dz([](DzOptions &o) { o.name = "name"; });
    // Keeps the four letters of the name but not the NUL that ends it, so a search for the
    // terminator runs into the end of the file.
    QTest::newRow("name without its end") << named.left(named.indexOf("name") + 4) << false;
    QByteArray commented = dz([](DzOptions &o) { o.comment = "comment"; });
    QTest::newRow("comment without its end") << commented.left(commented.indexOf("comment") + 7) << false;
    QByteArray crc = dz([](DzOptions &o) { o.headerCrc = true; });
    // The size table starts at byte 22 and has 8 entries of two bytes, so the two-byte header CRC
    // starts at 22 + 16 = 38. One byte more keeps half of it.
    QTest::newRow("header CRC cut off") << crc.left(22 + 2 * 8 + 1) << false;
    QTest::newRow("header cut short") << dictzip(data).left(15) << false;
    QTest::newRow("only the magic") << QByteArray("\x1f\x8b", 2) << false;
    QTest::newRow("data cut short") << dictzip(data).left(60) << false;
    // The header is 10 fixed bytes, 2 for the extra field's length, 10 before the size table and 2
    // * 8 of sizes. Chunk 0 follows, and its size, little-endian at bytes 22 and 23, leads to
    // chunk 1.
    QByteArray corrupt = dictzip(data);
    // Chunk 1's bytes made into a reserved block type.
    const int chunk1 = 10 + 2 + 10 + 2 * 8 + (uchar(corrupt[22]) | (uchar(corrupt[23]) << 8));
    // The low three bits of a deflate block are the final flag and the two-bit type; 0xFF sets the
    // type to 3, which deflate reserves. The header stays intact, so the file opens and the damage
    // shows only when that chunk is read.
    for (int i = 0; i < 8; ++i)
        corrupt[chunk1 + i] = char(0xFF);
    QTest::newRow("corrupt chunk") << corrupt << true;
    QTest::newRow("empty file: plain") << QByteArray() << true;
}

void TestDictDamaged::dictzipHeaders()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, opens);
    const QByteArray data = sample(500);
    const QString path = m_dir->filePath("d.dict.dz");
    QVERIFY(writeFile(path, file));
    DzHandle *h = dict_data_attach(QFile::encodeName(path).constData());
    // The rows that must be refused end here, with no handle to release.
    QCOMPARE(h != nullptr, opens);
    if (!h)
        return;
    // A failing QVERIFY returns from the function at once, so the handle is released by a guard
    // and not by a call at the end.
    std::unique_ptr<DzHandle, void (*)(DzHandle *)> guard(h, dict_data_release);
    // Whatever is delivered is the data; a read that fails says so.
    const QByteArray plain = h->kind == DZ_PLAIN ? file : data;
    QByteArray buffer(600, '\0');
    int delivered = 0;
    // Starts run past the 500 bytes and lengths go up to 130, so reads fall inside a chunk, cross
    // chunk borders, and pass the end: 498 + 7 is 505 and must be refused.
    for (int start = 0; start < 560; start += 3) {
        for (int n : {0, 1, 7, 40, 64, 65, 130}) {
            if (!dict_data_read(h, buffer.data(), (unsigned long)start, (unsigned long)n))
                continue;
            ++delivered;
            QVERIFY2(n == 0 || start + n <= plain.size(), qPrintable(QStringLiteral("%1 + %2").arg(start).arg(n)));
            QVERIFY(std::memcmp(buffer.constData(), plain.constData() + start, size_t(n)) == 0);
        }
    }
    // Without this a handle that refuses every read would pass. For the empty file only reads of
    // length 0 can count, since any longer one fails the bounds check above.
    QVERIFY(delivered > 0);
}

void TestDictDamaged::descriptionsAndIndexes_data()
{
    // The number is matched by the ifs and the switch in descriptionsAndIndexes(), so a new row
    // needs a new number there too. 0 changes nothing.
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("loads");
    QTest::newRow("sound") << 0 << true;
    QTest::newRow("wordcount one more") << 1 << false;
    QTest::newRow("wordcount one less") << 2 << false;
    QTest::newRow("wordcount negative") << 3 << false;
    QTest::newRow("wordcount past 32 bits") << 4 << false;
    QTest::newRow("idxfilesize one more") << 5 << false;
    QTest::newRow("idxfilesize one less") << 6 << false;
    QTest::newRow("idxfilesize negative") << 7 << false;
    QTest::newRow("compressed index shorter") << 8 << false;
    QTest::newRow("compressed index damaged") << 9 << false;
    QTest::newRow("key of 256 bytes") << 10 << false;
    QTest::newRow("key of 255 bytes") << 11 << true;
    QTest::newRow("no data file") << 12 << false;
    QTest::newRow("data file is a folder") << 13 << false;
    QTest::newRow("empty description") << 14 << false;
    QTest::newRow("description of NUL bytes") << 15 << false;
    QTest::newRow("wordcount text") << 16 << false;
    QTest::newRow("index missing") << 17 << false;
    QTest::newRow("empty dictionary") << 18 << true;
}

void TestDictDamaged::descriptionsAndIndexes()
{
    QFETCH(int, change);
    QFETCH(bool, loads);
    Dictionary d = keyDictionary("Damaged", {"alpha", "beta", "gamma"});
    // Together with change 11 this pins the limit on key length: 255 bytes load, 256 are refused.
    if (change == 10)
        d.entries.append({QByteArray(256, 'k'), "long"});
    if (change == 11)
        d.entries.append({QByteArray(255, 'k'), "long"});
    if (change == 18)
        d.entries.clear();
    // Taken after the entries are final, because the sizes below are one off from the real index
    // and the compressed variants are made from these bytes.
    const QByteArray idx = indexBytes(d);
    switch (change) {
    case 1: d.wordcount = QByteArray::number(d.entries.size() + 1); break;
    case 2: d.wordcount = QByteArray::number(d.entries.size() - 1); break;
    case 3: d.wordcount = "-3"; break;
    // 4294967299 is 2^32 + 3. Cut to 32 bits it would be 3, the true number of entries, so only a
    // parser that notices the overflow refuses it.
    case 4: d.wordcount = "4294967299"; break;
    case 5: d.idxfilesize = QByteArray::number(idx.size() + 1); break;
    case 6: d.idxfilesize = QByteArray::number(idx.size() - 1); break;
    case 7: d.idxfilesize = "-1"; break;
    case 8: case 9: d.index = IdxGz; break;
    case 16: d.wordcount = "three"; break;
    default: break;
    }
    // The changes above go into what write() produces; those below spoil the files after it, so
    // the description still fits the undamaged ones.
    const QString ifo = write(m_dir->path(), "dmg", d);
    QVERIFY(!ifo.isEmpty());
    const QString base = m_dir->filePath("dmg.");
    if (change == 8)
        QVERIFY(writeFile(base + "idx.gz", gzip(idx.left(idx.size() - 1))));
    // Leaves the 10-byte gzip header, the first two deflate bytes and the 8-byte trailer as they
    // were, so the damage is met only while unpacking.
    if (change == 9) {
        QByteArray gz = gzip(idx);
        for (int i = 12; i < gz.size() - 8; ++i)
            gz[i] = char(0xFF);
        QVERIFY(writeFile(base + "idx.gz", gz));
    }
    if (change == 12)
        QVERIFY(QFile::remove(base + "dict"));
    // A folder in place of the data file: the path exists, but there is nothing to read as a file.
    if (change == 13) {
        QVERIFY(QFile::remove(base + "dict"));
        QVERIFY(QDir().mkpath(base + "dict"));
    }
    if (change == 14)
        QVERIFY(writeFile(ifo, QByteArray()));
    if (change == 15)
        QVERIFY(writeFile(ifo, QByteArray(60, '\0')));
    if (change == 17)
        QVERIFY(QFile::remove(base + "idx"));
    DictBook book;
    QCOMPARE(book.load(QFile::encodeName(ifo).constData(), ""), loads);
    if (loads) {
        int index = -1;
        // The empty dictionary loads as well, but then the look-up must fail.
        QCOMPARE(book.find("beta", &index), change != 18);
        // Searched in capitals and found in small letters, so the longest allowed key also goes
        // through the comparison that ignores case.
        if (change == 11) {
            QVERIFY(book.find(QByteArray(255, 'K').constData(), &index));
            QCOMPARE(QByteArray(book.key(index)), QByteArray(255, 'k'));
        }
    }
}

void TestDictDamaged::damagedDictzipWithPlainData()
{
    const QString ifo = write(m_dir->path(), "both", keyDictionary("Both", {"alpha"}));
    // The length of 12 takes in the literal's closing NUL. Flag 4 announces an extra field, and
    // its length is read from the last two bytes, 'e' and 0, as 101, well past the end of the
    // file. The plain data beside it must not be used instead.
    QVERIFY(writeFile(m_dir->filePath("both.dict.dz"), QByteArray("\x1f\x8b\x08\x04garbage", 12)));
    DictBook book;
    QVERIFY(!book.load(QFile::encodeName(ifo).constData(), ""));
}

void TestDictDamaged::staleOrDamagedCachesAreRebuilt_data()
{
    QTest::addColumn<CacheDamage>("damage");
    QTest::newRow("older than the index") << Stale;
    QTest::newRow("truncated") << Truncated;
    QTest::newRow("of another dictionary of the same name") << Foreign;
    QTest::newRow("pair past the index") << PairPastIndex;
    QTest::newRow("pair inside a key") << PairInsideKey;
    QTest::newRow("letter past the table") << LetterPastTable;
    QTest::newRow("letters out of order") << LettersUnordered;
    QTest::newRow("key length of 300") << LongKey;
    QTest::newRow("wrong magic") << WrongMagic;
    QTest::newRow("one entry twice") << DuplicatePair;
    QTest::newRow("table out of order") << Unsorted;
}

void TestDictDamaged::staleOrDamagedCachesAreRebuilt()
{
    QFETCH(CacheDamage, damage);
    const QList<QByteArray> keys = {"apple", "Banana", "cherry", "apricot", "blueberry", "date"};
    const QString cacheFolder = m_dir->filePath("cache");
    QVERIFY(QDir().mkpath(cacheFolder));
    const QByteArray cacheArg = QFile::encodeName(cacheFolder);
    const QString cache = cacheFolder + "/fruit.idx.oft";

    QString ifo = write(m_dir->filePath("one"), "fruit", keyDictionary("Fruit", keys));
    {
        // The first load, in its own scope, writes the cache that is then spoilt; the book is gone
        // before the file is changed.
        DictBook book;
        QVERIFY(book.load(QFile::encodeName(ifo).constData(), cacheArg.constData()));
    }
    QByteArray c = readFile(cache);
    // The offsets used below rest on this layout: 37 bytes of header, 8 for each of the four first
    // letters, then seven pairs of 8 for the six keys. If the format changes, this check fails
    // before any edit lands in the wrong place.
    QCOMPARE(c.size(), 37 + 8 * 4 + 8 * 7); // letters a, b, c, d
    // A pair is an offset into the index, then the key's length 4 bytes on. pair(0) is 37 + 32 =
    // 69 and pair(2) is 85.
    auto pair = [&](int i) { return 37 + 8 * 4 + 8 * i; };
    // Writes the number in the machine's own byte order.
    auto setInt = [&](int at, quint32 v) { c.replace(at, 4, QByteArray(reinterpret_cast<const char *>(&v), 4)); };
    switch (damage) {
    case Stale: {
        // A time in January 1970, older than any index just written. The contents stay valid, so
        // only the comparison of times can reject this cache.
        struct utimbuf old = {1000000, 1000000};
        QVERIFY(::utime(QFile::encodeName(cache).constData(), &old) == 0);
        break;
    }
    case Truncated: c.chop(8); break;
    case Foreign:
        // Same file name, same number of keys, another folder: its cache
        // file lands in the same place.
        ifo = write(m_dir->filePath("two"), "fruit", keyDictionary("Other", {"zeta", "yew", "xi", "wax", "vow", "urn"}));
        // Empty means nothing is written back below, so the first dictionary's cache stays on disk
        // for the second one to find.
        c.clear();
        break;
    case PairPastIndex: setInt(pair(2), 100000); break;
    // Offset 1 and length 2 lie within the index but in the middle of its first key, so a bounds
    // check alone would accept the pair.
    case PairInsideKey: setInt(pair(2), 1); setInt(pair(2) + 4, 2); break;
    case LetterPastTable: setInt(37 + 8 * 3 + 4, 6); break;
    // The second letter becomes 'z', so the table reads a, z, c, d.
    case LettersUnordered: setInt(37 + 8 * 1, 'z'); break;
    case LongKey: setInt(pair(1) + 4, 300); break;
    case WrongMagic: c[0] = 'X'; break;
    case DuplicatePair: c.replace(pair(1), 8, c.mid(pair(0), 8)); break;
    // Swaps the first two pairs. Each is still valid alone; only the order of the keys is wrong,
    // which a binary search would depend on.
    case Unsorted: {
        const QByteArray first = c.mid(pair(0), 8);
        c.replace(pair(0), 8, c.mid(pair(1), 8));
        c.replace(pair(1), 8, first);
        break;
    }
    }
    // Stale is left out because writing the file again would give it a new time and undo the
    // damage.
    if (!c.isEmpty() && damage != Stale)
        QVERIFY(writeFile(cache, c));

    DictBook book;
    QVERIFY(book.load(QFile::encodeName(ifo).constData(), cacheArg.constData()));
    // No cache used and one written to the same path: the bad file was refused and replaced, not
    // merely ignored.
    QVERIFY(book.cacheFileUsed().empty());
    QCOMPARE(QString::fromStdString(book.cacheFileWritten()), cache);
    // The order ignores case: "Banana" stands between "apricot" and "blueberry", where plain byte
    // order would put it first.
    const QList<QByteArray> expected = damage == Foreign ? QList<QByteArray>{"urn", "vow", "wax", "xi", "yew", "zeta"}
                                                         : QList<QByteArray>{"apple", "apricot", "Banana", "blueberry",
                                                                             "cherry", "date"};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(QByteArray(book.key(i)), expected[i]);
        int index = -1;
        QVERIFY(book.find(expected[i].toUpper().constData(), &index));
        QCOMPARE(index, i);
        const DataRecord *r = book.record(i);
        QVERIFY(r);
        // The record's data starts 4 bytes in and spells out what the dictionary's type sequence
        // left unsaid: the letter 'm' before the meaning and a NUL after it.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r) + 4, int(recordLength(r))),
                 "m" + expected[i] + nul(" meaning"));
    }
    // The rebuilt cache is taken next time.
    DictBook again;
    QVERIFY(again.load(QFile::encodeName(ifo).constData(), cacheArg.constData()));
    QCOMPARE(QString::fromStdString(again.cacheFileUsed()), cache);
}

void TestDictDamaged::damagedRecords_data()
{
    // A trailing '*' is no type letter but a mark for damagedRecords(), which removes it and
    // stores the data as dictzip.
    QTest::addColumn<QByteArray>("sequence");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("sizeDelta"); // added to the entry's size in the index
    QTest::addColumn<bool>("corruptData"); // the dictzip data's bytes spoilt
    QTest::addColumn<bool>("read");
    QTest::newRow("sound") << QByteArray("m") << QByteArray("abc") << 0 << false << true;
    QTest::newRow("size past the data") << QByteArray("m") << QByteArray("abc") << 100 << false << false;
    QTest::newRow("size past the dictzip data") << QByteArray("m*") << QByteArray("abc") << 5000 << false << false;
    QTest::newRow("corrupt dictzip data") << QByteArray("m*") << QByteArray(300, 'a') << 0 << true << false;
    QTest::newRow("huge size") << QByteArray("m") << QByteArray("abc") << 0x7FFFFFF0 << false << false;
    // The size promises three bytes and the cut leaves two.
    QTest::newRow("picture size past the entry") << QByteArray("Pm") << sized("abc").left(6) << 0 << false << false;
    QTest::newRow("picture size cut") << QByteArray("Pm") << QByteArray("ab") << 0 << false << false;
    // Only the last section of a sequence may do without its NUL; here 't' comes before 'm', so
    // its end can't be found.
    QTest::newRow("text without its NUL") << QByteArray("tm") << QByteArray("abc") << 0 << false << false;
    QTest::newRow("empty entry") << QByteArray("m") << QByteArray() << 0 << false << true;
}

void TestDictDamaged::damagedRecords()
{
    QFETCH(QByteArray, sequence);
    QFETCH(QByteArray, entry);
    QFETCH(int, sizeDelta);
    QFETCH(bool, corruptData);
    QFETCH(bool, read);
    // The dictionary where the look-up finds it.
    TestRoot root;
    QVERIFY(root.isValid());
    const QString folder = root.host("/usr/local/astrel/res/damaged");
    Dictionary d;
    d.bookname = "Damaged";
    d.sametypesequence = sequence;
    if (sequence.endsWith('*')) {
        d.sametypesequence.chop(1);
        d.data = DictDzOwn;
    }
    d.entries = {{"word", entry}};
    const QString ifo = write(folder, "rec", d);
    const QString base = folder + "/rec.";
    if (sizeDelta) {
        QByteArray idx = readFile(base + "idx");
        // An index entry ends with the data's size, four bytes with the highest first, and with a
        // single entry these are the file's last four. A size of 3 with a delta of 100 becomes
        // 103, stored as 0, 0, 0, 103.
        const int at = idx.size() - 4;
        quint32 size = (quint32(uchar(idx[at])) << 24) | (quint32(uchar(idx[at + 1])) << 16)
                       | (quint32(uchar(idx[at + 2])) << 8) | quint32(uchar(idx[at + 3]));
        size += quint32(sizeDelta);
        for (int i = 0; i < 4; ++i)
            idx[at + i] = char(size >> (24 - 8 * i));
        QVERIFY(writeFile(base + "idx", idx));
    }
    if (corruptData) {
        // The first chunk's deflate bytes made into a reserved block type.
        QByteArray dz = readFile(base + "dict.dz");
        // The extra field's length is at bytes 10 and 11, and the first chunk follows the field
        // directly, as no name, comment or header CRC was asked for.
        const int xlen = uchar(dz[10]) | (uchar(dz[11]) << 8);
        for (int i = 12 + xlen; i < 12 + xlen + 8 && i < dz.size(); ++i)
            dz[i] = char(0xFF);
        QVERIFY(writeFile(base + "dict.dz", dz));
    }
    DictBook book;
    // A damaged record doesn't stop the dictionary from loading; it shows only when the record is
    // read.
    QVERIFY(book.load(QFile::encodeName(ifo).constData(), ""));
    QCOMPARE(book.record(0) != nullptr, read);
    // Starts as the opposite of the expected answer, so the check fails if definitionText() leaves
    // it untouched.
    bool readable = !read;
    const QByteArray text = VelaDic::definitionText(&book, 0, &readable);
    QCOMPARE(readable, read);
    QCOMPARE(text.isEmpty(), !read || entry.isEmpty());

    // A look-up shows no empty definition for it: without its only hit,
    // the no-result text; the damaged dictionary is named in the log once.
    Vela::settings()->setValue("setting/language", "en");
    // Rows share this list, so reports of earlier ones are dropped first.
    s_damageReports.clear();
    s_previousHandler = qInstallMessageHandler(catchDamageReports);
    QStringList outputs;
    // Two separate VelaDic objects must give the same output while the warning comes once, so what
    // is known of the damage has to outlast a single object.
    for (int i = 0; i < 2; ++i) {
        VelaDic dic;
        dic.lookup("word");
        outputs << dic.getOutput();
    }
    // Restored before the checks, since a failing one returns at once and would leave the handler
    // installed.
    qInstallMessageHandler(s_previousHandler);
    // An empty entry that can be read is still a hit, so it gives empty output and not the
    // no-result text.
    const QString expected = !read ? QStringLiteral(" Nothing found for \"word\"")
                                   : entry.isEmpty() ? QString() : QStringLiteral("\n") + QString::fromLatin1(entry);
    QCOMPARE(outputs, QStringList({expected, expected}));
    QCOMPARE(s_damageReports.size(), read ? 0 : 1);
    if (!read)
        QVERIFY2(s_damageReports.first().contains(QFile::encodeName(ifo)), qPrintable(s_damageReports.first()));
    // The dictionaries are shared between VelaDic objects, so they are closed before this row's
    // root goes away and the next row sets up its own.
    VelaDic::closeDictionaries();
}

void TestDictDamaged::definitionsOfDamagedSections_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("sound") << nul("tab") + nul("mabc") << QByteArray("\n[ab]\nabc");
    QTest::newRow("unknown text type skipped") << nul("hhtml") + nul("mabc") << QByteArray("\nabc");
    QTest::newRow("unknown sized type skipped") << "X" + sized("zz") + nul("mabc") << QByteArray("\nabc");
    // The size says two bytes and only one is left after the cut. The text before it must still be
    // shown.
    QTest::newRow("sized section past the record") << nul("mabc") + "W" + sized("zz").left(5) << QByteArray("\nabc");
    QTest::newRow("size cut short") << nul("mabc") + "P\x01" << QByteArray("\nabc");
    QTest::newRow("last text without NUL") << nul("mabc") + "mde" << QByteArray("\nabc\nde");
    // With an unknown letter there is no telling how the section ends, so reading stops and the
    // later "zz" isn't shown.
    QTest::newRow("not a type letter") << nul("mabc") + "\x01junk" + nul("mzz") << QByteArray("\nabc");
    // Tags go and known entities are decoded: &#x17E; becomes the bytes c5 be and &#269; becomes
    // c4 8d. An unknown name and a lone '&' stay as written. The final "y" is a type letter
    // without data and adds nothing.
    QTest::newRow("markup as text") << nul("g<b>a&amp;b</b> &lt;c&gt; &#x17E;&#269; &bogus; &") + "y"
                                    << QByteArray("\na&b <c> \xc5\xbe\xc4\x8d &bogus; &");
    QTest::newRow("markup cut inside a tag") << nul("gab<i") << QByteArray("\nab");
}

void TestDictDamaged::definitionsOfDamagedSections()
{
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, text);
    Dictionary d;
    // No type sequence is set, so the type letters are read from the entry itself.
    d.entries = {{"word", entry}};
    const QString ifo = write(m_dir->path(), "sec", d);
    DictBook book;
    QVERIFY(book.load(QFile::encodeName(ifo).constData(), ""));
    QCOMPARE(VelaDic::definitionText(&book, 0), text);
    // An index outside the book gives an empty text.
    QCOMPARE(VelaDic::definitionText(&book, -100), QByteArray());
}

void TestDictDamaged::keysThatAreNotUtf8()
{
    TestRoot root;
    const QString res = root.host("/usr/local/astrel/res");
    // Four of the five keys are broken: a byte UTF-8 never uses, two lead bytes with nothing after
    // them, and a sequence that decodes to 0x110000, one past the last code point. Only "abd" is
    // valid.
    QVERIFY(!write(res, "bad", keyDictionary("Bad", {"ab\xff", "abc\xe2", "abd", "\xc3", "b\xf4\x90\x80\x80"}))
                 .isEmpty());
    DictShelf shelf;
    shelf.loadAll(QFile::encodeName(res).constData());
    // Bad keys don't keep the dictionary off the shelf.
    QCOMPARE(shelf.count(), 1);
    DictShelf::FuzzyCandidate candidates[4];
    QVERIFY(shelf.findFuzzy("abe", candidates, 4));
    QCOMPARE(QByteArray(candidates[0].key), QByteArray("abd"));
    // The keys belong to the caller. g_free() accepts null, so slots without a key can go through
    // the same loop.
    for (auto &c : candidates)
        g_free(c.key);
    char *results[100];
    const int count = shelf.matchPattern("ab?", results);
    // Checked before results[0] is touched, since only the first count slots are filled. "ab" with
    // the byte ff is three bytes long too, but must not match '?'.
    QCOMPARE(count, 1);
    QCOMPARE(QByteArray(results[0]), QByteArray("abd"));
    g_free(results[0]);
    int index = 0;
    // Either answer will do for a lone lead byte, but a hit has to come with a usable index.
    QVERIFY(!shelf.findInBook("\xc3", &index, 0) || index >= 0);
    QVERIFY(!shelf.findInBook("ab\xff\xff", &index, 0));
}

QTEST_MAIN(TestDictDamaged)
#include "tst_dictdamaged.moc"
