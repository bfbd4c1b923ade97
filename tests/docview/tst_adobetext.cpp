// The kit view's locations, contents, search, descriptive data, page text,
// selection and highlights, over the MuPDF kit.
#include "docview/kit/qadobedocview.h"
#include "docview/kit/qadobesurface.h"
#include "cjkfixtures.h"
#include "kitfixtures.h"
#include "kittestsupport.h"

#include <QResource>
#include <QTemporaryDir>
#include <QtTest>

using namespace KitFixtures;

namespace {
QAdobeDocView *kit(const KitTest::Opened &o)
{
    return static_cast<QAdobeDocView *>(o.view.get());
}

// A kit location is given back with release() rather than delete, so a unique_ptr holding one
// needs this deleter.
struct LocationDeleter
{
    void operator()(dpdoc::Location *l) const
    {
        if (l)
            l->release();
    }
};
using LocationPtr = std::unique_ptr<dpdoc::Location, LocationDeleter>;

// Counts the pixels within two levels of the given grey: for 0xDF (223) those from 221 to 225.
// Letters and their blended edges mostly fall outside, so a marked area never counts in full. The
// area must lie inside the image, as pixel() is only valid there.
int greyPixels(const QImage &image, const QRect &area, int grey)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAbs(qGray(image.pixel(x, y)) - grey) <= 2)
                ++n;
    return n;
}
} // namespace

// initTestCase() writes the documents once into m_dir, and the tests that need one open it in a
// view of their own. Page turns, zoom and highlights therefore do not leak from one test to the
// next, and opening the same file twice stands for closing and reopening a book.
class TestAdobeText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bookmarkAfterRelayout_data();
    void bookmarkAfterRelayout();
    void compareLocations_data();
    void compareLocations();
    void foreignLocations_data();
    void foreignLocations();
    void search_data();
    void search();
    void excerpts();
    void excerptStrings_data();
    void excerptStrings();
    void contents_data();
    void contents();
    void metadata_data();
    void metadata();
    void damagedPdfMetadata_data();
    void damagedPdfMetadata();
    void pdfDates_data();
    void pdfDates();
    void pageText();
    void highlightSurvivesReopening();
    void tapSelectsHighlight();
    void setHighlightsSkipsOthers();

private:
    KitTest::Opened openLoaded(const QString &name);
    QTemporaryDir m_dir;
};

// Waits up to 4000 times 5 ms, about 20 seconds, while the event loop runs. The result may hold no
// view, or one that has not finished, so the state is for the caller to check.
KitTest::Opened TestAdobeText::openLoaded(const QString &name)
{
    KitTest::Opened o = KitTest::open(m_dir.filePath(name));
    for (int i = 0; o.view && i < 4000 && !KitTest::finished(o); ++i)
        QTest::qWait(5);
    return o;
}

namespace {
// A Chinese paragraph of 240 characters without a blank, running over many
// lines; no two characters in it are the same, so every pair is found once.
QString cjkParagraph()
{
    QString text;
    // The step of 37 keeps the characters distinct and within the CJK ideographs: the last is
    // 0x4E00 + 37 * 239 = 0x708B.
    for (int i = 0; i < 240; ++i)
        text += QChar(0x4E00 + 37 * i);
    return text;
}
} // namespace

