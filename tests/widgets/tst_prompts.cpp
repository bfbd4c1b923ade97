// Prompt pop-ups, the confirmation dialog and the dialog base: every
// message with its picture, size and time-out; closing by time-out, tap and
// Back; the answers and the self-cancel of the question; placement.
#include "kitfixture.h"

#include "widgets/velaconfirmdialog.h"
#include "widgets/veladialog.h"
#include "widgets/velainfodialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include <functional>

namespace {

// Shows prompts and questions for real and checks their text, size, result and place. Showing
// blocks until the dialog closes, so whatever is to look at it or close it is registered
// beforehand, through watch() for prompts and whenShown() for questions. A function of this type
// calls one of the show methods and passes on its result, which lets a data table hold a different
// call in each row. Device signals such as the screen saver are emitted by the tests themselves.
// init() clears the browser setting before each test and data row, as several tests turn it on.
typedef std::function<int(VelaInfoDialog &)> Show;

// What a prompt looked like at the moment it was on the screen. It has to be copied then, since
// the test gets control back only after the prompt has closed.
struct Seen
{
    QString text;
    QString background;
    QSize size;
    // Stays false if no prompt came up, which tells that case from one with empty values.
    bool open = false;
};

} // namespace

// Lets QTest keep the function in a table column and fetch it again. The macro specialises a Qt
// template, so it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Show)

class TestPrompts : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void messages_data();
    void messages();
    void batteryLowUnknownKindKeepsText();
    void untimedPromptWaitsForTapOrBack();
    void frameLinesUnbroken();
    void tapWhileBrowserExists();
    void zeroTimeoutClosesAtOnce();
    void secondShowOnSameDialog();

    void confirmAnswers_data();
    void confirmAnswers();
    void confirmSleepWithoutBrowserStaysOpen();
    void confirmOkOnly();
    void questionClosedWhileShowing();

    void dialogPlacement_data();
    void dialogPlacement();
    void dialogWithoutParentNeverMoves();

private:
    KitRoot kit;
};

void TestPrompts::init()
{
    KitRoot::set(QStringLiteral("setting/wifi/WebViewExist"), false);
}

// The record is shared with the callback: it stays valid whether or not the
// caller keeps it, and however late the prompt shows.
static std::shared_ptr<Seen> watch(VelaInfoDialog &d, const std::function<void()> &then = nullptr)
{
    // Both the caller and the callback hold the record, so the tests that ignore the return value
    // are fine.
    auto seen = std::make_shared<Seen>();
    whenShown<VelaInfoDialog>([seen, then](VelaInfoDialog *p) {
        seen->open = true;
        seen->text = p->text();
        seen->size = p->size();
        seen->background = p->findChild<QFrame *>(QStringLiteral("bg"))->styleSheet();
        // Runs last, because it may close the prompt, and the values above must be taken from an
        // open one.
        if (then)
            then();
    });
    // The callback takes the next VelaInfoDialog to show, whichever it is. The parameter just
    // tells the reader which one is meant, so a test must show that dialog next.
    Q_UNUSED(d);
    return seen;
}

