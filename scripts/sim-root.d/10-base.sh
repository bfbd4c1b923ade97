# Folders, settings and storage of the simulated device.
mkdir -p "$ROOT"/{tmp,etc,var/log,proc,sys/power,mnt/mmc} \
         "$ROOT"/home/{settings,books,data,audio,image} \
         "$ROOT"/usr/local/{bin,sbin} "$ROOT"/usr/local/astrel/res/.stardict/dic \
         "$ROOT"/bin "$ROOT"/sbin "$ROOT"/usr/bin "$ROOT"/usr/sbin
: > "$ROOT/var/log/programs.log"
# The mark of a simulated device tree: the program refuses a root without it.
printf 'A simulated device tree made by scripts/sim-root.\n' > "$ROOT/.vela-device-root"
cp "$SRC/resources/velaapp.default.ini" "$ROOT/etc/velaapp.default.ini"
# The settings file survives a second run of this script.
[ -f "$ROOT/home/settings/velaapp.ini" ] || cp "$SRC/resources/velaapp.default.ini" "$ROOT/home/settings/velaapp.ini"
[ -f "$ROOT/sys/power/state" ] || printf 'mem\n' > "$ROOT/sys/power/state"
printf 'major minor  #blocks  name\n\n 179        0    3872256 mmcblk0\n 179        1    3868160 mmcblk0p1\n' > "$ROOT/proc/partitions"

# System programs: they only log their arguments.
for prog in /bin/mount /bin/umount /sbin/reboot /bin/date /sbin/hwclock /bin/sync \
            /sbin/mkdosfs /usr/local/sbin/panelfw /usr/local/bin/chksdnod.sh; do
  fake_program "$prog"
done
