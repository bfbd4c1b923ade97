# Chinese sample books that bring no font: drawn in the device font.
gen="${BUILD_DIR:-$SRC/build}/tools/velacjkbookgen"
if [ -x "$gen" ] && [ ! -e "$ROOT/home/books/Lake.epub" ]; then
  "$gen" "$ROOT/home/books"
fi
