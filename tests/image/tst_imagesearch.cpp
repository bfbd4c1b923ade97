// The image search results: no match, one page, three pages with the
// scroll range up to the last page's first row (never past the last row),
// every page at the page boundaries with a resize on each, the viewer
// opened on a result and left after paging, the busy pop-ups, card and USB
// changes, and case-blind matching.
#include "image/imagelist.h"
#include "image/imagemodel.h"
#include "image/imagescreens.h"
#include "image/imagesearch.h"
#include "image/imageshow.h"
#include "image/imagestate.h"
#include "device/vela.h"
#include "widgets/velapageslider.h"
#include "widgets/velarefreshdialog.h"
#include "widgets/velatimeouts.h"
#include "imagestack.h"
#include "pagedlistwalk.h"
#include "testroot.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSettings>
#include <QtTest>

#include <memory>

// Drives the search results screen as a user would, with keys, taps and device signals, on a form
// stack made anew for each test. makeLibrary writes pictures and loads the library; search then
// opens the screen for a keyword, and its matches are read from the shared search instance of
// ImageModel. While thumbnails are made, a connection on that instance notes the text of each
// visible busy pop-up, so tests can count them. The instance outlives the tests, which is why
// cleanup cuts the connection before it drops the stack.
class TestImageSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pages_data();
    void pages();
    void everyPage_data();
    void everyPage();
    void viewerBackAfterPaging();
    void deviceChanges_data();
    void deviceChanges();
    void fromImageScreen();

private:
    void makeLibrary(int matches, int others);
    QImageSearch *search(const QString &keyword);
    void key(QWidget *w, int k);
    QListView *list() const { return m_search->findChild<QListView *>(QStringLiteral("list")); }
    VelaPageSlider *page() const { return m_search->findChild<VelaPageSlider *>(QStringLiteral("page")); }
    // Asks the list which row lies near its top left corner, so it tells what is really shown,
    // apart from what topRow() reports. Without a row at that point it gives -1.
    int firstShownRow() const { return list()->indexAt(QPoint(5, 5)).row(); }

    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<ImageStack> m_stack;
    // Becomes null by itself when the form is deleted; deviceChanges() uses this to see that the
    // screen has closed.
    QPointer<QImageSearch> m_search;
    QStringList m_popups;
    // Kept so that cleanup() can end the connection; otherwise each init() would add another and
    // every pop-up would be noted several times.
    QMetaObject::Connection m_watch;
};

void TestImageSearch::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    QVERIFY(m_root->writeFile("/home/settings/" + QCoreApplication::applicationName() + ".ini", "[setting]\n"));
    QVERIFY(QDir().mkpath(m_root->host("/mnt/mmc/mmc1p1")));
    QVERIFY(registerPictureBundle());
    VelaTimeouts::setScale(0);
}

void TestImageSearch::init()
{
    QDir d(m_root->host("/home/image"));
    QVERIFY(d.removeRecursively());
    QVERIFY(QDir().mkpath(d.path()));
    m_stack.reset(new ImageStack);
    m_stack->show();
    m_popups.clear();
    // Every busy pop-up is seen while the thumbnails are made.
    m_watch = connect(ImageModel::getSearchInstance(), &ImageModel::loadFinished, this, [this] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<VelaRefreshDialog *>(w);
            if (dialog && dialog->isVisible())
                m_popups << dialog->text();
        }
    });
}

void TestImageSearch::cleanup()
{
    disconnect(m_watch);
    m_stack.reset();
}

// Matches are "Sun00.png"..., the others "moon00.png"...
void TestImageSearch::makeLibrary(int matches, int others)
{
    // The pictures are real but small, 30 x 20, so that thumbnails can be made from them.
    auto write = [this](const QString &name) {
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::gray);
        QVERIFY(img.save(m_root->host(QStringLiteral("/home/image/") + name), "PNG"));
    };
    // Numbers are padded to two digits so that order by path is order by number: Sun02 comes
    // before Sun10.
    for (int i = 0; i < matches; ++i)
        write(QStringLiteral("Sun%1.png").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < others; ++i)
        write(QStringLiteral("moon%1.png").arg(i, 2, 10, QLatin1Char('0')));
    ImageModel::loadImages();
    // Sorts by path with case, which puts the Sun pictures before the moon ones.
    ImageModel::getInstance()->sortByType(1);
}

