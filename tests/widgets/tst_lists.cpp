// The list framework: rows drawn from one hidden row widget, presses
// replayed onto the row widget's child under the pen after the outlined
// row was flashed, the list view's rows per screen and scrolling, and the
// scroll indicator.
#include "kitfixture.h"

#include "widgets/velaitemdelegate.h"
#include "widgets/velalistslider.h"
#include "widgets/velalistview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// A row button that records the presses it receives.
class RowButton : public QPushButton
{
public:
    explicit RowButton(QWidget *parent) : QPushButton(QStringLiteral("Del"), parent) {}
    // Filled together with modifiers, so the same index in both lists belongs to the same press.
    QList<QPoint> points;
    QList<Qt::KeyboardModifiers> modifiers;

protected:
    // Passes the event on after recording it; without that the button would not emit pressed(),
    // which one test counts.
    void mousePressEvent(QMouseEvent *e) override
    {
        points << e->pos();
        modifiers << e->modifiers();
        QPushButton::mousePressEvent(e);
    }
};

// A row of 300 by 50 without margins or spacing: the label covers x 0 to 199 and the button 200 to
// 299. A point in the row therefore becomes a point in the button by taking 200 from x.
class RowWidget : public QWidget
{
public:
    RowWidget()
    {
        resize(300, 50);
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        label = new QLabel(this);
        label->setFixedWidth(200);
        button = new RowButton(this);
        button->setFixedWidth(100);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // Expanding vertically makes both children fill the row's height, so y is the same in the
        // row and in the button.
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        l->addWidget(label);
        l->addWidget(button);
        // Lets the widget paint its palette's window colour, which the painting test reads back
        // from the pixels.
        setAutoFillBackground(true);
    }
    QLabel *label;
    RowButton *button;
    int presses = 0;

protected:
    // Does not call the base class, which would ignore the event. The count covers presses that no
    // child took.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

class RowDelegate : public VelaItemDelegate
{
public:
    using VelaItemDelegate::VelaItemDelegate;
    QWidget *createItemWidget(QWidget *parent) override
    {
        // Counts how often a row widget is asked for; the tests require that one serves all rows.
        ++made;
        Q_ASSERT(!parent);
        row = new RowWidget;
        return row;
    }
    // Since one widget is refilled for row after row, whatever differs between rows must be set
    // here each time, or the previous row's data would show.
    void setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index) override
    {
        filled << index.row();
        // Valid because createItemWidget() above makes nothing but a RowWidget.
        auto *r = static_cast<RowWidget *>(item);
        r->label->setText(index.data().toString());
        QPalette p = r->palette();
        // Odd rows are blue and even rows green, so neighbours can be told apart by one pixel.
        p.setColor(QPalette::Window, index.row() % 2 ? QColor(0, 0, 255) : QColor(0, 255, 0));
        r->setPalette(p);
        r->label->setPalette(p);
    }
    int made = 0;
    QList<int> filled;
    RowWidget *row = nullptr;
};

// Stands for a delegate that has no row widget to offer, to check that size, painting and presses
// cope with null.
class NoRowDelegate : public VelaItemDelegate
{
public:
    using VelaItemDelegate::VelaItemDelegate;
    QWidget *createItemWidget(QWidget *) override { return nullptr; }
    void setItemData(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) override {}
};

} // namespace

class TestLists : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sizeHintMakesRowWidget();
    void rowsArePaintedFromRowWidget();
    void selectedRowIsOutlined();
    void pressIsReplayedOntoChild_data();
    void pressIsReplayedOntoChild();
    void pressesNotTaken_data();
    void pressesNotTaken();
    void delegateWithoutRowWidget();

    void viewSetup();
    void rowsPerScreenAndScrolling();
    void scrollEdgeCases();
    void scrollIndicator();

private:
    QStyleOptionViewItem optionFor(int row) const;

    KitRoot kit;
    QStandardItemModel *model = nullptr;
    VelaListView *view = nullptr;
    RowDelegate *delegate = nullptr;
};

