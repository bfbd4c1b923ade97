// The kit view over the MuPDF kit: opening generated documents of every kit
// type, the load states and errors of damaged ones, the password prompt,
// titles and the vertical-text switch.
#include "docview/kit/qadobedocview.h"
#include "docview/kit/mupdfkit.h"
#include "docview/mupdf/mupdfcore.h"
#include "kitfixtures.h"
#include "kittestsupport.h"

#include <QResource>
#include <QTemporaryDir>
#include <QtTest>

using namespace KitFixtures;

// Runs under Qt Test: initTestCase() writes each input into one temporary directory, and the slots
// open those files by name through KitTest::open(), wait until KitTest::finished() holds and then
// compare what the view reports or paints. A slot ending in _data supplies the rows for the slot
// of the same name. Load states are compared as plain numbers: 1 while loading, 2 for loaded, 3
// for failed. The expected titles, page counts and failures belong to the files written at the
// start, so a changed fixture there has to be matched in the rows and checks that use it.
class TestAdobeDocView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void open_data();
    void open();
    void refusedTypes_data();
    void refusedTypes();
    void password_data();
    void password();
    void viewGoesDuringPrompt();
    void title_data();
    void title();
    void vertical_data();
    void vertical();
    void failurePainted();
    void brokenPagePainted();
    void layoutServesEvents_data();
    void layoutServesEvents();

private:
    QString write(const QString &name, const QByteArray &data);
    // The directory and its files are removed when the test object is destroyed, so paths into it
    // hold for all slots.
    QTemporaryDir m_dir;
    // Kept because truncated.pdf is cut from the same bytes that report.pdf holds whole.
    QByteArray m_plainPdf;
};

// Returns the full path, or an empty string when the file cannot be opened for writing. An
// existing file of that name is replaced. The local QFile closes when it goes out of scope, so the
// data is on disk before a test opens the path.
QString TestAdobeDocView::write(const QString &name, const QByteArray &data)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(data);
    return path;
}

