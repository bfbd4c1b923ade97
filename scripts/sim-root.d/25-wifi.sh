# Wi-Fi of the simulated device: the supplicant templates, a sample scan
# (/var/lib/sim/wlan0.scan, with the table of names and access points in
# wlan0.aps) and fake wireless tools that act on var/lib/sim only:
# - iwconfig with "essid NAME" associates with NAME's access point (none for
#   "ThisIsAFakeAP"); without arguments it prints the link in iwconfig.txt;
# - wpa_supplicant associates with the network its configuration names;
# - udhcpc and "ifconfig wlan0 ADDRESS ..." give wlan0 an address (wlan0.addr);
#   "ifconfig wlan0" and "route -n" print busybox-style output;
# - "wpa_cli terminate" ends the supplicant and with it the association;
# - s3c_wifi_cmd, insmod, rmmod and killall only log.
cp "$SRC/resources/wpa-psk.conf" "$SRC/resources/wpa-psk-hidden.conf" "$ROOT/etc/"
gen="${BUILD_DIR:-$SRC/build}/tools/velawifiscangen"
if [ -x "$gen" ] && [ ! -f "$ROOT/var/lib/sim/wlan0.scan" ]; then
  "$gen" "$ROOT/var/lib/sim/wlan0.scan" "$ROOT/var/lib/sim/wlan0.aps"
fi

for prog in /usr/local/sbin/s3c_wifi_cmd /sbin/insmod /sbin/rmmod /usr/bin/killall; do
  fake_program "$prog"
done

# associate NAME: writes the link text for NAME (Not-Associated when no
# access point of the sample table announces it).
mkdir -p "$ROOT/usr/local/lib"
cat > "$ROOT/usr/local/lib/sim-associate" <<'SH'
name=$1
sim="$ROOT/var/lib/sim"
addr=""
if [ "$name" != "ThisIsAFakeAP" ] && [ -f "$sim/wlan0.aps" ]; then
  while IFS= read -r line; do
    if [ "${line#* }" = "$name" ]; then addr=${line%% *}; break; fi
  done < "$sim/wlan0.aps"
fi
if [ -n "$addr" ]; then
  printf 'wlan0     IEEE 802.11bg  ESSID:"%s"  Mode:Managed  Frequency:2.437 GHz\n' "$name" > "$sim/iwconfig.txt"
  printf '          Access Point: %s   Bit Rate:54 Mb/s\n' "$addr" >> "$sim/iwconfig.txt"
  printf '          Link Quality=70/70  Link Signal level=-55 dBm  Noise level=-92 dBm\n' >> "$sim/iwconfig.txt"
else
  printf 'wlan0     IEEE 802.11bg  ESSID:off/any  Mode:Managed\n          Access Point: Not-Associated   Bit Rate:0 Mb/s\n' > "$sim/iwconfig.txt"
fi
SH

fake_program /usr/local/sbin/iwconfig '
if [ $# -eq 0 ]; then cat "$ROOT/var/lib/sim/iwconfig.txt"; exit 0; fi
while [ $# -gt 0 ]; do
  if [ "$1" = essid ] && [ $# -ge 2 ]; then ROOT="$ROOT" sh "$ROOT/usr/local/lib/sim-associate" "$2"; fi
  shift
done'

fake_program /usr/local/sbin/wpa_supplicant '
conf=""
for a in "$@"; do case "$a" in -c*) conf=${a#-c};; esac; done
hex=$(sed -n "s/^ssid=\([0-9a-fA-F]*\)$/\1/p" "$conf" | head -n 1)
name=""
while [ -n "$hex" ]; do
  pair=${hex%"${hex#??}"}; hex=${hex#??}
  name="$name$(printf "\\$(printf %03o "0x$pair")")"
done
ROOT="$ROOT" sh "$ROOT/usr/local/lib/sim-associate" "$name"'

fake_program /usr/local/sbin/wpa_cli '
[ "$1" = terminate ] && ROOT="$ROOT" sh "$ROOT/usr/local/lib/sim-associate" ThisIsAFakeAP'

fake_program /usr/local/sbin/udhcpc 'echo 192.168.1.23 > "$ROOT/var/lib/sim/wlan0.addr"'

fake_program /sbin/ifconfig '
sim="$ROOT/var/lib/sim"
if [ $# -ge 2 ] && [ "$1" = wlan0 ]; then echo "$2" > "$sim/wlan0.addr"; [ "$3" = netmask ] && echo "$4" > "$sim/wlan0.mask"; exit 0; fi
addr=$(head -n 1 "$sim/wlan0.addr" 2>/dev/null)
mask=$(head -n 1 "$sim/wlan0.mask" 2>/dev/null); mask=${mask:-255.255.255.0}
echo "wlan0     Link encap:Ethernet  HWaddr 00:0D:F0:12:34:56  "
[ -n "$addr" ] && echo "          inet addr:$addr  Bcast:0.0.0.0  Mask:$mask"
echo "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1"'

fake_program /sbin/route '
sim="$ROOT/var/lib/sim"
case "$1" in
  add) echo "$4" > "$sim/wlan0.gw" ;;
  del) rm -f "$sim/wlan0.gw" ;;
  -n)
    echo "Kernel IP routing table"
    echo "Destination     Gateway         Genmask         Flags Metric Ref    Use Iface"
    gw=$(head -n 1 "$sim/wlan0.gw" 2>/dev/null)
    [ -f "$sim/wlan0.addr" ] && [ -z "$gw" ] && gw=192.168.1.1
    [ -n "$gw" ] && printf "0.0.0.0         %-15s 0.0.0.0         UG    0      0        0 wlan0\n" "$gw"
    ;;
esac'
