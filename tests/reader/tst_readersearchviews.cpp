// Search, contents and book information of the reading screen over the
// real views: a text book whose hits page through three batches, a book
// whose text holds markup shown literally in its excerpt, and an FB2 book
// with nested sections: its contents, a jump to an entry, its information
// screen, and its page held from painting while the first batch is
// searched; an EPUB of large chapters whose search and contents wait for
// its page count under "Please wait..." while the event loop is served.
#include "fb2fixtures.h"
#include "kitfixtures.h"
#include "readerstack.h"
#include "testroot.h"

#include "docview/fb2/qcrenginedocview.h"
#include "reader/searchmodel.h"
#include "reader/tocmodel.h"
#include "reader/velainfobrowser.h"
#include "reader/velareader.h"
#include "reader/velareadersearch.h"
#include "reader/velasubmenu.h"
#include "reader/velasearchitem.h"
#include "reader/velatocbrowser.h"
#include "reader/velatoclist.h"
#include "widgets/velabutton.h"
#include "widgets/velalistview.h"
#include "widgets/velapageslider.h"
#include "widgets/velarefreshdialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTextDocument>
#include <QtTest>

namespace {

// The FB2 view with a look at its paint hold while its hits are walked.
class HoldProbeView : public QCREngineDocView
{
public:
    using QCREngineDocView::QCREngineDocView;

    QList<bool> heldDuringWalk;
    bool giveNoIterator = false;

    SearchResult *search(const QString &text, const QString &markup, bool wholeWord) override
    {
        if (giveNoIterator)
            return nullptr;
        return new Probe(this, QCREngineDocView::search(text, markup, wholeWord));
    }

private:
    class Probe : public SearchResult
    {
    public:
        Probe(HoldProbeView *view, SearchResult *inner) : m_view(view), m_inner(inner) {}
        bool hasNext() override
        {
            m_view->heldDuringWalk << m_view->isPaintHeld();
            return m_inner->hasNext();
        }
        DocLocation *next() override { return m_inner->next(); }

    private:
        HoldProbeView *m_view;
        std::unique_ptr<SearchResult> m_inner;
    };
};

QString plain(const QString &rich)
{
    QTextDocument doc;
    doc.setHtml(rich);
    return doc.toPlainText();
}

} // namespace

class TestReaderSearchViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void twelveHitsInThreeBatches();
    void markupShownLiterally();
    void fb2Contents();
    void fb2Information();
    void fb2PaintHeldWhileSearching_data();
    void fb2PaintHeldWhileSearching();
    void kitBookWaitsForItsCount_data();
    void kitBookWaitsForItsCount();

private:
    bool pleaseWait() const;
    void open(const QString &devicePath);
    bool searching() const;
    VelaReaderSearch *search(const QString &word);
    static void key(QWidget *w, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }

    TestRoot m_root;
    ReaderStack *m_stack = nullptr;
    VelaReader *m_reader = nullptr;
    QPointer<HoldProbeView> m_probe;
    bool m_noIterator = false;
};

void TestReaderSearchViews::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    m_root.writeFile("/home/settings/" + base + ".ini", "[setting]\ninitial=false\n");
    const QString fonts = m_root.host(QStringLiteral("/usr/local/astrel/fonts"));
    QVERIFY(QDir().mkpath(fonts));
    QVERIFY(QFile::link(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                        fonts + QStringLiteral("/DejaVuSerif.ttf")));

    // Twelve hits of "lantern", spread over many pages.
    QByteArray text = "The book of lights\n\n";
    for (int i = 1; i <= 120; ++i) {
        text += "Line " + QByteArray::number(i) + " of a plain book that walks on and on.";
        if (i % 10 == 0)
            text += " Here the lantern number " + QByteArray::number(i / 10) + " shines.";
        text += "\n";
    }
    QVERIFY(m_root.writeFile("/home/books/lanterns.txt", text));
    QVERIFY(m_root.writeFile("/home/books/markup.txt",
                             "Start of the line, then needle <b>bold</b> & <img src=x> and more.\n"));

    Fb2Fixtures::Book book = Fb2Fixtures::sample();
    QVERIFY(m_root.writeFile("/home/books/sample.fb2", Fb2Fixtures::write(book)));
    // Six chapters of about 1.4 MB each: each one a long layout.
    QVERIFY(m_root.writeFile("/home/books/chapters.epub", KitFixtures::epub2(KitFixtures::chapters(6, 200000))));

    VelaReader::setViewFactory([this](const QString &type, QWidget *parent) -> QDocView * {
        if (type == QLatin1String("application/fb2+zip")) {
            auto *view = new HoldProbeView(parent);
            view->giveNoIterator = m_noIterator;
            m_probe = view;
            return view;
        }
        return QDocView::create(type, parent);
    });
}

