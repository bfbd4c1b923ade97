// Speed of the plain-text view on a 10 MB text: time to open the file and
// show the first page, and time to lay out every page in the background.
// Each run is reported; the first, in a fresh process, is the one to quote.
// Run by hand: bench_textdocview [megabytes]
#include "docview/text/qtextdocview.h"
#include "docfixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VELA_DEBUG"))
        qputenv("VELA_DEBUG", "0");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    const int runs = 3;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.txt"));
    QByteArray bytes = DocFixtures::longText(qint64(megabytes) * 1000 * 1000);
    if (!DocFixtures::writeFile(path, bytes))
        return 1;
    std::printf("text: %d bytes, %d runs\n", bytes.size(), runs);
    bytes.clear();

    for (int run = 1; run <= runs; ++run) {
        QTextDocView view;
        view.resize(600, 800);
        view.show();
        app.processEvents();

        QElapsedTimer timer;
        timer.start();
        view.setUrl(QUrl::fromLocalFile(path));
        view.repaint();   // the first page on screen
        const qint64 firstPage = timer.elapsed();

        QElapsedTimer layout;
        layout.start();
        while (view.isLayoutRunning())
            app.processEvents();
        const qint64 background = layout.elapsed();

        // Later runs reuse the memory the first one freed and look faster
        // than any open on the device: the first run is the figure.
        std::printf("run %d%s: open + first page %lld ms; background layout %lld ms; %d pages\n", run,
                    run == 1 ? " (fresh process: the figure that counts)" : " (warm, memory reused)",
                    static_cast<long long>(firstPage), static_cast<long long>(background), view.pageCount());
    }
    return 0;
}
