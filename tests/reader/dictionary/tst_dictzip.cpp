// Random access to dictzip and plain data files.
#include "reader/dictionary/dictziplib.h"
#include "stardictfixtures.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace StarDictFixtures;

namespace {

// Checks reading byte ranges from a dictionary's data file, dictzip-compressed or plain, against
// slices of the same bytes kept in memory. Each test makes reproducible data, writes it to the
// temporary folder, attaches the file, reads through the handle and releases it. The handle's
// count of inflations shows which reads were served from chunks already inflated. Where a test
// neither sets a chunk length nor runs the dictzip tool, its offsets are worked out for chunks of
// 64 bytes.
QByteArray sampleData(int size, quint32 seed)
{
    // Words from a small vocabulary: compressible like a real dictionary.
    static const char *words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta",
                                  "\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd", "k\xc5\xaf\xc5\x88", "\n"};
    // A fixed seed gives the same bytes on every run, so a range that fails once fails again.
    QRandomGenerator rng(seed);
    QByteArray out;
    while (out.size() < size) {
        out += words[rng.bounded(int(sizeof(words) / sizeof(words[0])))];
        out += ' ';
        out += QByteArray::number(rng.bounded(1000));
    }
    // The last append can overshoot the size, so the excess is cut off, possibly inside a word or
    // a UTF-8 sequence. That does no harm, since the tests compare bytes and not text.
    out.truncate(size);
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as a failure. The QFile is destroyed on return, which flushes and
    // closes it, so the caller can attach the path at once.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestDictzip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void everyRangeEqualsPlainSlice_data();
    void everyRangeEqualsPlainSlice();
    void debianDictzipRanges();
    void slotsInflateOnlyWhatIsNeeded();
    void sixthChunkReplacesLeastRecent();
    void plainFileNamedLikeDictzip();
    void rangesPastTheData_data();
    void rangesPastTheData();

private:
    QTemporaryDir m_dir;
};

// QtTest runs this before each test and each data row. The folder lasts as long as the test
// object, so a row that writes a file name again replaces the earlier row's file.
void TestDictzip::init()
{
    QVERIFY(m_dir.isValid());
}

// The sizes pick the shapes of the last chunk: 50 bytes leave a single short chunk, 300 in chunks
// of 64 end with one of 44, and 256 fill four exactly. The row with name, comment and CRC puts
// optional header fields before the compressed data, which the reader has to step over.
void TestDictzip::everyRangeEqualsPlainSlice_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("chunkLength");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<bool>("headerCrc");
    QTest::newRow("one chunk") << 50 << 64 << QByteArray() << QByteArray() << false;
    QTest::newRow("chunks of 64") << 300 << 64 << QByteArray() << QByteArray() << false;
    QTest::newRow("exact chunks") << 256 << 64 << QByteArray() << QByteArray() << false;
    QTest::newRow("chunk length 1") << 40 << 1 << QByteArray() << QByteArray() << false;
    QTest::newRow("name, comment and header CRC") << 300 << 50 << QByteArray("words.dict") << QByteArray("made here")
                                                  << true;
}

void TestDictzip::everyRangeEqualsPlainSlice()
{
    QFETCH(int, size);
    QFETCH(int, chunkLength);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, comment);
    QFETCH(bool, headerCrc);
    const QByteArray data = sampleData(size, 7);
    DzOptions o;
    o.chunkLength = chunkLength;
    o.name = name;
    o.comment = comment;
    o.headerCrc = headerCrc;
    const QString path = m_dir.filePath("data.dict.dz");
    QVERIFY(writeFile(path, dictzip(data, o)));
    DzHandle *h = dict_data_attach(QFile::encodeName(path).constData());
    QVERIFY(h);
    QCOMPARE(h->kind, int(DZ_DICTZIP));
    QByteArray buffer(size, '\0');
    // Tries each start with each length that fits, the empty read included: 45450 ranges for 300
    // bytes.
    for (int start = 0; start < size; ++start) {
        for (int n = 0; start + n <= size; ++n) {
            if (!dict_data_read(h, buffer.data(), (unsigned long)start, (unsigned long)n)
                || std::memcmp(buffer.constData(), data.constData() + start, size_t(n)) != 0) {
                // QFAIL returns from the function, so the handle has to be released before it.
                dict_data_release(h);
                QFAIL(qPrintable(QStringLiteral("range %1 + %2").arg(start).arg(n)));
            }
        }
    }
    dict_data_release(h);
}

