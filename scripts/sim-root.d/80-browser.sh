# Web browser: the home page in the configuration folder and local pages
# under /usr/local/astrel/etc, shown as "http://local/...": a short help
# page and a long one for scrolling, with a line wider than the panel. No
# network is simulated: the link check reads iwconfig.txt and the interface
# addresses (*.addr) in var/lib/sim.
# The start page, and one for each Chinese language.
cp "$SRC/browser/index.html" "$ROOT/etc/index.html"
cp "$SRC/browser/index_zh_CN.html" "$ROOT/etc/index_zh_CN.html"
cp "$SRC/browser/index_zh_TW.html" "$ROOT/etc/index_zh_TW.html"
mkdir -p "$ROOT/usr/local/astrel/etc"
cp "$SRC/browser/index.html" "$ROOT/usr/local/astrel/etc/index.html"
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Long page</title>'
  echo '<style>body{font-family:"DejaVu Sans",sans-serif;margin:20px} p{font-size:26px}</style></head><body>'
  echo '<h1>A long page</h1>'
  echo '<p style="white-space:nowrap">This line is wider than the panel: a stroke to the left or right moves the page sideways.</p>'
  i=1
  while [ $i -le 120 ]; do
    echo "<p>Line $i of the long page: the pen moves it up and down.</p>"
    i=$((i + 1))
  done
  echo '</body></html>'
} > "$ROOT/usr/local/astrel/etc/long.html"
