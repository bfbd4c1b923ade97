/*
 * Adds the device code to plain http requests and offers helpers that swap a host name for its
 * address. The constructor reads and filters the code once, and createRequest then uses the stored
 * text for each request. The helpers stand apart from that path: dnURLToIPURL calls dnToIP, which
 * runs an external program and has lookupAddress read its output.
 */
#include "browser/velanetworkaccessmanager.h"

#include "device/veladevicecode.h"
#include "device/velaprocess.h"

#include <QNetworkRequest>
#include <QRegularExpression>

#include <cstring>

namespace {

const char HeaderName[] = "ZkdeviceID";
const char LookupProgram[] = "/usr/bin/nslookup";

const QRegularExpression &dottedAddress()
{
    // Checks the shape only, so parts above 255 match too, and it is not anchored, so it finds an
    // address inside longer text. Being static, it is compiled once.
    static const QRegularExpression re(
        QStringLiteral("([0-9]{1,3}[.][0-9]{1,3}[.][0-9]{1,3}[.][0-9]{1,3})"));
    return re;
}

} // namespace

// Shared by all managers; the default is 30 seconds.
int VelaNetworkAccessManager::lookupLimit = 30000;

VelaNetworkAccessManager::VelaNetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
    m_deviceId = QLatin1String("");
    char buffer[24];
    std::memset(buffer, 0, sizeof buffer);
    GetDeviceCode(buffer);
    // Together with the zeroed buffer this ensures an end mark for the QByteArray below, so at
    // most 23 bytes are read.
    buffer[23] = '\0';
    m_deviceId = deviceCodeText(QByteArray(buffer));
    // The code identifies the device: only whether there is one is logged.
    qDebug("device id %s", m_deviceId.isEmpty() ? "absent" : "present");
}

VelaNetworkAccessManager::~VelaNetworkAccessManager() = default;

QString VelaNetworkAccessManager::deviceCodeText(const QByteArray &stored)
{
    QByteArray code;
    for (char c : stored) {
        if (c == '\0' || c == '\n')
            break;
        // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test;
        // as uchar they are kept, and with them UTF-8 letters.
        const uchar u = uchar(c);
        if (u < 0x20 || u == 0x7f)
            continue;
        // The bytes A, B, tab, C, line feed, D give "ABC": the tab is skipped and the line feed
        // ends the code.
        code += c;
    }
    return QString::fromUtf8(code);
}

QNetworkReply *VelaNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                       QIODevice *outgoingData)
{
    // The request comes in const, so the header is set on a copy and the caller's object stays as
    // it was.
    QNetworkRequest copy(request);
    if (request.url().scheme() == QLatin1String("http")) {
        qDebug("Add device info to a http request");
        // Without a code no header goes out, also not one the page set.
        if (m_deviceId.isEmpty())
            copy.setRawHeader(HeaderName, QByteArray());
        else
            copy.setRawHeader(HeaderName, m_deviceId.toLatin1());
    }
    return QNetworkAccessManager::createRequest(op, copy, outgoingData);
}

QString VelaNetworkAccessManager::lookupAddress(const QByteArray &output)
{
    const QString text = QString::fromLocal8Bit(output);
    const int pos = text.indexOf(QLatin1String("Name:"));
    if (pos < 0)
        return QString();
    // Starts after the five characters of "Name:", so an address printed earlier, such as that of
    // the name server, is passed over.
    const QRegularExpressionMatch m = dottedAddress().match(text, pos + 5);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString VelaNetworkAccessManager::dnToIP(QString name)
{
    qDebug("dnToIP");
    // Every failure below returns the name unchanged, so the caller can use the answer without a
    // check. The call waits for the program.
    QString result = name;
    // The name is one argument after "--": never an option, never a shell
    // word.
    const VelaProcess::Result run =
        VelaProcess::run(QLatin1String(LookupProgram), {QStringLiteral("--"), name}, lookupLimit);
    if (!run.started) {
        qDebug(" error starting 'nslookup'");
        return result;
    }
    if (!run.finished) {
        qDebug("nslookup exited with error");
        return result;
    }
    // lookupAddress would come back empty here as well; the separate test only keeps the two cases
    // apart in the log.
    if (!run.output.contains("Name:")) {
        qDebug("No Name:");
        return result;
    }
    const QString address = lookupAddress(run.output);
    if (address.isEmpty()) {
        qDebug("No IP:");
        return result;
    }
    qDebug("Get IP SUccess!!");
    return address;
}

void VelaNetworkAccessManager::dnURLToIPURL(const QUrl &url, QUrl &result)
{
    const QString host = url.host();
    const QString text = QString::fromUtf8(url.toEncoded());
    // An empty host would be found at position 0 and the address put before the whole URL, hence
    // the forced -1. A host whose encoded form differs from host() may not be found either, and
    // the URL is then handed back as it was.
    const int pos = host.isEmpty() ? -1 : text.indexOf(host);
    if (pos < 0) {
        result = url;
        return;
    }
    // Only the host is exchanged; scheme, port and path stay. A host of 11 characters at position
    // 7 keeps the first 7 characters and those from 18 on.
    const QString changed = text.left(pos) + dnToIP(host) + text.mid(pos + host.size());
    result = QUrl::fromEncoded(changed.toUtf8(), QUrl::TolerantMode);
}

bool VelaNetworkAccessManager::isDnURL(const QUrl &url)
{
    qDebug("isDnURL");
    // Looks through the whole URL text, so a dotted address in the path or query also gives false.
    return !dottedAddress().match(url.toString()).hasMatch();
}
