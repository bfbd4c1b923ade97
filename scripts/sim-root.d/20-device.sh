# Device nodes of the command bus and the pollers, the tools whose output
# they read, and the command fifo's folder.
#
# The nodes answer like a device on battery: no charger, level 3 at
# 3900 mV, 75 % left, no headphone, held upright, woken by a key; the
# hardware clock reads 2012-01-01 12:00:00. Requests to switch things
# (wake-up mode, alarm) succeed. Change an answer by editing <node>.ioctl;
# append lines for further requests rather than rewriting the file.
mkdir -p "$ROOT/tmp" "$ROOT/var/lib/sim"

node /dev/adc $'80045302 2\n80045307 0\n8004530a 0\n80045315 3 3900\n80045317 15\n40045303 0\n40045320 0\n5305 0\n'
node /dev/audio_cmd $'2 0\n7 0\n'
node /dev/s3c_wifi_cmd $'3 0\n'
node /dev/rtc0 $'80247009 0 0 12 1 0 112 0 0 0\n4024700a 0\n4028700f 0\n7001 0\n7002 0\n'

# The wireless tool and df print the text kept in var/lib/sim, so the
# simulated link and free space can be changed without touching them.
[ -f "$ROOT/var/lib/sim/iwconfig.txt" ] || cat > "$ROOT/var/lib/sim/iwconfig.txt" <<'OUT'
wlan0     IEEE 802.11bg  ESSID:off/any  Mode:Managed
          Access Point: Not-Associated   Bit Rate:0 Mb/s
OUT
[ -f "$ROOT/var/lib/sim/df.txt" ] || cat > "$ROOT/var/lib/sim/df.txt" <<'OUT'
Filesystem           1K-blocks      Used Available Use% Mounted on
/dev/root               126976     98304     28672  77% /
tmpfs                    30720        12     30708   0% /tmp
/dev/mmcblk0p2         3481600    512000   2969600  15% /mnt/mmc0p2
/dev/mmcblk1p1         7757824   1048576   6709248  14% /mnt/mmc1p1
OUT
fake_program /usr/local/sbin/iwconfig 'cat "$ROOT/var/lib/sim/iwconfig.txt"'
fake_program /bin/df 'cat "$ROOT/var/lib/sim/df.txt"'
