#ifndef QSETTINGWIFIAPSTORAGE_H
#define QSETTINGWIFIAPSTORAGE_H

#include "services/wifi/wifiapinfo.h"

#include <QHash>
#include <QObject>
#include <QStringList>

// The remembered Wi-Fi networks: three lists of identities and two records
// per network in the settings file. The keys themselves live in a store
// of their own beside the settings file, readable by its owner only; the
// records keep an empty password field.
class QSettingWifiAPStorage : public QObject
{
    Q_OBJECT

public:
    // kind: 0 the networks seen, 1 those joined once, 2 hidden networks.
    void saveIPInfo(const WifiAPInfo &info, int kind);
    void saveSecurity(const WifiAPInfo &info, int kind);
    WifiAPInfo load(const QString &identity);
    bool isConnected(const QString &identity);
    // The identities of a list, in order (kind as above).
    static QStringList entries(int kind);
    // Replaces a list by these identities, in this order.
    static void setEntries(int kind, const QStringList &identities);

    // The key store: its file, and a network's key in it.
    static QString keyStorePath();
    static QString storedKey(const QString &identity);
    static bool storeKey(const QString &identity, const QString &key);

    // Record fields joined by ";" with ";" and "\" escaped, and back.
    static QString joinFields(const QStringList &fields);
    static QStringList splitFields(const QString &text);
    // A settings key path for an identity (its "/", "\" and "%" encoded).
    static QString keyFor(const QString &identity, const char *record);

    // Puts every network that has records or a key, but stands in no list
    // (a damaged settings file lost the lists), back into the lists it
    // can be told to belong to. Returns how many networks came back.
    // A network lost from the lists whose key survives was joined with
    // it: it goes back to the joined networks too.
    static int repairLists();

    // Writes the security record of a network the scan saw again from the
    // security the scan reports, when the record is missing or cut short
    // but the network's key is stored (the password field stays empty: the
    // key stays in the key store). Returns true when it did.
    static bool rebuildSecurity(const WifiAPInfo &scanned);
    // Whether a security record's text is one load() and the scan can use.
    static bool usableSecurity(const QString &record);

private:
    static void addToList(const QString &identity, int kind);
    static QHash<QString, QString> readKeys();
    static bool writeKeys(const QHash<QString, QString> &keys);
};

#endif
