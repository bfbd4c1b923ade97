// The browser's web view: held-back presses, strokes turned into scrolls,
// the Back key and new windows; the screen's own scroll frames, their bars
// and buttons.
#include "browser/qcommonwebview.h"
#include "browser/velawebview.h"
#include "device/vela.h"
#include "testroot.h"
#include "ui_velawebview.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebPage>

namespace {

// A tall, wide page that counts the presses, releases, clicks and key
// presses that reach it.
const char *countingPage =
    "<html><head><script>"
    "var downs = 0, ups = 0, clicks = 0, keys = 0;"
    "document.addEventListener('mousedown', function() { downs++; }, true);"
    "document.addEventListener('mouseup', function() { ups++; }, true);"
    "document.addEventListener('click', function() { clicks++; }, true);"
    "document.addEventListener('keydown', function() { keys++; }, true);"
    "</script></head>"
    "<body style='margin:0'><div style='width:3000px;height:3000px'>x</div></body></html>";

// Signals and wheel events share one list because the tests compare their order with each other.
// The deltas are kept apart so that their number and values can be checked on their own.
struct Recorded {
    QList<QString> order;      // signals and the wheel event, in order
    QList<QPoint> wheelDeltas; // angle deltas of the wheel events that reached the view
};

// Records the wheel events the view receives, with their place among the
// view's signals.
class WheelRecorder : public QObject
{
public:
    // The recorder borrows the pointer and writes through it on each wheel event, so the Recorded
    // must outlive it. That is why strokeMovesBar() declares its Recorded before its recorder.
    explicit WheelRecorder(Recorded *r) : m_r(r) {}
    // An event filter runs before the view handles the event, so "wheelEvent" is noted before the
    // page moves. Returning false passes the event on; returning true would swallow it, and
    // strokeScrollsEngine() would wait for a scroll that never comes.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Wheel) {
            auto *w = static_cast<QWheelEvent *>(e);
            m_r->wheelDeltas.append(w->angleDelta());
            m_r->order.append(QStringLiteral("wheelEvent"));
        }
        return false;
    }
private:
    Recorded *m_r;
};

// A parent that records the keys that come up from the view.
class KeyParent : public QWidget
{
public:
    // Holds key codes in order of arrival. A key gets here when the view leaves the event
    // unaccepted, as Qt then offers it to the parent widget.
    QList<int> keys;
protected:
    void keyPressEvent(QKeyEvent *e) override { keys.append(e->key()); }
};

// Pages of known sizes; the frames hold the large page.
const struct {
    // The file name below m_pages, and the argument that loadPage() takes. frameset.html and
    // iframe.html name their inner pages relative to themselves, so all of them have to lie in the
    // same folder.
    const char *name;
    const char *body;
} pages[] = {
    {"fit.html", "<html><body style='margin:0'><div style='width:100px;height:100px'>fit</div></body></html>"},
    {"wide.html", "<html><body style='margin:0'><div style='width:2000px;height:100px'>wide</div></body></html>"},
    {"tall.html", "<html><body style='margin:0'><div style='width:100px;height:3000px'>tall</div></body></html>"},
    {"large.html", "<html><body style='margin:0'><div style='width:2000px;height:3000px'>large</div></body></html>"},
    {"zoom.html", "<html><body style='margin:0'><div style='width:520px;height:100px'>zoom</div></body></html>"},
    {"frameset.html", "<html><frameset cols='50%,50%'><frame src='large.html'><frame src='tall.html'></frameset></html>"},
    {"iframe.html", "<html><body style='margin:0'><iframe src='large.html' style='width:300px;height:200px'>"
                    "</iframe></body></html>"},
};

// Log lines, and where the page stood when each "refreshScreen" line came.
QStringList *logSink = nullptr;
// Qt's message handler is a plain function that carries no object, so what recordLog() needs is
// handed over through these globals. They point to a test's locals and to a frame of its screen,
// and must be null again before those go away.
QWebFrame *logFrame = nullptr;
QList<int> *refreshAt = nullptr;

// While installed, this takes the place of the earlier handler and passes nothing on to it, so
// messages of that stretch end up in the list and not on the console.
void recordLog(QtMsgType, const QMessageLogContext &, const QString &m)
{
    if (logSink)
        logSink->append(m);
    // The position is stored as the sum of both coordinates, because the test moves either bar: a
    // change of 10 on one of them alters the sum by 10 whichever it was.
    if (refreshAt && logFrame && m.endsWith(QLatin1String(",refreshScreen")))
        refreshAt->append(logFrame->scrollPosition().y() + logFrame->scrollPosition().x());
}

