#ifndef QWEBDOCACCESS_H
#define QWEBDOCACCESS_H

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>

// The network access of the web view. A local HTML document may reach only
// the files below one folder (the storage it was opened from); every other
// local file request, and every local file request of a page from the
// network, is refused.
class QWebDocAccess : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit QWebDocAccess(QObject *parent = nullptr);

    // The folder whose files pages may load; empty: none.
    void setRoot(const QString &folder);
    QString root() const { return m_root; }
    // Whether a request for the URL may go out.
    bool isAllowed(const QUrl &url) const;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    QString m_root;
};

// The answer to a refused request: fails with ContentAccessDenied.
class QWebDocDeniedReply : public QNetworkReply
{
    Q_OBJECT

public:
    QWebDocDeniedReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QObject *parent);

    void abort() override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private slots:
    void fail();
};

#endif
