// The image viewer on a 600 x 800 screen: fitting and centring, zoom, pan,
// strokes, page ends, Back, the neighbour cache, broken pictures, tilt,
// card changes and the panel update mode.
#include "image/imageshow.h"
#include "image/imagestate.h"
#include "image/picturereader.h"
#include "device/vela.h"
#include "device/velahelper.h"
#include "widgets/velainfodialog.h"
#include "picturefixtures.h"
#include "testroot.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

// Each test fills the library with generated pictures, opens a viewer on one of them and checks
// its geometry, index and signals. The viewer is driven by events and slot names without being
// shown, so a test that needs painting calls grab().
class TestImageShow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void geometry_data();
    void geometry();
    void zoomSteps();
    void zoomOutClosesGaps();
    void strokes();
    void pageEnds();
    void back_data();
    void back();
    void neighbourCache();
    void brokenPicture();
    void decodedAtTheSizeShown();
    void zoomStepReadsOutsidePainting();
    void cameraPhotoAboveBudget();
    void lyingHeaders_data();
    void lyingHeaders();
    void tilt();
    void cardChange_data();
    void cardChange();
    void updateMode();

private:
    // Pictures of the given sizes in the image folder, loaded into the library.
    void makeLibrary(const QList<QSize> &sizes, const QString &folder = QStringLiteral("/home/image"));
    // An index of -2 means the same as the row. An index of -1 is passed on as it is and opens the
    // viewer as the file manager does, without a place in the image screen.
    QImageShow *open(int row, int index = -2);
    bool shown(const char *name) const;
    void press(int key);
    void invoke(const char *slot, int times = 1);
    // Runs f; answers any information prompt it opens and returns its texts.
    QStringList prompts(const std::function<void()> &f);

    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<QImageShow> m_show;
};

void TestImageShow::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(m_root->host("/home/image")));
    QVERIFY(QDir().mkpath(m_root->host("/mnt/mmc")));
    QVERIFY(registerPictureBundle());
    m_main.reset(new QWidget);
    m_main->resize(600, 800);
    // The helper receives a plain pointer while m_main keeps the ownership, so the widget has to
    // live as long as the tests run.
    VelaHelper::instance()->mainWidget = m_main.get();
}

void TestImageShow::init()
{
    for (const char *f : {"/home/image", "/mnt/mmc"}) {
        QDir d(m_root->host(f));
        QVERIFY(d.removeRecursively());
        QVERIFY(QDir().mkpath(d.path()));
    }
    // A failed tilt() could leave the screen turned. The width follows the orientation with a
    // delay, so the wait keeps a test from starting at the old size.
    Vela::setOrientation(0);
    QTRY_COMPARE(Vela::screenWidth(), 600);
}

void TestImageShow::cleanup()
{
    m_show.reset();
}

// The files are named p0, p1 and so on, which lets the tests take row i for the i-th size. The
// library is loaded once, after all files are written.
void TestImageShow::makeLibrary(const QList<QSize> &sizes, const QString &folder)
{
    for (int i = 0; i < sizes.size(); ++i) {
        QImage img(sizes.at(i), QImage::Format_RGB32);
        img.fill(Qt::darkGray);
        QVERIFY(img.save(m_root->host(folder + QStringLiteral("/p%1.png").arg(i)), "PNG"));
    }
    ImageModel::loadImages();
}

QImageShow *TestImageShow::open(int row, int index)
{
    ImageModel *m = ImageModel::getInstance();
    // Replaces the viewer of an earlier call in the same test. The row must exist in the library,
    // as its path is read from there.
    m_show.reset(new QImageShow(m->getPath(row), index == -2 ? row : index, false, nullptr, m));
    m_show->resize(600, 800);
    return m_show.get();
}

bool TestImageShow::shown(const char *name) const
{
    QWidget *w = m_show->findChild<QWidget *>(QLatin1String(name));
    // isHidden() tells whether the child itself was hidden. isVisible() would be false for every
    // child here, because the viewer is not shown. A name that is not found counts as not shown.
    return w && !w->isHidden();
}

void TestImageShow::press(int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(m_show.get(), &e);
}

void TestImageShow::invoke(const char *slot, int times)
{
    // invokeMethod() returns false for an unknown slot, so a misspelt name fails the test instead
    // of doing nothing.
    for (int i = 0; i < times; ++i)
        QVERIFY(QMetaObject::invokeMethod(m_show.get(), slot));
}

