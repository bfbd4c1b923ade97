// The FB2 view and its engine: loading, layout at full size, paging, zoom,
// positions, contents, search, words and descriptive data.
#include "docview/fb2/fb2engine.h"
#include "docview/fb2/qcrenginedocview.h"
#include "device/velahelper.h"
#include "fb2fixtures.h"
#include "testroot.h"

#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace Fb2Fixtures;

namespace {

// Page texts are compared across font sizes, where lines break at different places, so all white
// space is taken out and only the letters count.
QString noBlanks(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// A solid black block of at least 20 x 10 pixels: the fixtures' picture
// (letters have none).
bool hasPicture(const QImage &image)
{
    // Each scan line is read below as an array of QRgb, which holds only for a 32 bit format, so
    // the image is converted first.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    QVector<int> rows(img.width(), 0);     // black rows in a row ending at the current one
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        int run = 0;
        int wide = 0;   // columns in a row with 10 black rows above them
        for (int x = 0; x < img.width(); ++x) {
            // Anything darker than grey 40 counts as black, so the edge of a scaled picture need
            // not be pure black.
            run = qGray(line[x]) < 40 ? run + 1 : 0;
            // This counter runs down a column: a black pixel adds 1 to what the line above left
            // there, a light one sets it back to 0.
            rows[x] = run > 0 ? rows[x] + 1 : 0;
            // The columns counted here all have black streaks ending on this same line, so 20
            // neighbours of height 10 form a true rectangle. For a block of 20 x 10 the test below
            // first holds at the last column of its tenth line.
            wide = rows[x] >= 10 ? wide + 1 : 0;
            if (wide >= 20)
                return true;
        }
    }
    return false;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The tests share one device root, one main
// widget and, for the large book, one view laid out as a single part; each test opens the other
// views it needs itself.
class TestFb2DocView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void loadStates_data();
    void loadStates();
    void noFontsFails();
    void factoryMakesTheView();

    void layoutOnlyAtFullSize();
    void pagingForwardAndBack();
    void zoom_data();
    void zoom();
    void positionsRoundTrip_data();
    void positionsRoundTrip();
    void bookmarkSurvivesFontSize();
    void positionForScreen();
    void firstPageBookmarkText();

    void contents();
    void search_data();
    void search();
    void searchIterator();
    void wordAt_data();
    void wordAt();

    void metaData_data();
    void metaData();
    void twoViewsAtOnce();
    void realText();

    void largeBookFirstPageWhileCounting();
    void largeBookStoredPosition_data();
    void largeBookStoredPosition();
    void largeBookContents();
    void largeBookSearchAndWords();
    void largeBookNewFontSize();
    void largeBookClosedWhileCounting();

private:
    // Null data writes nothing and only gives the path.
    QString bookPath(const QString &name, const QByteArray &data);
    // A positive partSize: the view made as the reading screen makes it.
    std::unique_ptr<QCREngineDocView> open(const QString &path, int *state = nullptr, int partSize = 0);
    // Ends with the engine laid out at 600 x 800.
    void show(QCREngineDocView *view);
    QString largeBook();
    QCREngineDocView *wholeLargeBook();
    // The number of the first page of the undivided large book that has the text, or -1.
    int wholePageWith(const QString &text);

    // Declared first and so destroyed last: the files stay in place as long as the members below
    // it exist.
    std::unique_ptr<TestRoot> m_root;
    QWidget m_main;
    // The large book, and the same book laid out as one document.
    QString m_largePath;
    // Made on first use and kept, since several tests compare with it. Its page and font size are
    // whatever the last user left.
    std::unique_ptr<QCREngineDocView> m_whole;
};

void TestFb2DocView::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    const QString fonts = m_root->host(QStringLiteral("/usr/local/astrel/fonts"));
    QVERIFY(QDir().mkpath(fonts));
    // One known font is linked into the folder the engine reads; noFontsFails shows that a book
    // does not load without it.
    QVERIFY(QFile::link(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                        fonts + QStringLiteral("/DejaVuSerif.ttf")));
    // The style sheet comes from the source tree, so the pages are laid out with the styles kept
    // there.
    QFile css(QStringLiteral(VELA_SOURCE_DIR "/resources/fb2/fb2.css"));
    QVERIFY(css.open(QIODevice::ReadOnly));
    QVERIFY(m_root->writeFile(QStringLiteral("/usr/local/astrel/etc/fb2.css"), css.readAll()));

    // The screen: a 600 x 800 main widget.
    m_main.resize(600, 800);
    VelaHelper *h = VelaHelper::instance();
    QVERIFY(h);
    h->mainWidget = &m_main;
    // The helper's own screen figures are cleared; the only size this test gives it is that of the
    // main widget.
    h->screen_width = h->screen_height = h->screen_dpi = 0;
}

void TestFb2DocView::cleanupTestCase()
{
    // The kept view is destroyed while the main widget and the device root still exist.
    m_whole.reset();
    if (VelaHelper *h = VelaHelper::instance())
        h->mainWidget = nullptr;
}

// Null and empty data differ here. A null array writes no file, which serves for a missing book or
// for the path of one written earlier; an empty array that is not null does write a file.
QString TestFb2DocView::bookPath(const QString &name, const QByteArray &data)
{
    const QString path = m_root->host(QStringLiteral("/home/books/") + name);
    if (!data.isNull())
        m_root->writeFile(QStringLiteral("/home/books/") + name, data);
    return path;
}

// Loads a book and waits for the outcome. The state handed back is the last one signalled, or -1
// if there was none, so a caller that cares about failure must pass a pointer and check it.
std::unique_ptr<QCREngineDocView> TestFb2DocView::open(const QString &path, int *state, int partSize)
{
    std::unique_ptr<QCREngineDocView> view(new QCREngineDocView);
    if (partSize > 0) {
        // As the reading screen opens a book: its page sizes given first.
        view->setPageSizes(600, 800, 800, 600);
        // Given before setUrl, so that the book is already loaded with this part size.
        view->engine()->setPartSize(partSize);
    }
    // Connected before setUrl, so states signalled inside that call are recorded too.
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    view->setUrl(QUrl::fromLocalFile(path));
    // Reads the spy by reference, so every call sees the newest state.
    const auto last = [&states]() { return states.isEmpty() ? -1 : states.last().at(0).toInt(); };
    // An error already signalled by setUrl needs no waiting. Otherwise the event loop runs until
    // the book is loaded or 30 seconds are over; the result is dropped because the state tells the
    // caller the same.
    if (last() != QDocView::Error)
        (void)QTest::qWaitFor([&last]() { return last() == QDocView::Loaded; }, 30000);
    if (state)
        *state = last();
    return view;
}

