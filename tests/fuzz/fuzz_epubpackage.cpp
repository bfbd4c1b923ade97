// The EPUB package reader over any bytes: the ZIP directory through MuPDF's
// archive reader, the size bounds of entries and packages, the container,
// package file, navigation and spine, and the rebuilt copy of a package
// whose references do not resolve as written.
#include "fuzzsupport.h"

#include "docview/kit/epubpackage.h"
#include "docview/mupdf/mupdfcore.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    mk_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    mukit::ZipReader zip;
    const auto read = [&bytes](qint64 offset, int length) {
        if (offset < 0 || offset >= bytes.size() || length <= 0)
            return QByteArray();
        return bytes.mid(int(offset), length);
    };
    if (!zip.open(read, bytes.size()))
        return 0;
    QString what;
    if (!zip.sizesAllowed(&what))
        return 0;
    mukit::EpubPackage package;
    if (!mukit::readEpubPackage(zip, &package))
        return 0;
    if (!package.exact) {
        const QByteArray copy = mukit::rebuildEpub(zip, package);
        // The copy reads back as a package.
        mukit::ZipReader again;
        const auto readCopy = [&copy](qint64 offset, int length) {
            if (offset < 0 || offset >= copy.size() || length <= 0)
                return QByteArray();
            return copy.mid(int(offset), length);
        };
        if (!copy.isEmpty() && again.open(readCopy, copy.size())) {
            mukit::EpubPackage rebuilt;
            mukit::readEpubPackage(again, &rebuilt);
        }
    }
    return 0;
}
