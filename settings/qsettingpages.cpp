/*
 * Answers each PC link request with false without asking; setInitInfo does nothing.
 */
#include "settings/qsettingpages.h"

#include <QWidget>

namespace {
bool linkResult = false;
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
