# The dictionary of the simulated device: headwords from its sample books,
# written by the project's own generator into the resource folder.
dic="$ROOT/usr/local/astrel/res/.stardict/dic"
gen="${BUILD_DIR:-$SRC/build}/tools/veladictgen"
if [ -x "$gen" ] && [ ! -e "$dic/vela-sample.ifo" ]; then
  "$gen" "$dic"
fi
