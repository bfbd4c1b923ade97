// The screen-saver pictures: custom pictures from the custom-picture area
// when their entry is sound, the built-in pictures otherwise, rotation and
// the power-off count.
#include "custpack.h"
#include "device/vela.h"
#include "device/velahelper.h"
#include "power/velascreensaver.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QResource>
#include <QSettings>
#include <QtTest>

// Draws the widget off screen for a kind, rotation and size, and checks the resulting image
// against grey levels at chosen points or against a picture built by the test. Qt Test runs init()
// and cleanup() around each data row, so each row gets a fresh device root and settings file. A
// test that needs custom pictures calls writeArea() before render(), which builds a new widget for
// each call. The root and the settings held by the VelaHelper singleton are the state that tests
// share, and both are replaced between rows.
class TestScreenSaver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pictures_data();
    void pictures();
    void sleepTextBand();
    void framedPictures_data();
    void framedPictures();
    void recharge_data();
    void recharge();
    void powerOffCount();
    void rotation_data();
    void rotation();

private:
    QImage render(int kind, int rotation = 0, QSize size = QSize(600, 800));
    static QImage builtIn(const QString &path);
    static bool sameAt(const QImage &a, const QImage &b, const QList<QPoint> &points);
    void writeArea(const QList<CustPackImage::Entry> &entries);

    TestRoot *root = nullptr;
};

namespace {

CustPackImage::Entry entry(const QByteArray &name, const QByteArray &data, bool badCrc = false)
{
    CustPackImage::Entry e;
    e.name = name;
    e.data = data;
    e.badCrc = badCrc;
    return e;
}

// Colour is reduced to one grey value, so two colours of equal grey count as the same.
int greyAt(const QImage &img, int x, int y)
{
    return qGray(img.pixel(x, y));
}

// Points inside a 600 x 800 picture. (5, 5) and (590, 790) lie outside the frame line of the
// framed pictures, (30, 30) in the margin inside it and (22, 400) on the left line, which tells a
// framed picture from a plain one.
const QList<QPoint> samples = {{5, 5}, {30, 30}, {300, 400}, {300, 200}, {100, 700}, {590, 790}, {22, 400}};

} // namespace

void TestScreenSaver::initTestCase()
{
    // The ":/Vela/..." paths resolve once this bundle is registered, so it comes before the first
    // picture is loaded.
    QVERIFY(QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc")));
    for (const char *p : {":/Vela/cover", ":/Vela/sleep", ":/Vela/white", ":/Vela/black", ":/Vela/recharge",
                          ":/Vela/res/P_Please connect to power_usb.png"})
        QVERIFY2(!QImage(QString::fromLatin1(p)).isNull(), p);
}

void TestScreenSaver::framedPictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("cover") << QStringLiteral(":/Vela/cover");
    QTest::newRow("sleep") << QStringLiteral(":/Vela/sleep");
    QTest::newRow("power off") << QStringLiteral(":/Vela/res/P_Please connect to power_usb.png");
}

