/*
 * Turns key, pen and touch input into Qt window-system events and runs the screen saver's idle
 * intervals. processKeyEvent, sendMouseEvent and sendTouchPoints begin with noteInput, which ends
 * an active saver and restarts the intervals. Keys then go through the filter chain, while pointer
 * positions are mapped from device pixels to the turned screen. The static methods share one state
 * object, made on first use, which holds the saver, the rotation, the last buttons and position,
 * and the registered pointer handlers.
 */
#include "drivers/velawindowserver.h"

#include "device/velahooks.h"
#include "drivers/velainput.h"
#include "drivers/velapixels.h"
#include "drivers/velascreen.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimerEvent>
#include <QScreen>
#include <QTouchDevice>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace {

// The window server's process-wide state (GUI thread only); it also runs
// the screen-saver intervals.
class SaverClock : public QObject
{
public:
    // Not owned. A saver has to be replaced or set to null before it is destroyed, since the timer
    // and noteInput call through this pointer.
    VelaWindowServer::ScreenSaver *saver = nullptr;
    // Milliseconds per level, each counted from the end of the level before. With {60000, 30000},
    // save(0) runs after 60 s and save(1) 30 s later. An entry of 0 or less ends the sequence
    // there.
    QList<int> intervals;
    int level = 0;           // next interval to run
    bool active = false;     // some level was saved
    int rotation = 0;
    QBasicTimer timer;
    QList<VelaPointerHandler *> pointers;
    // The buttons last reported to Qt; sendMouseEvent finds presses and releases by comparing with
    // them.
    Qt::MouseButtons mouseButtons = Qt::NoButton;
    QPointF lastMouse;
    QTouchDevice *touchDevice = nullptr;

    void restart()
    {
        level = 0;
        timer.stop();
        if (saver && !intervals.isEmpty() && intervals.first() > 0)
            timer.start(intervals.first(), this);
    }

protected:
    void timerEvent(QTimerEvent *e) override
    {
        if (e->timerId() != timer.timerId()) {
            QObject::timerEvent(e);
            return;
        }
        // QBasicTimer repeats by itself, so it is stopped here and each level arms its own
        // interval.
        timer.stop();
        if (!saver)
            return;
        // The level moves on before save runs, so a restart() made inside save is not undone by a
        // later increment.
        const int current = level++;
        if (saver->save(current))
            active = true;
        if (level < intervals.size() && intervals.at(level) > 0)
            timer.start(intervals.at(level), this);
    }
};

// Allocated once and never deleted, so it is still valid for callers that run during static
// destruction.
SaverClock &state()
{
    static SaverClock *s = new SaverClock;
    return *s;
}

} // namespace

void VelaWindowServer::addKeyboardFilter(KeyboardFilter *f)
{
    VelaKeyFilters::add(f);
}

void VelaWindowServer::removeKeyboardFilter(KeyboardFilter *f)
{
    VelaKeyFilters::remove(f);
}

void VelaWindowServer::removeKeyboardFilter()
{
    VelaKeyFilters::removeNewest();
}

QList<VelaWindowServer::KeyboardFilter *> VelaWindowServer::keyboardFilters()
{
    return VelaKeyFilters::chain();
}

bool VelaWindowServer::filterKey(int unicode, int keycode, int modifiers, bool isPress, bool autoRepeat)
{
    // A copy: a filter may remove itself while it runs.
    const QList<KeyboardFilter *> chain = VelaKeyFilters::chain();
    for (KeyboardFilter *f : chain) {
        if (f->filter(unicode, keycode, modifiers, isPress, autoRepeat))
            return true;
    }
    return false;
}

void VelaWindowServer::processKeyEvent(int unicode, int keycode, Qt::KeyboardModifiers modifiers,
                                       bool isPress, bool autoRepeat)
{
    // Comes before the filters, so a key that a filter consumes still counts as activity and ends
    // the saver.
    noteInput();
    if (filterKey(unicode, keycode, int(modifiers), isPress, autoRepeat))
        return;
    sendKeyEvent(unicode, keycode, modifiers, isPress, autoRepeat);
}

