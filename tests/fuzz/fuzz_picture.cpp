// Pictures from the card: the bytes are read as a file of the image folder
// would be, through the image library's reader, once at the thumbnail size
// and once at the size the viewer shows it at on the 600 x 800 screen (the
// picture fitted to the screen, never enlarged), then zoomed as far as the
// viewer goes.
#include "fuzzsupport.h"

#include "image/picturereader.h"

#include <QBuffer>

namespace {

QImage readAt(QByteArray &bytes, const QSize &box, bool enlarge)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PictureReader reader(&buffer);
    if (!reader.canRead())
        return QImage();
    QSize size = reader.size();
    if (enlarge || size.width() > box.width() || size.height() > box.height())
        size.scale(box, Qt::KeepAspectRatio);
    return reader.read(size.expandedTo(QSize(1, 1)), Qt::SmoothTransformation);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = FuzzSupport::bytes(data, size);
    (void)readAt(bytes, QSize(130, 100), true);
    (void)readAt(bytes, QSize(600, 800), false);
    (void)readAt(bytes, QSize(4800, 6400), false);
    return 0;
}
