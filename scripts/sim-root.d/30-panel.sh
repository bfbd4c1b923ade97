# The e-paper panel and the input devices of the simulated device.
#
# /dev/fb0: the framebuffer, a regular file as panel memory (600 x 800 at
# 16 bits, RGB 565), starting white. Its answers give the screen
# information, a panel that is always ready and the panel information
# (temperature, EPD type, panel type, LUT version). Every request is logged
# to /dev/fb0.log; the panel picture is written to /dev/fb0.png after each
# update.
fb_width=600
fb_height=800
fb_depth=16
fb_bytes=$((fb_width * fb_height * fb_depth / 8))
fb="$ROOT/dev/fb0"
mkdir -p "$ROOT/dev"
if [ ! -f "$fb" ] || [ "$(stat -c %s "$fb")" -ne "$fb_bytes" ]; then
  head -c "$fb_bytes" /dev/zero | tr '\0' '\377' > "$fb"
fi
rm -f "$fb.log" "$fb.png"
# FBIOGET_VSCREENINFO (0x4600): xres yres xres_virtual yres_virtual
# xoffset yoffset bits_per_pixel grayscale, then red, green and blue
# (offset length msb_right); no physical size, so the screen has 72 dpi.
node /dev/fb0 "4600 $fb_width $fb_height $fb_width $fb_height 0 0 $fb_depth 0 11 5 0 5 6 0 0 5 0
ff00 1
ff02 0
ff03 0
ffa0 50
ffa1 1
ffa2 2
ffa3 3
ffd0 0
ff0e 0
"

# Input devices: named pipes into which tools and tests write the host's
# input_event records (scripts/send-key for the keypad).
fifo /dev/input/event0   # keypad
fifo /dev/input/event1   # pen
fifo /dev/input/event2   # touch panel (driver key "qtouch:/dev/input/event2")
# The touch panel's capabilities: EVIOCGBIT(0) has EV_ABS, EVIOCGBIT(EV_ABS)
# has ABS_X, ABS_Y and ABS_PRESSURE, whose range EVIOCGABS gives.
printf '%s\n' "80204520 0xb" "80404523 0x1000003" "80184558 0 0 255" > "$ROOT/dev/input/event2.ioctl"
