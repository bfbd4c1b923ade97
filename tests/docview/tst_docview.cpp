// The document-view base: note indicators, defaults, the word rule, the
// document-type table and the metadata dates.
#include "docview/qdocview.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The least a view must implement; every optional operation keeps the base's.
class PlainView : public QDocView
{
public:
    using QDocView::QDocView;
    QString type() override { return QStringLiteral("plain"); }
    QString title() override { return QString(); }
    QUrl url() override { return QUrl(); }
    void setUrl(const QUrl &) override {}
    // Mode 3 is the single page mode this stub knows: the getter reports it, and the two methods
    // below accept it and refuse any other number.
    int pageMode() override { return 3; }
    bool isPageModeSupported(int mode) override { return mode == 3; }
    bool setPageMode(int mode) override { return mode == 3; }
    double fitScaleFactor(int) override { return 1.0; }
    int autoFitMode() override { return 0; }
    void setAutoFitMode(int) override {}
    double zoomStep() override { return 1.0; }
    double scaleFactor() override { return 1.0; }
    double maximumScaleFactor() override { return 1.0; }
    bool setScaleFactor(double, double, double) override { return false; }
    int pageCount() override { return 1; }
    int pageNumberForScreen(int *) override { return 0; }
    bool renderThumbnail(QPaintDevice *) override { return false; }
    DocLocation *bookmark() override { return nullptr; }
    void gotoBookmark(const QString &) override {}
    void positionForScreen(double *, double *) override {}
    SearchResult *search(const QString &, const QString &, bool) override { return nullptr; }
    QString pageText(int, int) override { return QString(); }
    bool nextScreen() override { return false; }
    bool previousScreen() override { return false; }
    bool gotoPage(int) override { return false; }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() first. A slot
// whose name ends in _data fills a table, and the slot of the same name without the ending then
// runs once per row. The painting and hit tests share the two fields at the end, which
// initTestCase() fills; the other tests need no state from it.
class TestDocView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void emptyNotesPaintAndHitNothing();
    void noteIndicatorsFillColumns();
    void paintingStopsWhenNoColumnFits();
    void hitBandAroundIndicator();
    void indicatorKeepsTheTextUnderIt_data();
    void indicatorKeepsTheTextUnderIt();
    void indicatorShowsOnWhite();
    void defaultsOfOptionalOperations();
    void errorWithMessageOnlyIsFatal();

    void wordAtPosition_data();
    void wordAtPosition();

    void mimeTypeForUrl_data();
    void mimeTypeForUrl();
    void nameFiltersFollowTable();
    void findDocTypeIsExact();

    void parseDate_data();
    void parseDate();
    void formatDateWritesUtc();

private:
    // Size of the indicator picture. The geometry tests compute their expected places from it and
    // from margin, so a picture of another size moves the expectations along with it.
    QSize indicator;
    // Gap between the view's edge and the first indicator, and between indicators in a column: a
    // third of the picture's height, rounded down.
    int margin = 0;
};

// A failed check here makes Qt Test skip the remaining slots, so no geometry test runs with an
// unset size or margin.
void TestDocView::initTestCase()
{
    // The macro is a string literal that the compiler joins to the path after it. Registration has
    // to come before the pixmap is loaded, since the ":/" path exists only once the bundle is
    // registered.
    QVERIFY2(QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc")),
             "picture bundle not built");
    const QPixmap pic(QStringLiteral(":/reader/ind-note"));
    QVERIFY(!pic.isNull());
    indicator = pic.size();
    margin = pic.height() / 3;
    // A picture less than three pixels high would give a margin of 0, and the tests could no
    // longer tell an indicator from the gap beside it.
    QVERIFY(margin > 0);
}