void TestLists::init()
{
    model = new QStandardItemModel;
    // 25 rows 50 high in a view 500 high give two full screens of ten and a last one that is half
    // full.
    for (int i = 0; i < 25; ++i)
        model->appendRow(new QStandardItem(QStringLiteral("Row %1").arg(i)));
    // As every list screen does it.
    view = new VelaListView;
    // A child of the view, so cleanup() needs no delete for it.
    delegate = new RowDelegate(view);
    view->setItemDelegate(delegate);
    // This first sizeHint() call makes the row widget, which is why the tests find made at 1
    // before doing anything themselves.
    view->setGridSize(delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()));
    view->setModel(model);
    view->resize(300, 500);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void TestLists::cleanup()
{
    // A view does not own its model, so both are deleted, the view first while its model still
    // exists.
    delete view;
    delete model;
}

// The option a view would pass for an enabled row, with the rectangle in viewport coordinates as
// the mouse events need it.
QStyleOptionViewItem TestLists::optionFor(int row) const
{
    QStyleOptionViewItem o;
    o.rect = view->visualRect(model->index(row, 0));
    o.state = QStyle::State_Enabled;
    return o;
}

void TestLists::sizeHintMakesRowWidget()
{
    QCOMPARE(delegate->made, 1);
    QCOMPARE(view->gridSize(), QSize(300, 50));
    QCOMPARE(delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(300, 50));
    QVERIFY(delegate->row->parentWidget() == nullptr);
    QVERIFY(!delegate->row->isVisible());
    QVERIFY(delegate->parent() == view);

    // After a paint the size is the last row rectangle's.
    QPixmap pm(320, 40);
    {
        QPainter p(&pm);
        QStyleOptionViewItem o;
        o.rect = QRect(0, 0, 320, 40);
        delegate->paint(&p, o, model->index(3, 0));
    }
    QCOMPARE(delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(320, 40));
    QCOMPARE(delegate->made, 1);
}

void TestLists::rowsArePaintedFromRowWidget()
{
    // y 25 and 75 are the middles of rows 0 and 1. x 150 lies on the label, to the right of its
    // short text.
    const QImage img = view->viewport()->grab().toImage();
    // Row 0 green, row 1 blue: the label area carries the row's colour.
    QCOMPARE(QColor(img.pixel(150, 25)), QColor(0, 255, 0));
    QCOMPARE(QColor(img.pixel(150, 75)), QColor(0, 0, 255));
    QVERIFY(delegate->filled.contains(0));
    QVERIFY(delegate->filled.contains(1));
    QCOMPARE(delegate->made, 1);   // one row widget for every row
}

void TestLists::selectedRowIsOutlined()
{
    // The same index is painted twice on equal white images, so a difference in pixels can come
    // only from the selected state.
    QImage plain(300, 50, QImage::Format_RGB32);
    QImage outlined(300, 50, QImage::Format_RGB32);
    plain.fill(Qt::white);
    outlined.fill(Qt::white);
    QStyleOptionViewItem o;
    o.rect = QRect(0, 0, 300, 50);
    {
        // The inner block ends the painter before the image is read or painted again.
        QPainter p(&plain);
        delegate->paint(&p, o, model->index(0, 0));
    }
    o.state |= QStyle::State_Selected;
    {
        QPainter p(&outlined);
        delegate->paint(&p, o, model->index(0, 0));
    }
    // The outline runs from (2, 3) to (296, 44).
    QVERIFY(plain.pixel(100, 3) != outlined.pixel(100, 3));
    // A difference at x 1, beside the outline's left edge at 2, shows that the line is more than
    // one pixel wide.
    QVERIFY(plain.pixel(1, 40) != outlined.pixel(1, 40));
    QCOMPARE(plain.pixel(100, 40), outlined.pixel(100, 40));
}

void TestLists::pressIsReplayedOntoChild_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QPoint>("at");         // in the row
    QTest::addColumn<bool>("onButton");
    QTest::addColumn<QPoint>("expected");   // in the button
    // The button starts at x 200, so (230, 20) in the row has to arrive as (30, 20).
    QTest::newRow("button of row 2") << 2 << QPoint(230, 20) << true << QPoint(30, 20);
    QTest::newRow("button of row 0") << 0 << QPoint(205, 1) << true << QPoint(5, 1);
    QTest::newRow("label of row 1") << 1 << QPoint(50, 20) << false << QPoint();
}

