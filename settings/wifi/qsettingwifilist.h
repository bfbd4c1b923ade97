#ifndef QSETTINGWIFILIST_H
#define QSETTINGWIFILIST_H

#include "services/wifi/qsettingwifiapstorage.h"
#include "services/wifi/wifiapinfo.h"
#include "widgets/velaform.h"

#include <QBasicTimer>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>

#include "settings/qsettingkeyboard.h"
class QSettingWifi;
class QSettingWifiDelegate;
class QStandardItemModel;

namespace Ui {
class QSettingWifiList;
}

// The Wi-Fi page: switches the radio, lists the networks a scan finds
// (as many whole rows a page as the list shows, eight at most), joins one by a tap (asking for the
// password of a secured one), drops the joined one by a tap on its row,
// opens a network's own page and the hidden-network page, and rejoins a
// remembered network by itself when switched on while none is joined.
class QSettingWifiList : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingWifiList(QWidget *parent = nullptr);
    ~QSettingWifiList() override;

    void activateForm() override;
    void deactivateForm() override;

    // One scanned network as the list keeps it.
    struct Row
    {
        QString identity;
        QString key;
        int level = 0;
    };
    const QList<Row> &rows() const { return m_rows; }
    int currentPage() const { return m_page; }
    int rowsPerPage() const { return m_rowsPerPage; }
    int pageCount() const;
    int networkCount() const { return m_count; }
    WifiAPInfo *currentRecord() { return &m_current; }
    QStandardItemModel *model() const { return m_model; }
    QSettingWifiDelegate *delegate() const { return m_delegate; }
    QSettingWifi *controller() const { return m_wifi; }
    QSettingKeyBoard *passwordPrompt() const { return m_keyboard; }
    QWidget *formWidget(const char *name) const;

    // 1 when the page was opened over the browser.
    int overBrowser = 0;

    // The page's waits (ms); tests shorten them.
    struct Periods
    {
        int refresh = 500;
        int refreshSoon = 200;
        int message = 200;
        int connectDelay = 2000;
        int powerSaver = 5000;
        int powerSwitch = 500;
        int messageShown = 3000;
        int batteryWarning = 5000;
    };
    static Periods periods;

signals:
    void recoverTitle();
    void setScrollBar(int top, int diff, int max);
    void apAuthenticated();
    void setPage(int start, int count);

public slots:
    void timerRefresh();
    void refresh();
    void connectSuccess();
    void connectFail();
    void connectWaiting();
    void hiddenConnectSuccess(const QString &identity);
    void apDeauthenticated(int level);
    void popSelf();
    void wifiRadioOff(bool on);
    void settingItemSelect(const QModelIndex &index, bool setup);
    void hidden();
    void wifiOn();
    void wifiOff();
    void popform();
    void sleepHandle(bool on);
    void returnPassword();
    void closeKb();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void startConnect();
    void showPasswordKb();
    void showPage(int status, const QString &selector);
    void showPosition();
    void setRows(const QList<Row> &rows, int firstStatusFor, int status);
    void setMessageRow(const QString &text);
    void showMessage(const QString &text, int kind);
    void endAttempt();
    bool batteryTooLow();
    void connectControls();
    void disconnectControls();
    QString connecting() const;

    Ui::QSettingWifiList *ui;
    QStandardItemModel *m_model;
    QSettingWifiDelegate *m_delegate;
    QSettingWifi *m_wifi;
    WifiAPInfo m_current;
    QSettingWifiAPStorage *m_store = nullptr;
    int m_count = 0;
    QBasicTimer m_refreshTimer;
    QBasicTimer m_messageTimer;
    QBasicTimer m_connectTimer;
    QBasicTimer m_powerSaverTimer;
    bool m_controlsPending = false;
    QBasicTimer m_powerSwitchTimer;
    int m_page = 1;
    int m_rowsPerPage = 8;
    int m_status = 0;
    QList<Row> m_rows;
    bool m_autoConnect = false;
    QPointer<QSettingKeyBoard> m_keyboard;
    QString m_message;
    int m_messageKind = 0;
    bool m_attempt = false;     // a join started here has not ended yet
};

#endif
