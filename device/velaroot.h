#ifndef VELAROOT_H
#define VELAROOT_H

#include <QString>

// Every absolute path of the device (device nodes, /proc, /sys, /tmp/mmi,
// /etc, /usr/local/..., /home/..., storage mount points) goes through
// VelaRoot::path. On the device VELA_ROOT is unset and paths stay as they
// are; on a PC the simulated device tree under VELA_ROOT stands in for the
// whole file system.
namespace VelaRoot {

// The device root ("" when unset). Read from the environment at each call,
// so tests can switch roots.
QString root();

// True when a device root is in force.
bool active();

// True in the PC build (the default): without a device root nothing of
// the machine the program runs on is acted on (no system program is run,
// the kernel's clock is left alone) and the program does not start. The
// device build (VELA_DEVICE_BUILD) acts on its own machine.
bool required();

// The file scripts/sim-root writes at the top of every simulated device
// tree; a root without it is no device tree.
extern const char markerFile[];

// Why the device root in force cannot stand for the device, or "" when it
// can: it resolves to the machine's own "/" (also "//", "/.", a link to
// "/"), or it lacks the marker file. Checked at start in the PC build.
QString unusableReason();

// devicePath made into a host path: an absolute path gets the root in
// front; a relative path is returned unchanged.
QString path(const QString &devicePath);

// The inverse of path(): a host path inside the root back to its device
// form ("/dev/adc"); a path outside the root is returned unchanged.
QString devicePath(const QString &hostPath);

} // namespace VelaRoot

#endif