void TestDocView::emptyNotesPaintAndHitNothing()
{
    // With no notes set, the overlay must leave the image untouched and the hit test must answer
    // 0, the value for "no note here".
    PlainView view;
    view.resize(200, 300);
    QImage image(view.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    view.paintOverlay(&p, view.rect(), view.rect());
    // Painting has to end before the image is read; the other paint tests keep the same order.
    p.end();
    QImage white(view.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(image, white);
    // A step of 7 samples the view on a grid of 43 rows by 29 points instead of testing all 60000
    // pixels.
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 200; x += 7)
            QCOMPARE(view.noteAt(QPoint(x, y)), 0);
}

// Indicators run down the first column and continue at the top of the next.
void TestDocView::noteIndicatorsFillColumns()
{
    PlainView view;
    const int m = margin, w = indicator.width(), h = indicator.height();
    // Room for exactly three indicators per column.
    view.resize(3 * (w + m) + m, 3 * (h + m) + m);
    // Five ids over columns of three fill the first column and two places of the second, so the
    // sixth place stays free for the miss checked below.
    view.setNotes({11, 12, 13, 14, 15});
    QCOMPARE(view.notes(), QList<int>({11, 12, 13, 14, 15}));
    // Middle of an indicator, counted from column 0 and row 0. Columns are w + m - 1 apart, rows h
    // + m. With m = 10, w = 24 and h = 30, column 1 starts at x = 43 and its first centre is (55,
    // 25). Aiming at the middle keeps a pixel of difference in spacing from changing the answer.
    const auto centre = [&](int column, int row) {
        return QPoint(m + column * (w + m - 1) + w / 2, m + row * (h + m) + h / 2);
    };
    QCOMPARE(view.noteAt(centre(0, 0)), 11);
    QCOMPARE(view.noteAt(centre(0, 1)), 12);
    QCOMPARE(view.noteAt(centre(0, 2)), 13);
    QCOMPARE(view.noteAt(centre(1, 0)), 14);
    QCOMPARE(view.noteAt(centre(1, 1)), 15);
    QCOMPARE(view.noteAt(centre(1, 2)), 0);
    // Clearing must also empty the hit test: the point that gave 11 now gives 0.
    view.clearNotes();
    QCOMPARE(view.noteAt(centre(0, 0)), 0);
}

// When no further column fits, later indicators are not painted, although
// the hit test still walks on.
void TestDocView::paintingStopsWhenNoColumnFits()
{
    PlainView view;
    const int m = margin, w = indicator.width(), h = indicator.height();
    // The width holds a margin, one indicator and a margin. With m = 10 and w = 24 the view is 44
    // wide, and a second column would begin near x = 43, where only about a pixel is left.
    view.resize(w + 2 * m, 2 * (h + m) + m);   // one column of two
    view.setNotes({1, 2, 3});
    QImage image(view.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    view.paintOverlay(&p, view.rect(), view.rect());
    p.end();
    // True as soon as one pixel in the given row's rectangle differs from white. QRect's right()
    // and bottom() are the last pixels inside, hence the <= in both loops.
    const auto painted = [&](int row) {
        const QRect r(m, m + row * (h + m), w, h);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    QVERIFY(painted(0));
    QVERIFY(painted(1));
    // Nothing painted beyond the two rows.
    for (int y = 0; y < image.height(); ++y)
        for (int x = m + w; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
}

void TestDocView::hitBandAroundIndicator()
{
    PlainView view;
    view.resize(400, 600);
    view.setNotes({7});
    const int m = margin, w = indicator.width(), h = indicator.height();
    // The clickable area reaches half a margin beyond the picture. With m = 10, w = 24 and h = 30
    // the band is 5: (5, 5) and (38, 44) still hit, while (39, 25) and (22, 45), one pixel further
    // out on the right and below, miss. A single note is set so that no neighbour can answer for
    // the gap.
    const int band = m / 2;
    QCOMPARE(view.noteAt(QPoint(m - band, m - band)), 7);
    QCOMPARE(view.noteAt(QPoint(m + w - 1 + band, m + h - 1 + band)), 7);
    QCOMPARE(view.noteAt(QPoint(m + w + band, m + h / 2)), 0);
    QCOMPARE(view.noteAt(QPoint(m + w / 2, m + h + band)), 0);
}

// The indicator stands where a page's first lines begin (the plain-text
// view's margin is 5 pixels): the letters under it keep every pixel of
// their ink, so "Chapter 1" still reads "Chapter 1", and the mark shows in
// the white around them. Lines from the view's corner down through the
// first indicators and on beside them.
void TestDocView::indicatorKeepsTheTextUnderIt_data()
{
    // left and top place the first line of text, and pixelSize sets its font height. The rows vary
    // which strokes of the letters fall under the marks.
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("plain-text margin, first line") << 5 << 4 << 28;
    QTest::newRow("through the number's band") << 5 << 36 << 28;
    QTest::newRow("small print") << 5 << 14 << 12;
    QTest::newRow("beside the second indicator") << 20 << 70 << 40;
}

// Three images are compared pixel by pixel: the text alone, the text with the overlay, and the
// overlay on white. The last one tells which pixels the marks touch.
void TestDocView::indicatorKeepsTheTextUnderIt()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, pixelSize);
    PlainView view;
    view.resize(400, 600);
    QImage page(view.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The inner block destroys the painter before the page is read and copied below.
        QPainter p(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pixelSize);
        p.setFont(font);
        p.setPen(Qt::black);
        // Each line gets a rectangle one line spacing high, so the four lines stack without
        // overlapping and reach down past the first indicators.
        const int spacing = QFontMetrics(font).lineSpacing();
        for (int line = 0; line < 4; ++line)
            p.drawText(QRect(left, top + line * spacing, 390 - left, spacing), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Chapter %1 MMWW").arg(line + 1));
    }
    // The text lies under the indicators, the first one and the one below.
    const QRect marks(margin, margin, indicator.width(), 2 * indicator.height() + margin);
    // Counts dark text pixels inside the marks' area, each comparison adding 0 or 1. Without this
    // check the test could pass with no letter under the marks, for instance if the font drew
    // nothing there.
    int under = 0;
    for (int y = marks.top(); y <= marks.bottom(); ++y)
        for (int x = marks.left(); x <= marks.right(); ++x)
            under += qGray(page.pixel(x, y)) < 128;
    QVERIFY2(under > 20, "no letter under the indicators");

    view.setNotes({7, 12});
    // The copy shares its pixels with page until the painter writes to it; then it detaches, so
    // page stays the untouched reference.
    QImage noted = page;
    QPainter p(&noted);
    view.paintOverlay(&p, view.rect(), view.rect());
    p.end();
    // The marks alone, on a white page.
    QImage marksOnly(view.size(), QImage::Format_RGB32);
    // The same view paints the same two notes here, so its non-white pixels are exactly where the
    // marks may have changed the page.
    marksOnly.fill(Qt::white);
    QPainter m(&marksOnly);
    view.paintOverlay(&m, view.rect(), view.rect());
    m.end();
    // The indicators are drawn...
    QVERIFY(noted != page);
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // ... the page is as it was wherever no stroke of a mark is...
            if (marksOnly.pixel(x, y) == qRgb(255, 255, 255))
                QVERIFY2(noted.pixel(x, y) == page.pixel(x, y),
                         qPrintable(QStringLiteral("changed at %1, %2 beside the mark's strokes").arg(x).arg(y)));
            // ... and no pixel of the page is lighter for them: every
            // pixel of a letter keeps at least its ink (the mark's strokes
            // only add theirs where they cross it).
            QVERIFY2(qGray(noted.pixel(x, y)) <= qGray(page.pixel(x, y)),
                     qPrintable(QStringLiteral("lighter at %1, %2: %3 -> %4")
                                    .arg(x).arg(y).arg(page.pixel(x, y), 0, 16).arg(noted.pixel(x, y), 0, 16)));
        }
    }
}

// On a white page the indicator shows its frame and its number, and nothing
// beyond the indicators' own rectangles changes.
void TestDocView::indicatorShowsOnWhite()
{
    PlainView view;
    view.resize(400, 600);
    view.setNotes({7});
    QImage image(view.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    view.paintOverlay(&p, view.rect(), view.rect());
    p.end();
    const QRect r(margin, margin, indicator.width(), indicator.height());
    int frame = 0, number = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A lower qGray value is darker. The limit of 192 is looser than the 128 used for
            // letters, so paler strokes of the mark count too.
            const bool dark = qGray(image.pixel(x, y)) < 192;
            if (!r.contains(x, y)) {
                QVERIFY2(image.pixel(x, y) == qRgb(255, 255, 255), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
                continue;
            }
            // The three leftmost and three rightmost pixel columns of the indicator count as its
            // frame.
            if (x < r.left() + 3 || x > r.right() - 3)
                frame += dark;
            else if (y > r.top() + r.height() / 2 && y < r.bottom() - 2)
                number += dark;
        }
    }
    // One side line a single pixel wide gives at most r.height() dark pixels, so passing takes
    // more than that. On failure the count itself is the message.
    QVERIFY2(frame > r.height(), qPrintable(QString::number(frame)));
    QVERIFY2(number > 10, qPrintable(QString::number(number)));
}

// PlainView overrides none of the operations called here, so the answers come from the base class.
// A view that supports one of them has to override it.
void TestDocView::defaultsOfOptionalOperations()
{
    PlainView view;
    QCOMPARE(view.metaData(), nullptr);
    QCOMPARE(view.wordAt(QPoint(1, 1)), QString());
    QCOMPARE(view.tableOfContents(), nullptr);
    QVERIFY(!view.isReflowable());
    QVERIFY(!view.isVerticalText());
    // Asking for vertical text is refused through the return value, not ignored silently.
    QVERIFY(!view.setVerticalText(true));
    QVERIFY(!view.isHighlightSupported());
    QCOMPARE(view.selectText(0, QPoint(1, 1)), -1);
    QCOMPARE(view.highlights(), QStringList());
    // The base keeps no highlights: after this call the count is still 0, and removing or clearing
    // has to be harmless with nothing there.
    view.setHighlights({QStringLiteral("a")});
    QCOMPARE(view.highlightCount(), 0);
    QCOMPARE(view.highlightAt(QPoint(1, 1)), -1);
    view.removeHighlight(0);
    view.clearHighlights();
    QCOMPARE(view.highlight(0), nullptr);
    QVERIFY(!view.goBack());
    QVERIFY(!view.goForward());
    // Unlike the operations above, dictionary mode is kept by the base: off at first, then on once
    // set.
    QVERIFY(!view.dictionaryMode());
    view.setDictionaryMode(true);
    QVERIFY(view.dictionaryMode());
    QVERIFY(view.notes().isEmpty());
}

void TestDocView::errorWithMessageOnlyIsFatal()
{
    PlainView view;
    // The spy must exist before the signal is emitted. Its signature names both parameters, so it
    // also records the second one, which the emit below leaves to its default.
    QSignalSpy spy(&view, SIGNAL(errorOccurred(QString, bool)));
    emit view.errorOccurred(QStringLiteral("broken"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("broken"));
    QCOMPARE(spy.at(0).at(1).toBool(), true);
}

// pos is an index into text and may equal its length.
void TestDocView::wordAtPosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("word");

    QTest::newRow("inside word") << "hello world" << 8 << "world";
    QTest::newRow("word start") << "hello world" << 6 << "world";
    // Index 5 is the space: a position just behind a word still belongs to that word.
    QTest::newRow("after word") << "hello world" << 5 << "hello";
    QTest::newRow("hyphenated") << "a well-known fact" << 4 << "well-known";
    // Index 9 is the last letter of "known"; the word extends back across the hyphen, and the
    // space after it ends it.
    QTest::newRow("hyphen stops at space") << "well-known fact" << 9 << "well-known";
    QTest::newRow("punctuation ends") << "(word), next" << 3 << "word";
    // A single ideograph with Latin letters on both sides joins them into one word, whereas in the
    // next row, among other ideographs, it stands alone.
    QTest::newRow("CJK between latin") << QStringLiteral("abc中def") << 3 << QStringLiteral("abc中def");
    QTest::newRow("CJK run") << QStringLiteral("中文字") << 1 << QStringLiteral("文");
    // Index 1 is the ideographic full stop. It gives no word, although a character stands right
    // before it, unlike the space in "after word".
    QTest::newRow("CJK punctuation") << QStringLiteral("好。abc") << 1 << QString();
    QTest::newRow("end of text") << "word" << 4 << "word";
    QTest::newRow("empty") << "" << 0 << "";
}

void TestDocView::wordAtPosition()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(QString, word);
    QCOMPARE(QDocView::wordAtPosition(text, pos), word);
}

