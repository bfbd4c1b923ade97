// The reading screen's text search, contents and book information over a
// scripted document view: batches of five hits with "More", the pop-ups
// and their op-mode hold, the contents flattened depth first, the
// information screen filled from the view, and the pushed forms leaving
// with the book.
#include "fakedocview.h"
#include "readerstack.h"
#include "testroot.h"

#include "power/velapowerstate.h"
#include "reader/searchmodel.h"
#include "reader/tocmodel.h"
#include "reader/velainfobrowser.h"
#include "reader/velareader.h"
#include "reader/velareadersearch.h"
#include "reader/velatocbrowser.h"
#include "reader/velatoclist.h"
#include "widgets/velabutton.h"
#include "widgets/velalistview.h"
#include "widgets/velapageslider.h"
#include "widgets/velarefreshdialog.h"
#include "widgets/velasearch.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// What a scripted search did: hits handed out and whether it was deleted.
struct SearchLog
{
    int handedOut = 0;
    // Set by the iterator's destructor. The log is held by shared pointer, so a test can still
    // read this after the iterator is gone.
    bool deleted = false;
    // The view's size as each hit was handed out.
    std::function<QSize()> viewSize;
    // One entry per hit, in the order handed out; it stays empty when viewSize is not set.
    QList<QSize> sizes;
};

// An iterator that invents its hits from a running number and keeps no position of its own: the
// count in the shared log is the position, so what a test reads there is exactly how far the
// reader has walked.
class ScriptedHits : public QDocView::SearchResult
{
public:
    ScriptedHits(int total, std::shared_ptr<SearchLog> log) : m_total(total), m_log(std::move(log)) {}
    ~ScriptedHits() override { m_log->deleted = true; }
    bool hasNext() override { return m_log->handedOut < m_total; }
    DocLocation *next() override
    {
        if (!hasNext())
            return nullptr;
        // Counted before use, so the first hit is number 1: page 3, pos 0.01, bookmark "hit=1".
        // The third is page 9 with "hit=3".
        const int n = ++m_log->handedOut;
        if (m_log->viewSize)
            m_log->sizes << m_log->viewSize();
        // A new object for each call, and no pointer to it is kept here, so freeing it falls to
        // the caller.
        auto *hit = new DocLocation;
        hit->page = n * 3;
        hit->pos = n / 100.0;
        hit->bookmark = QStringLiteral("hit=%1").arg(n);
        hit->text = QStringLiteral("before <b><i><u>word</u></i></b> %1").arg(n);
        return hit;
    }

private:
    int m_total;
    std::shared_ptr<SearchLog> m_log;
};

// A contents node: "title" with children; a title starting with '-' has no
// location, and "null" children are given as null.
struct Node
{
    QString title;
    int page = 0;
    std::vector<Node> children;
};

// Wraps one node as the view's contents interface. The node is copied with its whole subtree, so a
// child object stays usable after its parent has been deleted.
class ScriptedContents : public QDocView::TableOfContent
{
public:
    explicit ScriptedContents(const Node &node) : m_node(node) {}
    QString title() override { return m_node.title; }
    DocLocation *location() override
    {
        if (m_node.title.startsWith(QLatin1Char('-')))
            return nullptr;
        auto *l = new DocLocation;
        l->page = m_node.page;
        l->bookmark = QStringLiteral("toc=") + m_node.title;
        l->text = m_node.title;
        return l;
    }
    // Null children are counted too, so a caller walking 0 to count() - 1 has to expect child() to
    // give null.
    int count() override { return int(m_node.children.size()); }
    TableOfContent *child(int i) override
    {
        // The index must be below count(); at() throws for one outside the vector.
        const Node &c = m_node.children.at(size_t(i));
        return c.title == QLatin1String("null") ? nullptr : new ScriptedContents(c);
    }

private:
    Node m_node;
};

// A document view whose search, contents and metadata come from the public fields below. Their
// defaults give a book with no hits, no contents and no descriptive data, so a test sets just the
// fields it needs.
class SearchView : public FakeDocView
{
public:
    using FakeDocView::FakeDocView;

