/*
 * Identities are compared by exact, case-sensitive equality after a filter drops double quotes and
 * four kinds of white space, so "My Net" and MyNet match.
 */
#include "device/velawifiidentity.h"

QString velaWifiIdentityNormal(const QString &identity)
{
    QString out;
    out.reserve(identity.size());
    for (const QChar c : identity) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QLatin1Char('"'))
            continue;
        out.append(c);
    }
    return out;
}

bool velaWifiSameIdentity(const QString &a, const QString &b)
{
    return velaWifiIdentityNormal(a) == velaWifiIdentityNormal(b);
}