void VelaWindowServer::sendKeyEvent(int unicode, int keycode, Qt::KeyboardModifiers modifiers,
                                    bool isPress, bool autoRepeat)
{
    // Codes of 0 or less and 0xffff stand for keys without a character; these reach Qt with empty
    // text.
    const QString text = unicode > 0 && unicode != 0xffff ? QString(QChar(unicode)) : QString();
    // No window named: Qt hands the key to the window that has the focus
    // when the event is processed, after the activations queued before it.
    QWindowSystemInterface::handleKeyEvent(nullptr, isPress ? QEvent::KeyPress : QEvent::KeyRelease,
                                           keycode, modifiers, text, autoRepeat);
}

void VelaWindowServer::setTransformation(int rot)
{
    // The mask wraps the value into 0 to 3: 5 becomes 1 and -1 becomes 3. It is stored even
    // without a screen instance, because mapFromDevice reads it from here.
    state().rotation = rot & 3;
    if (screenInstance)
        screenInstance->setTransformation(rot & 3);
}

int VelaWindowServer::transformation()
{
    return state().rotation;
}

QSize VelaWindowServer::deviceSize()
{
    if (screenInstance)
        return screenInstance->deviceSize();
    // Another platform (tests run offscreen): its screen, unturned.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? velaLogicalSize(screen->size(), state().rotation) : QSize();
}

QPoint VelaWindowServer::mapFromDevice(const QPoint &devicePosition)
{
    return velaMapFromDevice(devicePosition, deviceSize(), state().rotation);
}

void VelaWindowServer::sendMouseEvent(const QPoint &devicePosition, int mouseState, int wheel)
{
    noteInput();
    SaverClock &s = state();
    const QPointF pos = mapFromDevice(devicePosition);
    const Qt::KeyboardModifiers mods(mouseState & int(Qt::KeyboardModifierMask));
    Qt::MouseButtons buttons;
    if (mouseState & 1)
        buttons |= Qt::LeftButton;
    if (mouseState & 2)
        buttons |= Qt::RightButton;
    if (mouseState & 4)
        buttons |= Qt::MiddleButton;

    bool delivered = false;
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if ((buttons & b) == (s.mouseButtons & b))
            continue;
        // Buttons change one at a time, so every event carries the state right after its own
        // change. Going from left held to right held sends a left release with no buttons, then a
        // right press with right held.
        s.mouseButtons ^= b;
        QWindowSystemInterface::handleMouseEvent(nullptr, pos, pos, s.mouseButtons, b,
                                                 (buttons & b) ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                                                 mods);
        delivered = true;
    }
    // A wheel event carries the position itself, so no separate move accompanies it. Without wheel
    // or button change, a position equal to the last one sends nothing.
    if (wheel != 0) {
        const int size = qAbs(wheel);
        const bool horizontal = (size == 120 && (mods & Qt::AltModifier)) || size == 240;
        QWindowSystemInterface::handleWheelEvent(nullptr, pos, pos, QPoint(),
                                                 horizontal ? QPoint(wheel, 0) : QPoint(0, wheel), mods);
    } else if (!delivered && pos != s.lastMouse) {
        QWindowSystemInterface::handleMouseEvent(nullptr, pos, pos, s.mouseButtons, Qt::NoButton,
                                                 QEvent::MouseMove, mods);
    }
    s.lastMouse = pos;
}

