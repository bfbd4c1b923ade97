// A damaged settings file: read at start with the keys the program reads
// first, written back and read again, and the folder lists looked up.
#include "fuzzsupport.h"

#include "device/vela.h"
#include "device/velahelper.h"
#include "device/velaini.h"

#include <QCoreApplication>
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
    const QString file = QStringLiteral("/home/settings/%1.ini").arg(QCoreApplication::applicationName());
    if (!FuzzSupport::writeFile(file, FuzzSupport::bytes(data, size)))
        return 0;
    QSettings settings(FuzzSupport::host(file), VelaIni::format());
    for (const QString &key : settings.allKeys())
        settings.value(key).toString();
    // Read, written and read again, the text no longer changes.
    QSettings::SettingsMap map;
    VelaIni::read(FuzzSupport::bytes(data, size), &map);
    QSettings::SettingsMap again;
    VelaIni::read(VelaIni::write(map), &again);
    const QByteArray text = VelaIni::write(again);
    QSettings::SettingsMap third;
    VelaIni::read(text, &third);
    if (VelaIni::write(third) != text)
        __builtin_trap();
    settings.value(QStringLiteral("setting/language"), QStringLiteral("en")).toString();
    settings.value(QStringLiteral("setting/op_mode/on")).toBool();
    settings.value(QStringLiteral("setting/screensaver/t_screensaver"), 600000).toInt();
    // The folder lists the program searches, given as outside text.
    const QString list = QString::fromUtf8(FuzzSupport::bytes(data, qMin<size_t>(size, 512)));
    Vela::findPath(list, QStringLiteral("velaapp.ini"), QStringLiteral("./"));
    return 0;
}