void TestPrompts::messages_data()
{
    QTest::addColumn<Show>("show");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QSize>("size");
    // Whether the frame uses the pop-up background, recognised in messages() by a part of its
    // style sheet.
    QTest::addColumn<bool>("popup");
    // The first is the size a new dialog has, so those messages leave it alone. The second is set
    // by the messages that need more room.
    const QSize kept(288, 160), wide(368, 160);
    // The lambda is wrapped in Show because a table cell must have exactly the type of its column;
    // a bare lambda has a type of its own.
    QTest::newRow("no word to rename") << Show([](VelaInfoDialog &d) { return d.showNoWordToRename(); })
                                       << "No word to rename." << 2000 << kept << false;
    // The one row whose time-out is passed in by the caller; for the others it belongs to the
    // message.
    QTest::newRow("loading") << Show([](VelaInfoDialog &d) { return d.showLoading(QStringLiteral("Copying..."), 2000); })
                             << "Copying..." << 2000 << wide << true;
    QTest::newRow("warning") << Show([](VelaInfoDialog &d) { return d.showWarning(QStringLiteral("Memory full")); })
                             << "Memory full" << 2000 << wide << true;
    QTest::newRow("request timeout") << Show([](VelaInfoDialog &d) { return d.showRequestTimeout(); })
                                     << "Request timeout" << 5000 << kept << true;
    QTest::newRow("no keyword") << Show([](VelaInfoDialog &d) { return d.showNoKeyword(); })
                                << "No keyword to search." << 2000 << kept << false;
    QTest::newRow("last page") << Show([](VelaInfoDialog &d) { return d.showLastPage(); })
                               << "This is last page" << 2000 << kept << false;
    QTest::newRow("first page") << Show([](VelaInfoDialog &d) { return d.showFirstPage(); })
                                << "This is first page" << 2000 << kept << false;
    QTest::newRow("no function") << Show([](VelaInfoDialog &d) { return d.showNoFunction(); })
                                 << "No function." << 2000 << kept << false;
    QTest::newRow("battery low 0") << Show([](VelaInfoDialog &d) { return d.showBatteryLow(0); })
                                   << "Battery is low. Please save data\nand charge the battery." << 5000 << wide << true;
    QTest::newRow("battery low 1") << Show([](VelaInfoDialog &d) { return d.showBatteryLow(1); })
                                   << "Not enough battery for\nwireless connection.\nPlease recharge it\nfor further wireless\nnetwork usage"
                                   << 5000 << wide << true;
    QTest::newRow("battery low 2") << Show([](VelaInfoDialog &d) { return d.showBatteryLow(2); })
                                   << "Battery is low. Power off soon..." << 5000 << wide << true;
    QTest::newRow("battery low 3") << Show([](VelaInfoDialog &d) { return d.showBatteryLow(3); })
                                   << "Not enough battery for\nwireless connection.\nWireless disconnection\nsoon..."
                                   << 5000 << wide << true;
}

void TestPrompts::messages()
{
    QFETCH(Show, show);
    QFETCH(QString, text);
    QFETCH(int, timeout);
    QFETCH(QSize, size);
    QFETCH(bool, popup);
    VelaInfoDialog d(nullptr);
    QCOMPARE(d.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
    QCOMPARE(d.size(), QSize(288, 160));
    // Has to come before show(d), which returns only when the prompt is closed.
    const auto seen = watch(d);
    // Closed by its own (shortened) time-out.
    const int result = show(d);
    QVERIFY(seen->open);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(seen->text, text);
    // timeout() gives the nominal value in milliseconds, not the shortened one that the test
    // actually waits for.
    QCOMPARE(d.timeout(), timeout);
    // The message's size, widened only when its text needs more room.
    QCOMPARE(seen->size.height(), size.height());
    // The width depends on the font of the machine, so the table gives just a lower bound, while
    // the height must match exactly.
    QVERIFY(seen->size.width() >= size.width());
    QCOMPARE(seen->background.contains(QLatin1String("pupup-bg")), popup);
    QVERIFY(!d.isVisible());
}

void TestPrompts::batteryLowUnknownKindKeepsText()
{
    VelaInfoDialog d(nullptr);
    const auto seen = watch(d);
    // Kinds 0 to 3 have a message. Any text change is left out for 7, but the time-out of 5000 is
    // set as for the known kinds.
    d.showBatteryLow(7);
    QCOMPARE(seen->text, QStringLiteral("info"));
    QCOMPARE(d.timeout(), 5000);
}

void TestPrompts::untimedPromptWaitsForTapOrBack()
{
    {
        VelaInfoDialog d(nullptr);
        bool stillOpen = false;
        const auto seen = watch(d, [&d, &stillOpen]() {
            // Well past any time-out the prompt is still there.
            QTimer::singleShot(100, &d, [&d, &stillOpen]() {
                stillOpen = d.isVisible();
                QTest::keyClick(&d, Qt::Key_Back);
            });
        });
        // An empty message stands for the standard text, and a message of the caller's own
        // replaces it in the next block.
        QCOMPARE(d.showOpenError(QString()), int(QDialog::Accepted));
        QVERIFY(stillOpen);
        QCOMPARE(seen->text, QStringLiteral("Cannot open this book."));
        // -1 means no time-out: the prompt stays until the user closes it.
        QCOMPARE(d.timeout(), -1);
    }
    {
        VelaInfoDialog d(nullptr);
        const auto seen = watch(d, [&d]() { QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3)); });
        QCOMPARE(d.showOpenError(QStringLiteral("Broken file")), int(QDialog::Accepted));
        QCOMPARE(seen->text, QStringLiteral("Broken file"));
    }
    {
        // Escape goes to the standard handling: rejected.
        VelaInfoDialog d(nullptr);
        // Nothing is kept from the record here; only the result matters. Back and a tap accept the
        // prompt, Escape rejects it.
        watch(d, [&d]() { QTest::keyClick(&d, Qt::Key_Escape); });
        QCOMPARE(d.showOpenError(QString()), int(QDialog::Rejected));
    }
}

