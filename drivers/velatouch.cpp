/*
 * Turns evdev records from one or more touch devices into touch points for the window server. The
 * constructor probes device nodes and gives each accepted one a socket notifier. When any notifier
 * fires, readTouchData lets readTouchPoint decode the waiting records of every device, then sends
 * all points together if one has news. Position, touch state and incomplete records stay in the
 * device entry between calls.
 */
#include "drivers/velatouch.h"

#include "drivers/velapowerhooks.h"
#include "drivers/velawindowserver.h"

#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Bits count from the lowest of each byte: EV_ABS, 3, is byte 0 with mask 8.
bool testBit(const unsigned char *bits, int bit)
{
    return bits[bit / 8] & (1 << (bit % 8));
}

// The range of an absolute axis; 0 and 0 when the request fails.
void axisRange(VelaNode &node, int axis, int &minimum, int &maximum)
{
    struct input_absinfo info;
    std::memset(&info, 0, sizeof info);
    if (node.request(EVIOCGABS(axis), &info, sizeof info) < 0) {
        minimum = maximum = 0;
        return;
    }
    minimum = info.minimum;
    maximum = info.maximum;
}

// With a range of 0 to 255, a value of 51 gives 0.2. Without a usable range, as after a failed
// axisRange, the raw distance from the minimum is returned, so results are not limited to 0..1.
qreal scaledPressure(int value, int minimum, int maximum)
{
    // In floating point: the driver's extreme ranges and values do not
    // fit an int difference.
    if (minimum < maximum)
        return (qreal(value) - qreal(minimum)) / (qreal(maximum) - qreal(minimum));
    return qreal(value) - qreal(minimum);
}

} // namespace

VelaTouchHandler::VelaTouchHandler(const QString &device)
{
    setObjectName(QStringLiteral("Vela Touch Handler"));
    // Starting as released lets the first BTN_TOUCH count as a press.
    for (int i = 0; i < MaxDevices; ++i) {
        m_devices[i].point.setId(-1);
        m_devices[i].point.setState(Qt::TouchPointReleased);
        m_devices[i].point.setPressure(-1);
    }

    QString base = device;
    int number = -1;
    // Splits a name such as event2 into "event" and 2. A name without trailing digits, or with
    // digits elsewhere too, is probed once as given.
    const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^([^0-9]+)([0-9]+)$")).match(device);
    if (m.hasMatch()) {
        base = m.captured(1);
        bool ok = false;
        number = m.captured(2).toInt(&ok);
        if (!ok)
            number = -1;
    }

    // Counts upwards until a node does not exist. A node that fails for another reason, such as
    // having no touch axes, is skipped: with event0 a keypad, event1 a touch panel and event2
    // absent, only event1 is kept. The search also ends once all device slots are filled.
    for (;;) {
        const QString node = number >= 0 ? base + QString::number(number) : base;
        const int result = probe(node);
        if (result == -ENOENT)
            break;
        if (result == 0 && m_count >= MaxDevices)
            break;
        if (number < 0)
            break;
        ++number;
    }
    if (m_count > 0)
        pointerFd = m_devices[0].input->fd();
}

VelaTouchHandler::~VelaTouchHandler()
{
    for (int i = 0; i < m_count; ++i) {
        Device &d = m_devices[i];
        // The descriptor must be compared while the input object still exists.
        if (pointerFd == d.input->fd())
            pointerFd = -1;
        // The notifier goes before the input node whose descriptor it watches.
        delete d.notifier;
        d.notifier = nullptr;
        delete d.input;
        d.input = nullptr;
    }
}

// Returns 0 when the node was added, a negated errno when it could not be opened, and -1 when it
// lacks absolute X and Y axes.
int VelaTouchHandler::probe(const QString &node)
{
    qDebug("VelaTouchHandler = %s", qPrintable(node));
    auto *input = new VelaInputNode;
    if (!input->open(node, false)) {
        // Read before the object holding it is deleted.
        const int error = input->error();
        delete input;
        return -error;
    }
    unsigned char types[32];
    unsigned char axes[64];
    std::memset(types, 0, sizeof types);
    std::memset(axes, 0, sizeof axes);
    if (input->node().request(EVIOCGBIT(0, sizeof types), types, sizeof types) < 0 || !testBit(types, EV_ABS)
        || input->node().request(EVIOCGBIT(EV_ABS, sizeof axes), axes, sizeof axes) < 0
        || !testBit(axes, ABS_X) || !testBit(axes, ABS_Y)) {
        delete input;
        return -1;
    }
    Device &d = m_devices[m_count];
    // Pressure axes are optional: a failed query leaves the range 0 to 0 and the device is still
    // accepted.
    axisRange(input->node(), ABS_Z, d.zMin, d.zMax);
    axisRange(input->node(), ABS_PRESSURE, d.pressureMin, d.pressureMax);
    d.input = input;
    // The slot index serves as touch id, so ids stay distinct across devices.
    d.point.setId(m_count);
    d.notifier = new QSocketNotifier(input->fd(), QSocketNotifier::Read, this);
    connect(d.notifier, &QSocketNotifier::activated, this, &VelaTouchHandler::readTouchData);
    m_nodes << node;
    ++m_count;
    return 0;
}

