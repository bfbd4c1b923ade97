// The paged lists of the library, their rows, the sort pop-up and the tool
// bar: page turns, resizes, sorting and filters as a user meets them.
#include "library/velalistitem.h"
#include "library/velalistmodel.h"
#include "library/velalistwidget.h"
#include "library/velalocitem.h"
#include "library/velamarkitem.h"
#include "library/velamarkmodel.h"
#include "library/velasortwidget.h"
#include "library/velatoolbar.h"
#include "testroot.h"
#include "widgets/velabutton.h"
#include "widgets/velalistview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The two-digit padding makes text order equal number order, so tests can work out which book a
// sorted row holds. book(5) is "Book 05" by "Author 94"; i has to stay between 0 and 99 for this
// to hold. The path is a plain string here: no file is created for it.
BookInfo book(int i, int marks = 0)
{
    BookInfo b;
    b.title = QStringLiteral("Book %1").arg(i, 2, 10, QLatin1Char('0'));
    b.author = QStringLiteral("Author %1").arg(99 - i, 2, 10, QLatin1Char('0'));   // reverse order
    b.filePath = QStringLiteral("/home/books/b%1.txt").arg(i);
    b.markCount = marks;
    return b;
}

// The row at the top of a view, as a user sees it.
int topRow(QAbstractItemView *view)
{
    // indexAt() gives an invalid index, and so row -1, where no item lies under the point. Callers
    // with a possibly empty list have to skip this check.
    return view->indexAt(QPoint(5, 5)).row();
}

// Returns the two arguments of the newest setPage signal: the page counted from 0, then the number
// of pages. Without a signal it returns an empty list, so the comparison fails with a message
// where spy.last() would assert or crash.
QList<int> lastPage(const QSignalSpy &spy)
{
    if (spy.isEmpty())
        return {};
    return {spy.last().at(0).toInt(), spy.last().at(1).toInt()};
}

} // namespace

// Each test function builds its own widgets and drives them through their public calls or mouse
// and key events, then compares pager state, emitted signals and what the view shows. A function
// with a _data partner runs once for each row of that table. The helpers between the functions
// build books, info files and lists.
class TestLibraryLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void bookListPaging_data();
    void bookListPaging();
    void bookListGrowsAndSorts();
    void bookRowTaps();
    void annotationListPaging();
    void annotationRows_data();
    void annotationRows();
    void allMarksKeepsPage_data();
    void allMarksKeepsPage();
    void markRow();
    void sortPopup_data();
    void sortPopup();
    void sortPopupPressesThatChooseNothing();
    void toolBar();
    void everyPageEveryRow_data();
    void everyPageEveryRow();

private:
    // One root serves all the test functions, so files written by one are still there for the
    // next. Tests reuse a name only when they mean to overwrite it.
    TestRoot m_root;
};

// Qt Test calls this once before the other functions and skips them all if a check in it fails.
void TestLibraryLists::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
    QDir().mkpath(m_root.host("/home/data"));
}

void TestLibraryLists::bookListPaging_data()
{
    // With 6 rows a page, 13 books make pages starting at rows 0, 6 and 12. A turn beyond either
    // end leaves the page as it was: "nnn" ends at row 12 just as "nn" does, and "p" from the
    // start stays at row 0. An empty list reports page 0 of 0.
    QTest::addColumn<int>("books");
    QTest::addColumn<QString>("turns");     // n next, p previous
    QTest::addColumn<int>("top");
    QTest::addColumn<QList<int>>("page");   // last setPage
    QTest::newRow("empty") << 0 << "np" << 0 << QList<int>{0, 0};
    QTest::newRow("one page") << 5 << "n" << 0 << QList<int>{0, 1};
    QTest::newRow("13 at 6: page 2") << 13 << "n" << 6 << QList<int>{1, 3};
    QTest::newRow("13 at 6: short last page") << 13 << "nn" << 12 << QList<int>{2, 3};
    QTest::newRow("13 at 6: past the end") << 13 << "nnn" << 12 << QList<int>{2, 3};
    QTest::newRow("13 at 6: back") << 13 << "nnp" << 6 << QList<int>{1, 3};
    QTest::newRow("before the first") << 13 << "p" << 0 << QList<int>{0, 3};
}

