#ifndef SIMULATEDLINK_H
#define SIMULATEDLINK_H

// The simulated device's Wi-Fi link as the browser's link check sees it:
// the text the fake iwconfig prints, and the address wlan0 holds.

#include "testroot.h"

#include <QFile>

inline bool setSimulatedLink(TestRoot &root, bool up)
{
    if (up) {
        return root.writeFile(QStringLiteral("/var/lib/sim/iwconfig.txt"),
                              "wlan0     IEEE 802.11bg  ESSID:\"net\"  Mode:Managed\n"
                              "          Access Point: 00:11:22:33:44:55   Bit Rate:54 Mb/s\n")
            && root.writeFile(QStringLiteral("/var/lib/sim/wlan0.addr"), "192.168.1.23\n");
    }
    QFile::remove(root.host(QStringLiteral("/var/lib/sim/wlan0.addr")));
    return root.writeFile(QStringLiteral("/var/lib/sim/iwconfig.txt"),
                          "wlan0     IEEE 802.11bg  ESSID:off/any  Mode:Managed\n"
                          "          Access Point: Not-Associated   Bit Rate:0 Mb/s\n");
}

#endif
