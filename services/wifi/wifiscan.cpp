/*
 * Asks the wireless interface for nearby networks and turns the kernel's packed event stream into
 * a list of cells. The scan opens the wireless seam, checks the interface's range, triggers a scan
 * and polls for results, growing its buffer when they do not fit. The bytes then go to the stream
 * reader, where an address event opens a cell and the events after it fill that cell in. A
 * separate step flattens the cells into one bounded text. Delays and elapsed time go through two
 * replaceable function pointers, so the retry loop can run without real waiting.
 */
#include "services/wifi/wifiscan.h"
#include "device/velawireless.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <linux/wireless.h>

namespace {

void defaultWait(int ms)
{
    // Whole seconds and the rest in nanoseconds: 250 ms becomes 0 s and 250000000 ns.
    struct timespec left = { ms / 1000, long(ms % 1000) * 1000000L };
    // A signal only interrupts the wait; it goes on for the time left.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

qint64 defaultNow()
{
    // The clock starts at the first call, so a reading has meaning only as a difference from
    // another one.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

const int firstBufferSize = 4096;
const int largestBuffer = 0xffff;   // the request's length field
const int scanLimitMs = 15000;
const int textLimit = 2047;         // characters of the tagged text

QByteArray quality(const struct iw_quality &q, int maxQuality)
{
    // The statistics line as the wireless tools print it; the level text is
    // what follows its 13-character "Signal level=" label.
    QByteArray line;
    if (!(q.updated & IW_QUAL_QUAL_INVALID)) {
        line += maxQuality > 0 ? QByteArray("Quality=") + QByteArray::number(q.qual) + '/'
                                     + QByteArray::number(maxQuality) + "  "
                               : QByteArray("Quality:") + QByteArray::number(q.qual) + "  ";
    }
    // A level above the interface's largest quality cannot be a share of it, so it is read as dBm
    // even without the flag.
    const bool dbm = (q.updated & IW_QUAL_DBM) || (maxQuality > 0 && q.level > maxQuality);
    auto level = [dbm, maxQuality](quint8 v) {
        // The byte carries a signed level: 196 becomes 196 - 256 = -60 dBm, while values below 64
        // stay positive.
        if (dbm)
            return QByteArray::number(v >= 64 ? int(v) - 0x100 : int(v)) + " dBm";
        return QByteArray::number(v) + '/' + QByteArray::number(maxQuality);
    };
    if (!(q.updated & IW_QUAL_LEVEL_INVALID))
        line += "Signal level=" + level(q.level) + "  ";
    if (!(q.updated & IW_QUAL_NOISE_INVALID))
        line += "Noise level=" + level(q.noise);
    return line.size() > 13 ? line.mid(13) : QByteArray();
}

void readElements(const char *data, int size, WifiScanCell *cell)
{
    int pos = 0;
    // An element is an id byte, a length byte and that many bytes of data. One that runs past the
    // end stops the walk, and what was found before it stays.
    while (pos + 2 <= size) {
        const quint8 id = quint8(data[pos]);
        const int length = quint8(data[pos + 1]);
        const int total = length + 2;
        if (pos + total > size)
            break;
        const quint8 *e = reinterpret_cast<const quint8 *>(data + pos);
        // The size tests come first so that the bytes compared lie inside the element. A network
        // offering both kinds gets both flags.
        if (id == 48 && total >= 4)
            cell->wpa2 = true;
        else if (id == 221 && total >= 8 && e[2] == 0x00 && e[3] == 0x50 && e[4] == 0xf2 && e[5] == 1)
            cell->wpa = true;
        pos += total;
    }
}

// At 2016 characters an addition of 31 still fits and fills the text to 2047; from 2017 on nothing
// more is added.
void append(QByteArray *text, const QByteArray &addition)
{
    // An addition is made only while the text has room for it and 32 more
    // characters; the rest of the listing goes on without it.
    if (text->size() + 32 <= textLimit + 1 && text->size() + addition.size() <= textLimit)
        *text += addition;
}

} // namespace

namespace WifiScan {

// Both pointers are called without a null check, so a replacement must be a real function.
void (*waitMs)(int ms) = &defaultWait;
qint64 (*nowMs)() = &defaultNow;

QString modeName(int mode)
{
    static const char *const names[] = { "Auto", "Ad-Hoc", "Managed", "Master", "Repeater", "Secondary", "Monitor" };
    if (mode < 0 || mode > 6)
        return QStringLiteral("Unknown/bug");
    return QString::fromLatin1(names[mode]);
}

QVector<WifiScanCell> readStream(const QByteArray &stream, int maxQuality)
{
    QVector<WifiScanCell> cells;
    const char *base = stream.constData();
    const int size = stream.size();
    int pos = 0;
    while (pos + int(IW_EV_LCP_PK_LEN) <= size) {
        // Events are packed and may start at any offset, so the fields are copied out rather than
        // read through a cast pointer.
        quint16 len, cmd;
        std::memcpy(&len, base + pos, 2);
        std::memcpy(&cmd, base + pos + 2, 2);
        // A length below the header size would let the loop stand still (0) or step into the
        // middle of a header. Stopping here keeps the cells already read.
        if (len < IW_EV_LCP_PK_LEN || pos + len > size)
            break;
        const char *event = base + pos;
        // This may point past a short event, which is why the cases compare len with their own
        // minimum before reading.
        const char *value = event + IW_EV_LCP_LEN;
        // Fetched anew for each event, because appending a cell can move the vector's storage. It
        // is null until the first address event, and details arriving before that are dropped.
        WifiScanCell *cell = cells.isEmpty() ? nullptr : &cells.last();

        // A pointer-type event: its length and flags, then its data.
        auto point = [&](quint16 *flags, const char **data, int *dataLength) {
            if (len < IW_EV_POINT_LEN)
                return false;
            // The stated length is not relied on alone: if it says 40 but 20 bytes follow the
            // point header, 20 is used.
            quint16 length;
            std::memcpy(&length, event + IW_EV_LCP_LEN, 2);
            std::memcpy(flags, event + IW_EV_LCP_LEN + 2, 2);
            *data = event + IW_EV_POINT_LEN;
            *dataLength = qMin<int>(length, len - int(IW_EV_POINT_LEN));
            return true;
        };

        switch (cmd) {
        case SIOCGIWAP:
            if (len >= IW_EV_ADDR_LEN) {
                struct sockaddr address;
                std::memcpy(&address, value, sizeof address);
                WifiScanCell fresh;
                // Six hex pairs and five colons make 17 characters, plus the closing zero.
                char text[18];
                const quint8 *b = reinterpret_cast<const quint8 *>(address.sa_data);
                std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
                fresh.address = QByteArray(text);
                cells.append(fresh);
            }
            break;
        case SIOCGIWNAME:
            if (cell && len >= IW_EV_CHAR_LEN)
                cell->protocol = QByteArray(value, qstrnlen(value, IFNAMSIZ));
            break;
        case SIOCGIWESSID: {
            quint16 flags;
            const char *data;
            int n;
            // With flags of 0 the driver announces no name, and hasName stays false.
            if (cell && point(&flags, &data, &n) && flags != 0) {
                n = qMin(n, int(IW_ESSID_MAX_SIZE));
                cell->hasName = true;
                // The name ends at its first zero byte, so one made of zeros gives an empty name
                // with hasName set.
                cell->name = QByteArray(data, qstrnlen(data, uint(n)));
            }
            break;
        }
        case SIOCGIWMODE:
            if (cell && len >= IW_EV_UINT_LEN) {
                quint32 mode;
                std::memcpy(&mode, value, 4);
                cell->hasMode = true;
                // Limited before the cast so that a huge value cannot turn negative; modeName()
                // reports anything above 6 as unknown.
                cell->mode = int(qMin<quint32>(mode, 1000));
            }
            break;
        case IWEVQUAL:
            if (cell && len >= IW_EV_QUAL_LEN) {
                struct iw_quality q;
                std::memcpy(&q, value, sizeof q);
                cell->hasQuality = true;
                cell->signal = quality(q, maxQuality);
            }
            break;
        case SIOCGIWENCODE: {
            quint16 flags;
            const char *data;
            int n;
            if (cell && point(&flags, &data, &n)) {
                cell->hasKey = true;
                // Only the flags matter here; the key bytes are not read.
                cell->keyOn = !(flags & IW_ENCODE_DISABLED);
            }
            break;
        }
        case IWEVGENIE: {
            quint16 flags;
            const char *data;
            int n;
            if (cell && point(&flags, &data, &n))
                readElements(data, n, cell);
            break;
        }
        default:
            break;   // frequency, rates, extras and unknown events
        }
        pos += len;
    }
    return cells;
}

QString tagged(const QVector<WifiScanCell> &cells)
{
    QByteArray text;
    for (const WifiScanCell &c : cells) {
        append(&text, "[MAC]" + c.address);
        if (!c.protocol.isEmpty())
            append(&text, "[name]" + c.protocol);
        if (c.hasName)
            append(&text, "[essid]" + c.name);
        if (c.hasMode)
            append(&text, "[Mode]" + modeName(c.mode).toLatin1());
        if (c.hasQuality)
            append(&text, "[dbm]" + c.signal);
        if (c.hasKey)
            append(&text, c.keyOn ? QByteArray("[key]on") : QByteArray("[key]off"));
        if (c.wpa2)
            append(&text, "[IE]WPA2");
        if (c.wpa)
            append(&text, "[IE]WPA");
    }
    // Latin-1 maps one byte to one character, so the length limit holds and a name's raw bytes
    // survive unchanged.
    return QString::fromLatin1(text);
}

int scan(const QByteArray &interface, QVector<WifiScanCell> *cells)
{
    // Cleared first, so a failed scan leaves an empty list rather than the previous one.
    cells->clear();
    const char *name = interface.constData();
    VelaWirelessSeam *seam = VelaWireless::seam();
    int rc = seam->open();
    if (rc != 0) {
        std::fprintf(stderr, "socket: %s\n", std::strerror(rc));
        return -1;
    }
    // Closes the seam on every return from here on; a failed open has already returned above.
    struct Closer {
        VelaWirelessSeam *s;
        ~Closer() { s->close(); }
    } closer{ seam };

    int weVersion = 0, maxQuality = 0;
    // Must come before the results: the version decides whether the buffer may grow, and the
    // largest quality is needed to read signal levels.
    if (seam->range(interface, &weVersion, &maxQuality) != 0 || weVersion < 14) {
        std::fprintf(stderr, "%-8.16s  Interface doesn't support scanning.\n\n", name);
        return -1;
    }
    // Taken before the trigger, so the 15 seconds include the first wait.
    const qint64 start = nowMs();
    rc = seam->trigger(interface);
    if (rc != 0 && rc != EPERM) {
        std::fprintf(stderr, "%-8.16s  Interface doesn't support scanning : %s\n\n", name, std::strerror(rc));
        return -1;
    }
    // Without permission to start a scan, the results the driver still
    // holds are read at once.
    if (rc == 0)
        waitMs(250);

    QByteArray buffer;
    int room = firstBufferSize;
    for (;;) {
        buffer = QByteArray(room, '\0');
        int needed = 0;
        rc = seam->results(interface, &buffer, &needed);
        if (rc == E2BIG && weVersion > 16 && room < largestBuffer) {
            // Uses the size the driver asks for if it is larger, else doubles: 4096, 8192 and so
            // on up to 65535. The room grows on each pass, so this cannot loop forever; at the
            // largest size E2BIG becomes a failure.
            room = needed > room ? qMin(needed, largestBuffer) : qMin(room * 2, largestBuffer);
            continue;
        }
        // The results are not ready yet: ask again every 100 ms until the limit, after which the
        // message reports a timeout.
        if (rc == EAGAIN && nowMs() - start < scanLimitMs) {
            waitMs(100);
            continue;
        }
        if (rc != 0) {
            std::fprintf(stderr, "%-8.16s  Failed to read scan data : %s\n\n", name,
                         std::strerror(rc == EAGAIN ? ETIMEDOUT : rc));
            return -2;
        }
        break;
    }
    // The buffer was created non-empty, so it is empty here only if results() shortened it. No
    // networks counts as success.
    if (buffer.isEmpty()) {
        std::printf("%-8.16s  No scan results\n\n", name);
        return 0;
    }
    *cells = readStream(buffer, maxQuality);
    std::printf("%-8.16s  Scan completed :\n", name);
    int n = 0;
    for (const WifiScanCell &c : *cells) {
        std::printf("          Cell %02d - Address: %s\n", ++n, c.address.constData());
        if (c.hasMode)
            std::printf("                    Mode:%s\n", qPrintable(modeName(c.mode)));
        if (c.hasQuality)
            std::printf("                    dbm:%s\n", c.signal.constData());
        if (c.hasKey)
            std::printf("                    Encryption key:%s\n", c.keyOn ? "on" : "off");
    }
    std::fflush(stdout);
    return 0;
}

} // namespace WifiScan