void TestLibraryLists::bookListPaging()
{
    QFETCH(int, books);
    QFETCH(QString, turns);
    QFETCH(int, top);
    QFETCH(QList<int>, page);
    VelaListWidget list;
    for (int i = 0; i < books; ++i)
        list.model()->updateInfo(book(i), true);
    // Six rows of 83 pixels take 498; the 40 left over are less than a row and must not count as a
    // seventh.
    list.resize(600, 6 * 83 + 40);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy pages(&list, &VelaListWidget::setPage);
    list.resetUi();
    // Adding 5 before dividing by 6 rounds up: 13 books give 18 / 6 = 3 pages, 5 give 1 and none
    // give 0.
    QCOMPARE(lastPage(pages), (QList<int>{0, (books + 5) / 6}));
    for (const QChar c : turns) {
        if (c == QLatin1Char('n'))
            list.nextPage();
        else
            list.prePage();
    }
    QCOMPARE(list.pager().top, top);
    // The newest signal is compared and not how many came, so a turn that stays on its page may
    // emit again or keep quiet.
    QCOMPARE(lastPage(pages), page);
    // The pager changes at once but the view may scroll later, hence the retrying comparison. An
    // empty list has no row to look for.
    if (books)
        QTRY_COMPARE(topRow(list.view()), top);
}

void TestLibraryLists::bookListGrowsAndSorts()
{
    VelaListWidget list;
    for (int i = 0; i < 20; ++i)
        list.model()->updateInfo(book(i), true);
    list.resize(600, 6 * 83);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.resetUi();
    list.nextPage();
    QCOMPARE(list.pager().top, 6);
    // Seven rows a page: page 1 now starts at row 7.
    QSignalSpy pages(&list, &VelaListWidget::setPage);
    // The page number is kept across the resize, not the first row: row 6 would now be on page 0,
    // yet the list stays on page 1 and its top moves from 6 to 7. Twenty books at 7 a page still
    // make 3 pages.
    list.resize(600, 7 * 83);
    QTRY_COMPARE(list.pager().perPage, 7);
    QCOMPARE(list.pager().top, 7);
    QCOMPARE(lastPage(pages), (QList<int>{1, 3}));
    list.nextPage();
    QCOMPARE(list.pager().top, 14);
    // Author order (reverse of the titles) keeps page 2 and shows its rows.
    list.sortSelected(2);
    QCOMPARE(lastPage(pages), (QList<int>{2, 3}));
    QTRY_COMPARE(topRow(list.view()), 14);
    // Authors run opposite to the numbers, so row r holds book 19 - r. Row 14 is therefore book 5;
    // in title order it would be book 14.
    const BookInfo first = list.model()->data(list.model()->index(14)).value<BookInfo>();
    QCOMPARE(first.title, QStringLiteral("Book 05"));
    // A reload goes back to the first page in title order.
    QSignalSpy reset(&list, &VelaListWidget::resetBrowser);
    // The model is its own source here, so the load has to keep the 20 books while it replaces its
    // rows. The 3 pages reported after goToPage(2) show that none were lost.
    list.model()->loadFrom(list.model());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(list.pager().top, 0);
    QCOMPARE(list.model()->sortType(), 1);
    // Go to page 3 (index 2).
    list.goToPage(2);
    QCOMPARE(lastPage(pages), (QList<int>{2, 3}));
    QTRY_COMPARE(topRow(list.view()), 14);
}

