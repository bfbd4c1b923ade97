// The office model's message sequence and the office view, with a fake
// converter standing in for LibreOffice in the test's device root
// (tests/fixtures/fakeconverter.h).
#include "docview/office/corvinwordmodel.h"
#include "docview/office/officeviewer.h"
#include "docview/office/qworddocview.h"
#include "fakeconverter.h"
#include "processes.h"
#include "testroot.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// A PDF of count pages; page N reads "Page N" and a line with "harbour".
QByteArray preparedPdf(int count)
{
    QByteArray data;
    QBuffer buffer(&data);
    // The block below ends before data is returned: the painter goes first and finishes the
    // document, then the writer goes, so the buffer holds the complete PDF and not one cut off
    // before its end.
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one unit is one point, so an A4 page is about 842 units high and the
        // line at y = 700 falls in its lower part.
        writer.setResolution(72);
        QPainter p(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(20);
        p.setFont(font);
        for (int i = 1; i <= count; ++i) {
            // The writer starts with a page already open. A new page before the first text would
            // put a blank page in front and shift every page number the tests expect.
            if (i > 1)
                writer.newPage();
            // Each page holds "page" twice, here and in its bottom line in another letter case,
            // and "harbour" once. The hit counts in search() rest on this: 8 and 4 for four pages.
            p.drawText(QPointF(60, 80), QStringLiteral("Page %1 starts here").arg(i));
            p.drawText(QPointF(60, 140), QStringLiteral("The harbour master waved %1 times.").arg(i));
            p.drawText(QPointF(60, 700), QStringLiteral("Bottom line of page %1").arg(i));
        }
    }
    return data;
}

} // namespace

// Qt Test runs init() before and cleanup() after every data row, so no row sees another's root,
// cached conversions or program log. Tests that need a finished view go through openView(); those
// that check how or when loading starts build the view themselves.
class TestOfficeDocView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modelEdgeCases_data();
    void modelEdgeCases();
    void viewLoadsOnFirstPageRequest();
    void shownViewLoadsByItself_data();
    void shownViewLoadsByItself();
    void importFilterOfTheSuffix_data();
    void importFilterOfTheSuffix();
    void closingStopsTheConverter();
    void paging();
    void zoomScrollsBeforeTurning();
    void locations_data();
    void locations();
    void search();
    void highlights();
    void failures_data();
    void failures();
    void conversionIsCached();
    void staleWorkFoldersAreSwept();

private:
    QString document(const QString &name);
    QList<qint64> converterPids() const;
    std::unique_ptr<QWordDocView> openView(const QString &path, int *state = nullptr);

    // Made anew by init() and destroyed by cleanup(). The tests use host() to turn paths inside it
    // into paths that Qt's file classes can open.
    std::unique_ptr<TestRoot> m_root;
};

void TestOfficeDocView::init()
{
    m_root.reset(new TestRoot);
    QVERIFY(installFakeConverter(*m_root));
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/prepared.pdf"), preparedPdf(4)));
    // The limit is static and outlives a test. failures() lowers it to 1.5 seconds for one row,
    // and without this line the tests after it would run with that limit.
    OfficeViewer::setConversionTimeout(120000);
}

void TestOfficeDocView::cleanup()
{
    // No converter outlives its conversion, whatever ended it.
    const QList<qint64> pids = converterPids();
    // The process ids have to be read before this line, because converterPids() works on the root
    // that is destroyed here. The wait below then gives the processes time to end.
    m_root.reset();
    for (qint64 pid : pids)
        QTRY_VERIFY2(!processRuns(pid), qPrintable(QStringLiteral("converter process %1 still runs").arg(pid)));
}

QList<qint64> TestOfficeDocView::converterPids() const
{
    return fakeConverterPids(*m_root);
}

// Writes the document anew on each call and returns its path outside the root. A test that wants
// the same unchanged document twice keeps the path, as conversionIsCached() does, instead of
// calling this again.
QString TestOfficeDocView::document(const QString &name)
{
    // A compound file's signature: what the converter is given to read.
    m_root->writeFile(QStringLiteral("/home/books/") + name,
                      QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray("not really a document"));
    return m_root->host(QStringLiteral("/home/books/") + name);
}

