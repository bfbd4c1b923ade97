#ifndef VELAWEBPAGE_H
#define VELAWEBPAGE_H

#include <QUrl>
#include <QWebPage>

// The page of the browser's web view. It names itself with the browser's
// fixed user-agent string, and it hands a navigation to a text file to the
// browser as a download instead of showing it.
class VelaWebPage : public QWebPage
{
    Q_OBJECT

public:
    explicit VelaWebPage(QObject *parent = nullptr);

    bool extension(Extension extension, const ExtensionOption *option = nullptr,
                   ExtensionReturn *output = nullptr) override;

    static QString fixedUserAgent();

signals:
    void tryDownload(const QUrl &url);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                 NavigationType type) override;
    QString userAgentForUrl(const QUrl &url) const override;
};

#endif
