// The reading screen's search results, contents and book information:
// the hit and entry models, paging with "More", folding, row look, and the
// information screen with and without descriptive data.
#include "readerstack.h"
#include "pagedlistwalk.h"
#include "testroot.h"

#include "docview/qdocview.h"
#include "reader/searchmodel.h"
#include "reader/tocmodel.h"
#include "reader/velainfobrowser.h"
#include "reader/velareadersearch.h"
#include "reader/velasearchitem.h"
#include "reader/velatocbrowser.h"
#include "reader/velatocitem.h"
#include "reader/velatoclist.h"
#include "widgets/velabutton.h"
#include "widgets/velalabel.h"
#include "widgets/velalistview.h"
#include "widgets/velapageslider.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QSet>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

namespace {

// The number n ties a hit to its row: rows filled in order hold hit n at row n - 1, so the tests
// can tell from the location "hit7" alone that model row 6 was meant.
SearchInfo hit(int n)
{
    SearchInfo info;
    info.page = n;
    info.location = QStringLiteral("hit%1").arg(n);
    info.text = QStringLiteral("text of hit %1").arg(n);
    return info;
}

// Writes to the row just past the end, which the model takes as a request to append. With two hits
// stored the write goes to row 2 and the count becomes three.
void append(SearchModel *model, const SearchInfo &info)
{
    model->setData(model->index(model->rowCount(), 0), QVariant::fromValue(info), Qt::EditRole);
}

// Both ends are included, so hits(1, 5) holds five rows. The model has no parent: the caller must
// either hand it to a form, which takes it along when it is destroyed, or delete it.
SearchModel *hits(int from, int to)
{
    auto *model = new SearchModel;
    for (int i = from; i <= to; ++i)
        append(model, hit(i));
    return model;
}

// The location is the title with "at-" before it, so a chosen entry can be recognised from the
// signal's text. The child count is only what the caller states; nothing here checks it against
// the entries that follow.
TOCInfo entry(const QString &title, int level, int children = 0)
{
    TOCInfo info;
    info.title = title;
    info.location = QStringLiteral("at-") + title;
    info.page = 1;
    info.level = level;
    info.childCount = children;
    return info;
}

// Entries as "title:level:children" in document order.
TOCModel *contents(const QStringList &entries)
{
    // Fields left out fall back to level 1 and no children: "a" is a plain top entry, "b1:2" a
    // level-2 entry without children, and "b:1:2" a top entry that announces two.
    auto *model = new TOCModel;
    for (const QString &e : entries) {
        const QStringList f = e.split(QLatin1Char(':'));
        model->append(QVariant::fromValue(entry(f.at(0), f.value(1, "1").toInt(), f.value(2, "0").toInt())));
    }
    return model;
}

// Reads the model through its rows, so entries hidden under a folded parent are missing from the
// result. Comparing this list with the expected titles checks visibility and order at once.
QStringList rows(QAbstractItemModel *model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, 0).data().value<TOCInfo>().title;
    return out;
}

// The event goes straight to the widget, whatever has the focus, and is handled before the call
// returns. What the key changes at once can therefore be compared on the next line.
void key(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The model row shown at the top of a list view.
int topShown(QAbstractItemView *view)
{
    // The point lies just inside the first row in viewport coordinates. The result is -1 when no
    // row is laid out there, which is why callers mostly wait for the value with QTRY_COMPARE.
    return view->indexAt(QPoint(5, 5)).row();
}

// A press at a point of the row showing model row `row`.
void pressRow(QAbstractItemView *view, int row, QPoint inRow)
{
    // The offset is added to the row's place in the viewport, so inRow is measured from the row's
    // own top left corner. Only a press is sent, without a release: the lists act on the press.
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.topLeft() + inRow);
}

} // namespace

// Each test, and each data row of a test, runs between init and cleanup with a stack of its own,
// so forms left open by one cannot disturb the next. Only the test root lives as long as the whole
// object.
class TestReaderLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Search results.
    void searchModelAppendsAndInserts();
    void searchModelOutsideTheRows_data();
    void searchModelOutsideTheRows();
    void searchRowShowsMarkupLiterally();
    void searchRowWrapsWithinTheRow_data();
    void searchRowWrapsWithinTheRow();
    void searchPaging_data();
    void searchPaging();
    void searchEveryRow_data();
    void searchEveryRow();
    void moreOnTheLastPage();
    void noMatch();
    void chosenRowAndBack();

    // Contents.
    void tocAppendVisibility_data();
    void tocAppendVisibility();
    void tocFolding();
    void tocFoldingKeepsInnerState();
    void tocFoldRequestsThatChangeNothing_data();
    void tocFoldRequestsThatChangeNothing();
    void tocRowLook_data();
    void tocRowLook();
    void tocPaging();
    void tocUnfoldOnTheLastPage();
    void tocFoldOnTheLastPage();
    void tocEveryPage_data();
    void tocEveryPage();
    void tocPressArrowAndRow();
    void tocBackAndChoice();
    void tocEmptyAndTinyList();

    // Book information.
    void infoDate_data();
    void infoDate();
    void infoWithAndWithoutData();
    void infoBackAndSecondRequest();

private:
    VelaReaderSearch *pushSearch(SearchModel *model, bool more);
    VelaTOCBrowser *pushContents(TOCModel *model);

    // Shared by all the tests, and checked once in initTestCase before any of them runs.
    TestRoot m_root;
    // Valid only between init and cleanup; the push helpers rely on it.
    ReaderStack *m_stack = nullptr;
};

void TestReaderLists::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
    // Signal spies must know the argument's type to store it. Without the registration the model
    // carried by morePressed could not be read back from the spy in moreOnTheLastPage.
    qRegisterMetaType<SearchModel *>();
}

void TestReaderLists::init()
{
    m_stack = new ReaderStack;
    m_stack->show();
    // The forms are checked by their geometry and by presses at points of their rows, so the
    // window has to be up before a test starts.
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
}

void TestReaderLists::cleanup()
{
    delete m_stack;
    m_stack = nullptr;
}