    int hitTotal = 0;
    bool noIterator = false;
    // The log of the newest search alone. Each successful search() puts a new one here, so a test
    // that compares two searches must keep its own pointer to the first.
    std::shared_ptr<SearchLog> lastSearch;
    bool contents = false;
    Node root;
    std::unique_ptr<DocMetaData> meta;

    SearchResult *search(const QString &text, const QString &markup, bool wholeWord) override
    {
        // Logged before the null return below, so a search that yields no iterator is still
        // counted. The parts are separated by spaces and the whole-word flag is written as 0 or 1.
        calls << QStringLiteral("search ") + text + QLatin1Char(' ') + markup + QLatin1Char(' ') + QString::number(wholeWord);
        if (noIterator)
            return nullptr;
        lastSearch = std::make_shared<SearchLog>();
        // Asks for the size anew at each hit instead of storing it once, which lets a test see a
        // resize between two batches. It uses the view, so next() may run only while the view
        // exists.
        lastSearch->viewSize = [this] { return size(); };
        return new ScriptedHits(hitTotal, lastSearch);
    }
    TableOfContent *tableOfContents() override { return contents ? new ScriptedContents(root) : nullptr; }
    // Hands out a copy, so the scripted data stays with the view whatever the caller does with its
    // own object.
    DocMetaData *metaData() override { return meta ? new DocMetaData(*meta) : nullptr; }
    bool renderThumbnail(QPaintDevice *device) override
    {
        calls << QStringLiteral("renderThumbnail %1x%2").arg(device->width()).arg(device->height());
        QPainter p(device);
        // Solid black, so that information() can recognise this drawing by a single pixel of the
        // cover.
        p.fillRect(QRect(0, 0, device->width(), device->height()), Qt::black);
        return true;
    }
};

// The bookmarks of the model's rows from top to bottom, in the form hitNames() builds them, so
// that one comparison covers number, order and duplicates.
QStringList listed(SearchModel *model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, 0).data().value<SearchInfo>().location;
    return out;
}

// Both ends are included: 1 to 3 gives hit=1, hit=2, hit=3. With to = 0 the list is empty, which
// is what the book without hits needs.
QStringList hitNames(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("hit=%1").arg(i);
    return out;
}

} // namespace

class TestReaderSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void batches_data();
    void batches();
    void hitRecord();
    void moreHitsWalkedAtTheReadingSize();
    void keywordEntry();
    void noIterator();
    void leavingDropsTheRest();
    void chosenHit();
    void contentsFlattened();
    void contentsChosen();
    void noContents();
    void information_data();
    void information();
    void pushedFormsLeaveWithTheBook();

private:
    void open(const QString &name);
    VelaRefreshDialog *popup(const QString &text) const;
    VelaReaderSearch *runSearch(const QString &keyword);
    // Sends the press straight to the widget and returns once it has been handled, so focus plays
    // no part and a check right after it sees the immediate effect. No release follows.
    static void key(QWidget *w, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }

    TestRoot m_root;
    ReaderStack *m_stack = nullptr;
    VelaReader *m_reader = nullptr;
    // Set by the view factory when the reader asks for a view, and null again once that view is
    // deleted.
    QPointer<SearchView> m_view;
    // Run by the factory on each new view. It must be set before open(), because a view that
    // already exists is not configured again.
    std::function<void(SearchView *)> m_configure;
};

void TestReaderSearch::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    m_root.writeFile("/home/settings/" + base + ".ini", "[setting]\ninitial=false\n");
    // Installed once for the class, so it serves the reader that init() makes for each test. The
    // view is configured before it is returned, and the reader therefore never sees it half set
    // up.
    VelaReader::setViewFactory([this](const QString &type, QWidget *parent) -> QDocView * {
        auto *view = new SearchView(type, parent);
        if (m_configure)
            m_configure(view);
        m_view = view;
        return view;
    });
}