// The look of one of the screen's frames: its bar lies below both buttons;
// the bar's own arrows are hidden under them and its groove spans the room
// between them, so only the screen's buttons show.
QString barLookFault(QFrame *frame, QScrollBar *bar, QPushButton *first, QPushButton *second)
{
    // Qt keeps child widgets in stacking order, later ones on top, and raising or lowering a
    // widget moves it within this list. A smaller index than both buttons therefore means that the
    // bar is drawn beneath them.
    const QObjectList &order = frame->children();
    if (order.indexOf(bar) > order.indexOf(first) || order.indexOf(bar) > order.indexOf(second))
        return QStringLiteral("the bar is stacked over a button");
    // The option is filled by hand from the bar's public getters, since QScrollBar keeps its own
    // initStyleOption() protected. The style works out the parts of the bar from these values, so
    // they have to match the live bar.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    // Styles read the direction from this state flag as well as from the orientation field, so
    // both are set for a horizontal bar.
    if (opt.orientation == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.subControls = QStyle::SC_All;
    // The style answers in the bar's own coordinates. Adding the bar's position turns them into
    // the frame's coordinates, the ones in which the buttons' geometry() is given, so the two can
    // be compared.
    auto rect = [&](QStyle::SubControl sc) {
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, bar).translated(bar->pos());
    };
    // Both directions are reduced to a start and an end along the bar, so the checks below are
    // written once. QRect's right() and bottom() are the last pixel inside: a button at 0 that is
    // 40 wide ends at 39.
    const bool h = opt.orientation == Qt::Horizontal;
    auto from = [h](const QRect &r) { return h ? r.left() : r.top(); };
    auto to = [h](const QRect &r) { return h ? r.right() : r.bottom(); };
    const QRect sub = rect(QStyle::SC_ScrollBarSubLine);
    const QRect add = rect(QStyle::SC_ScrollBarAddLine);
    const QRect groove = rect(QStyle::SC_ScrollBarGroove);
    const QRect a = first->geometry();
    const QRect b = second->geometry();
    // An empty rectangle means that the style has no such arrow, which passes. Otherwise the arrow
    // has to lie wholly within the extent of the button that covers it.
    if (!sub.isEmpty() && (from(sub) < from(a) || to(sub) > to(a)))
        return QStringLiteral("the bar's first arrow shows beside its button");
    if (!add.isEmpty() && (from(add) < from(b) || to(add) > to(b)))
        return QStringLiteral("the bar's second arrow shows beside its button");
    // At most a thin border lies between a button and the groove.
    if (from(groove) <= to(a) || from(groove) > to(a) + 3 || to(groove) >= from(b) || to(groove) < from(b) - 3)
        return QStringLiteral("the groove runs %1 to %2 between buttons ending at %3 and starting at %4")
            .arg(from(groove)).arg(to(groove)).arg(to(a)).arg(from(b));
    // An empty string stands for no fault. Callers compare with QString(), so a failing check
    // prints the sentence that says what is wrong.
    return QString();
}

} // namespace

// Qt Test runs the private slots that take no arguments, once for each row where a matching _data
// slot exists. Tests of the bare view use m_view, made afresh by init(); tests of the screen call
// makeScreen() and work on the web view inside it.
class TestBrowserScroll : public QObject
{
    Q_OBJECT

private slots:
    // Called by Qt Test before each test function and each data row, with cleanup() after it, so
    // no scroll position, mode or recorded signal carries over from one row to the next.
    void init();
    void cleanup();
    void stroke_data();
    void stroke();
    void jitterIsNoStroke();
    void plainModesPassEverything();
    void strokeScrollsEngine();
    void backKeyLeavesPage();
    void newWindowInSameView();
    void resizeReportsSize();

    // The screen's own frames.
    void frames_data();
    void frames();
    void loadStartHidesFrames();
    void zoomShowsFrame();
    void scrollButtons_data();
    void scrollButtons();
    void strokeMovesBar_data();
    void strokeMovesBar();
    void tenthChangeRefreshes();

private:
    void loadCounting();
    int js(const char *name);
    void send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons);
    // Shares its name with the test slot, but takes arguments and is no slot, so Qt Test does not
    // run it as a test.
    void stroke(QPoint from, QPoint to, const QList<QPoint> &moves);

    VelaWebView *makeScreen();
    void loadPage(const QString &name);
    QWebFrame *mainFrame() const { return m_screen->mUi->webview->page()->mainFrame(); }
    QSize viewport() const { return m_screen->mUi->webview->page()->viewportSize(); }

    QCommonWebView *m_view = nullptr;
    // The recorder and the lambdas connected in init() write to this member through its address,
    // so it is emptied in place and not replaced by another object.
    Recorded m_rec;
    WheelRecorder *m_recorder = nullptr;

    TestRoot m_root;
    // Lives as long as the test object, so the pages are written once and serve every test; the
    // folder is removed with it.
    QTemporaryDir m_pages;
    // Stays null in tests that do not call makeScreen(); cleanup() relies on that.
    VelaWebView *m_screen = nullptr;

public:
    TestBrowserScroll();
};

// QTEST_MAIN creates the application before this object, and the first test runs after this
// constructor, so the folders and pages are in place before any view or screen is made.
TestBrowserScroll::TestBrowserScroll()
{
    // The device's folders are looked up once per process.
    for (const char *dir : {"/etc", "/mnt/mmc", "/home/data", "/home/settings"})
        QDir().mkpath(m_root.host(QLatin1String(dir)));
    // Each file is closed by the destructor of its QFile at the end of the pass, so its content is
    // on disk before a view asks for it.
    for (const auto &p : pages) {
        QFile f(m_pages.filePath(QLatin1String(p.name)));
        if (f.open(QIODevice::WriteOnly))
            f.write(p.body);
    }
}

