// The web view on generated HTML: pages at screen height, zoom and pan,
// bookmarks, find, and the rules for local documents (no scripts, no
// files outside the document's folder, size limit).
#include "docview/web/qwebdocview.h"
#include "docfixtures.h"
#include "testroot.h"

#include <QResource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

#include <memory>

using namespace DocFixtures;

namespace {
// Each view starts at this size, so a page is 800 pixels high and the expected numbers follow from
// it: page 3, counted from 0, starts at 2400.
const QSize screen(600, 800);
}

// The tests share only the files on disk. Each one opens a view of its own, so scroll position and
// zoom never pass from one test to the next.
class TestWebDocView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test; the remaining slots run in the order declared
    // here.
    void initTestCase();
    void pagesAtScreenHeight();
    void bookmarkLeadsBackToItsPage();
    void zoomAndPan();
    void wordAtPoint();
    void findGivesHitsOnTheirPages();
    void scriptsDoNotRun();
    void onlyLinksInsideTheFolderAreFollowed();
    void pagesInStorageReachTheWholeStorage();
    void searchExcerptIsHitLineAndNext();
    void largeFileIsRefused();

private:
    // Returns null when the page is refused or does not load in time, so callers check the pointer
    // before using it.
    std::unique_ptr<QWebDocView> open(const QString &path, const QString &bookmark = QString());
    // The documents sit one folder below the temporary directory. That leaves room for a file that
    // exists and is reachable by "../" but lies outside the document's folder.
    QString book(const QString &name) const { return dir.filePath(QStringLiteral("book/") + name); }
    static int scrollY(QWebDocView &v) { return v.page()->mainFrame()->scrollPosition().y(); }
    static int contentHeight(QWebDocView &v) { return v.page()->mainFrame()->contentsSize().height(); }

    QTemporaryDir dir;
    TestRoot root;
};

void TestWebDocView::initTestCase()
{
    QVERIFY(dir.isValid());
    // The storage folders exist before the device looks them up.
    QVERIFY(root.writeFile(QStringLiteral("/home/books/.keep"), QByteArray()));
    QVERIFY(root.writeFile(QStringLiteral("/mnt/mmc/.keep"), QByteArray()));
    QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));

    QString needles;
    // Every 15th of the 120 paragraphs gets two needles, one in lower case and one capitalised: 8
    // paragraphs, 16 spans. findGivesHitsOnTheirPages() counts on that number.
    for (int i = 1; i <= 120; ++i) {
        needles += QStringLiteral("<p>Paragraph %1 of the long page with some words to fill the line.").arg(i);
        if (i % 15 == 0)
            needles += QStringLiteral(" A <span class=\"n\">needle</span> here and a <span class=\"n\">Needle</span> there.");
        needles += QStringLiteral("</p>\n");
    }
    QVERIFY(writeFile(book(QStringLiteral("long.html")), htmlPage(QStringLiteral("Long page"), needles)));
    // The fixed 1500 pixel block is wider than the 600 pixel view. zoomAndPan() needs this for a
    // fit factor below 1 and for a pan range of more than one screen width.
    QVERIFY(writeFile(book(QStringLiteral("wide.html")),
                      longHtmlPage(60, QStringLiteral("<div style=\"width:1500px\">wide</div>"))));
    // If the script ran, it would leave two traces, a changed title and an extra paragraph. The
    // escaped em tags show as literal text on the page, which is what the excerpt check at the end
    // of scriptsDoNotRun() needs.
    QVERIFY(writeFile(book(QStringLiteral("script.html")),
                      htmlPage(QStringLiteral("Quiet"),
                               QStringLiteral("<p>Code &lt;em&gt;marker&lt;/em&gt; here</p>"
                                              "<p>Before</p><script>document.title='ran';"
                                              "document.write('<p id=\"x\">scripted</p>');</script><p>After</p>"))));
    // One target inside the folder, one outside it and one on the web, plus a frame for each of
    // the two local cases. The web host has a reserved name that does not resolve, so no real
    // server can be reached.
    QVERIFY(writeFile(book(QStringLiteral("links.html")),
                      htmlPage(QStringLiteral("Links"),
                               QStringLiteral("<p><a id=\"in\" href=\"b.html\">inside link</a></p>"
                                              "<p><a id=\"out\" href=\"../outside.html\">outside link</a></p>"
                                              "<p><a id=\"web\" href=\"http://example.invalid/\">web link</a></p>"
                                              "<iframe id=\"fin\" src=\"inside.html\"></iframe>"
                                              "<iframe id=\"fout\" src=\"../outside.html\"></iframe>"))));
    QVERIFY(writeFile(book(QStringLiteral("b.html")), htmlPage(QStringLiteral("Page B"), QStringLiteral("<p>B</p>"))));
    QVERIFY(writeFile(book(QStringLiteral("inside.html")),
                      htmlPage(QStringLiteral("Inside"), QStringLiteral("<p>INSIDE CONTENT</p>"))));
    // This file really exists beside the book folder. When its text does not appear, the rule has
    // kept it out, not a missing file.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("outside.html")),
                      htmlPage(QStringLiteral("Outside"), QStringLiteral("<p>OUTSIDE SECRET</p>"))));
}