void TestReaderSearch::init()
{
    // Cleared so that a test which sets no script gets a view with the defaults, as noContents()
    // relies on.
    m_configure = nullptr;
    opModeEnabled = false;
    m_stack = new ReaderStack;
    m_stack->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
    m_reader = new VelaReader;
    // This reader belongs to the fixture: cleanup() deletes it, and some tests push the same
    // object a second time.
    m_reader->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(m_reader);
}

void TestReaderSearch::cleanup()
{
    // The book is closed while the reader and its stack still exist. The reader is then deleted
    // before the stack: were it a child widget of the stack, the stack's destructor would already
    // have deleted it.
    m_reader->closeDoc();
    m_stack->clearForms();
    delete m_reader;
    delete m_stack;
    m_reader = nullptr;
    m_stack = nullptr;
    // Keeps the event loop turning until no modal window is left, so that a pop-up still closing
    // cannot catch the next test's input.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestReaderSearch::open(const QString &name)
{
    const QString device = "/home/books/" + name;
    m_root.writeFile(device, "A book.\n");
    m_reader->openUrl(m_root.host(device), QString());
    QTRY_VERIFY(m_view);
    // The test plays the view's part here and reports the book as loaded. The wait after it ends
    // when the reader has taken its "Opening..." pop-up away.
    m_view->report(QDocView::Loaded);
    QTRY_VERIFY(!popup(QStringLiteral("Opening...")));
}

// Looks for the exact text among all the reader's descendants and does not ask whether the dialog
// is visible: a hidden one with the same text still counts as present.
VelaRefreshDialog *TestReaderSearch::popup(const QString &text) const
{
    for (VelaRefreshDialog *d : m_reader->findChildren<VelaRefreshDialog *>())
        if (d->text() == text)
            return d;
    return nullptr;
}

// Runs a search as the keyword dialog hands it over; the result list once
// it is on the stack.
VelaReaderSearch *TestReaderSearch::runSearch(const QString &keyword)
{
    // The pop-up has to be there as soon as this call returns; the search itself then finishes
    // while the event loop runs below.
    m_reader->confirmSearch(keyword);
    if (!popup(QStringLiteral("Searching...")))
        return nullptr;
    if (!QTest::qWaitFor([this] { return !popup(QStringLiteral("Searching...")); }, 10000))
        return nullptr;
    // Null when something other than a result list is on top. The caller cannot tell this from a
    // missing pop-up or a timeout, which is why noIterator() does not go through this helper.
    return qobject_cast<VelaReaderSearch *>(m_stack->top());
}

// total hits in the book; after the first batch and each "More": hits
// listed and whether "More" shows.
void TestReaderSearch::batches_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("listed");
    QTest::newRow("none") << 0 << QList<int>{0};
    QTest::newRow("three") << 3 << QList<int>{3};
    // The boundary case: after the fifth hit hasNext() is already false, so the first batch must
    // be known to be the last and no empty second one offered. Fifteen repeats this after two full
    // batches and "More".
    QTest::newRow("exactly five") << 5 << QList<int>{5};
    QTest::newRow("six") << 6 << QList<int>{5, 6};
    QTest::newRow("twelve") << 12 << QList<int>{5, 10, 12};
    QTest::newRow("fifteen") << 15 << QList<int>{5, 10, 15};
}