void TestAdobeText::initTestCase()
{
    QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));
    QVERIFY(m_dir.isValid());
    QVERIFY(QDocView::init());
    // With a delay this long no screen is drawn ahead during a test, so the pictures grabbed here
    // come from the view's current state.
    QAdobeDocView::setPrerenderDelay(100000);
    // The file is closed when f leaves the lambda, so a document is complete on disk before a test
    // opens it.
    auto write = [this](const QString &name, const QByteArray &data) {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    PdfOptions info;
    info.title = QStringLiteral("Outlined Report");
    info.author = QStringLiteral("Ada Writer");
    info.subject = QStringLiteral("Testing");
    // Eight hours ahead of UTC: 03:04:05 on 2 January is 19:04:05 UTC on 1 January, the date
    // metadata() expects.
    info.creationDate = QStringLiteral("D:20090102030405+08'00'");
    // The numbers are page indices from 0, the same ones contents_data() expects back.
    info.outline = {{QStringLiteral("Start"), 0}, {QStringLiteral("Middle"), 2}, {QStringLiteral("End"), 4}};
    // The hit counts in search_data() are worked out from these 6 pages of 30 lines; changing
    // either number changes them.
    write(QStringLiteral("report.pdf"), pdf(pdfPages(6, 30), info));
    write(QStringLiteral("book.epub"), epub2(chapters(3, 1500)));
    write(QStringLiteral("book3.epub"), epub3(chapters(3, 300)));
    // Text that must be escaped in markup, and words with blanks around them.
    PdfPage market;
    // The market page comes second, behind the guide page, so its excerpts show whether text of
    // the page before creeps in.
    market.lines = QStringList {QStringLiteral("Fish & chips cost < 5 euros at the harbour"),
                                QStringLiteral("and the market opens at nine")};
    PdfPage guide;
    guide.lines = QStringList {QStringLiteral("Welcome to the Ubuntu Packaging Guide")};
    write(QStringLiteral("market.pdf"), pdf({guide, market}));
    const QByteArray figure = pdfWithFigureInfo();
    write(QStringLiteral("figure.pdf"), figure);
    // indexOf() finds the first match, the keyword of the table itself, and not the tail of the
    // later startxref.
    write(QStringLiteral("figure-cut.pdf"), figure.left(figure.indexOf("xref\n")));
    // Chinese text has no blanks between words: its lines join without one.
    CjkFixtures::CjkEpub cjk;
    cjk.paragraphs << cjkParagraph();
    write(QStringLiteral("lake.epub"), CjkFixtures::cjkEpub(cjk));
}

void TestAdobeText::bookmarkAfterRelayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("turns");
    QTest::addColumn<double>("scale");   // after reopening; 0: unchanged

    QTest::newRow("epub, same font") << "book.epub" << 3 << 0.0;
    QTest::newRow("epub, larger font") << "book.epub" << 3 << 22.0;
    QTest::newRow("epub, smaller font") << "book.epub" << 5 << 14.0;
    QTest::newRow("pdf, same zoom") << "report.pdf" << 3 << 0.0;
    QTest::newRow("pdf, zoomed") << "report.pdf" << 3 << 2.0;
}

// Takes a bookmark some screens into the document, closes the view, and goes to the bookmark in a
// fresh one, laid out at another scale where the row asks for it. Only the strings and the page
// number outlive the first view, so nothing but the bookmark can bring the second view to the
// place.
void TestAdobeText::bookmarkAfterRelayout()
{
    QFETCH(QString, name);
    QFETCH(int, turns);
    QFETCH(double, scale);
    QString saved;
    QString firstWords;
    int page = -1;
    {
        KitTest::Opened o = openLoaded(name);
        QCOMPARE(o.lastState(), 2);
        for (int i = 0; i < turns; ++i)
            QVERIFY(o.view->nextScreen());
        std::unique_ptr<DocLocation> here(o.view->bookmark());
        QVERIFY(here);
        saved = here->bookmark;
        page = here->page;
        firstWords = here->text.left(12);
        QVERIFY(!firstWords.isEmpty());
        // A highlight string joins its parts with this character, as in #HL|start|end, so a
        // bookmark holding one could not be split out of it again.
        QVERIFY(!saved.contains(QLatin1Char('|')));
    }
    KitTest::Opened o = openLoaded(name);
    if (scale > 0)
        o.view->setScaleFactor(scale, 0, 0);
    o.view->gotoBookmark(saved);
    // The screen now shown holds the place that was saved.
    const QString screen = o.view->pageText(-1, -1).simplified();
    QVERIFY2(screen.contains(firstWords), qPrintable(firstWords + QStringLiteral(" | ") + screen.left(200)));
    // Pages of a reflowable book depend on the font size, so the old page number is comparable
    // only where pages are fixed.
    if (!o.view->isReflowable())
        QCOMPARE(o.view->pageNumberForScreen(nullptr), page);
    // At another scale the screen around the place may begin at a different character and so have
    // a different bookmark. Only an unchanged layout must give the very same string.
    if (scale == 0) {
        std::unique_ptr<DocLocation> again(o.view->bookmark());
        QCOMPARE(again->bookmark, saved);
    }
}

