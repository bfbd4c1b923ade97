/*
 * Paints the full-screen power pictures and reads custom ones from a packed area near the end of
 * the internal storage. A paint event fills the screen white, turns the painter and picks the
 * picture by kind; three kinds first try a storage entry and fall back to a built-in resource. The
 * reader goes from the device size to the area header, walks the entries until a name matches, and
 * copies data out only after its checksum holds. Kind and rotation must be set before the paint
 * they are meant for.
 */
#include "power/velascreensaver.h"
#include "device/vela.h"
#include "device/velanode.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QSettings>

#include <cstring>
#include <limits>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const StorageNode = "//dev//mmcblk0";
const quint64 SectorSize = 512;
// The area's header sector lies this many sectors before the end.
const quint64 HeaderFromEnd = 19904;
// Entry layout: header up to the data, then CRC-32 and "TAIL".
const quint64 EntryDataOffset = 60;
// 60 bytes before the data plus 4 of checksum and 4 of end marker.
const quint64 EntryOverhead = 68;

quint32 le32(const unsigned char *p)
{
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never
    // reaches a sign bit.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// CRC-32 of ISO-HDLC (zlib's crc32).
quint32 crc32Of(const unsigned char *data, quint64 size)
{
    static quint32 table[256];
    static bool ready = false;
    // The table is built on the first call and kept for later ones.
    if (!ready) {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    quint32 crc = 0xFFFFFFFFu;
    for (quint64 i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Reads size bytes at a sector; false unless all of them were read. The
// byte offset is checked to fit a 64-bit file offset.
bool readAt(int fd, quint64 sector, unsigned char *data, quint64 size)
{
    static_assert(sizeof(off_t) == 8, "64-bit file offsets (_FILE_OFFSET_BITS=64)");
    const quint64 limit = quint64(std::numeric_limits<qint64>::max());
    // Dividing the limit instead of multiplying the sector keeps the test itself from overflowing.
    // Once it passes, the offset plus size fits a signed 64-bit value.
    if (size > limit || sector > (limit - size) / SectorSize)
        return false;
    const quint64 offset = sector * SectorSize;
    quint64 done = 0;
    while (done < size) {
        // pread may return fewer bytes than asked, so the loop continues from what has arrived. A
        // signal only repeats the call; end of file counts as failure.
        const ssize_t n = ::pread(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += quint64(n);
    }
    return true;
}

// The device size in sectors: the block device's own, or for a regular
// file standing in for it, the file's size.
bool deviceSectors(VelaNode &node, quint64 &sectors)
{
    if (node.isSimulated()) {
        struct stat st;
        if (::fstat(node.fd(), &st) != 0)
            return false;
        // A partial last sector is dropped: 1000 bytes give 1 sector.
        sectors = quint64(st.st_size) / SectorSize;
        return true;
    }
    // BLKGETSIZE counts in units of 512 bytes, which matches SectorSize, and writes an unsigned
    // long.
    unsigned long size = 0;
    if (node.requestData(BLKGETSIZE, &size) < 0)
        return false;
    sectors = size;
    return true;
}

} // namespace

int loadCustPack(const char *name, char *buffer, int size)
{
    if (!name || !buffer || size < 0)
        return -3;
    VelaNode device(QString::fromLatin1(StorageNode), O_RDONLY);
    quint64 sectors = 0;
    // A device shorter than the header distance is refused here, since the unsigned subtraction
    // below would wrap.
    if (!device.isOpen() || !deviceSectors(device, sectors) || sectors < HeaderFromEnd)
        return -2;
    const quint64 header = sectors - HeaderFromEnd;
    unsigned char sector[SectorSize];
    if (!readAt(device.fd(), header, sector, SectorSize))
        return -2;
    if (std::memcmp(sector, "CUSTPACK", 8) != 0 || std::memcmp(sector + 8, "0.02", 4) != 0)
        return -1;

    const quint64 first = le32(sector + 32);
    const quint64 count = le32(sector + 36);
    // split is the 1-based number of the first half-length entry. A stored 0 becomes count + 1, so
    // every entry has full length; a stored 1 makes them all half length.
    const quint64 split = le32(sector + 40) ? le32(sector + 40) : count + 1;
    const quint64 full = le32(sector + 44);
    const quint64 half = full / 2;
    if (count == 0)
        return -3;
    // Entries of no length would all lie on one sector: a damaged area.
    if (full == 0 || (half == 0 && split <= count))
        return -1;

    // Every entry takes at least one sector: no more of them can lie
    // between the first one and the end of the device. Sector numbers are
    // 64-bit with checked arithmetic.
    if (first >= sectors - header)
        return -3;
    const quint64 start = header + first;
    const quint64 visits = qMin(count, sectors - start);
    const size_t nameLength = std::strlen(name);
    // Entries lie back to back, so a position follows from the index alone. With full 100 and
    // split 3, entries 0 and 1 start at 0 and 100 sectors from start, entry 2 at 200 and entry 3,
    // after a half entry of 50, at 250.
    for (quint64 i = 0; i < visits; ++i) {
        quint64 at = 0, run = 0, tail = 0;
        quint64 length;
        bool overflow;
        if (i < split - 1) {
            overflow = __builtin_mul_overflow(i, full, &run) || __builtin_add_overflow(start, run, &at);
            length = full;
        } else {
            overflow = __builtin_mul_overflow(split - 1, full, &run)
                    || __builtin_mul_overflow(i - (split - 1), half, &tail)
                    || __builtin_add_overflow(start, run, &at) || __builtin_add_overflow(at, tail, &at);
            length = half;
        }
        if (overflow)
            return -3;
        // An entry past the end of the device is as good as none.
        if (at >= sectors)
            return -3;
        if (!readAt(device.fd(), quint64(at), sector, SectorSize))
            return -3;
        // A sector without the entry mark ends the whole search, so later entries are not tried.
        if (std::memcmp(sector, "PACK", 4) != 0 || std::memcmp(sector + 4, "0.02", 4) != 0)
            return -3;
        const char *entryName = reinterpret_cast<const char *>(sector + 24);
        // The name field is 36 bytes and ends where the data begin. A result of 36 means it has no
        // terminator, and such an entry is passed over.
        const size_t entryNameLength = qstrnlen(entryName, 36);
        if (entryNameLength == 36 || entryNameLength != nameLength
            || std::memcmp(entryName, name, nameLength) != 0)
            continue;

        // The first entry of that name decides.
        const quint64 dataLength = le32(sector + 20);
        // The entry must fit both the caller's buffer and its own slot. A full picture of 240118
        // bytes needs 240186 with the overhead, so its slot must have at least 470 sectors.
        if (dataLength > quint64(size) || EntryOverhead + dataLength > length * SectorSize) {
            qWarning("loadCustPack: %s: length %llu does not fit", name, (unsigned long long)dataLength);
            return -1;
        }
        QByteArray entry(int(EntryOverhead + dataLength), Qt::Uninitialized);
        auto *bytes = reinterpret_cast<unsigned char *>(entry.data());
        // The entry is read again from its first sector, because the search loaded only 512 bytes
        // of it.
        if (!readAt(device.fd(), quint64(at), bytes, quint64(entry.size())))
            return -1;
        const unsigned char *data = bytes + EntryDataOffset;
        if (std::memcmp(data + dataLength + 4, "TAIL", 4) != 0
            || crc32Of(data, dataLength) != le32(data + dataLength))
            return -1;
        // The buffer is first written here, so every failure above leaves it as the caller passed
        // it.
        std::memcpy(buffer, data, size_t(dataLength));
        std::memset(buffer + dataLength, 0, size_t(quint64(size) - dataLength));
        return 0;
    }
    return -3;
}

VelaScreenSaver::VelaScreenSaver(QWidget *parent)
    : QWidget(parent, Qt::WindowFlags())
{
    qDebug("VelaScreenSaver begin");
}

void VelaScreenSaver::setKind(int k)
{
    // Only the value is stored; no repaint is requested here, and the same holds for the rotation.
    kind = k;
}

void VelaScreenSaver::setRotation(int r)
{
    rotation = r;
}

void VelaScreenSaver::drawPicture(QPainter &painter, const char *entry, const QString &builtIn)
{
    QByteArray buffer(PictureBufferSize, '\0');
    if (loadCustPack(entry, buffer.data(), buffer.size()) == 0) {
        qDebug("Load PowerOff img from Pack\n");
        QImage picture;
        // The reader does not report the data length, so the decoder gets the whole buffer with
        // its cleared tail.
        if (picture.loadFromData(reinterpret_cast<const uchar *>(buffer.constData()), buffer.size())) {
            painter.drawImage(0, 0, picture);
            return;
        }
        qWarning("VelaScreenSaver: %s is not a picture", entry);
    }
    painter.drawPixmap(0, 0, QPixmap(builtIn));
}

void VelaScreenSaver::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setBackgroundMode(Qt::OpaqueMode);
    int w = Vela::screenWidth();
    int h = Vela::screenHeight();
    if (w <= 0 || h <= 0) {
        w = width();
        h = height();
    }
    // The fill comes before the painter is turned, so it uses unrotated coordinates. It is also
    // all that kind White shows, as that kind has no case below.
    painter.fillRect(0, 0, w, h, Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(16);
    painter.setFont(font);

    // The origin moves to the corner where the turned picture begins. In an 800 x 600 widget,
    // rotation 1 maps picture point (0, 0) to (800, 0) and (600, 800) to (0, 600); rotation 3 maps
    // them to (0, 600) and (800, 0).
    if (rotation == 1) {
        painter.translate(width(), 0);
        painter.rotate(90);
    } else if (rotation == 3) {
        painter.translate(0, height());
        painter.rotate(270);
    }

    switch (kind) {
    case Cover:
        drawPicture(painter, "BookCover.bmp", QStringLiteral(":/Vela/cover"));
        break;
    case Sleep: {
        drawPicture(painter, "SystemSleep.bmp", QStringLiteral(":/Vela/sleep"));
        // In opaque mode the text is drawn on this light grey instead of directly on the picture.
        const QBrush band(QColor(248, 248, 248), Qt::SolidPattern);
        painter.setBackground(band);
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.drawText(QRect(0, 200, 600, 50), Qt::AlignCenter,
                         QCoreApplication::translate("VelaPowerSaver", "Slide the Power switch to resume."));
        break;
    }
    case Recharge: {
        painter.drawPixmap(0, 0, QPixmap(QStringLiteral(":/Vela/white")));
        const QPixmap recharge(QStringLiteral(":/Vela/recharge"));
        QRect r = recharge.rect();
        // The turned painter has its axes exchanged, so the centre is too: in an 800 x 600 widget
        // it is (300, 400), which lands on (400, 300).
        r.moveCenter(rotation != 0 ? QPoint(height() / 2, width() / 2) : QPoint(width() / 2, height() / 2));
        painter.drawPixmap(r.topLeft(), recharge);
        break;
    }
    case PowerOff: {
        QSettings *settings = Vela::settings();
        // The stored count picks the picture before it is raised. At 0 or with no settings the
        // built-in connect picture is drawn; from 1 on the custom entry is tried, with black as
        // its fallback.
        const int count = settings ? settings->value(QStringLiteral("setting/poweroff_count"), 0).toInt() : 0;
        if (count <= 0)
            painter.drawPixmap(0, 0, QPixmap(QStringLiteral(":/Vela/res/P_Please connect to power_usb.png")));
        else
            drawPicture(painter, "PowerOff.bmp", QStringLiteral(":/Vela/black"));
        if (settings)
            settings->setValue(QStringLiteral("setting/poweroff_count"), count + 1);
        break;
    }
    default:
        break;
    }
    event->accept();
}