void TestLibraryLists::bookRowTaps()
{
    VelaListWidget list;
    // Two marks give this row its mark icon, and the last-read link is what a tap elsewhere on the
    // row has to pass on. The second book has no marks and a path below mmc1p1, so the two rows
    // differ in both icons. In title order they are rows 0 and 1.
    BookInfo marked = book(1, 2);
    marked.lastReadLink = QStringLiteral("pos=42");
    list.model()->updateInfo(marked, true);
    BookInfo card = book(2);
    card.filePath = QStringLiteral("/home/books/mmc1p1/b2.txt");
    list.model()->updateInfo(card, true);
    list.resize(600, 6 * 83);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.resetUi();
    QSignalSpy books(&list, &VelaListWidget::bookSelected);
    QSignalSpy marks(&list, &VelaListWidget::markSelected);
    // An item view gets its mouse events through the viewport, and positions count from its top
    // left corner. Row n starts at y = n * 83, so y = 40 is about the middle of row 0 and 83 + 40
    // that of row 1.
    QWidget *viewport = list.listView()->viewport();
    // On the mark icon of row 0: the book's annotations.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(34, 40));
    QCOMPARE(marks.count(), 1);
    QCOMPARE(marks.first().first().toString(), marked.filePath);
    QCOMPARE(books.count(), 0);
    // Anywhere else on the row: the book at its last-read link.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    QCOMPARE(books.count(), 1);
    QCOMPARE(books.first().at(0).toString(), marked.filePath);
    QCOMPARE(books.first().at(1).toString(), QStringLiteral("pos=42"));
    // Row 1 has no mark icon: a press there opens the book.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(34, 83 + 40));
    QCOMPARE(books.count(), 2);
    QCOMPARE(books.last().at(0).toString(), card.filePath);
    // The spies add up over all three presses: the one mark signal is still that of the first
    // press, so the same x on a row without marks went to the book alone.
    QCOMPARE(marks.count(), 1);

    // The storage icon follows the path.
    VelaListItem item;
    // One item is filled twice, first with the card's book and then with the internal one, as a
    // view may reuse its row widgets. The label stays the same object and its picture has to be
    // replaced.
    item.setData(card, false);
    const QLabel *icon = item.findChild<QLabel *>(QStringLiteral("icon"));
    // pixmap() returns a null pointer for a label without a picture, so it is checked before it is
    // dereferenced below.
    QVERIFY(icon && icon->pixmap());
    QCOMPARE(icon->pixmap()->toImage(), QPixmap(QStringLiteral(":/list/SD-icon")).toImage());
    item.setData(marked, false);
    QCOMPARE(icon->pixmap()->toImage(), QPixmap(QStringLiteral(":/list/nand-icon")).toImage());
}