void TestBrowserScroll::init()
{
    m_rec = Recorded();
    m_view = new QCommonWebView;
    m_view->resize(400, 300);
    m_view->show();
    m_recorder = new WheelRecorder(&m_rec);
    m_view->installEventFilter(m_recorder);
    // The view is the context object of these connections, so they end with it. The text form lets
    // a whole sequence be compared as a list of strings, such as "press 420,400".
    connect(m_view, &QCommonWebView::newPressPos, m_view, [this](QPoint p) {
        m_rec.order.append(QStringLiteral("press %1,%2").arg(p.x()).arg(p.y()));
    });
    connect(m_view, &QCommonWebView::newReleasePos, m_view, [this](QPoint p) {
        m_rec.order.append(QStringLiteral("release %1,%2").arg(p.x()).arg(p.y()));
    });
    // The sign of the distance is kept: a stroke of 21 pixels upwards is written "wheel v -21".
    connect(m_view, &QCommonWebView::wheel, m_view, [this](bool v, int d) {
        m_rec.order.append(QStringLiteral("wheel %1 %2").arg(v ? "v" : "h").arg(d));
    });
}

// Runs after a failed test too, since a failing check merely returns from the test function. Tests
// therefore leave the deleting to this place, and deleting a pointer that is still null does
// nothing.
void TestBrowserScroll::cleanup()
{
    delete m_screen;
    m_screen = nullptr;
    delete m_view;
    m_view = nullptr;
    delete m_recorder;
    m_recorder = nullptr;
}

void TestBrowserScroll::loadCounting()
{
    // The spy has to exist before the load is started, or a signal sent during setHtml() would be
    // missed.
    QSignalSpy done(m_view, &QWebView::loadFinished);
    m_view->setHtml(QString::fromLatin1(countingPage));
    // wait() returns true only for a signal that arrives after it was called. The count is looked
    // at first for a load that finished within setHtml() itself. Loading the page anew also sets
    // its counters back to 0.
    QVERIFY(done.count() > 0 || done.wait(VelaTestTime::scaled(20000)));
    m_view->page()->mainFrame()->setScrollPosition(QPoint(0, 0));
}

// The counters are global variables of the page, so evaluating the bare name gives the value at
// that moment.
int TestBrowserScroll::js(const char *name)
{
    return m_view->page()->mainFrame()->evaluateJavaScript(QString::fromLatin1(name)).toInt();
}

// Builds the event as Qt would: button is the one that changed, none for a move, while buttons is
// what is held afterwards, so a release is sent with none. sendEvent() delivers at once, so the
// view's direct reactions are recorded when this returns.
void TestBrowserScroll::send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), QPointF(m_view->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(m_view, &e);
}