void TestAdobeDocView::initTestCase()
{
    QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));
    QVERIFY(m_dir.isValid());
    // When a check fails in initTestCase(), Qt Test runs none of the test slots, so they can rely
    // on the directory and the initialised view.
    QVERIFY(QDocView::init());

    // The title is what title() expects for report.pdf. The untitled.pdf below is written without
    // one, so there the file name is expected.
    PdfOptions info;
    info.title = QStringLiteral("Outlined Report");
    info.author = QStringLiteral("Ada Writer");
    info.outline = {{QStringLiteral("Start"), 0}, {QStringLiteral("Middle"), 2}, {QStringLiteral("End"), 4}};
    m_plainPdf = pdf(pdfPages(5), info);
    write(QStringLiteral("report.pdf"), m_plainPdf);
    // "right" is the password that password() enters, and the three pages are what it counts after
    // a successful opening.
    write(QStringLiteral("secret.pdf"), encryptedPdf(pdf(pdfPages(3)), "right", "owner"));
    // Only the cross-reference table is damaged; the document is expected to open all the same,
    // unlike the one cut short below.
    PdfOptions damaged;
    damaged.damageXref = true;
    write(QStringLiteral("repaired.pdf"), pdf(pdfPages(3), damaged));
    write(QStringLiteral("truncated.pdf"), m_plainPdf.left(120));
    write(QStringLiteral("book2.epub"), epub2(chapters(3, 200)));
    // Twelve chapters give layoutServesEvents() enough steps: it wants at least 10 turns of the
    // event loop and more than 12 pages.
    write(QStringLiteral("chapters.epub"), epub2(chapters(12, 300)));
    write(QStringLiteral("book3.epub"), epub3(chapters(3, 200)));
    write(QStringLiteral("broken.epub"), epubWithBrokenReferences(chapters(2, 100)));
    // No zip archive at all, only the name of a book. failurePainted() uses it as well, because it
    // has to fail.
    write(QStringLiteral("garbage.epub"), QByteArray(4000, 'x'));
    // A zip archive keeps its directory at the end, so the first 300 bytes alone have lost it.
    write(QStringLiteral("cut.epub"), epub2(chapters(2, 100)).left(300));
    write(QStringLiteral("comic.cbz"), cbz(3));
    // Deflated packages; one whose chapter inflates beyond what a book may
    // hold, and a page of markup of that size.
    write(QStringLiteral("deflated.epub"), epubWithHugeChapter(64 * 1024));
    write(QStringLiteral("fragments.epub"), epubWithFragmentLinks(chapters(2, 100)));
    // 9 * 1024 * 1024 is 9437184 bytes, against 65536 in deflated.epub. The same fixture makes
    // both, so the row that opens and the row that fails differ in size alone.
    write(QStringLiteral("huge.epub"), epubWithHugeChapter(9 * 1024 * 1024));
    {
        QByteArray page = "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>\n";
        // Stops at the first size that reaches 9 MiB, so it overshoots by less than one paragraph.
        // The closing tags added afterwards keep the page complete, which leaves its size as the
        // reason to refuse it.
        while (page.size() < 9 * 1024 * 1024)
            page += "<p>All work and no play makes a dull page.</p>\n";
        write(QStringLiteral("huge.xhtml"), page + "</body></html>\n");
    }
    // Markup that makes MuPDF's HTML5 parser crash (an empty end tag
    // before an unknown tag), in a package and alone; an XPS page whose path
    // data MuPDF would read without end.
    {
        // The rows for both forms expect state 2: such a book has to load, not merely fail without
        // a crash.
        const QByteArray chapter = "<html><body><p>First words</p></><x>trapped words</x></body></html>";
        const QByteArray opf = "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
                               "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Trap</dc:title></metadata>"
                               "<manifest><item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
                               "<spine><itemref idref=\"c1\"/></spine></package>";
        const QByteArray container = "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
                                     "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                                     "<rootfile full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/>"
                                     "</rootfiles></container>";
        // The names form a chain: container.xml points to content.opf, and its manifest points to
        // ch1.xhtml. Renaming an entry means changing the string that refers to it too. The
        // mimetype entry is listed first, as the EPUB container format asks.
        write(QStringLiteral("endtag.epub"), zipArchive({{"mimetype", "application/epub+zip"},
                                                         {"META-INF/container.xml", container},
                                                         {"content.opf", opf},
                                                         {"ch1.xhtml", chapter}}));
        write(QStringLiteral("endtag.xhtml"), chapter);
        // A line command takes pairs of coordinates; here the data ends after the first number of
        // the pair.
        write(QStringLiteral("endless.xps"), xps("M 0 0 L 10"));
    }
    // Chapters nested deeper than MuPDF's recursion takes, and one nested
    // as deep as a book may be.
    write(QStringLiteral("deepdiv.epub"), epubWithNestedChapter(12000, "div"));
    // The same depth with an inline element instead of a block; both rows expect the book to be
    // refused.
    write(QStringLiteral("deepspan.epub"), epubWithNestedChapter(12000, "span"));
    write(QStringLiteral("deep.xhtml"), nestedChapter(12000));
    // Derived from the constant, so this book stays just inside the bound when the bound is
    // changed. The fixed 12000 above has to stay beyond it for those rows to fail.
    write(QStringLiteral("nested.epub"), epubWithNestedChapter(mk_max_markup_depth - 10));
    // With false the loop comes after the first page and the document opens with two pages, the
    // second of which cannot be loaded. With true it comes before the first page and opening
    // fails.
    write(QStringLiteral("loop.pdf"), pdfWithPageTreeLoop(false));
    write(QStringLiteral("loopfirst.pdf"), pdfWithPageTreeLoop(true));
    write(QStringLiteral("picture.svg"), svg());
    write(QStringLiteral("untitled.pdf"), pdf(pdfPages(2)));
    // The content is ordinary; only the .V. or .v. in these two names is meant to switch to
    // vertical text, so the case of the letter matters here.
    write(QStringLiteral("tale.V.epub"), epub2(chapters(1, 50)));
    write(QStringLiteral("tale.v.pdf"), pdf(pdfPages(1)));
}

