#ifndef QSETTINGWIFIHIDDEN_H
#define QSETTINGWIFIHIDDEN_H

#include "services/wifi/wifiapinfo.h"
#include "widgets/velaform.h"

#include <QBasicTimer>
#include <QPointer>
#include <memory>

#include "settings/qsettingkeyboard.h"
class QSettingWifi;
class QSettingWifiAPStorage;

namespace Ui {
class QSettingWifiHidden;
}

// The page that adds a network which does not announce its name: name,
// authentication, encryption and password, then Save joins it with a
// controller of the page's own and, once joined, remembers it as a hidden
// network.
class QSettingWifiHidden : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingWifiHidden(QWidget *parent = nullptr);
    ~QSettingWifiHidden() override;

    void activateForm() override;

    int authentication() const { return m_auth; }
    int encryption() const { return m_encr; }
    const WifiAPInfo *record() const { return m_record.get(); }
    QSettingWifi *controller() const { return m_wifi; }
    QSettingKeyBoard *entry() const { return m_keyboard; }
    bool attemptRunning() const { return m_attempt; }
    QWidget *formWidget(const char *name) const;

    // The waits (ms); tests shorten them.
    static int startDelay;
    static int messageShown;

signals:
    void addHiddenNetwork(const QString &essid);

public slots:
    void clickLeftAuth();
    void clickRightAuth();
    void clickLeftEncr();
    void clickRightEncr();
    void save();
    void cancel();
    void enable();
    void disable();
    void showNameKb();
    void showPasswordKb();
    void returnName();
    void returnPassword();
    void popform();
    void connectSuccess();
    void connectFail();

protected:
    void timerEvent(QTimerEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void startConnect();
    void showAuthentication();
    void showEntry(bool password);
    void abandonAttempt();
    void showWrong(const QString &text);

    Ui::QSettingWifiHidden *ui;
    int m_auth = 0;
    int m_encr = 0;
    QPointer<QSettingKeyBoard> m_keyboard;
    QSettingWifiAPStorage *m_store;
    QSettingWifi *m_wifi;
    std::unique_ptr<WifiAPInfo> m_record;
    QString m_password;
    QBasicTimer m_startTimer;
    bool m_attempt = false;
};

#endif