// Opens a document in a view that is never shown and waits for Loaded or Error. The view is
// returned in either case, and also when the wait runs out, so a caller that depends on the
// outcome has to check state, which is -1 if no state was ever signalled.
std::unique_ptr<QWordDocView> TestOfficeDocView::openView(const QString &path, int *state)
{
    std::unique_ptr<QWordDocView> view(new QWordDocView);
    view->resize(600, 740);
    // The spy is connected before the document is set, so that a state signalled during setUrl()
    // or the page request is not missed.
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    view->setUrl(QUrl::fromLocalFile(path));
    // The number itself is not needed. A view that is not shown starts to load only when it is
    // asked for a page or given a location.
    view->pageNumberForScreen(nullptr);
    // The spy records every state on the way; only the latest one tells whether loading has ended.
    const auto last = [&states]() { return states.isEmpty() ? -1 : states.last().at(0).toInt(); };
    (void)QTest::qWaitFor([&]() { return last() == QDocView::Loaded || last() == QDocView::Error; }, 60000);
    if (state)
        *state = last();
    return view;
}

void TestOfficeDocView::modelEdgeCases_data()
{
    QTest::addColumn<QString>("edgeCase");
    QTest::newRow("next on last, previous on first") << "ends";
    QTest::newRow("show the current page, or before any page") << "same";
    QTest::newRow("failed load still ends with 2") << "failed";
    QTest::newRow("empty path") << "empty";
    QTest::newRow("rebuilt at a new size") << "rebuilt";
}

void TestOfficeDocView::modelEdgeCases()
{
    QFETCH(QString, edgeCase);
    QWidget parent;
    parent.resize(600, 740);
    CorvinWordModel model(&parent);
    // UpdatePageNumber reports that a document came up, LoadDocumentFail that it did not. Each
    // case below expects one of them or, for the empty path, neither.
    QSignalSpy shown(&model, &CorvinWordModel::UpdatePageNumber);
    QSignalSpy failed(&model, &CorvinWordModel::LoadDocumentFail);
    const QString path = document(QStringLiteral("model.doc"));

    if (edgeCase == QLatin1String("empty")) {
        model.LoadDocument(QString());
        QTest::qWait(300);   // nothing may arrive; there is no condition to wait for
        QCOMPARE(shown.count() + failed.count(), 0);
        QCOMPARE(model.pageCount(), 0);
        QVERIFY(!model.pmSuspended());
        return;
    }
    if (edgeCase == QLatin1String("failed")) {
        m_root->writeFile(QStringLiteral("/var/lib/sim/soffice.mode"), "fail");
        model.LoadDocument(path);
        // wait() counts only signals that arrive after it starts, so this also requires
        // LoadDocument() to report the failure later, from the event loop, and not during the
        // call.
        QVERIFY(failed.wait(VelaTestTime::scaled(30000)));
        QVERIFY(model.loadStarted());
        QVERIFY(!model.pmSuspended());
        // A failed load also ends as loaded: the flag says that loading is over, not that there is
        // a document. It may follow the failure signal a little later, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(model.loaded(), 10000);
        QCOMPARE(shown.count(), 0);
        return;
    }
    if (edgeCase == QLatin1String("same")) {
        // Before the kit shows a page: nothing is requested, current page 0.
        model.Show_Page(2);
        // The request for page 2 is dropped, not remembered: after loading, the current page is 1.
        QCOMPARE(model.currentPage(), 0);
        QVERIFY(!model.pmSuspended());
    }
    model.LoadDocument(path);
    QVERIFY(shown.wait(VelaTestTime::scaled(30000)));
    QTRY_VERIFY_WITH_TIMEOUT(model.loaded(), 10000);
    QCOMPARE(model.pageCount(), 4);
    QCOMPARE(model.currentPage(), 1);
    QTRY_VERIFY(!model.pmSuspended());

    // At either end the model keeps its page. pmSuspended() is checked there without waiting,
    // since a request that turns no page must not leave the suspension held.
    if (edgeCase == QLatin1String("ends")) {
        model.Show_Previous_Page();
        QCOMPARE(model.currentPage(), 1);
        QVERIFY(!model.pmSuspended());
        model.Show_Page(4);
        // The viewer reaches the page some time after Show_Page() returns, so the test waits here.
        // Asking for the next page sooner would not test the last page.
        QTRY_COMPARE(model.viewer()->currentPage(), 4);
        QTRY_VERIFY(!model.pmSuspended());
        model.Show_Next_Page();
        QCOMPARE(model.currentPage(), 4);
        QVERIFY(!model.pmSuspended());
    } else if (edgeCase == QLatin1String("same")) {
        model.Show_Page(1);
        QCOMPARE(model.currentPage(), 1);
        QVERIFY(!model.pmSuspended());
        // A page the kit refuses keeps the kit's page and frees op mode.
        model.Show_Page(9);
        QCOMPARE(model.currentPage(), 1);
        QVERIFY(!model.pmSuspended());
    } else if (edgeCase == QLatin1String("rebuilt")) {
        model.Show_Page(3);
        QTRY_COMPARE(model.viewer()->currentPage(), 3);
        // The new size takes effect only with showView(): the pixmap has it at once, while the
        // page count and page 3 come back later, when the viewer has opened the document again.
        parent.resize(600, 800);
        model.showView(1);
        QCOMPARE(model.pixmap()->size(), QSize(600, 800));
        QTRY_COMPARE_WITH_TIMEOUT(model.pageCount(), 4, 30000);
        // Reopened where it was.
        QTRY_COMPARE_WITH_TIMEOUT(model.viewer()->currentPage(), 3, 30000);
        // The one signal is from the first load. Neither the turn to page 3 nor the reopening may
        // add another.
        QCOMPARE(shown.count(), 1);
    }
}

