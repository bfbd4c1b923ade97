// The kit view's layout, zoom, page modes, page turns, pre-rendered screens,
// page numbers, link taps and history, over the MuPDF kit.
#include "docview/kit/qadobedocview.h"
#include "docview/kit/qadobesurface.h"
#include "docview/kit/mupdfkit.h"
#include "kitfixtures.h"
#include "kittestsupport.h"

#include <QResource>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace KitFixtures;

namespace {
QAdobeDocView *kit(const KitTest::Opened &o)
{
    return static_cast<QAdobeDocView *>(o.view.get());
}

dpdoc::Matrix matrix(const KitTest::Opened &o)
{
    return kit(o)->renderer()->getNavigationMatrix();
}

int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    return dark;
}
} // namespace

class TestAdobeLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fittedPage();
    void zoomAndPan_data();
    void zoomAndPan();
    void reflowableScale();
    void pageModes();
    void verticalTextOnPdf();
    void epubThereAndBack();
    void pdfScrollMode();
    void zoomedTurns();
    void prerenderedTurn();
    void screensLeftAreKept();
    void fontSizeDropsCache();
    void linkTapAndHistory();
    void pageNumbersAndPositions();
    void gotoPage();
    void thumbnail();
    void pdfReflow();
    void panArrowsKeepTheWordsAround();

private:
    KitTest::Opened openLoaded(const QString &name);
    QTemporaryDir m_dir;
};

KitTest::Opened TestAdobeLayout::openLoaded(const QString &name)
{
    KitTest::Opened o = KitTest::open(m_dir.filePath(name));
    if (!o.view)
        return o;
    QTest::qWait(0);
    for (int i = 0; i < 2000 && !KitTest::finished(o); ++i)
        QTest::qWait(5);
    return o;
}

void TestAdobeLayout::initTestCase()
{
    QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));
    QVERIFY(m_dir.isValid());
    QVERIFY(QDocView::init());
    QAdobeDocView::setPrerenderDelay(30);

    auto write = [this](const QString &name, const QByteArray &data) {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    QList<PdfPage> pages = pdfPages(6, 40);
    // A link on the first page to the fourth, at the first line.
    pages[0].links.append({QRectF(72, 72, 200, 14), 3});
    write(QStringLiteral("letter.pdf"), pdf(pages));
    write(QStringLiteral("book.epub"), epub2(chapters(3, 600)));
    // A page of dense lines that run past its right edge.
    PdfPage dense;
    for (int i = 0; i < 45; ++i)
        dense.lines << QString(90, QLatin1Char('M'));
    write(QStringLiteral("dense.pdf"), pdf({dense}));
}

// Zoomed in, the arrows that say where more of the page lies are drawn as
// their strokes with a white halo: the page's words around them (inside the
// arrow picture's box) still show, the arrow itself stands clear of them.
void TestAdobeLayout::panArrowsKeepTheWordsAround()
{
    KitTest::Opened o = openLoaded(QStringLiteral("dense.pdf"));
    QCOMPARE(o.lastState(), 2);
    o.view->setScaleFactor(2.0, 0, 0);
    QTRY_VERIFY(KitTest::finished(o));
    const QImage image = o.view->grab().toImage();
    // The right arrow: a 24 x 48 picture 10 pixels from the right edge,
    // half-way down; its triangle fills the middle of the box.
    const QPixmap arrow(QStringLiteral(":/reader/scroll-right"));
    QRect box(QPoint(0, 0), arrow.size());
    box.moveCenter(QPoint(o.view->width() - 1 - arrow.width() / 2 - 10, o.view->height() / 2));
    QVERIFY(darkPixels(image, box.adjusted(6, box.height() / 2 - 4, -6, -(box.height() / 2 - 4))) > 10);
    // Above and below the triangle, inside the box: the page's letters.
    QVERIFY(darkPixels(image, QRect(box.left(), box.top(), box.width(), 6)) > 5);
    QVERIFY(darkPixels(image, QRect(box.left(), box.bottom() - 5, box.width(), 6)) > 5);
}

void TestAdobeLayout::fittedPage()
{
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    QCOMPARE(o.lastState(), 2);
    QCOMPARE(o.view->pageMode(), 0);
    QCOMPARE(o.view->autoFitMode(), 1);
    const double fit = 600.0 / 612.0;
    QVERIFY(qAbs(o.view->scaleFactor() - fit) < 1e-4);
    const dpdoc::Matrix m = matrix(o);
    QVERIFY(qAbs(m.a - fit) < 1e-4);
    QCOMPARE(int(m.e), 0);
    QVERIFY(qAbs(m.f - (800 - 792 * fit) / 2) < 1.0);   // about 11.8 from the top
    // The page fills the width: text on it, paper above it, no arrows.
    const QImage image = o.view->grab().toImage();
    QVERIFY(darkPixels(image, QRect(60, 60, 300, 100)) > 50);
    QCOMPARE(darkPixels(image, QRect(0, 0, 600, 10)), 0);
    QCOMPARE(darkPixels(image, QRect(560, 380, 40, 40)), 0);
}