void TestAdobeText::compareLocations_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");

    QTest::newRow("same place") << "book.epub" << "chapter=1;char=40" << "chapter=1;char=40" << 0;
    QTest::newRow("earlier in a chapter") << "book.epub" << "chapter=1;char=40" << "chapter=1;char=41" << -1;
    // The chapter outweighs the character: chapter 2 at 0 comes after chapter 1 at 9000. The PDF
    // row below checks the same for pages.
    QTest::newRow("later chapter") << "book.epub" << "chapter=2;char=0" << "chapter=1;char=9000" << 1;
    QTest::newRow("pdf pages") << "report.pdf" << "page=1;char=300" << "page=2;char=0" << -1;
    // With page and character equal the height decides, and the larger y is the later place.
    QTest::newRow("pdf heights") << "report.pdf" << "page=2;char=0;y=0.5000" << "page=2;char=0;y=0.2500" << 1;
}

void TestAdobeText::compareLocations()
{
    QFETCH(QString, name);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    KitTest::Opened o = openLoaded(name);
    dpdoc::Document *doc = kit(o)->document();
    LocationPtr la(doc->getLocationFromBookmark(a.toUtf8()));
    LocationPtr lb(doc->getLocationFromBookmark(b.toUtf8()));
    QVERIFY(la && lb);
    // Only the sign of compare() counts, so it is cut down to -1, 0 or 1. Swapping the two
    // locations must turn the sign round.
    const int c = la->compare(lb.get());
    QCOMPARE(c < 0 ? -1 : (c > 0 ? 1 : 0), sign);
    const int r = lb->compare(la.get());
    QCOMPARE(r < 0 ? -1 : (r > 0 ? 1 : 0), -sign);
    // A location writes itself back exactly as it was read, down to the four decimals of y.
    QCOMPARE(QString::fromUtf8(la->getBookmark()), a);
}

// Strings that name no place in the document at hand: unreadable ones, those of the other format,
// and numbers out of range.
void TestAdobeText::foreignLocations_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("location");
    QTest::newRow("garbage") << "book.epub" << "no location at all";
    QTest::newRow("empty") << "book.epub" << "";
    QTest::newRow("pdf form in an epub") << "book.epub" << "page=1;char=3";
    // The book has three chapters, counted from 0, so 2 is the last valid number.
    QTest::newRow("no such chapter") << "book.epub" << "chapter=99;char=0";
    QTest::newRow("negative") << "book.epub" << "chapter=-1;char=0";
    // The number does not fit into 32 bits; it must be refused and not wrapped round to some valid
    // character.
    QTest::newRow("huge number") << "book.epub" << "chapter=1;char=99999999999999999";
    QTest::newRow("text view's form") << "report.pdf" << "pos=123";
    QTest::newRow("epub form in a pdf") << "report.pdf" << "chapter=0;char=0";
    // A highlight needs a start and an end, and this one has a start only; the next row has both
    // parts, but neither is a location.
    QTest::newRow("short highlight") << "report.pdf" << "#HL|page=1;char=0";
    QTest::newRow("highlight of nothing") << "report.pdf" << "#HL|x|y";
}

void TestAdobeText::foreignLocations()
{
    QFETCH(QString, name);
    QFETCH(QString, location);
    KitTest::Opened o = openLoaded(name);
    // The view first leaves the opening screen; otherwise a jump to the start on a bad location
    // would look like staying put.
    QVERIFY(o.view->nextScreen());
    const int before = o.view->pageNumberForScreen(nullptr);
    o.view->gotoBookmark(location);
    QCOMPARE(o.view->pageNumberForScreen(nullptr), before);
    // The document itself must return null for the string too, not only the view ignore it.
    QVERIFY(!kit(o)->document()->getLocationFromBookmark(location.toUtf8()));
}

