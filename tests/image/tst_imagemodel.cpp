// The image library: scan order and filters, sorting, look-up, search,
// thumbnails and the item-model roles, over generated picture trees.
#include "image/imagemodel.h"
#include "image/imagestate.h"
#include "image/picturereader.h"
#include "device/vela.h"
#include "picturefixtures.h"
#include "testroot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Checks the image library through the shared ImageModel instance, with real files written under a
// temporary device root. Most tests write pictures with writeFile, call loadImages, and read the
// rows back through getPath and recordAt. Thumbnails are a second step: a scan leaves them null
// until thumbnailCreation is called for a range of rows. The model and the ImageState flags
// outlive each test, so init empties both picture folders, clears the flags and unloads the list
// before each test and data row.
class TestImageModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void scan_data();
    void scan();
    void sort_data();
    void sort();
    void lookUpAndSearch();
    void thumbnails_data();
    void thumbnails();
    void brokenFileDecodedOnce();
    void lyingHeaders_data();
    void lyingHeaders();
    void roles();

private:
    // Writes a file under the device root: a picture of the given size, or
    // the raw bytes when the size is empty.
    void writeFile(const QString &devicePath, const QSize &size = QSize(), const QByteArray &raw = QByteArray());
    // Paths come back relative to the test root, in row order and without a leading slash: a file
    // written as /home/image/b.png is listed as home/image/b.png. Comparing the whole list
    // therefore checks the order as well as the content.
    QStringList libraryPaths() const;
    QImageInfo record(const QString &path, const QString &name, const QDateTime &time) const;

    std::unique_ptr<TestRoot> m_root;
};

// The root has to exist before the Vela paths are asked for. The two comparisons make sure that
// the folders the model scans are the ones writeFile fills.
void TestImageModel::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(m_root->host("/home/image")));
    QVERIFY(QDir().mkpath(m_root->host("/mnt/mmc")));
    QCOMPARE(Vela::imagePath(), m_root->host("/home/image"));
    QCOMPARE(Vela::mmcPath(), m_root->host("/mnt/mmc"));
}

void TestImageModel::init()
{
    // Folders are removed whole and made again, so that sub-folders, hidden files and the link of
    // the loop row don't reach the next scan.
    for (const char *f : {"/home/image", "/mnt/mmc"}) {
        QDir d(m_root->host(f));
        QVERIFY(d.removeRecursively());
        QVERIFY(QDir().mkpath(d.path()));
    }
    ImageState::onFocus = false;
    ImageState::thumbnailReady = false;
    // sort() appends its records to whatever the list holds and expects exactly four rows, so the
    // list must be empty at the start.
    ImageModel::getInstance()->unload();
}

void TestImageModel::writeFile(const QString &devicePath, const QSize &size, const QByteArray &raw)
{
    const QString host = m_root->host(devicePath);
    QVERIFY(QDir().mkpath(QFileInfo(host).path()));
    // A default QSize is -1 x -1 and counts as empty, as does a size with a zero side; such calls
    // write the raw bytes unchanged, and with no bytes given the file is empty.
    if (size.isEmpty()) {
        QFile f(host);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(raw);
        return;
    }
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkGray);
    // The format follows the suffix; anything else becomes PNG data.
    const QByteArray suffix = QFileInfo(host).suffix().toLower().toLatin1();
    // The format is named outright because QImage would otherwise take it from the suffix and
    // refuse one like .txt. So a.JPG holds JPEG data, while e.gif and f.txt hold valid PNG data:
    // the scan has to leave those two out by their names, not because they can't be read.
    const QByteArray format = (suffix == "jpg" || suffix == "bmp") ? (suffix == "jpg" ? "JPEG" : "BMP") : "PNG";
    QVERIFY(img.save(host, format.constData()));
}

QStringList TestImageModel::libraryPaths() const
{
    QStringList paths;
    ImageModel *m = ImageModel::getInstance();
    for (int row = 0; row < m->rowCount(); ++row)
        paths << QDir(m_root->path()).relativeFilePath(m->getPath(row));
    return paths;
}