int VelaTouchHandler::deviceFd(int index) const
{
    return index >= 0 && index < m_count ? m_devices[index].input->fd() : -1;
}

void VelaTouchHandler::resume()
{
    for (int i = 0; i < m_count; ++i)
        m_devices[i].notifier->setEnabled(true);
}

void VelaTouchHandler::suspend()
{
    // The descriptors stay open; records that arrive meanwhile wait in the kernel until they are
    // read.
    for (int i = 0; i < m_count; ++i)
        m_devices[i].notifier->setEnabled(false);
}

// Reads one device until a press or release is complete or no more data comes. Returns true when
// the point has something to report.
bool VelaTouchHandler::readTouchPoint(Device &d)
{
    QTouchEvent::TouchPoint &p = d.point;
    // The entry state decides what BTN_TOUCH means, so one call reports at most one press or
    // release.
    const bool releasedOnEntry = p.state() == Qt::TouchPointReleased;
    if (!releasedOnEntry)
        p.setState(Qt::TouchPointStationary);
    bool moved = false;
    for (;;) {
        VelaInputRecord r;
        const int have = d.pending.size();
        // Puts the bytes of an incomplete record in front, so the read asks only for the rest:
        // with 6 bytes held, sizeof r - 6.
        std::memcpy(&r, d.pending.constData(), size_t(have));
        const ssize_t n = ::read(d.input->fd(), reinterpret_cast<char *>(&r) + have, sizeof r - size_t(have));
        if (n <= 0) {
            // Several movements read in one call collapse into the last position, reported once as
            // moved.
            if (!releasedOnEntry && p.state() != Qt::TouchPointReleased)
                p.setState(moved ? Qt::TouchPointMoved : Qt::TouchPointStationary);
            return moved;
        }
        if (size_t(have + n) != sizeof r) {
            qWarning("Qt: INTERNAL ERROR: short read in VelaTouchHandler::readTouchPoint()");
            // Kept, so the records that follow stay whole.
            d.pending = QByteArray(reinterpret_cast<const char *>(&r), have + int(n));
            return false;
        }
        d.pending.clear();

        switch (r.type) {
        case EV_SYN:
            p.setScreenPos(transform(QPoint(d.x, d.y)));
            // Returning here leaves later records unread, so a quick tap arrives as a press and
            // then a release, not as one merged state.
            if (p.state() == Qt::TouchPointPressed || p.state() == Qt::TouchPointReleased)
                return true;
            moved = true;
            break;
        case EV_KEY:
        // BTN_TOUCH lies above the absolute axis codes, so both event types can share one switch.
        case EV_ABS:
            switch (r.code) {
            case ABS_X:
                d.x = r.value;
                break;
            case ABS_Y:
                d.y = r.value;
                break;
            case ABS_Z:
                p.setPressure(scaledPressure(r.value, d.zMin, d.zMax));
                break;
            case ABS_PRESSURE:
                p.setPressure(scaledPressure(r.value, d.pressureMin, d.pressureMax));
                break;
            case ABS_TOOL_WIDTH:
            case ABS_VOLUME:
                break;
            case BTN_TOUCH:
                // A repeated 1 while touching, or a 0 while released, changes nothing.
                if (!releasedOnEntry && r.value == 0)
                    p.setState(Qt::TouchPointReleased);
                else if (releasedOnEntry && r.value != 0)
                    p.setState(Qt::TouchPointPressed);
                break;
            default:
                qWarning("Qt: WARNING: unknown event code %d on multitouch device", r.code);
                break;
            }
            break;
        default:
            qWarning("Qt: WARNING: unknown event type %d on multitouch device", r.type);
            break;
        }
    }
}

void VelaTouchHandler::readTouchData()
{
    bool any = false;
    // No early exit: each device is read even after one has reported news.
    for (int i = 0; i < m_count; ++i) {
        if (readTouchPoint(m_devices[i]))
            any = true;
    }
    if (!any)
        return;
    QList<QTouchEvent::TouchPoint> points;
    // Devices without news are included with their current state, so the receiver gets the
    // complete set.
    for (int i = 0; i < m_count; ++i)
        points << m_devices[i].point;
    VelaWindowServer::sendTouchPoints(points);
}
