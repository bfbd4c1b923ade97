/*
 * Opens a device file and sends it ioctl requests, or plays the device when the path leads to a
 * regular file or a pipe. open() translates the path through VelaRoot and notes which of the two
 * it found; each request() then goes to the driver or to simulate(). The simulation appends the
 * request to a ".log" file beside the node and looks for its answer in an ".ioctl" file there.
 * Either way the caller gets the return value, with the error number, or 0, in m_errno.
 */
#include "device/velanode.h"
#include "device/velaroot.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

VelaNode::VelaNode(const QString &devicePath, int flags)
{
    open(devicePath, flags);
}

VelaNode::~VelaNode()
{
    close();
}

bool VelaNode::open(const QString &devicePath, int flags)
{
    // An object holds one descriptor at a time, so an earlier one is released first. This also
    // clears m_simulated, which stays false if the open below fails.
    close();
    m_devicePath = devicePath;
    m_hostPath = VelaRoot::path(devicePath);
    const QByteArray native = QFile::encodeName(m_hostPath);
    // O_CLOEXEC keeps the descriptor from passing to programs this process starts.
    m_fd = ::open(native.constData(), flags | O_CLOEXEC);
    if (m_fd < 0) {
        m_errno = errno;
        return false;
    }
    struct stat st;
    // A named pipe cannot answer requests either: the simulated input
    // devices are pipes whose requests are answered like a regular file's.
    m_simulated = ::fstat(m_fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode));
    m_errno = 0;
    return true;
}

void VelaNode::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Marks the node as closed, so a second close(), such as the destructor's after an explicit
    // one, does not close a descriptor number that may since belong to another file.
    m_fd = -1;
    m_simulated = false;
}

int VelaNode::request(unsigned long req)
{
    if (m_fd < 0) {
        m_errno = EBADF;
        return -1;
    }
    if (m_simulated)
        return simulate(req, Arg::None, 0, nullptr, 0);
    const int r = ::ioctl(m_fd, req);
    m_errno = r < 0 ? errno : 0;
    return r;
}

int VelaNode::request(unsigned long req, unsigned long value)
{
    if (m_fd < 0) {
        m_errno = EBADF;
        return -1;
    }
    if (m_simulated)
        return simulate(req, Arg::Value, value, nullptr, 0);
    const int r = ::ioctl(m_fd, req, value);
    m_errno = r < 0 ? errno : 0;
    return r;
}

int VelaNode::request(unsigned long req, void *data, std::size_t size)
{
    if (m_fd < 0) {
        m_errno = EBADF;
        return -1;
    }
    if (m_simulated)
        return simulate(req, Arg::Data, 0, data, size);
    // The driver gets the bare pointer; size matters only to simulate(). The buffer must therefore
    // be as large as the request itself demands.
    const int r = ::ioctl(m_fd, req, data);
    m_errno = r < 0 ? errno : 0;
    return r;
}

// Answer values are decimal, or hexadecimal with "0x"; out-of-range values
// wrap as 64-bit integers.
qint64 VelaNode::answerValue(const QString &text)
{
    // The sign is taken off first because the digits are read as unsigned. Text that is no number
    // gives 0.
    QString t = text;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    qint64 v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
            ? qint64(t.mid(2).toULongLong(nullptr, 16))
            : qint64(t.toULongLong(nullptr, 10));
    // Negated as an unsigned number: "-0x8000000000000000" is no overflow.
    return negative ? qint64(0ULL - quint64(v)) : v;
}

static QString requestText(unsigned long req)
{
    return QStringLiteral("0x%1").arg(req, 0, 16);
}

int VelaNode::simulate(unsigned long req, Arg kind, unsigned long value, void *data, std::size_t size)
{
    // The log records what was asked, before the answer is known.
    QString arg;
    switch (kind) {
    case Arg::None:
        arg = QStringLiteral("-");
        break;
    case Arg::Value:
        arg = QString::number(value);
        break;
    case Arg::Data: {
        QStringList words;
        const auto *bytes = static_cast<const unsigned char *>(data);
        // Buffers under 4 bytes are logged byte by byte, larger ones as signed 32-bit words. Bytes
        // after the last whole word are left out: 10 bytes give two words.
        if (size < 4) {
            for (std::size_t i = 0; i < size; ++i)
                words << QString::number(bytes[i]);
        } else {
            for (std::size_t i = 0; i + 4 <= size; i += 4) {
                qint32 w;
                std::memcpy(&w, bytes + i, 4);
                words << QString::number(w);
            }
        }
        arg = words.join(QLatin1Char(' '));
        break;
    }
    }
    {
        QFile log(m_hostPath + QStringLiteral(".log"));
        if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            log.write((requestText(req) + QLatin1Char(' ') + arg + QLatin1Char('\n')).toUtf8());
    }

    QFile answers(m_hostPath + QStringLiteral(".ioctl"));
    // The file is read anew for every request, so an edited answer counts from the next one. The
    // first line whose request number matches decides.
    if (answers.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!answers.atEnd()) {
            const QString line = QString::fromUtf8(answers.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool ok = false;
            QString reqField = fields.first();
            if (reqField.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
                reqField.remove(0, 2);
            // The request number is hexadecimal with or without "0x": "0x10 5" and "10 5" both
            // answer request 16 with 5.
            const unsigned long r = reqField.toULong(&ok, 16);
            if (!ok || r != req)
                continue;
            const QStringList values = fields.mid(1);
            if (!values.isEmpty() && values.first().startsWith(QLatin1Char('E'))) {
                // "E22" fails with error 22. An "E" without a positive number after it, as in
                // "EINVAL", becomes EIO, so a failure never carries error 0.
                m_errno = values.first().mid(1).toInt();
                if (m_errno <= 0)
                    m_errno = EIO;
                errno = m_errno;
                return -1;
            }
            m_errno = 0;
            if (kind == Arg::Data && data) {
                auto *bytes = static_cast<unsigned char *>(data);
                // A small buffer takes one value, low byte first: 258 in 2 bytes is stored as 2,
                // 1.
                if (size < 4) {
                    if (!values.isEmpty()) {
                        const qint64 v = answerValue(values.first());
                        for (std::size_t i = 0; i < size; ++i)
                            bytes[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
                    }
                } else {
                    // Each value fills one 32-bit word, and values beyond the buffer are ignored:
                    // 8 bytes take the first two of "1 2 3". With fewer values, the rest of the
                    // buffer keeps what the caller put there.
                    for (int i = 0; i < values.size() && std::size_t(i + 1) * 4 <= size; ++i) {
                        const qint32 w = qint32(answerValue(values.at(i)));
                        std::memcpy(bytes + i * 4, &w, 4);
                    }
                }
                return 0;
            }
            // Without a buffer, the first value is the return value of the request itself.
            return values.isEmpty() ? 0 : int(answerValue(values.first()));
        }
    }
    // No answer file or no matching line: fails as ioctl does on a device that does not know the
    // request.
    m_errno = ENOTTY;
    errno = ENOTTY;
    return -1;
}