void TestLists::pressIsReplayedOntoChild()
{
    QFETCH(int, row);
    QFETCH(QPoint, at);
    QFETCH(bool, onButton);
    QFETCH(QPoint, expected);
    RowButton *button = delegate->row->button;
    QSignalSpy clicked(button, &QPushButton::pressed);
    const QRect r = view->visualRect(model->index(row, 0));
    // The view allows no selection by the user, so these signals come from the delegate's flash.
    QSignalSpy flash(view->selectionModel(), &QItemSelectionModel::selectionChanged);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.topLeft() + at);
    // The row was outlined (selected) first, then let go.
    QCOMPARE(flash.count(), 2);
    // The first argument holds the newly selected items. value(0) gives an invalid index when it
    // is empty, so the check fails cleanly instead of asserting.
    QCOMPARE(flash.at(0).at(0).value<QItemSelection>().indexes().value(0), model->index(row, 0));
    if (onButton) {
        QCOMPARE(button->points.size(), 1);
        QCOMPARE(button->points.at(0), expected);
        // The press was sent without a modifier, so Meta is added by the replay and marks the
        // event as a replayed one.
        QCOMPARE(button->modifiers.at(0), Qt::KeyboardModifiers(Qt::MetaModifier));
        QCOMPARE(clicked.count(), 1);
        // The shared widget last held whichever row was painted last, so it must be filled again
        // before the press reaches it.
        QCOMPARE(delegate->row->label->text(), QStringLiteral("Row %1").arg(row));   // filled for that row
    } else {
        QCOMPARE(button->points.size(), 0);
        // A label takes no press: it reaches the row widget through its parent.
        QCOMPARE(delegate->row->presses, 1);
    }
    // The flash is over: nothing stays selected.
    QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());
}

void TestLists::pressesNotTaken_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("inside");
    QTest::newRow("right button") << int(QEvent::MouseButtonPress) << int(Qt::RightButton) << true << true;
    QTest::newRow("release") << int(QEvent::MouseButtonRelease) << int(Qt::LeftButton) << true << true;
    QTest::newRow("disabled row") << int(QEvent::MouseButtonPress) << int(Qt::LeftButton) << false << true;
    QTest::newRow("outside the row") << int(QEvent::MouseButtonPress) << int(Qt::LeftButton) << true << false;
}

void TestLists::pressesNotTaken()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(bool, enabled);
    QFETCH(bool, inside);
    const QModelIndex index = model->index(4, 0);
    // optionFor() sets State_Enabled regardless, so in this row only the item's own flags say that
    // it is disabled.
    if (!enabled)
        model->item(4)->setEnabled(false);
    const QStyleOptionViewItem o = optionFor(4);
    // QRect's bottomRight() is still inside the rectangle; one pixel further both ways is the
    // nearest diagonal point outside.
    const QPoint p = inside ? o.rect.center() : o.rect.bottomRight() + QPoint(1, 1);
    QMouseEvent e(QEvent::Type(type), p, Qt::MouseButton(button), Qt::MouseButton(button), Qt::NoModifier);
    QSignalSpy selection(view->selectionModel(), &QItemSelectionModel::selectionChanged);
    // Called directly, without the view in between, so false means that the delegate itself
    // declined the event. The checks below add that it neither flashed nor replayed anything.
    QVERIFY(!delegate->editorEvent(&e, model, o, index));
    QCOMPARE(selection.count(), 0);
    QCOMPARE(delegate->row->button->points.size(), 0);
}

void TestLists::delegateWithoutRowWidget()
{
    // This view has no model; the indexes used below come from the fixture's model.
    VelaListView v;
    NoRowDelegate d(&v);
    // (-1, -1) is Qt's invalid size, the answer when there is no widget to measure.
    QCOMPARE(d.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(-1, -1));
    QPixmap pm(10, 10);
    pm.fill(Qt::white);
    {
        QPainter p(&pm);
        QStyleOptionViewItem o;
        o.rect = pm.rect();
        d.paint(&p, o, model->index(0, 0));
    }
    // Still the white it was filled with, so paint() drew nothing.
    QCOMPARE(QColor(pm.toImage().pixel(5, 5)), QColor(Qt::white));
    QStyleOptionViewItem o;
    o.rect = QRect(0, 0, 10, 10);
    o.state = QStyle::State_Enabled;
    QMouseEvent e(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!d.editorEvent(&e, model, o, model->index(0, 0)));
}