// Gives a view with the page fully loaded, or null. The bookmark is requested right after
// setUrl(), before the event loop has run here, which covers the case of a location that has to
// wait for its page.
std::unique_ptr<QWebDocView> TestWebDocView::open(const QString &path, const QString &bookmark)
{
    auto view = std::make_unique<QWebDocView>();
    view->resize(screen);
    view->show();
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    view->setUrl(QUrl::fromLocalFile(path));
    if (!bookmark.isEmpty())
        view->gotoBookmark(bookmark);   // asked for while the page still loads
    // State 1 is loading, 2 loaded and 3 refused. Waiting for 2 or more ends at once on a refusal
    // instead of using up the ten seconds; the second comparison then tells the two outcomes
    // apart.
    if (!QTest::qWaitFor([&] { return view->loadState() >= 2; }, 10000) || view->loadState() != 2)
        return nullptr;
    return view;
}

void TestWebDocView::pagesAtScreenHeight()
{
    auto view = open(book(QStringLiteral("long.html")));
    QVERIFY(view);
    QCOMPARE(view->type(), QStringLiteral("web"));
    QCOMPARE(view->title(), QStringLiteral("Long page"));
    QCOMPARE(view->pageMode(), 3);
    QVERIFY(!view->setPageMode(0));
    const int h = screen.height();
    const int c = contentHeight(*view);
    // More than three screens of content means at least four pages, so page 1 is not the last one
    // and its scroll position is exactly one screen height.
    QVERIFY(c > 3 * h);
    // Rounds up, so a partly filled last page counts. With a content height of 2500 this is (2500
    // + 799) / 800 = 4 pages, numbered 0 to 3.
    const int count = (c + h - 1) / h;
    QCOMPARE(view->pageCount(), count);
    QCOMPARE(view->pageNumberForScreen(nullptr), 0);
    QVERIFY(!view->previousScreen());

    QSignalSpy numbers(view.get(), &QDocView::pageNumberChanged);
    QVERIFY(view->nextScreen());
    QCOMPARE(scrollY(*view), h);
    // Starts at a value that is no page number, so the comparison below shows that the call wrote
    // to it.
    int last = -1;
    QCOMPARE(view->pageNumberForScreen(&last), 1);
    QCOMPARE(last, 1);
    // In the signal, argument 0 is the page now shown and argument 2 the page count.
    QCOMPARE(numbers.last().at(0).toInt(), 1);
    QCOMPARE(numbers.last().at(2).toInt(), count);

    // The last page shows the bottom of the content, wherever that starts.
    while (view->nextScreen()) {
    }
    // With a content height of 2500 the last scroll position is 1700, not 3 * 800 = 2400. Dividing
    // 1700 by 800 would give page 2, yet the view has to report page 3 when it stands at the
    // bottom.
    QCOMPARE(view->pageNumberForScreen(nullptr), count - 1);
    QCOMPARE(scrollY(*view), c - h);
    QVERIFY(view->previousScreen());
    QCOMPARE(view->pageNumberForScreen(nullptr), count - 2);
    QVERIFY(!view->gotoPage(-1));
    QVERIFY(!view->gotoPage(count + 1));

    double start = 0, end = 0;
    // Positions are fractions of the content height. For a height of 2500, page 1 covers 800 to
    // 1600, which gives 0.32 and 0.64.
    view->gotoPage(1);
    view->positionForScreen(&start, &end);
    QCOMPARE(start, double(h) / c);
    QCOMPARE(end, double(2 * h) / c);
    // The range 0 to -1 stands for the whole document, so the last paragraph must be in it. The
    // range 2 to 3 gives an empty string although both pages exist.
    QVERIFY(view->pageText(0, -1).contains(QStringLiteral("Paragraph 120 ")));
    QCOMPARE(view->pageText(2, 3), QString());
}

