// The pop-up menu list: its size from items, columns and title, the current
// item, and how it closes.
#include "kitfixture.h"

#include "widgets/velamenudialog.h"

#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QtTest>

// Fills a VelaMenuDialog with identical picture items and checks how its size, current item and
// result follow. The tests on size and current item read a dialog that is never shown. Those on
// closing run exec(), which blocks, so the tap or key is registered with whenShown() beforehand
// and acts from inside the dialog's own loop. Each test makes its own dialog and sets the item
// size before adding items, which gives the sizes fixed numbers.
class TestMenuDialog : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void titleChangesHeight();
    void currentItem();
    void tapChoosesItem();
    void keysClose_data();
    void keysClose();

private:
    // Appends, so calls add up: fill(d, 1) and then fill(d, 3) leave four items.
    static void fill(VelaMenuDialog &d, int items)
    {
        for (int i = 0; i < items; ++i)
            d.addItem(QStringLiteral(":/prompt/res/Prompt/icon_Prompt_ok.png"));
    }
    KitRoot kit;
};

void TestMenuDialog::sizes_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QSize>("size");
    // Rows are items over columns, rounded up: 7 in 3 gives 3. The width is columns * 90 + 41 =
    // 311 and the height rows * 80 + 40 = 280.
    QTest::newRow("seven in three") << 7 << 3 << 3 << QSize(311, 280);
    QTest::newRow("six in three") << 6 << 3 << 2 << QSize(311, 200);
    QTest::newRow("one in one") << 1 << 1 << 1 << QSize(131, 120);
    // Without items the height is the bare 40 of the frame, but the width still covers three
    // columns.
    QTest::newRow("none") << 0 << 3 << 0 << QSize(311, 40);
    // A column count of 0 leaves the default of 3 in force, so 4 items take 2 rows.
    QTest::newRow("zero columns ignored") << 4 << 0 << 2 << QSize(311, 200);
}

void TestMenuDialog::sizes()
{
    QFETCH(int, items);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QSize, size);
    VelaMenuDialog d(nullptr);
    QCOMPARE(d.objectName(), QStringLiteral("MenuDialog"));
    QCOMPARE(d.columns(), 3);
    QCOMPARE(d.current(), -1);
    d.setItemSize(QSize(90, 80));
    // Set before the items are added; the expected size has to come out without a further call
    // once they are in.
    d.setColumns(columns);
    fill(d, items);
    QCOMPARE(d.rows(), rows);
    QCOMPARE(d.size(), size);
    // The cells of the list must match the item size the dialog computed with, or the items would
    // not fill the rows and columns counted above.
    QCOMPARE(d.findChild<QListView *>(QStringLiteral("listView"))->gridSize(), QSize(90, 80));
}

void TestMenuDialog::titleChangesHeight()
{
    VelaMenuDialog d(nullptr);
    d.setItemSize(QSize(90, 80));
    fill(d, 3);
    // Three items make one row in the default three columns: 80 + 40.
    QCOMPARE(d.height(), 120);
    auto *title = d.findChild<QLabel *>(QStringLiteral("title"));
    d.setTitle(QStringLiteral("Choose"));
    // isHidden() tells whether the label itself was hidden. isVisible() would be false either way,
    // as the dialog is not on the screen.
    QVERIFY(!title->isHidden());
    // The height of the title depends on the font, so it is taken from the label and not written
    // as a number.
    QCOMPARE(d.height(), 120 + title->sizeHint().height());
    d.setTitle(QString());
    QVERIFY(title->isHidden());
    QCOMPARE(d.height(), 120);
}

void TestMenuDialog::currentItem()
{
    VelaMenuDialog d(nullptr);
    d.setItemSize(QSize(90, 80));
    fill(d, 1);
    QCOMPARE(d.currentRow(), 0);   // the first item added becomes current
    fill(d, 3);
    QCOMPARE(d.currentRow(), 0);
    d.setCurrentRow(2);
    QCOMPARE(d.current(), 2);
    QCOMPARE(d.currentRow(), 2);
    d.setCurrentRow(-1);
    // Four items have the rows 0 to 3, so both -1 and 4 are out of range. They are ignored rather
    // than clamped or taken as "none".
    d.setCurrentRow(4);
    QCOMPARE(d.current(), 2);
    QCOMPARE(d.currentRow(), 2);
}

void TestMenuDialog::tapChoosesItem()
{
    VelaMenuDialog d(nullptr);
    d.setItemSize(QSize(90, 80));
    fill(d, 5);
    // Gives the reset on showing something to clear. The variable below starts at 0 so that -1 can
    // only have come from the callback.
    d.setCurrentRow(3);
    QSignalSpy chosen(&d, &VelaMenuDialog::itemChoosed);
    int currentWhenShown = 0;
    whenShown<VelaMenuDialog>([&currentWhenShown](VelaMenuDialog *p) {
        currentWhenShown = p->current();
        auto *list = p->findChild<QListView *>(QStringLiteral("listView"));
        // Row 4 is the fifth item. visualRect() is in the coordinates of the viewport, so the
        // click goes to the viewport and not to the list.
        const QRect r = list->visualRect(list->model()->index(4, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QCOMPARE(currentWhenShown, -1);   // showing resets it
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 4);
    // The choice can still be read after exec() has returned, not just from the signal.
    QCOMPARE(d.current(), 4);
}

void TestMenuDialog::keysClose_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("menu") << int(Qt::Key_Menu);
    QTest::newRow("back") << int(Qt::Key_Back);
    QTest::newRow("escape") << int(Qt::Key_Escape);
}

void TestMenuDialog::keysClose()
{
    QFETCH(int, key);
    VelaMenuDialog d(nullptr);
    d.setItemSize(QSize(90, 80));
    fill(d, 2);
    QSignalSpy chosen(&d, &VelaMenuDialog::itemChoosed);
    // The key is captured by value and goes to the dialog, not to the list inside it.
    whenShown<VelaMenuDialog>([key](VelaMenuDialog *p) { QTest::keyClick(p, Qt::Key(key)); });
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    QCOMPARE(chosen.count(), 0);
}

QTEST_MAIN(TestMenuDialog)
#include "tst_menudialog.moc"
