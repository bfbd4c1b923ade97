// The library's screens on a form stack: the library screen with its
// continue-reading panel, the search pages, one book's annotation screen
// and the all-marks screen.
#include "formstub.h"
#include "library/velalistbrowser.h"
#include "library/velalistitem.h"
#include "library/velalistmodel.h"
#include "library/velalistsearch.h"
#include "library/velalistwidget.h"
#include "library/velalocbrowser.h"
#include "library/velalocitem.h"
#include "library/velalocsearch.h"
#include "library/velamarkbrowser.h"
#include "library/velamarkitem.h"
#include "library/velamarkmodel.h"
#include "library/velamarksearch.h"
#include "library/velatoolbar.h"
#include "device/vela.h"
#include "pagedlistwalk.h"
#include "testroot.h"
#include "widgets/velapageslider.h"
#include "widgets/velasearch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Answers the next search prompt with a text.
void answerSearch(const QString &text)
{
    // The text is captured by value because the caller's string may be gone when the timer fires.
    // Call this before the key that opens the prompt: if the prompt is not the active modal widget
    // after 20 ms, the function arms itself again and keeps trying until it is.
    QTimer::singleShot(20, [text] {
        auto *prompt = qobject_cast<VelaSearch *>(QApplication::activeModalWidget());
        if (!prompt) {
            answerSearch(text);
            return;
        }
        // A null string, as from QString(), cancels the prompt. An empty string that is not null
        // would still be confirmed with OK.
        if (text.isNull()) {
            QMetaObject::invokeMethod(prompt, "handleCancel");
        } else {
            // The text has to be in the prompt before handleOk runs. The slots are called by name
            // through the meta-object, so their access level does not matter here.
            prompt->setText(text);
            QMetaObject::invokeMethod(prompt, "handleOk");
        }
    });
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and the tests lean on it: they
// share one stack, one library screen and one folder of books. The page count in pageKeysAndReload
// holds because only the ten stories exist by then; books added by later tests stay on disk unless
// a test removes them.
class TestLibraryScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void continuePanel();
    void tapsOpenOnlyFromTheTopScreen();
    void pageKeysAndReload();
    void librarySearch();
    void searchPagePaging_data();
    void searchPagePaging();
    void searchPageEveryPage_data();
    void searchPageEveryPage();
    void searchPagesLeaveOnStorageChanges_data();
    void searchPagesLeaveOnStorageChanges();
    void annotationScreen();
    void annotationScreenPositions_data();
    void annotationScreenPositions();
    void annotationSearch();
    void allMarks();

private:
    // Writes a small book file and its info file, with the bookmarks placed before the notes.
    // Calling it again with the same name overwrites both, which is how allMarks turns an unmarked
    // story into an annotated one.
    QString addBook(const QString &name, int bookmarks = 0, int notes = 0);
    void loadLibrary();

    TestRoot m_root;
    FormStub *m_stack = nullptr;
    VelaListBrowser *m_library = nullptr;
};

QString TestLibraryScreens::addBook(const QString &name, int bookmarks, int notes)
{
    const QString path = QDir(m_root.host("/home/books")).absoluteFilePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("Some text.\n");
    f.close();
    BookInfo info;
    info.title = QFileInfo(path).fileName();
    // Taken after the file is closed, so that it equals the modification time the finished file
    // has on disk.
    info.downloadTime = QFileInfo(path).lastModified();
    info.lastReadLink = QStringLiteral("pos=7");
    QList<BookLocation> marks;
    // Bookmarks come first with type 0 and id 0, then notes with type 1 and id i + 1. For 2
    // bookmarks and 1 note, i = 0 and 1 are bookmarks, and i = 2 is a note with id 3.
    for (int i = 0; i < bookmarks + notes; ++i) {
        BookLocation m;
        m.type = i < bookmarks ? 0 : 1;
        m.id = i < bookmarks ? 0 : i + 1;
        m.page = i;
        // Dividing by 100.0 keeps the fraction; with a whole 100 every position of these short
        // lists would be 0.
        m.pos = i / 100.0;
        m.url = path;
        // The wording follows the index, not the type: odd marks say "Apple note" and even ones
        // "pear mark", whether they are bookmarks or notes. annotationSearch counts its hits on
        // this.
        m.text = (i % 2 ? QStringLiteral("Apple note %1") : QStringLiteral("pear mark %1")).arg(i);
        m.bookmark = QStringLiteral("pos=%1").arg(i);
        marks << m;
    }
    info.markCount = bookmarks;
    info.noteCount = notes;
    // One above the highest id a note can have here: 2 bookmarks and 1 note give a last id of 3
    // and a next id of 4.
    info.nextNoteId = bookmarks + notes + 1;
    BookInfoFile(path).save(&info, &marks);
    return path;
}