// As the reading screen shows a book: painting released, full size.
void TestFb2DocView::show(QCREngineDocView *view)
{
    // The spy must exist before the view is resized and shown, because the page number signal may
    // come from either.
    QSignalSpy pages(view, &QDocView::pageNumberChanged);
    // A freshly loaded view holds its painting and only remembers a full size. This call ends the
    // hold, so that 600 x 800 is really laid out.
    view->endSearch();
    view->resize(600, 800);
    view->show();
    // wait only notices signals that arrive after it starts; the second condition accepts one that
    // was sent during the calls above.
    QVERIFY(pages.wait(VelaTestTime::scaled(10000)) || !pages.isEmpty());
    // A failed check in this helper marks the test as failed but returns only from here, and the
    // calling test goes on.
    QCOMPARE(view->engine()->size(), QSize(600, 800));
}

void TestFb2DocView::loadStates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("state");

    const QByteArray book = write(sample());
    QTest::newRow("book") << "sample.fb2" << book << int(QDocView::Loaded);
    // The member lies in a folder and has its extension in capitals; neither may keep it from
    // being found.
    QTest::newRow("book in a zip") << "zipped.fb2" << zip({{QStringLiteral("book/Sample.FB2"), book}})
                                   << int(QDocView::Loaded);
    // The book need not be the first member: the picture before it has to be passed over.
    QTest::newRow("zip, other members first")
        << "other.fb2" << zip({{QStringLiteral("cover.jpg"), QByteArray("jpeg")}, {QStringLiteral("s.fb2"), book}})
        << int(QDocView::Loaded);
    // The limit is inclusive: 16 * 1024 * 1024 = 16777216 bytes still load, and the next row with
    // 16777217 must fail.
    QTest::newRow("16 MiB exactly") << "exact.fb2" << ofSize(16777216) << int(QDocView::Loaded);
    QTest::newRow("one byte over") << "over.fb2" << ofSize(16777217) << int(QDocView::Error);
    // Half a book leaves its elements unclosed. Loading needs the whole text, unlike reading the
    // descriptive data, which accepts a cut body in metaData.
    QTest::newRow("truncated") << "truncated.fb2" << book.left(book.size() / 2) << int(QDocView::Error);
    QTest::newRow("not xml") << "garbage.fb2" << QByteArray("this is no book\n\x01\x02") << int(QDocView::Error);
    // Well formed, but its root element is not FictionBook.
    QTest::newRow("other xml") << "html.fb2" << QByteArray("<html><body><p>x</p></body></html>") << int(QDocView::Error);
    QTest::newRow("empty") << "empty.fb2" << QByteArray("") << int(QDocView::Error);
    QTest::newRow("zip without book") << "nobook.fb2" << zip({{QStringLiteral("a.txt"), QByteArray("text")}})
                                      << int(QDocView::Error);
    // The data begins with the signature of a zip member, so it looks like an archive and has to
    // fail as one.
    QTest::newRow("damaged zip") << "badzip.fb2" << QByteArray("PK\x03\x04 broken archive") << int(QDocView::Error);
    // A small file that would grow enormously: ten entities, b to k, each refer ten times to the
    // one before, so a single &k; stands for 10^10 copies of &a;. Loading has to end in an error
    // instead of expanding it.
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE FictionBook [<!ENTITY a \"aaaaaaaaaaaaaaaa\">";
    for (char c = 'b'; c <= 'k'; ++c) {
        bomb += QByteArray("<!ENTITY ") + c + " \"";
        // For c = 'b' this writes &a; ten times. The cast is needed because c - 1 is an int, which
        // would not be appended as a letter.
        for (int i = 0; i < 10; ++i)
            bomb += QByteArray("&") + char(c - 1) + ";";
        bomb += "\">";
    }
    // The last entity is used in the title and in the body, so both the description and the text
    // would have to expand it.
    bomb += "]>\n<FictionBook><description><title-info><book-title>&k;</book-title></title-info></description>"
            "<body><section><p>&k;</p></section></body></FictionBook>\n";
    QTest::newRow("entity expansion") << "bomb.fb2" << bomb << int(QDocView::Error);
    // A null array, so bookPath creates no file and the view gets a path to nothing.
    QTest::newRow("missing file") << "missing.fb2" << QByteArray() << int(QDocView::Error);
}

void TestFb2DocView::loadStates()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(int, state);
    int got = -1;
    auto view = open(bookPath(name, data), &got);
    QCOMPARE(got, state);
    // Only a loaded book has pages; for the error rows the state is the whole result.
    if (state == QDocView::Loaded) {
        show(view.get());
        QVERIFY(view->pageCount() >= 1);
        // grab paints the view at once, so this also runs the painting code on the loaded book.
        QVERIFY(!view->grab().toImage().isNull());
    }
}

void TestFb2DocView::noFontsFails()
{
    // The path is taken from the first root before the second one is made. The book itself can be
    // read, and only the fonts are absent.
    const QString path = bookPath(QStringLiteral("nofonts.fb2"), write(sample()));
    TestRoot other;    // a device root without the fonts folder
    int got = -1;
    auto view = open(path, &got);
    QCOMPARE(got, int(QDocView::Error));
}

void TestFb2DocView::factoryMakesTheView()
{
    // The view is chosen by MIME type alone and gets no document, so everything below must hold
    // for an empty view.
    std::unique_ptr<QDocView> view(QDocView::create(QStringLiteral("application/fb2+zip")));
    QVERIFY(view);
    QCOMPARE(view->type(), QStringLiteral("fb2"));
    QCOMPARE(view->pageMode(), 3);
    QVERIFY(view->isPageModeSupported(3));
    QVERIFY(!view->isPageModeSupported(0));
    QVERIFY(!view->setPageMode(2));
    // 22 is also the scale a view starts with in zoom, and 34 the value that larger requests are
    // cut to there.
    QCOMPARE(view->fitScaleFactor(1), 22.0);
    QCOMPARE(view->fitScaleFactor(3), 18.0);
    QCOMPARE(view->maximumScaleFactor(), 34.0);
    QCOMPARE(view->pageText(-1, -1), QString());
}

