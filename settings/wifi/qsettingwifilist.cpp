#include "settings/wifi/qsettingwifilist.h"
#include "widgets/velaformmanager.h"

QSettingWifiList::QSettingWifiList(QWidget *parent)
    : VelaForm(parent)
{
}

void QSettingWifiList::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("Wi-Fi"));
}

void QSettingWifiList::popSelf()
{
    if (formManager())
        formManager()->popForm(this);
}
