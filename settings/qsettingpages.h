#ifndef QSETTINGPAGES_H
#define QSETTINGPAGES_H

// The settings pages the main window reaches directly.
#include "settings/qsettingadvancedsetting.h"
#include "settings/qsettingdeviceinfo.h"
#include "settings/qsettinglanguagelist.h"
#include "settings/qsettinglinkpc.h"
#include "settings/qsettinglist.h"

#endif