VelaReaderSearch *TestReaderLists::pushSearch(SearchModel *model, bool more)
{
    // The "More" state is set before the model, and both before the push, so the form enters the
    // stack complete. The form takes over the model; the returned pointer stays usable only until
    // the form is closed.
    auto *form = new VelaReaderSearch(QStringLiteral("/book.txt"));
    form->setMore(more);
    form->setModel(model);
    m_stack->pushForm(form);
    return form;
}

VelaTOCBrowser *TestReaderLists::pushContents(TOCModel *model)
{
    // The model belongs to the form from setModel on and is destroyed with it, as tocBackAndChoice
    // checks. Callers that need to notice the form's end keep the result in a QPointer.
    auto *form = new VelaTOCBrowser(QStringLiteral("/book.fb2"));
    form->setModel(model);
    m_stack->pushForm(form);
    return form;
}

// ---------------------------------------------------------------------------
// Search results

void TestReaderLists::searchModelAppendsAndInserts()
{
    SearchModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    append(&model, hit(1));
    append(&model, hit(3));
    // One rowsInserted signal for each append, so a view attached to the model would hear of every
    // hit.
    QCOMPARE(inserted.count(), 2);
    // A row inside the list: inserted before it, later rows move down.
    QVERIFY(model.setData(model.index(1, 0), QVariant::fromValue(hit(2)), Qt::EditRole));
    // Far past the end: appended.
    QVERIFY(model.setData(model.index(40, 0), QVariant::fromValue(hit(4)), Qt::EditRole));
    // Hits 1 and 3 were appended, 2 went in before row 1, and 4 was written to row 40 but landed
    // at row 3. The loop below finds hit1 to hit4 in order only if both rules hold.
    QCOMPARE(model.rowCount(), 4);
    for (int r = 0; r < 4; ++r)
        QCOMPARE(model.index(r, 0).data().value<SearchInfo>().location, QStringLiteral("hit%1").arg(r + 1));
    // A value without a hit gives an empty record; other roles change nothing.
    QVERIFY(model.setData(model.index(4, 0), QVariant(7), Qt::EditRole));
    // The integer 7 does not convert to a SearchInfo, so a default record is stored. The row is
    // still added, which makes the count five.
    QCOMPARE(model.index(4, 0).data().value<SearchInfo>().location, QString());
    QVERIFY(!model.setData(model.index(5, 0), QVariant::fromValue(hit(9)), Qt::DisplayRole));
    QCOMPARE(model.rowCount(), 5);
    // The type must also be found by its name as text, and the name must lead to the same id as
    // the C++ type.
    QCOMPARE(QMetaType::type("SearchInfo"), qMetaTypeId<SearchInfo>());
}

void TestReaderLists::searchModelOutsideTheRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    // The model under test has two hits, rows 0 and 1, so row 2 is the first one outside.
    QTest::newRow("one past the end") << 2 << 0 << int(Qt::DisplayRole);
    QTest::newRow("far past the end") << 50 << 0 << int(Qt::DisplayRole);
    QTest::newRow("negative row") << -1 << 0 << int(Qt::DisplayRole);
    // Row 0 exists, so here the role alone has to make the answer invalid: a hit can be written
    // with the edit role but is read with the display role.
    QTest::newRow("edit role") << 0 << 0 << int(Qt::EditRole);
}

void TestReaderLists::searchModelOutsideTheRows()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    // This model goes to no form, so the test has to delete it itself.
    QScopedPointer<SearchModel> model(hits(1, 2));
    QVERIFY(!model->data(model->index(row, column), role).isValid());
}

void TestReaderLists::searchRowShowsMarkupLiterally()
{
    // The view escaped the book's text and framed only the hit.
    SearchInfo info;
    // Pages are counted from 0 in the record and from 1 on the row, so page 6 must read "7".
    info.page = 6;
    info.location = QStringLiteral("pos=10");
    info.text = QStringLiteral(" ...&lt;b&gt;bold&lt;/b&gt; and <b><i><u>word</u></i></b> &amp; more");
    VelaSearchItem item;
    item.setInfo(info);
    QCOMPARE(item.pageText(), QStringLiteral("7"));
    // A text document interprets the HTML as a rich text label would. Its plain text is what a
    // reader sees: the escaped tags appear as characters, while the tags around the hit vanish.
    QTextDocument doc;
    doc.setHtml(item.excerpt());
    QCOMPARE(doc.toPlainText().trimmed(), QStringLiteral("...<b>bold</b> and word & more"));
    QCOMPARE(item.location(), QStringLiteral("pos=10"));
    // The row's label shows rich text, so only the hit is marked.
    auto *text = item.findChild<QLabel *>("text");
    QCOMPARE(text->textFormat(), Qt::RichText);
}

// An excerpt wraps inside the row, with as much room on its right as a
// line of words leaves: text without blanks (Chinese) included.
void TestReaderLists::searchRowWrapsWithinTheRow_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Chinese") << QString::fromUtf8("……我们在这里读书，他们在那里写字。<b><i><u>书</u></i></b>中自有黄金屋，"
                                                  "书中自有颜如玉。学而时习之，不亦说乎？有朋自远方来，不亦乐乎？")
                                    .repeated(2);
}

void TestReaderLists::searchRowWrapsWithinTheRow()
{
    QFETCH(QString, text);
    SearchInfo info;
    info.page = 0;
    info.text = text;
    VelaSearchItem item;
    item.setInfo(info);
    item.resize(600, 140);
    // Grabbing renders the row without showing it on screen, at the size just set.
    const QImage image = item.grab().toImage();
    QCOMPARE(image.width(), 600);
    // Counts dark pixels and keeps the rightmost one. The top 30 lines and the last five are left
    // out, so marks there have no say in how far the text reaches.
    int dark = 0, rightMost = 0;
    for (int y = 30; y < image.height() - 5; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++dark;
                rightMost = qMax(rightMost, x);
            }
        }
    }
    // An empty picture would leave rightMost at 0 and pass the next check, so enough ink must be
    // present first.
    QVERIFY(dark > 100);
    QVERIFY2(rightMost < 600 - 20, qPrintable(QString::number(rightMost)));
}