void TestAdobeLayout::zoomAndPan_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("dy");
    QTest::addColumn<int>("fitMode");
    QTest::addColumn<double>("f");          // the matrix's vertical offset after the steps

    const double fit = 600.0 / 612.0;
    QTest::newRow("1.5 at the top") << 1.5 << 0.0 << 0 << 0.0;
    QTest::newRow("1.5 then down 0.9") << 1.5 << 0.9 << 0 << -(792 * 1.5 - 800);   // only to the bottom edge
    QTest::newRow("2.0 then down 0.9") << 2.0 << 0.9 << 0 << -720.0;
    QTest::newRow("at the fit") << fit << 0.0 << 2 << (800 - 792 * fit) / 2;
    QTest::newRow("below the fit") << 0.5 << 0.0 << 2 << (800 - 792 * fit) / 2;
}

void TestAdobeLayout::zoomAndPan()
{
    QFETCH(double, factor);
    QFETCH(double, dy);
    QFETCH(int, fitMode);
    QFETCH(double, f);
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    QSignalSpy scales(o.view.get(), &QDocView::scaleFactorChanged);
    o.view->setScaleFactor(factor, 0, 0);
    if (dy != 0)
        o.view->setScaleFactor(factor, 0, dy);
    QCOMPARE(o.view->autoFitMode(), fitMode);
    QVERIFY2(qAbs(matrix(o).f - f) <= 1.0, qPrintable(QString::number(matrix(o).f)));
    if (fitMode == 0) {
        QVERIFY(qAbs(o.view->scaleFactor() - factor) < 1e-6);
        QCOMPARE(int(matrix(o).e), 0);
        QVERIFY(!scales.isEmpty());
    }
    QCOMPARE(o.view->maximumScaleFactor(), 3.0);
    QCOMPARE(o.view->zoomStep(), 0.25);
}

void TestAdobeLayout::reflowableScale()
{
    KitTest::Opened o = openLoaded(QStringLiteral("book.epub"));
    QCOMPARE(o.lastState(), 2);
    QVERIFY(o.view->isReflowable());
    QCOMPARE(o.view->scaleFactor(), 18.0);
    QCOMPARE(kit(o)->renderer()->getFontSize(), 18.0);
    o.view->setScaleFactor(20, 0, 0);
    QCOMPARE(kit(o)->renderer()->getFontSize(), 20.0);
    QCOMPARE(o.view->autoFitMode(), 0);
    o.view->setScaleFactor(12, 0, 0);
    QCOMPARE(kit(o)->renderer()->getFontSize(), 14.0);
    QCOMPARE(o.view->autoFitMode(), 2);
    QCOMPARE(o.view->maximumScaleFactor(), 24.0);
    QCOMPARE(o.view->zoomStep(), 2.0);
    QVERIFY(o.view->isPageModeSupported(0));
    QVERIFY(!o.view->isPageModeSupported(2));
    QVERIFY(!o.view->setPageMode(2));
    QCOMPARE(o.view->pageMode(), 0);
}

void TestAdobeLayout::pageModes()
{
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    for (int mode : {0, 1, 2, 3})
        QVERIFY(o.view->isPageModeSupported(mode));
    QVERIFY(o.view->setPageMode(2));
    QCOMPARE(o.view->pageMode(), 2);
    // Scroll: the width fit, the pages one below the other.
    QVERIFY(qAbs(o.view->scaleFactor() - 600.0 / 612.0) < 1e-4);
    QVERIFY(o.view->setPageMode(1));
    QCOMPARE(o.view->pageMode(), 1);
    QVERIFY(o.view->setPageMode(0));
}

void TestAdobeLayout::verticalTextOnPdf()
{
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    const dpdoc::Matrix before = matrix(o);
    QVERIFY(!o.view->setVerticalText(true));
    QVERIFY(!o.view->isVerticalText());
    QCOMPARE(matrix(o).a, before.a);
}