void TestOfficeDocView::viewLoadsOnFirstPageRequest()
{
    std::unique_ptr<QWordDocView> view(new QWordDocView);
    QSignalSpy pages(view.get(), &QDocView::pageNumberChanged);
    view->setUrl(QUrl::fromLocalFile(document(QStringLiteral("lazy.doc"))));
    QCOMPARE(view->type(), QStringLiteral("MsWord"));
    QCOMPARE(view->title(), QStringLiteral("lazy.doc"));
    // Type and title are known from the URL alone. Setting a document must not start the
    // converter, which the empty program log confirms.
    QVERIFY(!view->model()->loadStarted());
    QVERIFY(m_root->programLog().isEmpty());
    view->pageNumberForScreen(nullptr);
    QVERIFY(view->model()->loadStarted());
    // The first signal comes from the page request itself, before there is any page, so all three
    // numbers are still 0.
    QCOMPARE(pages.first(), (QList<QVariant>{0, 0, 0}));
    QTRY_VERIFY_WITH_TIMEOUT(view->model()->firstPageShown(), 30000);
    QCOMPARE(m_root->programLog().size(), 1);
    const QString call = m_root->programLog().first();
    QVERIFY2(call.startsWith(QLatin1String("soffice --headless")), qPrintable(call));
    QVERIFY(call.contains(QLatin1String("--convert-to pdf")));
    // LibreOffice keeps its user profile in this folder. One given for the call keeps the
    // conversion apart from an instance that runs on the default profile.
    QVERIFY(call.contains(QLatin1String("-env:UserInstallation=file://")));
}

void TestOfficeDocView::shownViewLoadsByItself_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("page");
    QTest::newRow("document, then shown") << "url-show" << 1;
    QTest::newRow("shown, then the document") << "show-url" << 1;
    // The number after the comma counts pages from 0 and the viewer counts from 1, so "pos=3,2"
    // must open page 3.
    QTest::newRow("a location right after the document") << "url-location-show" << 3;
}

// The reading screen gives a book never read no location and asks for no
// page: the view on the screen must load it by itself.
void TestOfficeDocView::shownViewLoadsByItself()
{
    QFETCH(QString, order);
    QFETCH(int, page);
    QWidget window;
    window.resize(600, 740);
    // The window owns the view and deletes it at the end of the test. As its child, the view
    // becomes visible only when the window is shown.
    auto *view = new QWordDocView(&window);
    view->resize(600, 740);
    QSignalSpy states(view, &QDocView::stateChanged);
    const QUrl url = QUrl::fromLocalFile(document(QStringLiteral("new.doc")));
    if (order == QLatin1String("show-url")) {
        window.show();
        view->setUrl(url);
    } else {
        view->setUrl(url);
        if (order == QLatin1String("url-location-show"))
            view->gotoBookmark(QStringLiteral("pos=3,2"));
        window.show();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && states.last().at(0).toInt() == QDocView::Loaded, 60000);
    QVERIFY(view->model()->firstPageShown());
    QCOMPARE(view->model()->viewer()->currentPage(), page);
    // Showing the view, setting the document and going to a location can each call for loading.
    // Whatever their order, the converter may run only once.
    QCOMPARE(m_root->programLog().size(), 1);   // loaded once
}

