// The screen update interface the screens use: requested update modes,
// full-screen refresh and flush.
#include "device/vela.h"
#include "device/velahelper.h"

void Vela::setScreenUpdateMode(int mode, bool once)
{
    VelaHelper *h = VelaHelper::instance();
    if (h && !once)
        h->update_mode = mode;
}

int Vela::screenUpdateMode()
{
    VelaHelper *h = VelaHelper::instance();
    return h ? h->update_mode : -2;
}

void Vela::refreshScreen(int)
{
}

void Vela::flushScreen()
{
}
