// The output of the Wi-Fi tool as the link poll reads it.
#include "fuzzsupport.h"

#include "device/vela.h"
#include "device/velahelper.h"

#include <QSettings>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size > 64 * 1024)
        return 0;
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("setting/wifi/wifion"), true);
    s->setValue(QStringLiteral("setting/wifi/connecting"), QString());
    VelaHelper::instance()->parseIwconfig(FuzzSupport::bytes(data, size));
    VelaHelper::instance()->parseFreeSpace(FuzzSupport::bytes(data, size));
    return 0;
}