namespace {

// Creates a small book file and saves an info file for it with the bookmarks first and the notes
// after them. Annotation i has page i, position i / 100 and link "pos=i", so a test can tell from
// the link which one it got. Calling it again with the same name replaces both, but a model
// already loaded sees that only after another load().
QString writeBook(const TestRoot &root, const QString &name, int bookmarks, int notes)
{
    const QString path = root.host("/home/books/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("text");
    f.close();
    BookInfo info;
    // Read after the file is closed, when its modification time no longer changes.
    info.downloadTime = QFileInfo(path).lastModified();
    QList<BookLocation> marks;
    for (int i = 0; i < bookmarks + notes; ++i) {
        BookLocation m;
        m.type = i < bookmarks ? 0 : 1;
        m.id = i < bookmarks ? 0 : i;
        m.page = i;
        m.pos = i / 100.0;
        m.url = path;
        m.text = QStringLiteral("annotation %1").arg(i);
        m.bookmark = QStringLiteral("pos=%1").arg(i);
        marks << m;
    }
    info.markCount = bookmarks;
    info.noteCount = notes;
    // This lies above every note id given out: with 6 bookmarks and 3 notes the notes have ids 6,
    // 7 and 8, and the next one is 10. Bookmarks all have id 0.
    info.nextNoteId = bookmarks + notes + 1;
    BookInfoFile(path).save(&info, &marks);
    return path;
}

} // namespace

void TestLibraryLists::annotationListPaging()
{
    const QString path = writeBook(m_root, QStringLiteral("nine.epub"), 6, 3);
    VelaLocWidget list;
    list.model()->load(path);
    list.init(true);
    // Four rows of 140 pixels: the nine annotations fill pages starting at rows 0, 4 and 8, the
    // last with a single row. The third nextPage() below has nowhere to go and stays at 8.
    list.resize(600, 4 * 140);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy pages(&list, &VelaLocWidget::setPage);
    list.nextPage();
    list.nextPage();
    QCOMPARE(list.pager().top, 8);
    list.nextPage();
    QCOMPARE(list.pager().top, 8);
    QCOMPARE(lastPage(pages), (QList<int>{2, 3}));
    QTRY_COMPARE(topRow(list.view()), 8);

    // A reload with the same number keeps page 2.
    list.resetModel();
    QCOMPARE(list.pager().top, 8);
    // A reload with 5 annotations (2 pages) moves to page 1.
    writeBook(m_root, QStringLiteral("nine.epub"), 4, 1);
    // load() reads the rewritten info file and resetModel() then fits the pager to it. Page 2 no
    // longer exists with 5 annotations, so the list falls back to the last page there is, page 1
    // with its top at row 4.
    list.model()->load(path);
    list.resetModel();
    QCOMPARE(list.pager().top, 4);
    QCOMPARE(lastPage(pages), (QList<int>{1, 2}));

    // "Show note" starts on the first page with notes only.
    list.sortSelected(7);
    QCOMPARE(list.pager().top, 0);
    // Of the 4 bookmarks and 1 note just written, code 7 leaves the note. Code 9 below brings back
    // all 5, which shows that filtering hides rows and does not drop them.
    QCOMPARE(list.model()->rowCount(), 1);
    QCOMPARE(lastPage(pages), (QList<int>{0, 1}));
    list.sortSelected(9);
    QCOMPARE(list.model()->rowCount(), 5);
    // A tap on a row gives the book and the location.
    QSignalSpy taps(&list, &VelaLocWidget::locSelected);
    // y = 210 is the middle of row 1, which holds annotation 1 only if the list is on its first
    // page again after the filter change.
    QTest::mousePress(list.view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 140 + 70));
    QCOMPARE(taps.count(), 1);
    QCOMPARE(taps.first().at(0).toString(), path);
    QCOMPARE(taps.first().at(1).toString(), QStringLiteral("pos=1"));
}

void TestLibraryLists::annotationRows_data()
{
    // With showPage the text is the page number counted from 1, so page 16 reads "page 17" and pos
    // is ignored. Without it the text is pos as a percentage with two decimals, and the page is
    // ignored: page 3 at 0.25 reads "25.00 %".
    QTest::addColumn<bool>("showPage");
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("pos");
    QTest::addColumn<QString>("text");
    QTest::newRow("first page") << true << 0 << 0.0 << "page 1";
    QTest::newRow("page 17") << true << 16 << 0.5 << "page 17";
    QTest::newRow("a quarter") << false << 3 << 0.25 << "25.00 %";
    QTest::newRow("the start") << false << 0 << 0.0 << "0.00 %";
}

void TestLibraryLists::annotationRows()
{
    QFETCH(bool, showPage);
    QFETCH(int, page);
    QFETCH(double, pos);
    QFETCH(QString, text);
    VelaLocItem item;
    BookLocation loc;
    loc.page = page;
    loc.pos = pos;
    // 3200 characters are far more than the row can show, so the text has to end in an ellipsis.
    // The tags must come through as plain characters, since annotation text is not markup.
    loc.text = QStringLiteral("<b>not bold</b> ").repeated(200);
    item.setData(loc, showPage);
    QCOMPARE(item.positionText(), text);
    QVERIFY(item.contentText().endsWith(QChar(0x2026)));
    QVERIFY(item.contentText().startsWith(QStringLiteral("<b>not bold</b>")));
}

void TestLibraryLists::allMarksKeepsPage_data()
{
    // Nine books at 4 rows a page start on page 2, top row 8. "left" is how many keep their
    // annotation; with 9 nothing is removed and the page stays.
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::newRow("5 left: page 1") << 5 << 4;
    QTest::newRow("none left: page 0") << 0 << 0;
    QTest::newRow("9 left: page 2") << 9 << 8;
}