// The state column holds the final state, 2 or 3. The reflowable column is compared only in rows
// that end in state 2; in the failing rows its false is just a filler.
void TestAdobeDocView::open_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("reflowable");

    QTest::newRow("pdf") << "report.pdf" << "" << 2 << false;
    QTest::newRow("pdf with a damaged table") << "repaired.pdf" << "" << 2 << false;
    QTest::newRow("epub 2") << "book2.epub" << "" << 2 << true;
    QTest::newRow("epub 3") << "book3.epub" << "" << 2 << true;
    QTest::newRow("epub with broken references") << "broken.epub" << "" << 2 << true;
    QTest::newRow("comic book") << "comic.cbz" << "application/x-cbz" << 2 << false;
    QTest::newRow("svg") << "picture.svg" << "" << 2 << false;
    QTest::newRow("truncated pdf") << "truncated.pdf" << "" << 3 << false;
    QTest::newRow("garbage epub") << "garbage.epub" << "" << 3 << false;
    QTest::newRow("cut epub") << "cut.epub" << "" << 3 << false;
    // No such file is written by initTestCase(), so the path leads nowhere.
    QTest::newRow("missing file") << "none.pdf" << "" << 3 << false;
    QTest::newRow("deflated epub") << "deflated.epub" << "" << 2 << true;
    QTest::newRow("epub with places in its spine links") << "fragments.epub" << "" << 2 << true;
    QTest::newRow("epub with a chapter too large") << "huge.epub" << "" << 3 << false;
    QTest::newRow("xhtml too large") << "huge.xhtml" << "application/xhtml+xml" << 3 << false;
    QTest::newRow("epub with an empty end tag before a tag") << "endtag.epub" << "" << 2 << true;
    QTest::newRow("xhtml with an empty end tag before a tag") << "endtag.xhtml" << "application/xhtml+xml" << 2 << true;
    QTest::newRow("epub nested too deep (div)") << "deepdiv.epub" << "" << 3 << false;
    QTest::newRow("epub nested too deep (span)") << "deepspan.epub" << "" << 3 << false;
    QTest::newRow("xhtml nested too deep") << "deep.xhtml" << "application/xhtml+xml" << 3 << false;
    QTest::newRow("epub nested within the bound") << "nested.epub" << "" << 2 << true;
    // Opening needs only the first page here; what the unreachable second page shows is checked in
    // brokenPagePainted().
    QTest::newRow("pdf whose page tree loops after its first page") << "loop.pdf" << "" << 2 << false;
    QTest::newRow("pdf whose page tree loops before its first page") << "loopfirst.pdf" << "" << 3 << false;
    QTest::newRow("xps whose path data never ends") << "endless.xps" << "application/vnd.ms-xpsdocument" << 3 << false;
}

// Opens one file, lets the event loop run until loading has ended, then checks the final state
// together with the states and error reports gathered on the way.
void TestAdobeDocView::open()
{
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QFETCH(int, state);
    QFETCH(bool, reflowable);

    KitTest::Opened o = KitTest::open(m_dir.filePath(name), mime);
    // A view is expected even for a damaged or missing file: the failure arrives later through
    // states and errors, not as a null view.
    QVERIFY(o.view);
    QCOMPARE(o.view->type(), QStringLiteral("adobe"));
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 20000);
    QCOMPARE(o.lastState(), state);
    if (state == 2) {
        // The whole list is compared, so a state reported twice or a failure before the success
        // would be noticed.
        QCOMPARE(o.stateList(), (QList<int>{1, 2}));
        QVERIFY(o.view->pageCount() > 0);
        QCOMPARE(o.view->isReflowable(), reflowable);
        // A loaded document may have reports as long as none is fatal. Argument 0 is the text,
        // shown if the check fails, and argument 1 is the fatal flag.
        for (const auto &args : *o.errors)
            QVERIFY2(!args.at(1).toBool(), qPrintable(args.at(0).toString()));
        // The static cast rests on the comparison of type() above.
        QCOMPARE(static_cast<QAdobeDocView *>(o.view.get())->isFailed(), false);
    } else {
        // Loaded never; a fatal report with the failure.
        QVERIFY(!o.stateList().contains(2));
        // Guards the last() call below, which must not be used on an empty list. Only the last
        // report has to be fatal; earlier ones may be warnings.
        QVERIFY(o.errors->size() >= 1);
        QVERIFY(o.errors->last().at(1).toBool());
        QVERIFY(static_cast<QAdobeDocView *>(o.view.get())->isFailed());
    }
}

