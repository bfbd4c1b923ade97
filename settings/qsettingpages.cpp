#include "settings/qsettingpages.h"
#include "widgets/velaformmanager.h"

#include <QCoreApplication>

namespace {
bool linkResult = false;
}

QSettingList::QSettingList(QWidget *parent)
    : VelaForm(parent)
{
}

void QSettingList::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("Settings"));
}

void QSettingLanguageList::languageChange()
{
    QCoreApplication::quit();
}

void QSettingDeviceInfo::setInitInfo()
{
}

bool QSettingLinkPc::linkToPc(QWidget *)
{
    linkResult = false;
    return linkResult;
}

bool QSettingLinkPc::getResult()
{
    return linkResult;
}
