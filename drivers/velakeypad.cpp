/*
 * Turns input records of the keypad node into key events for the window server. The socket
 * notifier wakes readEvent(), which takes a batch of records, filters out the monitor code and
 * passes the rest by type to processKeyEvent() or processSwitchEvent(). The handler and its
 * descriptor are also published in the globals keypadHandler and keypadFd, which the constructor
 * sets and the destructor resets.
 */
#include "drivers/velakeypad.h"

#include "device/velahooks.h"
#include "drivers/velapowerhooks.h"
#include "drivers/velawindowserver.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <unistd.h>

VelaKbdHandler *keypadHandler = nullptr;

namespace {

const char keypadDevice[] = "/dev/input/event0";

// Holds off op mode and marks input that came just before a suspend.
const int monitorCode = 67;   // KEY_F9

struct KeyMapping
{
    int code;
    int key;
};

// The lookup takes the first match, so a code belongs here once. A code that is not listed is
// dropped without a message.
const KeyMapping keyTable[] = {
    {59, Qt::Key_F22},          // KEY_F1: rotate 0
    {60, Qt::Key_F23},          // KEY_F2: rotate 90
    {62, Qt::Key_F24},          // KEY_F4: rotate 270
    {63, Qt::Key_F29},          // KEY_F5: memory card
    {64, Qt::Key_F30},          // KEY_F6: USB mount
    {104, Qt::Key_PageUp},      // KEY_PAGEUP
    {109, Qt::Key_PageDown},    // KEY_PAGEDOWN
    {115, Qt::Key_F18},         // KEY_VOLUMEUP: volume
    {139, Qt::Key_Menu},        // KEY_MENU
    {142, Qt::Key_F21},         // KEY_SLEEP: leaving sleep
    {143, Qt::Key_F20},         // KEY_WAKEUP: the power key
    {158, Qt::Key_Back},        // KEY_BACK
    {173, Qt::Key_F19},         // KEY_REFRESH
    {217, Qt::Key_Search},      // KEY_SEARCH
    {236, Qt::Key_F31},         // KEY_BATTERY: battery full
    {242, Qt::Key_F27},         // KEY_VIDEO_PREV: USB cable
    {243, Qt::Key_F26},         // KEY_BRIGHTNESS_CYCLE: charger
    {244, Qt::Key_F25},         // KEY_BRIGHTNESS_ZERO: battery
};

const int headphoneSwitch = 2;   // SW_HEADPHONE_INSERT

} // namespace

VelaKbdHandler::VelaKbdHandler(const QString &)
{
    qDebug("VelaKbdHandler loaded");
    setObjectName(QStringLiteral("Vela Keypad Handler"));
    // Published before the node is opened: if opening fails, keypadHandler is set but keypadFd is
    // left alone and there is no notifier.
    keypadHandler = this;
    qDebug("VelaKbdHandler = %s", keypadDevice);
    if (!m_input.open(QLatin1String(keypadDevice), true)) {
        qWarning("Cannot open '%s' for keypad (%s)", keypadDevice, std::strerror(m_input.error()));
        return;
    }
    qDebug("Opened %s as keypad input", keypadDevice);
    keypadFd = m_input.fd();
    m_notifier = new QSocketNotifier(m_input.fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &VelaKbdHandler::readEvent);
}

VelaKbdHandler::~VelaKbdHandler()
{
    // The notifier goes before the descriptor is closed, so that it never watches a closed or
    // reused number.
    delete m_notifier;
    m_notifier = nullptr;
    m_input.close();
    // The globals are reset only if they still belong to this object; a handler created later
    // keeps its own.
    if (keypadHandler == this) {
        keypadHandler = nullptr;
        keypadFd = -1;
    }
}

int VelaKbdHandler::qtKeyForCode(int code)
{
    for (const KeyMapping &m : keyTable) {
        if (m.code == code)
            return m.key;
    }
    return 0;
}

// Reads once per wake-up, because the node is opened in blocking mode and a second read could hang
// the event loop. Records beyond the 32 that fit stay queued, and the notifier fires again for
// them.
void VelaKbdHandler::readEvent()
{
    if (m_input.fd() < 0)
        return;
    VelaInputRecord records[32];
    ssize_t n;
    do {
        n = ::read(m_input.fd(), records, sizeof records);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return;
    // Bytes beyond the last whole record are dropped.
    const int count = int(size_t(n) / sizeof(VelaInputRecord));
    for (int i = 0; i < count; ++i) {
        const VelaInputRecord &r = records[i];
        qDebug("InputEvent type=%d, code=%d, value=%d", r.type, r.code, r.value);
        if (r.code == monitorCode) {
            // Only the release (value 0) sets the mark, but press, repeat and release alike call
            // the hold-off hook if one is installed. The record itself never becomes a key event.
            if (r.value == 0)
                monitorEvent = true;
            if (velaKeypadHoldOff)
                velaKeypadHoldOff(3000);
            continue;
        }
        if (r.type == EV_KEY)
            processKeyEvent(r);
        else if (r.type == EV_SW)
            processSwitchEvent(r);
    }
}

void VelaKbdHandler::processKeyEvent(const VelaInputRecord &record)
{
    const int key = qtKeyForCode(record.code);
    if (!key)
        return;
    // Linux sends 0 for release, 1 for press and 2 for auto-repeat. Code 115 with value 2 thus
    // arrives as F18, pressed and repeating.
    VelaWindowServer::processKeyEvent(0xffff, key, Qt::NoModifier, record.value != 0, record.value == 2);
}

void VelaKbdHandler::processSwitchEvent(const VelaInputRecord &record)
{
    if (record.code != headphoneSwitch)
        return;
    // Plugging the headphones in counts as pressing F28 and pulling them out as releasing it; a
    // switch never repeats.
    VelaWindowServer::processKeyEvent(0xffff, Qt::Key_F28, Qt::NoModifier, record.value != 0, false);
}

VelaKbdDriverPlugin *VelaKbdDriverPlugin::instance()
{
    static VelaKbdDriverPlugin plugin;
    return &plugin;
}

QStringList VelaKbdDriverPlugin::keys() const
{
    return {QStringLiteral("vela")};
}

VelaKbdHandler *VelaKbdDriverPlugin::create(const QString &key, const QString &device) const
{
    // The match ignores case, and the caller owns the new handler. An object is returned even when
    // its device could not be opened.
    if (key.toLower() == QLatin1String("vela"))
        return new VelaKbdHandler(device);
    return nullptr;
}
