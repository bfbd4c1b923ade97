// The plain-text view: line breaking, paging, locations, zoom and search.
#include "docview/text/qtextdocview.h"
#include "docfixtures.h"

#include <QFontMetrics>
#include <QImage>
#include <QResource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using namespace DocFixtures;

namespace {

// The fixed view size from which the expected values are derived. With 5 pixels left free on
// either side, a text line has 600 - 10 = 590 pixels, and a page has as many lines as fit whole
// into 800.
const QSize screen(600, 800);

// Tells whether a character belongs to a word that a line break should not split. CJK characters
// are left out because a line may break between two of them.
bool isWordChar(QChar c)
{
    return !c.isSpace() && !c.isPunct() && !QDocView::isCjk(c);
}

} // namespace

// Writes small or very large text files into a temporary directory, opens each in a QTextDocView
// of fixed size and compares what the view reports with values worked out from the text and the
// font. Most expectations rest on lineStarts(), whose entries are character offsets and whose last
// entry is the length of the text: page p begins at entry p * linesPerPage(). Loading and layout
// go on in the background, so a test either has open() wait for both or looks at the view while
// they run.
class TestTextDocView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void fixedValues();
    void emptyFile();
    void pagingForwardAndBackReturnsSameScreens();
    void linesFitAndBreakBeforeWords_data();
    void linesFitAndBreakBeforeWords();
    void wordWiderThanViewIsCut();
    void tabStopsEveryFourSpaces();
    void pageNumberThrottledWhileLayoutRuns();
    void twoPagesOfLinesCountThree();
    void bookmarkReopensAfterZoomChange();
    void zoomKeepsAnchor();
    void jumpBeyondLaidOutPartWaitsForItsPage();
    void offsetPastEndOfShrunkFileShowsLastPage();
    void positionsWhileLayoutRuns();
    void firstPagesBeforeTheWholeFileIsRead_data();
    void firstPagesBeforeTheWholeFileIsRead();
    void bookmarkTexts_data();
    void bookmarkTexts();
    void searchHitsCarryExcerptsAndLocations();
    void searchHitOnLastLineOfPage();
    void searchWholeWord();
    void emptySearchGivesNoHits();
    void excerptEscapesDocumentText();
    void pageTextRanges();
    void positionForScreen();
    void wordAtPoint();
    void fitModes();
    void thumbnail();

private:
    // Stores the text as UTF-8 and returns its path, or an empty string when writing fails. Rows
    // of a data-driven test reuse one name and overwrite the file.
    QString writeText(const QString &name, const QString &text);
    // Returns null when loading or layout does not finish in time, so callers check the pointer
    // first. With waitForLayout false it returns right after setUrl, while the layout is still
    // running.
    std::unique_ptr<QTextDocView> open(const QString &path, double scale = 22.0, bool waitForLayout = true);
    // Passing -1 for both ends asks for the page on screen; while a jump is waiting, that text is
    // empty.
    static QString pageOf(QTextDocView &view) { return view.pageText(-1, -1); }
    // Works out the line height from the font itself, not from the view, so that linesPerPage()
    // can be checked against it. The scale serves as the point size, cut to a whole number.
    int lineSpacing(double scale) const;

    // Holds the files of all tests and deletes them when the test object goes away.
    QTemporaryDir dir;
};

void TestTextDocView::initTestCase()
{
    QVERIFY(dir.isValid());
    QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));
}

QString TestTextDocView::writeText(const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    if (!writeFile(path, text.toUtf8()))
        return QString();
    return path;
}

std::unique_ptr<QTextDocView> TestTextDocView::open(const QString &path, double scale, bool waitForLayout)
{
    auto view = std::make_unique<QTextDocView>();
    // Size and scale are set before the file, so the first layout already has its final measures.
    view->resize(screen);
    view->setScaleFactor(scale, 0, 0);
    view->show();
    // The spy must exist before setUrl, or an early state change would be lost and the wait below
    // would time out.
    QSignalSpy loaded(view.get(), &QDocView::stateChanged);
    view->setUrl(QUrl::fromLocalFile(path));
    if (waitForLayout) {
        if (!QTest::qWaitFor([&] { return !loaded.isEmpty() && loaded.last().at(0).toInt() == 2; }))
            return nullptr;
        // A loaded state does not mean that the layout is complete: page count and line starts are
        // final once it has stopped running.
        if (!QTest::qWaitFor([&] { return !view->isLayoutRunning(); }))
            return nullptr;
    }
    return view;
}

int TestTextDocView::lineSpacing(double scale) const
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(int(scale));
    return QFontMetrics(font).lineSpacing();
}

void TestTextDocView::fixedValues()
{
    auto view = open(writeText(QStringLiteral("notes.v2.txt"), englishText()));
    QVERIFY(view);
    QCOMPARE(view->type(), QStringLiteral("text"));
    // The title ends at the first dot, not at the last one: notes.v2.txt gives "notes".
    QCOMPARE(view->title(), QStringLiteral("notes"));
    QCOMPARE(view->pageMode(), 3);
    QVERIFY(view->isPageModeSupported(3));
    QVERIFY(!view->isPageModeSupported(0));
    QVERIFY(view->setPageMode(3));
    QVERIFY(!view->setPageMode(2));
    QCOMPARE(view->zoomStep(), 2.0);
    QCOMPARE(view->maximumScaleFactor(), 36.0);
    QCOMPARE(view->metaData(), nullptr);
    QCOMPARE(view->tableOfContents(), nullptr);
    // Whole lines only: with a spacing of 36 pixels, 800 / 36 gives 22 lines.
    QCOMPARE(view->linesPerPage(), screen.height() / lineSpacing(22));
}

