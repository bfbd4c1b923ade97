#include "drivers/velainput.h"

#include "device/velaroot.h"
#include "drivers/velawindowserver.h"

#include <QFile>
#include <QTextStream>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

VelaInputNode::~VelaInputNode()
{
    close();
}

bool VelaInputNode::open(const QString &devicePath, bool blocking)
{
    close();
    // Never block in open(): a pipe without a writer would hang the
    // program at start.
    if (!m_node.open(devicePath, O_RDONLY | O_NONBLOCK))
        return false;
    struct stat st;
    const bool pipe = ::fstat(m_node.fd(), &st) == 0 && S_ISFIFO(st.st_mode);
    if (pipe) {
        m_keeper = ::open(QFile::encodeName(m_node.hostPath()).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } else if (blocking) {
        const int flags = ::fcntl(m_node.fd(), F_GETFL);
        if (flags >= 0)
            ::fcntl(m_node.fd(), F_SETFL, flags & ~O_NONBLOCK);
    }
    return true;
}

void VelaInputNode::close()
{
    if (m_keeper >= 0)
        ::close(m_keeper);
    m_keeper = -1;
    m_node.close();
}

void VelaPointerCalibration::clear()
{
    m_a = 1;
    m_b = 0;
    m_c = 0;
    m_d = 0;
    m_e = 1;
    m_f = 0;
    m_s = 1;
}

void VelaPointerCalibration::load()
{
    clear();
    QString name = qEnvironmentVariable("POINTERCAL_FILE");
    if (name.isEmpty())
        name = QStringLiteral("/etc/pointercal");
    QFile file(VelaRoot::path(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream t(&file);
    qint64 v[7];
    for (qint64 &x : v)
        t >> x;
    // Coefficients that could overflow on a position of the int range are
    // damaged data too: |a|, |b|, |d|, |e| up to 2^30 and |c|, |f| up to
    // 2^61 keep every sum within 64 bits.
    const auto within = [](qint64 x, qint64 limit) { return x >= -limit && x <= limit; };
    const qint64 factor = qint64(1) << 30, offset = qint64(1) << 61;
    if (t.status() != QTextStream::Ok || v[6] == 0 || !within(v[0], factor) || !within(v[1], factor)
        || !within(v[3], factor) || !within(v[4], factor) || !within(v[2], offset) || !within(v[5], offset)) {
        qWarning("Corrupt calibration data in %s: using none", qPrintable(name));
        return;
    }
    m_a = v[0];
    m_b = v[1];
    m_c = v[2];
    m_d = v[3];
    m_e = v[4];
    m_f = v[5];
    m_s = v[6];
}

QPoint VelaPointerCalibration::transform(const QPoint &p) const
{
    // The coefficients are bounded (load), so the sums fit; the quotient is
    // kept within the int range, less its lowest value, which the toolkit's
    // rounding of positions cannot take.
    const auto fit = [](qint64 v) { return int(qBound<qint64>(INT_MIN + 1, v, INT_MAX)); };
    return QPoint(fit((m_a * p.x() + m_b * p.y() + m_c) / m_s), fit((m_d * p.x() + m_e * p.y() + m_f) / m_s));
}

bool VelaPointerCalibration::isIdentity() const
{
    return m_a == m_s && m_b == 0 && m_c == 0 && m_d == 0 && m_e == m_s && m_f == 0;
}

VelaPointerHandler::VelaPointerHandler()
{
    m_calibration.load();
    VelaWindowServer::addPointerHandler(this);
}

VelaPointerHandler::~VelaPointerHandler()
{
    VelaWindowServer::removePointerHandler(this);
}
