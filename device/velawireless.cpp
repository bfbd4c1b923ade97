/*
 * Answers wireless scan requests and address lookups either from the kernel or from files under
 * the device root. seam() makes that choice for scans at each call, with a seam given to setSeam()
 * going before both. The scan calls return 0 or an errno value; on the device they share one
 * socket, so open() has to come before them and close() after. interfaceAddress() and
 * allAddresses() bypass the seam and check the root themselves.
 */
#include "device/velawireless.h"
#include "device/velaroot.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <linux/sockios.h>
#include <linux/wireless.h>

namespace {

// The device: wireless-extension requests on a datagram socket.
class DeviceSeam : public VelaWirelessSeam
{
public:
    int open() override
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        return m_fd < 0 ? errno : 0;
    }
    void close() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int range(const QByteArray &interface, int *weVersion, int *maxQuality) override
    {
        // Room for a newer kernel's larger record.
        QByteArray buffer(int(sizeof(struct iw_range)) * 2, '\0');
        struct iwreq request;
        prepare(&request, interface);
        request.u.data.pointer = buffer.data();
        request.u.data.length = quint16(buffer.size());
        if (::ioctl(m_fd, SIOCGIWRANGE, &request) < 0)
            return errno;
        struct iw_range range;
        // Copied out because a byte buffer promises no alignment for the struct. Whatever a
        // shorter record leaves unfilled is still zero from the buffer's creation.
        std::memcpy(&range, buffer.constData(), sizeof range);
        *weVersion = range.we_version_compiled;
        *maxQuality = range.max_qual.qual;
        return 0;
    }
    int trigger(const QByteArray &interface) override
    {
        struct iwreq request;
        prepare(&request, interface);
        request.u.data.pointer = nullptr;
        request.u.data.length = 0;
        request.u.data.flags = 0;
        return ::ioctl(m_fd, SIOCSIWSCAN, &request) < 0 ? errno : 0;
    }
    // The buffer's size on entry is the room offered; on success it shrinks to the bytes received.
    // E2BIG asks the caller to try again with a larger buffer, of the size in needed when that is
    // not 0.
    int results(const QByteArray &interface, QByteArray *buffer, int *needed) override
    {
        struct iwreq request;
        prepare(&request, interface);
        request.u.data.pointer = buffer->data();
        // The length field has 16 bits: without the limit a buffer of 65536 bytes would be
        // announced as 0.
        request.u.data.length = quint16(qMin(buffer->size(), 0xffff));
        request.u.data.flags = 0;
        *needed = 0;
        if (::ioctl(m_fd, SIOCGIWSCAN, &request) < 0) {
            const int error = errno;
            if (error == E2BIG)
                *needed = request.u.data.length;
            return error;
        }
        buffer->resize(request.u.data.length);
        return 0;
    }

private:
    static void prepare(struct iwreq *request, const QByteArray &interface)
    {
        std::memset(request, 0, sizeof *request);
        // One byte less than the field is copied, so the zero set by memset still ends a name that
        // is cut short.
        std::strncpy(request->ifr_name, interface.constData(), IFNAMSIZ - 1);
    }
    int m_fd = -1;
};

// Under a device root: the results are a file of wireless events.
class SimulatedSeam : public VelaWirelessSeam
{
public:
    int open() override { return 0; }
    void close() override {}
    int range(const QByteArray &interface, int *weVersion, int *maxQuality) override
    {
        if (!QFile::exists(file(interface)))
            return ENODEV;
        *weVersion = WIRELESS_EXT;
        *maxQuality = 0;
        return 0;
    }
    // Starts nothing: the scan file's presence stands for the interface, and results() reads the
    // file afresh at each call.
    int trigger(const QByteArray &interface) override
    {
        return QFile::exists(file(interface)) ? 0 : ENODEV;
    }
    int results(const QByteArray &interface, QByteArray *buffer, int *needed) override
    {
        QFile f(file(interface));
        *needed = 0;
        if (!f.open(QIODevice::ReadOnly))
            return ENODEV;
        const QByteArray data = f.readAll();
        // Follows the device's rule: a file of 5000 bytes with room for 4096 gives E2BIG and
        // needed 5000. Above 65535 no request could state the size, so needed is 0.
        if (data.size() > buffer->size()) {
            *needed = data.size() > 0xffff ? 0 : data.size();
            return E2BIG;
        }
        *buffer = data;
        return 0;
    }

private:
    static QString file(const QByteArray &interface)
    {
        return VelaRoot::path(QStringLiteral("/var/lib/sim/") + QString::fromLatin1(interface)
                              + QStringLiteral(".scan"));
    }
};