void TestAdobeLayout::epubThereAndBack()
{
    KitTest::Opened o = openLoaded(QStringLiteral("book.epub"));
    QCOMPARE(o.lastState(), 2);
    QStringList forwards;
    for (int i = 0; i < 500; ++i) {
        std::unique_ptr<DocLocation> here(o.view->bookmark());
        QVERIFY(here);
        forwards << here->bookmark;
        if (!o.view->nextScreen())
            break;
    }
    QVERIFY(forwards.size() > 3);
    QCOMPARE(forwards.size(), o.view->pageCount());
    QStringList backwards;
    do {
        std::unique_ptr<DocLocation> here(o.view->bookmark());
        backwards.prepend(here->bookmark);
    } while (o.view->previousScreen());
    QCOMPARE(backwards, forwards);
    // Every screen starts somewhere else.
    QCOMPARE(QSet<QString>(forwards.begin(), forwards.end()).size(), forwards.size());
}

void TestAdobeLayout::pdfScrollMode()
{
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    QVERIFY(o.view->setPageMode(2));
    const double before = matrix(o).f;
    QVERIFY(o.view->nextScreen());
    QVERIFY(qAbs((before - matrix(o).f) - 720.0) <= 1.0);   // 0.9 of the surface height
    int turns = 1;
    while (o.view->nextScreen() && turns < 100)
        ++turns;
    QVERIFY(turns < 100);
    QVERIFY(!o.view->nextScreen());
    int last = 0;
    o.view->pageNumberForScreen(&last);
    QCOMPARE(last, 5);
}

void TestAdobeLayout::zoomedTurns()
{
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    o.view->setScaleFactor(2.0, 0, 0);
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 0);
    QVERIFY(o.view->nextScreen());                       // pans down first
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 0);
    QVERIFY(qAbs(matrix(o).f + 720) <= 1);
    QVERIFY(o.view->nextScreen());                       // the rest of the page
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 0);
    QVERIFY(o.view->nextScreen());                       // then the next page's top
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 1);
    QVERIFY(qAbs(matrix(o).f) <= 1);
    QVERIFY(o.view->previousScreen());                   // back: the lower part of page 1
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 0);
    QVERIFY(matrix(o).f < -700);
}

void TestAdobeLayout::prerenderedTurn()
{
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    o.view->grab();   // the first paint starts the pre-render timer
    QTRY_VERIFY(kit(o)->hasCachedScreen(true));
    QTRY_VERIFY(kit(o)->hasCachedScreen(false) || o.view->pageNumberForScreen(nullptr) == 0);
    const QImage cached = *kit(o)->surface();
    const int paints = mukit::paintCount();
    QVERIFY(o.view->nextScreen());
    const QImage shown = o.view->grab().toImage();
    QCOMPARE(mukit::paintCount(), paints);               // no kit drawing
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 1);
    QVERIFY(darkPixels(shown, QRect(60, 60, 300, 100)) > 50);
    // Straight back: the screen just left comes from the other slot.
    QVERIFY(o.view->previousScreen());
    o.view->grab();
    QCOMPARE(mukit::paintCount(), paints);
    QCOMPARE(kit(o)->surface()->convertToFormat(QImage::Format_Grayscale8), cached.convertToFormat(QImage::Format_Grayscale8));
}

// Turns drawn by the kit keep the screen left in the other slot: one step
// back and forth again shows both screens as they were, with no kit drawing.
void TestAdobeLayout::screensLeftAreKept()
{
    QAdobeDocView::setPrerenderDelay(600000);   // nothing drawn ahead
    const auto restore = qScopeGuard([] { QAdobeDocView::setPrerenderDelay(30); });
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    const auto screen = [&o] { return kit(o)->finishSurface()->convertToFormat(QImage::Format_Grayscale8); };
    QList<QImage> screens{screen()};
    for (int i = 0; i < 3; ++i) {
        QVERIFY(o.view->nextScreen());
        screens << screen();
        QVERIFY(screens.last() != screens.at(screens.size() - 2));
    }
    const int paints = mukit::paintCount();
    QVERIFY(o.view->previousScreen());
    QCOMPARE(screen(), screens.at(2));
    QVERIFY(o.view->nextScreen());
    QCOMPARE(screen(), screens.at(3));
    QCOMPARE(mukit::paintCount(), paints);
    // Two steps back: the second is drawn again, the same as before.
    QVERIFY(o.view->previousScreen());
    QVERIFY(o.view->previousScreen());
    QCOMPARE(screen(), screens.at(1));
    QVERIFY(mukit::paintCount() > paints);
}

void TestAdobeLayout::fontSizeDropsCache()
{
    KitTest::Opened o = openLoaded(QStringLiteral("book.epub"));
    o.view->grab();
    QTRY_VERIFY(kit(o)->hasCachedScreen(true));
    o.view->setScaleFactor(22, 0, 0);
    QVERIFY(!kit(o)->hasCachedScreen(true));
    QVERIFY(!kit(o)->hasCachedScreen(false));
    // The next screen is drawn by the kit at the new size.
    const int paints = mukit::paintCount();
    QVERIFY(o.view->nextScreen());
    o.view->grab();
    QVERIFY(mukit::paintCount() > paints);
}