void TestWebDocView::bookmarkLeadsBackToItsPage()
{
    QString saved;
    {
        auto view = open(book(QStringLiteral("long.html")));
        QVERIFY(view);
        QVERIFY(view->gotoPage(3));
        // The caller owns the location that bookmark() returns.
        std::unique_ptr<DocLocation> mark(view->bookmark());
        QCOMPARE(mark->page, 3);
        QCOMPARE(mark->pos, double(3 * screen.height()) / contentHeight(*view));
        QVERIFY(mark->bookmark.startsWith(QLatin1String("pos=")));
        QVERIFY(mark->text.contains(QStringLiteral("Paragraph")));
        // Only this string outlives the first view. The second view gets nothing else, so the
        // string alone has to be enough to find the place again.
        saved = mark->bookmark;
        // Selecting the excerpt leaves no selection and does not move.
        QCOMPARE(view->page()->selectedText(), QString());
        QCOMPARE(view->pageNumberForScreen(nullptr), 3);

        // Moves away first; otherwise the view would already be on page 3 and the check would
        // prove nothing.
        view->gotoPage(0);
        view->gotoBookmark(saved);
        QCOMPARE(view->pageNumberForScreen(nullptr), 3);
    }
    // Reopened: the location is asked for before the page has loaded.
    auto view = open(book(QStringLiteral("long.html")), saved);
    // open() returns once the page is loaded, so the early request must have been kept and carried
    // out by then.
    QVERIFY(view);
    QCOMPARE(view->pageNumberForScreen(nullptr), 3);
}

// setScaleFactor() both zooms and pans: the factor comes first, then the horizontal and vertical
// steps as fractions of the view's size. Repeating the current factor makes the call a plain pan.
void TestWebDocView::zoomAndPan()
{
    auto view = open(book(QStringLiteral("wide.html")));
    QVERIFY(view);
    QWebFrame *frame = view->page()->mainFrame();
    QSignalSpy scales(view.get(), &QDocView::scaleFactorChanged);
    const int pagesBefore = view->pageCount();
    // Mode 1 is the natural size with factor 1.0. Mode 3 fits the width: content 1500 wide would
    // give 600 / 1500 = 0.4. Setting a factor by hand switches the mode to 0.
    QCOMPARE(view->autoFitMode(), 1);
    QCOMPARE(view->fitScaleFactor(1), 1.0);
    QCOMPARE(view->fitScaleFactor(3), double(screen.width()) / frame->contentsSize().width());

    QVERIFY(view->setScaleFactor(2.0, 0, 0));
    QCOMPARE(view->scaleFactor(), 2.0);
    QCOMPARE(view->autoFitMode(), 0);
    QCOMPARE(scales.count(), 1);
    QCOMPARE(scales.last().at(0).toDouble(), 2.0);
    QVERIFY(view->pageCount() > pagesBefore);

    // Panning right by 0.9 of the view's width, up to the right edge.
    const int maxX = frame->contentsSize().width() - screen.width();
    // With more than a screen width of room, the first pan cannot be cut short by the edge, so
    // exactly 0.9 * 600 = 540 can be expected.
    QVERIFY(maxX > screen.width());
    QVERIFY(view->setScaleFactor(2.0, 0.9, 0));
    QCOMPARE(frame->scrollPosition().x(), 540);
    // Each call moves 540 pixels until the edge limits it. A range of 1300 would be covered by
    // stops at 540, 1080 and 1300.
    while (frame->scrollPosition().x() < maxX)
        QVERIFY(view->setScaleFactor(2.0, 0.9, 0));
    QCOMPARE(frame->scrollPosition().x(), maxX);
    QVERIFY(view->setScaleFactor(2.0, 0.9, 0));    // at the edge, dy 0: true
    QVERIFY(!view->setScaleFactor(2.0, 0.9, 0.5));  // nothing moved, dy asked
    QCOMPARE(frame->scrollPosition().x(), maxX);
    // Still the one signal from the zoom itself: pans at an unchanged factor do not report a scale
    // change.
    QCOMPARE(scales.count(), 1);

    // A resize returns to the natural size without a signal.
    view->resize(screen.width(), screen.height() - 100);
    QCOMPARE(view->scaleFactor(), 1.0);
    QCOMPARE(scales.count(), 1);
}

