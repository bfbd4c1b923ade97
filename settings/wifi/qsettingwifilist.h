#ifndef QSETTINGWIFILIST_H
#define QSETTINGWIFILIST_H

#include "widgets/velaform.h"

// The Wi-Fi list page.
class QSettingWifiList : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingWifiList(QWidget *parent = nullptr);
    void activateForm() override;

    // 1 when the page was opened over the browser.
    int overBrowser = 0;

signals:
    void apAuthenticated();

public slots:
    void popSelf();
};

#endif
