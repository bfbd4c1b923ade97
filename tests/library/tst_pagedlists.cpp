// Every paged list of the library -- books, annotated books, a book's
// annotations -- walked as a user does: each page at counts around the page
// boundaries, a tap on each row, and a resize (the continue-reading panel
// shown or hidden, a turn of the device) on every page.
#include "library/velalistmodel.h"
#include "library/velalistwidget.h"
#include "library/velalocitem.h"
#include "library/velamarkitem.h"
#include "library/velamarkmodel.h"
#include "testroot.h"
#include "widgets/velalistview.h"

#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const int PerPage = 4;   // rows a page at the first height

BookInfo book(int i, int marks)
{
    BookInfo b;
    b.title = QStringLiteral("Book %1").arg(i, 2, 10, QLatin1Char('0'));
    b.filePath = QStringLiteral("/home/books/b%1.txt").arg(i);
    b.markCount = marks;
    return b;
}

QString writeAnnotatedBook(const TestRoot &root, int marks)
{
    const QString path = root.host(QStringLiteral("/home/books/marks%1.epub").arg(marks));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("text");
    f.close();
    BookInfo info;
    QList<BookLocation> list;
    for (int i = 0; i < marks; ++i) {
        BookLocation m;
        m.type = 0;
        m.page = i;
        m.pos = i / 100.0;
        m.url = path;
        m.text = QStringLiteral("annotation %1").arg(i);
        m.bookmark = QStringLiteral("pos=%1").arg(i);
        list << m;
    }
    info.markCount = marks;
    info.nextNoteId = marks + 1;
    BookInfoFile(path).save(&info, &list);
    return path;
}

// One paged list with its rows, and what a tap on a row tells.
struct Paged
{
    std::unique_ptr<VelaPagedList> list;
    std::unique_ptr<VelaListModel> library;
    std::unique_ptr<QSignalSpy> taps;
    int keyColumn = 0;   // the argument of the tap signal that names the row

    // What a tap on a model row should tell.
    QString rowKey(int row) const
    {
        const QVariant v = list->view()->model()->index(row, 0).data(Qt::DisplayRole);
        if (v.userType() == qMetaTypeId<BookLocation>())
            return v.value<BookLocation>().bookmark;
        return v.value<BookInfo>().filePath;
    }
};

Paged makeList(const QString &kind, int count, const TestRoot &root)
{
    Paged p;
    if (kind == QLatin1String("books")) {
        auto *list = new VelaListWidget;
        for (int i = 0; i < count; ++i)
            list->model()->updateInfo(book(i, 0), true);
        p.list.reset(list);
        p.taps.reset(new QSignalSpy(list, &VelaListWidget::bookSelected));
        list->resetUi();
    } else if (kind == QLatin1String("annotated books")) {
        auto *list = new VelaMarkWidget;
        p.library.reset(new VelaListModel);
        for (int i = 0; i < count; ++i)
            p.library->updateInfo(book(i, 1), true);
        list->model()->loadFrom(p.library.get());
        p.list.reset(list);
        p.taps.reset(new QSignalSpy(list, &VelaMarkWidget::markSelected));
        list->resetUi();
    } else {
        auto *list = new VelaLocWidget;
        list->model()->load(writeAnnotatedBook(root, count));
        list->init(true);
        p.list.reset(list);
        p.taps.reset(new QSignalSpy(list, &VelaLocWidget::locSelected));
        p.keyColumn = 1;
    }
    return p;
}

int rowHeight(const Paged &p)
{
    return p.list->rowSize().height();
}

} // namespace

class TestPagedLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPageEveryRow_data();
    void everyPageEveryRow();

private:
    // Shows page `page` as it should be and answers a tap on each of its
    // rows; a tap below a short page's last row does nothing.
    void checkPage(Paged &p, int count);

    TestRoot m_root;
};

void TestPagedLists::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
    QDir().mkpath(m_root.host("/home/data"));
}

void TestPagedLists::everyPageEveryRow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    for (const char *kind : {"books", "annotated books", "annotations"}) {
        for (int count : {0, 1, PerPage - 1, PerPage, PerPage + 1, 2 * PerPage + 1, 3 * PerPage, 3 * PerPage + 1, 23})
            QTest::addRow("%s: %d", kind, count) << QString::fromLatin1(kind) << count;
    }
}

