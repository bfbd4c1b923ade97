#include "browser/velawebpage.h"

#include <QNetworkRequest>

VelaWebPage::VelaWebPage(QObject *parent)
    : QWebPage(parent)
{
}

QString VelaWebPage::fixedUserAgent()
{
    return QStringLiteral("Mozilla/5.0(Linux;U;Android 2.1-update1;zh-tw)AppleWebKit/530.17"
                          "(KHTML,like Gecko)Version/4.0 Mobile Safari/530.17");
}

bool VelaWebPage::extension(Extension extension, const ExtensionOption *option, ExtensionReturn *output)
{
    // A link to a book or a file the engine does not show is handed to the
    // download, which stops the engine's own load ("interrupted by policy
    // change"). That is no failure to show: the linking page stays on the
    // screen instead of the engine's error page.
    if (extension == ErrorPageExtension && option) {
        const auto *error = static_cast<const ErrorPageExtensionOption *>(option);
        // WebKit's error code for a load interrupted by a policy change.
        const int frameLoadInterruptedByPolicyChange = 102;
        if (error->domain == WebKit && error->error == frameLoadInterruptedByPolicyChange)
            return false;
    }
    return QWebPage::extension(extension, option, output);
}

// An address whose encoded form ends in ".txt" (byte for byte: not ".TXT",
// not with a query or fragment after the name) is downloaded, not shown.
bool VelaWebPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                          NavigationType type)
{
    const QUrl url = request.url();
    if (url.toEncoded().endsWith(".txt")) {
        emit tryDownload(url);
        return false;
    }
    return QWebPage::acceptNavigationRequest(frame, request, type);
}

QString VelaWebPage::userAgentForUrl(const QUrl &) const
{
    return fixedUserAgent();
}
