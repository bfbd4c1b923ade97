#ifndef VELANETWORKACCESSMANAGER_H
#define VELANETWORKACCESSMANAGER_H

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

// The browser page's network access manager: every request whose scheme is
// exactly "http" carries the header "ZkdeviceID" with the device code, read
// once when the manager is made. Other schemes go out unchanged.
class VelaNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit VelaNetworkAccessManager(QObject *parent = nullptr);
    ~VelaNetworkAccessManager() override;

    // The IPv4 address of a host name (the look-up program's answer), or
    // the name itself when it cannot be found.
    QString dnToIP(QString name);
    // url with its host replaced by the host's IPv4 address.
    void dnURLToIPURL(const QUrl &url, QUrl &result);
    // True when the URL holds no dotted IPv4 address.
    bool isDnURL(const QUrl &url);

    // The device code as it goes into the header: the stored bytes up to
    // the first line feed or zero byte, without control bytes.
    static QString deviceCodeText(const QByteArray &stored);
    // The first dotted address after "Name:" in the look-up program's
    // output; empty when there is none.
    static QString lookupAddress(const QByteArray &output);

    // The look-up program's limit, in ms.
    static int lookupLimit;

    QString m_deviceId;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;
};

#endif
