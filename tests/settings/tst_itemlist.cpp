/*
 * Shows lists with several row heights, lengths and window heights, and compares page number, page
 * count, top row and the emitted setPage values with figures worked out here by plain division.
 * The data functions supply the numbers, and each case builds its own model and list, so no page
 * position carries over. A shown list is given time to lay itself out before its pages are judged.
 * The last test also switches the window between two page sizes and clicks rows, to tie the
 * position on screen to the model row.
 */
#include "settings/qitemlist.h"
#include "settingsfixture.h"
#include "widgets/velapageslider.h"

#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

namespace {
// The paged list with any row height (the settings menu 80, the language
// list 68, the time-zone lists 66).
class AnyList : public QItemList
{
public:
    explicit AnyList(int rowHeight) : QItemList(rowHeight, "AnyList", nullptr) {}
};

QStringList rowTexts(int n)
{
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows << QStringLiteral("Row %1").arg(i);
    return rows;
}
}

class TestItemList : public QObject
{
    Q_OBJECT

private slots:
    void paging_data();
    void paging();
    void emptyListShowsOneOfOne();
    void resizeOnEveryPage_data();
    void resizeOnEveryPage();

private:
    KitRoot kit;
};

void TestItemList::paging_data()
{
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");

    for (int rowHeight : {80, 68, 66}) {
        // The counts sit on page edges: with 80-pixel rows in 680 pixels a page holds 8, so 8 rows
        // fill one page and 9 need a second.
        for (int rows : {0, 1, 8, 9, 24, 152}) {
            for (int height : {680, 462, 40}) {
                QTest::addRow("rows of %d, %d rows, %d high", rowHeight, rows, height) << rowHeight << rows << height;
            }
        }
    }
}

// Page count, the row at the top of every page, the setPage values, and
// nothing emitted at either end.
void TestItemList::paging()
{
    QFETCH(int, rowHeight);
    QFETCH(int, rows);
    QFETCH(int, height);

    // A list lower than a row counts one row per page.
    const int perPage = qMax(1, height / rowHeight);
    // Rounds up without counting an empty page: 9 rows at 8 a page give 1 + 1 = 2, 24 give 3 + 0 =
    // 3, and no rows give 0.
    const int pages = rows / perPage + (rows % perPage ? 1 : 0);

    QStringListModel model(rowTexts(rows));
    AnyList list(rowHeight);
    list.setModel(&model);
    QSignalSpy pageSpy(&list, &QItemList::setPage);
    list.resize(600, height);
    list.show();
    QTRY_VERIFY(!pageSpy.isEmpty());
    QCOMPARE(list.rowsPerPage(), perPage);
    QCOMPARE(pageSpy.last(), (QList<QVariant>{0, pages}));

    for (int page = 0; page < pages; ++page) {
        QCOMPARE(list.page(), page);
        QApplication::processEvents();
        // The scroll bar counts rows, not pixels: page 2 at 8 rows a page stands at 16.
        QCOMPARE(list.view()->verticalScrollBar()->value(), page * perPage);
        QCOMPARE(list.topRow(), page * perPage);
        pageSpy.clear();
        list.nextPage();
        if (page + 1 < pages) {
            QCOMPARE(pageSpy.count(), 1);
            QCOMPARE(pageSpy.at(0), (QList<QVariant>{page + 1, pages}));
        }
    }
    // Past the last page: nothing moves, nothing is emitted.
    pageSpy.clear();
    list.nextPage();
    QCOMPARE(pageSpy.count(), 0);
    // With no rows pages is 0, and the list still reports page 0 rather than -1.
    QCOMPARE(list.page(), qMax(0, pages - 1));

    for (int page = qMax(0, pages - 1); page > 0; --page) {
        pageSpy.clear();
        list.prePage();
        QCOMPARE(pageSpy.count(), 1);
        QCOMPARE(pageSpy.at(0), (QList<QVariant>{page - 1, pages}));
    }
    pageSpy.clear();
    list.prePage();
    QCOMPARE(pageSpy.count(), 0);
    QCOMPARE(list.page(), 0);
    QCOMPARE(list.view()->verticalScrollBar()->value(), 0);
}

