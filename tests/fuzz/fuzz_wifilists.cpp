// A damaged settings file and key store at start: the file is loaded (its
// damage logged and kept aside), the remembered networks' lists are mended
// from the records and keys found, and every listed network is loaded.
// Input: the settings file, then, after a line "--keys--", the key store.
#include "fuzzsupport.h"

#include "device/vela.h"
#include "device/velahelper.h"
#include "services/wifi/qsettingwifiapstorage.h"

#include <QCoreApplication>
#include <QFile>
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
    const int split = input.indexOf("\n--keys--\n");
    const QString base = QStringLiteral("/home/settings/") + QCoreApplication::applicationName();
    VelaHelper *h = VelaHelper::instance();
    delete h->settings;
    h->settings = nullptr;
    QFile::remove(FuzzSupport::host(base + QStringLiteral(".ini.bak")));
    if (!FuzzSupport::writeFile(base + QStringLiteral(".ini"), split < 0 ? input : input.left(split))
        || !FuzzSupport::writeFile(base + QStringLiteral(".keys"), split < 0 ? QByteArray() : input.mid(split + 10)))
        return 0;
    QSettings *s = Vela::settings();
    if (!s)
        return 0;
    QSettingWifiAPStorage::repairLists();
    // Mended once, nothing is left to mend.
    if (QSettingWifiAPStorage::repairLists() != 0)
        __builtin_trap();
    QSettingWifiAPStorage storage;
    for (int kind = 0; kind < 3; ++kind) {
        for (const QString &identity : QSettingWifiAPStorage::entries(kind))
            storage.load(identity);
    }
    return 0;
}