void TestOfficeDocView::importFilterOfTheSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("filter");   // empty: LibreOffice tells the kind; "refused": no conversion
    // The length is given because the data contains zero bytes, at which the constructor without a
    // length would stop. The rows below with zero bytes do the same.
    const QByteArray compound("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\0\0\0\0", 12);
    QTest::newRow("compound file .doc (Word 6 to 97)") << "letter.doc" << compound << "";
    QTest::newRow("compound file .XLS") << "sums.XLS" << compound << "";
    QTest::newRow("RTF named .doc") << "memo.doc" << QByteArray("{\\rtf1\\ansi Hello}") << "";
    QTest::newRow("ZIP package named .doc") << "new.doc" << QByteArray("PK\x03\x04\x14\0\0\0", 8) << "";
    // Bytes and blank space stand before the doctype, so a check that expects the markup at the
    // very first byte would miss this one.
    QTest::newRow("HTML named .doc") << "page.doc"
                                     << QByteArray("\xef\xbb\xbf\r\n  <!DOCTYPE HTML><html><p>x</p></html>") << "";
    QTest::newRow("XML named .xls") << "flat.xls" << QByteArray("<?xml version=\"1.0\"?><office:document/>") << "";
    QTest::newRow("other binary .doc") << "odd.doc" << QByteArray("\x01\x02\x03\0binary", 10) << "MS Word 97";
    QTest::newRow("other binary .ppt") << "talk.ppt" << QByteArray("\xff\xfe\0\0", 4) << "MS PowerPoint 97";
    QTest::newRow("plain text .doc") << "notes.doc" << QByteArray("just some notes\r\nand more\n") << "refused";
    QTest::newRow("empty .xls") << "empty.xls" << QByteArray() << "refused";
}

// The converter reads a document by what it is: one LibreOffice tells by
// its first bytes is left to it, another gets the suffix's filter (so that
// it fails to load rather than be taken for text), and plain text is
// refused with its own message, without a conversion.
void TestOfficeDocView::importFilterOfTheSuffix()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, filter);
    QVERIFY(m_root->writeFile(QStringLiteral("/home/books/") + name, content));
    const QString path = m_root->host(QStringLiteral("/home/books/") + name);
    if (filter == QLatin1String("refused")) {
        std::unique_ptr<QWordDocView> view(new QWordDocView);
        // Argument 0 is the message for the reader, which sets this refusal apart from the "load
        // failed !" that failures() expects.
        QSignalSpy errors(view.get(), SIGNAL(errorOccurred(QString, bool)));
        view->setUrl(QUrl::fromLocalFile(path));
        view->pageNumberForScreen(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("This file is not a document that can be read."));
        QVERIFY(m_root->programLog().isEmpty());
        return;
    }
    int state = -1;
    auto view = openView(path, &state);
    QCOMPARE(state, int(QDocView::Loaded));
    QCOMPARE(m_root->programLog().size(), 1);
    const QString call = m_root->programLog().first();
    // The filter is matched together with the option that follows it, as in " --infilter=MS Word
    // 97 --convert-to pdf". Filter names contain spaces, and this way a longer name with the same
    // beginning does not pass.
    if (filter.isEmpty())
        QVERIFY2(!call.contains(QStringLiteral("--infilter")) && call.contains(QStringLiteral(" --convert-to pdf")),
                 qPrintable(call));
    else
        QVERIFY2(call.contains(QStringLiteral(" --infilter=") + filter + QStringLiteral(" --convert-to pdf")),
                 qPrintable(call));
}