void TestLibraryLists::allMarksKeepsPage()
{
    QFETCH(int, left);
    QFETCH(int, top);
    VelaListModel library;
    for (int i = 0; i < 9; ++i)
        library.updateInfo(book(i, 1), true);
    VelaMarkWidget list;
    list.resize(600, 4 * 126);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.model()->loadFrom(&library);
    list.resetUi();
    list.nextPage();
    list.nextPage();
    QCOMPARE(list.pager().top, 8);
    // Each update to zero marks takes one row out of the list, and the page may have to move back
    // while this goes on. With 5 left, books 5 to 8 go and the list shrinks from three pages to
    // two, so its top moves from 8 to 4.
    for (int i = left; i < 9; ++i)
        list.model()->updateInfo(book(i, 0));   // the last annotation went
    QCOMPARE(list.pager().top, top);
    QCOMPARE(list.pager().count, left);
    // Any code but 0, 2 and 4 sorts by title.
    for (int code : {3, 5, 6, 7, 8, 9}) {
        // In the "none left" case this runs on an empty list, so sorting has to cope with no rows.
        list.sortSelected(code);
        QCOMPARE(list.model()->sortType(), 1);
    }
}

void TestLibraryLists::markRow()
{
    VelaMarkItem item;
    item.resize(600, 126);
    BookInfo b = book(1, 3);
    b.hiliCount = 5;
    b.title = QStringLiteral("A very long title ").repeated(10);
    item.setData(b);
    // The counts come from separate fields: 3 marks show as bookmarks, the note count was never
    // set and shows 0, and the 5 in hiliCount must not slip into either label.
    QCOMPARE(item.findChild<QLabel *>(QStringLiteral("bookmarks"))->text(), QStringLiteral("Bookmarks (3)"));
    QCOMPARE(item.findChild<QLabel *>(QStringLiteral("note"))->text(), QStringLiteral("Note (0)"));
    QVERIFY(item.titleText().endsWith(QChar(0x2026)));
    QSignalSpy tapped(&item, &VelaMarkItem::markSelected);
    QTest::mousePress(&item, Qt::LeftButton, Qt::NoModifier, QPoint(300, 60));
    QCOMPARE(tapped.count(), 1);
    QCOMPARE(tapped.first().first().toString(), b.filePath);
}

void TestLibraryLists::sortPopup_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("entries");   // shown entries, top to bottom
    // Rows are the pop-up's buttons 1 to 5, hidden ones included. For books, rows 1, 2, 3 and 5
    // stand for codes 0, 1, 2 and 4, with row 4 hidden; for marks, rows 1, 3 and 5 stand for codes
    // 6, 7 and 9. A checkRow of 0 means that no row is checked.
    QTest::addColumn<int>("checkRow");
    QTest::addColumn<int>("pressRow");
    QTest::addColumn<int>("code");              // -1: nothing emitted
    QTest::addColumn<QString>("text");
    const QStringList books{"Sort by download date", "Sort by title", "Sort by author", "Sort by publication date"};
    const QStringList marks{"Show bookmarks by page", "Show note", "Show all items"};
    QTest::newRow("books: author") << 0 << 1 << books << 2 << 3 << 2 << "Sort by author >>";
    QTest::newRow("books: publication") << 1 << 1 << books << 2 << 5 << 4 << "Sort by publication date >>";
    QTest::newRow("books: download") << 0 << 2 << books << 3 << 1 << 0 << "Sort by download date >>";
    QTest::newRow("books: current again") << 0 << 1 << books << 2 << 2 << -1 << "";
    QTest::newRow("marks: note") << 2 << 9 << marks << 5 << 3 << 7 << "Show note >>";
    QTest::newRow("marks: by page") << 2 << 7 << marks << 3 << 1 << 6 << "Show bookmarks by page >>";
    QTest::newRow("marks: current by page") << 2 << 6 << marks << 1 << 5 << 9 << "Show all items >>";
    // Code 5 has its check on row 2, but pressing that row still emits code 1: what counts as
    // "current again" is the code, not the checked row. With current code 1 the same press emits
    // nothing.
    QTest::newRow("by rank shows on row 2") << 0 << 5 << books << 2 << 2 << 1 << "Sort by title >>";
    QTest::newRow("marks: current again") << 2 << 9 << marks << 5 << 5 << -1 << "";
    QTest::newRow("unknown code: no check") << 0 << 12 << books << 0 << 2 << 1 << "Sort by title >>";
}