// The frame's lines are even along their whole length: nothing inside the
// box paints over their inner edge, and the text keeps clear of them.
void TestPrompts::frameLinesUnbroken()
{
    VelaInfoDialog d(nullptr);
    QImage shot;
    watch(d, [&d, &shot]() {
        // The picture is taken while the prompt is open, and then Back ends it, since this message
        // has no time-out. Grey values make one number per pixel enough for the comparison.
        shot = d.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
        QTest::keyClick(&d, Qt::Key_Back);
    });
    d.showOpenError(QString());
    QVERIFY(!shot.isNull());
    // The difference between the lightest and darkest pixel of a rectangle whose right and lower
    // bounds are not included. The rectangle must hold at least one pixel; an empty one would give
    // 0 - 255 = -255 and pass any upper limit.
    const auto spread = [&shot](int x0, int y0, int x1, int y1) {
        int low = 255, high = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                low = qMin(low, qGray(shot.pixel(x, y)));
                high = qMax(high, qGray(shot.pixel(x, y)));
            }
        return high - low;
    };
    const int w = shot.width(), h = shot.height();
    // Each of the ten outer rows is compared with itself, so the frame may change from row to row
    // but not along a row. The 16 pixels at either end are left out for the corners. In a picture
    // 160 high, row 0 means y = 0 at the top and y = 159 at the bottom.
    for (int row = 0; row < 10; ++row) {
        // A spread of up to 8 grey levels still counts as even.
        QVERIFY2(spread(16, row, w - 16, row + 1) <= 8, qPrintable(QStringLiteral("top row %1").arg(row)));
        QVERIFY2(spread(16, h - 1 - row, w - 16, h - row) <= 8, qPrintable(QStringLiteral("bottom row %1").arg(row)));
    }
    for (int column = 0; column < 10; ++column) {
        QVERIFY2(spread(column, 16, column + 1, h - 16) <= 8, qPrintable(QStringLiteral("left column %1").arg(column)));
        QVERIFY2(spread(w - 1 - column, 16, w - column, h - 16) <= 8, qPrintable(QStringLiteral("right column %1").arg(column)));
    }
}

void TestPrompts::tapWhileBrowserExists()
{
    KitRoot::set(QStringLiteral("setting/wifi/WebViewExist"), true);
    VelaInfoDialog d(nullptr);
    bool openAfterTap = false;
    watch(d, [&d, &openAfterTap]() {
        // Must be announced before the tap that prints it. QTest fails the test if the message
        // does not come, so this also checks that the tap reached the branch that ignores it.
        QTest::ignoreMessage(QtDebugMsg, "Do nothing for avoid APO");
        QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        openAfterTap = d.isVisible();
        // Back still works while the browser exists, and without it the untimed prompt would stay
        // open for good.
        QTest::keyClick(&d, Qt::Key_Back);
    });
    QCOMPARE(d.showOpenError(QString()), int(QDialog::Accepted));
    QVERIFY(openAfterTap);

    // Its time-out still closes it.
    VelaInfoDialog timed(nullptr);
    // The tap is ignored here as well, so the accepted result comes from the time-out.
    watch(timed, [&timed]() { QTest::mousePress(&timed, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3)); });
    QCOMPARE(timed.showLastPage(), int(QDialog::Accepted));
}

void TestPrompts::zeroTimeoutClosesAtOnce()
{
    VelaInfoDialog d(nullptr);
    // The scale is shared by all prompts. It is raised so that a wait would show in the clock, and
    // set back to 1 right after the call for the tests that follow.
    VelaTimeouts::setScale(100);
    QElapsedTimer clock;
    clock.start();
    // 0 is a time-out of no length, unlike -1, which means none at all.
    QCOMPARE(d.showLoading(QStringLiteral("Search..."), 0), int(QDialog::Accepted));
    VelaTimeouts::setScale(1);
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(d.text(), QStringLiteral("Search..."));
}