void TestScreenSaver::framedPictures()
{
    // The frame line 20 pixels in from the edges, the text well inside it:
    // nothing dark outside the frame nor in the margin just inside it.
    QFETCH(QString, path);
    const QImage img = builtIn(path);
    QCOMPARE(img.size(), QSize(600, 800));
    // QRect's bottom() and right() are inclusive, hence the <= in both loops: QRect(17, 100, 7,
    // 600) covers columns 17 to 23 and rows 100 to 699.
    auto dark = [&img](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    // The strip holds 7 x 600 = 4200 pixels, so more than 3000 dark ones means over five full
    // columns' worth.
    QVERIFY(dark(QRect(17, 100, 7, 600)) > 3000);    // the left frame line
    // Columns 576 to 582 mirror 17 to 23 in a width of 600: 599 - 17 = 582.
    QVERIFY(dark(QRect(576, 100, 7, 600)) > 3000);   // the right one
    QCOMPARE(dark(QRect(0, 0, 15, 800)), 0);
    QCOMPARE(dark(QRect(585, 0, 15, 800)), 0);
    QCOMPARE(dark(QRect(25, 25, 10, 750)), 0);
    QCOMPARE(dark(QRect(565, 25, 10, 750)), 0);
    QCOMPARE(dark(QRect(25, 25, 550, 10)), 0);
    QCOMPARE(dark(QRect(25, 765, 550, 10)), 0);
}

void TestScreenSaver::init()
{
    root = new TestRoot;
    VelaHelper *h = VelaHelper::instance();
    // Settings opened for an earlier root must not stay in use, and the cleared pointer keeps the
    // deleted object from being reached again.
    delete h->settings;
    h->settings = nullptr;
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    // A count of 5 keeps the power-off rows of pictures() away from the connect-to-power picture,
    // which powerOffCount() expects for a missing or negative count.
    root->writeFile("/home/settings/" + base + ".ini", "[setting]\npoweroff_count=5\n");
}

void TestScreenSaver::cleanup()
{
    VelaHelper *h = VelaHelper::instance();
    // QSettings writes pending changes when destroyed, so it goes before the root that holds its
    // file.
    delete h->settings;
    h->settings = nullptr;
    delete root;
    root = nullptr;
}

// grab() paints the widget without showing it. Drawing kind 4 also raises the stored power-off
// count by one, so each such call is a step in powerOffCount().
QImage TestScreenSaver::render(int kind, int rotation, QSize size)
{
    VelaScreenSaver w;
    w.resize(size);
    w.setKind(kind);
    w.setRotation(rotation);
    return w.grab().toImage();
}

QImage TestScreenSaver::builtIn(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

bool TestScreenSaver::sameAt(const QImage &a, const QImage &b, const QList<QPoint> &points)
{
    for (const QPoint &p : points) {
        if (qGray(a.pixel(p)) != qGray(b.pixel(p)))
            return false;
    }
    return true;
}

void TestScreenSaver::writeArea(const QList<CustPackImage::Entry> &entries)
{
    CustPackImage image;
    image.entries = entries;
    // QVERIFY returns from this helper alone: after a failed write the test is marked as failed,
    // but its caller runs on.
    QVERIFY(image.write(root->host("/dev/mmcblk0")));
}

void TestScreenSaver::pictures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("area");     // none, good, damaged, others
    QTest::addColumn<QString>("expected"); // built-in resource, or "custom"
    QTest::newRow("cover, no area") << 1 << "none" << ":/Vela/cover";
    QTest::newRow("cover, custom") << 1 << "good" << "custom";
    QTest::newRow("cover, damaged") << 1 << "damaged" << ":/Vela/cover";
    QTest::newRow("cover, not a picture") << 1 << "garbage" << ":/Vela/cover";
    QTest::newRow("cover, other entries only") << 1 << "others" << ":/Vela/cover";
    QTest::newRow("sleep, no area") << 2 << "none" << ":/Vela/sleep";
    QTest::newRow("sleep, custom") << 2 << "good" << "custom";
    QTest::newRow("power off, no area") << 4 << "none" << ":/Vela/black";
    QTest::newRow("power off, custom") << 4 << "good" << "custom";
    QTest::newRow("power off, damaged") << 4 << "damaged" << ":/Vela/black";
    // A sound custom area is present here and in the next row, to show that these kinds keep the
    // built-in white picture.
    QTest::newRow("white") << 0 << "good" << ":/Vela/white";
    QTest::newRow("unknown kind") << 9 << "good" << ":/Vela/white";
}

void TestScreenSaver::pictures()
{
    QFETCH(int, kind);
    QFETCH(QString, area);
    QFETCH(QString, expected);
    // Level 1 is expected as grey 17, level 0 as 0 and level 15 as 255, a step of 17 per level.
    // Grey 17 tells the custom picture from pure black.
    const QByteArray dark = CustPackImage::bitmap(1);
    QList<CustPackImage::Entry> entries;
    // All three names get the same content, so whichever entry the kind looks up is in the state
    // the row asks for. "damaged" keeps sound picture data and marks the checksum bad; "garbage"
    // has bytes that are no picture.
    for (const char *name : {"BookCover.bmp", "SystemSleep.bmp", "PowerOff.bmp"}) {
        if (area == "good")
            entries << entry(name, dark);
        else if (area == "damaged")
            entries << entry(name, dark, true);
        else if (area == "garbage")
            entries << entry(name, QByteArray(5000, '\x11'));
    }
    if (area == "others")
        entries << entry("Logo.bmp", dark);
    // "none" writes nothing at all, unlike "others", where an area exists without a matching
    // entry.
    if (area != "none")
        writeArea(entries);

    const QImage shown = render(kind);
    QCOMPARE(shown.size(), QSize(600, 800));
    if (expected == "custom") {
        // Corner points stay clear of the text band that the sleep picture draws over a custom
        // one.
        QCOMPARE(greyAt(shown, 5, 5), 17);
        QCOMPARE(greyAt(shown, 590, 790), 17);
    } else {
        QVERIFY(sameAt(shown, builtIn(expected), samples));
    }
}

void TestScreenSaver::sleepTextBand()
{
    writeArea({entry("SystemSleep.bmp", CustPackImage::bitmap(0))});
    const QImage shown = render(2);
    // On the black custom picture, the text band shows its light background.
    int light = 0, dark = 0;
    for (int x = 0; x < 600; ++x) {
        const int g = greyAt(shown, x, 225);
        // Greys from 128 to 247, and those above 248, count as neither light nor dark.
        if (g == 248)
            ++light;
        else if (g < 128)
            ++dark;
    }
    QVERIFY(light > 50);
    QVERIFY(dark > 0);
    // Black at rows 150 and 300 of the middle column bounds the band's height there.
    QCOMPARE(greyAt(shown, 300, 150), 0);
    QCOMPARE(greyAt(shown, 300, 300), 0);
}

void TestScreenSaver::recharge_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("size");
    QTest::newRow("upright") << 0 << QSize(600, 800);
    QTest::newRow("turned") << 1 << QSize(800, 600);
}

