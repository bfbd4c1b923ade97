/*
 * Opens a framebuffer device, works out where the visible screen lies in its memory and maps that
 * memory for drawing. open asks the node for the geometry, checks it, and only then maps; the data
 * pointer is set last and is what marks the object as open. Requests are refused until then, and
 * close releases the mapping and the node. With a simulated panel the same steps run on a regular
 * file, whose contents writePicture turns into an image.
 */
#include "drivers/velaframebuffer.h"

#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/mman.h>
#include <sys/stat.h>

VelaFramebuffer::~VelaFramebuffer()
{
    close();
}

QString VelaFramebuffer::devicePath(const QString &displaySpec)
{
    const QStringList parts = displaySpec.split(QLatin1Char(':'));
    for (const QString &part : parts) {
        if (part.startsWith(QLatin1String("/dev/")))
            return part;
    }
    return QStringLiteral("/dev/fb0");
}

bool VelaFramebuffer::open(const QString &displaySpec)
{
    // A second open first releases the mapping of the previous one.
    close();
    m_device = devicePath(displaySpec);
    m_error.clear();
    if (!m_node.open(m_device, O_RDWR)) {
        m_error = QString::fromLocal8Bit(std::strerror(m_node.error()));
        return false;
    }
    auto fail = [this](const QString &why) {
        m_error = why;
        m_node.close();
        m_layout = VelaPanelLayout();
        return false;
    };

    fb_var_screeninfo var;
    std::memset(&var, 0, sizeof var);
    if (m_node.requestData(FBIOGET_VSCREENINFO, &var) < 0)
        return fail(QStringLiteral("cannot read the screen information (%1)")
                        .arg(QString::fromLocal8Bit(std::strerror(m_node.error()))));
    fb_fix_screeninfo fix;
    std::memset(&fix, 0, sizeof fix);
    // The fixed information is optional: without it the line step is computed from the virtual
    // width.
    const bool haveFix = m_node.requestData(FBIOGET_FSCREENINFO, &fix) == 0;

    if (var.xres == 0 || var.yres == 0 || var.bits_per_pixel == 0 || var.xres > 32768 || var.yres > 32768)
        return fail(QStringLiteral("no usable screen size (%1 x %2, depth %3)")
                        .arg(var.xres).arg(var.yres).arg(var.bits_per_pixel));

    VelaPanelLayout l;
    l.width = int(var.xres);
    l.height = int(var.yres);
    l.depth = var.bits_per_pixel == 4 ? 4 : 16;
    const int virtualWidth = int(std::max(var.xres, var.xres_virtual));
    l.lineStep = haveFix && fix.line_length > 0
            ? int(fix.line_length)
            : VelaPanelLayout::minimalLineStep(virtualWidth, int(var.bits_per_pixel));
    // Pixels are processed as 4 or 16 bits: a row must hold that many.
    if (l.lineStep < VelaPanelLayout::minimalLineStep(l.width, l.depth))
        return fail(QStringLiteral("unsupported depth %1 (line step %2)").arg(var.bits_per_pixel).arg(l.lineStep));

    // The visible screen may start inside the memory: with 1600 bytes a row, a yoffset of 600 puts
    // it at byte 960000. The mapping itself begins at 0 and must reach past this offset.
    const qint64 offset = qint64(var.yoffset) * l.lineStep + qint64(var.xoffset) * var.bits_per_pixel / 8;
    qint64 length = offset + l.bytes();
    if (haveFix && fix.smem_len > length)
        length = fix.smem_len;
    // Mapping beyond the end of a regular file succeeds, but touching those pages ends the program
    // with SIGBUS, so the size is checked first.
    if (m_node.isSimulated()) {
        struct stat st;
        if (::fstat(m_node.fd(), &st) != 0 || st.st_size < length)
            return fail(QStringLiteral("panel memory holds %1 bytes, the screen needs %2")
                            .arg(qint64(st.st_size)).arg(length));
    }
    void *map = ::mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_SHARED, m_node.fd(), 0);
    if (map == MAP_FAILED)
        return fail(QStringLiteral("cannot map the screen memory (%1)")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    m_map = static_cast<uchar *>(map);
    m_mapLength = size_t(length);
    m_data = m_map + offset;
    m_layout = l;
    m_grayscale = int(var.grayscale);
    // The fields are unsigned, and an unknown size can come as 4294967295, which is -1 as an int;
    // that and implausibly large values become 0.
    m_mmWidth = int(var.width) > 0 && var.width < 100000 ? int(var.width) : 0;
    m_mmHeight = int(var.height) > 0 && var.height < 100000 ? int(var.height) : 0;
    return true;
}

void VelaFramebuffer::close()
{
    // Unmapping needs the start and length of the whole mapping, not m_data, which lies at an
    // offset in it. Clearing the pointers lets close be called repeatedly.
    if (m_map)
        ::munmap(m_map, m_mapLength);
    m_map = nullptr;
    m_mapLength = 0;
    m_data = nullptr;
    m_node.close();
}

int VelaFramebuffer::request(unsigned long req, unsigned long value)
{
    if (!isOpen())
        return -1;
    return m_node.request(req, value);
}

int VelaFramebuffer::request(unsigned long req, void *data, std::size_t size)
{
    if (!isOpen())
        return -1;
    return m_node.request(req, data, size);
}

void VelaFramebuffer::writePicture() const
{
    if (!isOpen() || !m_node.isSimulated())
        return;
    const QImage image = velaPanelGreyImage(m_layout, m_data);
    // QSaveFile replaces the picture only on commit, so a reader finds the old or the new one, not
    // a partly written file.
    QSaveFile file(m_node.hostPath() + QStringLiteral(".png"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    QImageWriter writer(&file, "png");
    writer.setQuality(80);   // light compression: written after every update
    if (writer.write(image))
        file.commit();
    else
        file.cancelWriting();
}