void TestDictzip::debianDictzipRanges()
{
    if (!haveDictzipTool())
        QSKIP("Debian's dictzip is not installed (package dictzip)");
    // Large enough for several of dictzip's chunks.
    const QByteArray data = sampleData(200000, 11);
    const QString path = m_dir.filePath("tool.dict");
    QVERIFY(writeFile(path, data));
    QVERIFY(dictzipTool(path));
    DzHandle *h = dict_data_attach(QFile::encodeName(path + ".dz").constData());
    QVERIFY(h);
    QCOMPARE(h->kind, int(DZ_DICTZIP));
    QVERIFY(h->chunkCount >= 3);
    // The tool chooses its own chunk length, so the edge cases below are built from the value read
    // from the header.
    const int len = h->chunkLength;
    // Ranges at chunk edges: the first byte, a whole chunk, two bytes across a boundary, and len -
    // 5 with len + 10 bytes, which takes the end of chunk 0, all of chunk 1 and the first 5 bytes
    // of chunk 2.
    QList<QPair<int, int>> ranges = {{0, 1},       {0, len},         {len - 1, 2},     {len, len},
                                     {len - 5, len + 10}, {0, 3 * len}, {data.size() - 1, 1}, {0, data.size()},
                                     {2 * len - 1, 1}};
    QRandomGenerator rng(3);
    for (int i = 0; i < 300; ++i) {
        const int start = rng.bounded(data.size());
        // The upper bound of bounded() is exclusive; the + 1 lets a range reach the last byte, and
        // 0 gives an empty read.
        ranges.append({start, rng.bounded(data.size() - start + 1)});
    }
    QByteArray buffer(data.size(), '\0');
    for (const auto &r : ranges) {
        QVERIFY2(dict_data_read(h, buffer.data(), (unsigned long)r.first, (unsigned long)r.second),
                 qPrintable(QStringLiteral("%1 + %2").arg(r.first).arg(r.second)));
        QVERIFY(std::memcmp(buffer.constData(), data.constData() + r.first, size_t(r.second)) == 0);
    }
    dict_data_release(h);
}

void TestDictzip::slotsInflateOnlyWhatIsNeeded()
{
    const QByteArray data = sampleData(640, 5);
    const QString path = m_dir.filePath("slots.dict.dz");
    QVERIFY(writeFile(path, dictzip(data)));
    DzHandle *h = dict_data_attach(QFile::encodeName(path).constData());
    QVERIFY(h);
    char buffer[256];
    // Inside one chunk: inflated once, then served from its slot.
    QVERIFY(dict_data_read(h, buffer, 70, 20));
    QCOMPARE(h->inflations, 1ul);
    QVERIFY(dict_data_read(h, buffer, 70, 20));
    QCOMPARE(h->inflations, 1ul);
    // Tail of chunk 2, all of 3, head of 4.
    QVERIFY(dict_data_read(h, buffer, 2 * 64 + 60, 64 + 10));
    // Bytes 188 to 261 touch chunks 2, 3 and 4, so three inflations are added to the first one.
    QCOMPARE(h->inflations, 4ul);
    QVERIFY(std::memcmp(buffer, data.constData() + 188, 74) == 0);
    // Ending exactly at the boundary of chunk 6 leaves chunk 6 alone.
    QVERIFY(dict_data_read(h, buffer, 5 * 64 + 10, 54));
    // Bytes 330 to 383 lie in chunk 5; chunk 6 starts at 384. Rounding the end up would inflate it
    // too and give 6.
    QCOMPARE(h->inflations, 5ul);
    QVERIFY(dict_data_read(h, buffer, 0, 0));
    QCOMPARE(h->inflations, 5ul);
    dict_data_release(h);
}