// Builds a record without any file behind it, so that sorting can be tested with chosen paths and
// times.
QImageInfo TestImageModel::record(const QString &path, const QString &name, const QDateTime &time) const
{
    QImageInfo info;
    info.path = path;
    info.name = name;
    info.lastModified = time;
    return info;
}

void TestImageModel::scan_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("linkLoop");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << QStringList() << false << QStringList();
    // Suffixes count in either case, but only jpg, png and bmp are listed; d.jpeg stays out
    // although its content is a picture.
    QTest::newRow("suffixes")
        << QStringList{"/home/image/a.JPG", "/home/image/b.png", "/home/image/c.Bmp", "/home/image/d.jpeg",
                       "/home/image/e.gif", "/home/image/f.txt", "/home/image/g.PNG"}
        << false << QStringList{"home/image/a.JPG", "home/image/b.png", "home/image/c.Bmp", "home/image/g.PNG"};
    // The files are written in a different order from the one expected, the card's first. In each
    // folder the pictures come before the sub-folders: B and z, then a2/e, then sub/c, and only
    // then sub/deep/d.
    QTest::newRow("own pictures before sub-folders, card last")
        << QStringList{"/mnt/mmc/card.png", "/home/image/sub/deep/d.png", "/home/image/sub/c.png",
                       "/home/image/a2/e.png", "/home/image/z.png", "/home/image/B.png"}
        << false
        << QStringList{"home/image/B.png", "home/image/z.png", "home/image/a2/e.png", "home/image/sub/c.png",
                       "home/image/sub/deep/d.png", "mnt/mmc/card.png"};
    // A leading dot hides a file or a folder at the top, and the index folder is skipped inside a
    // sub-folder too.
    QTest::newRow("hidden and index folders")
        << QStringList{"/home/image/.hidden.png", "/home/image/.bookidxs/i.png", "/home/image/.hid/h.png",
                       "/home/image/sub/.bookidxs/j.png", "/home/image/ok.png"}
        << false << QStringList{"home/image/ok.png"};
    // The link a/back leads to the image folder itself, so a scan that followed it would find
    // p.png again as a/back/a/p.png, and so on without end.
    QTest::newRow("link loop") << QStringList{"/home/image/a/p.png"} << true << QStringList{"home/image/a/p.png"};
}

void TestImageModel::scan()
{
    QFETCH(QStringList, files);
    QFETCH(bool, linkLoop);
    QFETCH(QStringList, expected);

    for (const QString &f : files)
        writeFile(f, QSize(4, 4));
    // The link comes after the files, since writing a/p.png is what creates the folder it lies in.
    if (linkLoop)
        QVERIFY(QFile::link(m_root->host("/home/image"), m_root->host("/home/image/a/back")));
    ImageModel *m = ImageModel::getInstance();
    // The spy is set up before the load because the signal is sent before loadImages returns; no
    // event loop runs between the call and the count.
    QSignalSpy reloaded(m, &ImageModel::reloadFinished);
    ImageModel::loadImages();
    QCOMPARE(reloaded.count(), 1);
    QCOMPARE(m->isLoaded(), 1);
    QCOMPARE(libraryPaths(), expected);
    for (int row = 0; row < m->rowCount(); ++row) {
        const QImageInfo info = m->recordAt(row);
        QVERIFY(info.thumbnail.isNull());
        // Only the last suffix is cut off for the name, so a.JPG is named a.
        QCOMPARE(info.name, QFileInfo(info.path).completeBaseName());
        QVERIFY(info.lastModified.isValid());
        QCOMPARE(info.reserved, 0);
        QVERIFY(!info.isDir);
    }
}