void TestWebDocView::wordAtPoint()
{
    auto view = open(book(QStringLiteral("links.html")));
    QVERIFY(view);
    QWebFrame *frame = view->page()->mainFrame();
    // On a link: the link's text.
    const QRect link = frame->findFirstElement(QStringLiteral("#in")).geometry();
    QCOMPARE(view->wordAt(link.center()), QStringLiteral("inside link"));
    // Asking for the word on a link must not follow the link.
    QCOMPARE(view->url().fileName(), QStringLiteral("links.html"));

    auto prose = open(book(QStringLiteral("long.html")));
    QVERIFY(prose);
    const QRect first = prose->page()->mainFrame()->findFirstElement(QStringLiteral("p")).geometry();
    // Twelve pixels in from the paragraph's left edge falls within its first word. The next check
    // makes sure that finding the word leaves no selection behind.
    QCOMPARE(prose->wordAt(QPoint(first.left() + 12, first.center().y())), QStringLiteral("Paragraph"));
    QCOMPARE(prose->page()->selectedText(), QString());
}

void TestWebDocView::findGivesHitsOnTheirPages()
{
    auto view = open(book(QStringLiteral("long.html")));
    QVERIFY(view);
    // Begins away from the top, so that the check after the search can tell a restored position
    // (800) from a page that was reset to 0.
    view->gotoPage(1);
    QWebFrame *frame = view->page()->mainFrame();
    const QWebElementCollection spans = frame->findAllElements(QStringLiteral("span.n"));
    QCOMPARE(spans.count(), 16);
    const int h = screen.height();
    {
        std::unique_ptr<QDocView::SearchResult> result(
            view->search(QStringLiteral("needle"), QStringLiteral("<b>%1</b>"), false));
        int n = 0;
        // Hits are expected in document order: hit n is compared with span n. Passing false as the
        // last argument of search() lets "Needle" match as well as "needle".
        while (result->hasNext()) {
            std::unique_ptr<DocLocation> hit(result->next());
            QVERIFY(hit);
            // Must stand before spans.at(n), which would otherwise be asked for an index past the
            // end if there were too many hits.
            QVERIFY2(n < spans.count(), "more hits than needles");
            QVERIFY(hit->text.startsWith(QLatin1String("...")));
            QVERIFY(hit->text.endsWith(QLatin1String("...")));
            QVERIFY2(hit->text.contains(QStringLiteral("<b>needle</b>")), qPrintable(hit->text));
            // The hit's page is the screen on which the needle stands.
            const QRect r = spans.at(n).geometry();
            // A needle whose top is at 1700 belongs to page 1700 / 800 = 2. This is plain
            // division, unlike the page number reported for a view at the bottom.
            const int top = qMax(0, r.top());
            QCOMPARE(hit->page, top / h);
            ++n;
        }
        QCOMPARE(n, spans.count());
        QCOMPARE(result->next(), nullptr);
    }
    // The page is as it was: not editable, at its old place.
    QVERIFY(!view->page()->isContentEditable());
    QCOMPARE(scrollY(*view), h);

    // Searching for nothing still yields a result object, one without hits, so callers can use it
    // without a null check.
    std::unique_ptr<QDocView::SearchResult> none(view->search(QString(), QString(), false));
    QVERIFY(!none->hasNext());
}

