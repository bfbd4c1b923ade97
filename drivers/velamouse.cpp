/*
 * Reads pointer records, gathers them into a position and a button mask, and sends one mouse event
 * or more for each completed report. The path runs from the notifier through readMouseData(),
 * which cuts the byte stream into records, to handleRecord(), which keeps the state, and on to
 * sendSwipe(), which recognises strokes. Only a SYN_REPORT record delivers anything. The factory
 * at the end chooses between this driver and the touch driver.
 */
#include "drivers/velamouse.h"

#include "drivers/velapowerhooks.h"
#include "drivers/velascreen.h"
#include "drivers/velatouch.h"
#include "drivers/velawindowserver.h"

#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

const char penDevice[] = "/dev/input/event1";
const int swipeDistance = 100;

// Keyboard modifiers in a pointer state, as the window server packs them.
const int metaState = 0x10000000;
// Meta with Alt marks a horizontal swipe, Meta alone a vertical one.
const int altState = 0x08000000;

} // namespace

// Opens the node without blocking, since readMouseData() may read more than once per wake-up. The
// notifier exists only after a successful open, which is why the other methods test it for null.
VelaMouseHandler::VelaMouseHandler(const QString &device)
{
    setObjectName(QStringLiteral("Vela Mouse Handler"));
    const QString path = devicePath(device);
    qDebug("VelaMouseHandler = %s", qPrintable(path));
    if (!m_input.open(path, false)) {
        qWarning("Cannot open mouse input device '%s': %s", qPrintable(path), std::strerror(m_input.error()));
        return;
    }
    m_notifier = new QSocketNotifier(m_input.fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &VelaMouseHandler::readMouseData);
    pointerFd = m_input.fd();
}

VelaMouseHandler::~VelaMouseHandler()
{
    delete m_notifier;
    m_notifier = nullptr;
    // Compared before closing, while the descriptor is still known; pointerFd stays untouched if
    // another handler has taken it over.
    if (m_input.isOpen() && pointerFd == m_input.fd())
        pointerFd = -1;
    m_input.close();
}

QString VelaMouseHandler::devicePath(const QString &device)
{
    // Anything that does not begin with "/dev/", an empty argument included, selects the pen node.
    return device.startsWith(QLatin1String("/dev/")) ? device : QString::fromLatin1(penDevice);
}

void VelaMouseHandler::resume()
{
    if (m_notifier)
        m_notifier->setEnabled(true);
}

// Stops only the reading: the device stays open, and the collected position, buttons and partial
// record are kept for resume().
void VelaMouseHandler::suspend()
{
    if (m_notifier)
        m_notifier->setEnabled(false);
}

void VelaMouseHandler::readMouseData()
{
    if (!screenInstance)
        return;
    constexpr int recordSize = int(sizeof(VelaInputRecord));
    char buffer[32 * sizeof(VelaInputRecord)];
    // The bytes left over last time come first. They are always fewer than one record, so the
    // buffer has room for more.
    int held = m_pending.size();
    std::memcpy(buffer, m_pending.constData(), size_t(held));
    m_pending.clear();
    bool gone = false;
    for (;;) {
        const ssize_t n = ::read(m_input.fd(), buffer + held, sizeof buffer - size_t(held));
        if (n == 0) {
            qWarning("Got EOF from the input device.");
            gone = true;
            break;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                qWarning("Could not read from input device: %s", std::strerror(errno));
                gone = true;
            }
            break;
        }
        held += int(n);
        // Stops at a record boundary or a full buffer; after a partial record it reads on at once.
        // With 24-byte records, 50 bytes in hand and nothing more to read, two records are handled
        // and 2 bytes are kept.
        if (held % recordSize == 0 || held == int(sizeof buffer))
            break;
    }
    // A device that ended or failed would wake the loop without end.
    if (gone && m_notifier)
        m_notifier->setEnabled(false);

    const int whole = held / recordSize;
    // The bytes of an unfinished record wait for the rest.
    m_pending = QByteArray(buffer + whole * recordSize, held - whole * recordSize);
    for (int i = 0; i < whole; ++i) {
        VelaInputRecord r;
        // Copied out because the character buffer need not be aligned for a record.
        std::memcpy(&r, buffer + i * recordSize, sizeof r);
        handleRecord(r);
    }
}

