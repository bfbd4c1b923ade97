// A reflowable book counted in steps: its first screen (the book's start or
// the place the reader left it at) is shown while the other chapters are
// still counted, the page count grows with page numbers that stay right, a
// new font size or screen is counted in the same steps keeping the place,
// and a view closed meanwhile stops the count.
#include "docview/kit/qadobedocview.h"
#include "docview/kit/mupdfkit.h"
#include "kitfixtures.h"
#include "kittestsupport.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace KitFixtures;

namespace {

const int Chapters = 12;
const int LongChapters = 40;

QAdobeDocView *kit(const KitTest::Opened &o)
{
    return static_cast<QAdobeDocView *>(o.view.get());
}

// The bookmark and the text of the screen shown.
QString screenBookmark(const KitTest::Opened &o)
{
    dpdoc::Location *b = kit(o)->renderer()->getScreenBeginning();
    if (!b)
        return QString();
    const QString text = QString::fromUtf8(b->getBookmark());
    b->release();
    return text;
}

QString screenText(const KitTest::Opened &o)
{
    dpdoc::Location *b = kit(o)->renderer()->getScreenBeginning();
    dpdoc::Location *e = kit(o)->renderer()->getScreenEnd();
    QString text;
    if (b && e)
        text = QString::fromUtf8(kit(o)->document()->getText(b, e));
    if (b)
        b->release();
    if (e)
        e->release();
    return text;
}

int darkPixels(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

bool counted()
{
    return dptimer::timerProvider()->pending() == 0;
}

// What the view showed when it first had pages to show.
struct FirstScreen
{
    bool seen = false;
    int state = 0;
    int page = -1;
    int count = 0;
    QString bookmark;
    QString text;
    int ink = 0;
};

} // namespace

class TestAdobeCount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstScreenWhileCounting_data();
    void firstScreenWhileCounting();
    void fontChangeWhileCounting();
    void relayoutInSteps_data();
    void relayoutInSteps();
    void closedWhileCounting();
    void placeLaidOutFirst();
    void eventsServedWhileChapterLaysOut();
    void screenDrawnAheadBetweenChapters();
    void packageCheckedOffTheGuiThread();

private:
    QString book() const { return m_dir.filePath(QStringLiteral("chapters.epub")); }
    QString longBook() const { return m_dir.filePath(QStringLiteral("long.epub")); }
    // The page count and the screen's page of the book laid out in one go.
    void wholeLayout(double fontSize, QSize size, const QString &bookmark, int *count, int *page);
    // Records the first page numbers with pages while o loads; action runs
    // then, inside the report.
    void watchFirstScreen(KitTest::Opened &o, FirstScreen *first, const std::function<void()> &action = nullptr);

    QTemporaryDir m_dir;
};

void TestAdobeCount::initTestCase()
{
    QVERIFY(QAdobeDocView::initKit());
    QFile f(book());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(epub2(chapters(Chapters, 300)));
    QFile g(longBook());
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write(epub2(chapters(LongChapters, 600)));
}

void TestAdobeCount::init()
{
    mukit::setLayoutStepBudget(0);   // one chapter a step
}

void TestAdobeCount::cleanup()
{
    mukit::setLayoutStepBudget(30);
}

void TestAdobeCount::wholeLayout(double fontSize, QSize size, const QString &bookmark, int *count, int *page)
{
    mukit::setLayoutStepBudget(100000);
    const auto restore = qScopeGuard([] { mukit::setLayoutStepBudget(0); });
    KitTest::Opened o = KitTest::open(book(), QString(), size);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 20000);
    QCOMPARE(o.lastState(), 2);
    o.view->setScaleFactor(fontSize, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(counted(), 20000);
    if (!bookmark.isEmpty())
        o.view->gotoBookmark(bookmark);
    *count = o.view->pageCount();
    *page = o.view->pageNumberForScreen(nullptr);
}

void TestAdobeCount::watchFirstScreen(KitTest::Opened &o, FirstScreen *first, const std::function<void()> &action)
{
    QAdobeDocView *view = kit(o);
    connect(view, &QDocView::pageNumberChanged, view, [&o, first, action](int page, int, int count) {
        if (first->seen || count <= 0)
            return;
        first->seen = true;
        first->state = o.lastState();
        first->page = page;
        first->count = count;
        first->bookmark = screenBookmark(o);
        first->text = screenText(o);
        first->ink = darkPixels(o.view->grab().toImage());
        if (action)
            action();
    });
}

