#ifndef QSETTINGWIFI_H
#define QSETTINGWIFI_H

#include "services/wifi/wifiapinfo.h"
#include "services/wifi/wifiscan.h"

#include <QBasicTimer>
#include <QObject>
#include <QStringList>

// The Wi-Fi controller: switches the radio, scans, joins a network, sets up
// its address and checks the result two seconds later. Every Wi-Fi page has
// its own; the radio switches and the start-up reset are process-wide.
class QSettingWifi : public QObject
{
    Q_OBJECT

public:
    enum { MaxAps = 16 };
    // connectStatus(): 0 ok or nothing known, 1 not associated, 2 no address
    // by DHCP, 3 the network's static address values are not usable.
    enum Status { StatusOk = 0, StatusNotAssociated = 1, StatusNoDhcp = 2, StatusBadStatic = 3 };

    QSettingWifi();
    ~QSettingWifi() override;

    static void apInit();
    static int radioOn();
    static int radioOff();

    // Starts joining; 1 when the attempt runs (connectionOK or
    // connectionFail follows), 0 when it is refused (no signal): the card's
    // provisioning file names another network, or a WPA key is not
    // acceptable. For WPA the record's password becomes the derived key.
    int wifiConnect(WifiAPInfo &record);
    int connectStatus() const { return m_status; }
    void queryIPStatus(QString &ip, QString &mask, QString &gateway, QStringList &dns);
    // What the address query reads of each source: the address and mask in
    // the output of "ifconfig wlan0" (false when either is missing), the
    // default gateway in the output of "route -n" (empty when none), and
    // the name servers' addresses in /etc/resolv.conf.
    static bool parseIfconfig(const QByteArray &output, QString *ip, QString *mask);
    static QString parseRoute(const QByteArray &output);
    static QStringList parseResolv(const QByteArray &text);

    // Scan.
    void wifiScan();
    int apCount() const { return m_apCount; }
    WifiAPInfo apAt(int i) const;
    void clearAps();
    int parseCell(const WifiScanCell &cell, WifiAPInfo *record);
    void sortByLevel();

    // A WPA key as typed, saved or provisioned: a passphrase of 8 to 63
    // bytes of UTF-8 without control characters, or 64 hexadecimal digits.
    static bool acceptableWpaKey(const QString &key);
    // The pre-shared key (64 lower-case hex digits) of a network name's bytes
    // and a key; empty when the key is not acceptable.
    static QString wpaPsk(const QByteArray &name, const QString &key);
    // The bytes of a record's network name: as scanned, else UTF-8.
    static QByteArray nameBytes(const WifiAPInfo &record);
    // The supplicant's configuration written for a WPA network, its key
    // in it: "wpa-psk.conf" in the data folder.
    static QString supplicantConfigPath();
    // A strict dotted-quad IPv4 address.
    static bool isDottedQuad(const QString &text);
    // Reads the memory card's provisioning file ("connectInfo.txt"): 1 when
    // there is none, 2 when it names another network than record's, else 0,
    // the file's key then being record's password when it gives one.
    int readConnectInfo(WifiAPInfo &record);

    // Hooks the power layer installs, and the waits tests replace.
    using Hook = void (*)();
    static Hook radioOffListener;        // the radio went off
    static Hook radioOnListener;         // the radio came on
    static void (*screenBlockLevelHook)(int level);
    static void (*waitHook)(int ms);     // radio pauses and address checks
    static int checkDelayMs;             // from a join to its check
    static int checkLimitMs;             // limit of the association check's iwconfig

signals:
    void connectionOK();
    void connectionFail();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    int wpaConnect(const WifiAPInfo &record);
    bool checkAssociation();
    bool getIp(const QString &identity);
    int wifiDisconnect(const WifiAPInfo &record);
    void fail(const char *message);
    static void dropAssociation();

    WifiAPInfo m_scanned[MaxAps];
    WifiAPInfo m_sorted[MaxAps];
    int m_apCount = 0;
    QStringList m_seenNames;
    WifiAPInfo m_current;
    int m_retryCount = 0;
    QBasicTimer m_timer;
    int m_status = 0;
    bool m_refused = false;   // the attempt ends at its check without a program
};

// The interface "wlan0" has an address.
bool hasWlanAddress();
// Sleeps ms milliseconds.
void selectSleep(int ms);

#endif
