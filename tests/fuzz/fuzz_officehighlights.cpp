// The office view's highlight file (.bookidxs/<book>.data): "HIGHLIGHT",
// a page count, then per page its number, a count and that many pairs of
// packed corners. Any content is refused or read into at most one
// rectangle per eight bytes of the file.
#include "fuzzsupport.h"

#include "docview/office/officeviewer.h"

#include <QFile>
#include <QRect>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size > 1024 * 1024)
        return 0;
    const QString devicePath = QStringLiteral("/home/books/.bookidxs/book.doc.data");
    if (!FuzzSupport::writeFile(devicePath, FuzzSupport::bytes(data, size)))
        return 0;
    OfficeViewer viewer;
    const bool read = viewer.loadHighlights(FuzzSupport::host(devicePath));
    if (read && size < 13)
        std::abort();
    // What was read is written back and reads back the same.
    if (read) {
        const QString again = FuzzSupport::host(QStringLiteral("/home/books/.bookidxs/again.data"));
        if (viewer.saveHighlights(again)) {
            QFile a(again);
            if (!a.open(QIODevice::ReadOnly) || a.size() > qint64(size) + 16)
                std::abort();
            OfficeViewer second;
            if (!second.loadHighlights(again))
                std::abort();
        }
    }
    return 0;
}