void TestDocView::mimeTypeForUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("mime");

    // Suffixes match whatever their case, while MIME types are compared exactly (see
    // findDocTypeIsExact).
    QTest::newRow("txt capitals") << QUrl::fromLocalFile("/books/notes.TXT") << "text/plain";
    QTest::newRow("pdf") << QUrl::fromLocalFile("/books/a.pdf") << "application/pdf";
    QTest::newRow("xht") << QUrl::fromLocalFile("/books/a.xht") << "application/xhtml+xml";
    QTest::newRow("htm") << QUrl::fromLocalFile("/books/a.htm") << "text/html";
    QTest::newRow("svgz") << QUrl::fromLocalFile("/books/a.svgz") << "image/svg+xml";
    QTest::newRow("fb2") << QUrl::fromLocalFile("/books/a.fb2") << "application/fb2+zip";
    QTest::newRow("doc") << QUrl::fromLocalFile("/books/a.doc") << "text/doc";
    // Only "gz" is looked up, and no type lists it, so the answer falls back to the URL's scheme,
    // "file".
    QTest::newRow("last dot counts") << QUrl::fromLocalFile("/books/archive.tar.gz") << "file";
    // "ht" begins both "htm" and "html" but must not match either: a suffix has to match whole.
    QTest::newRow("partial suffix") << QUrl::fromLocalFile("/books/page.ht") << "file";
    QTest::newRow("no dot") << QUrl::fromLocalFile("/books/README") << "file";
    QTest::newRow("encoded path") << QUrl("file:///books/my%20book.Epub") << "application/epub+zip";
    // The path has no suffix, and the ".com" of the host must not be taken for one.
    QTest::newRow("web root") << QUrl("http://example.com/") << "http";
    QTest::newRow("web page") << QUrl("https://example.com/a/index.html") << "text/html";
}