// Each expected list differs from the order in which the records are appended, so a sort that does
// nothing fails. The last column is 1 just where onFocus is true: sortChanged is sent only then,
// while layoutChanged is expected in every row.
void TestImageModel::sort_data()
{
    QTest::addColumn<int>("sortType");
    QTest::addColumn<bool>("onFocus");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("sortSignals");

    // Records: a/z.jpg (t1), a/m/x.jpg (t0), a/b.jpg (t1), A/y.jpg (t2).
    QTest::newRow("time, ties by name") << 0 << false << QStringList{"a/m/x.jpg", "a/b.jpg", "a/z.jpg", "A/y.jpg"} << 0;
    // Whole paths are compared with case: A sorts before a, and a/m/x.jpg falls between a/b.jpg
    // and a/z.jpg because m lies between b and z.
    QTest::newRow("path, whole strings")
        << 1 << true << QStringList{"A/y.jpg", "a/b.jpg", "a/m/x.jpg", "a/z.jpg"} << 1;
    // A value of 5 gives the same order as 2: by name alone, b, x, y, z, whatever the folder,
    // which puts A/y.jpg third.
    QTest::newRow("other value, name") << 5 << false << QStringList{"a/b.jpg", "a/m/x.jpg", "A/y.jpg", "a/z.jpg"} << 0;
    QTest::newRow("name on the screen") << 2 << true << QStringList{"a/b.jpg", "a/m/x.jpg", "A/y.jpg", "a/z.jpg"} << 1;
}

void TestImageModel::sort()
{
    QFETCH(int, sortType);
    QFETCH(bool, onFocus);
    QFETCH(QStringList, expected);
    QFETCH(int, sortSignals);

    // The times are t0, t0 + 60 s twice and t0 + 120 s; the equal pair b and z is what tests the
    // tie by name.
    const QDateTime t0(QDate(2010, 3, 5), QTime(7, 4, 9));
    ImageModel *m = ImageModel::getInstance();
    m->append(record("a/z.jpg", "z", t0.addSecs(60)));
    m->append(record("a/m/x.jpg", "x", t0));
    m->append(record("a/b.jpg", "b", t0.addSecs(60)));
    m->append(record("A/y.jpg", "y", t0.addSecs(120)));
    ImageState::onFocus = onFocus;
    QSignalSpy sorted(m, &ImageModel::sortChanged);
    QSignalSpy layout(m, &QAbstractItemModel::layoutChanged);
    m->sortByType(sortType);
    QStringList paths;
    for (int row = 0; row < m->rowCount(); ++row)
        paths << m->getPath(row);
    QCOMPARE(paths, expected);
    QCOMPARE(sorted.count(), sortSignals);
    QCOMPARE(layout.count(), 1);

    // An empty list still tells its views.
    m->unload();
    m->sortByType(sortType);
    // The spy counts from its creation, so 2 means one signal for each sort and none from unload.
    QCOMPARE(layout.count(), 2);
}

void TestImageModel::lookUpAndSearch()
{
    writeFile("/home/image/Cat.png", QSize(4, 4));
    writeFile("/home/image/dog.png", QSize(4, 4));
    writeFile("/home/image/sub/cat.PNG", QSize(4, 4));
    ImageModel::loadImages();
    ImageModel *m = ImageModel::getInstance();
    // The rows are Cat.png 0, dog.png 1 and sub/cat.PNG 2. Case is ignored in the folders as well
    // as in the file name, and a path that isn't in the list gives -1.
    QCOMPARE(m->getIndexByPath(m_root->host("/HOME/image/DOG.png")), 1);
    QCOMPARE(m->getIndexByPath(m_root->host("/home/image/sub/cat.png")), 2);
    QCOMPARE(m->getIndexByPath(m_root->host("/home/image/bird.png")), -1);
    // Row 3 is one past the end and row -1 lies before the start; both give empty values.
    QCOMPARE(m->getPath(3), QString());
    QCOMPARE(m->recordAt(-1).path, QString());

    // The search copies matching records, thumbnails included.
    m->thumbnailCreation(0, true);
    // An empty keyword matches every record. The thumbnails have to be made before the searches,
    // because the results carry those the library held when it was searched.
    ImageModel::search(QString());
    ImageModel *results = ImageModel::getSearchInstance();
    QCOMPARE(results->rowCount(), 3);
    // Library rows 0 and 2 match and become result rows 0 and 1. Each search replaces the former
    // results in the same instance, so the pointer taken above stays in use.
    ImageModel::search(QStringLiteral("CAT"));
    QCOMPARE(results->rowCount(), 2);
    QCOMPARE(results->getPath(0), m->getPath(0));
    QVERIFY(!results->recordAt(1).thumbnail.isNull());
    QCOMPARE(results->isLoaded(), 0);
    ImageModel::search(QStringLiteral("bird"));
    QCOMPARE(results->rowCount(), 0);
}

