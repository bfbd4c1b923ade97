// The screen update interface: requested update modes, full-screen
// refresh, ghost control, flush, waiting for the panel, panel power-off and
// panel information. Everything runs on the GUI thread.
#include "device/vela.h"
#include "device/velahelper.h"
#include "drivers/velascreen.h"

#include <QThread>

namespace {

void sleepMs(int ms)
{
    QThread::msleep(ulong(ms));
}

// Asks the panel until it is ready, sleeping between the questions, at
// most the given number of sleeps.
void waitWhileBusy(int sleeps, int ms)
{
    // activeScreen is tested again before each question. Running out of sleeps is not reported, so
    // callers continue even if the panel is still busy.
    for (int i = 0; i < sleeps && activeScreen && activeScreen->isPanelBusy(); ++i)
        velaScreenSleep(ms);
}

bool panelAvailable()
{
    return activeScreen && activeScreenFd != -1;
}

} // namespace

void (*velaScreenSleep)(int ms) = sleepMs;

int VelaScreen_SetUpdateMode(int mode, int once)
{
    // Mode 5 is split in two: the stored -3 makes processPanel skip the comparison and use mode 0,
    // and the flag makes updatePanel send 3 instead, once. The caller gets -3 back, not 5.
    if (mode == 5) {
        mode3Pending = 1;
        mode = -3;
    }
    if (once)
        oneShotUpdateMode = mode;
    else
        defaultUpdateMode = mode;
    return mode;
}

void VelaScreen_Refresh(int value)
{
    if (!activeScreen) {
        qDebug("VelaScreen_Refresh: dev is not available");
        return;
    }
    // Values other than 0, 1 and -1 are ignored.
    if (value == 0 || value == 1) {
        ghostControl = value;
    } else if (value == -1) {
        // Only schedules the refresh. With comparison off, the whole screen is sent even where no
        // pixel changed.
        oneShotUpdateMode = -3;
        activeScreen->setDirty(activeScreen->geometry());
    }
}

void VelaScreen_Flush()
{
    if (!activeScreen) {
        qDebug("VelaScreen_Flush: dev is not available");
        return;
    }
    // Pixels not yet composed are missing from the shadow, so composing must come before the
    // update.
    activeScreen->composeNow();
    activeScreen->updatePanel();
}

void VelaScreen_FlushWait()
{
    if (!panelAvailable()) {
        qDebug("VelaScreen_Wait: dev is not available");
        return;
    }
    activeScreen->composeNow();
    activeScreen->updatePanel();
    // Waits at most 10 x 500 ms, 5 seconds.
    waitWhileBusy(10, 500);
}

void VelaScreen_Wait()
{
    if (!panelAvailable()) {
        qDebug("VelaScreen_Wait: dev is not available");
        return;
    }
    // Waits at most 15 x 500 ms, 7.5 seconds.
    waitWhileBusy(15, 500);
}

void VelaScreen_PowerOff()
{
    if (!panelAvailable()) {
        qDebug("VelaScreen_PowerOff: dev is not available");
        return;
    }
    // After at most one second the power-off request goes out, even if the panel is still busy.
    waitWhileBusy(4, 250);
    if (activeScreen->framebuffer().request(VELA_PANEL_POWER_OFF, 0UL) < 0)
        qDebug("VelaScreen_PowerOff failed");
}

void VelaScreen_GetInfo(int values[4])
{
    // Cleared first, so the caller reads zeros when the panel is unavailable.
    for (int i = 0; i < 4; ++i)
        values[i] = 0;
    if (!panelAvailable()) {
        qDebug("VelaScreen_GetInfo: dev is not available");
        return;
    }
    for (int i = 0; i < 4; ++i) {
        quint16 value = 0;
        // One failed request zeroes its own value; the others are still read.
        if (activeScreen->framebuffer().request(VELA_PANEL_INFO + unsigned(i), &value, sizeof value) < 0)
            value = 0;
        values[i] = value;
    }
}

void VelaScreen_PreDisplay()
{
    if (!panelAvailable()) {
        qDebug("VelaScreen_PreDisplay: dev is not available");
        return;
    }
    activeScreen->framebuffer().request(VELA_PANEL_PRE_DISPLAY, 0UL);
}

void VelaScreen_Command0E()
{
    if (!panelAvailable()) {
        qDebug("VelaScreen_Command0E: dev is not available");
        return;
    }
    activeScreen->framebuffer().request(VELA_PANEL_COMMAND_0E, 0UL);
}