void TestTextDocView::emptyFile()
{
    auto view = open(writeText(QStringLiteral("empty.txt"), QString()));
    QVERIFY(view);
    // The single entry is both the start of the first line and the end of the text, and the file
    // still counts as one page.
    QCOMPARE(view->lineStarts(), QVector<int>({0}));
    QCOMPARE(view->pageCount(), 1);
    std::unique_ptr<DocLocation> mark(view->bookmark());
    QCOMPARE(mark->bookmark, QStringLiteral("pos=0"));
    QCOMPARE(mark->page, 0);
    // No text also means no trailing dots in the excerpt.
    QCOMPARE(mark->text, QString());
    QVERIFY(!view->nextScreen());
    QVERIFY(!view->previousScreen());
}

void TestTextDocView::pagingForwardAndBackReturnsSameScreens()
{
    const QString text = numberedLines(600);
    auto view = open(writeText(QStringLiteral("long.txt"), text));
    QVERIFY(view);
    // Created after open(), so the numbers sent during loading are not in it.
    QSignalSpy numbers(view.get(), &QDocView::pageNumberChanged);
    const int count = view->pageCount();
    // Makes sure that the loops below really turn many pages.
    QVERIFY(count > 30);

    QStringList forward{pageOf(*view)};
    // nextScreen() returns false on the last page, which ends the loop. Page numbers are sent from
    // zero: after the first turn forward holds two pages and the signal carries 1, with the page
    // count as its third argument.
    while (view->nextScreen()) {
        forward << pageOf(*view);
        const QList<QVariant> args = numbers.last();
        QCOMPARE(args.at(0).toInt(), forward.size() - 1);
        QCOMPARE(args.at(2).toInt(), count);
    }
    QCOMPARE(forward.size(), count);
    // The pages hold the whole text, in order, and nothing twice.
    QCOMPARE(forward.join(QString()), text);

    // Steps back from the last page: previousScreen() leads from page to page - 1, whose text must
    // match the one collected on the way forward.
    for (int page = count - 1; page > 0; --page) {
        QVERIFY(view->previousScreen());
        QCOMPARE(view->pageNumberForScreen(nullptr), page - 1);
        QCOMPARE(pageOf(*view), forward.at(page - 1));
    }
    QVERIFY(!view->previousScreen());
    // A page past the end is cut to the last one, and the call still reports success.
    QVERIFY(view->gotoPage(count + 10));
    QCOMPARE(view->pageNumberForScreen(nullptr), count - 1);
}

void TestTextDocView::linesFitAndBreakBeforeWords_data()
{
    QTest::addColumn<QString>("text");
    // Where this is false, only the width comparison is left out; the rules on where a line may
    // break are checked for every row.
    QTest::addColumn<bool>("measured");   // simple lines: their width is checked

    QTest::newRow("latin") << numberedLines(200) << true;
    QTest::newRow("CJK") << simplifiedChineseText().repeated(12) << false;
    QTest::newRow("curly quotes") << QStringLiteral("\u201CQuoted words\u201D and \u2018more\u2019 of them. ").repeated(40)
                                  << true;
    QTest::newRow("tabs") << QStringLiteral("col\tcol\tcolumn\tword words ").repeated(60) << false;
    QTest::newRow("cyrillic") << QStringLiteral("Съешь же ещё этих мягких французских булок. ").repeated(40) << false;
    // Lines that open with a bullet or a dash still hold words.
    QTest::newRow("bullet") << QStringLiteral("\u2022 you may transmit verbatim copies of the program source\n").repeated(30)
                            << false;
    QTest::newRow("dash") << QStringLiteral("\u2013 to transmit and distribute modified copies of the work\n").repeated(30)
                          << false;
}

void TestTextDocView::linesFitAndBreakBeforeWords()
{
    QFETCH(QString, text);
    QFETCH(bool, measured);
    auto view = open(writeText(QStringLiteral("lines.txt"), text));
    QVERIFY(view);
    const QVector<int> lines = view->lineStarts();
    // The last entry closes the list, so n lines have n + 1 entries and each line runs from its
    // own entry up to the next.
    QCOMPARE(lines.last(), text.size());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(22);
    const QFontMetrics fm(font);
    // The view's 600 pixels less the 5 on either side.
    const int width = screen.width() - 10;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const int s = lines.at(i), e = lines.at(i + 1);
        // Each line takes at least one character; an empty one would mean that the breaker had
        // stopped advancing.
        QVERIFY(e > s);
        QString line = text.mid(s, e - s);
        // A newline belongs to the line it ends and has no visible width, so it goes before
        // measuring.
        while (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        // The blanks it broke at end the line, where they show nothing: the
        // next line starts with its word, and the visible text fits.
        if (s > 0 && text.at(s - 1) != QLatin1Char('\n'))
            QVERIFY2(text.at(s) != QLatin1Char(' '), qPrintable(line));
        // Trailing blanks may run past the edge, so the visible part is what gets measured, with 2
        // pixels of slack.
        QString shown = line;
        while (shown.endsWith(QLatin1Char(' ')))
            shown.chop(1);
        if (measured)
            QVERIFY2(fm.horizontalAdvance(shown) <= width + 2, qPrintable(line));
        // A break inside a word only when the word fills the line alone.
        if (e < text.size() && isWordChar(text.at(e)) && isWordChar(text.at(e - 1))) {
            // Reached when the characters on both sides of the break belong to a word. A line "ab
            // cde" followed by "f" would fail at its blank, since "cdef" could have moved down
            // whole; a line filled with one long word passes.
            for (int k = s; k < e; ++k)
                QVERIFY2(isWordChar(text.at(k)), qPrintable(line));
        }
    }
}