void TestLibraryLists::sortPopup()
{
    QFETCH(int, mode);
    QFETCH(int, current);
    QFETCH(QStringList, entries);
    QFETCH(int, checkRow);
    QFETCH(int, pressRow);
    QFETCH(int, code);
    QFETCH(QString, text);
    VelaSortWidget popup(current, nullptr);
    popup.setSortMode(mode);
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QStringList shown;
    for (int row = 1; row <= 5; ++row) {
        if (popup.button(row)->isVisibleTo(&popup))
            shown << popup.button(row)->text();
        // Checked on every row, hidden ones too, so a second check mark would be caught as well as
        // a missing one.
        QCOMPARE(popup.check(row)->isVisibleTo(&popup), row == checkRow);
    }
    QCOMPARE(shown, entries);
    if (mode != 2)   // three entries: 188 asked, the two dividers make it 190
        QCOMPARE(popup.height(), 251);

    // Both signals write into one list, so it records their order as well as their values: the
    // code comes first, then the button text. The visibility noted with the code shows that the
    // pop-up is already closed when receivers hear of the choice.
    QList<QString> order;
    connect(&popup, &VelaSortWidget::sortSelected, this, [&order, &popup](int c) {
        order << QStringLiteral("code %1 %2").arg(c).arg(popup.isVisible() ? "open" : "closed");
    });
    connect(&popup, &VelaSortWidget::setSortText, this, [&order](const QString &t) { order << t; });
    // No release follows: the choice is made on the press. Without a position QTest presses the
    // middle of the button.
    QTest::mousePress(popup.button(pressRow), Qt::LeftButton);
    QVERIFY(!popup.isVisible());
    if (code < 0) {
        QVERIFY(order.isEmpty());
        QCOMPARE(popup.result(), int(QDialog::Rejected));
    } else {
        QCOMPARE(order, (QList<QString>{QStringLiteral("code %1 closed").arg(code), text}));
    }
}

void TestLibraryLists::sortPopupPressesThatChooseNothing()
{
    // Sends the event straight to the target, so a position outside its rectangle, such as x =
    // -10, reaches it too. The global position is derived from the local one to keep the two
    // consistent.
    const auto press = [](QWidget *target, const QPoint &pos, Qt::KeyboardModifiers mods) {
        QMouseEvent e(QEvent::MouseButtonPress, pos, target->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, mods);
        QApplication::sendEvent(target, &e);
    };
    for (const char *where : {"outside", "check mark", "divider", "back key", "marked press"}) {
        // Every case closes its pop-up, so each starts with a new one. Current code 1 puts the
        // check mark on row 2, which the "check mark" case relies on.
        VelaSortWidget popup(1, nullptr);
        popup.setSortMode(0);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QSignalSpy chosen(&popup, &VelaSortWidget::sortSelected);
        QSignalSpy texts(&popup, &VelaSortWidget::setSortText);
        const QString w = QLatin1String(where);
        if (w == QLatin1String("outside")) {
            press(&popup, QPoint(-10, 500), Qt::NoModifier);
        } else if (w == QLatin1String("check mark")) {
            QLabel *check = popup.check(2);
            // The press goes to the pop-up with the label's position mapped into it, not to the
            // label itself; the same holds for the divider.
            press(&popup, check->mapTo(&popup, QPoint(5, 5)), Qt::NoModifier);
        } else if (w == QLatin1String("divider")) {
            QWidget *line = popup.findChild<QLabel *>(QStringLiteral("label"));
            press(&popup, line->mapTo(&popup, QPoint(100, 0)), Qt::NoModifier);
        } else if (w == QLatin1String("back key")) {
            QTest::keyClick(&popup, Qt::Key_Back);
        } else {
            // A press the pop-up forwarded comes back marked: it is left alone.
            press(&popup, QPoint(100, 100), Qt::MetaModifier);
            QVERIFY2(popup.isVisible(), where);
            // The pop-up is still open in this case alone, so it is closed by hand to meet the
            // checks all cases share. Closing it this way must not emit anything either.
            popup.reject();
        }
        QVERIFY2(!popup.isVisible(), where);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(texts.count(), 0);
    }
}