void TestAdobeText::search_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("hits");
    // Counted from 0 and checked only when not negative: -1 stands in rows without hits, -2 in the
    // EPUB rows, whose pages depend on the layout.
    QTest::addColumn<int>("firstPage");

    QTest::newRow("pdf phrase") << "report.pdf" << "Line 3 of page 2" << false << 1 << 1;
    QTest::newRow("pdf any case") << "report.pdf" << "LINE 3 OF PAGE 2" << false << 1 << 1;
    // Each of the 30 lines on a page holds the letters once, in the heading's Page or in a line's
    // page, so 6 * 30 = 180 hits. As a whole word, in the next row, they occur nowhere.
    QTest::newRow("pdf part of a word") << "report.pdf" << "ag" << false << 6 * 30 << 0;
    QTest::newRow("pdf part, whole words") << "report.pdf" << "ag" << true << 0 << -1;
    QTest::newRow("pdf line 1 and 10-19") << "report.pdf" << "Line 1" << false << 6 * 11 << 0;
    QTest::newRow("pdf line 1 only") << "report.pdf" << "Line 1" << true << 6 << 0;
    // The hit runs from the end of the heading Page 5 into the line below it, so a line break has
    // to match a blank; the page index is 4.
    QTest::newRow("pdf across lines") << "report.pdf" << "5 Line 1" << true << 1 << 4;
    QTest::newRow("pdf nothing") << "report.pdf" << "zebra" << false << 0 << -1;
    // 38 paragraphs a chapter: paragraph 3 and 30 to 38.
    QTest::newRow("epub phrase") << "book.epub" << "Chapter 2 paragraph 3" << false << 10 << -2;
    // The whole-word rule drops paragraphs 30 to 38 and leaves paragraph 3 alone.
    QTest::newRow("epub phrase, whole words") << "book.epub" << "Chapter 2 paragraph 3" << true << 1 << -2;
    // In each of the 3 chapters paragraph 1 and paragraphs 10 to 19 match: 3 + 30 = 33 hits.
    QTest::newRow("epub word start") << "book.epub" << "paragraph 1" << false << 3 + 3 * 10 << -2;
    QTest::newRow("epub whole words") << "book.epub" << "paragraph 1" << true << 3 << -2;
}

void TestAdobeText::search()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, wholeWord);
    QFETCH(int, hits);
    QFETCH(int, firstPage);
    KitTest::Opened o = openLoaded(name);
    std::unique_ptr<QDocView::SearchResult> result(o.view->search(text, QString(), wholeWord));
    QVERIFY(result);
    int found = 0;
    QString firstBookmark;
    int page = -1;
    // The limit ends a search that never runs dry; the largest count expected is 180.
    while (result->hasNext() && found < 1000) {
        QVERIFY(result->hasNext());   // asking again does not move on
        std::unique_ptr<DocLocation> hit(result->next());
        QVERIFY(hit);
        if (found == 0) {
            firstBookmark = hit->bookmark;
            page = hit->page;
            // Queries shorter than three characters, here the part of a word, are exempt from
            // having to appear in the excerpt.
            QVERIFY(hit->text.contains(text, Qt::CaseInsensitive) || text.size() < 3);
        }
        QVERIFY(hit->pos >= 0 && hit->pos <= 1);
        ++found;
    }
    // After the last hit next() returns null, which a caller can rely on besides hasNext().
    QVERIFY(!result->next());
    QCOMPARE(found, hits);
    if (firstPage >= 0)
        QCOMPARE(page, firstPage);
    if (found > 0) {
        // The hit's location shows its text.
        o.view->gotoBookmark(firstBookmark);
        QVERIFY(o.view->pageText(-1, -1).simplified().contains(text.simplified(), Qt::CaseInsensitive));
    }
}

void TestAdobeText::excerpts()
{
    KitTest::Opened o = openLoaded(QStringLiteral("report.pdf"));
    const QString markup = QStringLiteral("<b><i><u>%1</u></i></b>");
    // The document begins with the heading Page 1, while the query is in lower case. The excerpt
    // is expected to frame the words as they were searched for, not as the page spells them.
    std::unique_ptr<QDocView::SearchResult> first(o.view->search(QStringLiteral("page 1"), markup, true));
    std::unique_ptr<DocLocation> hit(first->next());
    QVERIFY(hit);
    // At the very start: no leading dots, the searched text first.
    QVERIFY2(hit->text.startsWith(QStringLiteral("<b><i><u>page 1</u></i></b>")), qPrintable(hit->text));
    QVERIFY(hit->text.endsWith(QStringLiteral("...")));
    // This phrase first occurs on the third page, with text before it, so the excerpt must begin
    // with dots.
    std::unique_ptr<QDocView::SearchResult> later(o.view->search(QStringLiteral("of page 3"), markup, false));
    std::unique_ptr<DocLocation> middle(later->next());
    QVERIFY(middle);
    QVERIFY2(middle->text.startsWith(QStringLiteral("...")), qPrintable(middle->text));
    QVERIFY(middle->text.contains(QStringLiteral("<b><i><u>of page 3</u></i></b>")));
}