// No move is added on the way: a point between press and release reaches the view only if it is
// listed, and the end point comes as a move only if the caller lists it too.
void TestBrowserScroll::stroke(QPoint from, QPoint to, const QList<QPoint> &moves)
{
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (const QPoint &m : moves)
        send(QEvent::MouseMove, m, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void TestBrowserScroll::stroke_data()
{
    // offset is the stroke from press to release. way is the direction expected from
    // getWheelWay(): 0 left, 1 right, 2 up, 3 down, -1 for no scroll. click tells whether the page
    // gets the press, wheel is the recorded signal or empty, and delta is the angle delta of the
    // wheel event.
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("click");
    QTest::addColumn<QString>("wheel");
    QTest::addColumn<QPoint>("delta");

    // Distance counts along each axis and not as the crow flies: this stroke is about 27 pixels
    // long, yet with 19 on either axis it remains a tap.
    QTest::newRow("tap 19") << QPoint(19, -19) << -1 << true << QString() << QPoint();
    // At exactly 20 both ranges meet, as a tap reaches up to 20 and a scroll starts at 20, so this
    // stroke gives a click and a wheel. The delta has the opposite sign to the stroke: 20 to the
    // right gives -120.
    QTest::newRow("20 right: click and scroll") << QPoint(20, 0) << 1 << true << "wheel h 20" << QPoint(-120, 0);
    QTest::newRow("20 down, 20 across") << QPoint(20, 20) << 3 << true << "wheel v 20" << QPoint(0, -120);
    // From 21 on the press is withheld from the page, so the stroke scrolls and no longer clicks.
    QTest::newRow("21 left: stroke") << QPoint(-21, 0) << 0 << false << "wheel h -21" << QPoint(120, 0);
    QTest::newRow("21 up") << QPoint(5, -21) << 2 << false << "wheel v -21" << QPoint(0, 120);
    // The longer axis decides the direction and the distance reported; with equal lengths the
    // vertical one wins, for either sign.
    QTest::newRow("tie is vertical") << QPoint(100, 100) << 3 << false << "wheel v 100" << QPoint(0, -120);
    QTest::newRow("tie upwards") << QPoint(-100, -100) << 2 << false << "wheel v -100" << QPoint(0, 120);
    // The delta grows in steps with the length: 120 up to 150 pixels, 1200 from 151 to 300, and
    // 12000 from 301. The rows up to "Q 301" sit on both sides of each limit.
    QTest::newRow("Q 150") << QPoint(0, 150) << 3 << false << "wheel v 150" << QPoint(0, -120);
    QTest::newRow("Q 151") << QPoint(0, -151) << 2 << false << "wheel v -151" << QPoint(0, 1200);
    QTest::newRow("Q 300") << QPoint(-300, 40) << 0 << false << "wheel h -300" << QPoint(1200, 0);
    // One pixel more across than up makes this horizontal, and the 301 of that axis picks the
    // largest step.
    QTest::newRow("Q 301") << QPoint(301, -300) << 1 << false << "wheel h 301" << QPoint(-12000, 0);
    QTest::newRow("up 200") << QPoint(0, -200) << 2 << false << "wheel v -200" << QPoint(0, 1200);
    QTest::newRow("right 400") << QPoint(400, 0) << 1 << false << "wheel h 400" << QPoint(-12000, 0);
}

void TestBrowserScroll::stroke()
{
    QFETCH(QPoint, offset);
    QFETCH(int, way);
    QFETCH(bool, click);
    QFETCH(QString, wheel);
    QFETCH(QPoint, delta);

    // The view is larger than the longest stroke, so both ends lie on it.
    m_view->resize(900, 800);
    loadCounting();
    // With both modes on, the press is held back until the view can tell a tap from a stroke.
    // Without these calls the view behaves as plainModesPassEverything() describes.
    m_view->setGrabMode(true);
    m_view->setDragMode(true);
    // Far enough from each edge for all rows: "right 400" ends at x 820 of 900, "Q 300" at x 120,
    // and "Q 301" at y 100.
    const QPoint from(420, 400);
    const QPoint to = from + offset;
    stroke(from, to, {from + offset / 2, to});

    QCOMPARE(m_view->getWheelWay(), way);
    // The engine sees the held-back press only for a tap, and every release;
    // moves never reach it.
    QCOMPARE(js("downs"), click ? 1 : 0);
    // The release arrives even when its press was withheld. The page then sees an up without a
    // down, from which no click arises.
    QCOMPARE(js("ups"), 1);
    QCOMPARE(js("clicks"), click ? 1 : 0);

    // For "20 right" this gives "press 420,400", "wheel h 20", "release 440,400": the press is
    // reported when it is let through, ahead of the scroll. From 21 pixels on, the press line is
    // missing.
    QStringList expected;
    if (click)
        expected << QStringLiteral("press %1,%2").arg(from.x()).arg(from.y());
    if (!wheel.isEmpty())
        expected << wheel;
    expected << QStringLiteral("release %1,%2").arg(to.x()).arg(to.y());
    // The wheel event comes from the event loop, after the release.
    QCOMPARE(QStringList(m_rec.order), expected);
    if (!wheel.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(m_rec.wheelDeltas.size(), 1, 10000);
        QCOMPARE(m_rec.order.last(), QStringLiteral("wheelEvent"));
        QCOMPARE(m_rec.wheelDeltas.first(), delta);
    } else {
        // An unwanted wheel event would still be waiting in the event queue, so the queue is
        // emptied before its absence is checked.
        QCoreApplication::processEvents();
        QVERIFY(m_rec.wheelDeltas.isEmpty());
    }
}

void TestBrowserScroll::jitterIsNoStroke()
{
    loadCounting();
    m_view->setGrabMode(true);
    m_view->setDragMode(true);
    QSignalSpy wheel(m_view, &QCommonWebView::wheel);
    // The moves add up to 32 pixels across (3, 11 and 18), but no point is more than 10 from the
    // press. The test would fail if the view summed up the path and did not measure from the
    // press.
    stroke(QPoint(100, 100), QPoint(110, 95), {QPoint(103, 102), QPoint(92, 98), QPoint(110, 95)});
    QCOMPARE(js("clicks"), 1);
    QCoreApplication::processEvents();
    QCOMPARE(wheel.count(), 0);
    QVERIFY(m_rec.wheelDeltas.isEmpty());
    QCOMPARE(m_view->page()->mainFrame()->scrollPosition(), QPoint(0, 0));
}

void TestBrowserScroll::plainModesPassEverything()
{
    // Both modes off: the press reaches the engine at once and is reported,
    // and a stroke is the engine's own business (no wheel).
    loadCounting();
    QSignalSpy wheel(m_view, &QCommonWebView::wheel);
    // The press is sent alone, not through stroke(), so that its arrival can be checked before any
    // move or release could have let it out.
    send(QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton);
    QCOMPARE(js("downs"), 1);
    QCOMPARE(m_rec.order, QList<QString>{QStringLiteral("press 50,50")});
    // 150 pixels down would be "wheel v 150" with the modes on, so the stroke is clearly long
    // enough to show that none is made here.
    send(QEvent::MouseMove, QPoint(50, 200), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(50, 200), Qt::NoButton);
    QCOMPARE(js("ups"), 1);
    QCOMPARE(m_rec.order.last(), QStringLiteral("release 50,200"));
    // No press was ever held back, so the stroke is not turned into a scroll.
    QCOMPARE(wheel.count(), 0);
    QCoreApplication::processEvents();
    QVERIFY(m_rec.wheelDeltas.isEmpty());
}

void TestBrowserScroll::strokeScrollsEngine()
{
    // The synthetic wheel event scrolls what lies under the press: a stroke
    // downwards moves the page towards its end, one upwards back.
    loadCounting();
    m_view->setGrabMode(true);
    m_view->setDragMode(true);
    QWebFrame *frame = m_view->page()->mainFrame();
    // By the steps in stroke_data(), 200 down gives a delta of -1200 and the later 130 up one of
    // 120. The way back is the shorter one, so the test asks for a smaller y and not for 0.
    stroke(QPoint(200, 50), QPoint(200, 250), {QPoint(200, 150)});
    QTRY_VERIFY_WITH_TIMEOUT(frame->scrollPosition().y() > 0, 10000);
    const int down = frame->scrollPosition().y();
    stroke(QPoint(200, 250), QPoint(200, 120), {QPoint(200, 200)});
    QTRY_VERIFY_WITH_TIMEOUT(frame->scrollPosition().y() < down, 10000);
    // Neither stroke has a sideways part, so the page must not have drifted across although it is
    // wide enough to.
    QCOMPARE(frame->scrollPosition().x(), 0);
}

void TestBrowserScroll::backKeyLeavesPage()
{
    KeyParent parent;
    m_view->setParent(&parent);
    parent.resize(400, 300);
    parent.show();
    loadCounting();
    m_view->setFocus();

    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    // Sent to the view itself, so the parent can have it only by way of the view.
    QApplication::sendEvent(m_view, &back);
    QCOMPARE(js("keys"), 0);
    QCOMPARE(parent.keys, QList<int>{Qt::Key_Back});

    // The counterpart: an ordinary key does reach the page. Without it, a page that hears no keys
    // at all would also give the 0 above.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(m_view, &down);
    QCOMPARE(js("keys"), 1);

    // A widget deletes its children, so the view is taken out before parent goes out of scope;
    // otherwise cleanup() would delete it a second time.
    m_view->setParent(nullptr);
}

void TestBrowserScroll::newWindowInSameView()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile second(dir.filePath("second.html"));
    QVERIFY(second.open(QIODevice::WriteOnly));
    second.write("<html><head><title>second</title></head><body>second</body></html>");
    second.close();
    // The link is relative, so both files lie in the same folder. They are closed before loading,
    // so that their buffered content is written out.
    QFile first(dir.filePath("first.html"));
    QVERIFY(first.open(QIODevice::WriteOnly));
    first.write("<html><head><title>first</title></head><body style='margin:0'>"
                "<a href='second.html' target='_blank' style='display:block;width:300px;height:200px'>new</a>"
                "</body></html>");
    first.close();

    QSignalSpy done(m_view, &QWebView::loadFinished);
    m_view->load(QUrl::fromLocalFile(first.fileName()));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->title() == QLatin1String("first"), 20000);
    m_view->setGrabMode(true);
    m_view->setDragMode(true);
    // A tap that drifts by 2 and 1 pixels, with no moves in between. It stays below 20, so the
    // held-back press is let through and the link gets its click.
    stroke(QPoint(40, 40), QPoint(42, 41), {});
    // The link asks for a new window, yet the title and address are read from m_view: the page has
    // to open in the view that was tapped.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("second"), 20000);
    QCOMPARE(m_view->url(), QUrl::fromLocalFile(second.fileName()));
}