void TestLibraryLists::toolBar()
{
    QWidget screen;
    // Declared after its parent, so it is destroyed first and takes itself off the parent's child
    // list. The other way round the parent would delete an object on the stack.
    VelaToolBar bar(&screen);
    QCOMPARE(bar.sortText(), QStringLiteral("Sort by title >>"));
    // Before a mode is set the button does nothing.
    bar.sortButton()->click();
    QVERIFY(!bar.sortWidget());

    bar.setSortMode(2);
    QCOMPARE(bar.sortText(), QStringLiteral("Show all items >>"));
    QCOMPARE(bar.sortCode(), 9);
    // Were the button connected twice, one click would run its handler twice.
    bar.setSortMode(2);   // no second connection
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));

    QSignalSpy codes(&bar, &VelaToolBar::sortSelected);
    int popups = 0;
    int checked = 0;
    // Choose "Show note" from the pop-up that the tap opens.
    QTimer::singleShot(0, this, [&] {
        // This runs while click() below is still waiting for the pop-up to close, so the timer has
        // to be set before the click. The counters let the test make sure afterwards that it ran.
        QTRY_VERIFY(bar.sortWidget() && bar.sortWidget()->isVisible());
        ++popups;
        QTest::mousePress(bar.sortWidget()->button(3), Qt::LeftButton);
    });
    bar.sortButton()->click();
    QVERIFY(!bar.sortWidget());
    QCOMPARE(popups, 1);
    QCOMPARE(codes.count(), 1);
    QCOMPARE(codes.first().first().toInt(), 7);
    QCOMPARE(bar.sortText(), QStringLiteral("Show note >>"));

    // Opened again, "Show note" is checked; Back closes it without a change.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(bar.sortWidget() && bar.sortWidget()->isVisible());
        ++popups;
        // Read while the pop-up is open, because the tool bar has no sort widget once it has
        // closed.
        checked = bar.sortWidget()->check(3)->isVisibleTo(bar.sortWidget()) ? 3 : 0;
        QTest::keyClick(bar.sortWidget(), Qt::Key_Back);
    });
    bar.sortButton()->click();
    QCOMPARE(popups, 2);
    QCOMPARE(checked, 3);
    QCOMPARE(codes.count(), 1);

    bar.setSortMode(0);
    QCOMPARE(bar.sortText(), QStringLiteral("Sort by title >>"));
    // Changing the mode drops the choice made in the old one: code 7 does not carry over, and the
    // mode starts from its own default.
    QCOMPARE(bar.sortCode(), 1);
}

// Every paged list of the library -- books, annotated books, a book's
// annotations -- walked as a user does: each page at counts around the page
// boundaries, a tap on each row, and a resize (the continue-reading panel
// shown or hidden, a turn of the device) on every page.
namespace {

const int PerPage = 4;   // rows a page at the first height

// One paged list with its rows, and what a tap on a row tells.
struct Paged
{
    // The objects live on the heap, so the pointers the spy and the list hold stay valid when the
    // struct is moved out of makeList().
    std::unique_ptr<VelaPagedList> list;
    // Set for annotated books alone and null for the other kinds. Kept here so that the source
    // model outlives makeList().
    std::unique_ptr<VelaListModel> library;
    std::unique_ptr<QSignalSpy> taps;
    // The book signals carry the path first. locSelected has the same book path for every row, so
    // its second argument, the location, is needed to tell rows apart.
    int keyColumn = 0;   // the argument of the tap signal that names the row

