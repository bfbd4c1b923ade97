// Compiled into every program that links the services: plugs them into the
// widgets below before main() runs.
#include "services/velaservicehooks.h"

namespace {
struct InstallServiceHooks
{
    InstallServiceHooks() { velaInstallServiceHooks(); }
} installServiceHooks;
}
