#ifndef VELAKEYPAD_H
#define VELAKEYPAD_H

#include "drivers/velainput.h"

#include <QObject>
#include <QStringList>

class QSocketNotifier;

// The keypad driver: reads key and switch records from "/dev/input/event0"
// and hands each mapped key to the window server's key path (filters
// first, then the focused window). Device events that are not keys in the
// user's sense arrive as the function keys F18 to F31.
class VelaKbdHandler : public QObject
{
    Q_OBJECT

public:
    explicit VelaKbdHandler(const QString &device = QString());
    ~VelaKbdHandler() override;

    // The toolkit key of a Linux key code; 0 for a code the keypad does
    // not deliver.
    static int qtKeyForCode(int code);

    // One key record (type 1) or switch record (type 5) to a key event;
    // also used by the op mode manager's replay.
    void processKeyEvent(const VelaInputRecord &record);
    void processSwitchEvent(const VelaInputRecord &record);

    int fd() const { return m_input.fd(); }

public slots:
    void readEvent();

private:
    QSocketNotifier *m_notifier = nullptr;
    VelaInputNode m_input;
};

// Creates the keypad driver under the driver key "vela".
class VelaKbdDriverPlugin
{
public:
    static VelaKbdDriverPlugin *instance();
    QStringList keys() const;
    VelaKbdHandler *create(const QString &key, const QString &device) const;
};

// The keypad handler while it exists (null otherwise). Its descriptor is
// keypadFd of drivers/velapowerhooks.h.
extern VelaKbdHandler *keypadHandler;

#endif
