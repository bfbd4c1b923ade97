#include "drivers/velawindowserver.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimerEvent>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace {

// Runs the screen-saver intervals on the GUI thread.
class SaverClock : public QObject
{
public:
    QList<VelaWindowServer::KeyboardFilter *> filters;
    VelaWindowServer::ScreenSaver *saver = nullptr;
    QList<int> intervals;
    int level = 0;           // next interval to run
    bool active = false;     // some level was saved
    int rotation = 0;
    QBasicTimer timer;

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
        timer.stop();
        if (!saver)
            return;
        const int current = level++;
        if (saver->save(current))
            active = true;
        if (level < intervals.size() && intervals.at(level) > 0)
            timer.start(intervals.at(level), this);
    }
};

SaverClock &state()
{
    static SaverClock *s = new SaverClock;
    return *s;
}

} // namespace

void VelaWindowServer::addKeyboardFilter(KeyboardFilter *f)
{
    if (f)
        state().filters.prepend(f);
}

void VelaWindowServer::removeKeyboardFilter(KeyboardFilter *f)
{
    state().filters.removeAll(f);
}

void VelaWindowServer::removeKeyboardFilter()
{
    if (!state().filters.isEmpty())
        state().filters.removeFirst();
}

QList<VelaWindowServer::KeyboardFilter *> VelaWindowServer::keyboardFilters()
{
    return state().filters;
}

bool VelaWindowServer::filterKey(int unicode, int keycode, int modifiers, bool isPress, bool autoRepeat)
{
    // A copy: a filter may remove itself while it runs.
    const QList<KeyboardFilter *> chain = state().filters;
    for (KeyboardFilter *f : chain) {
        if (f->filter(unicode, keycode, modifiers, isPress, autoRepeat))
            return true;
    }
    return false;
}

void VelaWindowServer::processKeyEvent(int unicode, int keycode, Qt::KeyboardModifiers modifiers,
                                       bool isPress, bool autoRepeat)
{
    noteInput();
    if (filterKey(unicode, keycode, int(modifiers), isPress, autoRepeat))
        return;
    sendKeyEvent(unicode, keycode, modifiers, isPress, autoRepeat);
}

void VelaWindowServer::sendKeyEvent(int unicode, int keycode, Qt::KeyboardModifiers modifiers,
                                    bool isPress, bool autoRepeat)
{
    const QString text = unicode > 0 && unicode != 0xffff ? QString(QChar(unicode)) : QString();
    QWindowSystemInterface::handleKeyEvent(QGuiApplication::focusWindow(),
                                           isPress ? QEvent::KeyPress : QEvent::KeyRelease,
                                           keycode, modifiers, text, autoRepeat);
}

void VelaWindowServer::setTransformation(int rot)
{
    state().rotation = rot;
}

int VelaWindowServer::transformation()
{
    return state().rotation;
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
        s.active = false;
        if (s.saver)
            s.saver->restore();
    }
    s.restart();
}
