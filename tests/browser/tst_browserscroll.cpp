// The browser's web view: held-back presses, strokes turned into scrolls,
// the Back key and new windows.
#include "browser/qcommonwebview.h"

#include <QApplication>
#include <QSignalSpy>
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

struct Recorded {
    QList<QString> order;      // signals and the wheel event, in order
    QList<QPoint> wheelDeltas; // angle deltas of the wheel events that reached the view
};

// Records the wheel events the view receives, with their place among the
// view's signals.
class WheelRecorder : public QObject
{
public:
    explicit WheelRecorder(Recorded *r) : m_r(r) {}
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
    QList<int> keys;
protected:
    void keyPressEvent(QKeyEvent *e) override { keys.append(e->key()); }
};

} // namespace

class TestBrowserScroll : public QObject
{
    Q_OBJECT

private slots:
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

private:
    void loadCounting();
    int js(const char *name);
    void send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons);
    void stroke(QPoint from, QPoint to, const QList<QPoint> &moves);

    QCommonWebView *m_view = nullptr;
    Recorded m_rec;
    WheelRecorder *m_recorder = nullptr;
};

void TestBrowserScroll::init()
{
    m_rec = Recorded();
    m_view = new QCommonWebView;
    m_view->resize(400, 300);
    m_view->show();
    m_recorder = new WheelRecorder(&m_rec);
    m_view->installEventFilter(m_recorder);
    connect(m_view, &QCommonWebView::newPressPos, m_view, [this](QPoint p) {
        m_rec.order.append(QStringLiteral("press %1,%2").arg(p.x()).arg(p.y()));
    });
    connect(m_view, &QCommonWebView::newReleasePos, m_view, [this](QPoint p) {
        m_rec.order.append(QStringLiteral("release %1,%2").arg(p.x()).arg(p.y()));
    });
    connect(m_view, &QCommonWebView::wheel, m_view, [this](bool v, int d) {
        m_rec.order.append(QStringLiteral("wheel %1 %2").arg(v ? "v" : "h").arg(d));
    });
}

void TestBrowserScroll::cleanup()
{
    delete m_view;
    m_view = nullptr;
    delete m_recorder;
    m_recorder = nullptr;
}

void TestBrowserScroll::loadCounting()
{
    QSignalSpy done(m_view, &QWebView::loadFinished);
    m_view->setHtml(QString::fromLatin1(countingPage));
    QVERIFY(done.count() > 0 || done.wait(20000));
    m_view->page()->mainFrame()->setScrollPosition(QPoint(0, 0));
}

int TestBrowserScroll::js(const char *name)
{
    return m_view->page()->mainFrame()->evaluateJavaScript(QString::fromLatin1(name)).toInt();
}

void TestBrowserScroll::send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), QPointF(m_view->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(m_view, &e);
}

void TestBrowserScroll::stroke(QPoint from, QPoint to, const QList<QPoint> &moves)
{
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (const QPoint &m : moves)
        send(QEvent::MouseMove, m, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void TestBrowserScroll::stroke_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("click");
    QTest::addColumn<QString>("wheel");
    QTest::addColumn<QPoint>("delta");

    QTest::newRow("tap 19") << QPoint(19, -19) << -1 << true << QString() << QPoint();
    QTest::newRow("20 right: click and scroll") << QPoint(20, 0) << 1 << true << "wheel h 20" << QPoint(-120, 0);
    QTest::newRow("20 down, 20 across") << QPoint(20, 20) << 3 << true << "wheel v 20" << QPoint(0, -120);
    QTest::newRow("21 left: stroke") << QPoint(-21, 0) << 0 << false << "wheel h -21" << QPoint(120, 0);
    QTest::newRow("21 up") << QPoint(5, -21) << 2 << false << "wheel v -21" << QPoint(0, 120);
    QTest::newRow("tie is vertical") << QPoint(100, 100) << 3 << false << "wheel v 100" << QPoint(0, -120);
    QTest::newRow("tie upwards") << QPoint(-100, -100) << 2 << false << "wheel v -100" << QPoint(0, 120);
    QTest::newRow("Q 150") << QPoint(0, 150) << 3 << false << "wheel v 150" << QPoint(0, -120);
    QTest::newRow("Q 151") << QPoint(0, -151) << 2 << false << "wheel v -151" << QPoint(0, 1200);
    QTest::newRow("Q 300") << QPoint(-300, 40) << 0 << false << "wheel h -300" << QPoint(1200, 0);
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
    m_view->setGrabMode(true);
    m_view->setDragMode(true);
    const QPoint from(420, 400);
    const QPoint to = from + offset;
    stroke(from, to, {from + offset / 2, to});

    QCOMPARE(m_view->getWheelWay(), way);
    // The engine sees the held-back press only for a tap, and every release;
    // moves never reach it.
    QCOMPARE(js("downs"), click ? 1 : 0);
    QCOMPARE(js("ups"), 1);
    QCOMPARE(js("clicks"), click ? 1 : 0);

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
    send(QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton);
    QCOMPARE(js("downs"), 1);
    QCOMPARE(m_rec.order, QList<QString>{QStringLiteral("press 50,50")});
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
    stroke(QPoint(200, 50), QPoint(200, 250), {QPoint(200, 150)});
    QTRY_VERIFY_WITH_TIMEOUT(frame->scrollPosition().y() > 0, 10000);
    const int down = frame->scrollPosition().y();
    stroke(QPoint(200, 250), QPoint(200, 120), {QPoint(200, 200)});
    QTRY_VERIFY_WITH_TIMEOUT(frame->scrollPosition().y() < down, 10000);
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
    QApplication::sendEvent(m_view, &back);
    QCOMPARE(js("keys"), 0);
    QCOMPARE(parent.keys, QList<int>{Qt::Key_Back});

    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(m_view, &down);
    QCOMPARE(js("keys"), 1);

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
    stroke(QPoint(40, 40), QPoint(42, 41), {});
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("second"), 20000);
    QCOMPARE(m_view->url(), QUrl::fromLocalFile(second.fileName()));
}

void TestBrowserScroll::resizeReportsSize()
{
    QSignalSpy size(m_view, &QCommonWebView::newSize);
    m_view->resize(320, 240);
    QTRY_VERIFY(!size.isEmpty());
    QCOMPARE(size.last().first().toSize(), QSize(320, 240));
}

QTEST_MAIN(TestBrowserScroll)
#include "tst_browserscroll.moc"