void TestFb2DocView::layoutOnlyAtFullSize()
{
    auto view = open(bookPath(QStringLiteral("layout.fb2"), write(longBook(4, 12))));
    Fb2Engine *engine = view->engine();
    // The engine already has a size of its own before the view has been given a full one.
    QCOMPARE(engine->size(), QSize(600, 681));   // the size after loading
    QVERIFY(view->isPaintHeld());

    // Held: a full size is remembered but not laid out.
    view->resize(600, 800);
    view->show();
    // Waits until the view has its new size. Without this the next check could pass merely because
    // the resize had not arrived yet.
    QTRY_COMPARE(view->size(), QSize(600, 800));
    QCOMPARE(engine->size(), QSize(600, 681));

    // Nothing but the end of the hold is new here: the view already has its full size, and show
    // checks that the engine now takes it over.
    show(view.get());
    const QImage full = view->grab().toImage();
    QVERIFY(full.pixelColor(300, 100) != QColor(Qt::black));

    // Not a full size: stored, not laid out, not painted.
    view->resize(600, 500);
    // The view must have taken the new size before the engine is looked at, otherwise an unchanged
    // engine would prove nothing.
    QTRY_COMPARE(view->size(), QSize(600, 500));
    QCOMPARE(engine->size(), QSize(600, 800));
    // Rotated full size counts.
    view->resize(800, 600);
    // Here the engine's size is the one waited for, since a change is expected: 800 x 600 is the
    // full screen turned by a quarter.
    QTRY_COMPARE(engine->size(), QSize(800, 600));

    // Dictionary mode: the page keeps its layout.
    view->setDictionaryMode(true);
    view->resize(600, 800);
    // 600 x 800 is a full size and would be laid out in the normal mode; in dictionary mode the
    // engine stays at 800 x 600.
    QTRY_COMPARE(view->size(), QSize(600, 800));
    QCOMPARE(engine->size(), QSize(800, 600));
}

void TestFb2DocView::pagingForwardAndBack()
{
    auto view = open(bookPath(QStringLiteral("paging.fb2"), write(longBook(3, 15))));
    show(view.get());
    const int count = view->pageCount();
    QVERIFY2(count > 5, qPrintable(QString::number(count)));
    // Made after show, so that it holds only the signals of the paging below.
    QSignalSpy pages(view.get(), &QDocView::pageNumberChanged);
    // On the first page there is nothing to go back to: the answer is false and no signal is sent.
    QVERIFY(!view->previousScreen());
    QVERIFY(pages.isEmpty());

    QStringList seen;
    for (int i = 1; i < count; ++i) {
        QVERIFY(view->nextScreen());
        // The signal carries the first and the last page on the screen and then the page count.
        // One page fills the screen here, so the first two are equal.
        QCOMPARE(pages.last().at(0).toInt(), i);
        QCOMPARE(pages.last().at(1).toInt(), i);
        QCOMPARE(pages.last().at(2).toInt(), count);
        seen << view->engine()->pageText(i);
    }
    // Cleared so that the failed step past the last page can be seen to send no signal.
    pages.clear();
    QVERIFY(!view->nextScreen());
    QVERIFY(pages.isEmpty());
    // Each page shows text of its own.
    QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), seen.size());

    // The failed step left the view on page count - 1, so the first step back lands on count - 2.
    for (int i = count - 2; i >= 0; --i) {
        QVERIFY(view->previousScreen());
        QCOMPARE(pages.last().at(0).toInt(), i);
    }
    QVERIFY(view->gotoPage(count - 1));
    int last = -1;
    // The first page on the screen is returned and the last one is written through the pointer.
    QCOMPARE(view->pageNumberForScreen(&last), count - 1);
    QCOMPARE(last, count - 1);
}

// The view starts at 22. A request only says which way to go in small steps: 23 gives 24 and 21
// gives 20. Far requests are cut to 12 and 34. With a sideways shift the answer is false, yet the
// zoom is still applied, and the signal is sent only if the scale really changed.
void TestFb2DocView::zoom_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("dx");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("signal");

    QTest::newRow("same scale") << 22.0 << 0.0 << true << 22.0 << false;
    QTest::newRow("one step up") << 23.0 << 0.0 << true << 24.0 << true;
    QTest::newRow("one step down") << 21.0 << 0.0 << true << 20.0 << true;
    QTest::newRow("zoom with pan") << 23.0 << 0.9 << false << 24.0 << true;
    QTest::newRow("same scale with pan") << 22.0 << 0.9 << false << 22.0 << false;
    QTest::newRow("beyond the largest") << 60.0 << 0.0 << true << 34.0 << true;
    QTest::newRow("below the smallest") << 2.0 << 0.0 << true << 12.0 << true;
}

void TestFb2DocView::zoom()
{
    QFETCH(double, factor);
    QFETCH(double, dx);
    QFETCH(bool, answer);
    QFETCH(double, scale);
    QFETCH(bool, signal);
    auto view = open(bookPath(QStringLiteral("zoom.fb2"), write(sample())));
    show(view.get());
    QSignalSpy scaled(view.get(), &QDocView::scaleFactorChanged);
    QCOMPARE(view->setScaleFactor(factor, dx, 0), answer);
    QCOMPARE(view->scaleFactor(), scale);
    // The scale is the font size itself, not a ratio to some normal size.
    QCOMPARE(view->engine()->fontSize(), int(scale));
    QCOMPARE(scaled.count(), signal ? 1 : 0);
    if (signal)
        QCOMPARE(scaled.first().at(0).toDouble(), scale);
}

void TestFb2DocView::positionsRoundTrip_data()
{
    QTest::addColumn<int>("fontSize");
    QTest::newRow("18") << 18;
    QTest::newRow("22") << 22;
    QTest::newRow("34") << 34;
}

