# The power layer: the internal storage's raw device (a sparse file whose
# size stands in for the block device's; no custom-picture area, so the
# built-in pictures show), the suspend state file, and the module tool the
# suspend runs. The hardware clock and the converter answer from
# 20-device.sh; reboot and panelfw are fakes of 10-base.sh.
mkdir -p "$ROOT/dev" "$ROOT/sys/power"
[ -e "$ROOT/dev/mmcblk0" ] || truncate -s 64M "$ROOT/dev/mmcblk0"
[ -f "$ROOT/sys/power/state" ] || : > "$ROOT/sys/power/state"
fake_program /sbin/rmmod