void TestDocView::mimeTypeForUrl()
{
    QFETCH(QUrl, url);
    QFETCH(QString, mime);
    QCOMPARE(QDocView::mimeTypeForUrl(url), mime);
}

void TestDocView::nameFiltersFollowTable()
{
    // The order counts as well as the contents, so a suffix added to or moved within the document
    // types needs the same change here.
    const QStringList expected = {"*.pdf", "*.psf", "*.epub", "*.odt", "*.dtb", "*.xhtml",
                                  "*.xht", "*.html", "*.htm", "*.opf", "*.svg", "*.svgz",
                                  "*.txt", "*.doc", "*.xls", "*.ppt", "*.fb2"};
    QCOMPARE(QDocView::nameFilters(), expected);
}

void TestDocView::findDocTypeIsExact()
{
    const DocType *t = QDocView::findDocType(QStringLiteral("text/plain"));
    QVERIFY(t);
    QCOMPARE(t->kind, int(QDocView::TextView));
    // The suffix list is enclosed in bars, which lets a lookup for a suffix with its bars match
    // whole entries only.
    QCOMPARE(QByteArray(t->suffixes), QByteArray("|txt|"));
    QCOMPARE(QDocView::findDocType(QStringLiteral("Text/Plain")), nullptr);
    QCOMPARE(QDocView::findDocType(QString()), nullptr);
    QVERIFY(QDocView::isSupported(QStringLiteral("application/fb2+zip")));
    QVERIFY(!QDocView::isSupported(QStringLiteral("file")));
    QCOMPARE(QDocView::findDocType(QStringLiteral("text/html"))->kind, int(QDocView::WebView));
    QCOMPARE(QDocView::findDocType(QStringLiteral("text/xls"))->kind, int(QDocView::OfficeView));
}

