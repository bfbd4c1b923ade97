// Downloads, unsupported content and the page's SSL errors.
#include "browser/velawebview.h"

void VelaWebView::download(QUrl url)
{
    Q_UNUSED(url);
}

void VelaWebView::getFile()
{
}

void VelaWebView::readData()
{
}

void VelaWebView::downloadComplete()
{
}

void VelaWebView::handleDownLoadError(QNetworkReply::NetworkError code)
{
    Q_UNUSED(code);
}

void VelaWebView::unsupportedContentProcess(QNetworkReply *reply)
{
    Q_UNUSED(reply);
}

void VelaWebView::errorListener(QNetworkReply *reply, QList<QSslError> errors)
{
    Q_UNUSED(reply);
    Q_UNUSED(errors);
}

void VelaWebView::handleSleptLeave(bool state)
{
    Q_UNUSED(state);
}
