// What the device-information page reads: the storage holding the device
// code (its size and the bytes at the code's place), the touch panel's
// answer to the version request, the three version files, and the
// information items of the settings file, which the version files fill at
// the first start.
//
// Input: one byte choosing the storage's size (some too small for the code's
// area, some not a whole number of sectors), then parts separated by 0x1e:
// the bytes at the code's place, the touch node's answer lines, the
// boot-loader, kernel and system version files, and the items (separated by
// 0x1f; the first one is the saved network address).
#include "fuzzsupport.h"

#include "device/vela.h"
#include "device/veladevicecode.h"
#include "services/wifi/qsettingwifi.h"
#include "settings/qsettingdeviceinfo.h"

#include <QSettings>

#include <cstring>

namespace {

const char Separator = '\x1e';
const char ItemSeparator = '\x1f';

QByteArray storageImage(uint8_t choice, const QByteArray &area)
{
    const int sectors = 40 + (choice & 0x3f);   // 40 to 103: below and above the area's 50
    QByteArray image(sectors * 512, '\0');
    const int at = (sectors - 50) * 512 + 921;
    if (at >= 0 && at < image.size())
        image.replace(at, qMin(area.size(), image.size() - at), area.left(image.size() - at));
    // A stand-in file that is not a whole number of sectors.
    if (choice & 0x40)
        image.chop(choice & 0x80 ? 511 : 1);
    return image;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    // The radio is never switched here: no pauses between its programs.
    QSettingWifi::waitHook = [](int) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size < 1 || size > 16 * 1024)
        return 0;
    const QList<QByteArray> parts = FuzzSupport::bytes(data + 1, size - 1).split(Separator);
    const auto part = [&parts](int i) { return i < parts.size() ? parts.at(i) : QByteArray(); };

    if (!FuzzSupport::writeFile(QStringLiteral("/dev/mmcblk0"), storageImage(data[0], part(0)))
        || !FuzzSupport::writeFile(QStringLiteral("/dev/panelfw"), QByteArray())
        || !FuzzSupport::writeFile(QStringLiteral("/dev/panelfw.ioctl"), part(1))
        || !FuzzSupport::writeFile(QStringLiteral("/proc/odm_uboot_version"), part(2))
        || !FuzzSupport::writeFile(QStringLiteral("/proc/odm_kernel_version"), part(3))
        || !FuzzSupport::writeFile(QStringLiteral("/etc/rootfs.rev"), part(4)))
        return 0;

    char code[24];
    std::memset(code, '#', sizeof code);
    GetDeviceCode(code);
    if (std::memchr(code, '\0', sizeof code) == nullptr)
        __builtin_trap();   // the code must always end inside the buffer
    unsigned char touch = 0;
    GetTouchVersion(&touch);

    QSettings *s = Vela::settings();
    s->remove(QStringLiteral("setting/deviceinfo"));
    // The radio counts as on: an unset address is looked up without
    // switching it.
    s->setValue(QStringLiteral("setting/wifi/power_on"), true);
    const QList<QByteArray> items = part(5).split(ItemSeparator);
    s->setValue(QStringLiteral("setting/deviceinfo/mac"), QString::fromUtf8(items.first()));
    s->setValue(QStringLiteral("setting/deviceinfo/infonum"), QString::fromUtf8(part(6).left(12)));
    for (int i = 1; i < items.size() && i <= 8; ++i)
        s->setValue(QStringLiteral("setting/deviceinfo/item%1").arg(i), QString::fromUtf8(items.at(i)));

    QSettingDeviceInfo::setInitInfo();
    {
        QSettingDeviceInfo page;
        page.lines();
    }
    s->remove(QStringLiteral("setting/deviceinfo"));
    FuzzSupport::writeFile(QStringLiteral("/dev/panelfw.log"), QByteArray());
    return 0;
}