// A word with no place to break is cut at the last character that fits: the first line's
// characters stay within the width, and one more would exceed it. This pins the cut from both
// sides, so a breaker that stops too early fails as well.
void TestTextDocView::wordWiderThanViewIsCut()
{
    const QString word(400, QLatin1Char('m'));
    auto view = open(writeText(QStringLiteral("word.txt"), word + QStringLiteral(" end")));
    QVERIFY(view);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(22);
    const QFontMetrics fm(font);
    const int width = screen.width() - 10;
    // Entry 1 starts the second line and so equals the number of characters in the first.
    const int first = view->lineStarts().at(1);
    QVERIFY(fm.horizontalAdvance(word.left(first)) <= width);
    QVERIFY(fm.horizontalAdvance(word.left(first + 1)) > width);
}

// Tabs stop every four space widths, in the line breaker as on the page.
void TestTextDocView::tabStopsEveryFourSpaces()
{
    const QString text = QStringLiteral("x\t").repeated(200);
    auto view = open(writeText(QStringLiteral("tabs.txt"), text));
    QVERIFY(view);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(22);
    const QFontMetrics fm(font);
    const int tab = 4 * fm.horizontalAdvance(QLatin1Char(' '));
    const int width = screen.width() - 10;
    // Every "x" starts on a stop; the line holds the stops that fit.
    const int fitting = (width - fm.horizontalAdvance(QLatin1Char('x'))) / tab + 1;
    // Each stop takes two characters, "x" and its tab, which makes 42 for 21 stops. One character
    // of difference is allowed because the last tab may end this line or go to the next.
    const int first = view->lineStarts().at(1);
    QVERIFY2(qAbs(first - 2 * fitting) <= 1, qPrintable(QStringLiteral("%1 chars, %2 stops").arg(first).arg(fitting)));

    // The second "x" of the page is drawn at the first stop.
    QImage image(screen, QImage::Format_RGB32);
    view->render(&image);
    // The block of whole lines is centred in the height: 22 lines of 36 pixels leave 8 of 800, so
    // the first line would start at 4.
    const int top = (screen.height() - view->linesPerPage() * fm.lineSpacing()) / 2;
    int firstInk = -1;
    // The scan starts just right of the first "x", so its ink is not taken for the second one, and
    // goes column by column through the rows of the first line. The first pixel darker than
    // mid-grey marks the left edge of the next letter.
    for (int x = 5 + fm.horizontalAdvance(QLatin1Char('x')) + 1; x < screen.width() && firstInk < 0; ++x) {
        for (int y = top; y < top + fm.lineSpacing(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                firstInk = x;
                break;
            }
        }
    }
    QVERIFY(firstInk > 0);
    // A glyph's ink need not begin exactly at its drawing position, hence the 3 pixels of
    // tolerance.
    QVERIFY2(qAbs(firstInk - (5 + tab)) <= 3, qPrintable(QString::number(firstInk)));
}

// While the background layout runs, the page number goes out only on every
// 20th update; once it is done, on every one.
void TestTextDocView::pageNumberThrottledWhileLayoutRuns()
{
    const QString path = dir.filePath(QStringLiteral("throttle.txt"));
    // About a million characters keep the layout busy long enough for the page turns below to
    // happen while it runs.
    QVERIFY(writeFile(path, longText(1000 * 1000)));
    auto view = open(path, 22.0, false);
    QVERIFY(view);
    QVERIFY(view->isLayoutRunning());
    QSignalSpy numbers(view.get(), &QDocView::pageNumberChanged);
    for (int i = 0; i < 40; ++i)
        QVERIFY(view->nextScreen());
    // Any 40 updates in a row hold exactly two that are a 20th one, wherever the count stood
    // before.
    QCOMPARE(numbers.count(), 2);

    QTRY_VERIFY_WITH_TIMEOUT(!view->isLayoutRunning(), 30000);
    // Drops the numbers sent while the layout was finishing, so that just the three turns below
    // are counted.
    numbers.clear();
    for (int i = 0; i < 3; ++i)
        QVERIFY(view->nextScreen());
    QCOMPARE(numbers.count(), 3);
}

// A text that fills its pages exactly gets one more, empty page: the place after the last newline
// is a line start of its own. With 22 lines to a page, 44 newlines give 45 entries and 3 pages,
// and the page with index 2 shows nothing.
void TestTextDocView::twoPagesOfLinesCountThree()
{
    const int perPage = screen.height() / lineSpacing(22);
    auto view = open(writeText(QStringLiteral("exact.txt"), QStringLiteral("a\n").repeated(2 * perPage)));
    QVERIFY(view);
    QCOMPARE(view->linesPerPage(), perPage);
    QCOMPARE(view->lineStarts().size(), 2 * perPage + 1);
    QCOMPARE(view->pageCount(), 3);
    QVERIFY(view->gotoPage(2));
    QCOMPARE(pageOf(*view), QString());
}