QStringList TestImageShow::prompts(const std::function<void()> &f)
{
    QStringList texts;
    // The timer fires inside the event loop of the prompt that f opens, notes the text and rejects
    // the dialog, which lets f return. If f runs no event loop, no prompt is seen and the list
    // stays empty.
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, this, [&texts] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<VelaInfoDialog *>(w);
            if (d && d->isVisible()) {
                texts << d->text();
                d->reject();
            }
        }
    });
    watch.start();
    f();
    return texts;
}

void TestImageShow::geometry_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("rect");
    // A picture that fits keeps its size and is centred: (600 - 300) / 2 = 150 and (800 - 200) / 2
    // = 300.
    QTest::newRow("300 x 200") << QSize(300, 200) << QRect(150, 300, 300, 200);
    // The top is at 60 here, not at the 50 that plain centring would give.
    QTest::newRow("300 x 700") << QSize(300, 700) << QRect(150, 60, 300, 700);
    QTest::newRow("600 x 780") << QSize(600, 780) << QRect(0, 10, 600, 780);
    // Halved to fit the width, 600 x 450, which leaves (800 - 450) / 2 = 175 above. The next row
    // is bound by the height instead: 450 x 800, with 75 at the left.
    QTest::newRow("1200 x 900") << QSize(1200, 900) << QRect(0, 175, 600, 450);
    QTest::newRow("900 x 1600") << QSize(900, 1600) << QRect(75, 0, 450, 800);
}

void TestImageShow::geometry()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, rect);
    makeLibrary({picture});
    open(0);
    QCOMPARE(m_show->imageRect(), rect);
    QCOMPARE(m_show->zoomLevel(), 0);
    QVERIFY(m_show->currentValid());
    // A picture that lies wholly on the screen offers no panning buttons.
    for (const char *b : {"showLeftButton", "showRightButton", "showUpButton", "showDownButton"})
        QVERIFY(!shown(b));
}

void TestImageShow::zoomSteps()
{
    makeLibrary({{300, 200}});
    open(0);
    const QPoint centre = m_show->imageRect().center();
    invoke("zoomIn");
    // Whole pixels cannot keep the centre exactly, so a shift of up to 2 is allowed.
    QVERIFY((m_show->imageRect().center() - centre).manhattanLength() <= 2);
    QVERIFY(shown("iv_zoomOutBtn"));
    invoke("zoomIn", 5);
    // Six steps in, the button is still there; the seventh reaches the last level and hides it in
    // both tool bars.
    QVERIFY(shown("iv_zoomInBtn"));
    invoke("zoomIn");
    QCOMPARE(m_show->zoomLevel(), 7);
    QVERIFY(!shown("iv_zoomInBtn"));
    QVERIFY(!shown("sh_zoomInBtn"));
    invoke("zoomOut");
    QVERIFY(shown("iv_zoomInBtn"));
    QVERIFY(shown("sh_zoomInBtn"));
    invoke("zoomOut", 6);
    QCOMPARE(m_show->zoomLevel(), 0);
    QVERIFY(!shown("iv_zoomOutBtn"));
    // Back at level 0 the size is exactly the first one, so the rounding of the steps does not add
    // up.
    QCOMPARE(m_show->imageRect().size(), QSize(300, 200));
}

void TestImageShow::zoomOutClosesGaps()
{
    makeLibrary({{1200, 900}});
    open(0);
    invoke("zoomIn", 3);
    QVERIFY(shown("showRightButton"));
    // To the right edge, then one step out: the right edges meet.
    invoke("showRightImage", 3);
    // The edge is computed as left plus width, because QRect::right() returns one pixel less.
    QCOMPARE(m_show->imageRect().left() + m_show->imageRect().width(), 600);
    // The picture gets narrower with the step. Without a correction, its right edge would move
    // inwards and leave a gap at the screen's edge.
    invoke("zoomOut");
    QCOMPARE(m_show->imageRect().left() + m_show->imageRect().width(), 600);
    // To the left edge: after a step out it stays at 0.
    invoke("showLeftImage", 3);
    QCOMPARE(m_show->imageRect().left(), 0);
    invoke("zoomOut");
    QCOMPARE(m_show->imageRect().left(), 0);
}