void TestAdobeDocView::refusedTypes_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<bool>("made");
    QTest::newRow("pdf") << "application/pdf" << true;
    QTest::newRow("epub") << "application/epub+zip" << true;
    QTest::newRow("xhtml") << "application/xhtml+xml" << true;
    QTest::newRow("svg") << "image/svg+xml" << true;
    QTest::newRow("xps") << "application/vnd.ms-xpsdocument" << true;
    QTest::newRow("psf") << "application/psf" << false;
    QTest::newRow("odt") << "application/vnd.oasis.opendocument.text" << false;
    QTest::newRow("dtbook") << "application/x-dtbook+xml" << false;
    QTest::newRow("opf") << "text/x-oeb1-document" << false;
    // A bare zip type is refused although EPUB and CBZ files are zip archives themselves.
    QTest::newRow("unknown") << "application/zip" << false;
}

// Asks only whether a view is made for the type; no document is opened. A refused type shows as a
// null pointer, and a view that was made is deleted by the unique_ptr.
void TestAdobeDocView::refusedTypes()
{
    QFETCH(QString, mime);
    QFETCH(bool, made);
    std::unique_ptr<QDocView> view(QAdobeDocView::createView(mime, nullptr));
    QCOMPARE(bool(view), made);
}

// In each row the number of prompts equals the number of answers. A wrong password adds a plain
// report and a new prompt, while a cancel ends the load with two fatal reports: "wrong then
// cancel" therefore lists three messages for two prompts.
void TestAdobeDocView::password_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<QStringList>("messages");   // every error report, fatal ones marked with !

    QTest::newRow("right") << QStringList{QStringLiteral("right")} << 2 << 1 << QStringList{};
    QTest::newRow("wrong then right") << QStringList{QStringLiteral("wrong"), QStringLiteral("right")} << 2 << 2
                                      << QStringList{QStringLiteral("Wrong password.")};
    // A null string stands for the cancelled prompt. The last row gives an empty but non-null
    // string and expects the same outcome, without a "Wrong password." report.
    QTest::newRow("cancel") << QStringList{QString()} << 3 << 1
                            << QStringList{QStringLiteral("!Cancelled by user."), QStringLiteral("!Cancelled by user.")};
    QTest::newRow("wrong then cancel") << QStringList{QStringLiteral("wrong"), QString()} << 3 << 2
                                       << QStringList{QStringLiteral("Wrong password."), QStringLiteral("!Cancelled by user."),
                                                      QStringLiteral("!Cancelled by user.")};
    QTest::newRow("empty is cancel") << QStringList{QStringLiteral("")} << 3 << 1
                                     << QStringList{QStringLiteral("!Cancelled by user."), QStringLiteral("!Cancelled by user.")};
}

void TestAdobeDocView::password()
{
    QFETCH(QStringList, answers);
    QFETCH(int, state);
    QFETCH(int, prompts);
    QFETCH(QStringList, messages);

    // Set up before the document is opened, so that the answers are ready when the prompt appears.
    KitTest::PasswordAnswers answering(answers);
    KitTest::Opened o = KitTest::open(m_dir.filePath(QStringLiteral("secret.pdf")));
    QVERIFY(o.view);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 20000);
    QCOMPARE(o.lastState(), state);
    QCOMPARE(answering.prompts(), prompts);
    QStringList got;
    // Each report becomes one string, with "!" in front when it is fatal, so one comparison covers
    // text, severity, order and number of the reports.
    for (const auto &args : *o.errors)
        got << (args.at(1).toBool() ? QStringLiteral("!") : QString()) + args.at(0).toString();
    QCOMPARE(got, messages);
    if (state == 2)
        QCOMPARE(o.view->pageCount(), 3);
    QCOMPARE(static_cast<QAdobeDocView *>(o.view.get())->isFailed(), state == 3);
}