// A saved place is a character offset and not a page number, so it still leads to the same text
// once another font size has moved the page borders. The offset of page 17 is saved at size 22 and
// reopened at a larger, a smaller and the same size.
void TestTextDocView::bookmarkReopensAfterZoomChange()
{
    const QString path = writeText(QStringLiteral("reopen.txt"), numberedLines(800));
    QString saved;
    int offset = -1;
    {
        auto view = open(path);
        QVERIFY(view);
        QVERIFY(view->gotoPage(17));
        std::unique_ptr<DocLocation> mark(view->bookmark());
        QCOMPARE(mark->page, 17);
        saved = mark->bookmark;
        offset = view->lineStarts().at(17 * view->linesPerPage());
        QCOMPARE(saved, QStringLiteral("pos=%1").arg(offset));
    }
    for (double scale : {30.0, 14.0, 22.0}) {
        auto view = open(path, scale);
        QVERIFY(view);
        view->gotoBookmark(saved);
        const int lpp = view->linesPerPage();
        // The jump may take effect later than the call. A new view stands on page 0, and the
        // offset lies beyond that page at all three sizes, so a number above 0 shows that the jump
        // was made.
        QTRY_VERIFY(view->pageNumberForScreen(nullptr) > 0);
        const int page = view->pageNumberForScreen(nullptr);
        const QVector<int> lines = view->lineStarts();
        // The screen shown holds the saved offset.
        QVERIFY(lines.at(page * lpp) <= offset);
        // The last page may be short, so the index is held to the last entry, which is the end of
        // the text.
        QVERIFY(offset < lines.at(qMin((page + 1) * lpp, lines.size() - 1)));
        if (scale == 22.0)
            QCOMPARE(page, 17);
    }
}

void TestTextDocView::zoomKeepsAnchor()
{
    const QString text = numberedLines(800);
    auto view = open(writeText(QStringLiteral("zoom.txt"), text));
    QVERIFY(view);
    QVERIFY(view->gotoPage(12));
    const QString before = pageOf(*view);
    // The first character of page 12, which has to stay in view through both changes of size.
    const int anchor = view->lineStarts().at(12 * view->linesPerPage());
    QSignalSpy scales(view.get(), &QDocView::scaleFactorChanged);

    QVERIFY(view->setScaleFactor(34.0, 0, 0));
    // One change of size sends one signal, although the whole text is laid out anew.
    QCOMPARE(scales.count(), 1);
    QCOMPARE(view->scaleFactor(), 34.0);
    QTRY_VERIFY(!view->isLayoutRunning());
    // The page shown at the new size holds the anchor.
    const int page = view->pageNumberForScreen(nullptr);
    QCOMPARE(page, view->pageForPosition(anchor));
    QVERIFY(pageOf(*view).contains(text.at(anchor)));

    // The page shown at size 34 may begin before the anchor. Coming back to exactly page 12
    // therefore needs the view to keep the original offset, not the start of the page it showed in
    // between.
    QVERIFY(view->setScaleFactor(22.0, 0, 0));
    QTRY_VERIFY(!view->isLayoutRunning());
    QCOMPARE(view->pageNumberForScreen(nullptr), 12);
    QCOMPARE(pageOf(*view), before);
}

// Places answered while the layout still runs are fractions of the whole
// text, and a search reaches its end, however little of it is laid out.
void TestTextDocView::positionsWhileLayoutRuns()
{
    QString text;
    // The lines mix characters of one to four UTF-8 bytes, and the emoji takes two QChars. Offsets
    // counted in bytes or in whole characters would thus differ from the QChar offsets expected
    // here.
    for (int i = 0; i < 40000; ++i)
        text += QStringLiteral("Zeile %1 mit \u00E4\u00F6\u00FC und \u6F22\u5B57 \U0001F600.\n").arg(i);
    text += QStringLiteral("END-MARKER");
    auto view = open(writeText(QStringLiteral("positions.txt"), text), 22.0, false);
    QVERIFY(view);
    QVERIFY(view->isLayoutRunning());
    QVERIFY(view->nextScreen());
    // After one turn the second page is shown, and it begins at entry linesPerPage().
    const double offset = view->lineStarts().at(view->linesPerPage());
    std::unique_ptr<DocLocation> mark(view->bookmark());
    // The divisor is the length of the whole text; dividing by the part laid out so far would give
    // too large a fraction.
    QCOMPARE(mark->pos, offset / text.size());
    double start = -1, end = -1;
    view->positionForScreen(&start, &end);
    QCOMPARE(start, offset / text.size());

    std::unique_ptr<QDocView::SearchResult> found(view->search(QStringLiteral("END-MARKER"), QString(), false));
    std::unique_ptr<DocLocation> hit(found->next());
    QVERIFY(hit);
    // The marker is 10 characters long and ends the text, so its hit begins at size - 10.
    QCOMPARE(hit->bookmark, QStringLiteral("pos=%1").arg(text.size() - 10));
    QTRY_VERIFY_WITH_TIMEOUT(!view->isLayoutRunning(), 30000);
    QCOMPARE(view->text(), text);
    QCOMPARE(view->lineStarts().last(), text.size());
}

