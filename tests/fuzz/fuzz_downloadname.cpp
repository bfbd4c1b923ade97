// The file name of a download: a Content-Disposition header from the
// network, made into a name stored in the internal storage.
#include "fuzzsupport.h"

#include "browser/velawebdownload.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16 * 1024)
        return 0;
    const QByteArray header = FuzzSupport::bytes(data, size);
    const QString fromHeader = VelaWebDownload::dispositionName(header);
    for (const QString &name : {fromHeader, QString::fromUtf8(header)}) {
        const QString clean = VelaWebDownload::cleanName(name);
        VelaWebDownload::isStoredName(clean);
        if (clean.isEmpty())
            continue;
        // A stored name is one plain name: no folder, no climbing, no
        // hidden file, nothing unprintable, not too long.
        if (clean.contains(QLatin1Char('/')) || clean.contains(QLatin1Char('\\')) || clean.startsWith(QLatin1Char('.'))
            || clean.toUtf8().size() > VelaWebDownload::maxNameBytes)
            abort();
        for (const QChar c : clean)
            if (c.category() == QChar::Other_Control)
                abort();
    }
    return 0;
}