// Rows are hits 1..n (model rows 0..n-1). keys: a list of PageUp ("u") and
// PageDown ("d"); after them the page bar's text and the top row shown.
void TestReaderLists::searchPaging_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("more");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("top");
    QTest::newRow("three hits, one page") << 3 << false << "" << "1" << 0;
    QTest::newRow("three hits, keys change nothing") << 3 << false << "dudu" << "1" << 0;
    // A new result list opens on its last page. Ten hits at five a page make two pages, the second
    // starting at row 5.
    QTest::newRow("ten hits open on the last page") << 10 << false << "" << "2" << 5;
    QTest::newRow("ten hits, PageDown at the end") << 10 << false << "d" << "2" << 5;
    QTest::newRow("ten hits, back to page one") << 10 << false << "u" << "1" << 0;
    // Page two holds only hits 6 and 7, but the view does not scroll past its end, so it is filled
    // with the last five rows and row 2 is on top.
    QTest::newRow("seven hits show the last five") << 7 << false << "" << "2" << 2;
    QTest::newRow("seven hits, PageUp") << 7 << false << "u" << "1" << 0;
    QTest::newRow("seven hits, PageUp, PageDown") << 7 << false << "ud" << "2" << 2;
}

void TestReaderLists::searchPaging()
{
    QFETCH(int, count);
    QFETCH(bool, more);
    QFETCH(QString, keys);
    QFETCH(QString, page);
    QFETCH(int, top);
    VelaReaderSearch *form = pushSearch(hits(1, count), more);
    QSignalSpy morePressed(form, &VelaReaderSearch::morePressed);
    for (QChar k : keys)
        key(form, k == QLatin1Char('u') ? Qt::Key_PageUp : Qt::Key_PageDown);
    // The page number is compared at once, while the top row below is waited for, because the view
    // may need the event loop to finish its layout and scrolling.
    QCOMPARE(form->pageBar()->text(), page);
    QTRY_COMPARE(topShown(form->list()), top);
    // All the data rows have "more" switched off, so even PageDown on the last page must not ask
    // for further hits.
    QCOMPARE(morePressed.count(), 0);
    QVERIFY(form->noMatch()->isHidden());
    // Five whole rows a page.
    QTRY_COMPARE(form->list()->viewport()->height() / 140, 5);
    QCOMPARE(m_stack->titles.last(), QStringLiteral("Search Result"));
    QVERIFY(m_stack->menuBar()->isHidden());
}

// Every hit can be seen and tapped, page by page, upright and with the
// panel turned (the form lower and wider), also when turned on the last
// page.
void TestReaderLists::searchEveryRow_data()
{
    // The counts lie on and beside multiples of the five rows an upright page holds, such as 4, 5,
    // 6 and 10, 11, where a page too many or too few would show.
    QTest::addColumn<int>("count");
    for (int count : {1, 3, 4, 5, 6, 7, 10, 11, 16, 23})
        QTest::addRow("%d", count) << count;
}

void TestReaderLists::searchEveryRow()
{
    QFETCH(int, count);
    VelaReaderSearch *form = pushSearch(hits(1, count), false);
    // A tap would take the form off the stack: it stays to be tapped again.
    form->setFormManager(nullptr);
    QSignalSpy chosen(form, &VelaReaderSearch::itemSelected);
    QListView *list = form->list();
    // Walks the pages from the one shown to the last, then back to the
    // first, tapping every row shown; every hit must have been tapped.
    auto walk = [&](const char *where) {
        // A set, because each row is met once on the way down and again on the way up; its size is
        // then the number of different hits reached.
        QSet<int> tapped;
        // The first count + 1 turns press PageDown and the other count + 1 press PageUp. There are
        // no more pages than hits, so both ends are reached from any starting page; with 7 hits
        // that is eight keys each way, the surplus ones changing nothing.
        for (int turn = 0; turn < 2 * count + 2; ++turn) {
            // The first row that belongs to the page, which can differ from the row on top of the
            // view. With seven hits page two begins at row 5 although the view shows rows 2 to 6.
            const int top = form->topRow();
            const int per = form->rowsPerPage();
            // Checked before the division in the next step, which needs at least one row a page.
            QVERIFY2(per >= 1, where);
            QCOMPARE(form->pageBar()->text(), QString::number(top / per + 1));
            QTRY_VERIFY2(topShown(list) >= 0, where);
            // The last page may be short, so the row range is cut off at the number of hits.
            for (int row = top; row < qMin(count, top + per); ++row) {
                const QRect r = list->visualRect(list->model()->index(row, 0));
                // Both edges of the row must lie within the viewport, since a row cut off at the
                // bottom could not be read in full.
                QVERIFY2(r.top() >= 0 && r.bottom() < list->viewport()->height(),
                         qPrintable(QStringLiteral("%1: row %2 at %3 of a list %4 high")
                                        .arg(where).arg(row).arg(r.y()).arg(list->viewport()->height())));
                // Emptied before each press, so that exactly one signal belongs to this row and
                // the first entry is its location.
                chosen.clear();
                QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
                QCOMPARE(chosen.count(), 1);
                QCOMPARE(chosen.first().at(0).toString(), QStringLiteral("hit%1").arg(row + 1));
                tapped << row;
            }
            if (turn < count + 1)
                key(form, Qt::Key_PageDown);
            else
                key(form, Qt::Key_PageUp);
        }
        // One missing row is enough to fail here, for instance a row lying between two pages.
        QCOMPARE(tapped.size(), count);
        QCOMPARE(form->topRow(), 0);
    };
    walk("upright");
    // A failed check inside the lambda leaves only the lambda. The test has to ask for the result
    // itself, or it would go on with the next walk.
    if (QTest::currentTestFailed())
        return;
    // Turned on the last page.
    for (int i = 0; i < count; ++i)
        key(form, Qt::Key_PageDown);
    // The page number is kept rather than the top row, because the rows on a page change with the
    // height.
    const int lastPage = form->topRow() / form->rowsPerPage();
    form->resize(800, 560);
    // The same page, or the last one there is.
    QCOMPARE(form->topRow() / form->rowsPerPage(), qMin(lastPage, form->pageCount() - 1));
    walk("turned");
    if (QTest::currentTestFailed())
        return;
    // The walk before ended on page one, so this resize covers the way back to the upright size
    // from the first page.
    form->resize(600, 760);
    walk("upright again");
}