void TestPrompts::secondShowOnSameDialog()
{
    VelaInfoDialog d(nullptr);
    d.resize(400, 200);   // a caller's own size is kept by the kept-size messages
    const auto first = watch(d);
    d.showFirstPage();
    // The message leaves the 400 by 200 of the caller in place instead of going back to 288 by
    // 160; the width may still grow for the text.
    QCOMPARE(first->size.height(), 200);
    QVERIFY(first->size.width() >= 400);
    // A watch serves one showing, so the second needs its own. The new message must replace both
    // the text and the time-out of the first, 5000 in place of 2000.
    const auto second = watch(d);
    QCOMPARE(d.showRequestTimeout(), int(QDialog::Accepted));
    QCOMPARE(second->text, QStringLiteral("Request timeout"));
    QCOMPARE(d.timeout(), 5000);
}

void TestPrompts::confirmAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok button") << "ok" << false << true;
    QTest::newRow("cancel button") << "cancel" << false << false;
    QTest::newRow("screen saver") << "saver" << false << false;
    QTest::newRow("memory card") << "mmc" << false << false;
    // Sleep cancels the question only while the browser exists, so this row turns that setting on.
    // The opposite case is confirmSleepWithoutBrowserStaysOpen().
    QTest::newRow("sleep with browser") << "sleep" << true << false;
    QTest::newRow("power key") << "goCancel" << false << false;
}

void TestPrompts::confirmAnswers()
{
    QFETCH(QString, how);
    QFETCH(bool, browser);
    QFETCH(bool, ok);
    KitRoot::set(QStringLiteral("setting/wifi/WebViewExist"), browser);
    VelaConfirmDialog d(nullptr);
    QCOMPARE(d.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
    QCOMPARE(d.text(), QStringLiteral("Exit Internet\nbrowser?"));
    QCOMPARE(d.size(), QSize(379, 232));
    // Following the memory card is off by default and must be switched on before the dialog runs.
    if (how == QLatin1String("mmc"))
        d.cancelOnMmcChanged();
    // Each branch ends the dialog in a different way. A name matching no branch falls through to
    // goCancel(), so exec() returns in any case.
    whenShown<VelaConfirmDialog>([how](VelaConfirmDialog *p) {
        if (how == QLatin1String("ok"))
            QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        else if (how == QLatin1String("saver"))
            emit Vela::device()->enterScreenSaver();
        else if (how == QLatin1String("mmc"))
            emit Vela::device()->mmcChanged(true);
        else if (how == QLatin1String("sleep"))
            emit Vela::device()->sleepStateChanged(true);
        else
            p->goCancel();
    });
    d.exec();
    QVERIFY(!d.isVisible());
    // The answer is read from isOk() and not from the result of exec(), and it stays readable
    // after the dialog has closed.
    QCOMPARE(d.isOk(), ok);
}

void TestPrompts::confirmSleepWithoutBrowserStaysOpen()
{
    VelaConfirmDialog d(nullptr);
    d.setText(QStringLiteral("Are you sure?"));
    bool openAfterSleep = false;
    bool openAfterWake = false;
    bool openAfterMmc = false;
    whenShown<VelaConfirmDialog>([&](VelaConfirmDialog *p) {
        // The signal is delivered directly, so the dialog has already reacted when isVisible() is
        // read on the next line.
        emit Vela::device()->sleepStateChanged(true);
        openAfterSleep = p->isVisible();
        emit Vela::device()->sleepStateChanged(false);
        openAfterWake = p->isVisible();
        emit Vela::device()->mmcChanged(false);   // not asked to follow the card
        openAfterMmc = p->isVisible();
        // None of the signals above may close the question, so it is answered here to let exec()
        // return.
        p->goOk();
    });
    d.exec();
    QVERIFY(openAfterSleep);
    QVERIFY(openAfterWake);
    QVERIFY(openAfterMmc);
    QVERIFY(d.isOk());
    QCOMPARE(d.text(), QStringLiteral("Are you sure?"));
}

void TestPrompts::confirmOkOnly()
{
    VelaConfirmDialog d(nullptr);
    d.showOkOnly();
    QPushButton *ok = d.findChild<QPushButton *>(QStringLiteral("ok"));
    QPushButton *cancel = d.findChild<QPushButton *>(QStringLiteral("cancel"));
    whenShown<VelaConfirmDialog>([&](VelaConfirmDialog *) {
        QVERIFY(ok->isVisible());
        QVERIFY(!cancel->isVisible());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    d.exec();
    QVERIFY(d.isOk());
    // Must undo showOkOnly() on the same dialog and not just hide one more button.
    d.showCancelOnly();
    // The dialog is closed by now, so isVisible() would be false for both. isVisibleTo() tells
    // whether the button would show if the dialog did.
    QVERIFY(!ok->isVisibleTo(&d));
    QVERIFY(cancel->isVisibleTo(&d));
}

namespace {
// Emits the screen-saver signal from inside show(), as a platform that
// delivers events while a window comes up would.
class SaverDuringShow : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // As a filter on the application it sees the events of all objects, so it picks out the
        // showing of a question. At that point exec() has not yet entered its loop, and the
        // cancellation comes before there is a loop to end.
        if (event->type() == QEvent::Show && qobject_cast<VelaConfirmDialog *>(watched))
            emit Vela::device()->enterScreenSaver();
        // Lets the event go on to the dialog, which still has to be shown normally.
        return false;
    }
};
} // namespace

void TestPrompts::questionClosedWhileShowing()
{
    SaverDuringShow saver;
    qApp->installEventFilter(&saver);
    VelaConfirmDialog d(nullptr);
    // Must return rather than wait in the loop of a hidden dialog.
    QTimer watchdog;
    // If exec() hangs, goOk() frees it after five seconds and the test fails instead of standing
    // still.
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, &d, &VelaConfirmDialog::goOk);
    watchdog.start(5000);
    d.exec();
    qApp->removeEventFilter(&saver);
    // A timer still running means that exec() came back without its help. If it had fired, isOk()
    // would be true as well.
    QVERIFY(watchdog.isActive());
    QVERIFY(!d.isOk());
    QVERIFY(!d.isVisible());
}