void TestBrowserScroll::resizeReportsSize()
{
    QSignalSpy size(m_view, &QCommonWebView::newSize);
    m_view->resize(320, 240);
    // The report may come after resize() returns, hence the waiting. The last one is compared, so
    // earlier reports of other sizes do no harm.
    QTRY_VERIFY(!size.isEmpty());
    QCOMPARE(size.last().first().toSize(), QSize(320, 240));
}

// Call it once per test: cleanup() deletes the screen that m_screen points to and knows of no
// other.
VelaWebView *TestBrowserScroll::makeScreen()
{
    m_screen = new VelaWebView;
    m_screen->resize(600, 760);
    m_screen->show();
    return m_screen;
}

void TestBrowserScroll::loadPage(const QString &name)
{
    // A new spy for each load, so the first signal in it belongs to this load. Its argument tells
    // whether the load worked, which is checked as well, because a failed load finishes too.
    QSignalSpy done(m_screen->mUi->webview, &QWebView::loadFinished);
    m_screen->mUi->webview->load(QUrl::fromLocalFile(m_pages.filePath(name)));
    QVERIFY(done.wait(VelaTestTime::scaled(20000)));
    QVERIFY(done.first().first().toBool());
}

void TestBrowserScroll::frames_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("hShown");
    QTest::addColumn<bool>("vShown");
    QTest::addColumn<bool>("frameset");

    // The last three flags are the horizontal frame, the vertical frame, and whether the page is a
    // frameset. In the last two rows the large page sits in an inner frame, which must not bring
    // up the screen's own bars.
    QTest::newRow("fitting") << "fit.html" << false << false << false;
    QTest::newRow("wider") << "wide.html" << true << false << false;
    QTest::newRow("taller") << "tall.html" << false << true << false;
    QTest::newRow("larger") << "large.html" << true << true << false;
    QTest::newRow("frameset") << "frameset.html" << false << false << true;
    QTest::newRow("one inner frame") << "iframe.html" << false << false << false;
}