// Works on the engine without a view. At each font size the position of every page must lead back
// to that same page; an error at the page edges would give the page before or after.
void TestFb2DocView::positionsRoundTrip()
{
    QFETCH(int, fontSize);
    QByteArray xml;
    QVERIFY(Fb2Engine::readBook(bookPath(QStringLiteral("round.fb2"), write(longBook(3, 10))), &xml));
    Fb2Engine engine;
    // Null data: the file written above is opened again by its path.
    QVERIFY(engine.loadDocument(bookPath(QStringLiteral("round.fb2"), QByteArray())));
    engine.resize(600, 800);
    engine.setFontSize(fontSize);
    const int count = engine.pageCount();
    QVERIFY(count > 2);
    for (int p = 0; p < count; ++p) {
        const QString pos = engine.pagePosition(p);
        QVERIFY2(pos.startsWith(QLatin1String("s=")), qPrintable(pos));
        QCOMPARE(engine.pageForPosition(pos), p);
    }
    // Texts that are no position of this engine change nothing.
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("pos=12"), QStringLiteral("s=99,c=0"),
                               QStringLiteral("s=0,c=-1"), QStringLiteral("s=x,c=1")})
        QCOMPARE(engine.pageForPosition(bad), -1);
    // Page 1 rather than 0, so that a refused position which wrongly moved to the start would be
    // noticed.
    engine.doCommand(Fb2Engine::CmdGoToPage, 1);
    QVERIFY(!engine.goToPosition(QStringLiteral("/body/section[2]")));
    QCOMPARE(engine.currentPage(), 1);
}

void TestFb2DocView::bookmarkSurvivesFontSize()
{
    auto view = open(bookPath(QStringLiteral("bookmark.fb2"), write(longBook(3, 14))));
    show(view.get());
    QVERIFY(view->pageCount() > 6);
    view->gotoPage(5);
    // The caller owns the location that bookmark returns.
    std::unique_ptr<DocLocation> mark(view->bookmark());
    QCOMPARE(mark->page, 5);
    // The first 12 characters of the page without blanks are what has to be found again after the
    // text is laid out anew.
    const QString first = noBlanks(view->engine()->pageText(5)).left(12);

    QSignalSpy pages(view.get(), &QDocView::pageNumberChanged);
    // At 30 the text takes other pages than at 22, so page number 5 no longer marks the place.
    QVERIFY(view->setScaleFactor(30, 0, 0));
    QVERIFY(pages.wait(VelaTestTime::scaled(10000)));
    // Zooming keeps the place: the old page's first characters are on the
    // new current page.
    const auto shows = [&](int page) {
        const QString text = noBlanks(view->engine()->pageText(page));
        if (text.contains(first))
            return true;
        // A page may end in the middle of these characters. If the text begins with abcdefghijkl
        // and the page ends in abcd, the loop from 11 downwards finds it at n = 4.
        for (int n = first.size() - 1; n > 0; --n) {
            if (text.endsWith(first.left(n)))
                return true;
        }
        return false;
    };
    QVERIFY(shows(view->engine()->currentPage()));

    // Leaves the place first, so that the bookmark made at the old font size really has to move
    // the view.
    view->gotoPage(0);
    view->gotoBookmark(mark->bookmark);
    QVERIFY(view->engine()->currentPage() > 0);
    QVERIFY(shows(view->engine()->currentPage()));
    // An unknown location changes nothing.
    const int before = view->engine()->currentPage();
    view->gotoBookmark(QStringLiteral("nonsense"));
    QCOMPARE(view->engine()->currentPage(), before);
}

void TestFb2DocView::positionForScreen()
{
    auto view = open(bookPath(QStringLiteral("fraction.fb2"), write(longBook(2, 10))));
    // Starting values that are no valid answer, so the call must have written both.
    double start = -1, end = -1;
    // Nothing read yet: both 0, no division by a zero height.
    view->positionForScreen(&start, &end);
    QCOMPARE(start, 0.0);
    QCOMPARE(end, 0.0);
    show(view.get());
    const int count = view->pageCount();
    view->gotoPage(2);
    view->positionForScreen(&start, &end);
    // The screen covers the span from its page to the next one: on page 2 of 8 that would be 0.25
    // to 0.375.
    QCOMPARE(start, 2.0 / count);
    QCOMPARE(end, 3.0 / count);
    std::unique_ptr<DocLocation> mark(view->bookmark());
    // A bookmark's pos is the start of that span.
    QCOMPARE(mark->pos, 2.0 / count);
}

void TestFb2DocView::firstPageBookmarkText()
{
    auto view = open(bookPath(QStringLiteral("first.fb2"), write(sample())));
    show(view.get());
    std::unique_ptr<DocLocation> mark(view->bookmark());
    QCOMPARE(mark->page, 0);
    // The blocks of the page follow each other without a blank, so the authors run into the title
    // and the title into the annotation.
    QCOMPARE(mark->text, QStringLiteral("Anna Smith, Boris PetrovThe Sample VoyageA short book about a voyage & its crew."));
    view->nextScreen();
    mark.reset(view->bookmark());
    QVERIFY(mark->text.contains(QLatin1String("Chapter One")));
}

void TestFb2DocView::contents()
{
    auto view = open(bookPath(QStringLiteral("toc.fb2"), write(sample())));
    show(view.get());
    const int count = view->pageCount();
    // The root, each child and each location are separate objects that the caller has to delete.
    std::unique_ptr<QDocView::TableOfContent> root(view->tableOfContents());
    QVERIFY(root);
    QCOMPARE(root->count(), 3);
    // An index outside 0 to count - 1 gives null at either end.
    QVERIFY(!root->child(3));
    QVERIFY(!root->child(-1));

    struct Expect { QString title; int children; };
    const QList<Expect> expected = {{QStringLiteral("Chapter One"), 0}, {QStringLiteral("Chapter Two"), 2},
                                    {QStringLiteral("Chapter Three"), 0}};
    // -1 lets the first chapter be on any page, page 0 included. After that the numbers must rise
    // strictly, so no two chapters share a page.
    int previousPage = -1;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<QDocView::TableOfContent> node(root->child(i));
        QCOMPARE(node->title(), expected[i].title);
        QCOMPARE(node->count(), expected[i].children);
        std::unique_ptr<DocLocation> loc(node->location());
        QCOMPARE(loc->text, expected[i].title);
        QVERIFY(loc->page > previousPage);
        QCOMPARE(loc->pos, double(loc->page) / count);
        previousPage = loc->page;
        // The entry's location shows the page with its heading.
        view->gotoBookmark(loc->bookmark);
        // The location's bookmark and its page number are two ways to the same page and must
        // agree.
        QCOMPARE(view->engine()->currentPage(), loc->page);
        QVERIFY(view->engine()->pageText(loc->page).contains(expected[i].title));
    }
    std::unique_ptr<QDocView::TableOfContent> two(root->child(1));
    std::unique_ptr<QDocView::TableOfContent> storm(two->child(0));
    std::unique_ptr<QDocView::TableOfContent> island(two->child(1));
    QCOMPARE(storm->title(), QStringLiteral("The Storm"));
    QCOMPARE(island->title(), QStringLiteral("The Island"));
    QVERIFY(!two->child(2));
}

