# The program's own files where the device has them: its folder
# /usr/local/astrel/bin with the translations and picture bundles (langs),
# its resources (res) and its configuration templates (etc: the settings
# template, the Wi-Fi supplicant templates, the browser's home page) of
# this build. The program looks for its folders
# from there (./langs, ../res, ...), inside the root. Copies, not links:
# nothing the program writes there reaches the build.
prog="$ROOT/usr/local/astrel/bin"
bin="${BUILD_DIR:-$SRC/build}/program/bin"
mkdir -p "$prog"
for folder in langs res etc; do
  if [ -d "$bin/$folder" ]; then
    rm -rf "${prog:?}/$folder"
    cp -R "$bin/$folder" "$prog/$folder"
  fi
done