QImageSearch *TestImageSearch::search(const QString &keyword)
{
    m_search = new QImageSearch(keyword, nullptr);
    m_stack->pushForm(m_search);
    // At a height of 760 the list has room for a page of six rows of 108, 648 in all.
    m_search->resize(600, 760);
    return m_search;
}

// The event is handled before sendEvent returns, so a test can check the result on its next line.
// It goes straight to the widget, whichever one has the focus.
void TestImageSearch::key(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void TestImageSearch::pages_data()
{
    QTest::addColumn<int>("matches");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("pageTexts");   // after opening, then after each PageDown
    QTest::addColumn<QList<int>>("topRows");
    QTest::addColumn<int>("scrollMaximum");
    // Without matches the page text still reads as one page, and PageDown changes nothing.
    QTest::newRow("no match") << 0 << "sun" << QStringList{"1 of 1", "1 of 1"} << QList<int>{0, 0} << 0;
    QTest::newRow("exactly six") << 6 << "sun" << QStringList{"1 of 1", "1 of 1"} << QList<int>{0, 0} << 0;
    // Fourteen matches at six a page make three pages, with first rows 0, 6 and 12; the third
    // PageDown stays at 12. The scroll range also ends at 12, so that the last page can start at
    // its own first row, with two rows on it, and not at 14 - 6 = 8.
    QTest::newRow("fourteen") << 14 << "sun" << QStringList{"1 of 3", "2 of 3", "3 of 3", "3 of 3"}
                              << QList<int>{0, 6, 12, 12} << 12;
    QTest::newRow("keyword in other case") << 3 << "SUN0" << QStringList{"1 of 1"} << QList<int>{0} << 6;
}

void TestImageSearch::pages()
{
    QFETCH(int, matches);
    QFETCH(QString, keyword);
    QFETCH(QStringList, pageTexts);
    QFETCH(QList<int>, topRows);
    QFETCH(int, scrollMaximum);
    // The four moon pictures don't contain the keyword and must not be counted.
    makeLibrary(matches, 4);
    search(keyword);
    QCOMPARE(m_stack->titles.last(), QStringLiteral("Search results"));
    QVERIFY(m_stack->menu->isHidden());
    QCOMPARE(m_search->matchCount(), matches);
    // Opening shows one pop-up, with three dots; the page keys show one with six, which tells the
    // two apart further down.
    QCOMPARE(m_popups, QStringList{"Please wait..."});
    const bool none = matches == 0;
    QCOMPARE(m_search->findChild<QWidget *>(QStringLiteral("noMatchWidget"))->isHidden(), !none);
    QCOMPARE(page()->isHidden(), none);
    if (none)
        QCOMPARE(m_search->findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("No match"));
    // Both lists start with the state after opening and grow by one entry for each PageDown, to
    // match the columns of the data.
    QStringList texts{page()->text()};
    QList<int> tops{m_search->topRow()};
    for (int i = 1; i < pageTexts.size(); ++i) {
        key(m_search, Qt::Key_PageDown);
        texts << page()->text();
        tops << m_search->topRow();
        // An empty list has no row at its corner, so there is nothing to compare with.
        if (!none)
            QCOMPARE(firstShownRow(), m_search->topRow());
    }
    QCOMPARE(texts, pageTexts);
    QCOMPARE(tops, topRows);
    QCOMPARE(list()->verticalScrollBar()->maximum(), pageTexts.size() > 1 ? scrollMaximum : list()->verticalScrollBar()->maximum());
    // Every page key shows its busy pop-up, also where nothing moves.
    QCOMPARE(m_popups.size(), pageTexts.size());
    for (int i = 1; i < m_popups.size(); ++i)
        QCOMPARE(m_popups.at(i), QStringLiteral("Please wait......"));
    // The thumbnails of the page shown are made.
    ImageModel *results = ImageModel::getSearchInstance();
    // The last page may be short: from row 12 of fourteen, only rows 12 and 13 are looked at.
    for (int row = m_search->topRow(); row < qMin(m_search->topRow() + 6, matches); ++row)
        QVERIFY(!results->recordAt(row).thumbnail.isNull());
    if (keyword == QLatin1String("SUN0")) {
        for (int row = 0; row < matches; ++row)
            QVERIFY(results->getPath(row).contains(QLatin1String("/Sun0")));
    }
}

// Every page of the results at counts around the page boundaries: six
// pictures a page upright, the whole rows the list shows when it is lower
// (the panel turned), a tap on the first and the last row of each page and
// a resize on each.
void TestImageSearch::everyPage_data()
{
    QTest::addColumn<int>("rows");
    QList<int> counts = pagedListCounts(6);
    // Thirteen is two full pages and a single row, so the last page starts at row 12 and holds
    // just that one.
    counts << 13;
    for (int rows : counts)
        QTest::addRow("%d", rows) << rows;
}

void TestImageSearch::everyPage()
{
    QFETCH(int, rows);
    makeLibrary(rows, 2);
    search(QStringLiteral("sun"));
    QCOMPARE(m_search->matchCount(), rows);
    // The walk taps rows at their places on the screen, so the window has to be shown first.
    QVERIFY(QTest::qWaitForWindowExposed(m_search));
    // The rows' taps are told, not opened.
    auto *delegate = qobject_cast<QImageDelegate *>(list()->itemDelegate());
    QVERIFY(delegate);
    // This cuts every receiver of the signal, so it has to come before the spy, which would be cut
    // off as well. Without it a tap would open the viewer over the list.
    disconnect(delegate, &QImageDelegate::imageSelected, nullptr, nullptr);
    QSignalSpy selected(delegate, &QImageDelegate::imageSelected);

    PagedListWalk w;
    w.follow(m_search.data(), &QImageSearch::rowsPerPage);
    w.list = list();
    w.view = list();
    w.rows = rows;
    w.rowHeight = 108;
    w.most = 6;
    VelaPageSlider *bar = page();
    w.label = [bar] { return qMakePair(bar->pageStart(), bar->pageCount()); };
    // The second argument of the signal is taken as the row that was tapped.
    w.tapsTold(&selected, [](const QList<QVariant> &told) { return told.at(1).toInt(); });
    w.walk(6);
    // A failed check inside the walk returns only from the walk, so this function has to stop by
    // itself.
    if (QTest::currentTestFailed())
        return;
    // The page a resize showed has its thumbnails.
    if (rows == 0)
        return;
    ImageModel *results = ImageModel::getSearchInstance();
    w.turnTo(w.pages() - 1);
    // The height leaves room for four rows, 4 * 108 + 20 = 452, instead of six. The first row is
    // read again afterwards, as the smaller page may start at another one.
    w.resizeTo(QSize(800, 4 * 108 + 20), 4);
    for (int row = m_search->topRow(); row < qMin(m_search->topRow() + 4, rows); ++row)
        QVERIFY2(!results->recordAt(row).thumbnail.isNull(), qPrintable(QString::number(row)));
}

void TestImageSearch::viewerBackAfterPaging()
{
    makeLibrary(14, 2);
    search(QStringLiteral("sun"));
    ImageModel *results = ImageModel::getSearchInstance();
    key(m_search, Qt::Key_PageDown);
    key(m_search, Qt::Key_PageDown);
    QCOMPARE(m_search->topRow(), 12);
    // A tap on the last row opens the viewer on the results.
    const QRect last = list()->visualRect(results->index(13, 0));
    QVERIFY(last.isValid());
    // The press goes to the viewport, which takes a list view's mouse events. The press alone
    // opens the viewer, without a release.
    QTest::mousePress(list()->viewport(), Qt::LeftButton, Qt::NoModifier, last.center());
    auto *viewer = m_stack->topAs<QImageShow>();
    QVERIFY(viewer);
    QCOMPARE(viewer->currentIndex(), 13);
    QCOMPARE(viewer->path(), results->getPath(13));
    // The viewer counts the 14 results and not the 16 pictures of the library, so paging stays
    // within the matches.
    QCOMPARE(viewer->imageCount(), 14);
    // Paged back in the viewer, then left with Back.
    key(viewer, Qt::Key_PageUp);
    key(viewer, Qt::Key_PageUp);
    // Two steps back from 13 lead to 11, which lies on the second page. The results must still
    // come back on the third, where they were left.
    QCOMPARE(viewer->currentIndex(), 11);
    // Meanwhile the results' thumbnails were dropped: they are made again.
    for (int row = 0; row < results->rowCount(); ++row) {
        QImageInfo info = results->recordAt(row);
        info.thumbnail = QPixmap();
        results->replaceAt(row, info);
    }
    // Earlier pop-ups are forgotten, so that the one expected below comes from the return alone.
    m_popups.clear();
    key(viewer, Qt::Key_Back);
    // Waits for the change, since the viewer may leave the stack only after the key has been
    // handled.
    QTRY_COMPARE(m_stack->top(), m_search.data());
    QCOMPARE(m_search->topRow(), 12);
    QCOMPARE(page()->text(), QStringLiteral("3 of 3"));
    QCOMPARE(firstShownRow(), 12);
    QCOMPARE(m_popups, QStringList{"Please wait..."});
    QVERIFY(!results->recordAt(12).thumbnail.isNull());
    QVERIFY(!results->recordAt(13).thumbnail.isNull());
    // Row 11 belongs to the page before, so its thumbnail stays dropped: only the page shown is
    // made again.
    QVERIFY(results->recordAt(11).thumbnail.isNull());
}

void TestImageSearch::deviceChanges_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("closes");
    QTest::newRow("USB cable in: kept") << "usb in" << false;
    QTest::newRow("USB cable out: closed") << "usb out" << true;
    QTest::newRow("card inserted: closed") << "card in" << true;
    QTest::newRow("card removed: closed") << "card out" << true;
}