// Whole excerpt strings: the blanks next to the hit are the document's, text
// framed in markup is escaped, Chinese lines join without a blank.
void TestAdobeText::excerptStrings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QString>("excerpt");
    const QString b = QStringLiteral("<b>%1</b>");
    // The excerpt reaches back to the start of the page, yet the dots still lead, because the hit
    // itself is not the first text of the document.
    QTest::newRow("word inside a line") << "market.pdf" << "the" << true
        << "...Welcome to " + b.arg(QStringLiteral("the")) + " Ubuntu Packaging Guide...";
    // Up to 50 characters follow the hit, counted before escaping, so &lt; counts as one. Here the
    // 50th is the n of opens, and the word is cut there.
    QTest::newRow("escaped neighbours") << "market.pdf" << "chips" << false
        << "...Fish &amp; " + b.arg(QStringLiteral("chips")) + " cost &lt; 5 euros at the harbour and the market open...";
    // The hit is escaped as well, while the markup around it stays as given. Exactly 50 characters
    // follow, up to the end of the document, and the dots are still added.
    QTest::newRow("escaped hit") << "market.pdf" << "< 5" << false
        << "...Fish &amp; chips cost " + b.arg(QStringLiteral("&lt; 5")) + " euros at the harbour and the market opens at nine...";
    const QString lake = cjkParagraph();
    // From the middle of the 240 characters there is more than enough text on both sides: the
    // excerpt takes characters 70 to 119, the hit at 120 and 121, and 122 to 171. Since each
    // character occurs once, the hit can be nowhere else.
    const int at = 120;
    QTest::newRow("chinese lines") << "lake.epub" << lake.mid(at, 2) << false
        << "..." + lake.mid(at - 50, 50) + b.arg(lake.mid(at, 2)) + lake.mid(at + 2, 50) + "...";
}

void TestAdobeText::excerptStrings()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, wholeWord);
    QFETCH(QString, excerpt);
    KitTest::Opened o = openLoaded(name);
    QCOMPARE(o.lastState(), 2);
    std::unique_ptr<QDocView::SearchResult> result(o.view->search(text, QStringLiteral("<b>%1</b>"), wholeWord));
    std::unique_ptr<DocLocation> hit(result->next());
    QVERIFY(hit);
    QCOMPARE(hit->text, excerpt);
}

void TestAdobeText::contents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("titles");
    // Left empty for the EPUB rows, where the page of a chapter follows from the layout and is not
    // fixed by the document.
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("pdf outline") << "report.pdf" << QStringList {"Start", "Middle", "End"} << QList<int> {0, 2, 4};
    QTest::newRow("epub ncx") << "book.epub" << QStringList {"Chapter 1", "Chapter 2", "Chapter 3"} << QList<int> {};
    QTest::newRow("epub nav") << "book3.epub" << QStringList {"Chapter 1", "Chapter 2", "Chapter 3"} << QList<int> {};
}

void TestAdobeText::contents()
{
    QFETCH(QString, name);
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, pages);
    KitTest::Opened o = openLoaded(name);
    std::unique_ptr<QDocView::TableOfContent> root(o.view->tableOfContents());
    QVERIFY(root);
    QCOMPARE(root->count(), titles.size());
    int lastPage = -1;
    for (int i = 0; i < root->count(); ++i) {
        std::unique_ptr<QDocView::TableOfContent> item(root->child(i));
        QVERIFY(item);
        QCOMPARE(item->title(), titles.at(i));
        std::unique_ptr<DocLocation> loc(item->location());
        QVERIFY(loc);
        QCOMPARE(loc->text, titles.at(i));
        if (!pages.isEmpty())
            QCOMPARE(loc->page, pages.at(i));
        // Each entry must lie on a later page than the one before it; lastPage starts at -1 so
        // that the first may be on page 0.
        QVERIFY(loc->page > lastPage || (i == 0 && loc->page == 0));
        lastPage = loc->page;
        // Following the entry shows its heading.
        o.view->gotoBookmark(loc->bookmark);
        QCOMPARE(o.view->pageNumberForScreen(nullptr), loc->page);
    }
    // An index one past the last child gives null, not a stray entry.
    QVERIFY(!root->child(titles.size()));
}