void TestBrowserScroll::frames()
{
    QFETCH(QString, page);
    QFETCH(bool, hShown);
    QFETCH(bool, vShown);
    QFETCH(bool, frameset);

    makeScreen();
    loadPage(page);
    Ui::VelaWebView *ui = m_screen->mUi;
    QCOMPARE(ui->horizontalScrollFrame->isHidden(), !hShown);
    QCOMPARE(ui->verticalScrollFrame->isHidden(), !vShown);
    // The spacer belongs to the case where both frames show; with one of them or none it stays
    // hidden.
    QCOMPARE(ui->spacerButton->isHidden(), !(hShown && vShown));
    QCOMPARE(m_screen->mHBarShown, hShown);
    QCOMPARE(m_screen->mVBarShown, vShown);
    QCOMPARE(m_screen->mBarsFrozen, frameset);

    // The engine's own bars: kept for a frameset, off otherwise, also in an
    // inner frame.
    const Qt::ScrollBarPolicy policy = frameset ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    QCOMPARE(mainFrame()->scrollBarPolicy(Qt::Vertical), policy);
    for (QWebFrame *child : mainFrame()->childFrames()) {
        QCOMPARE(child->scrollBarPolicy(Qt::Horizontal), policy);
        QCOMPARE(child->scrollBarPolicy(Qt::Vertical), policy);
        // Both pages of the frameset are 3000 pixels tall, so each inner frame needs a vertical
        // bar, and the engine must really have laid one out and not merely be allowed to.
        if (frameset)
            QVERIFY(child->scrollBarGeometry(Qt::Vertical).isValid());
    }
    // Without an inner frame the loop above would run zero times and pass without having checked
    // anything.
    if (page == QLatin1String("iframe.html"))
        QCOMPARE(mainFrame()->childFrames().size(), 1);

    // A bar covers the part of the page the view cannot show, a page step is
    // the view; the bar lies between its buttons, reaching 15 pixels under
    // each.
    QCoreApplication::processEvents();
    const QSize cs = mainFrame()->contentsSize();
    const QSize vp = viewport();
    QCOMPARE(vp, ui->webview->size());
    // With a viewport 560 wide, the 2000 pixel page gives a maximum of 1440. The bar runs from 25
    // to 535 and the right button starts at 520, which makes the 15 pixels of overlap.
    if (hShown) {
        QCOMPARE(ui->horizontalScrollBar->maximum(), cs.width() - vp.width());
        QCOMPARE(ui->horizontalScrollBar->pageStep(), vp.width());
        const int w = ui->horizontalScrollFrame->width();
        QCOMPARE(w, vp.width());
        QCOMPARE(ui->horizontalScrollBar->geometry().left(), 25);
        QCOMPARE(ui->horizontalScrollBar->width(), w - 50);
        QCOMPARE(ui->hScrollLeftButton->x(), 0);
        QCOMPARE(ui->hScrollRightButton->x(), w - 40);
        QCOMPARE(barLookFault(ui->horizontalScrollFrame, ui->horizontalScrollBar, ui->hScrollLeftButton,
                              ui->hScrollRightButton),
                 QString());
    }
    if (vShown) {
        QCOMPARE(ui->verticalScrollBar->maximum(), cs.height() - vp.height());
        QCOMPARE(ui->verticalScrollBar->pageStep(), vp.height());
        const int h = ui->verticalScrollFrame->height();
        QCOMPARE(h, vp.height());
        QCOMPARE(ui->verticalScrollBar->geometry().top(), 25);
        QCOMPARE(ui->verticalScrollBar->height(), h - 50);
        QCOMPARE(ui->vScrollUpButton->y(), 0);
        QCOMPARE(ui->vScrollDownButton->y(), h - 40);
        QCOMPARE(barLookFault(ui->verticalScrollFrame, ui->verticalScrollBar, ui->vScrollUpButton,
                              ui->vScrollDownButton),
                 QString());
    }

    // A new screen size (a turn of the device) takes the bars and buttons
    // along.
    m_screen->resize(m_screen->width() + 100, m_screen->height() - 100);
    if (hShown) {
        QTRY_COMPARE(ui->horizontalScrollFrame->width(), ui->webview->width());
        QTRY_COMPARE(ui->hScrollRightButton->x(), ui->horizontalScrollFrame->width() - 40);
        QCOMPARE(ui->horizontalScrollBar->width(), ui->horizontalScrollFrame->width() - 50);
    }
    if (vShown) {
        QTRY_COMPARE(ui->verticalScrollFrame->height(), ui->webview->height());
        QTRY_COMPARE(ui->vScrollDownButton->y(), ui->verticalScrollFrame->height() - 40);
        QCOMPARE(ui->verticalScrollBar->height(), ui->verticalScrollFrame->height() - 50);
    }
}