// The first pages of a long file come from its start alone, in every
// encoding; the rest is read and decoded in the background, and the text
// comes out as one decode of the whole file.
void TestTextDocView::firstPagesBeforeTheWholeFileIsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("codec");

    const int size = 1000 * 1000;
    // The division rounds down, so one more copy brings the data to at least the wanted size: a
    // unit of 300 bytes is repeated 3334 times, which makes 1000200.
    const auto repeated = [size](const QByteArray &unit) { return unit.repeated(size / unit.size() + 1); };
    const QString chinese = simplifiedChineseText();
    QTest::newRow("ASCII") << longText(size) << QByteArray("UTF-8");
    QTest::newRow("UTF-8 Chinese") << repeated(chinese.toUtf8()) << QByteArray("UTF-8");
    QTest::newRow("GBK") << repeated(encoded(chinese, "GBK")) << QByteArray("GBK");
    // The call with an empty text supplies what stands once at the front; the repeated unit is
    // encoded without it, so it does not recur inside the text.
    QTest::newRow("UTF-16LE") << encoded(QString(), "UTF-16LE", true) + repeated(encoded(englishText() + chinese, "UTF-16LE"))
                              << QByteArray("UTF-16LE");
    QTest::newRow("UTF-32BE") << encoded(QString(), "UTF-32BE", true) + repeated(encoded(englishText() + chinese, "UTF-32BE"))
                              << QByteArray("UTF-32BE");
    // Under the Chinese reading language too, Latin-1 text holds byte pairs
    // no double-byte encoding has, so it is read as Latin-1.
    QTest::newRow("Latin-1") << repeated(encoded(latin1Text(), "ISO-8859-1")) << QByteArray("ISO-8859-1");
}

void TestTextDocView::firstPagesBeforeTheWholeFileIsRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, codec);
    const QString path = dir.filePath(QStringLiteral("large.txt"));
    QVERIFY(writeFile(path, bytes));
    // The reference is one decode of all the bytes. The view reads in parts and must arrive at the
    // same text, even where a part ends inside a character.
    QString whole = QTextCodec::codecForName(codec)->toUnicode(bytes);
    // The view's text does not hold a leading byte-order mark, so one left over by the codec is
    // taken off the reference as well.
    if (whole.startsWith(QChar(0xFEFF)))
        whole.remove(0, 1);

    auto view = open(path, 22.0, false);
    QVERIFY(view);
    QVERIFY(view->isLayoutRunning());
    // When open() returns, at most a quarter of the file may have been read, 250000 bytes of a
    // million; reading it whole up front would fail here.
    QVERIFY2(view->bytesRead() <= bytes.size() / 4, qPrintable(QString::number(view->bytesRead())));
    QVERIFY(view->pageCount() > 1);
    const QString first = pageOf(*view);
    QVERIFY(!first.isEmpty());
    // The early page has to be the real start of the text, not a provisional guess that is
    // corrected later.
    QVERIFY(whole.startsWith(first));

    QTRY_VERIFY_WITH_TIMEOUT(!view->isLayoutRunning(), 120000);
    QCOMPARE(view->bytesRead(), qint64(bytes.size()));
    QCOMPARE(view->text(), whole);
    QCOMPARE(view->lineStarts().last(), whole.size());
    // Finishing in the background must not change the page that the reader already sees.
    QCOMPARE(pageOf(*view), first);
}

// A jump to a place that the layout has not reached yet stays pending: until its page exists, the
// view reports page -1 and shows no text, but it keeps handing out the location asked for. Once
// the layout gets there, the page holding the offset appears by itself.
void TestTextDocView::jumpBeyondLaidOutPartWaitsForItsPage()
{
    const QByteArray bytes = longText(3 * 1000 * 1000);
    const QString path = dir.filePath(QStringLiteral("jump.txt"));
    QVERIFY(writeFile(path, bytes));
    // Nine tenths of the way, about 2700000, far behind the part laid out at first. The number of
    // bytes serves as a character offset here, which fits since longText() is ASCII.
    const int target = bytes.size() * 9 / 10;

    auto view = open(path, 22.0, false);
    QVERIFY(view);
    QVERIFY(view->isLayoutRunning());
    const QString location = QStringLiteral("pos=%1").arg(target);
    view->gotoBookmark(location);
    // Saving the place while the jump waits keeps the place asked for.
    std::unique_ptr<DocLocation> asked(view->bookmark());
    QCOMPARE(asked->bookmark, location);
    bool sawBusy = false;
    // Events are run by hand so that the state can be looked at between the steps of the layout.
    while (view->isLayoutRunning()) {
        QCoreApplication::processEvents();
        std::unique_ptr<DocLocation> mark(view->bookmark());
        if (mark->page == -1) {
            sawBusy = true;
            QCOMPARE(pageOf(*view), QString());
            QCOMPARE(mark->bookmark, location);
        }
    }
    // Without this the test could pass with no look at the waiting state, had the target been laid
    // out at once.
    QVERIFY(sawBusy);
    // The page may be shown a little after the layout has stopped, hence a wait and not a plain
    // check.
    QTRY_VERIFY(view->pageNumberForScreen(nullptr) > 0);
    const int page = view->pageNumberForScreen(nullptr);
    QCOMPARE(page, view->pageForPosition(target));
    const QVector<int> lines = view->lineStarts();
    const int lpp = view->linesPerPage();
    QVERIFY(lines.at(page * lpp) <= target);
    QVERIFY(target < lines.at(qMin((page + 1) * lpp, lines.size() - 1)));
}