void TestLibraryScreens::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
    // The settings file carries the base name of the test program, so it is worked out from the
    // running file's path, not written down. It is in place before any screen is made.
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    m_root.writeFile("/home/settings/" + base + ".ini", "[setting]\ninitial=false\n");
    for (const char *dir : {"/home/books", "/home/data", "/mnt/mmc"})
        QDir().mkpath(m_root.host(QLatin1String(dir)));
    // The numbers are padded to two digits so that title order is also number order; unpadded,
    // "Story 10" would sort before "Story 2". Only Story 03 gets annotations, two bookmarks and a
    // note, and the row and icon taps below count on that.
    for (int i = 1; i <= 10; ++i)
        addBook(QStringLiteral("Story %1.txt").arg(i, 2, 10, QLatin1Char('0')), i == 3 ? 2 : 0, i == 3 ? 1 : 0);
    m_stack = new FormStub;
    // The stack must really be on screen: isVisible() is false for any child of a window that is
    // not shown, and many checks below ask for it.
    m_stack->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
    m_library = new VelaListBrowser;
    // One library screen serves all the tests and is pushed again by several of them, so it has to
    // outlive its time on the stack. The search pages, which do not get this flag here, are
    // destroyed when they leave.
    m_library->setFormFlag(VelaForm::KeepFlag, true);
    loadLibrary();
}

// Callers look at the model and the toolbar right after this returns, without waiting, so they
// depend on the load being complete by then.
void TestLibraryScreens::loadLibrary()
{
    m_library->load();
}