// The first screen is up, with its text, while the count goes on; its page
// number is the one it has once the whole book is counted, and the count
// announced last is the whole book's.
void TestAdobeCount::firstScreenWhileCounting_data()
{
    QTest::addColumn<QString>("bookmark");
    QTest::addColumn<QString>("chapter");
    QTest::addColumn<QString>("text");
    QTest::newRow("book's start") << QString() << "chapter=0;" << "Chapter 1 paragraph 1 ";
    QTest::newRow("left in chapter 8") << "chapter=7;char=0" << "chapter=7;" << "Chapter 8 paragraph 1 ";
    QTest::newRow("left late in chapter 8") << "chapter=7;char=1400" << "chapter=7;" << "Chapter 8 paragraph";
}

void TestAdobeCount::firstScreenWhileCounting()
{
    QFETCH(QString, bookmark);
    QFETCH(QString, chapter);
    QFETCH(QString, text);
    int wholeCount = 0, wholePage = 0;
    wholeLayout(18, QSize(600, 800), bookmark, &wholeCount, &wholePage);
    QVERIFY(wholeCount > Chapters);

    KitTest::Opened o = KitTest::open(book());
    QVERIFY(o.view);
    // As the reader does: the place to open at, right after the URL.
    if (!bookmark.isEmpty())
        o.view->gotoBookmark(bookmark);
    FirstScreen first;
    QSignalSpy pages(o.view.get(), &QDocView::pageNumberChanged);
    watchFirstScreen(o, &first);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 20000);
    QCOMPARE(o.lastState(), 2);

    QVERIFY(first.seen);
    QCOMPARE(first.state, 1);   // still loading
    QVERIFY2(first.count < wholeCount, qPrintable(QString::number(first.count)));
    QVERIFY2(first.bookmark.startsWith(chapter), qPrintable(first.bookmark));
    QVERIFY2(first.text.contains(text), qPrintable(first.text.left(200)));
    QVERIFY2(first.ink > 200, qPrintable(QString::number(first.ink)));
    // The number shown first is the number for good.
    QCOMPARE(first.page, wholePage);
    QCOMPARE(o.view->pageNumberForScreen(nullptr), wholePage);
    QCOMPARE(o.view->pageCount(), wholeCount);
    QCOMPARE(pages.last().at(0).toInt(), wholePage);
    QCOMPARE(pages.last().at(2).toInt(), wholeCount);
}

// A font size set while the book is counted starts the count anew with it:
// no chapter is counted twice at the first size after the change, the book
// keeps its place and ends with the page count of that size.
void TestAdobeCount::fontChangeWhileCounting()
{
    int wholeCount = 0, wholePage = 0;
    wholeLayout(24, QSize(600, 800), QStringLiteral("chapter=7;char=0"), &wholeCount, &wholePage);

    KitTest::Opened o = KitTest::open(book());
    o.view->gotoBookmark(QStringLiteral("chapter=7;char=0"));
    FirstScreen first;
    int countedBefore = 0;
    watchFirstScreen(o, &first, [&]() {
        countedBefore = mukit::chapterCountings();
        o.view->setScaleFactor(24, 0, 0);
    });
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 20000);
    QCOMPARE(o.lastState(), 2);
    QVERIFY(first.seen);
    QCOMPARE(first.state, 1);
    // Every chapter once at the new size.
    QCOMPARE(mukit::chapterCountings() - countedBefore, Chapters);
    QCOMPARE(o.view->scaleFactor(), 24.0);
    QCOMPARE(o.view->pageCount(), wholeCount);
    QVERIFY2(screenBookmark(o).startsWith(QLatin1String("chapter=7;")), qPrintable(screenBookmark(o)));
    QCOMPARE(o.view->pageNumberForScreen(nullptr), wholePage);
}

// After loading, a new font size or a turned screen is counted in steps:
// the call returns before the book is counted, the page shown stays at its
// place, and the count settles to that of a layout in one go.
void TestAdobeCount::relayoutInSteps_data()
{
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<QSize>("size");
    QTest::newRow("font size 24") << 24.0 << QSize(600, 800);
    QTest::newRow("landscape") << 18.0 << QSize(800, 600);
}