void TestTextDocView::offsetPastEndOfShrunkFileShowsLastPage()
{
    const QString text = numberedLines(300);
    auto view = open(writeText(QStringLiteral("shrunk.txt"), text));
    QVERIFY(view);
    const int last = view->pageCount() - 1;
    // Stands in for a place saved before the file became shorter: it points 5000 characters behind
    // the end.
    view->gotoBookmark(QStringLiteral("pos=%1").arg(text.size() + 5000));
    QTRY_COMPARE(view->pageNumberForScreen(nullptr), last);
    std::unique_ptr<DocLocation> mark(view->bookmark());
    QCOMPARE(mark->page, last);
    QVERIFY(text.endsWith(pageOf(*view)));
    // Every text ends with an empty string, so the check above means something only together with
    // this one.
    QVERIFY(!pageOf(*view).isEmpty());

    // Only "pos=" locations are taken; a number that is not one means 0.
    view->gotoBookmark(QStringLiteral("page=3"));
    // Runs the event loop for a moment, so that a jump set off by mistake would have happened
    // before the page is compared.
    QTest::qWait(5);
    QCOMPARE(view->pageNumberForScreen(nullptr), last);
    view->gotoBookmark(QStringLiteral("pos=abc"));
    QTRY_COMPARE(view->pageNumberForScreen(nullptr), 0);
}

void TestTextDocView::bookmarkTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("excerpt");
    // 60 units of 7 characters make 420, well over the 200 that an excerpt takes.
    const QString longer = QStringLiteral("word  \n").repeated(60);
    QTest::newRow("short") << QStringLiteral("Short\n\ntext  here\n") << QStringLiteral("Short text here");
    // The cut comes before the blanks are collapsed: 200 characters are 28 units of 7 and 4 more,
    // so the excerpt has 29 times "word" and then the dots. The short text is not cut and gets no
    // dots.
    QTest::newRow("long") << longer << (longer.left(200) + QStringLiteral(" ...")).simplified();
}

void TestTextDocView::bookmarkTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, excerpt);
    auto view = open(writeText(QStringLiteral("mark.txt"), text));
    QVERIFY(view);
    std::unique_ptr<DocLocation> mark(view->bookmark());
    QCOMPARE(mark->text, excerpt);
    QCOMPARE(mark->pos, 0.0);
}

// Checks a search from hit to screen: each hit's offset, fraction, page and excerpt, then a jump
// to its location. The four places cover the very start, the middle and a spot near the end, where
// less text follows than an excerpt would take.
void TestTextDocView::searchHitsCarryExcerptsAndLocations()
{
    QString text = numberedLines(400);
    // Hits of three spellings at known places.
    const QList<int> places = {0, 5000, 12345, text.size() - 30};
    const QStringList spellings = {"Needle", "needle", "NEEDLE", "nEEdle"};
    // Inserting from the back keeps the earlier places valid. Each insertion adds 7 characters, so
    // in the finished text the second hit lies at 5007 and the third at 12359.
    for (int i = places.size() - 1; i >= 0; --i)
        text.insert(places.at(i), spellings.at(i) + QLatin1Char(' '));
    auto view = open(writeText(QStringLiteral("search.txt"), text));
    QVERIFY(view);

    std::unique_ptr<QDocView::SearchResult> result(view->search(QStringLiteral("needle"), QStringLiteral("<b>%1</b>"), false));
    QList<int> found;
    while (result->hasNext()) {
        QVERIFY(result->hasNext());   // asking again does not advance
        std::unique_ptr<DocLocation> hit(result->next());
        QVERIFY(hit);
        QVERIFY(hit->bookmark.startsWith(QLatin1String("pos=")));
        // Skips the four characters of "pos=".
        const int p = hit->bookmark.mid(4).toInt();
        found << p;
        QCOMPARE(text.mid(p, 6).toLower(), QStringLiteral("needle"));
        QCOMPARE(hit->pos, double(p) / text.size());
        QCOMPARE(hit->page, view->pageForPosition(p));

        // The excerpt holds up to 10 characters before the hit and up to 40 after it, with dots on
        // each side that has text; a hit at offset 0 has none in front. The middle is the search
        // text as typed, so a "NEEDLE" in the document still appears as "needle".
        QString expected;
        if (p > 0)
            expected = QStringLiteral(" ...") + text.mid(qMax(0, p - 10), qMin(10, p)).toHtmlEscaped();
        expected += QStringLiteral("<b>needle</b>");
        if (p + 6 < text.size())
            expected += text.mid(p + 6, 40).toHtmlEscaped() + QStringLiteral(" ...");
        QCOMPARE(hit->text, expected.simplified());

        // The hit's location shows the screen with the hit.
        view->gotoBookmark(hit->bookmark);
        QTRY_COMPARE(view->pageNumberForScreen(nullptr), qMax(hit->page, 0));
        QVERIFY(pageOf(*view).contains(text.mid(p, 6)));
    }
    QCOMPARE(found.size(), 4);
    // Once the hits are used up, next() returns null and can be called again without harm to
    // hasNext().
    QCOMPARE(result->next(), nullptr);
    QVERIFY(!result->hasNext());
}