void TestBrowserScroll::loadStartHidesFrames()
{
    makeScreen();
    loadPage(QStringLiteral("large.html"));
    Ui::VelaWebView *ui = m_screen->mUi;
    // Moves the page through the bars, so that the zeros expected further down can only come from
    // a reset.
    ui->verticalScrollBar->setValue(300);
    ui->horizontalScrollBar->setValue(200);
    QCOMPARE(mainFrame()->scrollPosition(), QPoint(200, 300));

    // What the screen looks like once a new load has started.
    QList<bool> state;
    QList<int> values;
    // Qt calls slots in the order they were connected, so this one sees the screen after the slots
    // connected before it have run.
    connect(ui->webview, &QWebView::loadStarted, this, [&] {
        state << ui->horizontalScrollFrame->isHidden() << ui->verticalScrollFrame->isHidden()
              << ui->spacerButton->isHidden() << m_screen->mBarsFrozen << m_screen->mHBarShown
              << m_screen->mVBarShown;
        values << ui->horizontalScrollBar->value() << ui->verticalScrollBar->value()
               << m_screen->mLastHScrollValue << m_screen->mLastVScrollValue;
    });
    loadPage(QStringLiteral("tall.html"));
    // Both frames and the spacer hidden, the bars frozen, neither bar marked as shown. Frozen thus
    // holds for any page at the start of a load, not just for a frameset. The exact length of the
    // list also shows that the load started once.
    QCOMPARE(state, (QList<bool>{true, true, true, true, false, false}));
    QCOMPARE(values, (QList<int>{0, 0, 0, 0}));
    QCOMPARE(mainFrame()->scrollBarPolicy(Qt::Horizontal), Qt::ScrollBarAlwaysOff);
    // tall.html is 100 wide and 3000 tall, so after the load just the vertical frame comes back,
    // with its bar at the top.
    QVERIFY(ui->horizontalScrollFrame->isHidden());
    QVERIFY(!ui->verticalScrollFrame->isHidden());
    QCOMPARE(ui->verticalScrollBar->value(), 0);
}

void TestBrowserScroll::zoomShowsFrame()
{
    makeScreen();
    Ui::VelaWebView *ui = m_screen->mUi;
    loadPage(QStringLiteral("zoom.html"));
    QVERIFY(ui->horizontalScrollFrame->isHidden());
    // Emitting the button's signal runs the connected slots at once, so the result can be checked
    // on the next line without a wait. The page is 520 wide and fits before; one step of zoom must
    // make it wider than the view.
    emit ui->zoomInBtn->pressed();
    QVERIFY(!ui->horizontalScrollFrame->isHidden());
    QVERIFY(ui->verticalScrollFrame->isHidden());
    const int width = mainFrame()->contentsSize().width();
    QVERIFY(width > viewport().width());
    // contentsSize() includes the zoom, so the range of the bar has to be worked out again after
    // each step and not kept from the load.
    QCOMPARE(ui->horizontalScrollBar->maximum(), width - viewport().width());
    emit ui->zoomOutBtn->pressed();
    QVERIFY(ui->horizontalScrollFrame->isHidden());

    // A frameset keeps the engine's bars, zoomed or not.
    loadPage(QStringLiteral("frameset.html"));
    emit ui->zoomInBtn->pressed();
    QVERIFY(ui->horizontalScrollFrame->isHidden());
    QVERIFY(ui->verticalScrollFrame->isHidden());
    QVERIFY(ui->spacerButton->isHidden());
}

void TestBrowserScroll::scrollButtons_data()
{
    QTest::addColumn<QString>("button");
    // 0 or more is a bar value, -5 means 5 before the end, and -0x10000 marks the end itself,
    // since 0 is already taken by the start.
    QTest::addColumn<int>("start"); // from the end of the range when negative
    QTest::addColumn<int>("moved");

    QTest::newRow("down") << "vScrollDownButton" << 0 << 15;
    QTest::newRow("up at the top") << "vScrollUpButton" << 0 << 0;
    QTest::newRow("up") << "vScrollUpButton" << 100 << -15;
    // A press moves by 15, but the range ends 5 further on, so 5 is all that is left; "left, 7
    // left" is the same at the other end.
    QTest::newRow("down, 5 left") << "vScrollDownButton" << -5 << 5;
    QTest::newRow("down at the end") << "vScrollDownButton" << -0x10000 << 0;
    QTest::newRow("right") << "hScrollRightButton" << 0 << 15;
    QTest::newRow("left, 7 left") << "hScrollLeftButton" << 7 << -7;
    QTest::newRow("right at the end") << "hScrollRightButton" << -0x10000 << 0;
}

void TestBrowserScroll::scrollButtons()
{
    QFETCH(QString, button);
    QFETCH(int, start);
    QFETCH(int, moved);

    makeScreen();
    loadPage(QStringLiteral("large.html"));
    const bool vertical = button.startsWith(QLatin1Char('v'));
    QScrollBar *bar = vertical ? m_screen->mUi->verticalScrollBar : m_screen->mUi->horizontalScrollBar;
    // With a maximum of 2300, a start of -5 gives 2295, and the press downwards then has to stop
    // at 2300.
    const int from = start == -0x10000 ? bar->maximum() : (start < 0 ? bar->maximum() + start : start);
    bar->setValue(from);
    auto along = [&] { return vertical ? mainFrame()->scrollPosition().y() : mainFrame()->scrollPosition().x(); };
    // Checks first that the page follows the bar, so a wrong position after the press is the
    // button's doing.
    QCOMPARE(along(), from);

    // Looked up by object name, which is how the rows name their button. It must be visible, as
    // the press goes through the widget and not straight to a slot.
    auto *b = m_screen->findChild<QPushButton *>(button);
    QVERIFY(b && b->isVisible());
    QTest::mousePress(b, Qt::LeftButton);
    QTest::mouseRelease(b, Qt::LeftButton);
    QCOMPARE(bar->value(), from + moved);
    QCOMPARE(along(), from + moved);
}