// Closing a document while it is converted ends the launcher and the
// converter it started, and only then removes their work folder.
void TestOfficeDocView::closingStopsTheConverter()
{
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/soffice.mode"), "hang"));
    std::unique_ptr<QWordDocView> view(new QWordDocView);
    view->setUrl(QUrl::fromLocalFile(document(QStringLiteral("long.doc"))));
    view->pageNumberForScreen(nullptr);
    // Both processes, the launcher and the converter it started, must exist before the view is
    // closed. Closing it sooner would leave the second one untested.
    QTRY_COMPARE_WITH_TIMEOUT(converterPids().size(), 2, 30000);
    const QList<qint64> pids = converterPids();
    for (qint64 pid : pids)
        QVERIFY(processRuns(pid));
    const QString temp = m_root->host(QStringLiteral("/home/data/temp"));
    QCOMPARE(QDir(temp).entryList({QStringLiteral("convert-*")}, QDir::Dirs).size(), 1);
    // Deleting the view has to do all the work before it returns. The checks after it do not wait,
    // so a process that ends a moment later or a folder removed later fails the test.
    view.reset();
    for (qint64 pid : pids)
        QVERIFY2(!processRuns(pid), qPrintable(QStringLiteral("converter process %1 still runs").arg(pid)));
    QVERIFY(QDir(temp).entryList({QStringLiteral("convert-*")}, QDir::Dirs).isEmpty());
}

void TestOfficeDocView::paging()
{
    int state = -1;
    auto view = openView(document(QStringLiteral("paging.doc")), &state);
    QCOMPARE(state, int(QDocView::Loaded));
    QTRY_COMPARE(view->pageCount(), 4);
    QString text;
    // Pages are counted from 1 here. Page 5 of 4 is refused with false.
    QVERIFY(view->model()->getAllTextInThePage(1, text));
    QVERIFY2(text.contains(QLatin1String("Page 1 starts here")), qPrintable(text));
    QVERIFY(!view->model()->getAllTextInThePage(5, text));
    // The page image shows the page: not all white.
    const QImage image = view->model()->pixmap()->toImage();
    QCOMPARE(image.size(), QSize(600, 700));   // the model's first size until a rebuild
    bool ink = false;
    // Looks at every second pixel in both directions and stops at the first dark one.
    for (int y = 0; y < image.height() && !ink; y += 2)
        for (int x = 0; x < image.width() && !ink; x += 2)
            ink = qGray(image.pixel(x, y)) < 100;
    QVERIFY(ink);

    QSignalSpy pages(view.get(), &QDocView::pageNumberChanged);
    // The signal counts pages from 0 and is there when nextScreen() returns; the viewer counts
    // from 1 and follows later. With i = 1 the signal says 1 and the viewer reaches page 2.
    for (int i = 1; i < 4; ++i) {
        QVERIFY(view->nextScreen());
        QCOMPARE(pages.last().at(0).toInt(), i);
        QTRY_COMPARE(view->model()->viewer()->currentPage(), i + 1);
    }
    QVERIFY(view->nextScreen());   // on the last page nothing is requested
    QCOMPARE(view->pageNumberForScreen(nullptr), 3);
    double start = -1, end = -1;
    // The screen covers the share of the book its page takes: the last of four pages runs from 3/4
    // = 0.75 to 4/4 = 1.0.
    view->positionForScreen(&start, &end);
    QCOMPARE(start, 0.75);
    QCOMPARE(end, 1.0);
    QCOMPARE(view->wordAt(QPoint(0, 0)), QString());
    QVERIFY(view->previousScreen());
    QTRY_COMPARE(view->model()->viewer()->currentPage(), 3);
}

void TestOfficeDocView::zoomScrollsBeforeTurning()
{
    auto view = openView(document(QStringLiteral("zoom.doc")));
    QCOMPARE(view->model()->EdgeFlags(), 0);   // the whole page shows
    QSignalSpy scaled(view.get(), &QDocView::scaleFactorChanged);
    // The return value is no sign of failure: the call gives false here and the factor is 2.0 all
    // the same.
    QVERIFY(!view->setScaleFactor(2.0, 0, 0));
    QCOMPARE(view->scaleFactor(), 2.0);
    QCOMPARE(scaled.count(), 1);
    QVERIFY(view->model()->EdgeFlags() != 0);
    // The bottom edge is not in sight yet. This is the precondition for the loop below, where
    // nextScreen() has to scroll first.
    QCOMPARE(view->model()->EdgeFlags() & OfficeViewer::EdgeBottom, 0);
    // Zoomed: next screen scrolls down until the bottom edge shows.
    int scrolls = 0;
    // nextScreen() returns false for a scroll and true once it turns the page, so the call that
    // ends the loop has already moved on to page 2. The bound of 20 stops a view that never
    // reaches the bottom.
    while (!view->nextScreen()) {
        ++scrolls;
        QVERIFY(scrolls < 20);
    }
    QVERIFY(scrolls >= 1);
    QTRY_COMPARE(view->model()->viewer()->currentPage(), 2);
    // Both offsets: one step in around the point, whatever the factor.
    QVERIFY(view->setScaleFactor(1.0, 0.1, 0.1));
    // The result is neither the 1.0 that was passed nor the 2.0 from before.
    QCOMPARE(view->scaleFactor(), 1.2);
}

