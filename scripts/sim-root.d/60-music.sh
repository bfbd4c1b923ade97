# Music of the simulated device: the mixer, the
# decoder and three sample songs.
#
# The decoder is Debian's madplay behind a small wrapper: it logs its
# arguments, decodes the song once without sound (so bad arguments fail as
# they would on the device) and then stands for the playing song: it waits
# the song's length (the rest of it after "--start="), or until it is
# killed when "-r" asks for endless repeat. The real program replaces the
# shell (exec), so killing the decoder leaves nothing behind.
fake_program /vexa/bin/amixer
fake_program /usr/local/astrel/bin/madplay '
repeat=0
for a in "$@"; do
  shift
  if [ "$a" = "-r" ]; then repeat=1; else set -- "$@" "$a"; fi
done
secs=3
if [ -x /usr/bin/madplay ]; then
  out=$(/usr/bin/madplay -v --output=null:/dev/null "$@" 2>&1) || { printf "%s\n" "$out" >&2; exit 1; }
  secs=$(printf "%s\n" "$out" | tr "\r" "\n" \
         | sed -n "s/.*frames decoded (\([0-9]*\):\([0-9]*\):\([0-9.]*\)).*/\1 \2 \3/p" | tail -1 \
         | awk "{ print \$1 * 3600 + \$2 * 60 + \$3 }")
fi
[ "$repeat" = 1 ] && exec sleep infinity
exec sleep "${secs:-1}"'

audio="$ROOT/home/audio"
gen="${BUILD_DIR:-$SRC/build}/tools/velamp3gen"
if [ -x "$gen" ] && [ -z "$(ls -A "$audio" 2>/dev/null)" ]; then
  "$gen" "$audio/Morning Walk.mp3" 20 "Morning Walk" "The Sample Band" "Simulated Songs"
  "$gen" "$audio/Evening Rain.mp3" 30 "Evening Rain" "Quiet Quartet" "Simulated Songs"
  "$gen" "$audio/Night Train.mp3" 25 "Night Train" "The Sample Band" "Simulated Songs"
fi
