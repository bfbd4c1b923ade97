// Reading pictures within the memory budget: what the header announces
// decides whether a picture is decoded at all, the content (not the
// suffix) decides the decoder among the formats shown, and a picture is
// decoded at the size asked for.
#include "image/picturereader.h"
#include "picturefixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtTest>

using namespace PictureFixtures;

namespace {

QByteArray encoded(const QSize &size, const char *format, bool progressive = false)
{
    // Large pictures are grey, to keep the test's own memory small.
    QImage img(size, size.width() * qint64(size.height()) > 4000000 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    img.fill(Qt::darkGray);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(img) ? buffer.data() : QByteArray();
}

} // namespace

class TestPictureReader : public QObject
{
    Q_OBJECT

private slots:
    void header_data();
    void header();
    void readsAtTheSizeAsked_data();
    void readsAtTheSizeAsked();
};

void TestPictureReader::header_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("size");   // invalid: never decoded

    const QSize refused;
    QTest::newRow("GIF screen 10000 x 10000") << gifAnnouncing({10000, 10000}) << refused;
    QTest::newRow("GIF screen 2000 x 1500") << gifAnnouncing({2000, 1500}) << QSize(2000, 1500);
    QTest::newRow("progressive JPEG 60000 x 60000") << jpegAnnouncing({60000, 60000}, true) << refused;
    QTest::newRow("progressive JPEG 20000 x 20000") << jpegAnnouncing({20000, 20000}, true) << refused;
    QTest::newRow("baseline JPEG 9000 x 9000") << jpegAnnouncing({9000, 9000}, false) << refused;
    QTest::newRow("PNG 30000 x 30000") << pngAnnouncing({30000, 30000}) << refused;
    QTest::newRow("BMP 10000 x 10000") << bmpAnnouncing({10000, 10000}) << refused;
    // The budget itself still decodes; one column more does not.
    QTest::newRow("BMP at the budget") << bmpAnnouncing({5000, 5000}) << QSize(5000, 5000);
    QTest::newRow("BMP above the budget") << bmpAnnouncing({5001, 5000}) << refused;
    // A GIF whose screen has no height grows to hold its frame.
    QTest::newRow("GIF canvas 520 x 61365") << gifAnnouncing({520, 0}, QRect(1, 35665, 25700, 25700)) << refused;
    // Camera photographs above the budget: a sequential JPEG is scaled
    // while it is decoded; a progressive one keeps every coefficient, so
    // the budget holds for it; a header that claims a camera's size in a
    // file far too small for it is refused.
    QTest::newRow("JPEG 7360 x 4912 (36 MP)") << encoded({7360, 4912}, "jpeg") << QSize(7360, 4912);
    QTest::newRow("progressive JPEG 7360 x 4912") << encoded({7360, 4912}, "jpeg", true) << refused;
    QTest::newRow("baseline JPEG 7360 x 4912, header only") << jpegAnnouncing({7360, 4912}, false) << refused;
    QTest::newRow("JPEG 7360 x 4912 cut to 10 KiB") << encoded({7360, 4912}, "jpeg").left(10240) << refused;
    QTest::newRow("PNG 300 x 200") << encoded({300, 200}, "png") << QSize(300, 200);
    QTest::newRow("JPEG 64 x 48") << encoded({64, 48}, "jpeg") << QSize(64, 48);
    QTest::newRow("BMP 5 x 7") << encoded({5, 7}, "bmp") << QSize(5, 7);
    // Formats the device does not show are not decoded, whatever the
    // suffix says.
    QTest::newRow("TIFF") << encoded({40, 30}, "tiff") << refused;
    QTest::newRow("PPM") << encoded({40, 30}, "ppm") << refused;
    QTest::newRow("not a picture") << QByteArray("\xff\xd8\xff\xe0 not really") << refused;
    QTest::newRow("empty") << QByteArray() << refused;
}

void TestPictureReader::header()
{
    QFETCH(QByteArray, content);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.png");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    PictureReader::resetLargestDecoded();
    PictureReader reader(path);
    QCOMPARE(reader.size(), size);
    QCOMPARE(reader.canRead(), size.isValid());
    const QImage image = reader.readFitting(QSize(130, 100), Qt::FastTransformation);
    if (!size.isValid()) {
        QVERIFY(image.isNull());
        QCOMPARE(PictureReader::largestDecodedPixels(), qint64(0));
    }
    QVERIFY(PictureReader::largestDecodedPixels() <= PictureReader::PixelBudget);
    // What is decoded above the budget is decoded scaled: an eighth of
    // each side at most.
    if (qint64(size.width()) * size.height() > PictureReader::PixelBudget) {
        QCOMPARE(image.size(), size.scaled(130, 100, Qt::KeepAspectRatio));
        QVERIFY2(PictureReader::largestDecodedPixels() <= qint64(size.width() / 8 + 1) * (size.height() / 8 + 1),
                 qPrintable(QString::number(PictureReader::largestDecodedPixels())));
    }
}

void TestPictureReader::readsAtTheSizeAsked_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<qint64>("mostDecoded");   // pixels one decode may produce
    // JPEG and PNG scale while decoding; BMP and GIF decode whole first.
    QTest::newRow("jpeg") << QByteArray("jpeg") << qint64(1200 * 900) / 4;
    QTest::newRow("png") << QByteArray("png") << qint64(300 * 225);
    QTest::newRow("bmp") << QByteArray("bmp") << qint64(1200 * 900);
}

void TestPictureReader::readsAtTheSizeAsked()
{
    QFETCH(QByteArray, format);
    QFETCH(qint64, mostDecoded);
    QByteArray data = encoded({1200, 900}, format.constData());
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    PictureReader::resetLargestDecoded();
    PictureReader reader(&buffer);
    QCOMPARE(reader.size(), QSize(1200, 900));
    QCOMPARE(reader.read(QSize(300, 225), Qt::SmoothTransformation).size(), QSize(300, 225));
    QVERIFY2(PictureReader::largestDecodedPixels() <= mostDecoded,
             qPrintable(QString::number(PictureReader::largestDecodedPixels())));
    // One read per reader.
    QVERIFY(reader.read(QSize(300, 225), Qt::SmoothTransformation).isNull());
}

QTEST_GUILESS_MAIN(TestPictureReader)
#include "tst_picturereader.moc"
