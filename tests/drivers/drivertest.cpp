/*
 * Builds a simulated device in a private folder, runs a test object on the platform over it and
 * reads back what the driver did. run() publishes the device root and the setup, and the helpers
 * rely on both, so they work only while it runs. Input goes into the pipes as raw records; output
 * comes back from the panel's request log, its memory file and its picture. Canvas is the window
 * between the two: it shows a picture the test paints and records the events that reach it.
 */
#include "drivertest.h"

#include "drivers/velapixels.h"
#include "drivers/velascreen.h"

#include <QFile>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points to a local object of run() and is null before and after. root() dereferences it
// unchecked.
TestRoot *currentRoot = nullptr;
DriverTestSetup currentSetup;

// One list for all catchers. Only the outermost one clears it, so a nested catcher also sees the
// messages from before it was created.
QStringList caught;
QtMessageHandler previousHandler = nullptr;
int catchers = 0;

void catchMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The message is kept and also passed on, so it still shows in the test's normal output.
    caught << text;
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

namespace DriverTest {

TestRoot &root()
{
    return *currentRoot;
}

const DriverTestSetup &setup()
{
    return currentSetup;
}

int run(QObject *test, int argc, char **argv, const DriverTestSetup &s)
{
    // Declared before the application, and therefore destroyed after it: the device files are
    // there as long as the platform may use them.
    TestRoot testRoot;
    currentRoot = &testRoot;
    currentSetup = s;
    if (s.depth) {
        // 960000 bytes at depth 16, 240000 at depth 4, where two pixels share a byte.
        const int bytes = 600 * 800 * s.depth / 8;
        testRoot.writeFile("/dev/fb0", QByteArray(bytes, char(0xff)));
        testRoot.addNode("/dev/fb0", panelAnswers(s.depth));
    }
    makeInputNode("/dev/input/event0");
    makeInputNode("/dev/input/event1");
    // Two touch panels, then a pipe that is no touch panel: the scan ends
    // at the first node that does not exist.
    makeInputNode("/dev/input/event2", touchPanelAnswers());
    makeInputNode("/dev/input/event3", touchPanelAnswers());
    makeInputNode("/dev/input/event4");
    if (!s.pointercal.isEmpty())
        testRoot.writeFile("/etc/pointercal", s.pointercal);

    // The environment has to be complete before the application object exists. The variables
    // removed below could otherwise carry settings from the caller's shell into the test.
    qputenv("QT_QPA_PLATFORM", "vela");
    qputenv("QWS_MOUSE_PROTO", "vela qtouch:/dev/input/event2");
    qunsetenv("QWS_DISPLAY");
    qunsetenv("QWS_KEYBOARD");
    qunsetenv("POINTERCAL_FILE");
    // QApplication takes the options it knows out of argc and argv, so Qt Test gets only the rest.
    QApplication app(argc, argv);
    const int result = QTest::qExec(test, argc, argv);
    currentRoot = nullptr;
    return result;
}

QList<Update> panelUpdates()
{
    QList<Update> updates;
    const QStringList lines = root().nodeLog("/dev/fb0");
    for (const QString &line : lines) {
        // The log holds other requests too. A line "0xff02 2 0 0 600 800" loses its first seven
        // characters and becomes {2, 0, 0, 600, 800}.
        if (!line.startsWith("0xff02 "))
            continue;
        Update u;
        const QStringList fields = line.mid(7).split(' ', Qt::SkipEmptyParts);
        for (const QString &f : fields)
            u << f.toInt();
        updates << u;
    }
    return updates;
}

QStringList panelAnswers(int depth, bool ready)
{
    // FBIOGET_VSCREENINFO: 600 x 800 at the depth (RGB 565 at 16 bits).
    const QString var = depth == 4 ? QStringLiteral("4600 600 800 600 800 0 0 4 1")
                                   : QStringLiteral("4600 600 800 600 800 0 0 16 0 11 5 0 5 6 0 0 5 0");
    // Each entry is a request number in hex followed by the values to answer with. The ff00 entry
    // carries the ready state.
    return {var, "ff00 " + QString::number(ready ? 1 : 0), "ff02 0", "ff03 0", "ffa0 50", "ffa1 1", "ffa2 2",
            "ffa3 3", "ffd0 0", "ff0e 0"};
}

void setPanelReady(bool ready)
{
    // Hands over the full set of answers again, at the same depth; only the ready state differs.
    root().addNode("/dev/fb0", panelAnswers(setup().depth, ready));
}

QStringList touchPanelAnswers()
{
    return {"80204520 0xb", "80404523 0x1000003", "80184558 0 0 255"};
}

bool makeInputNode(const QString &devicePath, const QStringList &answers)
{
    const QString host = root().host(devicePath);
    QDir().mkpath(QFileInfo(host).path());
    // mkfifo() fails if the path exists, so a second call for the same node returns false and
    // leaves its answers alone.
    if (::mkfifo(QFile::encodeName(host).constData(), 0660) != 0)
        return false;
    return answers.isEmpty() || root().addNode(devicePath, answers);
}

QImage panelMemory()
{
    const QByteArray memory = root().readFile("/dev/fb0");
    VelaPanelLayout layout;
    layout.width = 600;
    layout.height = 800;
    layout.depth = setup().depth;
    layout.lineStep = VelaPanelLayout::minimalLineStep(600, setup().depth);
    // A file shorter than the layout gives a null image; reading on would run past the end of the
    // buffer.
    if (memory.size() < layout.bytes())
        return QImage();
    return velaPanelImage(layout, reinterpret_cast<const uchar *>(memory.constData()));
}

QImage panelPicture()
{
    return QImage(root().host("/dev/fb0.png"));
}

VelaInputRecord record(int type, int code, int value)
{
    VelaInputRecord r;
    // Clears the whole record, so any field not set below goes into the pipe as zero.
    std::memset(&r, 0, sizeof r);
    r.type = quint16(type);
    r.code = quint16(code);
    r.value = value;
    return r;
}

QByteArray recordBytes(const QVector<VelaInputRecord> &records)
{
    return QByteArray(reinterpret_cast<const char *>(records.constData()),
                      int(records.size() * sizeof(VelaInputRecord)));
}

bool writeBytes(const QString &devicePath, const QByteArray &bytes)
{
    // Without O_NONBLOCK, opening a pipe that nobody reads would block the test for good. With it
    // the call fails at once, so false can also mean that the driver has not opened the device.
    const int fd = ::open(QFile::encodeName(root().host(devicePath)).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
    // A full pipe may take only part of the data or none; both count as failure.
    return n == bytes.size();
}

bool writeInput(const QString &devicePath, const QVector<VelaInputRecord> &records)
{
    return writeBytes(devicePath, recordBytes(records));
}

bool waitForIdle(int timeoutMs)
{
    // Runs the event loop only as long as drawing waits for the panel: the
    // debounce and poll timers wake it, a guard timer bounds the wait.
    QElapsedTimer clock;
    clock.start();
    QTimer guard;
    // Repeats every 20 ms, so the loop wakes to look at the clock even when no other event comes.
    guard.start(20);
    // Delivers queued events first, so that drawing they cause is already pending when the loop
    // looks for it.
    QCoreApplication::sendPostedEvents();
    while (screenInstance && screenInstance->isUpdatePending()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return screenInstance != nullptr;
}

MessageCatcher::MessageCatcher()
{
    // Only the first catcher installs the handler. A second installation would make catchMessage
    // its own predecessor, and it would call itself without end.
    if (catchers++ == 0) {
        caught.clear();
        previousHandler = qInstallMessageHandler(catchMessage);
    }
}

MessageCatcher::~MessageCatcher()
{
    if (--catchers == 0)
        qInstallMessageHandler(previousHandler);
}

QStringList MessageCatcher::messages() const
{
    return caught;
}

} // namespace DriverTest

Canvas::Canvas(Qt::WindowFlags flags)
    : QWidget(nullptr, flags)
{
    // paintEvent() covers its whole area from the picture, so Qt need not clear the background
    // first. This holds because resizeEvent() keeps the picture as large as the window.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this attribute Qt delivers no touch events to the widget.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    picture = QImage(600, 800, QImage::Format_RGB32);
    picture.fill(Qt::white);
}

void Canvas::fill(const QRect &rect, const QColor &color)
{
    QPainter p(&picture);
    p.fillRect(rect, color);
    // Ends the painting before repaint(), which calls paintEvent() directly and reads the same
    // picture.
    p.end();
    repaint(rect);
}

void Canvas::fillAll(const QColor &color)
{
    picture.fill(color);
    repaint();
}

void Canvas::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.drawImage(event->rect(), picture, event->rect());
}

void Canvas::resizeEvent(QResizeEvent *)
{
    // The picture follows the size, keeping what it holds.
    if (picture.size() != size()) {
        QImage fresh(size(), QImage::Format_RGB32);
        fresh.fill(Qt::white);
        // The painter is a temporary and ends with this statement, before the image is assigned.
        // The old picture stays at the top left; a smaller window cuts it off.
        QPainter(&fresh).drawImage(0, 0, picture);
        picture = fresh;
    }
}

bool Canvas::event(QEvent *e)
{
    // Fields that do not apply to an event keep these defaults: a key event, for instance, has
    // position (0, 0).
    Input in{e->type(), QPoint(), Qt::NoButton, Qt::NoModifier, QPoint(), 0, false, {}};
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(e);
        in.pos = m->pos();
        in.buttons = m->buttons();
        in.modifiers = m->modifiers();
        inputs << in;
        break;
    }
    case QEvent::Wheel: {
        auto *w = static_cast<QWheelEvent *>(e);
        in.pos = w->position().toPoint();
        in.buttons = w->buttons();
        in.modifiers = w->modifiers();
        in.angleDelta = w->angleDelta();
        inputs << in;
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *k = static_cast<QKeyEvent *>(e);
        in.key = k->key();
        in.autoRepeat = k->isAutoRepeat();
        inputs << in;
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *t = static_cast<QTouchEvent *>(e);
        in.points = t->touchPoints();
        inputs << in;
        // Qt sends the updates and the end of a touch only to a widget that accepted its
        // beginning. An unaccepted touch could also come back as mouse events and be recorded
        // twice.
        e->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::event(e);
}

QList<Canvas::Input> Canvas::inputsOf(QEvent::Type type) const
{
    QList<Input> list;
    for (const Input &in : inputs) {
        if (in.type == type)
            list << in;
    }
    return list;
}

// Presses and releases stay in one list in order of arrival, so a test can check how they
// alternate.
QList<Canvas::Input> Canvas::keyInputs() const
{
    QList<Input> list;
    for (const Input &in : inputs) {
        if (in.type == QEvent::KeyPress || in.type == QEvent::KeyRelease)
            list << in;
    }
    return list;
}
