// Facts read from the output of ordinary tools: the Wi-Fi link (every 30 s),
// the free space of the storage and the hardware address.
#include "device/vela.h"
#include "device/velahelper.h"
#include "device/velaprocess.h"
#include "device/velawifiidentity.h"

#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSettings>

namespace {

const int toolTimeLimit = 2000;   // ms a tool may run

const char keyConnecting[] = "setting/wifi/connecting";
const char keyWifiOn[] = "setting/wifi/wifion";

// Runs a tool without arguments; false when it did not start or did not
// end within the limit (it is killed then).
bool runTool(const QString &program, QByteArray *output)
{
    const VelaProcess::Result r = VelaProcess::run(program, QStringList(), toolTimeLimit);
    if (!r.started || !r.finished) {
        qDebug("qprocess operation timed out or if an error occurred");
        return false;
    }
    *output = r.output;
    return true;
}

// The tool's output as it may be logged: run as root, iwconfig prints the
// encryption key, which never goes to the log (the rest of its line goes).
QString loggable(const QByteArray &output)
{
    static const QRegularExpression key(QStringLiteral("(key\\s*:)(?!\\s*off\\b)[^\\n]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    return QString::fromLatin1(output).replace(key, QStringLiteral("\\1(hidden)"));
}

bool linkLost(const QByteArray &output)
{
    return output.contains("Disconnected") || output.contains("Not-Associated");
}

// Text cut out of the tool's output with the given characters removed.
QString cleaned(const QByteArray &bytes, const char *drop)
{
    QString text = QString::fromLatin1(bytes);
    for (const char *c = drop; *c; ++c)
        text.remove(QLatin1Char(*c));
    return text;
}

int antennaLevelFromDbm(int dbm)
{
    if (dbm >= -67)
        return 4;
    if (dbm >= -74)
        return 3;
    if (dbm >= -81)
        return 2;
    return 1;
}

} // namespace

void VelaHelper::pollWifiState()
{
    QSettings *s = Vela::settings();
    if (!s)
        return;
    const QString connecting = s->value(QLatin1String(keyConnecting)).toString();
    if (connecting.isEmpty() && !s->value(QLatin1String(keyWifiOn), false).toBool())
        return;

    QByteArray output;
    if (!runTool(QStringLiteral("/usr/local/sbin/iwconfig"), &output))
        return;
    qDebug("%s", qPrintable(loggable(output)));

    if (linkLost(output)) {
        qDebug("AP deauthenticated");
        // Straight to the receivers: the level kept by setAntennaLevel stays.
        if (!connecting.isEmpty())
            emit device.antennaLevelChanged(1);
        if (++wifi_lost_count >= 2) {
            emit device.antennaLevelChanged(0);
            s->setValue(QLatin1String(keyConnecting), QString());
            wifi_lost_count = 0;
        }
    } else {
        parseIwconfig(output);
        qDebug("connection exist");
        wifi_lost_count = 0;
    }
}

void VelaHelper::parseIwconfig(const QByteArray &output)
{
    QSettings *s = Vela::settings();
    if (!s || !s->value(QLatin1String(keyWifiOn), false).toBool())
        return;
    qDebug("%s", qPrintable(loggable(output)));

    static const QByteArray signalLabel("Link Signal level=");
    const int signalAt = output.indexOf(signalLabel);
    if (linkLost(output) || signalAt < 0) {
        Vela::setAntennaLevel(0);
        return;
    }
    const int dbmAt = output.indexOf(" dBm");
    qDebug("dBmIndex=%d", dbmAt);
    if (dbmAt < 0)
        return;
    const int valueAt = signalAt + signalLabel.size();
    const QByteArray value = dbmAt >= valueAt ? output.mid(valueAt, dbmAt - valueAt) : QByteArray();
    bool ok = false;
    int dbm = value.trimmed().toInt(&ok, 10);
    if (!ok)
        dbm = 0;   // not a number: counts as 0 dBm
    qDebug("dBm=%d", dbm);
    qDebug("before resetting myWifi->dbm=\"\"");
    qDebug("myWifi->dbm=\"%s\"", value.constData());
    const int level = antennaLevelFromDbm(dbm);
    qDebug("myWifi->antennaLevel=%d", level);
    Vela::setAntennaLevel(level);

    if (!s->value(QLatin1String(keyConnecting)).toString().isEmpty())
        return;

    // The network joined: its name and access point, for the Wi-Fi screens.
    QString essid;
    const int essidAt = output.indexOf("ESSID:");
    if (essidAt >= 0) {
        const int modeAt = output.indexOf("Mode:");
        qDebug("EndESSIDIndex=%d", modeAt);
        if (modeAt >= 0 && essidAt + 6 < modeAt) {
            essid = velaWifiIdentityNormal(QString::fromLatin1(output.mid(essidAt + 6, modeAt - essidAt - 6)));
            qDebug("essid=\"%s\"", qPrintable(essid));
        }
    }
    const int apAt = output.indexOf("Access Point: ");
    if (apAt >= 0) {
        const int rateAt = output.indexOf("Bit Rate:");
        qDebug("EndAccessPointIndex=%d", rateAt);
        if (rateAt >= 0 && apAt + 14 < rateAt) {
            const QString mac = cleaned(output.mid(apAt + 14, rateAt - apAt - 14), " \t\n");
            qDebug("mac=\"%s\"", qPrintable(mac));
            s->setValue(QLatin1String(keyConnecting), essid + QLatin1Char('*') + mac);
        }
    }
}

void VelaHelper::pollFreeMemory()
{
    qDebug("poll free ememory begin");
    free_internal = 0;
    free_card = 0;
    QByteArray output;
    if (!runTool(QStringLiteral("df"), &output))
        return;
    parseFreeSpace(output);
}

void VelaHelper::parseFreeSpace(const QByteArray &output)
{
    const QList<QByteArray> lines = output.split('\n');
    for (QByteArray line : lines) {
        const int nul = line.indexOf('\0');
        if (nul >= 0)
            line.truncate(nul);
        if (line.isEmpty())
            break;
        const QString text = QString::fromLatin1(line);
        qDebug("%s", qPrintable(text));
        // Name, size, used, available, use, mount point.
        const QStringList fields = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 4)
            continue;
        if (text.contains(QLatin1String("/mnt/mmc0p2")))
            free_internal = fields.at(3).toInt();
        else if (text.contains(QLatin1String("/mnt/mmc1p1")))
            free_card = fields.at(3).toInt();
    }
}

void Vela::saveMacAddress()
{
    QSettings *s = settings();
    if (!s)
        return;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const QString hw = i.hardwareAddress();
        if (hw.isEmpty())
            continue;
        s->setValue(QStringLiteral("setting/deviceinfo/mac"), hw);
        qDebug("get mac: \"%s\"", qPrintable(hw));
    }
}
