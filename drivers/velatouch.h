#ifndef VELATOUCH_H
#define VELATOUCH_H

#include "drivers/velainput.h"

#include <QByteArray>
#include <QList>
#include <QTouchEvent>

class QSocketNotifier;

// The touch driver: watches up to five touch panels that report absolute
// X and Y axes, keeps one touch point per panel and delivers the points as
// touch events. The device argument names the first node; a name ending
// in a number starts a scan that goes on with the following numbers.
class VelaTouchHandler : public VelaPointerHandler
{
    Q_OBJECT

public:
    enum { MaxDevices = 5 };

    struct Device
    {
        VelaInputNode *input = nullptr;
        QSocketNotifier *notifier = nullptr;
        QTouchEvent::TouchPoint point;
        int x = 0;
        int y = 0;
        int zMin = 0, zMax = 0;
        int pressureMin = 0, pressureMax = 0;
        QByteArray pending;   // bytes of an unfinished record
    };

    explicit VelaTouchHandler(const QString &device = QString());
    ~VelaTouchHandler() override;

    // Reads one device; true when its point is to be delivered.
    bool readTouchPoint(Device &device);

    void resume() override;
    void suspend() override;

    int deviceCount() const { return m_count; }
    QString deviceNode(int index) const { return m_nodes.value(index); }
    int deviceFd(int index) const;

public slots:
    void readTouchData();

private:
    // 0 taken, -1 not a touch device, -errno when it does not open.
    int probe(const QString &node);

    int m_count = 0;
    Device m_devices[MaxDevices];
    QStringList m_nodes;
};

#endif
