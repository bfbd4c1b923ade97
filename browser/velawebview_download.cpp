// Downloads of the browser screen: a text file the page refuses to show, or
// content the web engine cannot show, is stored in the internal storage.
#include "browser/velawebview.h"
#include "browser/velawebdownload.h"
#include "device/velaprocess.h"
#include "power/velapowersaver.h"
#include "widgets/velainfodialog.h"
#include "widgets/velarefreshdialog.h"

#include "ui_velawebview.h"

#include <QDebug>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslError>
#include <QTimer>
#include <QWebPage>

namespace {

// The name server whose answer tells a missing host from a missing network.
const char nameServer[] = "8.8.8.8";
// Bytes moved from the reply to the file at a time.
const int chunkSize = 128;

} // namespace

void VelaWebView::unsupportedContentProcess(QNetworkReply *reply)
{
    if (!reply)
        return;
    // The engine hands the reply over: it is ours to stop and free. The
    // download fetches the address again.
    reply->disconnect(this);
    const auto release = [reply]() {
        reply->disconnect();
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    };

    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::HostNotFoundError) {
        if (pingServer(QString::fromLatin1(nameServer), 2000) == 2) {
            release();
            VelaInfoDialog dialog(this);
            dialog.showRequestTimeout();
            return;
        }
    } else if (error != QNetworkReply::NoError) {
        qDebug() << "other Error,error code = " << error;
    }

    mUseDispositionName = false;
    const QByteArray disposition("Content-Disposition");
    if (reply->hasRawHeader(disposition)) {
        mDispositionName = QString();
        mDispositionName = VelaWebDownload::dispositionName(reply->rawHeader(disposition));
        if (!mDispositionName.isEmpty()) {
            mDispositionRequest = reply->request();
            mUseDispositionName = true;
        }
    }
    const QUrl url = reply->url();
    release();
    download(url);
}

int VelaWebView::pingServer(QString host, int msec)
{
    // One answer is enough, and the program must end by itself without one.
    const QStringList arguments = {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                                   QStringLiteral("2"), host};
    qDebug() << "\"ping " + arguments.join(QLatin1Char(' ')) + "\"";
    if (mProcess->state() != QProcess::NotRunning) {
        mProcess->kill();
        mProcess->waitForFinished(1000);
    }
    if (VelaProcess::prepare(*mProcess, QStringLiteral("ping"), arguments)) {
        mProcess->start(QIODevice::ReadWrite);
        if (mProcess->waitForFinished(msec)) {
            mProcess->kill();
            qDebug() << "ping output = " << mProcess->readAll();
            qDebug() << "ping success!";
            return 1;
        }
    }
    qDebug() << "qprocess operation timed out or if an error occurred = " << mProcess->errorString();
    mProcess->kill();
    mProcess->waitForFinished(1000);
    return 2;
}

void VelaWebView::download(QUrl url)
{
    if (mDownloadDialog || mDownloadReply) {
        // One download at a time: the running one keeps its file.
        qDebug() << "VelaWebView::download, a download is under way; refused" << url.toString();
        mUseDispositionName = false;
        return;
    }
    QString name = QFileInfo(url.path()).fileName();
    if (mUseDispositionName)
        name = mDispositionName;
    name = VelaWebDownload::cleanName(name);
    if (!VelaWebDownload::isStoredName(name)) {
        mUseDispositionName = false;
        return;
    }
    mDownloadUrl = url;

    const QString target = VelaWebDownload::targetFolder() + QLatin1Char('/') + name;
    if (!VelaWebDownload::openTemporary(mDownloadFile, target)) {
        qWarning() << "VelaWebView::download, cannot write to" << VelaWebDownload::targetFolder();
        mUseDispositionName = false;
        return;
    }

    mDownloadDialog = new VelaRefreshDialog(tr("Download....."));
    mDownloadDialog->installEventFilter(this);
    mDownloadDialog->open();
    QTimer::singleShot(100, this, &VelaWebView::getFile);
}

void VelaWebView::getFile()
{
    // Nothing scheduled any more (ended by sleep), or already running.
    if (!mDownloadDialog || mDownloadReply || !mDownloadFile.isOpen())
        return;

    mSavedBlockLevel = VelaPowerSaver::screenBlockLevel();
    qDebug() << "OriginalBlockLevel=" << mSavedBlockLevel;
    VelaPowerSaver::changeScreenBlockLevel(3);

    QNetworkRequest request(mDownloadUrl);
    if (mUseDispositionName) {
        request = mDispositionRequest;
        mUseDispositionName = false;
    }
    // A download link often leads on to the file's real place; a redirect
    // to a less safe scheme is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    mDownloadReply = mUi->webview->page()->networkAccessManager()->get(request);
    connect(mDownloadReply, &QNetworkReply::finished, this, &VelaWebView::downloadComplete);
    connect(mDownloadReply, &QNetworkReply::readyRead, this, &VelaWebView::readData);
    connect(mDownloadReply, &QNetworkReply::errorOccurred, this,
            &VelaWebView::handleDownLoadError);
    // A server that stops sending ends the download after a while without
    // data; every piece that arrives starts the wait again.
    mStallTimer.setInterval(VelaWebDownload::stallTimeout());
    connect(mDownloadReply, &QNetworkReply::metaDataChanged, &mStallTimer, QOverload<>::of(&QTimer::start));
    mStallTimer.start();
}

