// The custom-picture area: finding an entry, and every kind of damage
// falling back without reading outside the entry or the buffer.
#include "custpack.h"
#include "power/velascreensaver.h"
#include "testroot.h"

#include <QFile>
#include <QtTest>

// Writes custom-picture areas to a simulated storage device and checks what loadCustPack() returns
// and copies. Most rows take one good image with two entries and change a single thing, so a
// failing row points at one check. The expected results are 0 for a picture loaded, -1 for a
// damaged or unsuitable area or entry, -2 when the device gives no header, and -3 when the search
// ends without a match. read() runs the table, while layout() checks where full-size and half-size
// entries lie.
class TestCustPack : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void noDevice();
    void bufferBeyondDataIsCleared();
    void layout_data();
    void layout();
};

namespace {

CustPackImage::Entry entry(const QByteArray &name, const QByteArray &data)
{
    CustPackImage::Entry e;
    e.name = name;
    e.data = data;
    return e;
}

// 14 characters 40 times are 560 bytes, more than one 512-byte sector, so loading this picture has
// to go on past the first sector.
const QByteArray cover = QByteArray("cover picture ").repeated(40);
const QByteArray other = QByteArray("other picture ").repeated(30);

} // namespace

// Lets a whole image travel as a column of the data table through QVariant.
Q_DECLARE_METATYPE(CustPackImage)