void TestPagedLists::checkPage(Paged &p, int count)
{
    const VelaPager &pager = p.list->pager();
    QAbstractItemView *view = p.list->view();
    const int pages = pager.pageCount();
    QVERIFY2(pager.page >= 0 && pager.page < qMax(1, pages), qPrintable(QString::number(pager.page)));
    QCOMPARE(pager.top, pager.page * pager.perPage);
    QVERIFY(view->verticalScrollBar()->value() <= qMax(0, count - 1));
    const int h = rowHeight(p);
    if (count == 0) {
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, h / 2));
        QCOMPARE(p.taps->count(), 0);
        return;
    }
    // The page's first row at the top, also on a short last page.
    QTRY_COMPARE(view->indexAt(QPoint(5, 5)).row(), pager.top);
    const int shown = qMin(pager.perPage, count - pager.top);
    for (int i = 0; i < shown; ++i) {
        p.taps->clear();
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, i * h + h / 2));
        QCOMPARE(p.taps->count(), 1);
        QCOMPARE(p.taps->first().at(p.keyColumn).toString(), p.rowKey(pager.top + i));
    }
    p.taps->clear();
    if (shown < pager.perPage) {
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, shown * h + h / 2));
        QCOMPARE(p.taps->count(), 0);
    }
}

void TestPagedLists::everyPageEveryRow()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    Paged p = makeList(kind, count, m_root);
    VelaPagedList *list = p.list.get();
    const int h = rowHeight(p);
    QVERIFY(h > 0);
    // A little more than PerPage rows: a part row is never shown.
    const QSize small(600, PerPage * h + h / 3);
    // Two rows more, wider: the panel turned, or the continue bar gone.
    const QSize large(800, (PerPage + 2) * h + h / 3);
    list->resize(small);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QTRY_COMPARE(list->pager().perPage, PerPage);
    QSignalSpy pages(list, &VelaPagedList::setPage);
    const int pageCount = (count + PerPage - 1) / PerPage;
    QCOMPARE(list->pageCount(), pageCount);

    for (int page = 0; page < qMax(1, pageCount); ++page) {
        QCOMPARE(list->pager().page, page);
        checkPage(p, count);
        if (QTest::currentTestFailed())
            return;
        // Larger: the same page, or the last one there is now.
        list->resize(large);
        QTRY_COMPARE(list->pager().perPage, PerPage + 2);
        const int largePages = (count + PerPage + 1) / (PerPage + 2);
        QCOMPARE(list->pager().page, qMin(page, qMax(0, largePages - 1)));
        QCOMPARE(pages.last().at(0).toInt(), list->pager().page);
        QCOMPARE(pages.last().at(1).toInt(), largePages);
        checkPage(p, count);
        if (QTest::currentTestFailed())
            return;
        // Back to the small size: the page shown before, then on to the
        // next one.
        list->resize(small);
        QTRY_COMPARE(list->pager().perPage, PerPage);
        QCOMPARE(list->pager().page, page);
        checkPage(p, count);
        if (QTest::currentTestFailed())
            return;
        // Larger again, turned back a page there, and small: the page
        // turned to is kept.
        if (page > 0) {
            list->resize(large);
            QTRY_COMPARE(list->pager().perPage, PerPage + 2);
            const int turned = list->pager().page - 1;
            if (turned >= 0) {
                list->prePage();
                list->resize(small);
                QTRY_COMPARE(list->pager().perPage, PerPage);
                QCOMPARE(list->pager().page, turned);
                checkPage(p, count);
                if (QTest::currentTestFailed())
                    return;
            } else {
                list->resize(small);
                QTRY_COMPARE(list->pager().perPage, PerPage);
            }
            while (list->pager().page < page)
                list->nextPage();
        }
        list->nextPage();
    }
    // Past the last page: it stays.
    QCOMPARE(list->pager().page, qMax(0, pageCount - 1));
    checkPage(p, count);
    // And back to the first, page by page.
    for (int page = pageCount - 2; page >= 0; --page) {
        list->prePage();
        QCOMPARE(list->pager().page, page);
        checkPage(p, count);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(TestPagedLists)
#include "tst_pagedlists.moc"