// Axis and button records only change the stored state, so a position is never sent with just one
// of its axes updated. The stored position is raw; calibration and clamping apply to the copy that
// is sent.
void VelaMouseHandler::handleRecord(const VelaInputRecord &r)
{
    auto unknown = [&r] {
        qWarning("unknown mouse event type=%x, code=%x, value=%x", unsigned(r.type), unsigned(r.code),
                 unsigned(r.value));
    };
    switch (r.type) {
    case EV_ABS:
        if (r.code == ABS_X)
            m_x = r.value;
        else if (r.code == ABS_Y)
            m_y = r.value;
        else if (r.code != ABS_PRESSURE)
            unknown();
        break;
    case EV_REL:
        // Moves add up without overflow; the report clamps to the screen.
        if (r.code == REL_X)
            m_x = int(qBound<qint64>(INT_MIN, qint64(m_x) + r.value, INT_MAX));
        else if (r.code == REL_Y)
            m_y = int(qBound<qint64>(INT_MIN, qint64(m_y) + r.value, INT_MAX));
        else
            unknown();
        break;
    case EV_KEY: {
        int bit = 0;
        // Touch replaces the whole mask, while the mouse buttons below set or clear just their own
        // bit.
        if (r.code == BTN_TOUCH) {
            m_buttons = r.value ? 1 : 0;
            break;
        }
        if (r.code == BTN_LEFT)
            bit = 1;
        else if (r.code == BTN_RIGHT)
            bit = 2;
        else if (r.code == BTN_MIDDLE)
            bit = 4;
        if (bit)
            m_buttons = r.value ? (m_buttons | bit) : (m_buttons & ~bit);
        break;
    }
    case EV_SYN:
        if (r.code == SYN_REPORT) {
            const QSize size = VelaWindowServer::deviceSize();
            QPoint p = transform(QPoint(m_x, m_y));
            // Clamped after calibration, which can map beyond the edge: a width of 600 allows 0 to
            // 599. The inner maximum keeps the bounds in order for an empty size.
            p.setX(qBound(0, p.x(), qMax(0, size.width() - 1)));
            p.setY(qBound(0, p.y(), qMax(0, size.height() - 1)));
            sendSwipe(p, m_buttons);
        } else {
            unknown();
        }
        break;
    case EV_MSC:
        if (r.code != MSC_SCAN)
            unknown();
        break;
    default:
        unknown();
        break;
    }
}

// A stroke goes from Idle to Tracking when bit 1 appears, then to Swiped at the distance limit or
// to Cancelled when the buttons change. Lifting returns it to Idle. Every report is also passed on
// as a plain event, whatever the state.
void VelaMouseHandler::sendSwipe(const QPoint &position, int buttons)
{
    if (!(buttons & 1)) {
        VelaWindowServer::sendMouseEvent(position, buttons, 0);
        m_swipeState = Idle;
        return;
    }
    // Nothing more is recognised until bit 1 is released, so a stroke gives one swipe at most.
    if (m_swipeState == Cancelled || m_swipeState == Swiped) {
        VelaWindowServer::sendMouseEvent(position, buttons, 0);
        return;
    }
    if (m_swipeState == Idle) {
        m_swipeState = Tracking;
        m_pressButtons = buttons;
        m_pressPosition = position;
        VelaWindowServer::sendMouseEvent(position, buttons, 0);
        return;
    }
    if (buttons != m_pressButtons) {
        m_swipeState = Cancelled;
        VelaWindowServer::sendMouseEvent(position, buttons, 0);
        return;
    }
    const int dx = position.x() - m_pressPosition.x();
    const int dy = position.y() - m_pressPosition.y();
    // Measured from the touch-down, each axis by itself: a move of (99, 99) is no swipe yet, (100,
    // 0) is.
    if (qAbs(dx) < swipeDistance && qAbs(dy) < swipeDistance) {
        VelaWindowServer::sendMouseEvent(position, buttons, 0);
        return;
    }
    // The stroke on the (possibly turned) screen.
    int x = dx;
    int y = dy;
    // The same turn as velaMapFromDevice() applies to points, reduced to differences. With
    // transformation 1, a device move of (0, -120) becomes (120, 0), a stroke to the right.
    switch (VelaWindowServer::transformation()) {
    case 1:
        x = -dy;
        y = dx;
        break;
    case 2:
        x = -dx;
        y = -dy;
        break;
    case 3:
        x = dy;
        y = -dx;
        break;
    default:
        break;
    }
    m_swipeState = Swiped;
    // The longer axis decides and a tie counts as vertical. Right gives -120 and left 120; down
    // gives -1 and up 1.
    if (qAbs(x) > qAbs(y))
        VelaWindowServer::sendMouseEvent(position, m_pressButtons | metaState | altState, x >= 0 ? -120 : 120);
    else
        VelaWindowServer::sendMouseEvent(position, m_pressButtons | metaState, y >= 0 ? -1 : 1);
    VelaWindowServer::sendMouseEvent(position, buttons, 0);
}

VelaMouseDriverPlugin *VelaMouseDriverPlugin::instance()
{
    static VelaMouseDriverPlugin plugin;
    return &plugin;
}

QStringList VelaMouseDriverPlugin::keys() const
{
    return {QStringLiteral("vela"), QStringLiteral("qtouch")};
}

VelaPointerHandler *VelaMouseDriverPlugin::create(const QString &key, const QString &device) const
{
    const QString k = key.toLower();
    if (k == QLatin1String("vela"))
        return new VelaMouseHandler(device);
    if (k == QLatin1String("qtouch"))
        return new VelaTouchHandler(device);
    return nullptr;
}