void TestImageShow::strokes()
{
    makeLibrary({{300, 200}, {300, 200}, {1200, 900}});
    open(0);
    // A stroke arrives as a wheel event, with its direction in the angle delta. A negative dx goes
    // to the next picture.
    auto stroke = [this](int dx, int dy) {
        QWheelEvent e(QPointF(300, 400), QPointF(300, 400), QPoint(), QPoint(dx, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_show.get(), &e);
    };
    stroke(-120, 0);
    QCOMPARE(m_show->currentIndex(), 1);
    stroke(0, -120);   // a vertical stroke never pages
    QCOMPARE(m_show->currentIndex(), 1);
    stroke(-120, 0);
    QCOMPARE(m_show->currentIndex(), 2);
    invoke("zoomIn", 2);
    const int left = m_show->imageRect().left();
    stroke(-120, 0);   // wider than the screen: the stroke pans
    QCOMPARE(m_show->currentIndex(), 2);
    QVERIFY(m_show->imageRect().left() < left);
    // The opposite stroke brings the picture back but stops at the edge: if it began left of 0, it
    // ends at 0 and not beyond.
    stroke(120, 0);
    QCOMPARE(m_show->imageRect().left(), left < 0 ? 0 : left);
}

void TestImageShow::pageEnds()
{
    makeLibrary({{300, 200}, {300, 200}});
    open(0);
    QCOMPARE(prompts([this] { press(Qt::Key_PageUp); }), QStringList{"This is first page"});
    QCOMPARE(m_show->currentIndex(), 0);
    press(Qt::Key_PageDown);
    QCOMPARE(m_show->currentIndex(), 1);
    QCOMPARE(prompts([this] { press(Qt::Key_PageDown); }), QStringList{"This is last page"});
    QCOMPARE(m_show->currentIndex(), 1);

    // A picture the library does not hold is a list of one.
    const QString outside = m_root->host("/home/books/cover.png");
    QDir().mkpath(QFileInfo(outside).path());
    QImage(40, 40, QImage::Format_RGB32).save(outside, "PNG");
    // With index -1 and a path the library lacks, the viewer counts one picture, so the very first
    // PageDown already meets the last page.
    m_show.reset(new QImageShow(outside, -1, false, nullptr, ImageModel::getInstance()));
    QVERIFY(m_show->currentValid());
    QCOMPARE(m_show->imageCount(), 1);
    QCOMPARE(prompts([this] { press(Qt::Key_PageDown); }), QStringList{"This is last page"});
}

void TestImageShow::back_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("exits");
    QTest::newRow("from the screen") << 1 << 1;
    QTest::newRow("from the file manager") << -1 << 0;
}

void TestImageShow::back()
{
    QFETCH(int, index);
    QFETCH(int, exits);
    makeLibrary({{300, 200}, {300, 200}, {300, 200}});
    // Both rows show library row 1. With index -1 the viewer finds the place by the path, so
    // paging works the same and only the way out differs.
    open(1, index);
    QCOMPARE(m_show->currentIndex(), 1);
    QSignalSpy exit(m_show.get(), &QImageShow::exit);
    press(Qt::Key_PageDown);
    QCOMPARE(m_show->currentIndex(), 2);
    // The flag is static and may still be set from an earlier test.
    ImageState::leaveImageScreen = false;
    press(Qt::Key_Back);
    QCOMPARE(exit.count(), exits);
    if (exits) {
        // The viewer is on row 2 by now, yet it reports the row it was opened at.
        QCOMPARE(exit.first().at(0).toInt(), 1);   // the row it opened at
        QTRY_VERIFY(ImageState::leaveImageScreen);
    } else {
        QVERIFY(!ImageState::leaveImageScreen);
    }
}

void TestImageShow::neighbourCache()
{
    QList<QString> log;
    // A message handler is a plain function and cannot capture, so the log is reached through a
    // static pointer. It must be cleared before the local log goes out of scope.
    static QList<QString> *sink = nullptr;
    sink = &log;
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        if (sink)
            sink->append(m);
    });
    makeLibrary({{300, 200}, {300, 200}, {300, 200}});
    open(0);
    // Within 150 ms: decoded directly.
    press(Qt::Key_PageDown);
    QVERIFY(!log.join('\n').contains("cache hit"));
    // The neighbour is decoded after a delay. Once it is held, the next PageDown has to use it,
    // which the log line proves.
    QTRY_VERIFY(m_show->nextCached());
    press(Qt::Key_PageDown);
    QVERIFY(log.join('\n').contains("[QImageShow] Q_GO_NEXT: cache hit"));
    QCOMPARE(m_show->currentIndex(), 2);
    qInstallMessageHandler(old);
    sink = nullptr;
}