void TestFb2DocView::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("markup");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("hits");
    QTest::addColumn<QString>("firstExcerptStart");  // excerpt of the first hit starts so

    QTest::newRow("lower case finds capitals") << "harbour master" << "" << false << 2 << "...";
    QTest::newRow("capitals") << "HARBOUR" << "" << false << 3 << "...";
    // With nothing before the hit the excerpt has no dots in front.
    QTest::newRow("hit at index 0") << "Chapter One" << "" << false << 1 << "Chapter One";
    // Three characters before the hit are shown, but dots still precede them, unlike the hit at
    // index 0.
    QTest::newRow("hit 3 characters in") << "pter one" << "" << false << 1 << "...Cha";
    QTest::newRow("markup frames the typed text")
        << "voyage" << "<b><i><u>%1</u></i></b>" << false << 2 << "...";
    // As many hits as without the whole word rule: each of the three stands alone as a word. The
    // next two rows search for a part of it with and without the rule.
    QTest::newRow("whole word") << "harbour" << "" << true << 3 << "...";
    QTest::newRow("whole word, part of a word") << "arbour" << "" << true << 0 << "";
    QTest::newRow("part of a word") << "arbour" << "" << false << 3 << "...";
    // Text without blanks between words must be found as well.
    QTest::newRow("chinese") << "小岛" << "" << false << 1 << "...";
    // Hits do not overlap. In aaaa they begin at 0 and 2; a search that moved on by one character
    // would also find the one at 1 and count 3.
    QTest::newRow("two in a run of four") << "aa" << "" << false << 2 << "...";
    QTest::newRow("nowhere") << "zebra" << "" << false << 0 << "";
    QTest::newRow("empty") << "" << "" << false << 0 << "";
}

void TestFb2DocView::search()
{
    QFETCH(QString, text);
    QFETCH(QString, markup);
    QFETCH(bool, wholeWord);
    QFETCH(int, hits);
    QFETCH(QString, firstExcerptStart);
    Book book = sample();
    // Supplies the run of four letters for one of the rows; the other rows search the sample as it
    // is.
    book.sections[2].paragraphs << QStringLiteral("Four letters: aaaa.");
    auto view = open(bookPath(QStringLiteral("search.fb2"), write(book)));
    show(view.get());
    const int count = view->pageCount();
    std::unique_ptr<QDocView::SearchResult> result(view->search(text, markup, wholeWord));
    QList<DocLocation *> found;
    // Each next hands over an object that is this test's to delete, which happens at the end.
    while (result->hasNext())
        found << result->next();
    QCOMPARE(found.size(), hits);
    int lastPage = 0;
    for (DocLocation *hit : found) {
        // Hits come in the order of the book, so their pages never go down; several may be on one
        // page.
        QVERIFY(hit->page >= lastPage);
        lastPage = hit->page;
        QCOMPARE(hit->pos, double(hit->page) / count);
        // A hit's bookmark is a position of the engine and leads to the page given with it.
        QCOMPARE(view->engine()->pageForPosition(hit->bookmark), hit->page);
        // Without markup the excerpt has the book's own spelling, so case is ignored. With markup
        // the typed text is put into the frame, so it must match exactly.
        if (markup.isEmpty())
            QVERIFY2(hit->text.contains(text, Qt::CaseInsensitive), qPrintable(hit->text));
        else
            QVERIFY2(hit->text.contains(QString(markup).arg(text)), qPrintable(hit->text));
    }
    if (!found.isEmpty())
        QVERIFY2(found.first()->text.startsWith(firstExcerptStart), qPrintable(found.first()->text));
    qDeleteAll(found);
}

void TestFb2DocView::searchIterator()
{
    Book book = sample();
    // The characters that mean something in markup, for the escaping check at the end.
    book.sections[0].paragraphs << QStringLiteral("Bring <tags> & ampersands along.");
    auto view = open(bookPath(QStringLiteral("iterator.fb2"), write(book)));
    show(view.get());
    std::unique_ptr<QDocView::SearchResult> result(view->search(QStringLiteral("harbour"), QString(), false));
    // hasNext twice finds one hit.
    QVERIFY(result->hasNext());
    QVERIFY(result->hasNext());
    // The hit that hasNext found ahead must come out first: with three hits in the book, all three
    // calls have to succeed.
    std::unique_ptr<DocLocation> a(result->next());
    std::unique_ptr<DocLocation> b(result->next());
    std::unique_ptr<DocLocation> c(result->next());
    QVERIFY(a && b && c);
    QVERIFY(!result->hasNext());
    // Once the hits are used up next gives null, however often it is asked.
    QVERIFY(!result->next());
    QVERIFY(!result->next());
    // A kept hit that is never taken goes with the result.
    std::unique_ptr<QDocView::SearchResult> kept(view->search(QStringLiteral("harbour"), QString(), false));
    QVERIFY(kept->hasNext());
    kept.reset();

    // Book text framed in markup is escaped.
    std::unique_ptr<QDocView::SearchResult> framed(view->search(QStringLiteral("bring"), QStringLiteral("<b>%1</b>"), false));
    // next searches by itself and needs no hasNext before it.
    std::unique_ptr<DocLocation> hit(framed->next());
    QVERIFY(hit);
    // Only the tags of the given markup stay as tags; those in the book appear as text. The word
    // is the typed bring, although the book has Bring.
    QVERIFY2(hit->text.contains(QLatin1String("<b>bring</b> &lt;tags&gt; &amp; ampersands")), qPrintable(hit->text));
}

void TestFb2DocView::wordAt_data()
{
    QTest::addColumn<QString>("target");   // text on the page to point at
    QTest::addColumn<int>("offset");       // character of target under the pen
    QTest::addColumn<QString>("word");

    QTest::newRow("plain word") << "ship" << 1 << "ship";
    // Character 3 of the target is the i, and the brackets and the comma around the word are not
    // part of the answer.
    QTest::newRow("in brackets, then a comma") << "(quietly)," << 3 << "quietly";
    // Pointing at the bracket itself still finds the word it is attached to.
    QTest::newRow("on the bracket") << "(quietly)," << 0 << "quietly";
    QTest::newRow("full stop after") << "dawn." << 4 << "dawn";
    // Stripping the punctuation here would leave nothing, so the run is returned unchanged.
    QTest::newRow("run of full stops") << "......" << 2 << "......";
}