void TestAdobeText::metadata_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("viaView");
    QTest::newRow("epub, view") << "book.epub" << true;
    QTest::newRow("epub, no view") << "book.epub" << false;
    QTest::newRow("epub 3, no view") << "book3.epub" << false;
    QTest::newRow("pdf, view") << "report.pdf" << true;
    QTest::newRow("pdf, no view") << "report.pdf" << false;
}

// Reads the same descriptive data with a loaded view and through the static readMetaData(), and
// holds both to the same values.
void TestAdobeText::metadata()
{
    QFETCH(QString, name);
    QFETCH(bool, viaView);
    std::unique_ptr<DocMetaData> data;
    if (viaView) {
        KitTest::Opened o = openLoaded(name);
        // The view is destroyed at the end of this block while the data is read further down, so
        // it must not depend on an open document.
        data.reset(o.view->metaData());
    } else {
        data.reset(QDocView::readMetaData(QUrl::fromLocalFile(m_dir.filePath(name)), QString()));
    }
    QVERIFY(data);
    if (name.endsWith(QLatin1String(".epub"))) {
        const BookInfo b;
        QCOMPARE(data->title, b.title);
        QCOMPARE(data->creator, b.creator);
        QCOMPARE(data->subject, b.subject);
        QCOMPARE(data->description, b.description);
        QCOMPARE(data->publisher, b.publisher);
        QCOMPARE(data->contributor, b.contributor);
        // The date is expected as midnight local time and passed through the view's own
        // formatDate(), so the comparison does not hinge on one time zone or date format.
        QCOMPARE(data->date, QDocView::formatDate(QDateTime(QDate(2009, 5, 7), QTime(0, 0), Qt::LocalTime)));
        QCOMPARE(data->type, b.type);
        QCOMPARE(data->identifier, b.identifier);
        QCOMPARE(data->source, b.source);
        QCOMPARE(data->language, b.language);
        QCOMPARE(data->relation, b.relation);
        QCOMPARE(data->coverage, b.coverage);
        QCOMPARE(data->rights, b.rights);
    } else {
        QCOMPARE(data->title, QStringLiteral("Outlined Report"));
        QCOMPARE(data->creator, QStringLiteral("Ada Writer"));
        QCOMPARE(data->subject, QStringLiteral("Testing"));
        QCOMPARE(data->date, QStringLiteral("2009-01-01T19:04:05Z"));
    }
}

// A PDF cut before its cross-reference table is repaired by guessing its
// information dictionary: a guess is not the book's author.
void TestAdobeText::damagedPdfMetadata_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("creator");
    QTest::newRow("intact") << "figure.pdf" << "The Report" << "Ada Writer";
    QTest::newRow("cut") << "figure-cut.pdf" << "" << "";
}

void TestAdobeText::damagedPdfMetadata()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, creator);
    // The guess must be kept out on both ways to the data, the loaded view and the reading without
    // one.
    for (bool viaView : {true, false}) {
        std::unique_ptr<DocMetaData> data;
        if (viaView) {
            KitTest::Opened o = openLoaded(name);
            QCOMPARE(o.lastState(), 2);
            data.reset(o.view->metaData());
        } else {
            data.reset(QDocView::readMetaData(QUrl::fromLocalFile(m_dir.filePath(name)), QString()));
        }
        QVERIFY(data);
        QCOMPARE(data->title, title);
        QCOMPARE(data->creator, creator);
        QVERIFY(!data->date.startsWith(QLatin1String("1999")));
    }
}

void TestAdobeText::pdfDates_data()
{
    QTest::addColumn<QString>("text");
    // An invalid QDateTime marks a string the parser must refuse.
    QTest::addColumn<QDateTime>("when");
    const QDate d(2009, 1, 2);
    const QTime t(3, 4, 5);
    // Without a zone the time is taken as local.
    QTest::newRow("local") << "D:20090102030405" << QDateTime(d, t, Qt::LocalTime);
    QTest::newRow("utc") << "D:20090102030405Z" << QDateTime(d, t, Qt::UTC);
    QTest::newRow("ahead") << "D:20090102030405+08'00'" << QDateTime(QDate(2009, 1, 1), QTime(19, 4, 5), Qt::UTC);
    // A zone behind UTC is added: 03:04:05 plus 5:30 gives 08:34:05 on the same day.
    QTest::newRow("behind") << "D:20090102030405-05'30'" << QDateTime(d, QTime(8, 34, 5), Qt::UTC);
    QTest::newRow("no D:") << "20090102030405" << QDateTime();
    // Twelve digits, the seconds missing; all fourteen are required.
    QTest::newRow("too short") << "D:200901020304" << QDateTime();
    // A zone must have its minutes and both quotes, not the hours alone.
    QTest::newRow("short zone") << "D:20090102030405+08" << QDateTime();
    QTest::newRow("odd zone") << "D:20090102030405x08'00'" << QDateTime();
    QTest::newRow("letters") << "D:2009AB02030405" << QDateTime();
    // All digits are there, but they form no calendar date; this must not roll over into the next
    // year.
    QTest::newRow("month 13") << "D:20091302030405" << QDateTime();
}