void TestAdobeCount::relayoutInSteps()
{
    QFETCH(double, fontSize);
    QFETCH(QSize, size);
    const QString place = QStringLiteral("chapter=7;char=0");
    int wholeCount = 0, wholePage = 0;
    wholeLayout(fontSize, size, place, &wholeCount, &wholePage);

    KitTest::Opened o = KitTest::open(book());
    o.view->gotoBookmark(place);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 20000);
    QCOMPARE(o.lastState(), 2);
    QVERIFY(screenBookmark(o).startsWith(QLatin1String("chapter=7;")));
    QSignalSpy pages(o.view.get(), &QDocView::pageNumberChanged);

    const int before = mukit::chapterCountings();
    if (size != o.view->size()) {
        // A hidden widget hears of its new size when shown: told now.
        QResizeEvent resized(size, o.view->size());
        o.view->resize(size);
        QCoreApplication::sendEvent(o.view.get(), &resized);
    } else {
        o.view->setScaleFactor(fontSize, 0, 0);
    }
    // Not counted in one go.
    QVERIFY2(mukit::chapterCountings() - before < Chapters, qPrintable(QString::number(mukit::chapterCountings() - before)));
    QVERIFY(o.view->pageCount() < wholeCount);
    QTRY_VERIFY_WITH_TIMEOUT(counted(), 20000);
    QCOMPARE(mukit::chapterCountings() - before, Chapters);
    QCOMPARE(o.view->pageCount(), wholeCount);
    QVERIFY2(screenBookmark(o).startsWith(QLatin1String("chapter=7;")), qPrintable(screenBookmark(o)));
    QCOMPARE(o.view->pageNumberForScreen(nullptr), wholePage);
    // The page numbers shown last are the settled ones.
    QVERIFY(!pages.isEmpty());
    QCOMPARE(pages.last().at(0).toInt(), wholePage);
    QCOMPARE(pages.last().at(2).toInt(), wholeCount);
    // Turns work on the new layout.
    QVERIFY(o.view->nextScreen());
    QCOMPARE(o.view->pageNumberForScreen(nullptr), wholePage + 1);
}

// Closing the view while its first screen is up and the count goes on
// stops the count.
void TestAdobeCount::closedWhileCounting()
{
    KitTest::Opened o = KitTest::open(book());
    FirstScreen first;
    bool closed = false;
    watchFirstScreen(o, &first, [&]() {
        QTimer::singleShot(0, this, [&]() {
            closed = o.lastState() == 1;
            o.view.reset();
        });
    });
    QTRY_VERIFY_WITH_TIMEOUT(!o.view, 20000);
    QVERIFY(first.seen);
    QCOMPARE(first.state, 1);
    QVERIFY(closed);
    QTRY_VERIFY_WITH_TIMEOUT(counted(), 20000);
}

// A place left near the end of a long book: its chapter is laid out
// first and its page drawn before the chapters ahead of it are counted;
// the count numbers it when it gets there, with the number of a layout in
// one go, and no chapter is laid out twice.
void TestAdobeCount::placeLaidOutFirst()
{
    const int placeChapter = LongChapters - 3;
    const QString place = QStringLiteral("chapter=%1;char=2000").arg(placeChapter);
    int wholeCount = 0, wholePage = 0;
    {
        mukit::setLayoutStepBudget(100000);
        const auto restore = qScopeGuard([] { mukit::setLayoutStepBudget(0); });
        KitTest::Opened w = KitTest::open(longBook());
        QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(w), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(counted(), 20000);
        w.view->gotoBookmark(place);
        wholeCount = w.view->pageCount();
        wholePage = w.view->pageNumberForScreen(nullptr);
    }
    QVERIFY(wholeCount > LongChapters);

    mukit::clearChapterLayoutOrder();
    KitTest::Opened o = KitTest::open(longBook());
    o.view->gotoBookmark(place);
    QSignalSpy pages(o.view.get(), &QDocView::pageNumberChanged);
    // The chapters laid out when the screen first had ink, one step of the
    // count at a time.
    QVector<int> atInk;
    QElapsedTimer limit;
    limit.start();
    while (!KitTest::finished(o) && limit.elapsed() < 60000) {
        QCoreApplication::processEvents();
        if (atInk.isEmpty() && o.states->size() > 0 && darkPixels(o.view->grab().toImage()) > 200)
            atInk = mukit::chapterLayoutOrder();
    }
    QCOMPARE(o.lastState(), 2);
    QVERIFY(!atInk.isEmpty());
    QCOMPARE(atInk.first(), placeChapter);
    QVERIFY2(!atInk.contains(placeChapter - 1), qPrintable(QString::number(atInk.size())));
    QTRY_VERIFY_WITH_TIMEOUT(counted(), 20000);
    const QVector<int> order = mukit::chapterLayoutOrder();
    QCOMPARE(order.size(), LongChapters);
    QCOMPARE(order.count(placeChapter), 1);
    QCOMPARE(o.view->pageCount(), wholeCount);
    QCOMPARE(o.view->pageNumberForScreen(nullptr), wholePage);
    QVERIFY2(screenBookmark(o).startsWith(QStringLiteral("chapter=%1;").arg(placeChapter)), qPrintable(screenBookmark(o)));
    // The page number told first is the right one.
    QVERIFY(!pages.isEmpty());
    for (const auto &args : pages)
        if (args.at(2).toInt() > 0) {
            QCOMPARE(args.at(0).toInt(), wholePage);
            break;
        }
}