void TestPrompts::dialogPlacement_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("offset");
    // Offsets are within a parent of 600 by 800. With no alignment both axes are centred: (600 -
    // 200) / 2 = 200 and (800 - 100) / 2 = 350.
    QTest::newRow("centred") << 0 << QSize(200, 100) << QPoint(200, 350);
    QTest::newRow("bottom right") << int(Qt::AlignRight | Qt::AlignBottom) << QSize(200, 100) << QPoint(400, 700);
    // Horizontal and vertical are settled apart: the bottom flag gives 800 - 450 = 350, and the
    // missing horizontal one means centred, 0 at full width.
    QTest::newRow("bottom") << int(Qt::AlignBottom) << QSize(600, 450) << QPoint(0, 350);
    QTest::newRow("top left") << int(Qt::AlignLeft | Qt::AlignTop) << QSize(200, 100) << QPoint(0, 0);
    QTest::newRow("right wins over left") << int(Qt::AlignLeft | Qt::AlignRight) << QSize(200, 100) << QPoint(400, 350);
    // Integer division cuts towards zero: (600 - 603) / 2 is -1 and (800 - 805) / 2 is -2. The
    // dialog sticks out on both sides and is not pushed back inside.
    QTest::newRow("larger than the parent") << 0 << QSize(603, 805) << QPoint(-1, -2);
}

void TestPrompts::dialogPlacement()
{
    QFETCH(int, alignment);
    QFETCH(QSize, size);
    QFETCH(QPoint, offset);
    QWidget parent;
    // The parent stands away from the screen origin, so a position that was not mapped to global
    // coordinates would be off by 10 and 20.
    parent.setGeometry(10, 20, 600, 800);
    VelaDialog d(&parent, alignment, Qt::SplashScreen);
    d.resize(size);
    d.adjustPosition();
    QCOMPARE(d.pos(), parent.mapToGlobal(offset));

    // Placed again on every rotation.
    d.move(0, 0);
    // The parent gets its turned size before the signal, because the new place is worked out from
    // its size at that moment.
    parent.resize(800, 600);
    emit Vela::device()->screenRotated(1);
    // The same rules with the sides swapped, and right and bottom tested first so that they win.
    // Bottom right gives 800 - 200 = 600 and 600 - 100 = 500.
    const QPoint expected((alignment & Qt::AlignRight) ? 800 - size.width()
                          : (alignment & Qt::AlignLeft) ? 0 : (800 - size.width()) / 2,
                          (alignment & Qt::AlignBottom) ? 600 - size.height()
                          : (alignment & Qt::AlignTop) ? 0 : (600 - size.height()) / 2);
    QCOMPARE(d.pos(), parent.mapToGlobal(expected));
}

void TestPrompts::dialogWithoutParentNeverMoves()
{
    // The alignment has nothing to refer to without a parent, so both the direct call and the
    // rotation leave the dialog at 33, 44.
    VelaDialog d(nullptr, Qt::AlignBottom, Qt::SplashScreen);
    d.move(33, 44);
    d.adjustPosition();
    emit Vela::device()->screenRotated(1);
    QCOMPARE(d.pos(), QPoint(33, 44));
}

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