void TestReaderSearchViews::init()
{
    m_noIterator = false;
    m_stack = new ReaderStack;
    m_stack->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
    m_reader = new VelaReader;
    m_reader->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(m_reader);
}

void TestReaderSearchViews::cleanup()
{
    m_reader->closeDoc();
    m_stack->clearForms();
    delete m_reader;
    delete m_stack;
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestReaderSearchViews::open(const QString &devicePath)
{
    m_reader->openUrl(m_root.host(devicePath), QString());
    QTRY_VERIFY_WITH_TIMEOUT(m_reader->loadState() == QDocView::Loaded
                                 && m_reader->findChildren<VelaRefreshDialog *>().isEmpty(),
                             30000);
}

bool TestReaderSearchViews::searching() const
{
    for (VelaRefreshDialog *d : m_reader->findChildren<VelaRefreshDialog *>())
        if (d->text() == QLatin1String("Searching..."))
            return true;
    return false;
}

bool TestReaderSearchViews::pleaseWait() const
{
    for (VelaRefreshDialog *d : m_reader->findChildren<VelaRefreshDialog *>())
        if (d->text() == QLatin1String("Please wait..."))
            return true;
    return false;
}

VelaReaderSearch *TestReaderSearchViews::search(const QString &word)
{
    m_reader->confirmSearch(word);
    if (!QTest::qWaitFor([this] { return !searching(); }, 30000))
        return nullptr;
    return qobject_cast<VelaReaderSearch *>(m_stack->top());
}

void TestReaderSearchViews::twelveHitsInThreeBatches()
{
    open("/home/books/lanterns.txt");
    QPointer<VelaReaderSearch> list = search(QStringLiteral("lantern"));
    QVERIFY(list);
    SearchModel *model = list->model();
    for (int expected : {5, 10, 12}) {
        QCOMPARE(model->rowCount(), expected);
        QCOMPARE(list->moreButton()->isHidden(), expected == 12);
        if (expected == 12)
            break;
        key(list, Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(!searching() && list->list()->model(), 30000);
    }
    QStringList numbers;
    int lastPage = -1;
    for (int r = 0; r < 12; ++r) {
        const SearchInfo hit = model->index(r, 0).data().value<SearchInfo>();
        QVERIFY2(hit.text.contains(QLatin1String("<b><i><u>lantern</u></i></b>")), qPrintable(hit.text));
        numbers << plain(hit.text).section(QLatin1String("number "), 1).section(QLatin1Char(' '), 0, 0);
        QVERIFY(hit.page >= lastPage);
        lastPage = hit.page;
    }
    QCOMPARE(numbers, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    QVERIFY(lastPage > 0);
    QCOMPARE(list->pageBar()->text(), QStringLiteral("3"));

    // The eleventh hit chosen: the reader shows its page.
    const SearchInfo eleventh = model->index(10, 0).data().value<SearchInfo>();
    const QRect row = list->list()->visualRect(model->index(10, 0));
    QVERIFY(row.isValid());
    QTest::mousePress(list->list()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTRY_VERIFY(!list);
    auto *bar = m_reader->findChild<VelaPageSlider *>(QStringLiteral("pageWidget"));
    QTRY_COMPARE(bar->pageStart(), eleventh.page);
}

void TestReaderSearchViews::markupShownLiterally()
{
    open("/home/books/markup.txt");
    VelaReaderSearch *list = search(QStringLiteral("needle"));
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 1);
    const SearchInfo hit = list->model()->index(0, 0).data().value<SearchInfo>();
    // Only the hit is marked; the book's own markup is text.
    QVERIFY2(plain(hit.text).contains(QLatin1String("needle <b>bold</b> & <img src=x> and more")), qPrintable(hit.text));
    QCOMPARE(hit.text.count(QLatin1String("<b>")), 1);
    QVERIFY(hit.text.contains(QLatin1String("<b><i><u>needle</u></i></b>")));
    // The row as drawn: the row widget holds that excerpt.
    auto *item = static_cast<VelaSearchItem *>(list->delegate()->itemWidget());
    list->list()->viewport()->grab();
    QCOMPARE(item->excerpt(), hit.text);
}

void TestReaderSearchViews::fb2Contents()
{
    open("/home/books/sample.fb2");
    m_reader->showWaitDialog();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VelaTOCBrowser *>(m_stack->top()), 30000);
    QPointer<VelaTOCBrowser> browser = static_cast<VelaTOCBrowser *>(m_stack->top());
    TOCModel *model = browser->list()->model();
    // Three chapters, the second with two nested sections.
    QStringList entries;
    for (int i = 0; i < model->entryCount(); ++i)
        entries << QStringLiteral("%1:%2").arg(model->entry(i).level).arg(model->entry(i).childCount);
    QCOMPARE(entries, (QStringList{"1:0", "1:2", "2:0", "2:0", "1:0"}));
    QCOMPARE(model->rowCount(), 3);
    const TOCInfo nested = model->entry(3);
    QVERIFY(!nested.title.isEmpty());
    QVERIFY(nested.page >= model->entry(1).page);

    // The second chapter's arrow shows its sections; the second one chosen.
    QSignalSpy page(browser->list(), &VelaTOCList::setPage);
    browser->list()->toggleFolding(1);
    QVERIFY(page.wait());
    QCOMPARE(model->rowCount(), 5);
    QAbstractItemView *view = browser->list()->listView();
    QTRY_VERIFY(view->visualRect(model->index(3, 0)).isValid());
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(model->index(3, 0)).topLeft() + QPoint(450, 30));
    QTRY_VERIFY(!browser);
    QCOMPARE(m_stack->top(), m_reader);
    // The view shows the entry (it reports its page number at the next
    // turn).
    std::unique_ptr<DocLocation> at(m_reader->view()->bookmark());
    QVERIFY(at);
    QCOMPARE(at->bookmark, nested.location);
}

void TestReaderSearchViews::fb2Information()
{
    open("/home/books/sample.fb2");
    m_reader->handleInfoMenu();
    auto *info = qobject_cast<VelaInfoBrowser *>(m_stack->top());
    QVERIFY(info);
    const Fb2Fixtures::Book book = Fb2Fixtures::sample();
    QCOMPARE(info->value("fileName"), QStringLiteral("sample.fb2"));
    QCOMPARE(info->value("title"), book.title);
    QCOMPARE(info->value("author"), book.authors.join(QStringLiteral(", ")));
    QVERIFY(!info->value("description").isEmpty());
    // The view reads no publication date; the file's own date as the rule
    // says.
    QCOMPARE(info->value("published"), QString());
    QCOMPARE(info->value("created"), VelaInfoBrowser::creationDate(m_root.host("/home/books/sample.fb2")));
    // The cover: the page drawn into it.
    const QImage cover = info->findChild<QLabel *>("cover")->pixmap(Qt::ReturnByValue).toImage();
    int dark = 0;
    for (int y = 0; y < cover.height(); y += 2)
        for (int x = 0; x < cover.width(); x += 2)
            dark += qGray(cover.pixel(x, y)) < 128;
    QVERIFY(dark > 20);
    key(info, Qt::Key_Back);
    QCOMPARE(m_stack->top(), m_reader);
}

void TestReaderSearchViews::fb2PaintHeldWhileSearching_data()
{
    QTest::addColumn<bool>("noIterator");
    QTest::newRow("hits walked") << false;
    QTest::newRow("no iterator") << true;
}

void TestReaderSearchViews::fb2PaintHeldWhileSearching()
{
    QFETCH(bool, noIterator);
    m_noIterator = noIterator;
    open("/home/books/sample.fb2");
    QTRY_VERIFY(m_probe && !m_probe->isPaintHeld());
    VelaReaderSearch *list = search(QStringLiteral("the"));
    QCOMPARE(list != nullptr, !noIterator);
    if (!noIterator) {
        QVERIFY(!m_probe->heldDuringWalk.isEmpty());
        QVERIFY(!m_probe->heldDuringWalk.contains(false));
    }
    // Painting is released on every path.
    QVERIFY(!m_probe->isPaintHeld());
}

void TestReaderSearchViews::kitBookWaitsForItsCount_data()
{
    QTest::addColumn<bool>("contents");
    QTest::addColumn<bool>("back");
    QTest::newRow("search") << false << false;
    QTest::newRow("contents") << true << false;
    QTest::newRow("search, Back") << false << true;
    QTest::newRow("contents, Back") << true << true;
}

// A large book shows its first page while its other chapters are counted
// on the worker: Menu answers then, and a search or the contents (which
// need the whole book) wait for the count under "Please wait..." with the
// event loop served (it sees the count grow); Back ends the wait and the
// count goes on.
void TestReaderSearchViews::kitBookWaitsForItsCount()
{
    QFETCH(bool, contents);
    QFETCH(bool, back);
    m_reader->openUrl(m_root.host("/home/books/chapters.epub"), QString());
    QTRY_VERIFY_WITH_TIMEOUT(m_reader->view() && m_reader->view()->pageCount() > 0
                                 && m_reader->findChildren<VelaRefreshDialog *>().isEmpty(),
                             60000);
    QPointer<QDocView> view = m_reader->view();
    QVERIFY2(view->isCounting(), "the whole book was counted before its first page showed");

    if (!contents && !back) {
        // Menu on the pages counted so far.
        bool menuShown = false;
        QTimer::singleShot(0, this, [&]() {
            if (auto *menu = qobject_cast<VelaSubMenu *>(QApplication::activeModalWidget())) {
                menuShown = true;
                menu->reject();
            }
        });
        key(m_reader, Qt::Key_Menu);
        QTRY_VERIFY(menuShown);
        QVERIFY(view->isCounting());
    }

    // The page counts the event loop sees while the request waits.
    QSet<int> countsSeen;
    bool asked = false;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&]() {
        if (asked && view && view->isCounting())
            countsSeen.insert(view->pageCount());
    });
    tick.start(0);
    asked = true;
    if (contents)
        m_reader->showWaitDialog();
    else
        m_reader->confirmSearch(QStringLiteral("Chapter 6 paragraph"));
    QTRY_VERIFY(pleaseWait());
    if (back) {
        QVERIFY(view->isCounting());
        for (VelaRefreshDialog *d : m_reader->findChildren<VelaRefreshDialog *>())
            if (d->text() == QLatin1String("Please wait..."))
                key(d, Qt::Key_Back);
        QTRY_VERIFY(!pleaseWait());
        QVERIFY2(view->isCounting(), "the wait outlasted the count");
        // The count goes on to its end; nothing is shown for the request.
        QTRY_VERIFY_WITH_TIMEOUT(!view->isCounting(), 120000);
        QTRY_COMPARE_WITH_TIMEOUT(m_reader->loadState(), int(QDocView::Loaded), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(m_stack->top(), m_reader);
        QVERIFY(!pleaseWait());
        QVERIFY(m_reader->findChildren<VelaRefreshDialog *>().isEmpty());
        QVERIFY2(countsSeen.size() >= 1, "no event served while the request waited");
        return;
    }
    if (contents) {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VelaTOCBrowser *>(m_stack->top()), 120000);
        TOCModel *model = static_cast<VelaTOCBrowser *>(m_stack->top())->list()->model();
        QCOMPARE(model->entryCount(), 6);
        QVERIFY(model->entry(5).page > model->entry(4).page);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VelaReaderSearch *>(m_stack->top()), 120000);
        SearchModel *model = static_cast<VelaReaderSearch *>(m_stack->top())->model();
        QVERIFY(model->rowCount() > 0);
        const SearchInfo hit = model->index(0, 0).data().value<SearchInfo>();
        QVERIFY2(plain(hit.text).contains(QLatin1String("Chapter 6 paragraph 1")), qPrintable(hit.text));
        QVERIFY(hit.page > 0);
    }
    QVERIFY(!pleaseWait());
    QVERIFY(!view->isCounting());
    // The event loop saw the count grow while the request waited.
    QVERIFY2(countsSeen.size() >= 3, qPrintable(QString::number(countsSeen.size())));
}

QTEST_MAIN(TestReaderSearchViews)
#include "tst_readersearchviews.moc"