void TestImageShow::brokenPicture()
{
    QVERIFY(m_root->writeFile("/home/image/bad.png", "not a picture"));
    ImageModel::loadImages();
    open(0);
    QVERIFY(!m_show->currentValid());
    // With a broken picture the menu key must bring up neither the menu nor the zoom button.
    press(Qt::Key_Menu);
    QVERIFY(!shown("ImageShowMenu"));
    QVERIFY(!shown("iv_zoomInBtn"));
}

void TestImageShow::decodedAtTheSizeShown()
{
    // Two 4000 x 3000 photographs.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(Qt::darkGray);
    QVERIFY(photo.save(m_root->host("/home/image/a.jpg"), "JPEG"));
    QVERIFY(photo.save(m_root->host("/home/image/b.jpg"), "JPEG"));
    ImageModel::loadImages();
    // The counter is static, so it is reset right before the viewer opens to leave out earlier
    // decoding.
    PictureReader::resetLargestDecoded();
    open(0);
    const qint64 screen = 600 * 800;
    QCOMPARE(m_show->imageRect(), QRect(0, 175, 600, 450));
    // 4000 x 3000 scaled by 0.15 gives 600 x 450, so the held picture is no larger than its place
    // on the screen.
    QCOMPARE(m_show->decodedSize(), QSize(600, 450));
    // The neighbour too is held at the size it will be shown at.
    QTRY_VERIFY(m_show->nextCached());
    QVERIFY2(PictureReader::largestDecodedPixels() <= screen,
             qPrintable(QString::number(PictureReader::largestDecodedPixels())));
    // Zoomed in as far as it goes: read again at the size shown, which
    // stays within 8 times the screen.
    for (int i = 0; i < 30 && shown("iv_zoomInBtn"); ++i)
        invoke("zoomIn");
    QVERIFY(!shown("iv_zoomInBtn"));
    // Forces a paint of the unshown viewer, so that the zoomed copy is surely there for the checks
    // below.
    m_show->grab();
    QCOMPARE(m_show->zoomedSize(), m_show->imageRect().size());
    QVERIFY(m_show->zoomedSize().width() <= 8 * 600 && m_show->zoomedSize().height() <= 8 * 800);
    // Eight times the width and eight times the height make at most 64 times the area of the
    // screen.
    QVERIFY(PictureReader::largestDecodedPixels() <= 64 * screen);
    // Zooming uses a separate copy, and the one fitted to the screen stays as it was.
    QCOMPARE(m_show->decodedSize(), QSize(600, 450));
    // Back to level 0: the copy made for the screen serves again.
    while (m_show->zoomLevel() > 0)
        invoke("zoomOut");
    m_show->grab();
    QCOMPARE(m_show->zoomedSize(), QSize(600, 450));
}

void TestImageShow::zoomStepReadsOutsidePainting()
{
    QImage photo(2400, 1800, QImage::Format_RGB32);
    photo.fill(Qt::darkGray);
    QVERIFY(photo.save(m_root->host("/home/image/a.jpg"), "JPEG"));
    ImageModel::loadImages();
    open(0);
    // The first paint happens before any counting, so it cannot be blamed on a zoom step.
    m_show->grab();
    for (int step = 1; step <= 3; ++step) {
        invoke("zoomIn");
        // The step itself made the copy shown; painting reads nothing.
        QCOMPARE(m_show->zoomedSize(), m_show->imageRect().size());
        // Reset after the step and before the paint, so that anything counted from here on was
        // read by painting.
        PictureReader::resetLargestDecoded();
        m_show->grab();
        QCOMPARE(PictureReader::largestDecodedPixels(), qint64(0));
    }
    invoke("zoomOut");
    QCOMPARE(m_show->zoomedSize(), m_show->imageRect().size());
    PictureReader::resetLargestDecoded();
    m_show->grab();
    QCOMPARE(PictureReader::largestDecodedPixels(), qint64(0));
}

