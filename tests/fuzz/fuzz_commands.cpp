// The command fifo: bytes cut into reads of any size, the stream that joins
// them into whole tokens, and the tokens themselves.
#include "fuzzsupport.h"

#include "device/vela.h"
#include "device/velacommandstream.h"

#include <QRegularExpression>
#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

namespace {

// Tokens that would end the run or put the machine's own device to sleep
// are left out; everything else runs as the program would run it.
bool harmless(const QString &token)
{
    static const QStringList skipped = {"<quit", "<sleep", "<opmode", "<usb", "<ready.umount", "<refresh"};
    for (const QString &s : skipped) {
        if (token.startsWith(s))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size < 1 || size > 64 * 1024)
        return 0;
    // The first byte sets the size of the reads.
    const int piece = 1 + data[0];
    VelaCommandStream stream;
    QString text;
    for (size_t at = 1; at < size; at += size_t(piece)) {
        const int n = int(qMin<size_t>(size_t(piece), size - at));
        const QByteArray complete = stream.feed(reinterpret_cast<const char *>(data + at), n);
        if (stream.pending().size() > VelaCommandStream::MaxPending + 1)
            __builtin_trap();   // the buffer must stay bounded
        text += QString::fromUtf8(complete);
    }
    static const QRegularExpression token(QStringLiteral("(<[^>]+>)"));
    QRegularExpressionMatchIterator it = token.globalMatch(text);
    while (it.hasNext()) {
        const QString t = it.next().captured(1);
        if (harmless(t))
            Vela::runCommand(t);
    }
    return 0;
}
