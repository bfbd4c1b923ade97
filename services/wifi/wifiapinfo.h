#ifndef WIFIAPINFO_H
#define WIFIAPINFO_H

#include <QByteArray>
#include <QString>

// One Wi-Fi network as the scan, the pages and the controller pass it on.
// essid holds the network's identity: its name, "*", then the access
// point's address.
struct WifiAPInfo
{
    QString essid;
    QString mode;
    QString key;           // "on" encrypted, "off" open
    QString ie;            // "WPA2", "WPA" or empty (WEP when key is "on")
    QString password;
    QString dbm;
    QString encryption;
    int antennaLevel = 3;
    bool dhcp = true;
    QString ip;
    QString mask;
    QString router;
    QString dns;
    bool autoConnect = true;
    // The name as the air carried it (bytes, not decoded).
    QByteArray essidBytes;

    // The identity of a network and its name back from an identity.
    static QString identity(const QString &name, const QString &address)
    {
        return name + QLatin1Char('*') + address;
    }
    static QString nameOf(const QString &identity)
    {
        const int star = identity.lastIndexOf(QLatin1Char('*'));
        return star < 0 ? identity : identity.left(star);
    }
};

#endif
