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

private:
    KitRoot kit;
};

void TestItemList::paging_data()
{
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");

    for (int rowHeight : {80, 68, 66}) {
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
    QCOMPARE(bar.text(), QStringLiteral("1 of 1"));
}

QTEST_MAIN(TestItemList)
#include "tst_itemlist.moc"