void TestCustPack::read_data()
{
    QTest::addColumn<CustPackImage>("image");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("data");

    CustPackImage good;
    // The order matters to the rows below: index 0 is SystemSleep.bmp and index 1 is
    // BookCover.bmp. Damage to entry 0 tests the way to the wanted picture, damage to entry 1 the
    // picture itself.
    good.entries << entry("SystemSleep.bmp", other) << entry("BookCover.bmp", cover);
    QTest::newRow("found") << good << QByteArray("BookCover.bmp") << 0 << cover;
    QTest::newRow("first entry") << good << QByteArray("SystemSleep.bmp") << 0 << other;
    QTest::newRow("no such name") << good << QByteArray("PowerOff.bmp") << -3 << QByteArray();
    QTest::newRow("case matters") << good << QByteArray("bookcover.bmp") << -3 << QByteArray();
    QTest::newRow("longer than any name") << good << QByteArray(40, 'B') << -3 << QByteArray();

    // A storage larger than 4 GiB keeps the area at its end: offsets past
    // 32 bits are read where they are.
    CustPackImage large = good;
    // 10 * 2^21 sectors of 512 bytes are 10 * 2^30 bytes, so byte offsets near the end no longer
    // fit in 32 bits.
    large.sectors = quint64(10) << 21;   // 10 GiB, a sparse file
    QTest::newRow("area past 4 GiB") << large << QByteArray("BookCover.bmp") << 0 << cover;

    CustPackImage blank = good;
    // Without its magic the area counts as absent and gives -1. A valid area that holds no
    // entries, as in the row "no entries", gives -3.
    blank.magic = QByteArray(8, '\0');
    QTest::newRow("no area") << blank << QByteArray("BookCover.bmp") << -1 << QByteArray();
    CustPackImage version = good;
    version.version = "0.01";
    QTest::newRow("other version") << version << QByteArray("BookCover.bmp") << -1 << QByteArray();
    CustPackImage none;
    QTest::newRow("no entries") << none << QByteArray("BookCover.bmp") << -3 << QByteArray();

    CustPackImage crc = good;
    crc.entries[1].badCrc = true;
    QTest::newRow("bad checksum") << crc << QByteArray("BookCover.bmp") << -1 << QByteArray();
    // The standard CRC-32's known answer for "123456789".
    CustPackImage known;
    known.entries << entry("BookCover.bmp", "123456789");
    // The override is stored in place of the checksum worked out by the image helper. The reader
    // is thus held to the standard CRC-32 and not merely to agreement with the helper.
    known.entries[0].crcOverride = 0xCBF43926ll;
    QTest::newRow("known checksum") << known << QByteArray("BookCover.bmp") << 0 << QByteArray("123456789");
    CustPackImage knownWrong = known;
    knownWrong.entries[0].crcOverride = 0xCBF43927ll;
    QTest::newRow("checksum one off") << knownWrong << QByteArray("BookCover.bmp") << -1 << QByteArray();
    CustPackImage tail = good;
    tail.entries[1].badTail = true;
    QTest::newRow("bad end marker") << tail << QByteArray("BookCover.bmp") << -1 << QByteArray();
    CustPackImage firstDamaged = good;
    firstDamaged.entries[1].badCrc = true;
    // The first entry with the right name decides. The good copy at index 2 is not tried, so the
    // result is -1.
    firstDamaged.entries << entry("BookCover.bmp", other);
    QTest::newRow("damaged, good one later") << firstDamaged << QByteArray("BookCover.bmp") << -1 << QByteArray();
    CustPackImage magic = good;
    // The wanted picture at index 1 is whole but is not reached, because the search ends at entry
    // 0. An entry whose name has no end, tested further down, is only stepped over.
    magic.entries[0].badMagic = true;
    QTest::newRow("entry without PACK ends the search") << magic << QByteArray("BookCover.bmp") << -3 << QByteArray();
    CustPackImage entryVersion = good;
    entryVersion.entries[0].badVersion = true;
    QTest::newRow("entry of another version") << entryVersion << QByteArray("BookCover.bmp") << -3 << QByteArray();
    CustPackImage unterminated = good;
    unterminated.entries[0].unterminatedName = true;
    QTest::newRow("name without end is skipped") << unterminated << QByteArray("BookCover.bmp") << 0 << cover;

    // Lengths that run past the entry or the picture buffer.
    CustPackImage pastEntry = good;
    // An entry has room for its sectors * 512 - 68 bytes of picture, and this is one more. With
    // two sectors, 956 would be the last length to fit and 957 is refused.
    pastEntry.entries[1].lengthOverride = qint64(pastEntry.entrySectors(1)) * 512 - 67;
    QTest::newRow("length one past the entry") << pastEntry << QByteArray("BookCover.bmp") << -1 << QByteArray();
    CustPackImage huge = good;
    // Adding to this length in 32 bits wraps round: 0xFFFFFFFF + 68 becomes 67, which would look
    // small enough. The reader has to refuse it all the same.
    huge.entries[1].lengthOverride = 0xFFFFFFFFll;
    QTest::newRow("length 0xFFFFFFFF") << huge << QByteArray("BookCover.bmp") << -1 << QByteArray();
    CustPackImage negative = good;
    // Taken as a signed 32-bit number this length is negative and would pass a plain upper limit.
    negative.entries[1].lengthOverride = 0x80000000ll;
    QTest::newRow("length with the sign bit") << negative << QByteArray("BookCover.bmp") << -1 << QByteArray();
    CustPackImage pastBuffer;
    // 600 sectors are 307200 bytes. The entry itself is made large enough, so that the buffer
    // limit is the one that refuses the picture.
    pastBuffer.fullSectors = 600;    // room for more than the buffer holds
    pastBuffer.entries << entry("BookCover.bmp", QByteArray(VelaScreenSaver::PictureBufferSize + 1, 'x'));
    QTest::newRow("longer than the buffer") << pastBuffer << QByteArray("BookCover.bmp") << -1 << QByteArray();
    CustPackImage fits;
    // The other side of the same limit: a picture that fills the buffer to its last byte is
    // accepted.
    fits.entries << entry("BookCover.bmp", QByteArray(VelaScreenSaver::PictureBufferSize, 'y'));
    QTest::newRow("exactly the buffer") << fits << QByteArray("BookCover.bmp") << 0
                                        << QByteArray(VelaScreenSaver::PictureBufferSize, 'y');

    CustPackImage far = good;
    // The first entry would lie about 1 TiB into the device, so nothing can be read there and the
    // search ends with no match.
    far.firstEntry = 0x7FFFFFFF;
    QTest::newRow("entries past the device end") << far << QByteArray("BookCover.bmp") << -3 << QByteArray();
    CustPackImage count = good;
    // The name asked for is in neither entry, so no match can cut the search short; it has to stop
    // by itself despite the count.
    count.countOverride = 0xFFFFFFFFll;
    QTest::newRow("entry count too large") << count << QByteArray("PowerOff.bmp") << -3 << QByteArray();
    CustPackImage zeroSize = good;
    // The wanted picture is the second entry, and one step of this size already leads past the end
    // of the device.
    zeroSize.fullSectors = 0xFFFFFFFFu;
    QTest::newRow("entry size too large") << zeroSize << QByteArray("BookCover.bmp") << -3 << QByteArray();

    // Entries of no length with a huge count would visit one sector for
    // ever: a damaged area, answered at once.
    CustPackImage zeroLength = good;
    zeroLength.fullOverride = 0;
    zeroLength.countOverride = 0xFFFFFFFFll;
    QTest::newRow("full-size length 0") << zeroLength << QByteArray("PowerOff.bmp") << -1 << QByteArray();
    CustPackImage zeroHalf = good;
    zeroHalf.fullOverride = 1;
    // With this split all entries are half size, and half of 1 is 0 in whole numbers. The step is
    // again nothing, though the full size is not 0.
    zeroHalf.split = 1;
    zeroHalf.countOverride = 0xFFFFFFFFll;
    QTest::newRow("half-size length 0") << zeroHalf << QByteArray("PowerOff.bmp") << -1 << QByteArray();
    // More entries than sectors left on the device: the search ends there.
    CustPackImage many = good;
    // A step of one sector does move forward, so this is not treated as damage: the search runs to
    // the end of the device and gives -3.
    many.fullOverride = 1;
    many.countOverride = 0xFFFFFFFFll;
    QTest::newRow("more entries than sectors") << many << QByteArray("PowerOff.bmp") << -3 << QByteArray();
}