// No PasswordAnswers object exists here, so the prompt stays up until the poll below finds it and
// deletes the view.
void TestAdobeDocView::viewGoesDuringPrompt()
{
    // The reader closes the book while the prompt is up: the prompt goes
    // with the view and the kit does not wait for an answer.
    KitTest::Opened o = KitTest::open(m_dir.filePath(QStringLiteral("secret.pdf")));
    QVERIFY(o.view);
    o.states.reset();
    o.errors.reset();
    // release() hands the view over, so that o does not delete it a second time. The QPointer
    // turns null as soon as the view is destroyed, which is what the wait below looks for.
    QPointer<QDocView> view = o.view.release();
    // Declared after the view pointer and so destroyed before it; the lambda holds that pointer by
    // reference.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&view]() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<VelaInputDialog *>(w) && w->isVisible() && view) {
                // Leaves the loop at once: the prompt goes with the view, so the widget pointers
                // still in the list may no longer be valid.
                delete view.data();
                return;
            }
    });
    poll.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(!view, 20000);
    // Polled because the dialog may outlast the view by some turns of the event loop. Visibility
    // is not asked for, so a dialog that is merely hidden still counts as left over.
    QTRY_VERIFY_WITH_TIMEOUT([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<VelaInputDialog *>(w))
                return false;
        return true;
    }(), 20000);
}

void TestAdobeDocView::title_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("info title") << "report.pdf" << "Outlined Report";
    QTest::newRow("opf title") << "book2.epub" << "The Generated Book";
    QTest::newRow("file name") << "untitled.pdf" << "untitled.pdf";
}

// Compares the title once loading has ended: the document's own title if it has one, otherwise the
// file name with its extension.
void TestAdobeDocView::title()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    KitTest::Opened o = KitTest::open(m_dir.filePath(name));
    QVERIFY(o.view);
    // The spy starts after open() has returned and does not count an earlier announcement, which
    // is why the check below sets an upper limit and no exact number.
    QSignalSpy titles(o.view.get(), &QDocView::titleChanged);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 20000);
    QCOMPARE(o.view->title(), title);
    QCOMPARE(o.view->url(), QUrl::fromLocalFile(m_dir.filePath(name)));
    // Announced once, not at every state.
    QVERIFY(titles.size() <= 1);
}

void TestAdobeDocView::vertical_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("vertical");
    QTest::newRow(".V. in the name") << "tale.V.epub" << true;
    QTest::newRow(".v. in a pdf") << "tale.v.pdf" << true;
    QTest::newRow("plain") << "book2.epub" << false;
}

void TestAdobeDocView::vertical()
{
    QFETCH(QString, name);
    QFETCH(bool, vertical);
    KitTest::Opened o = KitTest::open(m_dir.filePath(name));
    QVERIFY(o.view);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 20000);
    QCOMPARE(o.lastState(), 2);
    QCOMPARE(o.view->isVerticalText(), vertical);
}

void TestAdobeDocView::failurePainted()
{
    KitTest::Opened o = KitTest::open(m_dir.filePath(QStringLiteral("garbage.epub")));
    QVERIFY(o.view);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 20000);
    // grab() renders the widget into a pixmap, so the test reads the pixels that the view paints
    // itself.
    const QImage image = o.view->grab().toImage();
    // White with a dark message in the middle.
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    // The band searched is x 50 to 549 and y 350 to 449, around the point (300, 400). These
    // numbers depend on the size of the view that KitTest::open() makes.
    int dark = 0;
    for (int y = 350; y < 450; ++y)
        for (int x = 50; x < 550; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    // More than 50 dark pixels out of 50000 in the band are enough for a line of text and leave
    // room for different fonts.
    QVERIFY(dark > 50);
    // While the reader shows its own box, the view is blank under it.
    o.view->setProperty("velaFailureBoxShown", true);
    // QImage compares size and format as well as pixels, so both images are brought to Grayscale8.
    // One pixel that is not white anywhere fails the comparison.
    const QImage blank = o.view->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    QImage white(blank.size(), QImage::Format_Grayscale8);
    white.fill(255);
    QCOMPARE(blank, white);
}