void TestOfficeDocView::locations_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("page");
    // The expected pages count from 0. After "0." stands a page counted from 1, so "pos=0.3" means
    // index 2.
    QTest::newRow("search hit page 3") << "pos=0.3" << 2;
    QTest::newRow("search hit page 4") << "pos=0.4" << 3;
    // With a comma, the number after it is the page index and the first number does not matter,
    // here 77 in a book of 4 pages.
    QTest::newRow("position and page") << "pos=77,2" << 2;
    // A 0 after the comma leaves the choice to the first number, a page counted from 1: 3 gives
    // index 2.
    QTest::newRow("recorded position") << "pos=3,0" << 2;
    QTest::newRow("not a number") << "pos=abc" << 0;
}

void TestOfficeDocView::locations()
{
    QFETCH(QString, location);
    QFETCH(int, page);
    auto view = openView(document(QStringLiteral("locations.doc")));
    QTRY_COMPARE(view->pageCount(), 4);
    view->gotoPage(2);
    QTRY_COMPARE(view->model()->viewer()->currentPage(), 3);
    std::unique_ptr<DocLocation> mark(view->bookmark());
    QVERIFY(mark);
    // A bookmark holds the page counted from 1, then the same page counted from 0. The position is
    // the index over the page count, 2 / 4 = 0.5.
    QCOMPARE(mark->bookmark, QStringLiteral("pos=3,2"));
    QCOMPARE(mark->pos, 0.5);
    QVERIFY(mark->text.startsWith(QLatin1String("Page 3")));
    // Back to the first page, so that a location has to move the view itself and cannot pass
    // because page 3 was already open.
    view->gotoPage(0);
    QTRY_COMPARE(view->model()->viewer()->currentPage(), 1);
    view->gotoBookmark(location);
    QTRY_COMPARE(view->model()->viewer()->currentPage(), page + 1);

    // Before loading, a location opens the document at its position.
    std::unique_ptr<QWordDocView> fresh(new QWordDocView);
    fresh->resize(600, 740);
    QSignalSpy states(fresh.get(), &QDocView::stateChanged);
    fresh->setUrl(QUrl::fromLocalFile(document(QStringLiteral("start.doc"))));
    // No page is asked for here: the location alone starts the loading, and the document must come
    // up on page 3 directly.
    fresh->gotoBookmark(QStringLiteral("pos=3,2"));
    QTRY_VERIFY_WITH_TIMEOUT(fresh->model()->firstPageShown(), 30000);
    QCOMPARE(fresh->model()->viewer()->currentPage(), 3);
}

