# Office documents: LibreOffice converts them; the device's soffice is the
# PC's own LibreOffice when it is installed.
if [ -x /usr/bin/soffice ] && [ ! -e "$ROOT/usr/bin/soffice" ]; then
  mkdir -p "$ROOT/usr/bin"
  ln -s /usr/bin/soffice "$ROOT/usr/bin/soffice"
fi
mkdir -p "$ROOT/home/data/temp"