void TestAdobeText::pdfDates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, when);
    const QDateTime got = QAdobeDocView::parsePdfDate(text);
    QCOMPARE(got.isValid(), when.isValid());
    // toUTC() brings both sides to one time zone, so the moments are compared and not the zones
    // they are written in. Refused strings have no moment to compare.
    if (when.isValid())
        QCOMPARE(got.toUTC(), when.toUTC());
}

void TestAdobeText::pageText()
{
    KitTest::Opened o = openLoaded(QStringLiteral("report.pdf"));
    const QString first = o.view->pageText(0, 0);
    QVERIFY(first.startsWith(QStringLiteral("Page 1")));
    // The search minds upper and lower case, so Page 2 matches only the heading of the second page
    // and not the ends of its lines.
    QVERIFY(!first.contains(QStringLiteral("Page 2")));
    // The arguments -1, -1 ask for the screen now shown; here it holds the whole first page, so
    // both texts agree.
    QCOMPARE(o.view->pageText(-1, -1), first);
    // A last page of -1 means up to the end of the document.
    const QString all = o.view->pageText(0, -1);
    QVERIFY(all.contains(QStringLiteral("Page 6")));
    QVERIFY(o.view->pageText(2, 3).startsWith(QStringLiteral("Page 3")));
    QVERIFY(!o.view->pageText(2, 3).contains(QStringLiteral("Page 5")));
}

// Marks text by dragging, keeps only the strings, and restores the highlight from them in a new
// view. The same spot is measured in both views, once marked and once before and after
// setHighlights().
void TestAdobeText::highlightSurvivesReopening()
{
    QStringList stored;
    QString words;
    QRect area;
    {
        KitTest::Opened o = openLoaded(QStringLiteral("report.pdf"));
        // The matrix takes page points to view pixels: x * a + e and y * d + f. The lines begin at
        // x 72 and lie 14 points apart from y 72, so 72 + 14 + 6 falls into the second line and 72
        // + 28 + 6 into the third.
        const dpdoc::Matrix m = kit(o)->renderer()->getNavigationMatrix();
        // From the start of the second line to the middle of the third.
        const QPoint from(int(m.e + 73 * m.a), int(m.f + (72 + 14 + 6) * m.d));
        const QPoint to(int(m.e + 200 * m.a), int(m.f + (72 + 28 + 6) * m.d));
        // The first argument is the step of the gesture: 0 for the press, 1 for a move, 2 for the
        // release, 3 to end the selection. The result is the index of the selected highlight, or
        // -1 when none is; a press on unmarked text gives -1, as the highlight only comes with the
        // drag.
        QCOMPARE(o.view->selectText(0, from), -1);
        QCOMPARE(o.view->selectText(1, (from + to) / 2), 0);
        QCOMPARE(o.view->selectText(2, to), 0);
        QCOMPARE(o.view->selectText(3, to), -1);
        QCOMPARE(o.view->highlightCount(), 1);
        stored = o.view->highlights();
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.first().startsWith(QStringLiteral("#HL|")));
        std::unique_ptr<DocLocation> h(o.view->highlight(0));
        QVERIFY(h);
        QCOMPARE(h->bookmark, stored.first());
        words = h->text;
        QVERIFY2(words.startsWith(QStringLiteral("Line 1 of page 1")), qPrintable(words));
        QVERIFY(words.contains(QStringLiteral("Line 2")));
        QVERIFY(!o.view->highlight(1));
        QVERIFY(!o.view->highlight(-1));
        // A strip of 40 by 4 pixels at the start of the marked text. The letters keep their ink,
        // so only a part of its 160 pixels has to be grey.
        area = QRect(from, QSize(40, 4));
        // Finished highlights are painted in the light grey.
        QVERIFY(greyPixels(o.view->grab().toImage(), area, 0xDF) > 20);
    }
    KitTest::Opened o = openLoaded(QStringLiteral("report.pdf"));
    // A new view starts without highlights: they are not kept in the PDF, and whoever uses the
    // view has to store the strings and hand them back.
    QVERIFY(greyPixels(o.view->grab().toImage(), area, 0xDF) < 5);
    o.view->setHighlights(stored);
    QCOMPARE(o.view->highlightCount(), 1);
    std::unique_ptr<DocLocation> h(o.view->highlight(0));
    QCOMPARE(h->text, words);
    // Restoring and reading back must not alter the strings, or they would change each time a book
    // is opened.
    QCOMPARE(o.view->highlights(), stored);
    QVERIFY(greyPixels(o.view->grab().toImage(), area, 0xDF) > 20);
    // Going to the highlight string shows its page.
    QVERIFY(o.view->gotoPage(4));
    // The string of a highlight also serves as a bookmark, leading to the page it is on.
    o.view->gotoBookmark(stored.first());
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 0);
}