// Not owned: whoever sets it keeps it alive while it is in use, and setting nullptr brings back
// the normal choice.
VelaWirelessSeam *testSeam = nullptr;

} // namespace

namespace VelaWireless {

VelaWirelessSeam *seam()
{
    // Static, so that the socket opened through one call of seam() is still there at the next.
    static DeviceSeam device;
    static SimulatedSeam simulated;
    if (testSeam)
        return testSeam;
    return VelaRoot::active() ? static_cast<VelaWirelessSeam *>(&simulated) : &device;
}

void setSeam(VelaWirelessSeam *seam)
{
    testSeam = seam;
}

bool interfaceAddress(const QByteArray &interface, QString *address, QString *errorText)
{
    if (VelaRoot::active()) {
        QFile f(VelaRoot::path(QStringLiteral("/var/lib/sim/") + QString::fromLatin1(interface)
                               + QStringLiteral(".addr")));
        if (!f.open(QIODevice::ReadOnly)) {
            if (errorText)
                *errorText = QString::fromLocal8Bit(std::strerror(EADDRNOTAVAIL));
            return false;
        }
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        QHostAddress host;
        // setAddress also takes IPv6 text, hence the protocol test: "::1" is refused like a line
        // that is no address, since the device branch yields IPv4 only.
        if (!host.setAddress(line) || host.protocol() != QAbstractSocket::IPv4Protocol) {
            if (errorText)
                *errorText = QString::fromLocal8Bit(std::strerror(EADDRNOTAVAIL));
            return false;
        }
        *address = host.toString();
        return true;
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (errorText)
            *errorText = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, interface.constData(), IFNAMSIZ - 1);
    request.ifr_addr.sa_family = AF_INET;
    const int rc = ::ioctl(fd, SIOCGIFADDR, &request);
    // Saved before close(), which may change errno.
    const int error = errno;
    ::close(fd);
    if (rc < 0) {
        if (errorText)
            *errorText = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    struct sockaddr_in in;
    // For AF_INET the kernel fills the generic address field in the layout of sockaddr_in; copying
    // it avoids reading one struct through a pointer to another.
    std::memcpy(&in, &request.ifr_addr, sizeof in);
    char text[INET_ADDRSTRLEN] = {0};
    ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    *address = QString::fromLatin1(text);
    return true;
}

QStringList allAddresses()
{
    QStringList addresses;
    if (VelaRoot::active()) {
        // The simulated machine has its loopback address even when no interface has a file. The
        // others follow in order of file name, so the list is the same at each call while the
        // files stay unchanged.
        addresses << QStringLiteral("127.0.0.1");
        const QDir sim(VelaRoot::path(QStringLiteral("/var/lib/sim")));
        const QStringList files = sim.entryList({QStringLiteral("*.addr")}, QDir::Files, QDir::Name);
        for (const QString &name : files) {
            QFile f(sim.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString line = QString::fromLatin1(f.readLine(256)).trimmed();
            // Unlike in interfaceAddress(), the text is not parsed: a line that is not blank goes
            // into the list as it stands.
            if (!line.isEmpty())
                addresses << line;
        }
        return addresses;
    }
    // IPv6 addresses are included here, so callers cannot count on dotted IPv4 text.
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : all)
        addresses << a.toString();
    return addresses;
}

} // namespace VelaWireless
