# Music of the simulated device: the mixer, the
# decoder and three sample songs.
#
# The decoder is Debian's madplay behind a small wrapper: it logs its
# arguments, decodes the song once without sound (so bad arguments fail as
# they would on the device) and then stands for the playing song: it
# reports the frames decoded as madplay does and waits the song's length
# (the rest of it after "--start="), or until it is killed when "-r" asks
# for endless repeat. A song madplay cannot decode ("0 frames decoded")
# ends at once as it does on the device; under "-r" the real madplay runs
# it without sound, and spins on it as it does on the device. The real
# program replaces the shell (exec), so killing the decoder leaves nothing
# behind.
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
  summary=$(printf "%s\n" "$out" | tr "\r" "\n" | grep "frames decoded" | tail -1)
  case "$summary" in
    "0 frames decoded"*)
      [ "$repeat" = 1 ] && exec /usr/bin/madplay -r --output=null:/dev/null "$@"
      printf "%s\n" "$summary" >&2
      exit 0;;
  esac
  printf "%s\n" "$summary" >&2
  secs=$(printf "%s\n" "$summary" \
         | sed -n "s/.*frames decoded (\([0-9]*\):\([0-9]*\):\([0-9.]*\)).*/\1 \2 \3/p" \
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