void TestReaderLists::moreOnTheLastPage()
{
    // Five hits fill exactly one page, so the page shown is also the last one and the first
    // PageDown already has to ask for more.
    VelaReaderSearch *form = pushSearch(hits(1, 5), true);
    SearchModel *model = form->model();
    QSignalSpy morePressed(form, &VelaReaderSearch::morePressed);
    QVERIFY(!form->moreButton()->isHidden());
    QCOMPARE(form->pageBar()->text(), QStringLiteral("1"));

    // PageDown on the last page asks for more and pages nothing.
    key(form, Qt::Key_PageDown);
    QCOMPARE(morePressed.count(), 1);
    QCOMPARE(morePressed.at(0).at(0).value<SearchModel *>(), model);
    // While more hits are being fetched the list has no model. The appends below therefore do not
    // reach the view until setModel hands the same model back.
    QVERIFY(!form->list()->model());
    QCOMPARE(form->pageBar()->text(), QStringLiteral("1"));

    // The reading screen appends two hits and hands the model back.
    append(model, hit(6));
    append(model, hit(7));
    // The "More" state is renewed before the model is given back, the same order as in pushSearch.
    form->setMore(true);
    form->setModel(model);
    QCOMPARE(form->pageBar()->text(), QStringLiteral("2"));
    // Seven hits open on page two, and the view fills it with the last five: 7 - 5 = 2.
    QTRY_COMPARE(topShown(form->list()), 2);
    key(form, Qt::Key_PageUp);
    QCOMPARE(form->pageBar()->text(), QStringLiteral("1"));
    QTRY_COMPARE(topShown(form->list()), 0);
    key(form, Qt::Key_PageDown);
    QCOMPARE(form->pageBar()->text(), QStringLiteral("2"));
    // This PageDown went from page one to page two. It turned the page because there was one left,
    // and so asked for nothing.
    QCOMPARE(morePressed.count(), 1);

    // The "More" button asks at once, on any page.
    key(form, Qt::Key_PageUp);
    // Pressed on page one, where PageDown would only have turned the page.
    QTest::mouseClick(form->moreButton(), Qt::LeftButton);
    QCOMPARE(morePressed.count(), 2);
    QVERIFY(!form->list()->model());
    append(model, hit(8));
    form->setMore(false);
    form->setModel(model);
    QVERIFY(form->moreButton()->isHidden());
    QCOMPARE(form->pageBar()->text(), QStringLiteral("2"));
    // On the last page with "More" switched off the key has nothing left to do, and the count
    // stays at two.
    key(form, Qt::Key_PageDown);
    QCOMPARE(morePressed.count(), 2);
}

void TestReaderLists::noMatch()
{
    VelaReaderSearch *form = pushSearch(new SearchModel, false);
    QVERIFY(!form->noMatch()->isHidden());
    QVERIFY(form->pageBar()->isHidden());
    QVERIFY(form->moreButton()->isHidden());
    // The empty model stays attached here, in contrast to the wait for more hits, when the list
    // has none.
    QCOMPARE(form->list()->model()->rowCount(), 0);
    QCOMPARE(form->noMatch()->findChild<QLabel *>("label")->text(), QStringLiteral("No match"));
}

void TestReaderLists::chosenRowAndBack()
{
    // Guarded pointers turn null when the objects are destroyed, which is how the test sees that
    // the form and its model are gone.
    QPointer<VelaReaderSearch> form = pushSearch(hits(1, 3), false);
    QPointer<SearchModel> model = form->model();
    QSignalSpy chosen(form.data(), &VelaReaderSearch::itemSelected);
    QSignalSpy exited(form.data(), &VelaReaderSearch::exitSearch);
    pressRow(form->list(), 1, QPoint(300, 70));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("hit2"));
    // The form is still on the stack directly after the press and goes only once the event loop
    // runs. The press can thus finish on a living view.
    QVERIFY(m_stack->contains(form));
    QTRY_VERIFY(!form);
    // Choosing a hit and leaving the search are told by different signals, and a choice must not
    // look like an exit as well.
    QCOMPARE(exited.count(), 0);
    QVERIFY(!model);

    form = pushSearch(hits(1, 2), false);
    model = form->model();
    QSignalSpy exited2(form.data(), &VelaReaderSearch::exitSearch);
    key(form, Qt::Key_Back);
    // The spy is checked before the form goes: Back reports the exit at once, the destruction is
    // waited for.
    QCOMPARE(exited2.count(), 1);
    QTRY_VERIFY(!form);
    QVERIFY(!model);
}

// ---------------------------------------------------------------------------
// Contents

void TestReaderLists::tocAppendVisibility_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("levels 1 only") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"};
    // The entry b announces two children, and both follow it at level 2. They are stored but get
    // no row until b is unfolded.
    QTest::newRow("sub-entries start folded")
        << QStringList{"a", "b:1:2", "b1:2", "b2:2", "c"} << QStringList{"a", "b", "c"};
    // No level-1 entry stands above x, so nothing could be unfolded to reach it, and it has to be
    // visible from the start.
    QTest::newRow("a level-2 entry first is listed")
        << QStringList{"x:2", "a:1:1", "a1:2"} << QStringList{"x", "a"};
    // The same rule one step deeper: x is listed although it is at level 2, but x1 has x as its
    // parent and starts hidden.
    QTest::newRow("deep chain under a level-2 start")
        << QStringList{"x:2:1", "x1:3", "a"} << QStringList{"x", "a"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void TestReaderLists::tocAppendVisibility()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, shown);
    QScopedPointer<TOCModel> model(contents(entries));
    QCOMPARE(rows(model.data()), shown);
    // The entry number counts all entries in document order, hidden ones too, and so differs from
    // the row number as soon as something above is folded.
    for (int i = 0; i < model->entryCount(); ++i)
        QCOMPARE(model->entry(i).index, i);
    // The contents cannot be changed through setData, unlike the search model; entries come in
    // through append.
    QVERIFY(!model->setData(model->index(0, 0), QVariant::fromValue(entry("z", 1)), Qt::EditRole));
    QVERIFY(!model->data(model->index(shown.size(), 0)).isValid());
    QCOMPARE(QMetaType::type("TOCInfo"), qMetaTypeId<TOCInfo>());
}

