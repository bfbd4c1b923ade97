# Storage partitions of the simulated device under the mount folder: the
# internal storage, the memory card's partition (its files show once
# "<mmc.on>" has mounted it) and the "My Collection" area. With
# VELA_SIM_STORAGE=1 (scripts/run sets it) they hold sample files: books,
# pictures and songs with a nested folder in the internal storage, a folder
# and a note on the card. Without it they stay empty, so the libraries of
# the simulated device list only the samples of the home folders.
mmc="$ROOT/mnt/mmc"
mkdir -p "$mmc/mmc0p2" "$mmc/mmc1p1" "$mmc/mmc0p4"
[ "${VELA_SIM_STORAGE:-0}" = 1 ] || return 0
nand="$mmc/mmc0p2"
if [ ! -e "$nand/Books" ]; then
  mkdir -p "$nand/Books/Classics/Poems" "$nand/Pictures" "$nand/Music"
  [ -f "$ROOT/home/books/Welcome.txt" ] && cp "$ROOT/home/books/Welcome.txt" "$nand/Books/Welcome.txt"
  [ -f "$ROOT/home/books/Guide.html" ] && cp "$ROOT/home/books/Guide.html" "$nand/Books/Guide.html"
  printf 'A short story of the simulated device.\n' > "$nand/Books/Classics/Short Story.txt"
  printf 'Roses are grey,\nthe panel is too.\n' > "$nand/Books/Classics/Poems/Grey.txt"
  printf 'Things to read next.\n' > "$nand/Notes.txt"
  for p in "$ROOT"/home/image/*.png; do
    [ -e "$p" ] && cp "$p" "$nand/Pictures/"
  done
  for s in "$ROOT"/home/audio/*.mp3; do
    [ -e "$s" ] && cp "$s" "$nand/Music/"
  done
fi
card="$mmc/mmc1p1"
if [ -z "$(ls -A "$card" 2>/dev/null)" ]; then
  mkdir -p "$card/Card Books"
  printf 'A book on the memory card.\n' > "$card/Card Books/On the Card.txt"
  printf 'Card notes.\n' > "$card/Card Notes.txt"
fi