void TestOfficeDocView::search()
{
    auto view = openView(document(QStringLiteral("search.doc")));
    QTRY_COMPARE(view->pageCount(), 4);
    // The search ignores letter case, so "HARBOUR" finds the word on all four pages. The frame is
    // put only around text in the same case as the query, so these hits come without it.
    std::unique_ptr<QDocView::SearchResult> result(view->search(QStringLiteral("HARBOUR"), QStringLiteral("<b>%1</b>"), false));
    QList<DocLocation *> hits;
    while (result->hasNext())
        hits << result->next();
    QCOMPARE(hits.size(), 4);
    for (int i = 0; i < hits.size(); ++i) {
        QCOMPARE(hits[i]->page, i);
        // The same form of location that locations() opens: the hit on index 2 is "pos=0.3". Its
        // position is the index over 4 pages, so 0.5 for that hit.
        QCOMPARE(hits[i]->bookmark, QStringLiteral("pos=0.%1").arg(i + 1));
        QCOMPARE(hits[i]->pos, i / 4.0);
        // Only the same letter case is framed.
        QVERIFY(!hits[i]->text.contains(QLatin1String("<b>")));
        QVERIFY(hits[i]->text.startsWith(QLatin1String("...")));
    }
    // The caller owns each location that next() returns. Past the last hit next() returns null.
    qDeleteAll(hits);
    QVERIFY(!result->next());
    std::unique_ptr<QDocView::SearchResult> framed(view->search(QStringLiteral("harbour"), QStringLiteral("<b>%1</b>"), false));
    std::unique_ptr<DocLocation> hit(framed->next());
    QVERIFY2(hit->text.contains(QLatin1String("<b>harbour</b>")), qPrintable(hit->text));
    // A page that starts with the word is found too.
    std::unique_ptr<QDocView::SearchResult> first(view->search(QStringLiteral("Page"), QString(), false));
    int n = 0;
    while (first->hasNext()) {
        delete first->next();
        ++n;
    }
    // Two hits on each of four pages: the heading "Page 1 starts here" and, since case is ignored,
    // "Bottom line of page 1".
    QCOMPARE(n, 8);
}

void TestOfficeDocView::highlights()
{
    const QString path = document(QStringLiteral("marked.doc"));
    auto view = openView(path);
    const QString file = view->highlightFile();
    // Highlights are stored beside the book, in a ".bookidxs" folder, under the book's full name
    // with ".data" added.
    QCOMPARE(file, m_root->host(QStringLiteral("/home/books/.bookidxs/marked.doc.data")));
    QVERIFY(view->addOfficeHighlight(QPoint(50, 50), QPoint(300, 90)));
    QCOMPARE(view->officeHighlightCount(), 1);
    // No ".bookidxs" folder: nothing is written, and the folder is not made.
    view->saveOfficeHighlights();
    QVERIFY(!QFile::exists(file));
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    // Once the folder exists, saving returns the path of the file it wrote.
    QCOMPARE(view->saveOfficeHighlights(), file);
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QVERIFY(bytes.startsWith("HIGHLIGHT"));
    // 29 bytes: the 9 letters of the signature, three numbers of 4 bytes each at offsets 9, 13 and
    // 17, and 8 bytes for the one rectangle. The numbers are stored with the lowest byte first, so
    // a change of byte order or field width would fail here.
    QCOMPARE(bytes.size(), 9 + 4 + 4 + 4 + 8);
    QCOMPARE(bytes.mid(9, 4), QByteArray("\x01\x00\x00\x00", 4));   // one page
    QCOMPARE(bytes.mid(13, 4), QByteArray("\x01\x00\x00\x00", 4));  // page 1
    QCOMPARE(bytes.mid(17, 4), QByteArray("\x01\x00\x00\x00", 4));  // one rectangle

    // Another view reads them back; removing all writes the file again.
    view.reset();
    // The path is used again without rewriting the document; only the highlight file carries the
    // rectangle from the first view to this one.
    auto again = openView(path);
    again->loadOfficeHighlights();
    again->removeOfficeHighlights();
    QVERIFY(QFile::exists(file));
    // A file that is not a highlight file is not read.
    QVERIFY(m_root->writeFile(QStringLiteral("/home/books/.bookidxs/marked.doc.data"), "NOTHING HERE"));
    QVERIFY(!again->model()->LoadHighlights(file));
}

void TestOfficeDocView::failures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("converter fails") << "fail";
    QTest::newRow("converter writes no pdf") << "nopdf";
    QTest::newRow("converter hangs") << "hang";
    QTest::newRow("not a pdf") << "garbage";
    QTest::newRow("no temporary folder") << "notemp";
    QTest::newRow("no converter") << "missing";
}