// A large chapter is laid out on a worker thread: the GUI thread's events
// (a timer's ticks) are served after its layout began and before it is
// counted; the page shown is the one of a layout on the GUI thread.
void TestAdobeCount::eventsServedWhileChapterLaysOut()
{
    const QString big = m_dir.filePath(QStringLiteral("big.epub"));
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(epubWithHugeChapter(2 * 1024 * 1024));
    }
    int wholeCount = 0;
    {
        mukit::setThreadedLayout(false);
        const auto restore = qScopeGuard([] { mukit::setThreadedLayout(true); });
        KitTest::Opened w = KitTest::open(big);
        QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(w), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(counted(), 60000);
        wholeCount = w.view->pageCount();
    }
    QVERIFY(wholeCount > 100);

    mukit::clearChapterLayoutOrder();
    KitTest::Opened o = KitTest::open(big);
    int ticksDuringLayout = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&]() {
        if (mukit::chapterLayoutOrder().contains(0) && o.view->pageCount() == 0 && !KitTest::finished(o))
            ++ticksDuringLayout;
    });
    tick.start(0);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(counted(), 60000);
    tick.stop();
    QCOMPARE(o.lastState(), 2);
    QVERIFY2(ticksDuringLayout > 0, "no event served while the chapter was laid out");
    QCOMPARE(o.view->pageCount(), wholeCount);
    QVERIFY(darkPixels(o.view->grab().toImage()) > 200);
}

// A screen due to be drawn ahead while a chapter is laid out on the worker
// (which holds the document) is drawn before the next chapter's layout: a
// turn while that one is laid out finds it, and need not wait for it.
void TestAdobeCount::screenDrawnAheadBetweenChapters()
{
    const QString big = m_dir.filePath(QStringLiteral("ahead.epub"));
    {
        QList<Chapter> list = chapters(1, 600);   // a few screens
        for (int c = 0; c < 3; ++c)
            list += chapters(1, 150000);          // each laid out for a while
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(epub2(list));
    }
    QAdobeDocView::setPrerenderDelay(50);
    const auto restore = qScopeGuard([] { QAdobeDocView::setPrerenderDelay(2000); });
    mukit::clearChapterLayoutOrder();
    KitTest::Opened o = KitTest::open(big);
    FirstScreen first;
    watchFirstScreen(o, &first);
    QTRY_VERIFY_WITH_TIMEOUT(first.seen, 60000);
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 0);
    // The second chapter is laid out after the first screen was shown (the
    // drawing ahead due meanwhile is put off), then the third.
    QTRY_VERIFY_WITH_TIMEOUT(mukit::chapterLayoutOrder().contains(2), 60000);
    if (!kit(o)->renderer()->isLayingOut())
        QSKIP("the third chapter was laid out before it could be looked at");
    QVERIFY(kit(o)->hasCachedScreen(true));
    // The turn takes it.
    QVERIFY(o.view->nextScreen());
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 1);
    QVERIFY(!kit(o)->hasCachedScreen(true));
    QVERIFY(darkPixels(o.view->grab().toImage()) > 200);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(counted(), 60000);
    QCOMPARE(o.lastState(), 2);
    QCOMPARE(o.view->pageNumberForScreen(nullptr), 1);
}

// The byte check of a large EPUB's package (every entry read, its markup's
// depth looked at) runs on a worker thread: the GUI thread's events (a
// timer's ticks) are served while it runs, and the book then opens.
void TestAdobeCount::packageCheckedOffTheGuiThread()
{
    const QString big = m_dir.filePath(QStringLiteral("checked.epub"));
    if (!QFile::exists(big)) {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(epub2(chapters(4, 400000)));   // about 11 MB
    }
    int ticksDuringCheck = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&]() {
        if (mukit::packageChecksRunning() > 0)
            ++ticksDuringCheck;
    });
    tick.start(0);
    KitTest::Opened o = KitTest::open(big);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(counted(), 120000);
    tick.stop();
    QCOMPARE(o.lastState(), 2);
    QCOMPARE(mukit::packageChecksRunning(), 0);
    QVERIFY2(ticksDuringCheck > 0, "no event served while the package was checked");
    QVERIFY(o.view->pageCount() > 100);
}

QTEST_MAIN(TestAdobeCount)
#include "tst_adobecount.moc"
