#ifndef VELAWEBVIEW_H
#define VELAWEBVIEW_H

#include "widgets/velaform.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QProcess;
class QSettingKeyBoard;
class VelaConfirmDialog;
class VelaInputDialog;
class VelaRefreshDialog;
class VelaWebFavo;

namespace Ui {
class VelaWebView;
}

// The input context of the browser's web view: a plain object of the screen
// that web-form text entry works through.
class QWebInputContext : public QObject
{
    Q_OBJECT

public:
    explicit QWebInputContext(QObject *parent = nullptr);
    ~QWebInputContext() override;
};

// The full-screen web browser: a button bar (home, back, forward, reload,
// stop, zoom in, zoom out, favourites), the add-favourite button and the
// URL line, the web view and, right of and below it, the screen's own
// scroll frames. "setting/wifi/WebViewExist" is true exactly while one
// exists.
//
// Each activation checks the link (the wireless tool and the device's
// addresses): online, the page gets a network access manager that adds the
// device code to plain-HTTP requests and the start page is loaded; offline,
// m_netStatus is 1 and nothing is loaded.
class VelaWebView : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaWebView(QWidget *parent = nullptr);
    ~VelaWebView() override;

    void activateForm() override;
    void deactivateForm() override;

    // Where the link check finds the device's interface addresses: the
    // device's own interfaces, or under a device root the simulated tree's
    // (/var/lib/sim/<interface>.addr, beside the loopback address).
    static QStringList interfaceAddresses();

    // The limit of the wireless tool's run, in ms.
    static int linkCheckLimit;

    // The wireless tool's output reports a link.
    static bool linkReported(const QByteArray &toolOutput);
    // The start address of the card's provisioning file (lines of fields
    // separated by "^"): the second field of the first line whose first
    // field begins with "url", when it is an http or https address; else
    // a null string.
    static QString startAddress(QIODevice &file);

signals:
    void closeDialog();
    void updateList();

public slots:
    void processUrl();
    void showKeyboard();
    void handleOKPressed(QString sResult);
    void handleCancel();
    virtual void handleSleptLeave(bool state);
    void download(QUrl url);
    void doWheel(bool bVertical, int nDis);
    void showfavo();
    void addtofavo();

protected slots:
    void adjustLocation();
    void changeLocation();
    void adjustTitle();
    void adjustKeyboard(int rotate);
    void setProgress(int p);
    void errorListener(QNetworkReply *reply, QList<QSslError> errors);
    void recoverTitle();
    void handleKey(int key, QString label);
    void handleSelectionChange();
    void unsupportedContentProcess(QNetworkReply *reply);
    void downloadComplete();
    void getFile();
    void readData();
    void prepareCloseDialog();
    void handleVScrollBarValueChanged(int nNewScrollValue);
    void handleHScrollBarValueChanged(int nNewScrollValue);
    void handleLoadStart();
    void updateBars(QSize sWebViewSize);
    void handleZoomIn();
    void handleZoomOut();
    void updateZoomBtnStates();
    void handleViewPressPos(QPoint pt);
    void handleViewReleasePos(QPoint pt);
    void showKeyBoardDialog();
    void closeKeyBoardDialog();
    void handleURLChanged(QUrl url);
    void handleScrollUpBtnPress();
    void handleScrollDownBtnPress();
    void handleScrollLeftBtnPress();
    void handleScrollRightBtnPress();
    void handleHomeBtnPress();
    void handleMyfavoPress(QString clickurl);
    void handleDownLoadError(QNetworkReply::NetworkError code);

protected:
    // Back on the download's pop-up cancels the download.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A notice that the download did not store its file.
    void tellDownloadFailed();
    // Start page and URL line.
    void updateStatus();
    void getSdData(QString &url);
    void setURLHint(QString url);
    QString getTranslatedURL(QString url);
    QString getHiddenPathURL(QString url);
    void updateHistoryButtons();
    // Downloads: 1 when "ping" of host ended within msec, 2 otherwise.
    int pingServer(QString host, int msec);
    // Loads an address as typed or stored (tolerant parsing; a text without
    // a scheme is a local path).
    void loadAddress(const QString &address);

    // Scroll frames.
    void initialWebViewBars();
    void hideWebViewBars();
    void resetBars();
    void layoutScrollFrames();
    void layoutHScrollFrame();
    void layoutVScrollFrame();

public:
    bool mHBarShown = false;
    bool mVBarShown = false;
    int mLastHScrollValue = 0;
    int mLastVScrollValue = 0;
    Ui::VelaWebView *mUi = nullptr;
    int mProgress = 0;
    // 0 connected, 1 not connected, 2 page not found.
    int m_netStatus = 0;
    QProcess *mProcess = nullptr;
    QSettingKeyBoard *mUrlKeyBoard = nullptr;
    QString mUrlHint;
    float mZoomFactor = 1.0f;
    QNetworkReply *mDownloadReply = nullptr;
    QFile mDownloadFile;
    QUrl mDownloadUrl;
    VelaRefreshDialog *mDownloadDialog = nullptr;
    // Runs while the download waits for data; its end fails the download.
    QTimer mStallTimer;
    VelaInputDialog *mInputDialog = nullptr;
    QString mSelectTexts;
    QWebInputContext *mInputContext = nullptr;
    bool mSelectWebEdit = false;
    QString mCurrentUrl;
    int mSavedBlockLevel = 0;
    int mScrollRefreshCount = 0;
    QString mHomePage;
    bool mBarsFrozen = true;
    bool mUseDispositionName = false;
    QNetworkRequest mDispositionRequest;
    QString mDispositionName;
    VelaWebFavo *m_webFavo = nullptr;
    QString mFavoDbPath;
    VelaConfirmDialog *mConfirmDialog = nullptr;
};

#endif