void TestCustPack::read()
{
    QFETCH(CustPackImage, image);
    QFETCH(QByteArray, name);
    QFETCH(int, result);
    QFETCH(QByteArray, data);
    TestRoot root;
    QVERIFY(image.write(root.host("/dev/mmcblk0")));
    // Guard bytes on both sides of the buffer show any write outside it.
    QByteArray buffer(VelaScreenSaver::PictureBufferSize + 64, '\x5a');
    // Leaves 32 guard bytes in front and 32 behind, with exactly PictureBufferSize bytes between
    // them for the reader.
    char *inside = buffer.data() + 32;
    QCOMPARE(loadCustPack(name.constData(), inside), result);
    // The guards are checked for failing rows too, since a refused picture must not spill over
    // either.
    QCOMPARE(buffer.left(32), QByteArray(32, '\x5a'));
    QCOMPARE(buffer.right(32), QByteArray(32, '\x5a'));
    if (result == 0)
        QCOMPARE(QByteArray(inside, data.size()), data);
}

void TestCustPack::noDevice()
{
    TestRoot root;
    QByteArray buffer(VelaScreenSaver::PictureBufferSize, '\0');
    // The root has no storage node yet, so there is nothing to open.
    QCOMPARE(loadCustPack("BookCover.bmp", buffer.data()), -2);
    // Smaller than the area's distance from the end: no header to read.
    QVERIFY(root.writeFile("/dev/mmcblk0", QByteArray(512 * 100, '\0')));
    QCOMPARE(loadCustPack("BookCover.bmp", buffer.data()), -2);
}

void TestCustPack::bufferBeyondDataIsCleared()
{
    TestRoot root;
    CustPackImage image;
    image.entries << entry("PowerOff.bmp", "short");
    QVERIFY(image.write(root.host("/dev/mmcblk0")));
    // Filled with a visible letter so that bytes left untouched show up: after the 5 bytes of
    // "short" the rest of the buffer must be zero.
    QByteArray buffer(VelaScreenSaver::PictureBufferSize, 'z');
    QCOMPARE(loadCustPack("PowerOff.bmp", buffer.data()), 0);
    QCOMPARE(buffer.left(5), QByteArray("short"));
    QCOMPARE(buffer.mid(5), QByteArray(VelaScreenSaver::PictureBufferSize - 5, '\0'));
}

void TestCustPack::layout_data()
{
    QTest::addColumn<int>("split");
    QTest::newRow("C = 0: all full size") << 0;
    QTest::newRow("C = 1: all half size") << 1;
    QTest::newRow("C = 2: first full, rest half") << 2;
    QTest::newRow("C = 3") << 3;
}

void TestCustPack::layout()
{
    QFETCH(int, split);
    TestRoot root;
    CustPackImage image;
    image.split = quint32(split);
    image.firstEntry = 3;
    const QList<QByteArray> names = {"PowerOff.bmp", "SystemSleep.bmp", "BookCover.bmp", "Other.bmp"};
    // Each entry gets its own length and letter, from 100 times 'a' to 250 times 'd', so a mix-up
    // between entries shows in the contents.
    for (int i = 0; i < names.size(); ++i)
        image.entries << entry(names.at(i), QByteArray(100 + i * 50, char('a' + i)));
    QVERIFY(image.write(root.host("/dev/mmcblk0")));
    // Each entry is where the reader looks for it.
    QFile device(root.host("/dev/mmcblk0"));
    QVERIFY(device.open(QIODevice::ReadOnly));
    for (int i = 0; i < names.size(); ++i) {
        // Looks into the raw file at the sector the helper names, so the position is checked apart
        // from the reader. The cast keeps the multiplication in 64 bits.
        QVERIFY(device.seek(qint64(image.entrySector(i)) * 512));
        QCOMPARE(device.read(4), QByteArray("PACK"));
        QByteArray buffer(VelaScreenSaver::PictureBufferSize, '\0');
        QCOMPARE(loadCustPack(names.at(i).constData(), buffer.data()), 0);
        QCOMPARE(buffer.left(100 + i * 50), QByteArray(100 + i * 50, char('a' + i)));
    }
    // The distance between the first two entries is checked only where both have the same size:
    // half the full size for split 1, the full size for split 0.
    if (split == 1)
        QCOMPARE(image.entrySector(1) - image.entrySector(0), quint64(image.fullSize() / 2));
    if (split == 0)
        QCOMPARE(image.entrySector(1) - image.entrySector(0), quint64(image.fullSize()));
}

QTEST_MAIN(TestCustPack)
#include "tst_custpack.moc"