void TestWebDocView::scriptsDoNotRun()
{
    auto view = open(book(QStringLiteral("script.html")));
    QVERIFY(view);
    QCOMPARE(view->title(), QStringLiteral("Quiet"));
    const QString text = view->pageText(0, -1);
    QVERIFY(text.contains(QStringLiteral("Before")));
    QVERIFY(text.contains(QStringLiteral("After")));
    QVERIFY(!text.contains(QStringLiteral("scripted")));

    // Page text that looks like markup stays text in the framed excerpt.
    std::unique_ptr<QDocView::SearchResult> result(view->search(QStringLiteral("marker"), QStringLiteral("<b>%1</b>"), false));
    std::unique_ptr<DocLocation> hit(result->next());
    QVERIFY(hit);
    // The excerpt is markup: the page's own text is escaped and only the frame around the hit is
    // real. Without the escaping, text from a page could act as tags wherever the excerpt is
    // shown.
    QVERIFY2(hit->text.contains(QStringLiteral("&lt;em&gt;<b>marker</b>&lt;/em&gt;")), qPrintable(hit->text));
    QVERIFY(!hit->text.contains(QStringLiteral("<em>")));
}

void TestWebDocView::onlyLinksInsideTheFolderAreFollowed()
{
    auto view = open(book(QStringLiteral("links.html")));
    QVERIFY(view);
    QWebFrame *frame = view->page()->mainFrame();

    // Embedded pages: the one inside the folder loads, the other does not.
    QString embedded;
    // The texts of both frames are joined, so the checks do not depend on the order of the frames
    // or on what a blocked frame holds.
    for (QWebFrame *child : frame->childFrames())
        embedded += child->toPlainText();
    QVERIFY(embedded.contains(QStringLiteral("INSIDE CONTENT")));
    QVERIFY(!embedded.contains(QStringLiteral("OUTSIDE SECRET")));

    // Created after the first load has ended, so it counts only what the taps cause.
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    const QUrl start = view->url();
    // Sends a real mouse click to the middle of the link, so the view's own input handling is part
    // of the test.
    const auto tap = [&](const QString &id) {
        const QWebElement link = frame->findFirstElement(QStringLiteral("#") + id);
        QVERIFY(!link.isNull());
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, link.geometry().center());
    };
    tap(QStringLiteral("out"));
    tap(QStringLiteral("web"));
    // A navigation that must not happen gives no event to wait for. The pause leaves time for a
    // wrong one to show up in the signal count.
    QTest::qWait(200);
    QCOMPARE(states.count(), 0);
    QCOMPARE(view->url(), start);

    tap(QStringLiteral("in"));
    QTRY_COMPARE(view->loadState(), 2);
    // The state may still be 2 from the old page when the line above looks at it. Two signals,
    // loading and then loaded, show that the new page has really arrived.
    QTRY_VERIFY(states.count() >= 2);
    QCOMPARE(states.first().at(0).toInt(), 1);
    QCOMPARE(view->url().fileName(), QStringLiteral("b.html"));
    QCOMPARE(view->title(), QStringLiteral("Page B"));
}