void TestReaderLists::tocFolding()
{
    // toggleFolding takes the entry number, and b is entry 1. Its children b1 and b2 are entries 2
    // and 3, with or without rows.
    QScopedPointer<TOCModel> model(contents({"a", "b:1:2", "b1:2", "b2:2", "c"}));
    QVERIFY(model->toggleFolding(1));
    QCOMPARE(rows(model.data()), (QStringList{"a", "b", "b1", "b2", "c"}));
    QVERIFY(model->entry(1).unfolded);
    QVERIFY(model->toggleFolding(1));
    QCOMPARE(rows(model.data()), (QStringList{"a", "b", "c"}));
}

void TestReaderLists::tocFoldingKeepsInnerState()
{
    // A chain four levels deep. After a and a1 are unfolded, a11 has a row but is itself still
    // folded, so a111 stays hidden.
    QScopedPointer<TOCModel> model(contents({"a:1:1", "a1:2:1", "a11:3:1", "a111:4", "b"}));
    QVERIFY(model->toggleFolding(0));
    QVERIFY(model->toggleFolding(1));
    QCOMPARE(rows(model.data()), (QStringList{"a", "a1", "a11", "b"}));
    // Folding the top entry hides everything under it ...
    QVERIFY(model->toggleFolding(0));
    QCOMPARE(rows(model.data()), (QStringList{"a", "b"}));
    // ... and unfolding shows it again, the sub-entry still unfolded.
    QVERIFY(model->toggleFolding(0));
    QCOMPARE(rows(model.data()), (QStringList{"a", "a1", "a11", "b"}));
}

void TestReaderLists::tocFoldRequestsThatChangeNothing_data()
{
    QTest::addColumn<int>("index");
    // Entry 0 is "a", which has no children to show or hide.
    QTest::newRow("no sub-entries") << 0;
    QTest::newRow("negative") << -1;
    // The model has five entries, numbered 0 to 4, although only three of them have rows.
    QTest::newRow("past the end") << 5;
}

void TestReaderLists::tocFoldRequestsThatChangeNothing()
{
    QFETCH(int, index);
    VelaTOCBrowser *form = pushContents(contents({"a", "b:1:2", "b1:2", "b2:2", "c"}));
    QSignalSpy reset(form->list()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy page(form->list(), &VelaTOCList::setPage);
    form->list()->toggleFolding(index);
    // After a real fold the list reports its page from the event loop. Running the pending events
    // first makes sure that a late signal would be counted.
    QCoreApplication::processEvents();
    QCOMPARE(reset.count(), 0);
    QCOMPARE(page.count(), 0);
    QCOMPARE(form->list()->rowCount(), 3);
}

void TestReaderLists::tocRowLook_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("arrow");
    QTest::addColumn<int>("indent");
    // The expected sizes follow the level: the indent is 10 plus 24 for each level below the
    // first, the arrow is 27 less 3 times the level, and the font stops shrinking at 16 points.
    QTest::newRow("level 1") << 1 << 24 << 24 << 10;
    QTest::newRow("level 2") << 2 << 20 << 21 << 34;
    QTest::newRow("level 3") << 3 << 16 << 18 << 58;
    QTest::newRow("level 4") << 4 << 16 << 15 << 82;
    // Nine levels down the arrow would come to 27 - 27 = 0, but it is held at 1. The indent goes
    // on growing: 10 + 8 * 24 = 202.
    QTest::newRow("level 9") << 9 << 16 << 1 << 202;
}

void TestReaderLists::tocRowLook()
{
    QFETCH(int, level);
    QFETCH(int, points);
    QFETCH(int, arrow);
    QFETCH(int, indent);
    VelaTOCItem item;
    item.resize(600, 60);
    TOCInfo info = entry(QStringLiteral("Chapter title"), level, 2);
    // Contents pages are shown as they are stored, 12 as "P.12", while a search row adds one.
    info.page = 12;
    info.index = 7;
    item.setInfo(info);
    item.show();
    QVERIFY(QTest::qWaitForWindowExposed(&item));
    auto *title = item.findChild<VelaLabel *>("title");
    auto *folding = item.findChild<VelaButton *>("folding");
    auto *page = item.findChild<QLabel *>("page");
    QCOMPARE(title->font().pointSize(), points);
    QCOMPARE(title->text(), QStringLiteral("Chapter title"));
    QCOMPARE(page->text(), QStringLiteral("P.12"));
    QCOMPARE(folding->iconSize(), QSize(arrow, arrow));
    QVERIFY(!folding->icon().isNull());
    // The arrow follows the page badge and the indent.
    auto *badge = item.findChild<QWidget *>("widget");
    // QRect::right() is the last column inside the rectangle, so one more is taken off to get the
    // free columns between. A badge ending at column 59 and an arrow starting at 70 leave 10.
    QCOMPARE(folding->geometry().left() - badge->geometry().right() - 1, indent);
    QCOMPARE(item.location(), QStringLiteral("at-Chapter title"));
    QCOMPARE(item.entryIndex(), 7);
    // The badge: one frame line on each side and along the top, the page
    // number clear of them.
    const QImage shot = item.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const QRect b = badge->geometry();
    const int middle = b.center().y();
    auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 200; };
    // Counts the changes from light to dark over the first 12 columns at half height. A line two
    // pixels thick still counts as one edge; a second frame line beside it would make two.
    int edges = 0;
    bool was = false;
    for (int x = b.left(); x < b.left() + 12; ++x) {
        edges += dark(x, middle) && !was ? 1 : 0;
        was = dark(x, middle);
    }
    QCOMPARE(edges, 1);
    int top = 0;
    for (int x = b.left() + 8; x < b.right() - 8; ++x)
        top += dark(x, b.top()) || dark(x, b.top() + 1) ? 1 : 0;
    // Columns from left + 8 up to, but not including, right - 8 are tested, which is the width
    // less 17: 43 columns for a badge 60 wide. Each must be dark in the first or second line, so a
    // gap in the frame fails.
    QCOMPARE(top, b.width() - 17);
    // Looks for the first dark column of the page number, starting four columns in and staying six
    // lines clear of the top and bottom so that the frame is not taken for ink.
    int firstInk = -1;
    for (int x = b.left() + 4; x < b.right() && firstInk < 0; ++x) {
        for (int y = b.top() + 6; y < b.bottom() - 6 && firstInk < 0; ++y)
            firstInk = dark(x, y) ? x : -1;
    }
    // If no ink was found firstInk is still -1, the difference is negative, and the check fails as
    // well.
    QVERIFY2(firstInk - b.left() >= 8, qPrintable(QString::number(firstInk - b.left())));

    // Without sub-entries no arrow; unfolded the other picture.
    info.childCount = 0;
    // The same widget is filled again and again, as a delegate does with its row widget, so each
    // setInfo has to clear what the entry before it left behind.
    item.setInfo(info);
    QVERIFY(folding->icon().isNull());
    info.childCount = 1;
    info.unfolded = true;
    item.setInfo(info);
    const QImage down = folding->icon().pixmap(24).toImage();
    info.unfolded = false;
    item.setInfo(info);
    QVERIFY(folding->icon().pixmap(24).toImage() != down);
}