void TestDocView::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    // Text without a zone is read as local time, text with a zone as UTC; these two helpers build
    // the expected values. A default QDateTime() is invalid and stands for text that must be
    // refused.
    const auto local = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
    };
    const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    // Missing parts take their lowest value: the first of the month, midnight.
    QTest::newRow("year and month") << "2009-05" << local(2009, 5, 1, 0, 0, 0);
    QTest::newRow("six digits") << "200905" << QDateTime();
    QTest::newRow("day") << "2009-05-07" << local(2009, 5, 7, 0, 0, 0);
    QTest::newRow("compact day") << "20090507" << local(2009, 5, 7, 0, 0, 0);
    QTest::newRow("hour") << "2009-05-07T10" << local(2009, 5, 7, 10, 0, 0);
    QTest::newRow("minute") << "2009-05-07 10:20" << local(2009, 5, 7, 10, 20, 0);
    QTest::newRow("second") << "2009-05-07T10:20:30" << local(2009, 5, 7, 10, 20, 30);
    // A zone ahead of UTC is subtracted: 10:20:30 less 8 hours is 02:20:30. In the compact row
    // further down, -0500 is added, giving 15:20:30.
    QTest::newRow("zone ahead") << "2009-05-07T10:20:30+08:00" << utc(2009, 5, 7, 2, 20, 30);
    QTest::newRow("zone hours only") << "2009-05-07T10:20:30+08" << utc(2009, 5, 7, 2, 20, 30);
    QTest::newRow("Z") << "2009-05-07 10:20:30Z" << utc(2009, 5, 7, 10, 20, 30);
    QTest::newRow("zone needs seconds") << "2009-05-07T10:20Z" << QDateTime();
    QTest::newRow("compact behind") << "20090507102030-0500" << utc(2009, 5, 7, 15, 20, 30);
    // Text after a complete zone is dropped, but a sign with no digits after it, as in "cut zone",
    // makes the whole date invalid.
    QTest::newRow("trailing ignored") << "2009-05-07T10:20:30+08:00 extra" << utc(2009, 5, 7, 2, 20, 30);
    QTest::newRow("month 13") << "2009-13-01" << QDateTime();
    QTest::newRow("hour 25") << "2009-05-07T25:00:00Z" << QDateTime();
    QTest::newRow("letters") << "abcd-ef-gh" << QDateTime();
    QTest::newRow("cut day") << "2009-05-7" << QDateTime();
    QTest::newRow("cut zone") << "2009-05-07T10:20:30+" << QDateTime();
}

