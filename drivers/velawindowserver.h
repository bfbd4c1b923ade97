#ifndef VELAWINDOWSERVER_H
#define VELAWINDOWSERVER_H

#include "device/velakeyfilter.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTouchEvent>

class VelaPointerHandler;

// What the program needs of a window server, on top of the Qt platform:
// the keyboard-filter chain that sees every key before Qt does, sending a
// key as if typed, the screen saver with its interval and activation, the
// screen transformation and the calibrated pointer. Nothing else in the
// program talks to the platform's window-system interface.
class VelaWindowServer
{
public:
    // A filter sees every key record before it enters Qt. Returning true
    // consumes the key. The newest filter runs first. The chain itself is
    // kept by the device services (device/velakeyfilter.h).
    using KeyboardFilter = VelaKeyboardFilter;

    // The screen saver: save(level) is called when the interval for that
    // level runs out; restore() when input arrives while it is active.
    class ScreenSaver
    {
    public:
        virtual ~ScreenSaver() = default;
        virtual void restore() = 0;
        virtual bool save(int level) = 0;
    };

    static void addKeyboardFilter(KeyboardFilter *f);
    static void removeKeyboardFilter(KeyboardFilter *f);
    static void removeKeyboardFilter();   // the newest one
    static QList<KeyboardFilter *> keyboardFilters();
    // Runs the chain; true when a filter consumed the key.
    static bool filterKey(int unicode, int keycode, int modifiers, bool isPress, bool autoRepeat);
    // Filters, then delivers the key to the focused window as if typed.
    static void processKeyEvent(int unicode, int keycode, Qt::KeyboardModifiers modifiers,
                                bool isPress, bool autoRepeat);
    // Delivers the key without running the filters.
    static void sendKeyEvent(int unicode, int keycode, Qt::KeyboardModifiers modifiers,
                             bool isPress, bool autoRepeat);

    // Screen transformation: 0, 1 (90 degrees), 2 (180 degrees) or 3
    // (270 degrees). Turns the screen: its logical size, where pointer
    // positions land and what reaches the panel.
    static void setTransformation(int rot);
    static int transformation();
    // The panel's own size in device pixels, and a device position on the
    // turned screen.
    static QSize deviceSize();
    static QPoint mapFromDevice(const QPoint &devicePosition);

    // Pointer input from the pen and touch drivers, in calibrated device
    // pixels. state: buttons in the low byte (1 touch or left, 2 right,
    // 4 middle), keyboard modifiers in the high bits. A non-zero wheel
    // value is delivered as a wheel event: horizontal for +-120 with Alt
    // (or +-240), vertical otherwise.
    static void sendMouseEvent(const QPoint &devicePosition, int state, int wheel);
    // Touch points with screen positions in calibrated device pixels.
    static void sendTouchPoints(const QList<QTouchEvent::TouchPoint> &points);
    // Stops and restarts reading the pointer devices.
    static void suspendMouse();
    static void resumeMouse();
    static void addPointerHandler(VelaPointerHandler *handler);
    static void removePointerHandler(VelaPointerHandler *handler);

    // Screen saver.
    static void setScreenSaver(ScreenSaver *saver);
    static ScreenSaver *screenSaver();
    static void setScreenSaverInterval(int ms);
    static void setScreenSaverIntervals(const QList<int> &ms);
    static QList<int> screenSaverIntervals();
    static void screenSaverActivate(bool activate);
    static bool screenSaverActive();
    // Input seen by the drivers: restarts the screen-saver interval and
    // leaves an active screen saver.
    static void noteInput();

    // Plugs the screen calls into the device services (device/velahooks.h);
    // every program that links the drivers does this when it starts.
    static void installHooks();

private:
    VelaWindowServer() = delete;
};

#endif