// A hit in the last line of a page is reported on, and leads to, the page
// that shows it.
void TestTextDocView::searchHitOnLastLineOfPage()
{
    // Each text line is short enough to stay one screen line, so the line with index perPage - 1
    // is the last on page 0.
    const int perPage = screen.height() / lineSpacing(22);
    QString text;
    for (int i = 0; i < 3 * perPage; ++i)
        text += i == perPage - 1 ? QStringLiteral("last line has the target word\n")
                                 : QStringLiteral("plain line %1\n").arg(i);
    auto view = open(writeText(QStringLiteral("lastline.txt"), text));
    QVERIFY(view);
    std::unique_ptr<QDocView::SearchResult> result(view->search(QStringLiteral("target"), QString(), false));
    std::unique_ptr<DocLocation> hit(result->next());
    QVERIFY(hit);
    QCOMPARE(hit->page, 0);
    // Moves away first; the view opens on page 0, and without this the jump back would prove
    // nothing.
    view->gotoPage(2);
    view->gotoBookmark(hit->bookmark);
    QTRY_COMPARE(view->pageNumberForScreen(nullptr), 0);
    QVERIFY(pageOf(*view).contains(QStringLiteral("target")));
    // Without a markup the hit is the search text as typed.
    QVERIFY(hit->text.contains(QStringLiteral("the target word")));
}

void TestTextDocView::searchWholeWord()
{
    const QString text = QStringLiteral("cat concat cat. catalog (cat)\n");
    auto view = open(writeText(QStringLiteral("cats.txt"), text));
    QVERIFY(view);
    // Returns the offsets of all hits for "cat", with or without the whole-word rule.
    const auto offsets = [&](bool whole) {
        QList<int> list;
        std::unique_ptr<QDocView::SearchResult> r(view->search(QStringLiteral("cat"), QString(), whole));
        // Here a null from next() ends the loop without hasNext(), and each hit belongs to the
        // caller, who deletes it.
        while (DocLocation *hit = r->next()) {
            list << hit->bookmark.mid(4).toInt();
            delete hit;
        }
        return list;
    };
    // A hit counts as a whole word when neither neighbour belongs to a word: the dot after 11 and
    // the brackets around 25 are allowed. The hits at 7 inside "concat" and at 16 in "catalog"
    // drop out.
    QCOMPARE(offsets(true), QList<int>({0, 11, 25}));
    QCOMPARE(offsets(false), QList<int>({0, 7, 11, 16, 25}));
}

void TestTextDocView::emptySearchGivesNoHits()
{
    auto view = open(writeText(QStringLiteral("nosearch.txt"), englishText()));
    QVERIFY(view);
    // An empty text would match at every position, so it is answered with no hits at all.
    std::unique_ptr<QDocView::SearchResult> result(view->search(QString(), QStringLiteral("<b>%1</b>"), false));
    QVERIFY(!result->hasNext());
    QCOMPARE(result->next(), nullptr);
    // A result outlives its view safely.
    std::unique_ptr<QDocView::SearchResult> orphan(view->search(QStringLiteral("day"), QString(), false));
    // The result has not been asked for a hit yet, so its first search comes after the view is
    // gone and must end without one.
    view.reset();
    QVERIFY(!orphan->hasNext());
}

void TestTextDocView::excerptEscapesDocumentText()
{
    auto view = open(writeText(QStringLiteral("markup.txt"), QStringLiteral("a <b>needle</b> & co")));
    QVERIFY(view);
    {
        // With a markup the excerpt is rich text: the document's own tags are escaped and just the
        // markup's tags remain. All 5 characters before the hit fit into the 10 allowed, and the
        // blank ahead of the first dots is trimmed.
        std::unique_ptr<QDocView::SearchResult> result(view->search(QStringLiteral("needle"), QStringLiteral("<u>%1</u>"), false));
        std::unique_ptr<DocLocation> hit(result->next());
        QCOMPARE(hit->text, QStringLiteral("...a &lt;b&gt;<u>needle</u>&lt;/b&gt; &amp; co ..."));
    }
    {
        // Without a markup the excerpt is plain text, so nothing is escaped.
        std::unique_ptr<QDocView::SearchResult> result(view->search(QStringLiteral("needle"), QString(), false));
        std::unique_ptr<DocLocation> hit(result->next());
        QCOMPARE(hit->text, QStringLiteral("...a <b>needle</b> & co ..."));
    }
    {
        // A search text that looks like markup is escaped as well.
        std::unique_ptr<QDocView::SearchResult> result(view->search(QStringLiteral("<b>"), QStringLiteral("<u>%1</u>"), false));
        std::unique_ptr<DocLocation> hit(result->next());
        QCOMPARE(hit->text, QStringLiteral("...a <u>&lt;b&gt;</u>needle&lt;/b&gt; &amp; co ..."));
    }
}