// A call covers four rows or six from topIndex, cut at the end of the list: with 6 pictures and a
// start at 4, only rows 4 and 5 are made. A start equal to the row count makes none, yet
// loadFinished is still expected once.
void TestImageModel::thumbnails_data()
{
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("topIndex");
    QTest::addColumn<bool>("fourRows");
    QTest::addColumn<QList<int>>("made");

    QTest::newRow("first page of four") << 9 << 0 << true << QList<int>{0, 1, 2, 3};
    QTest::newRow("two rows left") << 6 << 4 << true << QList<int>{4, 5};
    QTest::newRow("start at the end") << 3 << 3 << true << QList<int>{};
    QTest::newRow("six rows") << 9 << 1 << false << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("start -1") << 3 << -1 << true << QList<int>{0, 1, 2};
}

void TestImageModel::thumbnails()
{
    QFETCH(int, pictures);
    QFETCH(int, topIndex);
    QFETCH(bool, fourRows);
    QFETCH(QList<int>, made);

    // Wide, tall, in each format.
    const QList<QSize> sizes{{400, 200}, {100, 300}, {50, 40}};
    const QStringList suffixes{"png", "jpg", "bmp"};
    // The remainder of i picks size and suffix together: p0.png is 400 x 200, p1.jpg 100 x 300,
    // p2.bmp 50 x 40, then the pattern repeats. Numbers stay below ten, so order by name is order
    // by number.
    for (int i = 0; i < pictures; ++i)
        writeFile(QStringLiteral("/home/image/p%1.%2").arg(i).arg(suffixes.at(i % 3)), sizes.at(i % 3));
    ImageModel::loadImages();
    ImageModel *m = ImageModel::getInstance();
    QSignalSpy finished(m, &ImageModel::loadFinished);
    m->thumbnailCreation(topIndex, fourRows);
    QCOMPARE(finished.count(), 1);
    QVERIFY(ImageState::thumbnailReady);
    // Scaled to fit, also up: 50 x 40 becomes 125 x 100.
    const QList<QSize> expected{{130, 65}, {33, 100}, {125, 100}};
    for (int row = 0; row < m->rowCount(); ++row) {
        const QPixmap thumb = m->recordAt(row).thumbnail;
        // Checked for every row in both directions: rows outside the range must still be without a
        // thumbnail.
        QCOMPARE(thumb.isNull(), !made.contains(row));
        if (!thumb.isNull()) {
            const QSize s = thumb.size();
            // The size wanted is found from the number in the file name, not from the row: p7.jpg
            // gives 7 % 3 = 1, so 33 x 100. One pixel of difference is allowed for rounding.
            const QSize want = expected.at(QFileInfo(m->getPath(row)).baseName().mid(1).toInt() % 3);
            QVERIFY2(qAbs(s.width() - want.width()) <= 1 && qAbs(s.height() - want.height()) <= 1,
                     qPrintable(QStringLiteral("%1x%2").arg(s.width()).arg(s.height())));
        }
    }
}

void TestImageModel::brokenFileDecodedOnce()
{
    writeFile("/home/image/bad.jpg", QSize(), QByteArray("\xff\xd8\xff\xe0 not really a picture"));
    ImageModel::loadImages();
    ImageModel *m = ImageModel::getInstance();
    m->thumbnailCreation(0, true);
    const QPixmap broken = m->recordAt(0).thumbnail;
    QVERIFY(!broken.isNull());
    // The file is mended afterwards: the record keeps its broken picture,
    // the file is not decoded again.
    writeFile("/home/image/bad.jpg", QSize(400, 200));
    m->thumbnailCreation(0, true);
    // Copies of a pixmap share their cache key, so equal keys show that the thumbnail was left in
    // place and not made anew.
    QCOMPARE(m->recordAt(0).thumbnail.cacheKey(), broken.cacheKey());
    // A reload drops it.
    ImageModel::loadImages();
    m->thumbnailCreation(0, true);
    QCOMPARE(m->recordAt(0).thumbnail.size(), QSize(130, 65));
}

