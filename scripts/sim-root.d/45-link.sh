# Device information, firmware update, factory restore and the USB link:
# the version files, the device code in the environment area near the end
# of the internal storage, the touch panel's version and the nvram node,
# the mount table (kept by the fake mount and umount), the mass-storage
# tools and an empty card mount point.
mkdir -p "$ROOT/proc" "$ROOT/etc" "$ROOT/dev/misc" "$ROOT/mnt/mmc0p2" "$ROOT/mnt/mmc1p1"
printf 'U-Boot 2009.08-sim (Jan 01 2012 - 12:00:00)\n' > "$ROOT/proc/odm_uboot_version"
printf 'Linux version 2.6.35-sim (build@sim) (gcc version 4.4.1) #1 PREEMPT Sun Jan 1 12:00:00 CST 2012\n' \
  > "$ROOT/proc/odm_kernel_version"
[ -f "$ROOT/etc/rootfs.rev" ] || printf 'rootfs 1.0.0-sim\n' > "$ROOT/etc/rootfs.rev"

# The device code lies 921 bytes into the area 50 sectors before the end.
if [ -f "$ROOT/dev/mmcblk0" ]; then
  size=$(stat -c %s "$ROOT/dev/mmcblk0")
  offset=$(( (size / 512 - 50) * 512 + 921 ))
  printf 'SIMVELA0001\n' | dd of="$ROOT/dev/mmcblk0" bs=1 seek="$offset" conv=notrunc status=none
fi
node /dev/panelfw $'6 17\n'
node /dev/misc/astrel-nvram $'1 0\n'

# The mount table: the data partition is mounted at start.
[ -f "$ROOT/proc/mounts" ] || printf '/dev/mmcblk0p2 /mnt/mmc0p2 vfat rw,sync,noatime 0 0\n' > "$ROOT/proc/mounts"
fake_program /bin/mount '
dev=""; dir=""
while [ $# -gt 0 ]; do
  case "$1" in -t|-o) shift ;; -*) ;; *) if [ -z "$dev" ]; then dev=$1; else dir=$1; fi ;; esac
  shift
done
[ -n "$dir" ] || exit 0
tmp="$ROOT/proc/mounts.$$"
grep -v -F " $dir " "$ROOT/proc/mounts" > "$tmp" 2>/dev/null
printf "%s %s vfat rw,sync,noatime 0 0\n" "$dev" "$dir" >> "$tmp"
mv "$tmp" "$ROOT/proc/mounts"'
fake_program /bin/umount '
for a in "$@"; do
  case "$a" in -*) continue ;; esac
  tmp="$ROOT/proc/mounts.$$"
  awk -v t="$a" "\$1 != t && \$2 != t" "$ROOT/proc/mounts" > "$tmp" 2>/dev/null
  mv "$tmp" "$ROOT/proc/mounts"
done'
for prog in /usr/local/sbin/s3c_udc_cmd /usr/local/sbin/udevice_info /sbin/insmod; do
  fake_program "$prog"
done
