#ifndef VELASERVICEHOOKS_H
#define VELASERVICEHOOKS_H

// Plugs the services into the hooks of the widgets below them; every program
// that links the services does this when it starts.
void velaInstallServiceHooks();

#endif