void TestOfficeDocView::failures()
{
    QFETCH(QString, mode);
    // The document is written before the row breaks its part of the root, and its bytes are kept
    // for the comparison at the end.
    const QString path = document(QStringLiteral("broken.doc"));
    const QByteArray before = m_root->readFile(QStringLiteral("/home/books/broken.doc"));
    // Must be set before the load starts. With the usual limit of 120 seconds the wait of 60
    // seconds for the error would run out first.
    if (mode == QLatin1String("hang"))
        OfficeViewer::setConversionTimeout(1500);
    if (mode == QLatin1String("garbage"))
        QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/prepared.pdf"), "%PDF-1.4 nothing else"));
    else if (mode == QLatin1String("notemp"))
        QVERIFY(m_root->writeFile(QStringLiteral("/home/data"), "a file where the folder should be"));
    else if (mode == QLatin1String("missing"))
        QVERIFY(QFile::remove(m_root->host(QStringLiteral("/usr/bin/soffice"))));
    else
        QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/soffice.mode"), mode.toLatin1()));

    std::unique_ptr<QWordDocView> view(new QWordDocView);
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    QSignalSpy errors(view.get(), SIGNAL(errorOccurred(QString, bool)));
    view->setUrl(QUrl::fromLocalFile(path));
    view->pageNumberForScreen(nullptr);
    // Every kind of failure has to end in exactly one error with the same message, and with the
    // view in its Error state.
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 60000);
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("load failed !"));
    QCOMPARE(errors.first().at(1).toBool(), true);
    QCOMPARE(states.last().at(0).toInt(), int(QDocView::Error));
    QVERIFY(!view->model()->pmSuspended());
    // Nothing is left of the conversion, and the document is untouched.
    const QString temp = m_root->host(QStringLiteral("/home/data/temp"));
    QTRY_VERIFY(QDir(temp).entryList({QStringLiteral("convert-*")}, QDir::Dirs).isEmpty());
    // In the "not a pdf" row the converter itself succeeds and only opening its result fails. That
    // result must not stay in the cache, or the next opening would take it from there and fail
    // again.
    QVERIFY(QDir(temp + QStringLiteral("/cache")).entryList(QDir::Files).isEmpty());
    QCOMPARE(m_root->readFile(QStringLiteral("/home/books/broken.doc")), before);
    // Nothing of the converter runs on after the time limit.
    for (qint64 pid : converterPids())
        QVERIFY2(!processRuns(pid), qPrintable(QStringLiteral("converter process %1 still runs").arg(pid)));
}

void TestOfficeDocView::conversionIsCached()
{
    const QString path = document(QStringLiteral("cached.doc"));
    auto first = openView(path);
    QCOMPARE(m_root->programLog().size(), 1);
    // The first view is closed before the second opens, so the second has to find the conversion
    // on disk and cannot share one still in use.
    first.reset();
    int state = -1;
    auto second = openView(path, &state);
    QCOMPARE(state, int(QDocView::Loaded));
    QCOMPARE(m_root->programLog().size(), 1);
    // A changed document is converted again.
    second.reset();
    // The new content is 38 bytes long against 29 before, so the change shows in the size as well
    // as in the bytes and does not rest on the file time alone.
    QVERIFY(m_root->writeFile(QStringLiteral("/home/books/cached.doc"),
                              QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + "changed and longer than before"));
    auto third = openView(path, &state);
    QCOMPARE(state, int(QDocView::Loaded));
    QCOMPARE(m_root->programLog().size(), 2);
}

// Work folders left by a run killed during a conversion go at the first
// conversion of the next run; the cached conversions stay.
void TestOfficeDocView::staleWorkFoldersAreSwept()
{
    QVERIFY(m_root->writeFile(QStringLiteral("/home/data/temp/convert-0123abcd/out/left.pdf"), "half"));
    QVERIFY(m_root->writeFile(QStringLiteral("/home/data/temp/convert-0123abcd/profile/user/x"), "x"));
    // The cached file has the same id in its name as the stale folder, so a sweep that went by the
    // id would delete it too.
    QVERIFY(m_root->writeFile(QStringLiteral("/home/data/temp/cache/0123abcd.pdf"), preparedPdf(1)));
    int state = -1;
    auto view = openView(document(QStringLiteral("after.doc")), &state);
    QCOMPARE(state, int(QDocView::Loaded));
    const QString temp = m_root->host(QStringLiteral("/home/data/temp"));
    // Checked without waiting: the stale folder has to be gone by the time the document is
    // reported as loaded.
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/convert-0123abcd")));
    QVERIFY(QFileInfo::exists(temp + QStringLiteral("/cache/0123abcd.pdf")));
}

// The tests create widgets, so the main function made here has to set up a QApplication, which
// QTEST_MAIN does when Qt Widgets is in use.
QTEST_MAIN(TestOfficeDocView)
#include "tst_officedocview.moc"