void TestImageShow::cameraPhotoAboveBudget()
{
    // A 36-megapixel camera photograph (grey, to keep the test small).
    QImage photo(7360, 4912, QImage::Format_Grayscale8);
    photo.fill(Qt::darkGray);
    QVERIFY(photo.save(m_root->host("/home/image/a.jpg"), "JPEG"));
    ImageModel::loadImages();
    PictureReader::resetLargestDecoded();
    open(0);
    QVERIFY(m_show->currentValid());
    // 600 / 7360 of the height 4912 is about 400.4, which is cut to 400.
    QCOMPARE(m_show->decodedSize(), QSize(600, 400));
    // Scaled while decoding: never the whole picture.
    QVERIFY2(PictureReader::largestDecodedPixels() <= qint64(7360 / 4) * (4912 / 4),
             qPrintable(QString::number(PictureReader::largestDecodedPixels())));
}

// The contents announce huge sizes and are all stored under a .png name, so the suffix does not
// tell the format.
void TestImageShow::lyingHeaders_data()
{
    QTest::addColumn<QByteArray>("content");
    using namespace PictureFixtures;
    QTest::newRow("GIF saved as .png, 10000 x 10000") << gifAnnouncing({10000, 10000});
    QTest::newRow("progressive JPEG, 9000 x 9000") << jpegAnnouncing({9000, 9000}, true);
    QTest::newRow("BMP, 10000 x 10000") << bmpAnnouncing({10000, 10000});
}

void TestImageShow::lyingHeaders()
{
    QFETCH(QByteArray, content);
    QVERIFY(m_root->writeFile("/home/image/a.png", content));
    // The second file gives the viewer a neighbour, so the decoding ahead is tested with the same
    // content.
    QVERIFY(m_root->writeFile("/home/image/b.png", content));
    ImageModel::loadImages();
    PictureReader::resetLargestDecoded();
    open(0);
    // The broken picture at once, nothing decoded, also for the neighbour.
    QVERIFY(!m_show->currentValid());
    QCOMPARE(m_show->decodedSize(), QPixmap(":/VelaImage/res/icon_photo_broken file_large.png").size());
    // A broken neighbour counts as cached too, so the page turn below uses a prepared result.
    QTRY_VERIFY(m_show->nextCached());
    press(Qt::Key_PageDown);
    QCOMPARE(m_show->currentIndex(), 1);
    QVERIFY(!m_show->currentValid());
    m_show->grab();
    QCOMPARE(PictureReader::largestDecodedPixels(), qint64(0));
}

void TestImageShow::tilt()
{
    makeLibrary({{300, 200}});
    open(0);
    invoke("zoomIn", 2);
    // The form is activated before the tilt is sent and deactivated at the end, where the screen
    // must return to orientation 0.
    m_show->activateForm();
    QMetaObject::invokeMethod(m_show.get(), "handleTiltChange", Q_ARG(int, 1));
    QTRY_COMPARE(Vela::screenWidth(), 800);
    // The turn drops the two zoom steps. The picture is then centred anew: (800 - 300) / 2 = 250
    // and (600 - 200) / 2 = 200.
    QTRY_COMPARE(m_show->zoomLevel(), 0);
    // Fitted to the turned screen: centred on 800 x 600.
    QCOMPARE(m_show->imageRect(), QRect(250, 200, 300, 200));
    m_show->deactivateForm();
    QTRY_COMPARE(Vela::orientation(), 0);
}

void TestImageShow::cardChange_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("picture on the card") << "/mnt/mmc" << true;
    QTest::newRow("picture in storage") << "/home/image" << false;
}

void TestImageShow::cardChange()
{
    QFETCH(QString, folder);
    QFETCH(bool, leaves);
    makeLibrary({{300, 200}}, folder);
    open(0);
    QSignalSpy top(m_show.get(), &QImageShow::setTopIndex);
    ImageState::leaveImageScreen = false;
    // The file is not deleted, so the viewer has to decide by the folder of its picture. The index
    // is sent at once, while the leaving flag follows later and is waited for.
    emit Vela::device()->mmcChanged(false);
    QCOMPARE(top.count(), leaves ? 1 : 0);
    if (leaves) {
        QCOMPARE(top.first().at(0).toInt(), 0);
        QTRY_VERIFY(ImageState::leaveImageScreen);
    } else {
        QCOMPARE(m_show->currentIndex(), 0);
    }
}

void TestImageShow::updateMode()
{
    makeLibrary({{300, 200}});
    open(0);
    // Sets a mode other than the expected one, so the comparison shows that painting itself
    // changed it.
    Vela::setScreenUpdateMode(5, false);
    m_show->grab();
    QCOMPARE(Vela::screenUpdateMode(), -2);
}

QTEST_MAIN(TestImageShow)
#include "tst_imageshow.moc"
