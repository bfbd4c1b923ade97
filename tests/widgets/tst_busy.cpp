// Busy and progress pop-ups: start() 500 ms after creation, once, also
// when never shown, never after deletion; the modal busy pop-up's keys;
// the bar's fill arithmetic.
#include "kitfixture.h"

#include "widgets/velaprogressbar.h"
#include "widgets/velaprogressdialog.h"
#include "widgets/velarefreshdialog.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

// Each test builds a pop-up or a bar afresh and checks it through its public getters, its signals
// or a grab of its picture. The pop-up tests hang on start(), which arrives from the event loop,
// so they wait, or run the dialog modally and act from a handler set up before exec().
// VelaTimeouts holds the shared time scale: 100 is the device's own timing, and init() puts it
// back to a very short one before each test. The bar tests need no event loop and compare the
// computed fill width with what is painted.
class TestBusy : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so a test that raises the scale to 100 does not slow down
    // the next one.
    void init() { VelaTimeouts::setScale(1); }

    void form();
    void startAfterDelayOnce();
    void startAfterRealDelay();
    void deletedEarlyEmitsNothing();
    void modalRunWithWork();
    void keysOfModalBusyPopup();

    void fill_data();
    void fill();
    void paintedBar();
    void progressDialog();

private:
    KitRoot kit;
};

void TestBusy::form()
{
    VelaRefreshDialog d(QStringLiteral("Book List refresh..."), nullptr);
    // The mask drops the window hints, which share the same value, and leaves the window type to
    // compare.
    QCOMPARE(d.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
    QCOMPARE(d.size(), QSize(368, 160));
    QCOMPARE(d.text(), QStringLiteral("Book List refresh..."));
    QVERIFY(d.findChild<QLabel *>(QStringLiteral("picture")));
}

void TestBusy::startAfterDelayOnce()
{
    VelaRefreshDialog d(QStringLiteral("Loading"), nullptr);
    // The spy is attached after the constructor has returned, so this relies on start() coming
    // from the event loop: a signal sent while constructing would be missed and the wait below
    // would time out.
    QSignalSpy start(&d, &VelaRefreshDialog::start);
    QCOMPARE(start.count(), 0);   // never at once
    QVERIFY(start.wait(VelaTestTime::scaled(10000)));
    // Keeps the event loop running after the first signal, so that a repeating timer would show up
    // as a second one.
    QTest::qWait(50);
    QCOMPARE(start.count(), 1);
}

void TestBusy::startAfterRealDelay()
{
    // The device's own delay: not before 500 ms.
    VelaTimeouts::setScale(100);
    // Started before the dialog exists, so the measured time can't come out shorter than the delay
    // itself. The limit of 495 leaves 5 ms for timer rounding.
    QElapsedTimer clock;
    clock.start();
    VelaRefreshDialog d(QStringLiteral("Opening..."), nullptr);
    QSignalSpy start(&d, &VelaRefreshDialog::start);
    QVERIFY(start.wait(VelaTestTime::scaled(10000)));
    QVERIFY(clock.elapsed() >= 495);
}

void TestBusy::deletedEarlyEmitsNothing()
{
    int started = 0;
    auto *d = new VelaRefreshDialog(QStringLiteral("Refresh..."), nullptr);
    connect(d, &VelaRefreshDialog::start, this, [&started]() { ++started; });
    delete d;
    // At scale 1 the delay would have run out well within these 50 ms, so a timer that outlived
    // the dialog would be counted.
    QTest::qWait(50);
    QCOMPARE(started, 0);
}

void TestBusy::modalRunWithWork()
{
    // The way the screens run it modally: the work hangs on start() and
    // closes the pop-up when it is done.
    QWidget screen;
    auto *d = new VelaRefreshDialog(QStringLiteral("Please wait..."), &screen);
    bool workRan = false;
    connect(d, &VelaRefreshDialog::start, &screen, [d, &workRan]() {
        // Records that the pop-up was still up when the work began; closeDialog() then ends exec()
        // with Accepted.
        workRan = d->isVisible();
        d->closeDialog();
    });
    QCOMPARE(d->exec(), int(QDialog::Accepted));
    QVERIFY(workRan);
    // Deleted before its parent goes out of scope, which also takes it off the parent's list of
    // children, so it isn't destroyed twice.
    delete d;
}

void TestBusy::keysOfModalBusyPopup()
{
    VelaTimeouts::setScale(100);   // no start() during this test
    VelaRefreshDialog d(QStringLiteral("Loading"), nullptr);
    bool openAfterBack = false;
    // Set up before exec(), which blocks until the dialog closes. Back must leave the pop-up open,
    // and Escape then ends it as Rejected; if Escape did nothing, exec() would not return here.
    whenShown<VelaRefreshDialog>([&openAfterBack](VelaRefreshDialog *p) {
        QTest::keyClick(p, Qt::Key_Back);
        openAfterBack = p->isVisible();
        QTest::keyClick(p, Qt::Key_Escape);
    });
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    QVERIFY(openAfterBack);
}

void TestBusy::fill_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    // The fill is the value's share of the range times 100: 5 of 10 gives 50, and 15 of 10 gives
    // 150, wider than the bar's inside.
    QTest::addColumn<qreal>("width");   // bar 108 wide: 100 inside the gaps
    QTest::newRow("half") << 0 << 10 << 5 << qreal(50);
    QTest::newRow("full") << 0 << 10 << 10 << qreal(100);
    QTest::newRow("above the top, not clamped") << 0 << 10 << 15 << qreal(150);
    QTest::newRow("negative: no fill") << 0 << 10 << -1 << qreal(0);
    QTest::newRow("default range") << 0 << 1 << 1 << qreal(100);
    // Dividing by this range would divide by zero. In the reversed row below, plain arithmetic
    // would give (3 - 10) / (0 - 10) = 0.7, a fill of 70, so the expected 0 shows that such ranges
    // are caught first.
    QTest::newRow("empty range: no fill") << 5 << 5 << 3 << qreal(0);
    QTest::newRow("reversed range: no fill") << 10 << 0 << 3 << qreal(0);
}