void TestReaderSearch::batches()
{
    QFETCH(int, total);
    QFETCH(QList<int>, listed);
    m_configure = [total](SearchView *v) { v->hitTotal = total; };
    open("book.txt");
    QPointer<VelaReaderSearch> list = runSearch(QStringLiteral("word"));
    QVERIFY(list);
    // Held so that the check at the end of each round can prove that a further batch is added to
    // this model and not put into a new one.
    QPointer<SearchModel> model = list->model();
    std::shared_ptr<SearchLog> log = m_view->lastSearch;
    for (int batch = 0; batch < listed.size(); ++batch) {
        const bool last = batch == listed.size() - 1;
        // The leading colons reach the helper function, which the fetched column of the same name
        // hides here.
        QCOMPARE(::listed(model), hitNames(1, listed.at(batch)));
        // The iterator walked no further than the hits shown.
        QCOMPARE(log->handedOut, listed.at(batch));
        // "More" goes and the iterator is deleted with the same batch, the one that uses up the
        // hits; until then both must stay.
        QCOMPARE(list->moreButton()->isHidden(), last);
        QCOMPARE(log->deleted, last);
        QCOMPARE(list->noMatch()->isHidden(), total > 0);
        // Five hits to a page, rounded up, and never less than page 1: 0 hits give 1, 6 give (6 +
        // 4) / 5 = 2, 12 give 3. After a further batch the list must therefore stand on its new
        // last page.
        QCOMPARE(list->pageBar()->text(), QString::number(qMax(1, (listed.at(batch) + 4) / 5)));
        if (last)
            break;
        // PageDown on the last page asks for the next batch.
        key(list, Qt::Key_PageDown);
        QVERIFY(popup(QStringLiteral("Searching...")));
        QTRY_VERIFY(!popup(QStringLiteral("Searching...")));
        QCOMPARE(m_stack->top(), list.data());
        QCOMPARE(list->list()->model(), model.data());
    }
    // The document was searched once.
    QCOMPARE(m_view->count("search "), 1);
}

void TestReaderSearch::hitRecord()
{
    m_configure = [](SearchView *v) { v->hitTotal = 1; };
    open("book.txt");
    VelaReaderSearch *list = runSearch(QStringLiteral("Word"));
    QVERIFY(list);
    // The keyword goes to the view with its capital kept, together with the markup whose %1 stands
    // for the word found, and with whole-word off.
    QCOMPARE(m_view->matching("search "), QStringList{"search Word <b><i><u>%1</u></i></b> 0"});
    const SearchInfo info = list->model()->index(0, 0).data().value<SearchInfo>();
    // The page is taken over as the view gave it, 1 * 3 = 3, unlike the contents list, which adds
    // one.
    QCOMPARE(info.page, 3);
    QCOMPARE(info.location, QStringLiteral("hit=1"));
    QCOMPARE(info.text, QStringLiteral("before <b><i><u>word</u></i></b> 1"));
    QCOMPARE(list->path(), m_reader->currentPath());
    QCOMPARE(m_stack->titles.last(), QStringLiteral("Search Result"));
}

// The screen's stack gives the hidden reader another size while the list is
// shown; the next batch must still be walked at the size the book is read
// at, or a text view numbers its hits by pages the reader never shows.
void TestReaderSearch::moreHitsWalkedAtTheReadingSize()
{
    // Eight hits make a batch of five and one of three, so hits 6 to 8 are fetched after the
    // resize below.
    m_configure = [](SearchView *v) { v->hitTotal = 8; };
    open("book.txt");
    const QSize reading = m_view->size();
    QPointer<VelaReaderSearch> list = runSearch(QStringLiteral("word"));
    QVERIFY(list);
    QVERIFY(!m_view->isVisible());
    m_view->resize(reading.width(), reading.height() - 92);
    key(list, Qt::Key_PageDown);
    QTRY_VERIFY(!popup(QStringLiteral("Searching...")));
    QCOMPARE(::listed(list->model()), hitNames(1, 8));
    const QList<QSize> sizes = m_view->lastSearch->sizes;
    // The first five sizes were noted before the resize and the last three after it. All must
    // equal the reading size, so the reader has to give the view that size back before it asks for
    // hit 6.
    QCOMPARE(sizes.size(), 8);
    for (const QSize &s : sizes)
        QCOMPARE(s, reading);
}