void TestAdobeText::tapSelectsHighlight()
{
    KitTest::Opened o = openLoaded(QStringLiteral("report.pdf"));
    const dpdoc::Matrix m = kit(o)->renderer()->getNavigationMatrix();
    // Both points lie in the second line: 92 is 72 + 14 + 6.
    const QPoint a(int(m.e + 73 * m.a), int(m.f + 92 * m.d));
    const QPoint b(int(m.e + 200 * m.a), int(m.f + 92 * m.d));
    o.view->selectText(0, a);
    o.view->selectText(2, b);
    o.view->selectText(3, b);
    const QStringList before = o.view->highlights();
    const QPoint inside((a.x() + b.x()) / 2, a.y());
    QCOMPARE(o.view->highlightAt(inside), 0);
    QCOMPARE(o.view->highlightAt(QPoint(5, 5)), -1);
    // A tap on it selects it without changing it, in the darker grey.
    QCOMPARE(o.view->selectText(0, inside), 0);
    // Press and release at one point with no move between them make a tap; the stored string must
    // stay as it was.
    QCOMPARE(o.view->selectText(2, inside), 0);
    QCOMPARE(o.view->highlights(), before);
    QVERIFY(greyPixels(o.view->grab().toImage(), QRect(a, QSize(30, 3)), 0x8F) > 10);
    QCOMPARE(o.view->selectText(3, inside), -1);
    QVERIFY(greyPixels(o.view->grab().toImage(), QRect(a, QSize(30, 3)), 0xDF) > 10);
    // Dragging from inside replaces it.
    QCOMPARE(o.view->selectText(0, inside), 0);
    // The end of the drag is in the fourth line, 72 + 3 * 14 + 6 = 120. A move after a press
    // inside a highlight marks a new stretch in place of the old one, so the count stays at 1
    // while the string changes.
    QVERIFY(o.view->selectText(1, QPoint(int(m.e + 150 * m.a), int(m.f + 120 * m.d))) >= 0);
    o.view->selectText(3, inside);
    QCOMPARE(o.view->highlightCount(), 1);
    QVERIFY(o.view->highlights() != before);
    // A press on no text changes nothing.
    QCOMPARE(o.view->selectText(0, QPoint(2, 2)), -1);
    o.view->removeHighlight(0);
    QCOMPARE(o.view->highlightCount(), 0);
}

void TestAdobeText::setHighlightsSkipsOthers()
{
    KitTest::Opened o = openLoaded(QStringLiteral("report.pdf"));
    // Only the first string has the mark, a start and an end. The second is a plain location and
    // the third lacks its end; both are passed over without dropping the valid one.
    o.view->setHighlights({QStringLiteral("#HL|page=0;char=5|page=0;char=20"), QStringLiteral("page=0;char=5"),
                           QStringLiteral("#HL|page=0;char=5")});
    QCOMPARE(o.view->highlightCount(), 1);
    o.view->clearHighlights();
    QCOMPARE(o.view->highlightCount(), 0);
}

QTEST_MAIN(TestAdobeText)
#include "tst_adobetext.moc"
