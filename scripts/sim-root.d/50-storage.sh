# Storage of the simulated device: sample books and pictures, and the tools
# the main window runs at start.

# "grep" answers the memory-card check from the simulated partition table.
fake_program /bin/grep 'exec /bin/grep "$@"'

books="$ROOT/home/books"
if [ ! -e "$books/Welcome.txt" ]; then
  {
    echo "Welcome"
    echo
    for i in $(seq 1 60); do
      echo "Chapter $i. This is a sample text book of the simulated device. Page through it with the page keys or a stroke of the pen; the panel shows each page as the device would."
      echo
    done
  } > "$books/Welcome.txt"
fi
if [ ! -e "$books/Guide.html" ]; then
  cat > "$books/Guide.html" <<'HTML'
<html><head><title>Guide</title></head>
<body><h1>Guide</h1>
<p>This page is a sample HTML document of the simulated device.</p>
<p>Books live in the books folder of the internal storage and on the memory card.</p>
HTML
  for i in $(seq 1 30); do
    echo "<h2>Section $i</h2><p>Section $i of the guide. Turn the pages with the page keys or a stroke of the pen; the menu key opens the reader menu.</p>"
  done >> "$books/Guide.html"
  echo "</body></html>" >> "$books/Guide.html"
fi

# Sample pictures: a few of the program's own drawn pictures, when the
# program has been built, the same ones whatever other pictures it has.
qrc="${BUILD_DIR:-$SRC/build}/resources/pictures.qrc"
if [ -f "$qrc" ] && [ -z "$(ls -A "$ROOT/home/image" 2>/dev/null)" ]; then
  n=0
  for alias in reader/ind-note reader/scroll-left reader/scroll-right; do
    p=$(sed -n "s|.*alias=\"$alias\">\([^<]*\)</file>.*|\1|p" "$qrc")
    [ -n "$p" ] && [ -f "$p" ] || continue
    n=$((n + 1))
    cp "$p" "$ROOT/home/image/sample$n.png"
  done
fi