void TestReaderSearch::keywordEntry()
{
    m_configure = [](SearchView *v) { v->hitTotal = 2; };
    open("book.txt");
    QRect placed;
    int parts = 0;
    int roomUnderField = 0;
    // Set up before the key press, because the values it stores are compared right after the press
    // with no wait between.
    whenModal("VelaSearch", [&](QWidget *w) {
        auto *entry = static_cast<VelaSearch *>(w);
        // A window's position is in screen coordinates; mapped into the reader, it can be compared
        // with the reader's own edges.
        placed = QRect(m_reader->mapFromGlobal(entry->pos()), entry->size());
        auto *area = entry->findChild<QWidget *>(QStringLiteral("textInputWidget"));
        auto *field = entry->findChild<QWidget *>(QStringLiteral("text"));
        parts = area->height() + entry->findChild<QWidget *>(QStringLiteral("keyboardWidget"))->height();
        // Rows left below the field: the area's last row is height - 1. An area 80 high with the
        // field's bottom at 69 leaves 79 - 69 = 10.
        roomUnderField = area->height() - 1 - field->geometry().bottom();
        // The user's word, then OK.
        entry->setText(QStringLiteral("word"));
        QTest::mouseClick(entry->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    QTest::keyClick(m_reader, Qt::Key_Search);
    // As tall as its field and its keyboard, with no empty room under the
    // field (English keys: no candidate row) beyond the frame's border and
    // the white that keeps the field clear of it, on the bottom edge,
    // centred.
    QCOMPARE(placed.height(), parts);
    QVERIFY2(roomUnderField <= 15, qPrintable(QString::number(roomUnderField)));
    // QRect::bottom() is the last row inside the rectangle, hence the - 1 for a dialog that
    // touches the bottom edge.
    QCOMPARE(placed.bottom(), m_reader->height() - 1);
    QCOMPARE(placed.left(), (m_reader->width() - placed.width()) / 2);
    QTRY_VERIFY(qobject_cast<VelaReaderSearch *>(m_stack->top()));
    // Takes the first two words of the logged call, which leaves the markup and the flag to
    // hitRecord().
    QCOMPARE(m_view->matching("search ").value(0).section(QLatin1Char(' '), 0, 1), QStringLiteral("search word"));
    QVERIFY(m_reader->findChildren<VelaSearch *>().isEmpty());
}

void TestReaderSearch::noIterator()
{
    m_configure = [](SearchView *v) { v->noIterator = true; };
    open("book.txt");
    m_reader->confirmSearch(QStringLiteral("word"));
    QVERIFY(popup(QStringLiteral("Searching...")));
    QTRY_VERIFY(!popup(QStringLiteral("Searching...")));
    // Without an iterator no result list is pushed, not even an empty one; a search with an
    // iterator but no hits does show its list.
    QCOMPARE(m_stack->top(), m_reader);
    QCOMPARE(m_view->count("search "), 1);
}

void TestReaderSearch::leavingDropsTheRest()
{
    // Nine hits leave four unread after the first batch, so the iterator is still alive when the
    // list is left.
    m_configure = [](SearchView *v) { v->hitTotal = 9; };
    open("book.txt");
    QPointer<VelaReaderSearch> list = runSearch(QStringLiteral("word"));
    std::shared_ptr<SearchLog> first = m_view->lastSearch;
    QVERIFY(!first->deleted);
    key(list, Qt::Key_Back);
    // The iterator must be gone as soon as Back has been handled, while the list itself may take
    // until the event loop runs.
    QVERIFY(first->deleted);
    QTRY_VERIFY(!list);
    QCOMPARE(m_stack->top(), m_reader);
    // A new search starts from the beginning.
    list = runSearch(QStringLiteral("word"));
    QCOMPARE(listed(list->model()), hitNames(1, 5));
    // The first log is still held here, so its address cannot be reused and different pointers do
    // mean a second search.
    QVERIFY(m_view->lastSearch != first);
    // Closing the book while more hits remain drops them too.
    std::shared_ptr<SearchLog> second = m_view->lastSearch;
    // cleanup() calls closeDoc() once more after this, so the call has to be harmless with no book
    // open.
    m_reader->closeDoc();
    QVERIFY(second->deleted);
}

void TestReaderSearch::chosenHit()
{
    m_configure = [](SearchView *v) { v->hitTotal = 4; };
    open("book.txt");
    QPointer<VelaReaderSearch> list = runSearch(QStringLiteral("word"));
    // Row 2 is the third hit, so its bookmark is hit=3. The rectangle is in the viewport's
    // coordinates, and the press must go to the viewport for the same reason.
    const QRect row = list->list()->visualRect(list->model()->index(2, 0));
    QTest::mousePress(list->list()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTRY_VERIFY(!list);
    // value(0) gives an empty string when no such call was logged, so a missing jump fails the
    // comparison instead of reading past the list.
    QCOMPARE(m_view->matching("gotoBookmark").value(0), QStringLiteral("gotoBookmark hit=3"));
    QCOMPARE(m_stack->top(), m_reader);
}

void TestReaderSearch::contentsFlattened()
{
    m_configure = [](SearchView *v) {
        v->contents = true;
        // The root itself is not listed; its children are level 1. A null child is skipped, and an
        // entry without a location is dropped together with what lies below it, so "under lost"
        // must not appear although it has a location.
        v->root = Node{"root", 0,
                       {Node{"A", 0, {Node{"A1", 1, {Node{"A1a", 2, {}}}}, Node{"A2", 3, {}}}},
                        Node{"null", 0, {}},
                        Node{"-lost", 4, {Node{"under lost", 5, {}}}},
                        Node{"B", 6, {Node{"-gone", 7, {}}, Node{"B1", 8, {}}}}}};
    };
    open("book.txt");
    QVERIFY(opModeAllowed);
    m_reader->showWaitDialog();
    // "Please wait..." and the op-mode hold until the list is up.
    QVERIFY(popup(QStringLiteral("Please wait...")));
    QVERIFY(!opModeAllowed);
    QTRY_VERIFY(qobject_cast<VelaTOCBrowser *>(m_stack->top()));
    QVERIFY(!popup(QStringLiteral("Please wait...")));
    QVERIFY(opModeAllowed);
    auto *browser = static_cast<VelaTOCBrowser *>(m_stack->top());
    TOCModel *model = browser->list()->model();
    QStringList got;
    for (int i = 0; i < model->entryCount(); ++i) {
        const TOCInfo e = model->entry(i);
        got << QStringLiteral("%1 L%2 P%3 C%4 %5").arg(e.title).arg(e.level).arg(e.page).arg(e.childCount).arg(e.location);
        QVERIFY(!e.unfolded);
    }
    // Pages are shown one higher than the view gives them: A is on 0 and reads P1, B is on 6 and
    // reads P7. The child count is the view's own, so B has C2 although "-gone" is left out of the
    // list.
    QCOMPARE(got, (QStringList{"A L1 P1 C2 toc=A", "A1 L2 P2 C1 toc=A1", "A1a L3 P3 C0 toc=A1a",
                               "A2 L2 P4 C0 toc=A2", "B L1 P7 C2 toc=B", "B1 L2 P9 C0 toc=B1"}));
    QCOMPARE(browser->path(), m_reader->currentPath());
}

void TestReaderSearch::contentsChosen()
{
    m_configure = [](SearchView *v) {
        v->contents = true;
        v->root = Node{"root", 0, {Node{"One", 0, {}}, Node{"Two", 4, {}}}};
    };
    open("book.txt");
    m_reader->showWaitDialog();
    QTRY_VERIFY(qobject_cast<VelaTOCBrowser *>(m_stack->top()));
    QPointer<VelaTOCBrowser> browser = static_cast<VelaTOCBrowser *>(m_stack->top());
    QListView *view = browser->list()->listView();
    // The row has no rectangle until the list has been laid out, and a press worked out before
    // that would miss it.
    QTRY_VERIFY(view->visualRect(view->model()->index(1, 0)).isValid());
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(1, 0)).topLeft() + QPoint(400, 30));
    QTRY_VERIFY(!browser);
    QCOMPARE(m_view->matching("gotoBookmark").value(0), QStringLiteral("gotoBookmark toc=Two"));
    QCOMPARE(m_stack->top(), m_reader);
}

void TestReaderSearch::noContents()
{
    // No script is set, so the view returns null for its contents: the pop-up must still go, its
    // hold must be released and no list may be pushed.
    open("book.txt");
    m_reader->showWaitDialog();
    QVERIFY(popup(QStringLiteral("Please wait...")));
    QTRY_VERIFY(!popup(QStringLiteral("Please wait...")));
    QCOMPARE(m_stack->top(), m_reader);
    QVERIFY(opModeAllowed);
    // Run without its pop-up, the contents step gives back no hold.
    m_reader->handleTocMenu();
    QVERIFY(opModeAllowed);
}

void TestReaderSearch::information_data()
{
    QTest::addColumn<bool>("withData");
    QTest::newRow("with descriptive data") << true;
    QTest::newRow("without") << false;
}

void TestReaderSearch::information()
{
    QFETCH(bool, withData);
    m_configure = [withData](SearchView *v) {
        // Leaves the metadata null, so the second row checks that the fields stay empty and that
        // the file name and cover are filled in all the same.
        if (!withData)
            return;
        v->meta.reset(new DocMetaData);
        v->meta->title = QStringLiteral("The Title");
        v->meta->creator = QStringLiteral("The Author");
        v->meta->date = QStringLiteral("2009-05-14T22:30:00Z");
    };
    open("Some Book.txt");
    m_reader->handleInfoMenu();
    auto *info = qobject_cast<VelaInfoBrowser *>(m_stack->top());
    QVERIFY(info);
    QCOMPARE(info->value("fileName"), QStringLiteral("Some Book.txt"));
    // Compared as a whole list, so the cover is drawn exactly once, at 225 by 300.
    QCOMPARE(m_view->matching("renderThumbnail"), QStringList{"renderThumbnail 225x300"});
    const QPixmap cover = info->findChild<QLabel *>("cover")->pixmap(Qt::ReturnByValue);
    QVERIFY(!cover.isNull());
    // A point well inside the 225 by 300 picture, black only if the view's own drawing reached the
    // label.
    QCOMPARE(cover.toImage().pixelColor(100, 150), QColor(Qt::black));
    QCOMPARE(info->value("title"), withData ? QStringLiteral("The Title") : QString());
    QCOMPARE(info->value("author"), withData ? QStringLiteral("The Author") : QString());
    // The expected text comes from the same formatter, so this checks that the date is passed on,
    // not how it is written.
    QCOMPARE(info->value("published"),
             withData ? VelaInfoBrowser::formatDate(QStringLiteral("2009-05-14T22:30:00Z")) : QString());
    key(info, Qt::Key_Back);
    QCOMPARE(m_stack->top(), m_reader);
}

void TestReaderSearch::pushedFormsLeaveWithTheBook()
{
    m_configure = [](SearchView *v) {
        v->hitTotal = 7;
        v->contents = true;
        v->root = Node{"root", 0, {Node{"One", 0, {}}}};
    };
    open("book.txt");
    QPointer<VelaReaderSearch> list = runSearch(QStringLiteral("word"));
    QVERIFY(list);
    std::shared_ptr<SearchLog> log = m_view->lastSearch;
    // Puts the reader back on top with the result list still open beneath it, so that the next
    // form is opened from the reader as usual. In the end all three pushed forms are alive at
    // once.
    m_stack->pushForm(m_reader);
    m_reader->showWaitDialog();
    QTRY_VERIFY(qobject_cast<VelaTOCBrowser *>(m_stack->top()));
    QPointer<VelaForm> toc = m_stack->top();
    m_stack->pushForm(m_reader);
    m_reader->handleInfoMenu();
    QPointer<VelaForm> info = m_stack->top();
    QVERIFY(qobject_cast<VelaInfoBrowser *>(info));
    // The storage goes: the reader takes every form it pushed with it.
    m_reader->readyUnmountAll();
    // Checked without waiting: the forms must be deleted by the time the call returns, and the
    // unfinished search of the list along with them.
    QVERIFY(!list);
    QVERIFY(!toc);
    QVERIFY(!info);
    QVERIFY(log->deleted);
}

// Supplies the QApplication that the widgets need. The include after it brings in the generated
// meta-object code, as the test class is declared in this source file and not in a header.
QTEST_MAIN(TestReaderSearch)
#include "tst_readersearch.moc"