// A contents list of 600 x 600 pixels: ten rows a page, and its page bar.
struct TenRowList
{
    explicit TenRowList(TOCModel *model)
    {
        // Bar and list form a loop: the bar's buttons ask the list to turn, and the list answers
        // with the page and the page count, which the bar displays. The connections come before
        // setModel so that the first answer is not missed.
        QObject::connect(&list, &VelaTOCList::setPage, &bar, qOverload<int, int>(&VelaPageSlider::setPage));
        QObject::connect(&bar, &VelaPageSlider::previousPagePressed, &list, &VelaTOCList::prePage);
        QObject::connect(&bar, &VelaPageSlider::nextPagePressed, &list, &VelaTOCList::nextPage);
        list.setModel(model);
        list.resize(600, 600);
        list.show();
    }
    // The members are destroyed in reverse order, the bar first; Qt drops the connections of
    // whichever object goes.
    VelaTOCList list;
    VelaPageSlider bar;
};

// The suffix carries the level and child fields for contents(): numbered("f", 9, ":2") gives
// "f1:2" to "f9:2", nine level-2 entries.
QStringList numbered(const QString &prefix, int count, const QString &suffix = QString())
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << prefix + QString::number(i) + suffix;
    return out;
}

void TestReaderLists::tocPaging()
{
    // 23 rows at ten a page are three pages.
    TenRowList l(contents(numbered("e", 23)));
    QTRY_COMPARE(l.list.rowsPerPage(), 10);
    QTRY_COMPARE(l.bar.text(), QStringLiteral("1 of 3"));
    l.bar.nextPage();
    l.bar.nextPage();
    QCOMPARE(l.bar.text(), QStringLiteral("3 of 3"));
    // The contents keep whole pages, unlike the search results: page three starts at row 20 even
    // though only three rows are left. They take 180 pixels, so the point at y = 185 below must
    // hit no row.
    QTRY_COMPARE(topShown(l.list.listView()), 20);
    // The rest of the last page is empty.
    QVERIFY(!l.list.listView()->indexAt(QPoint(5, 3 * 60 + 5)).isValid());
    l.bar.nextPage();
    QCOMPARE(l.bar.text(), QStringLiteral("3 of 3"));
    QCOMPARE(topShown(l.list.listView()), 20);
    l.bar.previousPage();
    QCOMPARE(l.bar.text(), QStringLiteral("2 of 3"));
    QTRY_COMPARE(topShown(l.list.listView()), 10);
}

void TestReaderLists::tocUnfoldOnTheLastPage()
{
    // Twelve plain entries and the folded f make 13 rows, two pages. Its nine children bring the
    // count to 22 and the pages to three once it is unfolded.
    TenRowList l(contents(numbered("e", 12) + QStringList{"f:1:9"} + numbered("f", 9, ":2")));
    QTRY_COMPARE(l.list.rowsPerPage(), 10);
    l.bar.nextPage();
    QCOMPARE(l.bar.text(), QStringLiteral("2 of 2"));
    QSignalSpy page(&l.list, &VelaTOCList::setPage);
    l.list.toggleFolding(12);
    // wait() sees only signals that arrive while it runs. It works because the list reports its
    // page from the event loop and not within toggleFolding.
    QVERIFY(page.wait());
    QCOMPARE(l.bar.text(), QStringLiteral("2 of 3"));
    // The page in view stays where it was; only the page count grows.
    QCOMPARE(l.list.topRow(), 10);
    QTRY_COMPARE(topShown(l.list.listView()), 10);
    QCOMPARE(l.list.rowCount(), 22);
}

// Folding the entry whose sub-entries fill the last page: the list shows
// its new last page, never rows past its end.
void TestReaderLists::tocFoldOnTheLastPage()
{
    TenRowList l(contents(numbered("e", 12) + QStringList{"f:1:9"} + numbered("f", 9, ":2")));
    QTRY_COMPARE(l.list.rowsPerPage(), 10);
    QSignalSpy page(&l.list, &VelaTOCList::setPage);
    l.list.toggleFolding(12);
    QVERIFY(page.wait());
    QCOMPARE(l.list.rowCount(), 22);
    // Two pages on from the first is the third, rows 20 and 21, both of them children of f and
    // about to disappear.
    l.bar.nextPage();
    l.bar.nextPage();
    QCOMPARE(l.bar.text(), QStringLiteral("3 of 3"));
    QTRY_COMPARE(topShown(l.list.listView()), 20);
    l.list.toggleFolding(12);
    QVERIFY(page.wait());
    QCOMPARE(l.list.rowCount(), 13);
    // With 13 rows left page three no longer exists, so the list has to step back to page two,
    // which starts at row 10.
    QCOMPARE(l.bar.text(), QStringLiteral("2 of 2"));
    QCOMPARE(l.list.topRow(), 10);
    QVERIFY(l.list.listView()->verticalScrollBar()->value() <= 12);
    QTRY_COMPARE(topShown(l.list.listView()), 10);
    QSignalSpy chosen(&l.list, &VelaTOCList::contentSelected);
    // The point is 150 pixels down, in the third row of the page: 10 + 2 is row 12, the entry f.
    // It lies far to the right of the arrow, so the press chooses the entry.
    QTest::mousePress(l.list.listView()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 2 * 60 + 30));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().at(0).toString(), QStringLiteral("at-f"));
}