void TestFb2DocView::wordAt()
{
    QFETCH(QString, target);
    QFETCH(int, offset);
    QFETCH(QString, word);
    auto view = open(bookPath(QStringLiteral("words.fb2"), write(sample())));
    show(view.get());
    // The target texts are on the second page, and textRect looks at the page shown.
    view->nextScreen();
    // The box of one character gives a point that is right whatever the font and line breaks are.
    const QRect box = view->engine()->textRect(target, offset);
    QVERIFY2(box.isValid(), qPrintable(view->engine()->pageText(1)));
    QCOMPARE(view->wordAt(box.center()), word);
    // Far below the page, or on blank paper: nothing.
    QCOMPARE(view->wordAt(QPoint(300, 800 + 9)), QString());
    QCOMPARE(view->wordAt(QPoint(300, 780)), QString());
}

void TestFb2DocView::metaData_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("creator");
    QTest::addColumn<QString>("description");

    const QByteArray book = write(sample());
    const QString authors = QStringLiteral("Anna Smith, Boris Petrov");
    const QString annotation = QStringLiteral("A short book about a voyage & its crew.");
    QTest::newRow("book") << "meta.fb2" << book << "The Sample Voyage" << authors << annotation;
    QTest::newRow("zip") << "metazip.fb2" << zip({{QStringLiteral("m.fb2"), book}}) << "The Sample Voyage" << authors
                         << annotation;
    // The description alone is read: a damaged body does not matter.
    QTest::newRow("damaged body") << "metacut.fb2" << book.left(book.indexOf("<section>") + 20)
                                  << "The Sample Voyage" << authors << annotation;
    QByteArray nick = book;
    // An author with only a nickname is listed by it, in the same place as the full name was.
    nick.replace("<author><first-name>Anna</first-name><last-name>Smith</last-name></author>",
                 "<author><nickname>Sailor</nickname></author>");
    QTest::newRow("nickname") << "nick.fb2" << nick << "The Sample Voyage" << "Sailor, Boris Petrov" << annotation;
    QTest::newRow("not a book") << "metabad.fb2" << QByteArray("junk") << "" << "" << "";
    QTest::newRow("missing") << "metamissing.fb2" << QByteArray() << "" << "" << "";
}

void TestFb2DocView::metaData()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QString, title);
    QFETCH(QString, creator);
    QFETCH(QString, description);
    const QUrl url = QUrl::fromLocalFile(bookPath(name, data));
    // Reads from the file without a view. Even a missing or unreadable book gives an object, with
    // its fields empty.
    std::unique_ptr<DocMetaData> meta(QDocView::readMetaData(url, QString()));
    QVERIFY(meta);
    QCOMPARE(meta->title, title);
    QCOMPARE(meta->creator, creator);
    QCOMPARE(meta->description, description);
    QVERIFY(meta->publisher.isEmpty());

    int state = -1;
    auto view = open(url.toLocalFile(), &state);
    // Some rows have no loadable book although their description can be read, so the view is
    // compared only where it loaded.
    if (state == QDocView::Loaded) {
        std::unique_ptr<DocMetaData> open(view->metaData());
        QCOMPARE(open->title, title);
        QCOMPARE(open->creator, creator);
        QCOMPARE(open->description, description);
        QCOMPARE(view->title(), title);
    }
}

void TestFb2DocView::twoViewsAtOnce()
{
    auto reader = open(bookPath(QStringLiteral("reader.fb2"), write(longBook(3, 12))));
    show(reader.get());
    reader->gotoPage(3);
    // The file search opens another book while the first stays open.
    auto searcher = open(bookPath(QStringLiteral("searched.fb2"), write(sample())));
    // The second book is searched without being shown, as it is needed only for its text.
    std::unique_ptr<QDocView::SearchResult> result(searcher->search(QStringLiteral("island"), QString(), false));
    QVERIFY(result->hasNext());
    // The view goes while its search result still lives with the hit that hasNext kept; that
    // result is deleted at the end of the test, when its view no longer exists.
    searcher.reset();
    // The other view must have kept its place, and below it must still be able to turn and read a
    // page.
    QCOMPARE(reader->engine()->currentPage(), 3);
    QVERIFY(reader->nextScreen());
    QVERIFY(reader->engine()->pageText(4).contains(QLatin1String("Paragraph")));
}

void TestFb2DocView::realText()
{
    // A real text nobody here wrote, made into a book.
    QFile source(QStringLiteral("/usr/share/common-licenses/GPL-3"));
    // The text belongs to the system and may be absent; the test is then skipped, not failed.
    if (!source.open(QIODevice::ReadOnly))
        QSKIP("no /usr/share/common-licenses/GPL-3 on this machine");
    const Book book = fromPlainText(QStringLiteral("GNU General Public License"), QStringLiteral("Free Software Foundation"),
                                    QString::fromUtf8(source.readAll()));
    QVERIFY(book.sections.size() > 10);
    auto view = open(bookPath(QStringLiteral("gpl.fb2"), write(book)));
    show(view.get());
    const int count = view->pageCount();
    QVERIFY(count > 10);
    // count - 1 steps lead from the first page to the last, and each of them must succeed.
    for (int i = 1; i < count; ++i)
        QVERIFY(view->nextScreen());
    QVERIFY(!view->nextScreen());
    std::unique_ptr<QDocView::TableOfContent> root(view->tableOfContents());
    QCOMPARE(root->count(), int(book.sections.size()));
    std::unique_ptr<QDocView::SearchResult> result(view->search(QStringLiteral("Corresponding Source"), QString(), false));
    QVERIFY(result->hasNext());
    std::unique_ptr<DocMetaData> meta(view->metaData());
    QCOMPARE(meta->title, QStringLiteral("GNU General Public License"));
    QCOMPARE(meta->creator, QStringLiteral("Free Software Foundation"));
}

QString TestFb2DocView::largeBook()
{
    // Written once and used by all tests of the large book. The namespace is needed because the
    // member of the same name hides the fixture function.
    if (m_largePath.isEmpty())
        m_largePath = bookPath(QStringLiteral("large.fb2"), write(Fb2Fixtures::largeBook()));
    return m_largePath;
}

