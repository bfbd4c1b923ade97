// Page turns of a text book on the simulated device: the time from a
// page-down record written into the keypad's input device to the panel
// update request it leads to (a new line in dev/fb0.log), over 100 turns.
// Run by hand: bench_readerpageturn [TURNS]
#include "readerdevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

#include <linux/input.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? qMax(1, atoi(argv[1])) : 100;
    QTextStream out(stdout);

    ReaderDevice device;
    if (!device.start()) {
        out << "the program did not start\n" << device.output().right(2000) << "\n";
        return 1;
    }
    if (!device.openFromLibrary(QStringLiteral("Welcome.txt"))) {
        out << "the book did not open\n";
        return 1;
    }

    // The page as the reader shows it.
    const QRect page(0, 60, 600, 560);
    const QImage first = device.shown();
    QVector<double> times;
    times.reserve(turns);
    for (int i = 0; i < turns; ++i) {
        const int before = device.panelUpdates();
        QElapsedTimer t;
        t.start();
        device.key(KEY_PAGEDOWN);
        while (device.panelUpdates() <= before && t.elapsed() < 10000)
            QCoreApplication::processEvents();
        times << t.nsecsElapsed() / 1e6;
        device.waitForPanel([&](const QImage &p) { return !same(p, first, page); });
        // Back again, not measured, so that the book never ends.
        device.key(KEY_PAGEUP);
        device.waitForPanel([&](const QImage &p) { return same(p, first, page); });
    }
    std::sort(times.begin(), times.end());
    out << "page turns: " << turns << "\n";
    out << "median: " << QString::number(times.at(times.size() / 2), 'f', 1) << " ms\n";
    out << "worst: " << QString::number(times.last(), 'f', 1) << " ms\n";
    out << "best: " << QString::number(times.first(), 'f', 1) << " ms\n";
    return 0;
}