void TestItemList::emptyListShowsOneOfOne()
{
    QStringListModel model;
    QItemList list;
    VelaPageSlider bar;
    connect(&list, &QItemList::setPage, &bar, static_cast<void (VelaPageSlider::*)(int, int)>(&VelaPageSlider::setPage));
    list.setModel(&model);
    list.resize(600, 680);
    list.show();
    QTRY_COMPARE(list.rowsPerPage(), 8);
    QCOMPARE(list.pageCount(), 0);
    QCOMPARE(list.page(), 0);
    // The list reports 0 pages, yet the bar must never read "1 of 0".
    QCOMPARE(bar.text(), QStringLiteral("1 of 1"));
}

void TestItemList::resizeOnEveryPage_data()
{
    QTest::addColumn<int>("rows");
    for (int rows : {0, 1, 6, 7, 8, 13, 14, 15, 22, 23, 61})
        QTest::addRow("%d rows", rows) << rows;
}

// Turned while a page is open (7 rows a page, then 10, then 7 again): the
// page stays or the last page there is shows, from its first row, and a tap
// on each of its rows gives that row; nothing scrolls past the last row.
void TestItemList::resizeOnEveryPage()
{
    QFETCH(int, rows);
    QStringListModel model(rowTexts(rows));
    AnyList list(66);
    list.setModel(&model);
    // The extra 20 pixels are less than a row: 482 / 66 is still 7, so a partly visible row must
    // not count.
    list.resize(600, 7 * 66 + 20);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_COMPARE(list.rowsPerPage(), 7);
    QListView *view = list.findChild<QListView *>();
    QVERIFY(view);
    QSignalSpy taps(&list, &QItemList::clicked);
    // Both divisions round up: 15 rows make 21 / 7 = 3 small pages and 24 / 10 = 2 large ones.
    const int smallPages = (rows + 6) / 7;
    const int largePages = (rows + 9) / 10;
    // A failed check in here leaves only the lambda, so callers ask currentTestFailed() before
    // going on.
    auto checkPage = [&](int perPage) {
        QVERIFY(view->verticalScrollBar()->value() <= qMax(0, rows - 1));
        const int top = list.page() * perPage;
        if (rows == 0)
            return;
        QTRY_COMPARE(list.topRow(), top);
        for (int i = 0; i < qMin(perPage, rows - top); ++i) {
            taps.clear();
            // Clicks the middle of row i, at y 33, 99, 165 and so on, which hits the right row
            // only if the page starts exactly at a row's top edge.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, i * 66 + 33));
            QCOMPARE(taps.count(), 1);
            QCOMPARE(taps.first().first().toModelIndex().row(), top + i);
        }
    };
    // An empty list has no pages but still goes through one round of resizing.
    for (int page = 0; page < qMax(1, smallPages); ++page) {
        while (list.page() < page)
            list.nextPage();
        QCOMPARE(list.page(), page);
        checkPage(7);
        if (QTest::currentTestFailed())
            return;
        list.resize(600, 10 * 66 + 20);
        QTRY_COMPARE(list.rowsPerPage(), 10);
        // 15 rows opened at page 2 of three end up at page 1, the last of two, once 10 fit.
        QCOMPARE(list.page(), qMin(page, qMax(0, largePages - 1)));
        checkPage(10);
        if (QTest::currentTestFailed())
            return;
        list.resize(600, 7 * 66 + 20);
        QTRY_COMPARE(list.rowsPerPage(), 7);
        // Which page is open after shrinking is left free; it only has to start at its own first
        // row.
        checkPage(7);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(TestItemList)
#include "tst_itemlist.moc"
