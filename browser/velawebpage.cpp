#include "browser/velawebpage.h"

VelaWebPage::VelaWebPage(QObject *parent)
    : QWebPage(parent)
{
}

bool VelaWebPage::extension(Extension extension, const ExtensionOption *option, ExtensionReturn *output)
{
    return QWebPage::extension(extension, option, output);
}

QString VelaWebPage::fixedUserAgent()
{
    return QString();
}

bool VelaWebPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
{
    return QWebPage::acceptNavigationRequest(frame, request, type);
}

QString VelaWebPage::userAgentForUrl(const QUrl &url) const
{
    return QWebPage::userAgentForUrl(url);
}
