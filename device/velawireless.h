#ifndef VELAWIRELESS_H
#define VELAWIRELESS_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// The wireless interface as the Wi-Fi controller reaches it: range
// information, the scan trigger and the scan results (a stream of wireless
// events as the kernel writes it), and the interface's IPv4 address.
//
// On the device these are the wireless-extension requests and the
// interface-address request on a datagram socket. Under a device root
// (VELA_ROOT) the scan results are the file /var/lib/sim/<interface>.scan
// (no file: the interface cannot scan) and the address is the first line of
// /var/lib/sim/<interface>.addr (no file or no address: none assigned).
class VelaWirelessSeam
{
public:
    virtual ~VelaWirelessSeam() = default;

    // Opens and closes what the requests need (the socket); open() returns 0
    // or an errno value.
    virtual int open() = 0;
    virtual void close() = 0;
    // Range information: the interface's wireless-extensions version and
    // its largest link quality (0 when unknown). 0 or an errno value.
    virtual int range(const QByteArray &interface, int *weVersion, int *maxQuality) = 0;
    // Starts a scan. 0 or an errno value.
    virtual int trigger(const QByteArray &interface) = 0;
    // Reads the results into buffer, whose size is the room offered. 0 with
    // buffer cut to the data, or an errno value (E2BIG: *needed holds the
    // room the driver asks for, 0 when it says nothing; EAGAIN: not ready).
    virtual int results(const QByteArray &interface, QByteArray *buffer, int *needed) = 0;
};

namespace VelaWireless {

// The seam in force: one set by a test, else the simulated one under a
// device root, else the device's own.
VelaWirelessSeam *seam();
// Puts a seam in place (nullptr goes back to the default); not owned.
void setSeam(VelaWirelessSeam *seam);

// The interface's IPv4 address in dotted form; false when it has none or
// the request fails (errorText then says why).
bool interfaceAddress(const QByteArray &interface, QString *address, QString *errorText = nullptr);

// Every address the device's interfaces hold, the loopback one among them,
// as text. Under a device root: 127.0.0.1 and the first line of each
// /var/lib/sim/<interface>.addr that has one.
QStringList allAddresses();

} // namespace VelaWireless

#endif
