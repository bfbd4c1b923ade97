// The output of the system tools and files the Wi-Fi controller reads: the
// link poll's iwconfig and df, and the address query's "ifconfig wlan0",
// "route -n" and /etc/resolv.conf. Every reader gets the same bytes.
#include "fuzzsupport.h"

#include "device/vela.h"
#include "device/velahelper.h"
#include "services/wifi/qsettingwifi.h"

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
    const QByteArray input = FuzzSupport::bytes(data, size);
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("setting/wifi/wifion"), true);
    s->setValue(QStringLiteral("setting/wifi/connecting"), QString());
    VelaHelper::instance()->parseIwconfig(input);
    VelaHelper::instance()->parseFreeSpace(input);

    QString ip, mask;
    if (QSettingWifi::parseIfconfig(input, &ip, &mask) && (ip.count('.') != 3 || mask.count('.') != 3))
        __builtin_trap();
    const QString gateway = QSettingWifi::parseRoute(input);
    if (!gateway.isEmpty() && gateway.count('.') != 3)
        __builtin_trap();
    for (const QString &server : QSettingWifi::parseResolv(input)) {
        if (server.count('.') != 3)
            __builtin_trap();
    }
    return 0;
}
