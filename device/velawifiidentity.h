#ifndef VELAWIFIIDENTITY_H
#define VELAWIFIIDENTITY_H

#include <QString>

// A Wi-Fi network's identity ("name*address") as the link poll and the
// Wi-Fi screens compare it: without blanks, tabs, line breaks and double
// quotes, which the link tool's output may add around the name.
QString velaWifiIdentityNormal(const QString &identity);

// Two identities name the same network.
bool velaWifiSameIdentity(const QString &a, const QString &b);

#endif