void TestBusy::fill()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(qreal, width);
    VelaProgressBar bar;
    bar.resize(108, 20);
    bar.setMinimum(minimum);
    bar.setMaximum(maximum);
    bar.setValue(value);
    QCOMPARE(bar.fillWidth(), width);
    bar.grab();   // paints without trouble
}

void TestBusy::paintedBar()
{
    VelaProgressBar bar;
    bar.resize(108, 20);
    bar.setMaximum(10);
    bar.setValue(5);
    // Half of the range fills 50 of the 100 pixels inside. The outline and gaps take 8 pixels in
    // all, so the fill ends by x = 58: column 20 lies in it and column 80 past it.
    const QImage half = bar.grab().toImage();
    QCOMPARE(QColor(half.pixel(0, 10)), QColor(Qt::black));      // outline
    QCOMPARE(QColor(half.pixel(2, 10)), QColor(Qt::white));      // gap
    QCOMPARE(QColor(half.pixel(20, 10)), QColor(Qt::black));     // fill
    QCOMPARE(QColor(half.pixel(80, 10)), QColor(Qt::white));     // not yet filled
    // A negative value gives no fill, so column 20, black a moment ago, has to turn white.
    bar.setValue(-1);
    const QImage none = bar.grab().toImage();
    QCOMPARE(QColor(none.pixel(20, 10)), QColor(Qt::white));
}

void TestBusy::progressDialog()
{
    VelaProgressDialog d(nullptr);
    QCOMPARE(d.size(), QSize(452, 149));
    QCOMPARE(d.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
    d.setMinimum(0);
    d.setMaximum(4);
    d.setValue(3);
    d.setText(QStringLiteral("Copying"));
    // The values were set on the dialog and are read back from its bar, which shows that the
    // dialog passes them on.
    QCOMPARE(d.bar()->value(), 3);
    QCOMPARE(d.bar()->maximum(), 4);
    QCOMPARE(d.findChild<QLabel *>(QStringLiteral("text"))->text(), QStringLiteral("Copying"));
}

QTEST_MAIN(TestBusy)
#include "tst_busy.moc"