void TestAdobeLayout::linkTapAndHistory()
{
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 0);
    QVERIFY(!o.view->goBack());                          // nothing to go back to
    const double fit = 600.0 / 612.0;
    const dpdoc::Matrix m = matrix(o);
    const QPoint link(int(m.e + 100 * fit), int(m.f + 78 * fit));
    // A stroke of 15 pixels is no tap.
    QTest::mousePress(o.view.get(), Qt::LeftButton, Qt::NoModifier, link);
    QTest::mouseRelease(o.view.get(), Qt::LeftButton, Qt::NoModifier, link + QPoint(10, 5));
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 0);
    // A right-button tap neither.
    QTest::mousePress(o.view.get(), Qt::RightButton, Qt::NoModifier, link);
    QTest::mouseRelease(o.view.get(), Qt::RightButton, Qt::NoModifier, link);
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 0);
    // A tap that moved 14 pixels follows the link.
    QTest::mousePress(o.view.get(), Qt::LeftButton, Qt::NoModifier, link);
    QTest::mouseRelease(o.view.get(), Qt::LeftButton, Qt::NoModifier, link + QPoint(7, 7));
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 3);
    QVERIFY(o.view->goBack());
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 0);
    QVERIFY(o.view->goForward());
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 3);
    QVERIFY(!o.view->goForward());
}

void TestAdobeLayout::pageNumbersAndPositions()
{
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    QSignalSpy numbers(o.view.get(), &QDocView::pageNumberChanged);
    QCOMPARE(o.view->pageCount(), 6);
    QVERIFY(o.view->gotoPage(5));
    QVERIFY(!numbers.isEmpty());
    QCOMPARE(numbers.last().at(0).toInt(), 5);
    QCOMPARE(numbers.last().at(2).toInt(), 6);
    double start = -1, end = -1;
    o.view->positionForScreen(&start, &end);
    QVERIFY(qAbs(start - 5.0 / 6) < 1e-6);
    QVERIFY(qAbs(end - 1.0) < 1e-6);
    QVERIFY(!o.view->nextScreen());
}

void TestAdobeLayout::gotoPage()
{
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    QVERIFY(o.view->gotoPage(2));
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 2);
    QVERIFY(!o.view->gotoPage(7));
    QVERIFY(!o.view->gotoPage(-1));
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 2);
}

void TestAdobeLayout::thumbnail()
{
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    o.view->grab();
    QImage thumb(150, 150, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    QVERIFY(o.view->renderThumbnail(&thumb));
    // Paper where the scaled screen does not reach, ink where it shows text.
    QCOMPARE(thumb.pixelColor(2, 75), QColor(Qt::white));
    QVERIFY(darkPixels(thumb, QRect(30, 10, 90, 40)) > 5);
}

void TestAdobeLayout::pdfReflow()
{
    KitTest::Opened o = openLoaded(QStringLiteral("letter.pdf"));
    QVERIFY(o.view->gotoPage(2));
    QVERIFY(o.view->setPageMode(4));
    QCOMPARE(o.view->pageMode(), 4);
    // Half the surface as the viewport, drawn twice the size.
    QCOMPARE(o.view->scaleFactor(), 2.0);
    QCOMPARE(kit(o)->renderer()->getNavigationMatrix().a, 2.0);
    double w = 0, h = 0;
    kit(o)->renderer()->getNaturalSize(&w, &h, nullptr);
    QCOMPARE(QSizeF(w, h), QSizeF(300, 400));
    // The reflowed text starts where the reader was.
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 2);
    QVERIFY(o.view->gotoPage(0));
    // Paged through: more screens than pages, each with text, page numbers
    // running from the first page to the last.
    int screens = 1;
    int lastPage = 0;
    QVERIFY(darkPixels(o.view->grab().toImage(), QRect(0, 0, 600, 800)) > 100);
    while (o.view->nextScreen() && screens < 200) {
        ++screens;
        const int page = o.view->pageNumberForScreen(nullptr);
        QVERIFY(page >= lastPage);
        lastPage = page;
        QVERIFY(darkPixels(o.view->grab().toImage(), QRect(0, 0, 600, 800)) > 100);
    }
    QVERIFY2(screens > o.view->pageCount(), qPrintable(QString::number(screens)));
    QCOMPARE(lastPage, 5);
    // Back to pages: the page the reflowed screen showed.
    QVERIFY(o.view->setPageMode(0));
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 5);
}

QTEST_MAIN(TestAdobeLayout)
#include "tst_adobelayout.moc"
