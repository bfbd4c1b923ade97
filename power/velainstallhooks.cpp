// Compiled into every program that links the power layer: plugs it into
// the layers below before main() runs.
#include "power/velapowerstate.h"

namespace {
struct InstallPowerHooks
{
    InstallPowerHooks() { velaInstallPowerHooks(); }
} installPowerHooks;
}