void TestLists::viewSetup()
{
    QCOMPARE(view->focusPolicy(), Qt::NoFocus);
    QCOMPARE(view->frameShape(), QFrame::NoFrame);
    // Keeps the view from selecting rows on a press. The flash goes through the selection model
    // directly and still works.
    QCOMPARE(view->selectionMode(), QAbstractItemView::NoSelection);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!view->hasAutoScroll());
}

void TestLists::rowsPerScreenAndScrolling()
{
    // 500 / 50 = 10 rows.
    QCOMPARE(view->rowsPerScreen(), 10);
    QSignalSpy scrolled(view, &VelaListView::scrollChanged);
    view->nextScreen();
    view->nextScreen();
    view->nextScreen();
    view->previousScreen();
    view->scrollUp();
    view->scrollDown(3);
    QCOMPARE(scrolled.count(), 6);
    // Top row, last visible row and row count after each call. The third nextScreen() would reach
    // 30 but stops at 24, the last row. From there it goes back 10 to 14, up one to 13 and down
    // three to 16. The last visible row is top + 9, capped at 24.
    const QList<QList<int>> expected = {{10, 19, 25}, {20, 24, 25}, {24, 24, 25}, {14, 23, 25}, {13, 22, 25}, {16, 25 - 1, 25}};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(scrolled.at(i).at(0).toInt(), expected.at(i).at(0));
        QCOMPARE(scrolled.at(i).at(1).toInt(), expected.at(i).at(1));
        QCOMPARE(scrolled.at(i).at(2).toInt(), expected.at(i).at(2));
    }
    QCOMPARE(view->topRow(), 16);

    // The wheel does nothing.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QCOMPARE(view->topRow(), 16);

    // 260 / 50 is 5.2, and a row that is only partly visible does not count.
    view->resize(300, 260);
    QCOMPARE(view->rowsPerScreen(), 5);
}

void TestLists::scrollEdgeCases()
{
    QSignalSpy scrolled(view, &VelaListView::scrollChanged);
    view->scrollToRow(0);   // already there
    // A negative row is held at 0, where the view already is, so no signal is sent.
    view->scrollToRow(-4);
    QCOMPARE(scrolled.count(), 0);

    // An empty model: the top row is 0 whatever is asked.
    view->scrollToRow(5);
    model->clear();
    // last() is used below because the scroll to row 5 has been recorded too. The signal carries a
    // row count of 0.
    view->scrollToRow(7);
    QCOMPARE(view->topRow(), 0);
    QCOMPARE(scrolled.last().at(0).toInt(), 0);
    QCOMPARE(scrolled.last().at(2).toInt(), 0);

    // Without a row height a resize keeps one row per screen.
    VelaListView bare;
    // No grid size was set, so there is no height to divide by, and the result must still be at
    // least 1.
    bare.resize(100, 300);
    bare.show();
    QCOMPARE(bare.rowsPerScreen(), 1);
}

void TestLists::scrollIndicator()
{
    VelaListSlider slider;
    // 108 high leaves 100 pixels for the bar after 4 at either end.
    slider.resize(10, 108);
    // Right after construction everything fits: the bar from y 4 to 103.
    QImage img = slider.grab().toImage();
    QCOMPARE(QColor(img.pixel(3, 50)), QColor(Qt::black));
    QCOMPARE(QColor(img.pixel(3, 103)), QColor(Qt::black));

    // 100 rows, 10 per page from row 50: scale (108 - 8) / 100 = 1.
    slider.setScrollBar(50, 10, 100);
    // The bar starts at 4 + 50 * 1 = 54 and is 10 high, so y 56 lies on it while 30 and 80 lie
    // clear of it.
    img = slider.grab().toImage();
    QCOMPARE(QColor(img.pixel(5, 56)), QColor(Qt::black));     // bar from y 54
    QVERIFY(QColor(img.pixel(5, 30)) != QColor(Qt::black));     // above it
    QVERIFY(QColor(img.pixel(5, 80)) != QColor(Qt::black));     // below it

    // A list without rows draws as one that fits.
    slider.setScrollBar(0, -1, 0);
    // The middle is black as after construction, so a row count of 0 must not end up as a divisor
    // for the scale.
    img = slider.grab().toImage();
    QCOMPARE(QColor(img.pixel(3, 50)), QColor(Qt::black));
}

QTEST_MAIN(TestLists)
#include "tst_lists.moc"
