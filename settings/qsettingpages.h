#ifndef QSETTINGPAGES_H
#define QSETTINGPAGES_H

#include "settings/qsettinglanguagelist.h"
#include "settings/qsettinglist.h"

class QWidget;

// The device-information page.
class QSettingDeviceInfo
{
public:
    static void setInitInfo();
};

// The USB link to a PC.
class QSettingLinkPc
{
public:
    static bool linkToPc(QWidget *parent);
    static bool getResult();
};

#endif
