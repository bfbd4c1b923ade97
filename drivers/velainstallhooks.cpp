// Compiled into every program that links the drivers: plugs the drivers
// into the device services below them before main() runs.
#include "drivers/velawindowserver.h"

namespace {
struct InstallDriverHooks
{
    InstallDriverHooks() { VelaWindowServer::installHooks(); }
} installDriverHooks;
}
