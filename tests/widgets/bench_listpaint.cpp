// Benchmark of the list framework (not a test): the cost of painting one
// screen of rows through the delegate's single row widget, and of one
// press replay with its flash. Run by hand from build/testprog/bin.
#include "widgets/velaitemdelegate.h"
#include "widgets/velalistview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// One list row, 600 x 70, with an icon box, two lines of text and a button. The delegate refills
// its labels for each index, so they start empty.
class BookRow : public QWidget
{
public:
    BookRow()
    {
        resize(600, 70);
        auto *h = new QHBoxLayout(this);
        icon = new QLabel(this);
        icon->setFixedSize(50, 50);
        auto *v = new QVBoxLayout;
        title = new QLabel(this);
        author = new QLabel(this);
        v->addWidget(title);
        v->addWidget(author);
        h->addWidget(icon);
        h->addLayout(v);
        button = new QPushButton(QStringLiteral("Open"), this);
        h->addWidget(button);
    }
    QLabel *icon, *title, *author;
    QPushButton *button;
};

class BookDelegate : public VelaItemDelegate
{
public:
    using VelaItemDelegate::VelaItemDelegate;
    QWidget *createItemWidget(QWidget *) override { return new BookRow; }
    void setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index) override
    {
        // The cast is unchecked and holds because createItemWidget() returns nothing but a
        // BookRow.
        auto *row = static_cast<BookRow *>(item);
        row->title->setText(index.data().toString());
        row->author->setText(QStringLiteral("Author %1").arg(index.row()));
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Must run before QApplication is constructed, which picks the platform plugin then. A value
    // already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList titles;
    for (int i = 0; i < 1000; ++i)
        titles << QStringLiteral("Book title number %1").arg(i);
    QStringListModel model(titles);
    VelaListView view;
    auto *delegate = new BookDelegate(&view);
    view.setItemDelegate(delegate);
    // Asked with an empty option and an invalid index, so the size cannot depend on a row.
    view.setGridSize(delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()));
    view.setModel(&model);
    view.resize(600, 700);
    view.show();
    // Handles the pending show and layout events now, so that the first timed round does not pay
    // for them.
    app.processEvents();

    const int rounds = 100;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) {
        // Goes through rows 0, 10, ... 890 and starts again at 0 when i is 90, staying within the
        // 1000 rows.
        view.scrollToRow((i % 90) * 10);
        // repaint() paints at once; update() would wait for the event loop, which does not run
        // here.
        view.viewport()->repaint();
    }
    // Nanoseconds to milliseconds per round: 250,000,000 ns over 100 rounds gives 2.5.
    const double page = double(t.nsecsElapsed()) / rounds / 1e6;

    t.restart();
    // The last scroll asked for row 90, so the target is taken from the view's current top row.
    const QRect r = view.visualRect(model.index(view.topRow(), 0));
    for (int i = 0; i < rounds; ++i) {
        QMouseEvent press(QEvent::MouseButtonPress, r.center(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &press);
        // The button state is the one after the event, hence NoButton on release.
        QMouseEvent release(QEvent::MouseButtonRelease, r.center(), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &release);
    }
    const double press = double(t.nsecsElapsed()) / rounds / 1e6;

    std::printf("list page of %d rows (600 x 70): %.2f ms per paint\n", view.rowsPerScreen(), page);
    std::printf("press replay with flash: %.2f ms per press\n", press);
    return 0;
}