// The large book as one document, at 600 x 800 and the default font size:
// the pages the book had before it was laid out in parts.
QCREngineDocView *TestFb2DocView::wholeLargeBook()
{
    if (!m_whole) {
        int state = 0;
        // With a limit of 1 << 30 bytes the book is not divided; the check of partCount below
        // makes sure of it.
        m_whole = open(largeBook(), &state, 1 << 30);
        if (state != QDocView::Loaded)
            return nullptr;
        show(m_whole.get());
        if (m_whole->engine()->partCount() != 1)
            return nullptr;
    }
    // The view is shared, and largeBookNewFontSize leaves it at 30, so every caller gets it back
    // at the default size. The page is not reset; callers go to the one they need.
    m_whole->setScaleFactor(QCREngineDocView::DefaultFontSize, 0, 0);
    return m_whole.get();
}

// Callers first check that wholeLargeBook gives a view. The pages are read from the start, so the
// first one with the text wins.
int TestFb2DocView::wholePageWith(const QString &text)
{
    Fb2Engine *whole = wholeLargeBook()->engine();
    for (int p = 0; p < whole->pageCount(); ++p) {
        if (whole->pageText(p).contains(text))
            return p;
    }
    return -1;
}

// A large book shows its first page when the part that holds it is laid
// out; the other parts are counted one at a time with the events served
// between them, and the page numbers settle on those of the whole book.
void TestFb2DocView::largeBookFirstPageWhileCounting()
{
    QCREngineDocView *whole = wholeLargeBook();
    QVERIFY(whole);
    // The shared view may still be on the page of an earlier test.
    whole->gotoPage(0);
    const QImage wholeFirst = whole->grab().toImage();
    const int pages = whole->pageCount();

    auto view = open(largeBook(), nullptr, Fb2Parts::DefaultPartSize);
    Fb2Engine *engine = view->engine();
    QVERIFY2(engine->partCount() >= 3, qPrintable(QString::number(engine->partCount())));
    QSignalSpy numbers(view.get(), &QDocView::pageNumberChanged);
    // The steps of show without its waiting: waiting would serve events, and the parts would be
    // counted before the checks below.
    view->endSearch();
    view->resize(600, 800);
    view->show();
    // grab lays out and paints without returning to the event loop, so this is the first page with
    // the other parts still open.
    const QImage first = view->grab().toImage();
    QVERIFY(!engine->isCounted());
    // The first page, the cover picture, as the whole book draws it.
    QCOMPARE(first, wholeFirst);

    bool served = false;
    bool servedWhileCounting = false;
    // This timer is due at the next turn of the event loop. If the counting ran through in one go,
    // it would fire only afterwards and find the book counted.
    QTimer::singleShot(0, view.get(), [&]() {
        served = true;
        servedWhileCounting = !engine->isCounted();
    });
    QTRY_VERIFY(served);
    QVERIFY(servedWhileCounting);

    QTRY_VERIFY_WITH_TIMEOUT(engine->isCounted(), 60000);
    QCOMPARE(engine->pageCount(), pages);
    // The last signal must carry the final count, and the check after it shows that the counting
    // did not move the reader off page 0.
    QTRY_VERIFY(!numbers.isEmpty() && numbers.last().at(2).toInt() == pages);
    QCOMPARE(numbers.last().at(0).toInt(), 0);
    QCOMPARE(view->pageCount(), pages);
    // Paged through to the end and back over the parts' seams.
    QVERIFY(view->gotoPage(pages - 1));
    QVERIFY(!view->nextScreen());
    QCOMPARE(engine->currentPageText(), whole->engine()->pageText(pages - 1));
    // 39 steps back from the last page, with the page number checked at every step and the text at
    // the end.
    for (int p = pages - 2; p >= pages - 40; --p) {
        QVERIFY(view->previousScreen());
        QCOMPARE(engine->currentPage(), p);
    }
    QCOMPARE(engine->currentPageText(), whole->engine()->pageText(pages - 40));
}

// The positions are written out because readers have such texts stored: if one of them led to
// another page, old bookmarks would be lost. The blank at the end of a text keeps 1.57 from
// matching a longer number.
void TestFb2DocView::largeBookStoredPosition_data()
{
    QTest::addColumn<QString>("text");      // on the page of the stored position
    QTest::addColumn<QString>("position");  // as the book stored it before it was laid out in parts

    QTest::newRow("first chapter") << "Paragraph 1.57 " << "s=0,c=6104";
    QTest::newRow("nested section") << "Paragraph 20.2.15 " << "s=21,c=459";
    QTest::newRow("later part") << "Paragraph 33.80 " << "s=34,c=8848";
    QTest::newRow("picture in the last part") << "Paragraph 45.110 " << "s=46,c=11540";
    QTest::newRow("notes") << "The second note." << "s=55,c=0";
}

// A stored position opens at its page with only its part laid out; the
// page numbers settle as the other parts are counted.
void TestFb2DocView::largeBookStoredPosition()
{
    QFETCH(QString, text);
    QFETCH(QString, position);
    QCREngineDocView *whole = wholeLargeBook();
    QVERIFY(whole);
    const int page = wholePageWith(text);
    // Rules out both -1 and page 0, where a view that did not move at all would pass.
    QVERIFY(page > 0);
    // Checks the row itself against the undivided book before the divided one is measured by it.
    QCOMPARE(whole->engine()->pagePosition(page), position);
    whole->gotoPage(page);
    const QImage wholePage = whole->grab().toImage();

    auto view = open(largeBook(), nullptr, Fb2Parts::DefaultPartSize);
    Fb2Engine *engine = view->engine();
    QSignalSpy numbers(view.get(), &QDocView::pageNumberChanged);
    // As the reading screen opens a book at its place.
    view->gotoBookmark(position);
    QVERIFY(!engine->isCounted());
    // The pages are compared by text, as the number is not settled before the parts in front are
    // counted.
    QCOMPARE(engine->currentPageText(), whole->engine()->pageText(page));
    // Again without waiting, so that the picture is taken before the counting is done.
    view->endSearch();
    view->resize(600, 800);
    view->show();
    const QImage shown = view->grab().toImage();
    QCOMPARE(shown, wholePage);
    QVERIFY(!engine->isCounted());
    // Two equal images could both lack the picture, so for this row it is looked for as well.
    if (text.startsWith(QLatin1String("Paragraph 45.")))
        QVERIFY(hasPicture(shown));

    QTRY_VERIFY_WITH_TIMEOUT(engine->isCounted(), 60000);
    QCOMPARE(engine->currentPage(), page);
    QTRY_VERIFY(!numbers.isEmpty() && numbers.last().at(0).toInt() == page);
    QCOMPARE(numbers.last().at(2).toInt(), whole->pageCount());
    std::unique_ptr<DocLocation> mark(view->bookmark());
    // Counting gives the page its final number but must not change the position stored for it.
    QCOMPARE(mark->bookmark, position);
    QCOMPARE(mark->page, page);
}

