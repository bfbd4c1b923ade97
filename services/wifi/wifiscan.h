#ifndef WIFISCAN_H
#define WIFISCAN_H

#include <QByteArray>
#include <QString>
#include <QVector>

// One access point found by a scan, as the wireless events described it.
struct WifiScanCell
{
    QByteArray address;       // "00:1A:2B:3C:4D:5E"
    QByteArray protocol;      // the driver's protocol name, when it gave one
    bool hasName = false;     // a network name was announced
    QByteArray name;          // its bytes as the air carried them (at most 32)
    bool hasMode = false;
    int mode = 0;
    bool hasQuality = false;
    QByteArray signal;        // "-60 dBm  " (the level text, noise after it)
    bool hasKey = false;
    bool keyOn = false;
    bool wpa = false;         // a WPA vendor element
    bool wpa2 = false;        // an RSN element
};

// The scan built into the program: the steps on the wireless interface
// (range, trigger, results with their retries) and a reader of the event
// stream the kernel writes.
namespace WifiScan {

// Waits and the clock the steps use; tests put their own in.
extern void (*waitMs)(int ms);
extern qint64 (*nowMs)();

// Scans the interface and reads the cells found. 0 done (cells may be
// empty), -1 the interface cannot scan or the request failed, -2 the
// results could not be read. Messages go to standard error as the tool's.
int scan(const QByteArray &interface, QVector<WifiScanCell> *cells);

// The cells of a stream of wireless events (the layout of the host's
// <linux/wireless.h>). maxQuality: the interface's largest link quality.
QVector<WifiScanCell> readStream(const QByteArray &stream, int maxQuality = 0);

// The mode's name ("Managed", ...; "Unknown/bug" for a number out of range).
QString modeName(int mode);

// The cells as one tagged text of at most 2047 characters, for the log.
QString tagged(const QVector<WifiScanCell> &cells);

} // namespace WifiScan

#endif
