#ifndef VELAMOUSE_H
#define VELAMOUSE_H

#include "drivers/velainput.h"

#include <QPoint>
#include <QStringList>

class QSocketNotifier;

// The pen driver: reads the digitiser ("/dev/input/event1" unless the
// device argument names another node), maps positions through the
// pointer calibration and hands every completed report to the window
// server. A stroke of 100 pixels or more from the touch-down also gives
// one wheel-like event (a swipe) in the stroke's direction on the screen.
class VelaMouseHandler : public VelaPointerHandler
{
    Q_OBJECT

public:
    enum SwipeState { Idle = 0, Tracking = 1, Cancelled = 2, Swiped = 3 };

    explicit VelaMouseHandler(const QString &device = QString());
    ~VelaMouseHandler() override;

    // The node a device argument names.
    static QString devicePath(const QString &device);

    // One report (calibrated device position, buttons) with swipe detection.
    void sendSwipe(const QPoint &position, int buttons);

    void resume() override;
    void suspend() override;

    int fd() const { return m_input.fd(); }
    int swipeState() const { return m_swipeState; }

public slots:
    void readMouseData();

public:
    // One record as read from the device.
    void handleRecord(const VelaInputRecord &record);

private:

    QSocketNotifier *m_notifier = nullptr;
    VelaInputNode m_input;
    int m_x = 0;
    int m_y = 0;
    int m_buttons = 0;
    int m_swipeState = Idle;
    int m_pressButtons = 0;
    QPoint m_pressPosition;
    QByteArray m_pending;   // bytes of an unfinished record
};

// Creates the pointer drivers: "vela" the pen, "qtouch" the touch panel.
class VelaMouseDriverPlugin
{
public:
    static VelaMouseDriverPlugin *instance();
    QStringList keys() const;
    VelaPointerHandler *create(const QString &key, const QString &device) const;
};

#endif
