// The memory card's provisioning file for Wi-Fi (connectInfo.txt): lines
// "essid^NAME" and "key^KEY", read when a network is joined. Any content
// gives one of the three answers, and a key is taken only from a file that
// names the network.
#include "fuzzsupport.h"

#include "device/vela.h"
#include "services/wifi/qsettingwifi.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size > 256 * 1024)
        return 0;
    const QString path = QDir(Vela::mmcPath()).filePath(QStringLiteral("connectInfo.txt"));
    QDir().mkpath(Vela::mmcPath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(FuzzSupport::bytes(data, size));
    file.close();
    static QSettingWifi *wifi = new QSettingWifi;
    WifiAPInfo record;
    record.essid = WifiAPInfo::identity(QStringLiteral("Home"), QStringLiteral("00:11:22:33:44:55"));
    record.password = QStringLiteral("unchanged");
    const int answer = wifi->readConnectInfo(record);
    if (answer < 0 || answer > 2)
        std::abort();
    if (answer != 0 && record.password != QLatin1String("unchanged"))
        std::abort();
    if (record.password != QLatin1String("unchanged") && !FuzzSupport::bytes(data, size).contains("Home"))
        std::abort();
    return 0;
}
