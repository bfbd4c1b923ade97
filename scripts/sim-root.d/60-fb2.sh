# FB2 books: the fonts folder, the style sheet, and a sample book.
fonts="$ROOT/usr/local/astrel/fonts"
mkdir -p "$fonts" "$ROOT/usr/local/astrel/etc"
for f in /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf \
         /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
  if [ -e "$f" ] && [ ! -e "$fonts/$(basename "$f")" ]; then ln -s "$f" "$fonts/$(basename "$f")"; fi
done
cp "$SRC/resources/fb2/fb2.css" "$ROOT/usr/local/astrel/etc/fb2.css"

books="$ROOT/home/books"
if [ ! -e "$books/Voyage.fb2" ]; then
  {
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0" xmlns:l="http://www.w3.org/1999/xlink">'
    echo '<description><title-info><genre>prose</genre><author><first-name>Anna</first-name><last-name>Smith</last-name></author>'
    echo '<book-title>The Voyage</book-title><annotation><p>A sample FB2 book of the simulated device.</p></annotation><lang>en</lang></title-info></description>'
    echo '<body><title><p>The Voyage</p></title>'
    for i in $(seq 1 12); do
      echo "<section><title><p>Chapter $i</p></title>"
      for j in $(seq 1 8); do
        echo "<p>Paragraph $j of chapter $i. The ship sailed on over a calm sea while the crew told stories of harbours, islands and storms; the panel shows each page of the book as the device would.</p>"
      done
      echo '</section>'
    done
    echo '</body></FictionBook>'
  } > "$books/Voyage.fb2"
fi
