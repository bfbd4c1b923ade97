#include "drivers/velainput.h"

#include "device/velaroot.h"
#include "drivers/velawindowserver.h"

#include <QFile>
#include <QTextStream>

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
    if (t.status() != QTextStream::Ok || v[6] == 0) {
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
    return QPoint(int((m_a * p.x() + m_b * p.y() + m_c) / m_s), int((m_d * p.x() + m_e * p.y() + m_f) / m_s));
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