void TestTextDocView::pageTextRanges()
{
    const QString text = numberedLines(300);
    auto view = open(writeText(QStringLiteral("ranges.txt"), text));
    QVERIFY(view);
    const QVector<int> lines = view->lineStarts();
    const int lpp = view->linesPerPage();
    // The text from the start of line a up to the start of line b, which is itself left out.
    const auto span = [&](int a, int b) { return text.mid(lines.at(a), lines.at(b) - lines.at(a)); };
    QCOMPARE(view->pageText(0, -1), text);
    // Both ends are included: pages 1 and 2 cover the lines from lpp up to 3 * lpp.
    QCOMPARE(view->pageText(1, 2), span(lpp, 3 * lpp));
    // A last page of -1 means up to the end of the text.
    QCOMPARE(view->pageText(3, -1), span(3 * lpp, lines.size() - 1));
    // A range that runs backwards is empty; its ends are not swapped.
    QCOMPARE(view->pageText(5, 2), QString());
    view->gotoPage(4);
    QCOMPARE(view->pageText(-1, -1), span(4 * lpp, 5 * lpp));
    QCOMPARE(view->pageText(4, 4), view->pageText(-1, -1));
}

void TestTextDocView::positionForScreen()
{
    const QString text = numberedLines(300);
    auto view = open(writeText(QStringLiteral("position.txt"), text));
    QVERIFY(view);
    const QVector<int> lines = view->lineStarts();
    const int lpp = view->linesPerPage();
    double start = -1, end = -1;
    view->gotoPage(2);
    view->positionForScreen(&start, &end);
    QCOMPARE(start, double(lines.at(2 * lpp)) / text.size());
    // The end is the last character on the screen, one before the start of the next page, so the
    // ranges of two neighbouring pages do not overlap.
    QCOMPARE(end, double(lines.at(3 * lpp) - 1) / text.size());
    view->gotoPage(view->pageCount() - 1);
    view->positionForScreen(&start, &end);
    // For the same reason the last page stops just short of 1.0.
    QCOMPARE(end, double(text.size() - 1) / text.size());
}

void TestTextDocView::wordAtPoint()
{
    auto view = open(writeText(QStringLiteral("words.txt"), QStringLiteral("alpha beta-gamma delta\nsecond line\n")));
    QVERIFY(view);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(22);
    const QFontMetrics fm(font);
    const int ls = fm.lineSpacing();
    // The same vertical centring as in tabStopsEveryFourSpaces(), needed to aim at a given line.
    const int top = (screen.height() - view->linesPerPage() * ls) / 2;
    // Points just behind "alpha be", inside the second word. The hyphen does not split it, so the
    // answer is "beta-gamma" as a whole.
    const int x = 5 + fm.horizontalAdvance(QStringLiteral("alpha be"));
    QCOMPARE(view->wordAt(QPoint(x, top + ls / 2)), QStringLiteral("beta-gamma"));
    QCOMPARE(view->wordAt(QPoint(5 + fm.horizontalAdvance(QStringLiteral("sec")), top + ls + ls / 2)),
             QStringLiteral("second"));
    // Five line heights down lies the sixth row, while the text fills two.
    QCOMPARE(view->wordAt(QPoint(x, top + 5 * ls + 2)), QString());   // below the text
    QCOMPARE(view->wordAt(QPoint(-3, top)), QString());
}

void TestTextDocView::fitModes()
{
    auto view = open(writeText(QStringLiteral("fit.txt"), englishText()));
    QVERIFY(view);
    QSignalSpy scales(view.get(), &QDocView::scaleFactorChanged);
    QCOMPARE(view->fitScaleFactor(1), 22.0);
    QCOMPARE(view->fitScaleFactor(3), 14.0);
    QCOMPARE(view->autoFitMode(), 3);
    // Mode 1 fits at 22, the size already set, so no change is signalled; mode 3 then moves to 14
    // and sends the one signal.
    view->setAutoFitMode(1);
    QCOMPARE(view->scaleFactor(), 22.0);
    QCOMPARE(scales.count(), 0);
    view->setAutoFitMode(3);
    QCOMPARE(view->scaleFactor(), 14.0);
    QCOMPARE(scales.count(), 1);
    // The smaller font is in force at once: the lines per page follow without waiting for a
    // layout.
    QCOMPARE(view->linesPerPage(), screen.height() / lineSpacing(14));
    // A pan is no part of this view: the zoom is taken, the answer is false.
    QVERIFY(!view->setScaleFactor(18.0, 0.5, 0));
    QCOMPARE(view->scaleFactor(), 18.0);
}

void TestTextDocView::thumbnail()
{
    auto view = open(writeText(QStringLiteral("thumb.txt"), numberedLines(40)));
    QVERIFY(view);
    QImage image(150, 100, QImage::Format_RGB32);
    // The grey fill marks the pixels that the thumbnail leaves untouched.
    image.fill(Qt::gray);
    QVERIFY(view->renderThumbnail(&image));
    // Scaled by 1/8 to 75 x 100, centred: grey stays at the sides.
    QCOMPARE(image.pixel(2, 50), QColor(Qt::gray).rgb());
    // The page takes 75 of the 150 columns, roughly 37 to 112, so columns 2 and 147 lie outside it
    // and column 75 in its middle.
    QCOMPARE(image.pixel(147, 50), QColor(Qt::gray).rgb());
    QVERIFY(image.pixel(75, 50) != QColor(Qt::gray).rgb());
}

QTEST_MAIN(TestTextDocView)
#include "tst_textdocview.moc"