// A page in the books folder or on the card reaches everything in that
// storage ("../" included), and nothing outside it.
void TestWebDocView::pagesInStorageReachTheWholeStorage()
{
    QVERIFY(root.isValid());
    // The "../" frame and link stay within the page's own storage; %1 takes a file outside it,
    // filled in separately for each page below.
    const QString frames = QStringLiteral("<iframe id=\"up\" src=\"../shared/inside.html\"></iframe>"
                                          "<iframe id=\"other\" src=\"%1\"></iframe>"
                                          "<p><a id=\"uplink\" href=\"../shared/inside.html\">up</a></p>");
    const QByteArray inside = htmlPage(QStringLiteral("Inside"), QStringLiteral("<p>STORAGE CONTENT</p>"));
    const QByteArray secret = htmlPage(QStringLiteral("Outside"), QStringLiteral("<p>OUTSIDE SECRET</p>"));
    QVERIFY(root.writeFile(QStringLiteral("/home/books/shared/inside.html"), inside));
    QVERIFY(root.writeFile(QStringLiteral("/mnt/mmc/shared/inside.html"), inside));
    // Lies beside the books folder, not in it, so the page on the card is tested against a file
    // just outside the other storage.
    QVERIFY(root.writeFile(QStringLiteral("/home/secret.html"), secret));
    QVERIFY(root.writeFile(QStringLiteral("/mnt/mmc/card.html"), secret));
    QVERIFY(root.writeFile(QStringLiteral("/home/books/docs/page.html"),
                           htmlPage(QStringLiteral("Docs"), frames.arg(QUrl::fromLocalFile(root.host(QStringLiteral("/mnt/mmc/card.html"))).toString()))));
    QVERIFY(root.writeFile(QStringLiteral("/mnt/mmc/docs/page.html"),
                           htmlPage(QStringLiteral("Docs"), frames.arg(QUrl::fromLocalFile(root.host(QStringLiteral("/home/secret.html"))).toString()))));

    for (const QString &page : {QStringLiteral("/home/books/docs/page.html"), QStringLiteral("/mnt/mmc/docs/page.html")}) {
        auto view = open(root.host(page));
        QVERIFY2(view, qPrintable(page));
        QString embedded;
        for (QWebFrame *child : view->page()->mainFrame()->childFrames())
            embedded += child->toPlainText();
        QVERIFY2(embedded.contains(QStringLiteral("STORAGE CONTENT")), qPrintable(page));
        QVERIFY2(!embedded.contains(QStringLiteral("OUTSIDE SECRET")), qPrintable(page));

        const QWebElement link = view->page()->mainFrame()->findFirstElement(QStringLiteral("#uplink"));
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, link.geometry().center());
        // The title is waited for first, because the load state is still 2 from the old page right
        // after the click and would pass too early.
        QTRY_COMPARE(view->title(), QStringLiteral("Inside"));
        QTRY_COMPARE(view->loadState(), 2);
    }
}

// A hit's excerpt is its line from the start and the line after it,
// framed in "...".
void TestWebDocView::searchExcerptIsHitLineAndNext()
{
    const QString path = book(QStringLiteral("excerpt.html"));
    // Four lines, with the hit in the second: the excerpt has to leave out both the line before
    // the hit and the second line after it.
    QVERIFY(writeFile(path, htmlPage(QStringLiteral("Excerpt"),
                                     QStringLiteral("<p>Line before the hit</p><p>Start of the needle line</p>"
                                                    "<p>Following line</p><p>Line after that</p>"))));
    auto view = open(path);
    QVERIFY(view);
    std::unique_ptr<QDocView::SearchResult> result(view->search(QStringLiteral("needle"), QString(), false));
    std::unique_ptr<DocLocation> hit(result->next());
    QVERIFY(hit);
    // The two lines are joined by one space, and with no frame given the hit stands unmarked.
    QCOMPARE(hit->text, QStringLiteral("...Start of the needle line Following line..."));
    QCOMPARE(result->next(), nullptr);
}

void TestWebDocView::largeFileIsRefused()
{
    QByteArray big = longHtmlPage(1);
    // Pads a valid page with blanks to exactly the limit. A file of that size is already refused,
    // and its size is the only reason.
    big.append(QByteArray(int(QWebDocView::MaxFileSize) - big.size(), ' '));
    QCOMPARE(big.size(), int(QWebDocView::MaxFileSize));
    const QString path = book(QStringLiteral("big.html"));
    QVERIFY(writeFile(path, big));

    // open() is not used here: it returns null for a refused page, while this test needs the view
    // and its signals.
    QWebDocView view;
    view.resize(screen);
    view.show();
    QSignalSpy states(&view, &QDocView::stateChanged);
    view.setUrl(QUrl::fromLocalFile(path));
    // Counted before the event loop runs again, so both signals, loading and refused, must come
    // from within setUrl().
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.at(0).at(0).toInt(), 1);
    QCOMPARE(states.at(1).at(0).toInt(), 3);
    QTest::qWait(200);
    QCOMPARE(states.count(), 2);   // the cleared page reports nothing more
    QCOMPARE(view.loadState(), 3);
}

QTEST_MAIN(TestWebDocView)
#include "tst_webdocview.moc"