bool VelaWebView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mDownloadDialog && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Back || key == Qt::Key_Escape) {
            qDebug() << "VelaWebView: download cancelled";
            handleDownLoadError(QNetworkReply::OperationCanceledError);
            return true;
        }
    }
    return VelaForm::eventFilter(watched, event);
}

void VelaWebView::tellDownloadFailed()
{
    QPointer<VelaWebView> self(this);
    auto *notice = new VelaInfoDialog(this);
    notice->showWarning(tr("Download failed."));
    if (self)
        delete notice;
}

void VelaWebView::readData()
{
    if (!mDownloadReply)
        return;
    if (mDownloadReply->bytesAvailable() > 0)
        mStallTimer.start();
    while (mDownloadReply->bytesAvailable() > 0) {
        const QByteArray piece = mDownloadReply->read(chunkSize);
        if (piece.isEmpty())
            break;
        if (!VelaWebDownload::write(mDownloadFile, piece)) {
            qWarning() << "VelaWebView::readData, write failed:" << mDownloadFile.errorString();
            handleDownLoadError(QNetworkReply::UnknownContentError);
            return;
        }
    }
}

void VelaWebView::downloadComplete()
{
    qDebug() << "VelaWebView::downloadComplete";
    if (mDownloadReply) {
        QNetworkReply *reply = mDownloadReply;
        if (reply->error() != QNetworkReply::NoError) {
            handleDownLoadError(reply->error());
            return;
        }
        // Only a successful answer is the file: the body of a redirect that
        // was not followed or of any other answer is a page about it.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
            qWarning() << "VelaWebView::downloadComplete, the answer is not the file: status" << status.toInt();
            handleDownLoadError(QNetworkReply::ProtocolUnknownError);
            return;
        }
        readData();
        if (!mDownloadReply)
            return;   // the write failed: ended already
        // A body shorter than announced is cut, whatever the connection said.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && !reply->hasRawHeader("Content-Encoding") && mDownloadFile.isOpen()) {
            mDownloadFile.flush();
            if (mDownloadFile.size() != length.toLongLong()) {
                qWarning() << "VelaWebView::downloadComplete, body cut short:" << mDownloadFile.size() << "of"
                           << length.toLongLong();
                handleDownLoadError(QNetworkReply::RemoteHostClosedError);
                return;
            }
        }
        mDownloadReply = nullptr;
        mStallTimer.stop();
        reply->disconnect(this);
        reply->deleteLater();

        const QString target = VelaWebDownload::finalPath(mDownloadFile);
        const bool stored = VelaWebDownload::store(mDownloadFile);
        if (stored)
            qDebug() << "VelaWebView::downloadComplete, stored" << target;
        else
            qWarning() << "VelaWebView::downloadComplete, could not store" << target << "; nothing kept";
        qDebug() << "Roll back to original blockLevel = " << mSavedBlockLevel;
        VelaPowerSaver::changeScreenBlockLevel(mSavedBlockLevel);
        emit closeDialog();
        if (!stored)
            tellDownloadFailed();
        return;
    }
    emit closeDialog();
}

void VelaWebView::handleDownLoadError(QNetworkReply::NetworkError code)
{
    qDebug() << "VelaWebView::downloadFail,close and delete downloaded file.";
    qDebug() << "Error Code = " << code;
    const bool running = mDownloadReply != nullptr;
    mStallTimer.stop();
    if (QNetworkReply *reply = mDownloadReply) {
        mDownloadReply = nullptr;
        reply->disconnect(this);
        // A reply that reported its own error is ending already.
        if (reply->isRunning() && reply->error() == QNetworkReply::NoError)
            reply->abort();
        reply->deleteLater();
    }
    if (!VelaWebDownload::finalPath(mDownloadFile).isEmpty()) {
        if (VelaWebDownload::discard(mDownloadFile))
            qDebug() << "delete downloaded file";
        else
            qDebug() << "delete downloaded file fail";
    }
    if (running) {
        qDebug() << "Roll back to original blockLevel = " << mSavedBlockLevel;
        VelaPowerSaver::changeScreenBlockLevel(mSavedBlockLevel);
    }
    const bool shown = mDownloadDialog != nullptr;
    emit closeDialog();
    // A cancel (Back, sleep, the screen closing) needs no word; any other
    // end without the file is told.
    if (shown && code != QNetworkReply::OperationCanceledError)
        tellDownloadFailed();
}

void VelaWebView::handleSleptLeave(bool state)
{
    qDebug() << "VelaWebView::handleSleptLeave,state = " << state;
    if (!state || !mDownloadDialog)
        return;
    qDebug() << "Close file";
    handleDownLoadError(QNetworkReply::OperationCanceledError);
}

void VelaWebView::errorListener(QNetworkReply *reply, QList<QSslError> errors)
{
    Q_UNUSED(reply)
    // The errors stay in force: the secure connection fails.
    qDebug() << "VelaWebView,receive ssl error";
    for (const QSslError &e : errors)
        qDebug() << "SSL Error Code = " << e.error();
}
