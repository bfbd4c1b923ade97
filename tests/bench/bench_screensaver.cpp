// Cost of the screen-saver pictures: reading an entry of the custom-picture
// area (first entry, and behind ten others), and painting the cover from
// the area and from the built-in pictures. Prints microseconds per run.
#include "custpack.h"
#include "power/velascreensaver.h"
#include "testroot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QResource>

#include <cstdio>

namespace {

// Returns the mean in microseconds, not the best run: 200 runs in 50,000,000 ns give 250.
template <typename F> double perRun(int runs, F f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        f();
    return double(t.nsecsElapsed()) / 1000.0 / runs;
}

} // namespace

int main(int argc, char **argv)
{
    // Both variables must be set before QApplication is constructed, which reads the platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));
    TestRoot root;
    CustPackImage image;
    for (int i = 0; i < 10; ++i) {
        CustPackImage::Entry e;
        e.name = "Other" + QByteArray::number(i) + ".bmp";
        e.data = CustPackImage::bitmap(i);
        image.entries << e;
    }
    CustPackImage::Entry cover;
    cover.name = "BookCover.bmp";
    cover.data = CustPackImage::bitmap(3);
    // The order written is BookCover, Other0 to Other9, PowerOff: twelve entries.
    image.entries.prepend(cover);
    // Same bitmap under another name, so the first and last lookups differ in name and position,
    // not in picture.
    CustPackImage::Entry last = cover;
    last.name = "PowerOff.bmp";
    image.entries << last;
    image.sectors = 40960;
    if (!image.write(root.host("/dev/mmcblk0")))
        return 1;

    // loadCustPack gets a bare pointer with no length, so the buffer must have the full picture
    // size. All three measurements reuse it, which keeps allocation out of the times.
    QByteArray buffer(VelaScreenSaver::PictureBufferSize, '\0');
    const int runs = 200;
    const double first = perRun(runs, [&] { loadCustPack("BookCover.bmp", buffer.data()); });
    const double eleventh = perRun(runs, [&] { loadCustPack("PowerOff.bmp", buffer.data()); });
    // No entry has this name, so this times a lookup that finds nothing.
    const double missing = perRun(runs, [&] { loadCustPack("SystemSleep.bmp", buffer.data()); });

    VelaScreenSaver widget;
    widget.resize(600, 800);
    widget.setKind(VelaScreenSaver::Cover);
    // grab() renders into a pixmap, so the widget need not be shown.
    const double paintCustom = perRun(50, [&] { widget.grab(); });
    // With the area's file gone, the next paints have to use the built-in picture. The custom
    // measurement must therefore come first; the widget keeps its size and kind, so the two
    // compare directly.
    QFile::remove(root.host("/dev/mmcblk0"));
    const double paintBuiltIn = perRun(50, [&] { widget.grab(); });

    std::printf("loadCustPack, first entry:           %8.1f us\n", first);
    std::printf("loadCustPack, behind ten entries:    %8.1f us\n", eleventh);
    std::printf("loadCustPack, no such entry (12):    %8.1f us\n", missing);
    std::printf("paint cover from the area:           %8.1f us\n", paintCustom);
    std::printf("paint built-in cover:                %8.1f us\n", paintBuiltIn);
    return 0;
}