// Each picture announces a large size in its header. The refused ones claim from 81 million pixels
// (9000 x 9000) up to 900 million, the one to be shown 3 million.
void TestImageModel::lyingHeaders_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("shown");
    using namespace PictureFixtures;
    QTest::newRow("GIF saved as .png, 10000 x 10000") << gifAnnouncing({10000, 10000}) << false;
    QTest::newRow("progressive JPEG, 9000 x 9000") << jpegAnnouncing({9000, 9000}, true) << false;
    QTest::newRow("PNG, 30000 x 30000") << pngAnnouncing({30000, 30000}) << false;
    QTest::newRow("BMP, 10000 x 10000") << bmpAnnouncing({10000, 10000}) << false;
    QTest::newRow("GIF saved as .png, 2000 x 1500") << gifAnnouncing({2000, 1500}) << true;
}

void TestImageModel::lyingHeaders()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, shown);
    // Beside a file that is no picture at all, which gets the broken
    // picture.
    writeFile("/home/image/a.png", QSize(), QByteArray("not a picture"));
    // Every content is saved as b.png, GIF, JPEG and BMP included, so the row that is shown relies
    // on the content being recognised whatever the suffix says.
    writeFile("/home/image/b.png", QSize(), content);
    ImageModel::loadImages();
    ImageModel *m = ImageModel::getInstance();
    // The largest size is kept across calls; without the reset, a picture decoded by an earlier
    // test would count here.
    PictureReader::resetLargestDecoded();
    m->thumbnailCreation(0, true);
    const QPixmap broken = m->recordAt(0).thumbnail;
    const QPixmap thumb = m->recordAt(1).thumbnail;
    QVERIFY(!broken.isNull() && !thumb.isNull());
    // A refused picture gets the very pixmap of the unreadable file beside it, hence the same key.
    QCOMPARE(thumb.cacheKey() != broken.cacheKey(), shown);
    // A picture above the budget is not decoded at all; one within it costs
    // at most the budget.
    QVERIFY(PictureReader::largestDecodedPixels() <= (shown ? PictureReader::PixelBudget : 0));
    if (shown)
        QCOMPARE(thumb.size(), QSize(130, 97));
}

void TestImageModel::roles()
{
    writeFile("/home/image/a.png", QSize(4, 4));
    writeFile("/home/image/b.png", QSize(4, 4));
    ImageModel::loadImages();
    ImageModel *m = ImageModel::getInstance();
    const QModelIndex first = m->index(0, 0);
    const QVariant v = m->data(first, Qt::DisplayRole);
    QCOMPARE(QMetaType::typeName(v.userType()), "QImageInfo");
    QCOMPARE(QImageInfo::fromVariant(v).path, m->getPath(0));
    QCOMPARE(m->data(first, Qt::TextAlignmentRole).toInt(), 130);
    QVERIFY(!m->data(first, Qt::DecorationRole).isValid());
    // With two pictures, row 2 is one past the end; it gives an invalid value, as the invalid
    // index does.
    QVERIFY(!m->data(m->index(2, 0), Qt::DisplayRole).isValid());
    QVERIFY(!m->data(QModelIndex(), Qt::DisplayRole).isValid());
    // A variant that holds another type turns into an empty record.
    QCOMPARE(QImageInfo::fromVariant(QVariant(42)).path, QString());

    QImageInfo other;
    other.path = QStringLiteral("x/other.png");
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    // DisplayRole can be read but not written, and a row outside the list is refused; neither
    // attempt may send dataChanged.
    QVERIFY(!m->setData(first, QVariant::fromValue(other), Qt::DisplayRole));
    QVERIFY(!m->setData(m->index(5, 0), QVariant::fromValue(other), Qt::EditRole));
    QCOMPARE(changed.count(), 0);
    // EditRole replaces the whole record in its row. The path need not exist on disk, and the row
    // count stays at 2.
    QVERIFY(m->setData(first, QVariant::fromValue(other), Qt::EditRole));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m->getPath(0), other.path);
    QCOMPARE(m->rowCount(), 2);
}

QTEST_MAIN(TestImageModel)
#include "tst_imagemodel.moc"