// A later page that cannot be loaded says so in one line; the pages
// around it are drawn as ever.
void TestAdobeDocView::brokenPagePainted()
{
    KitTest::Opened o = KitTest::open(m_dir.filePath(QStringLiteral("loop.pdf")));
    QVERIFY(o.view);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 20000);
    QCOMPARE(o.lastState(), 2);
    QCOMPARE(o.view->pageCount(), 2);
    // Counts the pixels with a grey value below 128. QRect's bottom() and right() lie inside the
    // rectangle, hence the <= in both loops: QRect(50, 350, 500, 100) covers x 50 to 549 and y 350
    // to 449.
    const auto darkIn = [](const QImage &image, const QRect &area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    // The first page: its text at the top, nothing in the middle.
    const QImage first = o.view->grab().toImage();
    QVERIFY(darkIn(first, QRect(0, 0, 600, 200)) > 20);
    QCOMPARE(darkIn(first, QRect(50, 350, 500, 100)), 0);
    // Pages count from zero, so this is the second and last page.
    QVERIFY(o.view->gotoPage(1));
    QTRY_COMPARE(o.view->pageNumberForScreen(nullptr), 1);
    const QImage broken = o.view->grab().toImage();
    // The reverse of the first page: the message stands in the middle and the top stays empty.
    QVERIFY(darkIn(broken, QRect(50, 350, 500, 100)) > 50);
    QCOMPARE(darkIn(broken, QRect(0, 0, 600, 200)), 0);
}

// A book is laid out a chapter at a time while it loads: the event loop
// runs in between, and a view closed meanwhile (Back) stops the layout.
void TestAdobeDocView::layoutServesEvents_data()
{
    QTest::addColumn<bool>("closeEarly");
    QTest::newRow("to the end") << false;
    QTest::newRow("closed while laying out") << true;
}

void TestAdobeDocView::layoutServesEvents()
{
    QFETCH(bool, closeEarly);
    mukit::setLayoutStepBudget(0);   // one chapter a step
    // A failed check returns from the function early; the guard puts the budget back to 30 then
    // too, so later layouts in this process do not keep the value set here.
    const auto restore = qScopeGuard([] { mukit::setLayoutStepBudget(30); });
    KitTest::Opened o = KitTest::open(m_dir.filePath(QStringLiteral("chapters.epub")));
    QVERIFY(o.view);
    // Turns of the event loop while the book loads.
    int turnsWhileLoading = 0;
    bool closed = false;
    // Queues itself again after each run for as long as the last state is 1, so the count shows
    // how often the event loop got a turn during loading. The closed flag is tested first, so that
    // o is not asked for its state once the view is gone.
    std::function<void()> turn = [&]() {
        if (closed || o.lastState() != 1)
            return;
        ++turnsWhileLoading;
        // With twelve chapters and about one turn for each, the fourth turn falls well before the
        // end of the layout.
        if (closeEarly && turnsWhileLoading == 4) {
            o.view.reset();
            closed = true;
            return;
        }
        QTimer::singleShot(0, this, turn);
    };
    // The counting starts through a timer instead of a direct call, so the view is never deleted
    // in the middle of its own signal. The test for zero turns keeps a repeated state 1 from
    // starting a second chain once turns have been counted.
    connect(o.view.get(), &QDocView::stateChanged, this, [&](int state) {
        if (state == 1 && turnsWhileLoading == 0)
            QTimer::singleShot(0, this, turn);
    });
    if (closeEarly) {
        QTRY_VERIFY_WITH_TIMEOUT(closed, 20000);
        // Nothing of the closed document runs any more.
        QTRY_COMPARE_WITH_TIMEOUT(dptimer::timerProvider()->pending(), 0, 20000);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 20000);
    QCOMPARE(o.lastState(), 2);
    // About one turn a chapter.
    QVERIFY2(turnsWhileLoading >= 10, qPrintable(QString::number(turnsWhileLoading)));
    // The same pages as a layout in one go.
    mukit::setLayoutStepBudget(100000);
    // The first view stays open, so that the page counts of both can be compared below.
    KitTest::Opened whole = KitTest::open(m_dir.filePath(QStringLiteral("chapters.epub")));
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(whole), 20000);
    QCOMPARE(whole.lastState(), 2);
    // More than 12 pages from 12 chapters means that at least one chapter fills several pages, so
    // the comparison that follows covers page breaks too.
    QVERIFY(o.view->pageCount() > 12);
    QCOMPARE(o.view->pageCount(), whole.view->pageCount());
    // The last page can only be reached when the layout has covered the whole book.
    QVERIFY(o.view->gotoPage(o.view->pageCount() - 1));
    QCOMPARE(o.view->pageNumberForScreen(nullptr), o.view->pageCount() - 1);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAdobeDocView)
#include "tst_adobedocview.moc"
