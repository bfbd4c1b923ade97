// The custom-picture area at the end of the internal storage: its header
// sector and entries, as the screen-saver pictures read them.
#include "fuzzsupport.h"

#include "power/velascreensaver.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size < 1 || size > 64 * 1024)
        return 0;
    // A sparse storage of 20480 sectors; the input from the header sector
    // on (the first byte moves it up to 255 sectors nearer the end).
    const qint64 sectors = 20480;
    const qint64 header = sectors - 19904 + data[0];
    if (!FuzzSupport::writeFile(QStringLiteral("/dev/mmcblk0"), QByteArray()))   // its folder made
        return 0;
    QFile device(FuzzSupport::host(QStringLiteral("/dev/mmcblk0")));
    if (!device.open(QIODevice::ReadWrite | QIODevice::Truncate) || !device.resize(sectors * 512)
        || !device.seek(header * 512))
        return 0;
    device.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    device.close();
    static QByteArray buffer(VelaScreenSaver::PictureBufferSize, '\0');
    for (const char *name : {"BookCover.bmp", "SystemSleep.bmp", "PowerOff.bmp"})
        loadCustPack(name, buffer.data());
    return 0;
}