// Five chunks fill the slots, and using chunk 0 again makes chunk 1 the least recently used.
// Replacement in order of loading would evict chunk 0 instead, and the later counts would differ.
void TestDictzip::sixthChunkReplacesLeastRecent()
{
    const QByteArray data = sampleData(640, 9);
    const QString path = m_dir.filePath("lru.dict.dz");
    QVERIFY(writeFile(path, dictzip(data)));
    DzHandle *h = dict_data_attach(QFile::encodeName(path).constData());
    QVERIFY(h);
    char c;
    for (int chunk : {0, 1, 2, 3, 4})
        QVERIFY(dict_data_read(h, &c, (unsigned long)chunk * 64, 1));
    QVERIFY(dict_data_read(h, &c, 0, 1)); // chunk 0 used again
    QCOMPARE(h->inflations, 5ul);
    QVERIFY(dict_data_read(h, &c, 5 * 64, 1)); // takes chunk 1's slot
    QCOMPARE(h->inflations, 6ul);
    // These five must all still be in their slots, so the count stays at 6. Chunk 1 is left for
    // last, because reading it evicts another.
    for (int chunk : {0, 2, 3, 4, 5})
        QVERIFY(dict_data_read(h, &c, (unsigned long)chunk * 64 + 1, 1));
    QCOMPARE(h->inflations, 6ul);
    QVERIFY(dict_data_read(h, &c, 64, 1));
    QCOMPARE(h->inflations, 7ul);
    QCOMPARE(c, data.at(64));
    dict_data_release(h);
}

// The kind is decided by the file's content: plain bytes under a .dz name must attach as plain. Of
// 100 bytes, 90 from offset 10 end exactly at the end, and 91 must fail.
void TestDictzip::plainFileNamedLikeDictzip()
{
    const QByteArray data = sampleData(100, 1);
    const QString path = m_dir.filePath("plain.dict.dz");
    QVERIFY(writeFile(path, data));
    DzHandle *h = dict_data_attach(QFile::encodeName(path).constData());
    QVERIFY(h);
    QCOMPARE(h->kind, int(DZ_PLAIN));
    char buffer[100];
    QVERIFY(dict_data_read(h, buffer, 10, 90));
    QVERIFY(std::memcmp(buffer, data.constData() + 10, 90) == 0);
    QVERIFY(!dict_data_read(h, buffer, 10, 91));
    dict_data_release(h);
    // Releasing a null handle must do nothing, so callers need no check of their own.
    dict_data_release(nullptr);
}

void TestDictzip::rangesPastTheData_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("size");
    for (bool compressed : {false, true}) {
        const char *kind = compressed ? "dictzip" : "plain";
        QTest::addRow("%s: one byte past the end", kind) << compressed << 100 << 1;
        QTest::addRow("%s: running past the end", kind) << compressed << 90 << 20;
        QTest::addRow("%s: far past the end", kind) << compressed << 100000 << 4;
        // The -1 stands for the largest unsigned long. Added to start 10 it wraps to 9, which a
        // check of the sum against the 100 bytes would let through.
        QTest::addRow("%s: size wrapping around", kind) << compressed << 10 << -1;
    }
}

void TestDictzip::rangesPastTheData()
{
    QFETCH(bool, compressed);
    QFETCH(int, start);
    QFETCH(int, size);
    const QByteArray data = sampleData(100, 2);
    const QString path = m_dir.filePath("short.dict.dz");
    QVERIFY(writeFile(path, compressed ? dictzip(data) : data));
    DzHandle *h = dict_data_attach(QFile::encodeName(path).constData());
    QVERIFY(h);
    QByteArray buffer(64, 'x');
    const unsigned long n = size < 0 ? ~0ul : (unsigned long)size;
    // The destination is never written past what a failed read may touch.
    QVERIFY(!dict_data_read(h, n > 64 ? nullptr : buffer.data(), (unsigned long)start, n));
    dict_data_release(h);
}

QTEST_GUILESS_MAIN(TestDictzip)
#include "tst_dictzip.moc"