    // What a tap on a model row should tell.
    QString rowKey(int row) const
    {
        // The type of the stored value decides which key is read. It is asked of the view's own
        // model, so it follows the order shown and not the order in which rows were added.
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
        // The count is part of the name, so each count has its own book and info file in the
        // shared root.
        list->model()->load(writeBook(root, QStringLiteral("marks%1.epub").arg(count), count, 0));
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

// Shows the page as it should be and answers a tap on each of its rows; a
// tap below a short page's last row does nothing.
void checkPage(Paged &p, int count)
{
    const VelaPager &pager = p.list->pager();
    QAbstractItemView *view = p.list->view();
    const int pages = pager.pageCount();
    // An empty list has 0 pages but still stands on page 0, hence the limit of at least 1.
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
    // Nine rows at 4 a page leave one on page 2, where top is 8: the loop taps at h / 2, and the
    // tap after it at h + h / 2 falls on the empty part. A full page has no empty part to tap.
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

} // namespace

void TestLibraryLists::everyPageEveryRow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    for (const char *kind : {"books", "annotated books", "annotations"}) {
        // With 4 rows a page these counts are 0, 1, 3, 4, 5, 9, 12, 13 and 23: none, a part page,
        // a full page, one row over, and several pages with full and short ends.
        for (int count : {0, 1, PerPage - 1, PerPage, PerPage + 1, 2 * PerPage + 1, 3 * PerPage, 3 * PerPage + 1, 23})
            QTest::addRow("%s: %d", kind, count) << QString::fromLatin1(kind) << count;
    }
}

void TestLibraryLists::everyPageEveryRow()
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

    // Each round starts at the small size on the page of the loop. An empty list has no pages but
    // still goes through one round.
    for (int page = 0; page < qMax(1, pageCount); ++page) {
        QCOMPARE(list->pager().page, page);
        checkPage(p, count);
        // A failed check in checkPage() returns only from that function, so the caller has to stop
        // by itself.
        if (QTest::currentTestFailed())
            return;
        // Larger: the same page, or the last one there is now.
        list->resize(large);
        QTRY_COMPARE(list->pager().perPage, PerPage + 2);
        const int largePages = (count + PerPage + 1) / (PerPage + 2);
        // With 9 rows, page 2 at the small size becomes page 1 at the large one, as 6 rows a page
        // make only 2 pages.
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
        // The page before the growth comes back, even where the large size had to show a lower
        // one: in the example page 1 returns to 2.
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
                // A turn made at the large size replaces the remembered page. With 9 rows, page 2
                // becomes 1, the turn makes it 0, and the small size has to stay on 0 instead of
                // jumping back to 2.
                QCOMPARE(list->pager().page, turned);
                checkPage(p, count);
                if (QTest::currentTestFailed())
                    return;
            } else {
                // The large size has a single page here, as with 5 rows, so there is nothing to
                // turn back to and the remembered page returns.
                list->resize(small);
                QTRY_COMPARE(list->pager().perPage, PerPage);
            }
            // Brings the list back to the page of the loop, so that the nextPage() below leads to
            // the one the next round expects.
            while (list->pager().page < page)
                list->nextPage();
        }
        list->nextPage();
    }
    // Past the last page: it stays.
    QCOMPARE(list->pager().page, qMax(0, pageCount - 1));
    // The last round turned once more with no page left, so this tests the final page after a turn
    // that could not move.
    checkPage(p, count);
    // And back to the first, page by page.
    for (int page = pageCount - 2; page >= 0; --page) {
        // The walk starts from the last page, so the first page reached is pageCount - 2. With one
        // page or none the loop does not run.
        list->prePage();
        QCOMPARE(list->pager().page, page);
        checkPage(p, count);
        if (QTest::currentTestFailed())
            return;
    }
}

// The tests show widgets, so they need the application object this macro creates.
QTEST_MAIN(TestLibraryLists)
#include "tst_librarylists.moc"