// Every page of the contents at counts around the page boundaries, a tap on
// rows of each page and a resize on each.
void TestReaderLists::tocEveryPage_data()
{
    QTest::addColumn<int>("rows");
    for (int rows : pagedListCounts(4))
        QTest::addRow("%d", rows) << rows;
}

void TestReaderLists::tocEveryPage()
{
    QFETCH(int, rows);
    VelaTOCList list;
    // The spies are attached before the model is set, so the first page report is recorded too and
    // can serve the walk as the page label.
    QSignalSpy page(&list, &VelaTOCList::setPage);
    QSignalSpy chosen(&list, &VelaTOCList::contentSelected);
    list.setModel(contents(numbered("e", rows)));
    // Four whole rows and 20 pixels over. The rest is too low for a row and must not be counted as
    // a fifth.
    list.resize(600, 4 * 60 + 20);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    PagedListWalk w;
    w.follow(&list, &VelaTOCList::rowsPerPage);
    w.view = list.listView();
    w.rows = rows;
    w.rowHeight = 60;
    w.labelFrom(&page);
    // Turns the chosen location back into a row: "at-e7" gives 7, and so row 6. Any other text
    // gives -2, which matches no row.
    w.tapsTold(&chosen, [](const QList<QVariant> &told) {
        const QString url = told.at(0).toString();
        return url.startsWith(QLatin1String("at-e")) ? url.mid(4).toInt() - 1 : -2;
    });
    w.walk(4);
}

void TestReaderLists::tocPressArrowAndRow()
{
    VelaTOCBrowser *form = pushContents(contents({"a", "b:1:2", "b1:2", "b2:2", "c"}));
    QSignalSpy chosen(form, &VelaTOCBrowser::contentSelected);
    QAbstractItemView *view = form->list()->listView();
    QTRY_VERIFY(view->visualRect(view->model()->index(1, 0)).isValid());
    // Painting makes the delegate lay out its row widget, whose geometry is read next.
    view->viewport()->grab();
    // The row widget's arrow: found where the delegate lays it out.
    auto *item = static_cast<VelaTOCItem *>(form->list()->delegate()->itemWidget());
    // The button's geometry is relative to the frame around it, so the frame's own position is
    // added to get a point within the row.
    const QPoint arrow = item->findChild<VelaButton *>("folding")->geometry().center()
        + item->findChild<QWidget *>("frame")->pos();
    QSignalSpy page(form->list(), &VelaTOCList::setPage);
    pressRow(view, 1, arrow);
    QVERIFY(page.wait());
    QCOMPARE(rows(form->list()->model()), (QStringList{"a", "b", "b1", "b2", "c"}));
    QCOMPARE(chosen.count(), 0);
    // The arrow place of an entry without sub-entries does nothing.
    pressRow(view, 0, arrow);
    // Lets a postponed fold take place, if there was one, before the row count is compared.
    QCoreApplication::processEvents();
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(form->list()->rowCount(), 5);
    // Elsewhere on a row the entry is chosen.
    QPointer<VelaTOCBrowser> guard(form);
    // With b unfolded the rows are a, b, b1, b2, c, so row 3 is b2. The press lands to the right
    // of the arrow.
    pressRow(view, 3, QPoint(400, 30));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("at-b2"));
    QTRY_VERIFY(!guard);
}

void TestReaderLists::tocBackAndChoice()
{
    QPointer<VelaTOCBrowser> form = pushContents(contents({"a", "b"}));
    QPointer<TOCModel> model = form->list()->model();
    QSignalSpy chosen(form.data(), &VelaTOCBrowser::contentSelected);
    QVERIFY(m_stack->menuBar()->isHidden());
    // Under the heading and over the page bar: ten rows a page.
    QTRY_COMPARE(form->list()->rowsPerPage(), 10);
    QCOMPARE(form->pageBar()->text(), QStringLiteral("1 of 1"));
    key(form, Qt::Key_Back);
    // Back destroys the form before the key call returns, so no waiting is needed here; after a
    // chosen entry the test has to wait for it.
    QVERIFY(!form);
    QVERIFY(!model);
    QCOMPARE(chosen.count(), 0);
}

void TestReaderLists::tocEmptyAndTinyList()
{
    VelaTOCBrowser *form = pushContents(new TOCModel);
    // Even without entries there is one page, so the bar does not read "1 of 0".
    QCOMPARE(form->pageBar()->text(), QStringLiteral("1 of 1"));
    key(form, Qt::Key_PageDown);
    QCOMPARE(form->pageBar()->text(), QStringLiteral("1 of 1"));
    // A list lower than one row still pages one row at a time.
    VelaTOCList list;
    list.setModel(contents({"a", "b", "c"}));
    list.resize(600, 20);
    list.show();
    // Twenty pixels hold no whole row of 60. The count is held at one, since with zero the list
    // could not turn pages at all.
    QTRY_COMPARE(list.rowsPerPage(), 1);
    QSignalSpy page(&list, &VelaTOCList::setPage);
    list.nextPage();
    // The signal counts pages from 0 and gives the number of pages second: page index 1 of 3,
    // which the bar would show as "2 of 3".
    QCOMPARE(page.last().at(0).toInt(), 1);
    QCOMPARE(page.last().at(1).toInt(), 3);
}

// ---------------------------------------------------------------------------
// Book information