void TestDocView::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime got = QDocView::parseDate(text);
    // Validity is compared first, because the checks below mean something only for a valid date.
    QCOMPARE(got.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(got.toUTC(), expected.toUTC());
        // Comparing the moments alone would not show whether a result is local or UTC, least of
        // all on a machine whose own zone is UTC, so the time spec is checked too.
        QCOMPARE(got.timeSpec(), expected.timeSpec());
    }
}

// One moment given as UTC, as local time and with a fixed offset must produce the same text,
// whatever zone the machine is in.
void TestDocView::formatDateWritesUtc()
{
    const QDateTime utc(QDate(2009, 5, 7), QTime(2, 20, 30), Qt::UTC);
    QCOMPARE(QDocView::formatDate(utc), QStringLiteral("2009-05-07T02:20:30Z"));
    QCOMPARE(QDocView::formatDate(utc.toLocalTime()), QStringLiteral("2009-05-07T02:20:30Z"));
    // The offset is in seconds: 8 * 3600 is eight hours ahead, so 10:20:30 there is 02:20:30 UTC.
    const QDateTime offset(QDate(2009, 5, 7), QTime(10, 20, 30), Qt::OffsetFromUTC, 8 * 3600);
    QCOMPARE(QDocView::formatDate(offset), QStringLiteral("2009-05-07T02:20:30Z"));
}

// The generated main() creates the application object before the slots run, which widgets and
// pixmaps need. The moc include after it is required because the Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(TestDocView)
#include "tst_docview.moc"