void VelaWindowServer::sendTouchPoints(const QList<QTouchEvent::TouchPoint> &points)
{
    noteInput();
    SaverClock &s = state();
    // The cached pointer is looked up in Qt's own list before use, so a device Qt no longer knows
    // is created and registered again.
    if (!s.touchDevice || !QTouchDevice::devices().contains(s.touchDevice)) {
        s.touchDevice = new QTouchDevice;
        s.touchDevice->setName(QStringLiteral("Vela touch panel"));
        s.touchDevice->setType(QTouchDevice::TouchScreen);
        s.touchDevice->setCapabilities(QTouchDevice::Position | QTouchDevice::Area | QTouchDevice::Pressure
                                       | QTouchDevice::NormalizedPosition);
        // Matches VelaTouchHandler::MaxDevices, as each panel gives one point.
        s.touchDevice->setMaximumTouchPoints(5);
        QWindowSystemInterface::registerTouchDevice(s.touchDevice);
    }
    const QSize logical = velaLogicalSize(deviceSize(), s.rotation);
    QList<QWindowSystemInterface::TouchPoint> list;
    for (const QTouchEvent::TouchPoint &p : points) {
        QWindowSystemInterface::TouchPoint tp;
        const QPointF pos = mapFromDevice(p.screenPos().toPoint());
        tp.id = p.id();
        tp.state = p.state();
        // A one-pixel square centred on the point, since Qt takes the screen position from the
        // centre of the area.
        tp.area = QRectF(pos.x() - 0.5, pos.y() - 0.5, 1, 1);
        // Dividing by size minus one makes the last pixel exactly 1: x = 599 on a width of 600
        // gives 599 / 599. A size of 1 or less gives 0 instead of a division by zero.
        tp.normalPosition = QPointF(logical.width() > 1 ? pos.x() / (logical.width() - 1) : 0,
                                    logical.height() > 1 ? pos.y() / (logical.height() - 1) : 0);
        tp.pressure = p.pressure();
        list << tp;
    }
    QWindowSystemInterface::handleTouchEvent(nullptr, s.touchDevice, list);
}

void VelaWindowServer::suspendMouse()
{
    for (VelaPointerHandler *h : qAsConst(state().pointers))
        h->suspend();
}

void VelaWindowServer::resumeMouse()
{
    for (VelaPointerHandler *h : qAsConst(state().pointers))
        h->resume();
}

void VelaWindowServer::addPointerHandler(VelaPointerHandler *handler)
{
    // Duplicates are refused so that a handler is suspended and resumed once per call. The list
    // does not own its handlers; they must be removed before they are destroyed.
    if (handler && !state().pointers.contains(handler))
        state().pointers << handler;
}

void VelaWindowServer::removePointerHandler(VelaPointerHandler *handler)
{
    state().pointers.removeAll(handler);
}

void VelaWindowServer::setScreenSaver(ScreenSaver *saver)
{
    state().saver = saver;
    state().restart();
}

VelaWindowServer::ScreenSaver *VelaWindowServer::screenSaver()
{
    return state().saver;
}

void VelaWindowServer::setScreenSaverInterval(int ms)
{
    // Zero or a negative value gives an empty list, which leaves the timer stopped.
    setScreenSaverIntervals(ms > 0 ? QList<int>{ms} : QList<int>());
}

void VelaWindowServer::setScreenSaverIntervals(const QList<int> &ms)
{
    state().intervals = ms;
    state().restart();
}

QList<int> VelaWindowServer::screenSaverIntervals()
{
    return state().intervals;
}

void VelaWindowServer::screenSaverActivate(bool activate)
{
    SaverClock &s = state();
    if (activate) {
        // A saver started by hand runs level 0 alone; the later levels stay off until restart() is
        // called again.
        s.timer.stop();
        if (s.saver && s.saver->save(0))
            s.active = true;
    } else {
        if (s.active && s.saver)
            s.saver->restore();
        s.active = false;
        s.restart();
    }
}

bool VelaWindowServer::screenSaverActive()
{
    return state().active;
}

void VelaWindowServer::noteInput()
{
    SaverClock &s = state();
    if (s.active) {
        // Cleared before restore() runs, so input noted from inside restore() does not restore a
        // second time.
        s.active = false;
        if (s.saver)
            s.saver->restore();
    }
    s.restart();
}

void VelaWindowServer::installHooks()
{
    velaSetTransformation = &VelaWindowServer::setTransformation;
    velaScreenHooks.setUpdateMode = &VelaScreen_SetUpdateMode;
    velaScreenHooks.refresh = &VelaScreen_Refresh;
    velaScreenHooks.flush = &VelaScreen_Flush;
}