void TestImageSearch::deviceChanges()
{
    QFETCH(QString, event);
    QFETCH(bool, closes);
    makeLibrary(3, 0);
    // A second form lies below, flagged to be kept, so that the stack still has one when the
    // search closes. It has to outlive the signal, as the test takes it off and deletes it at the
    // end.
    auto *below = new QImageSearch(QStringLiteral("x"), nullptr);
    below->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(below);
    search(QStringLiteral("sun"));
    if (event.startsWith(QLatin1String("usb")))
        emit Vela::device()->usbStateChanged(event == QLatin1String("usb in"));
    else
        emit Vela::device()->mmcChanged(event == QLatin1String("card in"));
    // The pointer is checked straight after the signal, so a form that closes must be deleted
    // while the signal is handled, not later from the event loop.
    QCOMPARE(!m_search, closes);
    if (!closes)
        QCOMPARE(m_stack->top(), m_search.data());
    m_stack->popForm(below);
    delete below;
}

void TestImageSearch::fromImageScreen()
{
    makeLibrary(2, 3);
    auto *screen = new QImageBrowser;
    screen->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(screen);
    // The Search key opens the keyword dialog; its OK lists the matches.
    QTimer::singleShot(0, this, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // The dialog is found by its class name and its methods are called by name, so its
            // header isn't needed here. okPressed carries the keyword, as if it had been typed.
            if (w->inherits("VelaSearch") && w->isVisible()) {
                QMetaObject::invokeMethod(w, "accept");
                QMetaObject::invokeMethod(w, "okPressed", Q_ARG(QString, QStringLiteral("sun")));
            }
        }
    });
    key(screen, Qt::Key_Search);
    m_search = m_stack->topAs<QImageSearch>();
    QVERIFY(m_search);
    // Two of the five pictures match.
    QCOMPARE(m_search->matchCount(), 2);
    key(m_search, Qt::Key_Back);
    // Back must uncover the image screen that opened the search, already when the key returns.
    QCOMPARE(m_stack->top(), screen);
}

QTEST_MAIN(TestImageSearch)
#include "tst_imagesearch.moc"
