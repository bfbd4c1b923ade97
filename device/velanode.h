#ifndef VELANODE_H
#define VELANODE_H

#include <QString>
#include <cstddef>

// The one place where requests (ioctl) on device nodes are made.
//
// A node is named by its device path ("/dev/adc") and resolved under the
// device root. On a character device the request is performed for real.
// When the node is a regular file or a named pipe (the simulated device),
// the request is simulated:
//   - every request is appended to "<node>.log" as "0x<request> <argument>"
//     (the argument is the value passed, or the 32-bit words of the data
//     block, or "-" for a request without argument);
//   - answers come from "<node>.ioctl", one line per request:
//     "<request in hex> [<value> ...]". For a request with a data block the
//     values fill it as consecutive 32-bit integers (a block smaller than
//     four bytes takes the low bytes of the first value); for a request
//     without data the first value is the request's return value. A line
//     with the value "E<n>" makes the request fail with errno n.
//   - a request without a line fails with ENOTTY, as the kernel would.
class VelaNode
{
public:
    VelaNode() = default;
    // Opens devicePath with the open(2) flags given (O_CLOEXEC is added).
    explicit VelaNode(const QString &devicePath, int flags);
    ~VelaNode();
    VelaNode(const VelaNode &) = delete;
    VelaNode &operator=(const VelaNode &) = delete;

    bool open(const QString &devicePath, int flags);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // errno of the last failed open or request.
    int error() const { return m_errno; }
    // The node is a regular file: requests are simulated.
    bool isSimulated() const { return m_simulated; }
    const QString &devicePath() const { return m_devicePath; }
    const QString &hostPath() const { return m_hostPath; }

    // Request without argument; returns the request's result, -1 on failure.
    int request(unsigned long req);
    // Request with an integer argument passed by value.
    int request(unsigned long req, unsigned long value);
    // Request with a data block the driver reads and/or fills.
    int request(unsigned long req, void *data, std::size_t size);

    template <typename T> int requestData(unsigned long req, T *data)
    {
        return request(req, static_cast<void *>(data), sizeof(T));
    }

    // The number an answer line gives for one value field.
    static qint64 answerValue(const QString &text);

private:
    enum class Arg { None, Value, Data };
    int simulate(unsigned long req, Arg kind, unsigned long value, void *data, std::size_t size);

    int m_fd = -1;
    int m_errno = 0;
    bool m_simulated = false;
    QString m_devicePath;
    QString m_hostPath;
};

#endif