void TestBrowserScroll::strokeMovesBar_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("atEnd");

    QTest::newRow("down 200") << QPoint(0, 200) << false;
    QTest::newRow("left 120") << QPoint(-120, 10) << false;
    QTest::newRow("down, bar at its end") << QPoint(0, 200) << true;
}

void TestBrowserScroll::strokeMovesBar()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, atEnd);

    makeScreen();
    loadPage(QStringLiteral("large.html"));
    Ui::VelaWebView *ui = m_screen->mUi;
    // A vertical stroke in the rows goes downwards, so y is compared with its sign. "left 120" has
    // 10 pixels down as well and still counts as horizontal.
    const bool vertical = offset.y() > qAbs(offset.x());
    QScrollBar *bar = vertical ? ui->verticalScrollBar : ui->horizontalScrollBar;
    // Left strokes move the page back: start in the middle.
    bar->setValue(atEnd ? bar->maximum() : (vertical ? 0 : 500));
    const QPoint before = mainFrame()->scrollPosition();
    const int barBefore = bar->value();

    Recorded rec;
    WheelRecorder recorder(&rec);
    ui->webview->installEventFilter(&recorder);
    QCommonWebView *view = ui->webview;
    const QPoint from(250, 250);
    const QPoint to = from + offset;
    // The same events that send() builds, but for the web view inside the screen; m_view from
    // init() takes no part here.
    auto mouse = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), QPointF(view->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);

    // Through the bar, the page moves by the stroke at once.
    const int dist = vertical ? offset.y() : offset.x();
    // 200 down from 0 gives 200, and 120 to the left from 500 gives 380. At the end the bar has no
    // room left and keeps its value.
    const int expected = atEnd ? barBefore : barBefore + dist;
    // No event loop has run since the release, so the waiting wheel event cannot have moved
    // anything yet: the bar and the page have to have moved during the mouse events themselves.
    QCOMPARE(bar->value(), expected);
    const QPoint now = mainFrame()->scrollPosition();
    QCOMPARE(vertical ? now.y() : now.x(), vertical ? before.y() + (expected - barBefore)
                                                    : before.x() + (expected - barBefore));
    // The wheel event goes to the engine afterwards, also at the end.
    QTRY_COMPARE_WITH_TIMEOUT(rec.wheelDeltas.size(), 1, 10000);
    ui->webview->removeEventFilter(&recorder);
}

void TestBrowserScroll::tenthChangeRefreshes()
{
    makeScreen();
    loadPage(QStringLiteral("large.html"));
    Ui::VelaWebView *ui = m_screen->mUi;

    QStringList log;
    QList<int> at;
    // The sinks are set before the handler is installed, and the handler is taken out before they
    // are cleared, so recordLog() finds all three in place whenever it runs.
    logSink = &log;
    logFrame = mainFrame();
    refreshAt = &at;
    const QtMessageHandler old = qInstallMessageHandler(recordLog);

    // Loading the page may have changed the bars already, so the count is set to a known start.
    m_screen->mScrollRefreshCount = 0;
    // Nine changes of either bar: no full refresh.
    for (int i = 1; i <= 9; ++i) {
        // Odd passes move the vertical bar and even ones the horizontal, so both must feed the
        // same counter. Five and four moves of 10 bring a page that started in its corner to a sum
        // of 90.
        QScrollBar *bar = i % 2 ? ui->verticalScrollBar : ui->horizontalScrollBar;
        bar->setValue(bar->value() + 10);
    }
    // Results are kept in locals until the old handler is back. A failing check returns at once,
    // which would leave recordLog() installed with pointers to locals that are gone.
    const bool noneYet = at.isEmpty() && m_screen->mScrollRefreshCount == 9;
    const int before = mainFrame()->scrollPosition().y() + mainFrame()->scrollPosition().x();
    // The tenth: one full refresh, requested before the page moves.
    ui->horizontalScrollBar->setValue(ui->horizontalScrollBar->value() + 10);
    const int count = m_screen->mScrollRefreshCount;
    const int after = mainFrame()->scrollPosition().y() + mainFrame()->scrollPosition().x();

    qInstallMessageHandler(old);
    logSink = nullptr;
    logFrame = nullptr;
    refreshAt = nullptr;

    QVERIFY(noneYet);
    // Exactly one request, made while the sum still was 90; had the page moved first, the entry
    // would be 100. The counter is back at 0 and starts on the next ten.
    QCOMPARE(at, QList<int>{before});
    QCOMPARE(after, before + 10);
    QCOMPARE(count, 0);
    // The request reached the panel's driver (which has no panel here).
    const int line = log.indexOf(QRegularExpression(QStringLiteral(".*,refreshScreen$")));
    QVERIFY(line >= 0);
    // The search starts at the request's own line and gives -1 when nothing is found, so a result
    // above line means that the driver's message came after the request.
    QVERIFY(log.indexOf(QStringLiteral("VelaScreen_Refresh: dev is not available"), line) > line);
}

// Creates the application, then the test object, and runs its slots. The include below brings in
// moc's output, needed here because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestBrowserScroll)
#include "tst_browserscroll.moc"