// The contents of every part, with the pages of the whole book, also when
// asked for while the parts are still counted.
void TestFb2DocView::largeBookContents()
{
    QCREngineDocView *whole = wholeLargeBook();
    QVERIFY(whole);
    const QVector<Fb2TocEntry> expected = whole->engine()->tableOfContents();
    // All levels in one list: 57 entries, of which 2 lie below another, as the root further down
    // has only 55.
    QCOMPARE(expected.size(), 52 + 2 + 3);

    auto view = open(largeBook(), nullptr, Fb2Parts::DefaultPartSize);
    // Begins in the middle of the book, so there are parts to count on both sides of the place.
    view->gotoBookmark(QStringLiteral("s=40,c=0"));
    show(view.get());
    const QVector<Fb2TocEntry> entries = view->engine()->tableOfContents();
    // The entries need final page numbers, so once the contents are returned the counting has to
    // be complete.
    QVERIFY(view->engine()->isCounted());
    QCOMPARE(entries.size(), expected.size());
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries[i].title, expected[i].title);
        QCOMPARE(entries[i].page, expected[i].page);
        QCOMPARE(entries[i].depth, expected[i].depth);
        QCOMPARE(entries[i].position, expected[i].position);
    }
    std::unique_ptr<QDocView::TableOfContent> root(view->tableOfContents());
    QCOMPARE(root->count(), 52 + 3);
    // The first entry, the last of the 55 and some between them, so that jumps go to places all
    // over the book.
    for (int i : {0, 19, 30, 51, 54}) {
        std::unique_ptr<QDocView::TableOfContent> node(root->child(i));
        std::unique_ptr<DocLocation> loc(node->location());
        view->gotoBookmark(loc->bookmark);
        QCOMPARE(view->engine()->currentPage(), loc->page);
        QVERIFY2(view->engine()->currentPageText().contains(node->title()), qPrintable(node->title()));
    }
}

// Search runs through the parts in order; words are looked up in any part.
void TestFb2DocView::largeBookSearchAndWords()
{
    QCREngineDocView *whole = wholeLargeBook();
    QVERIFY(whole);
    auto view = open(largeBook(), nullptr, Fb2Parts::DefaultPartSize);
    show(view.get());
    // Both texts are far back in the book, so the search has to pass through the parts before
    // them. The blank after 47.3 keeps it from matching 47.30.
    for (const QString &text : {QStringLiteral("Paragraph 47.3 "), QStringLiteral("second note")}) {
        std::unique_ptr<QDocView::SearchResult> result(view->search(text, QString(), false));
        std::unique_ptr<DocLocation> hit(result->next());
        QVERIFY2(hit, qPrintable(text));
        // The hit's page must be the one in the whole book, not one counted from the start of its
        // part.
        QCOMPARE(hit->page, wholePageWith(text));
        QCOMPARE(view->engine()->pageForPosition(hit->bookmark), hit->page);
        // Each text occurs once; this call also makes the search run on through the rest of the
        // book.
        QVERIFY(!result->next());
    }
    view->gotoBookmark(QStringLiteral("s=37,c=0"));
    const QRect box = view->engine()->textRect(QStringLiteral("Paragraph"), 2);
    QVERIFY(box.isValid());
    QCOMPARE(view->wordAt(box.center()), QStringLiteral("Paragraph"));
}

// A new font size lays the part of the current place out first, keeping
// the place; the rest is counted again.
void TestFb2DocView::largeBookNewFontSize()
{
    QCREngineDocView *whole = wholeLargeBook();
    QVERIFY(whole);
    auto view = open(largeBook(), nullptr, Fb2Parts::DefaultPartSize);
    Fb2Engine *engine = view->engine();
    view->gotoBookmark(QStringLiteral("s=41,c=3000"));
    show(view.get());
    // Counted to the end first, so that an uncounted engine after the zoom can only come from the
    // new font size.
    QTRY_VERIFY_WITH_TIMEOUT(engine->isCounted(), 60000);
    const QString first = noBlanks(engine->currentPageText()).left(16);

    QVERIFY(view->setScaleFactor(30, 0, 0));
    QVERIFY(!engine->isCounted());
    // Read directly after the zoom with no events served, so the current part must be laid out on
    // demand.
    QVERIFY2(noBlanks(engine->currentPageText()).contains(first), qPrintable(first));
    // Asking for the text of the current page must not have counted the other parts as well.
    QVERIFY(!engine->isCounted());
    QTRY_VERIFY_WITH_TIMEOUT(engine->isCounted(), 60000);
    // The shared view is brought to the same font size to compare with; wholeLargeBook sets it
    // back for the next user.
    QVERIFY(whole->setScaleFactor(30, 0, 0));
    QCOMPARE(engine->pageCount(), whole->engine()->pageCount());
    QCOMPARE(engine->currentPageText(), whole->engine()->pageText(engine->currentPage()));
}

// Closing the book (Back) while its parts are counted ends the counting.
void TestFb2DocView::largeBookClosedWhileCounting()
{
    auto view = open(largeBook(), nullptr, Fb2Parts::DefaultPartSize);
    view->endSearch();
    view->resize(600, 800);
    view->show();
    // Paints the first page, so the book is closed when it is already in use but not yet counted.
    view->grab();
    // Turns null when the view is destroyed, which makes the closing visible from outside.
    QPointer<QCREngineDocView> watched(view.get());
    bool closedWhileCounting = false;
    QTimer::singleShot(0, view.get(), [&]() {
        // Read before the view is destroyed in the next step, since the engine goes with it.
        closedWhileCounting = !view->engine()->isCounted();
        view.reset();
    });
    QTRY_VERIFY(!watched);
    QVERIFY(closedWhileCounting);
    // Nothing of the closed book is left to run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Gives the test a main with a QApplication, which widgets need. The class is declared in this
// source, so the moc output is included after it.
QTEST_MAIN(TestFb2DocView)
#include "tst_fb2docview.moc"
