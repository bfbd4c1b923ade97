#ifndef QSETTINGWIFICONNECT_H
#define QSETTINGWIFICONNECT_H

#include "services/wifi/wifiapinfo.h"
#include "widgets/velaform.h"

#include <QPointer>

#include "settings/qsettingkeyboard.h"
class QSettingWifi;
class QSettingWifiAPStorage;

namespace Ui {
class QSettingWifiConnect;
}

// The page of one network: Auto Connect, DHCP or a static address, and
// Connect, Disconnect, Renew, Save, Delete (a saved hidden network) and
// Cancel. The joined network's page shows the live address values.
class QSettingWifiConnect : public VelaForm
{
    Q_OBJECT

public:
    // record: the list page's current record; it must outlive the page.
    explicit QSettingWifiConnect(WifiAPInfo *record, QWidget *parent = nullptr);
    ~QSettingWifiConnect() override;

    void activateForm() override;
    void setQueryIPStatus();

    bool isConnected() const { return m_connected; }
    bool isDhcp() const { return m_dhcp; }
    bool autoConnect() const { return m_autoConnect; }
    QSettingKeyBoard *entry() const { return m_keyboard; }
    QWidget *formWidget(const char *name) const;

    static int messageShown;   // ms a message stays; tests shorten it

signals:
    void wifiConnectOver();
    void deleteHidden();

public slots:
    void goConnect();
    void goDisconnect();
    void goDhcp();
    void goStatic();
    void goRenew();
    void goSave();
    void goCancel();
    void goDelete();
    void enable();
    void disable();
    void showKb();
    void showNkb();
    void returnPassword();
    void returnIP();
    void popform();
    void autoConnectClick();
    void ipClick();
    void maskClick();
    void routerClick();
    void dnsClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void store();
    void enterStatic();
    void setAddressWidgetsEnabled(bool on);
    void showWrong(const QString &text);
    QSettingKeyBoard *newEntry();

    Ui::QSettingWifiConnect *ui;
    WifiAPInfo *m_record;
    QSettingWifi *m_wifi = nullptr;
    QSettingWifiAPStorage *m_store = nullptr;
    QPointer<QSettingKeyBoard> m_keyboard;
    int m_field = 0;
    bool m_autoConnect = false;
    bool m_dhcp = false;
    bool m_connected = false;
};

#endif
