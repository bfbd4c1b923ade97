// Placeholder bodies of the power layer, so that the command bus, the
// pollers and the screens can call it before it is complete.
#include "device/velapowermanager.h"
#include "device/velapowersaver.h"
#include "device/velapowerstate.h"

#include <QWidget>

namespace {
// Not an owning pointer: it is null until a manager is constructed and again once the registered
// one is destroyed, so users of instance() must allow for null.
VelaPowerManager *managerInstance = nullptr;
}

VelaPowerManager::VelaPowerManager(VelaPowerSaver *s) : saver(s) { managerInstance = this; }
// The comparison matters if two managers ever overlap: when A is built and then B, B is the
// registered one, and destroying A must not clear B's entry.
VelaPowerManager::~VelaPowerManager() { if (managerInstance == this) managerInstance = nullptr; }
VelaPowerManager *VelaPowerManager::instance() { return managerInstance; }
void VelaPowerManager::enterOpMode() {}
void VelaPowerManager::leaveOPMode() {}
bool VelaPowerManager::isOpModeAllowed() { return false; }
// Goes through isOpModeAllowed(), so the two give the same answer.
bool VelaPowerManager::updateOpModeAllowed() { return isOpModeAllowed(); }
void VelaPowerManager::applyScreenSaver() {}
// Writes the process-wide flag, not a member, so the setting outlives the manager and needs no
// instance. GUI thread only, as for the other flags there.
void VelaPowerManager::enablePM() { opModeAllowed = true; }
void VelaPowerManager::disablePM() { opModeAllowed = false; }
void VelaPowerManager::suspendPM() {}
void VelaPowerManager::resumePM() {}
void VelaPowerManager::pushPM() {}
void VelaPowerManager::popPM() {}
void VelaPowerManager::setOpModeEnabled(bool on) { opModeEnabled = on; }
void VelaPowerManager::delayOpMode(int) {}
void VelaPowerManager::setOPModeTimer(int) {}
void VelaPowerManager::setRtcAlarm(int) {}
void VelaPowerManager::disableRtcAlarm() {}
void VelaPowerManager::rollbackFromEnterOPMode() {}
void VelaPowerManager::rollbackFromEnterSleepMode() {}
void VelaPowerManager::scheduleInputReplay() {}
bool VelaPowerManager::isWakeKeyPending() { return false; }
// VelaPowerManager::checkPowerLow: with the pollers (device/velapollers.cpp).
void VelaPowerManager::handleChargeChanged(bool) {}
// The base class returns false, which lets the watched object receive its event; returning true
// here would swallow it.
bool VelaPowerManager::eventFilter(QObject *o, QEvent *e) { return QObject::eventFilter(o, e); }
void VelaPowerManager::timerEvent(QTimerEvent *e) { QObject::timerEvent(e); }

VelaPowerSaver::VelaPowerSaver(QWidget *w) : mainWindow(w) {}
VelaPowerSaver::~VelaPowerSaver() {}
void VelaPowerSaver::restore() {}
bool VelaPowerSaver::save(int) { return true; }
void VelaPowerSaver::changeScreen(int k) { kind = k; }
void VelaPowerSaver::enterWhiteScreen() {}
void VelaPowerSaver::handlePowerButton(bool) {}
void VelaPowerSaver::preSleep() {}
void VelaPowerSaver::handleSleepLeave() {}
void VelaPowerSaver::handleChargerState(bool) {}
void VelaPowerSaver::fitScreen(int rot) { rotation = rot; }
bool VelaPowerSaver::isSaverScreenShown() const { return pictureShown; }
bool VelaPowerSaver::isScreenSaverVisible() const { return false; }
void VelaPowerSaver::sleep(int) {}
void VelaPowerSaver::shutdown() {}
void VelaPowerSaver::powerOff() {}
// The leading :: is needed because inside the class the plain name finds the member function
// screenBlockLevel(), which hides the global integer. The level replaces the whole mask, it is not
// merged in: 3 (1 + 2) followed by 4 leaves only the power key blocked.
void VelaPowerSaver::changeScreenBlockLevel(int level) { ::screenBlockLevel = level; }
int VelaPowerSaver::screenBlockLevel() { return ::screenBlockLevel; }
void VelaPowerSaver::applySettings() {}
void VelaPowerSaver::freeWifiCheck() { wifiCheckFree = true; }
void VelaPowerSaver::blockWifiCheck() { wifiCheckFree = false; }
void VelaPowerSaver::setCheckToPoweroffState(bool) {}
// The values exclude each other and are not bits to combine: sleeping while powering off gives 4,
// not 6.
int VelaPowerSaver::getPowerSaverState() { return velaPowerSaverState(); }
bool VelaPowerSaver::isSleeping() { return powerSaverSleeping; }
bool VelaPowerSaver::isPoweringOff() { return powerSaverPoweringOff; }
int VelaPowerSaver::screenSaverInterval() { return 600; }
void VelaPowerSaver::timerEvent(QTimerEvent *e) { QObject::timerEvent(e); }
bool VelaPowerSaver::eventFilter(QObject *o, QEvent *e) { return QObject::eventFilter(o, e); }
