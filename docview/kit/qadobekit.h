#ifndef QADOBEKIT_H
#define QADOBEKIT_H

#include "docview/kit/dpkit.h"

#include <QBasicTimer>
#include <QObject>

// The one host timer of the kit; the kit's timer provider multiplexes all
// kit timers onto it.
class QAdobeTimer : public QObject, public dptimer::Timer
{
public:
    QAdobeTimer();
    ~QAdobeTimer() override;

    void release() override;
    void setTimeout(int milliseconds) override;
    void cancel() override;

    bool isActive() const { return m_timer.isActive(); }
    int timerId() const { return m_timer.timerId(); }

    // Where the firing goes (the kit's timer provider).
    void setProvider(dptimer::MultiplexedTimerProvider *provider) { m_provider = provider; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
    dptimer::MultiplexedTimerProvider *m_provider = nullptr;
};

// A navigation event handed to the renderer for the duration of one call.
class QAdobeEvent : public dpdoc::Event
{
public:
    QAdobeEvent(int kind, int type) : m_kind(kind), m_type(type) {}
    int getEventKind() override { return m_kind; }
    int getEventType() override { return m_type; }
    void reject() override { m_rejected = true; }
    bool isRejected() const { return m_rejected; }

private:
    int m_kind;
    int m_type;
    bool m_rejected = false;
};

// A pen event at a point of the surface.
class QAdobeMouseEvent : public dpdoc::MouseEvent
{
public:
    QAdobeMouseEvent(int type, int x, int y) : m_type(type), m_x(x), m_y(y) {}
    int getEventKind() override { return dpdoc::EK_MOUSE; }
    int getEventType() override { return m_type; }
    void reject() override { m_rejected = true; }
    int getModifiers() override { return 0; }
    int getButton() override { return 1; }
    int getX() override { return m_x; }
    int getY() override { return m_y; }
    bool isRejected() const { return m_rejected; }

private:
    int m_type;
    int m_x;
    int m_y;
    bool m_rejected = false;
};

// The kit's start-up state, for tests: the host timer (null before the
// first start) and whether the kit runs.
namespace QAdobeKit {
QAdobeTimer *kitTimer();
bool isStarted();
bool isBroken();
}

#endif