void TestScreenSaver::recharge()
{
    QFETCH(int, rotation);
    QFETCH(QSize, size);
    const QImage shown = render(3, rotation, size);
    const QImage mark = builtIn(":/Vela/recharge");
    // The recharge mark is centred on the white picture.
    QRect r = mark.rect();
    // The mark is placed in upright coordinates: 600 x 800 and the turned 800 x 600 both give the
    // centre (300, 400).
    r.moveCenter(rotation ? QPoint(size.height() / 2, size.width() / 2) : QPoint(size.width() / 2, size.height() / 2));
    QImage drawn(600, 800, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read below.
        QPainter p(&drawn);
        p.drawImage(r.topLeft(), mark);
    }
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter p(&expected);
        if (rotation == 1) {
            // Moving first and then turning sends (x, y) to (800 - y, x), so the upright top-left
            // corner lands at the top right.
            p.translate(size.width(), 0);
            p.rotate(90);
        }
        p.drawImage(0, 0, drawn);
    }
    // The whole images are compared, format included, hence the conversion.
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), expected);
}

void TestScreenSaver::powerOffCount()
{
    writeArea({entry("PowerOff.bmp", CustPackImage::bitmap(1))});
    QSettings *s = Vela::settings();
    // Removes the 5 from init(), so the count starts as missing and reads 1 after one drawing.
    s->remove("setting/poweroff_count");
    // The first power-off ever asks to connect the power.
    const QImage first = render(4);
    QVERIFY(sameAt(first, builtIn(":/Vela/res/P_Please connect to power_usb.png"), samples));
    QCOMPARE(s->value("setting/poweroff_count").toInt(), 1);
    const QImage second = render(4);
    QCOMPARE(greyAt(second, 300, 400), 17);
    QCOMPARE(s->value("setting/poweroff_count").toInt(), 2);
    // A negative count still asks for power and goes up by one, from -3 to -2.
    s->setValue("setting/poweroff_count", -3);
    QVERIFY(sameAt(render(4), builtIn(":/Vela/res/P_Please connect to power_usb.png"), samples));
    QCOMPARE(s->value("setting/poweroff_count").toInt(), -2);
}

void TestScreenSaver::rotation_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("mark");     // where the picture's top-left square lands
    QTest::addColumn<QPoint>("away");     // the opposite corner of the same edge
    QTest::newRow("0") << 0 << QSize(600, 800) << QPoint(50, 50) << QPoint(550, 50);
    // The square at (50, 50) goes to (800 - 50, 50) = (750, 50).
    QTest::newRow("90") << 1 << QSize(800, 600) << QPoint(750, 50) << QPoint(50, 50);
    // Here (x, y) goes to (y, 600 - x), so (50, 50) becomes (50, 550).
    QTest::newRow("270") << 3 << QSize(800, 600) << QPoint(50, 550) << QPoint(750, 550);
    // A real half turn would put the square at about (550, 750); the row expects it to stay at
    // (50, 50).
    QTest::newRow("180 is drawn unturned") << 2 << QSize(600, 800) << QPoint(50, 50) << QPoint(550, 50);
}

void TestScreenSaver::rotation()
{
    QFETCH(int, rotation);
    QFETCH(QSize, size);
    QFETCH(QPoint, mark);
    QFETCH(QPoint, away);
    // A white picture with a black top-left square, so one dark spot shows which way it was
    // turned.
    writeArea({entry("BookCover.bmp", CustPackImage::bitmap(15, 0))});
    const QImage shown = render(1, rotation, size);
    QCOMPARE(shown.size(), size);
    QCOMPARE(greyAt(shown, mark.x(), mark.y()), 0);
    QCOMPARE(greyAt(shown, away.x(), away.y()), 255);
    // The turned picture fills the widget.
    QCOMPARE(greyAt(shown, size.width() - 1, size.height() - 1), 255);
}

QTEST_MAIN(TestScreenSaver)
#include "tst_screensaver.moc"