void TestReaderLists::infoDate_data()
{
    QTest::addColumn<QString>("language");   // the program's
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The expected text is computed in the time zone of the machine running the test, so the
    // result holds in every zone, even where 22:30 UTC is already the next day.
    const QDateTime utc = QDateTime(QDate(2009, 5, 14), QTime(22, 30), Qt::UTC).toLocalTime();
    // A date without a time stands for midnight local time and is not shifted between zones.
    const QDateTime day(QDate(2011, 2, 3), QTime(0, 0));
    for (const char *language : {"en", "zh_CN", "zh_TW"}) {
        const QLocale l(QString::fromLatin1(language));
        QTest::addRow("%s, ISO with zone letter", language)
            << language << "2009-05-14T22:30:00Z" << l.toString(utc, QLocale::ShortFormat);
        QTest::addRow("%s, date only", language) << language << "2011-02-03" << l.toString(day, QLocale::ShortFormat);
    }
    // Text that is not an ISO date is passed on unchanged, as a book may give its date in free
    // words.
    QTest::newRow("month and year") << "en" << "March 1999" << "March 1999";
    QTest::newRow("empty") << "en" << "" << "";
}

void TestReaderLists::infoDate()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QLocale before;
    // Formatting follows the program's default locale. It is put back before the first comparison,
    // because a failing QCOMPARE leaves the function at once and would pass the changed locale on
    // to later tests.
    QLocale::setDefault(QLocale(language));
    const QString formatted = VelaInfoBrowser::formatDate(text);
    QLocale::setDefault(before);
    QCOMPARE(formatted, shown);
    // Chinese dates are written with Chinese words, never English ones.
    if (language.startsWith("zh") && !text.isEmpty())
        QVERIFY2(!formatted.contains(QRegularExpression("[A-Za-z]")), qPrintable(formatted));
}

void TestReaderLists::infoWithAndWithoutData()
{
    // The file must really exist, as its creation day is read from the file system further down.
    QVERIFY(m_root.writeFile("/home/books/About.epub", "book"));
    const QString path = m_root.host("/home/books/About.epub");
    VelaInfoBrowser bare(path, QStringLiteral("About.epub"));
    QCOMPARE(bare.coverSize(), QSize(225, 300));
    QCOMPARE(bare.value("fileName"), QStringLiteral("About.epub"));
    // Nothing has called setInfo on this form, so all the fields are empty, "created" included,
    // although the file is there.
    for (const char *name : {"title", "author", "subject", "publisher", "language", "identifier", "published",
                             "created", "description"})
        QVERIFY2(bare.value(name).isEmpty(), name);

    DocMetaData meta;
    // Markup in the title must come back unchanged. The check below that every label is plain text
    // makes sure it is also shown as characters.
    meta.title = QStringLiteral("<b>Title</b>");
    meta.creator = QStringLiteral("An Author");
    meta.subject = QStringLiteral("Travel");
    meta.publisher = QStringLiteral("Press & Co");
    meta.language = QStringLiteral("en");
    meta.identifier = QStringLiteral("urn:isbn:123");
    meta.description = QStringLiteral("A book about <i>things</i>.");
    meta.date = QStringLiteral("March 1999");
    meta.contributor = QStringLiteral("not shown");
    auto *form = new VelaInfoBrowser(path, QStringLiteral("About.epub"));
    // The form names the size it wants, and the picture is made to fit it, so the cover needs no
    // scaling.
    QPixmap cover(form->coverSize());
    cover.fill(Qt::black);
    form->setCover(cover);
    form->setInfo(meta);
    QCOMPARE(form->value("title"), meta.title);
    QCOMPARE(form->value("author"), meta.creator);
    QCOMPARE(form->value("subject"), meta.subject);
    QCOMPARE(form->value("publisher"), meta.publisher);
    QCOMPARE(form->value("language"), meta.language);
    QCOMPARE(form->value("identifier"), meta.identifier);
    QCOMPARE(form->value("description"), meta.description);
    QCOMPARE(form->value("published"), meta.date);
    // The file's creation day where the file system keeps one.
    const QDateTime born = QFileInfo(path).birthTime();
    // Not every file system records a creation time. Without one birthTime() is invalid and the
    // field has to stay empty.
    QCOMPARE(form->value("created").isEmpty(), !born.isValid());
    if (born.isValid())
        QCOMPARE(form->value("created"), QLocale().toString(born, QLocale::ShortFormat));
    for (QLabel *label : form->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    m_stack->pushForm(form);
    QVERIFY(m_stack->menuBar()->isHidden());
    // The cover sits laid out at its size, the picture in it.
    auto *coverLabel = form->findChild<QLabel *>("cover");
    // The label gets its size only when the pushed form has been laid out, hence the wait. The
    // contents rectangle leaves out any frame, so the picture area itself has to be 225 x 300.
    QTRY_COMPARE(coverLabel->contentsRect().size(), QSize(225, 300));
    QVERIFY(!coverLabel->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(form->value("description").size() > 0);
}

void TestReaderLists::infoBackAndSecondRequest()
{
    QPointer<VelaInfoBrowser> first = new VelaInfoBrowser(QStringLiteral("/x.txt"), QStringLiteral("x.txt"));
    m_stack->pushForm(first);
    key(first, Qt::Key_Back);
    // The form is gone as soon as the key has been handled, which leaves the stack free for a
    // second request.
    QVERIFY(!first);
    QPointer<VelaInfoBrowser> second = new VelaInfoBrowser(QStringLiteral("/x.txt"), QStringLiteral("x.txt"));
    m_stack->pushForm(second);
    QCOMPARE(m_stack->top(), second.data());
    // Another key travels on.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    // Sent as an event of its own rather than through key(), because the test has to read the
    // accepted flag afterwards. The flag starts out set, so the form must actively ignore the
    // event to clear it.
    QApplication::sendEvent(second, &other);
    QVERIFY(!other.isAccepted());
    // Closing by call has the same effect as Back: the form is destroyed before the call returns.
    second->popSelf();
    QVERIFY(!second);
}

// Builds the application object, runs initTestCase once and then the private slots in order, with
// init and cleanup around each. The generated file is included below because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestReaderLists)
#include "tst_readerlists.moc"