void TestLibraryScreens::continuePanel()
{
    const QString story3 = QDir(m_root.host("/home/books")).absoluteFilePath(QStringLiteral("Story 03.txt"));
    QSettings *settings = Vela::settings();
    QVERIFY(settings);
    // Holds only as long as no earlier test has made a book current, which is one reason for this
    // test to come first.
    QCOMPARE(settings->value("book/lastView").toString(), QString());
    m_stack->pushForm(m_library);
    QVERIFY(!m_library->continuePanel()->isVisible());

    // Collects what the signal hands out: the library's record of the book, or null when the
    // current book is not in the library.
    QList<const BookInfo *> current;
    connect(m_library, &VelaListBrowser::continueBookUpdate, this, [&current](const BookInfo *b) { current << b; });
    m_library->setCurrentBook(story3.toUpper());   // found whatever the case
    QCOMPARE(current.count(), 1);
    QVERIFY(current.first());
    QVERIFY(m_library->continuePanel()->isVisible());
    QCOMPARE(m_library->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Story 03.txt"));
    QVERIFY(m_library->findChild<QWidget *>(QStringLiteral("markIcon"))->isVisible());
    // The setting holds the path as the library knows it, not the upper-case spelling passed in
    // above.
    QCOMPARE(settings->value("book/lastView").toString(), story3);

    // A tap on the panel opens the book where it was left.
    m_stack->opened.clear();
    QTest::mousePress(m_library->continuePanel(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    QCOMPARE(m_stack->opened.size(), 1);
    QCOMPARE(m_stack->opened.first(), qMakePair(story3, QStringLiteral("pos=7")));
    // Read on: the reader's save reaches the library's record; the next tap
    // opens the book at the new place, not the one the panel was filled with.
    BookInfo readOn = *m_library->model()->findBook(story3);
    readOn.lastReadLink = QStringLiteral("pos=4711");
    // Only the model is told; setCurrentBook is not called again. So the next tap shows whether
    // the panel asks for the record at the time of the tap.
    m_library->model()->updateInfo(readOn);
    m_stack->opened.clear();
    QTest::mousePress(m_library->continuePanel(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    QCOMPARE(m_stack->opened.size(), 1);
    QCOMPARE(m_stack->opened.first(), qMakePair(story3, QStringLiteral("pos=4711")));
    // Puts the record in memory back to the place addBook saved on disk.
    readOn.lastReadLink = QStringLiteral("pos=7");
    m_library->model()->updateInfo(readOn);

    // A book from outside the library hides the panel and keeps the setting.
    m_library->setCurrentBook(m_root.host("/elsewhere/other.txt"));
    QVERIFY(!m_library->continuePanel()->isVisible());
    QVERIFY(!current.last());
    QCOMPARE(settings->value("book/lastView").toString(), story3);
    // Works because the foreign book left the stored path alone: the panel comes back for Story 03
    // from the setting.
    m_library->restoreLastView();
    QVERIFY(m_library->continuePanel()->isVisible());
    // The lambda holds a reference to the local list, while the library screen lives on after this
    // test. Left connected, a later signal would write to a list that no longer exists.
    disconnect(m_library, &VelaListBrowser::continueBookUpdate, this, nullptr);

    // The panel's mark icon opens the book's annotations, not the book.
    m_stack->opened.clear();
    QTest::mouseClick(m_library->findChild<QWidget *>(QStringLiteral("markIcon")), Qt::LeftButton);
    QCOMPARE(m_stack->opened.size(), 0);
    auto *marks = qobject_cast<VelaLocBrowser *>(m_stack->top());
    QVERIFY(marks);
    QCOMPARE(marks->bookPath(), story3);
    QTest::keyClick(marks, Qt::Key_Back);
    QCOMPARE(m_stack->top(), m_library);
}

void TestLibraryScreens::tapsOpenOnlyFromTheTopScreen()
{
    m_stack->pushForm(m_library);
    QAbstractItemView *view = m_library->list()->view();
    m_stack->opened.clear();
    // Rows are 83 pixels high, so y = 123 falls in the second row (83 to 165), which is Story 02.
    // An x of 300 hits the body of the row, while 34, used below, hits its mark icon.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 83 + 40));
    QCOMPARE(m_stack->opened.size(), 1);
    QVERIFY(m_stack->opened.first().first.endsWith(QLatin1String("Story 02.txt")));
    QCOMPARE(m_stack->opened.first().second, QStringLiteral("pos=7"));

    // Row 3 (Story 03) has annotations: its mark icon opens them.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(34, 2 * 83 + 40));
    auto *marks = qobject_cast<VelaLocBrowser *>(m_stack->top());
    QVERIFY(marks);
    QVERIFY(marks->bookPath().endsWith(QLatin1String("Story 03.txt")));
    // Covered, the library opens nothing.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    // Still the one entry from the first tap: neither the icon tap nor the tap on the covered list
    // has added another.
    QCOMPARE(m_stack->opened.size(), 1);
    m_stack->popForm(marks);
    QCOMPARE(m_stack->top(), m_library);
}

void TestLibraryScreens::pageKeysAndReload()
{
    m_stack->pushForm(m_library);
    VelaPageSlider *bar = m_library->pageBar();
    const int perPage = m_library->list()->pager().perPage;
    QVERIFY(perPage >= 1);
    // Rounds up, so a part-filled last page counts: ten books at 4 a page give (10 + 3) / 4 = 3
    // pages. The rows per page are asked of the list, since they depend on the room it has.
    const int pages = (10 + perPage - 1) / perPage;
    QTest::keyClick(m_library, Qt::Key_PageUp);
    QCOMPARE(bar->pageStart(), 0);
    // Reaching the last page takes pages - 1 presses; the two extra ones check that the list stops
    // there and does not run past the end or wrap round.
    for (int i = 0; i < pages + 1; ++i)
        QTest::keyClick(m_library, Qt::Key_PageDown);
    QCOMPARE(bar->pageStart(), pages - 1);
    QCOMPARE(bar->pageCount(), pages);
    // A chosen order goes back to titles when the library is loaded again.
    m_library->list()->sortSelected(2);
    m_library->toolBar()->setProperty("dummy", 1);
    loadLibrary();
    QCOMPARE(m_library->toolBar()->sortText(), QStringLiteral("Sort by title >>"));
    QCOMPARE(m_library->model()->sortType(), 1);
    QCOMPARE(bar->pageStart(), 0);
}

void TestLibraryScreens::librarySearch()
{
    m_stack->pushForm(m_library);
    // Armed before the key press, because the result page is expected on the stack as soon as
    // keyClick returns.
    answerSearch(QStringLiteral("story 0"));
    QTest::keyClick(m_library, Qt::Key_Search);
    auto *result = qobject_cast<VelaListSearch *>(m_stack->top());
    QVERIFY(result);
    // "story 0" is in the titles Story 01 to Story 09 but not in Story 10, and the lower-case s
    // must match the capital one.
    QCOMPARE(result->model()->rowCount(), 9);
    QVERIFY(!m_stack->menuBar()->isVisible());
    QCOMPARE(m_stack->titles.last(), QStringLiteral("Search result"));
    // Polled because the prompt may go only after control returns to the event loop, later than
    // the result page appears.
    QTRY_VERIFY(!m_library->searchDialog());
    // A tap opens the book with no location.
    m_stack->opened.clear();
    QTest::mousePress(result->findChild<QAbstractItemView *>()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(300, 40));
    QCOMPARE(m_stack->opened.size(), 1);
    QCOMPARE(m_stack->opened.first().second, QString());
    QTest::keyClick(result, Qt::Key_Back);
    QCOMPARE(m_stack->top(), m_library);

    // Cancel: the prompt goes, nothing is pushed.
    answerSearch(QString());
    QTest::keyClick(m_library, Qt::Key_Search);
    QCOMPARE(m_stack->top(), m_library);
    QTRY_VERIFY(!m_library->searchDialog());
}

void TestLibraryScreens::searchPagePaging_data()
{
    // The hit counts leave a part-filled last page: 17 at 8 a page is three pages with 1 row on
    // the last, 12 at 5 is three with 2. The rows with no hits cover the "no match" frame.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("perPage");
    QTest::newRow("library, 17") << "books" << 17 << 8;
    QTest::newRow("library, none") << "books" << 0 << 8;
    QTest::newRow("annotations, 12") << "notes" << 12 << 5;
    QTest::newRow("all marks, 11") << "marked" << 11 << 5;
    QTest::newRow("all marks, none") << "marked" << 0 << 5;
}

void TestLibraryScreens::searchPagePaging()
{
    QFETCH(QString, kind);
    QFETCH(int, hits);
    QFETCH(int, perPage);
    VelaSearchPage *page = nullptr;
    VelaListModel books;
    VelaMarkModel notes;
    // Each model gets 20 entries, of which the first "hits" are titled "Match" and the rest
    // "Other". The search has to leave out the others, whatever kind of page is tested.
    for (int i = 0; i < 20; ++i) {
        BookInfo b;
        b.title = (i < hits ? QStringLiteral("Match %1") : QStringLiteral("Other %1")).arg(i);
        b.filePath = QStringLiteral("/b/%1").arg(i);
        b.markCount = kind == QLatin1String("marked") ? 1 : 0;
        books.updateInfo(b, true);
        if (b.markCount) {
            BookInfo unmarked = b;   // never found by the all-marks search
            unmarked.filePath += QLatin1String("x");
            unmarked.markCount = 0;
            books.updateInfo(unmarked, true);
        }
        BookLocation n;
        n.type = 1;
        n.id = i + 1;
        n.text = b.title;
        notes.saveNote(n);
    }
    // Each kind has its own setSearch, taking a different model or page type, so the page is set
    // up through its own class and only then handled as a VelaSearchPage. The searched text
    // differs in case from the titles on purpose.
    if (kind == QLatin1String("books")) {
        auto *p = new VelaListSearch;
        p->setSearch(&books, QStringLiteral("MATCH"));
        page = p;
    } else if (kind == QLatin1String("notes")) {
        auto *p = new VelaLocSearch;
        p->setSearch(&notes, QStringLiteral("match"));
        p->setupDelegate(false);
        page = p;
    } else {
        auto *p = new VelaMarkSearch;
        p->setSearch(&books, QStringLiteral("match"));
        page = p;
    }
    m_stack->pushForm(page);
    // The height the page has on the device, the menu bar hidden.
    page->resize(600, 760);
    auto *bar = page->findChild<VelaPageSlider *>();
    auto *noMatch = page->findChild<QFrame *>(QStringLiteral("noMatchWidget"));
    QCOMPARE(noMatch->isVisible(), hits == 0);
    QCOMPARE(bar->isVisible(), hits > 0);
    const int pages = (hits + perPage - 1) / perPage;
    // An empty result still counts as one page on the bar, although the bar is hidden then.
    QCOMPARE(bar->pageCount(), qMax(1, pages));
    for (int i = 0; i < pages + 1; ++i)
        QTest::keyClick(page, Qt::Key_PageDown);
    // With 17 hits at 8 a page the last page starts at row (3 - 1) * 8 = 16, and the bar stands at
    // 2. With no hits both stay at 0.
    QCOMPARE(page->topRow(), pages ? (pages - 1) * perPage : 0);
    QCOMPARE(bar->pageStart(), qMax(0, pages - 1));
    if (hits)
        QTRY_COMPARE(page->findChild<QAbstractItemView *>()->indexAt(QPoint(5, 5)).row(), (pages - 1) * perPage);
    // The class name is read now because Back destroys the page; the guard turns null at that
    // moment. No waiting is allowed for: the page must be gone when keyClick returns.
    const QString name = QLatin1String(page->metaObject()->className());
    QPointer<VelaSearchPage> guard(page);
    QTest::keyClick(page, Qt::Key_Back);
    QVERIFY(!guard);
    QCOMPARE(m_stack->popped.last(), name);
}

// Every page of the search results at counts around the page boundaries:
// eight books a page upright, the whole rows the list shows when it is
// lower (the panel turned), a tap on the first and the last row of each
// page and a resize on each; the annotations' results alike, five a page.
void TestLibraryScreens::searchPageEveryPage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");
    for (const char *kind : {"books", "notes"}) {
        const int perPage = QByteArray(kind) == "books" ? 8 : 5;
        QList<int> counts = pagedListCounts(perPage);
        // Makes sure a count of 13 is tried even if the helper does not give it: 5 rows on the
        // last page at eight a page, 3 at five.
        if (!counts.contains(13))
            counts << 13;
        for (int rows : counts)
            QTest::addRow("%s, %d", kind, rows) << QString::fromLatin1(kind) << rows;
    }
}

void TestLibraryScreens::searchPageEveryPage()
{
    QFETCH(QString, kind);
    QFETCH(int, rows);
    const bool books = kind == QLatin1String("books");
    VelaListModel library;
    VelaMarkModel notes;
    // Three entries beyond the wanted rows do not match. With 8 rows the matches are /b/0 to /b/7
    // and the others /b/108 to /b/110, so a row that should not be listed is easy to tell by its
    // path.
    for (int i = 0; i < rows + 3; ++i) {
        const bool match = i < rows;
        BookInfo b;
        b.title = (match ? QStringLiteral("Match %1") : QStringLiteral("Other %1")).arg(i, 2, 10, QLatin1Char('0'));
        b.filePath = QStringLiteral("/b/%1").arg(match ? i : 100 + i);
        library.updateInfo(b, true);
        if (!match)
            continue;
        BookLocation n;
        n.type = 1;
        n.id = i + 1;
        n.text = b.title;
        // The note carries the book's path as its bookmark, so a tapped annotation can be traced
        // to its row in the same way as a tapped book.
        n.bookmark = b.filePath;
        notes.saveNote(n);
    }
    VelaSearchPage *page = nullptr;
    QListView *view = nullptr;
    if (books) {
        auto *p = new VelaListSearch;
        p->setSearch(&library, QStringLiteral("match"));
        page = p;
    } else {
        auto *p = new VelaLocSearch;
        p->setSearch(&notes, QStringLiteral("match"));
        p->setupDelegate(false);
        page = p;
    }
    m_stack->pushForm(page);
    view = page->findChild<QListView *>(QStringLiteral("list"));
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
    auto *bar = page->findChild<VelaPageSlider *>();

    PagedListWalk w;
    w.follow(page, &VelaSearchPage::rowsPerPage);
    w.list = view;
    w.view = view;
    w.rows = rows;
    // The row height is read from the view's own grid, so the walk's tap points follow the
    // delegate in use.
    w.rowHeight = view->gridSize().height();
    w.most = books ? 8 : 5;
    w.label = [bar] { return qMakePair(bar->pageStart(), bar->pageCount()); };
    // A tap is told, not followed: the row of the path the row told.
    auto rowOf = [view, books](const QString &path) {
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QVariant v = view->model()->index(r, 0).data();
            if ((books ? v.value<BookInfo>().filePath : v.value<BookLocation>().bookmark) == path)
                return r;
        }
        // Differs from the -1 that the tap gives when no signal came: -2 means a row answered, but
        // with a path that is not in the list.
        return -2;
    };
    // Taps at a point and gives back the row that the delegate's signal names. The delegate is
    // asked for on each tap and may be either of two classes, books or annotations.
    w.tap = [view, rowOf](const QPoint &at) {
        int told = -1;
        QObject *delegate = view->itemDelegate();
        QMetaObject::Connection c;
        if (auto *d = qobject_cast<VelaListDelegate *>(delegate)) {
            // Cuts off every receiver of the signal, so that the tap does not also open a book
            // through the page. They are not connected again; the page is dropped at the end of
            // the test.
            QObject::disconnect(d, &VelaListDelegate::selected, nullptr, nullptr);
            c = QObject::connect(d, &VelaListDelegate::selected,
                                 [&](const BookInfo &info, bool) { told = rowOf(info.filePath); });
        } else if (auto *d = qobject_cast<VelaLocDelegate *>(delegate)) {
            QObject::disconnect(d, &VelaLocDelegate::locSelected, nullptr, nullptr);
            c = QObject::connect(d, &VelaLocDelegate::locSelected,
                                 [&](const QString &, const QString &path) { told = rowOf(path); });
        }
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // The lambda refers to locals of this call, so it must be disconnected before they go. The
        // signal arrives during the press, so the row is already known here.
        QObject::disconnect(c);
        return told;
    };
    w.walk(w.most);
    // A failed check inside the walk returns only from the walk itself, so the test has to ask
    // whether it failed before going on.
    if (QTest::currentTestFailed())
        return;
    // Back to the height the page has on the device (the menu bar hidden):
    // the rows a page the user sees upright.
    page->resize(600, 760);
    QTRY_COMPARE(page->rowsPerPage(), w.most);
    m_stack->popForm(page);
}

void TestLibraryScreens::searchPagesLeaveOnStorageChanges_data()
{
    // The first word of the event chooses the signal and the last one its argument. Only plugging
    // the cable in leaves the pages standing.
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("card in") << "mmc on" << true;
    QTest::newRow("card out") << "mmc off" << true;
    QTest::newRow("cable in") << "usb on" << false;
    QTest::newRow("cable out") << "usb off" << true;
}

void TestLibraryScreens::searchPagesLeaveOnStorageChanges()
{
    QFETCH(QString, event);
    QFETCH(bool, leaves);
    VelaListModel books;
    BookInfo b;
    b.title = QStringLiteral("x");
    b.markCount = 1;
    books.updateInfo(b, true);
    VelaMarkModel notes;
    // The casts below rely on this order. The pages are pushed one on another, so two of them are
    // covered when the signal comes.
    const QList<VelaSearchPage *> pages{new VelaListSearch, new VelaLocSearch, new VelaMarkSearch};
    static_cast<VelaListSearch *>(pages[0])->setSearch(&books, QStringLiteral("x"));
    static_cast<VelaLocSearch *>(pages[1])->setSearch(&notes, QStringLiteral("x"));
    static_cast<VelaMarkSearch *>(pages[2])->setSearch(&books, QStringLiteral("x"));
    for (VelaSearchPage *p : pages)
        m_stack->pushForm(p);
    const int depth = m_stack->depth();
    Vela *device = Vela::device();
    // "mmc off" does not end in "on", so it sends false; "mmc on" sends true. The cable events
    // work alike.
    if (event.startsWith(QLatin1String("mmc")))
        emit device->mmcChanged(event.endsWith(QLatin1String("on")));
    else
        emit device->usbStateChanged(event.endsWith(QLatin1String("on")));
    QCOMPARE(m_stack->depth(), depth);   // not inside the signal's delivery
    if (leaves) {
        // All three pages have to go, the covered ones and the annotation search with its empty
        // model included, not just the one on top.
        QTRY_COMPARE(m_stack->depth(), depth - 3);
    } else {
        // Leaving happens after the signal, so a check made at once would pass even for a page
        // about to leave. The wait gives it time to show.
        QTest::qWait(50);
        QCOMPARE(m_stack->depth(), depth);
        for (VelaSearchPage *p : pages)
            m_stack->popForm(p);
    }
}

void TestLibraryScreens::annotationScreen()
{
    const QString path = addBook(QStringLiteral("marked.epub"), 6, 3);
    auto *screen = new VelaLocBrowser(path);
    m_stack->pushForm(screen);
    QCOMPARE(m_stack->titles.last(), QStringLiteral("marked.epub"));
    QVERIFY(!m_stack->menuBar()->isVisible());
    QCOMPARE(screen->toolBar()->sortText(), QStringLiteral("Show all items >>"));
    // The 6 bookmarks and 3 notes are listed together.
    QCOMPARE(screen->list()->model()->rowCount(), 9);

    // A tap opens the book at the annotation.
    m_stack->opened.clear();
    // The rows are 140 pixels high here, so y = 210 is the middle of the second one: the mark with
    // index 1, whose link is "pos=1".
    QTest::mousePress(screen->list()->view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 140 + 70));
    QCOMPARE(m_stack->opened.size(), 1);
    QCOMPARE(m_stack->opened.first(), qMakePair(path, QStringLiteral("pos=1")));

    // Menu goes on to the window; Page keys turn.
    QKeyEvent menu(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
    // The event is made by hand and sent, not produced by keyClick, so that its accepted state can
    // be read afterwards.
    QApplication::sendEvent(screen, &menu);
    QVERIFY(!menu.isAccepted());

    // The book still there after a card change: the screen stays.
    emit Vela::device()->mmcChanged(true);
    QTest::qWait(50);
    QCOMPARE(m_stack->top(), screen);

    // Back: close() comes while the screen is still on the stack.
    bool stillThere = false;
    // Notes at the moment of the signal whether the screen is still on top; after Back it would be
    // too late to ask. The connection ends with the screen, which Back destroys.
    connect(screen, &VelaLocBrowser::close, this, [&] { stillThere = m_stack->top() == screen; });
    QPointer<VelaLocBrowser> guard(screen);
    QTest::keyClick(screen, Qt::Key_Back);
    QVERIFY(stillThere);
    QVERIFY(!guard);

    // The book gone with the card: the screen leaves by itself.
    screen = new VelaLocBrowser(path);
    guard = screen;
    m_stack->pushForm(screen);
    // The file has to be gone before the signal is sent, since whether the book still exists
    // decides if the screen stays. The guard then checks that the screen outlives the signal and
    // leaves only later.
    QFile::remove(path);
    emit Vela::device()->mmcChanged(false);
    QVERIFY(guard);
    QTRY_VERIFY(!guard);
}

void TestLibraryScreens::annotationScreenPositions_data()
{
    // Text, HTML and FB2 books show no pages. The upper-case TXT row fixes that the ending is
    // compared with its case, so "a.TXT" is treated unlike "a.txt".
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pages");
    QTest::newRow("epub") << "a.epub" << true;
    QTest::newRow("txt") << "a.txt" << false;
    QTest::newRow("html") << "a.html" << false;
    QTest::newRow("fb2") << "a.fb2" << false;
    QTest::newRow("upper-case TXT") << "a.TXT" << true;
    QTest::newRow("pdf") << "a.pdf" << true;
}

void TestLibraryScreens::annotationScreenPositions()
{
    QFETCH(QString, name);
    QFETCH(bool, pages);
    QCOMPARE(VelaLocBrowser::showsPages(QStringLiteral("/home/books/") + name), pages);
}

void TestLibraryScreens::annotationSearch()
{
    const QString path = addBook(QStringLiteral("search.epub"), 4, 4);
    auto *screen = new VelaLocBrowser(path);
    m_stack->pushForm(screen);
    screen->list()->sortSelected(7);   // notes only
    answerSearch(QStringLiteral("APPLE"));
    QTest::keyClick(screen, Qt::Key_Search);
    auto *result = qobject_cast<VelaLocSearch *>(m_stack->top());
    QVERIFY(result);
    // Notes hold "Apple" in odd places only; bookmarks are not searched.
    for (int r = 0; r < result->model()->rowCount(); ++r)
        QCOMPARE(result->model()->data(result->model()->index(r)).value<BookLocation>().type, 1);
    // Marks 0 to 3 are bookmarks and 4 to 7 notes; "Apple" is in the odd ones, so notes 5 and 7
    // match. Searching the bookmarks too would add 1 and 3 and give 4.
    QCOMPARE(result->model()->rowCount(), 2);
    QVERIFY(result->delegate()->showPage());
    QTRY_VERIFY(!screen->searchPrompt());
    m_stack->popForm(result);
    m_stack->popForm(screen);
}

void TestLibraryScreens::allMarks()
{
    auto *marks = new VelaMarkBrowser;
    marks->loadFrom(m_library->model());
    // Ties the all-marks list to the library: each finished load makes it take over the library's
    // data again. Without this the reload below would not bring in Story 05.
    connect(m_library->model(), &VelaListModel::loadFinished, marks->model(), &VelaListModel::syncData);
    // Starts from an empty stack. The library screen has to survive this, as its model is loaded
    // again further down.
    m_stack->clearForms();
    m_stack->pushForm(marks);
    QCOMPARE(m_stack->titles.last(), QStringLiteral("All marks"));
    QCOMPARE(marks->toolBar()->sortText(), QStringLiteral("Sort by title >>"));
    const int annotated = marks->model()->rowCount();
    QVERIFY(annotated >= 1);
    for (int r = 0; r < annotated; ++r)
        QVERIFY(marks->model()->data(marks->model()->index(r)).value<BookInfo>().annotated());

    // A book annotated since is listed after the next library load.
    addBook(QStringLiteral("Story 05.txt"), 1, 0);
    loadLibrary();
    // Checks only that the list grew, not by how many, as annotated books left by earlier tests
    // can come in with the same load. The next check looks for Story 05 itself.
    QVERIFY(marks->model()->rowCount() > annotated);
    QVERIFY(marks->model()->findBook(QDir(m_root.host("/home/books")).absoluteFilePath(QStringLiteral("Story 05.txt"))));

    // A tap opens the book's annotation screen, kept in step with the list.
    QTest::mousePress(marks->list()->view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 60));
    auto *screen = qobject_cast<VelaLocBrowser *>(m_stack->top());
    QVERIFY(screen);
    QTest::keyClick(screen, Qt::Key_Back);
    QCOMPARE(m_stack->top(), marks);

    // Search: lower case finds the title.
    answerSearch(QStringLiteral("story 05"));
    QTest::keyClick(marks, Qt::Key_Search);
    auto *result = qobject_cast<VelaMarkSearch *>(m_stack->top());
    QVERIFY(result);
    QCOMPARE(result->model()->rowCount(), 1);
    QTest::keyClick(result, Qt::Key_Back);
    QCOMPARE(m_stack->top(), marks);
    m_stack->clearForms();
}

// The screens are widgets and need the QApplication this macro makes. The moc file is included
// below it because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestLibraryScreens)
#include "tst_libraryscreens.moc"
