// Benchmark: the file search's name search over a generated tree of 5,000
// files in 500 folders against find(1) with the same pattern and suffixes,
// in the same run. Prints both times (best of three, alternating) and the
// ratio.
#include "device/vela.h"
#include "filemanager/velasearchfilelistmodel.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    TestRoot root;
    const QString nand = root.host("/mnt/mmc/mmc0p2");
    const char *kinds[] = {"pdf", "txt", "mp3", "jpg", "doc"};
    for (int d = 0; d < 500; ++d) {
        // Twenty shelves hold 25 boxes each: folder 130 is shelf5/box130.
        const QString folder = QStringLiteral("%1/shelf%2/box%3").arg(nand).arg(d / 25).arg(d);
        QDir().mkpath(folder);
        for (int f = 0; f < 10; ++f) {
            // Ten files give two of each kind; file 7 of folder 130 is "story 130-7.mp3".
            QFile file(QStringLiteral("%1/story %2-%3.%4").arg(folder).arg(d).arg(f).arg(kinds[f % 5]));
            file.open(QIODevice::WriteOnly);
        }
    }
    // These two stay empty and add no hits.
    QDir().mkpath(root.host("/mnt/mmc/mmc1p1"));
    QDir().mkpath(root.host("/home/books"));
    // With a 7 in the folder number (95 folders) the eight files that are not doc match; in the
    // other 405 only file 7 does. That makes 95 * 8 + 405 = 1165 hits for find.
    const QString pattern = QStringLiteral("*7*");

    VelaSearchFileListModel *model = VelaSearchFileListModel::getInstance();
    // Hidden entries are pruned and symbolic links skipped. The minimum depth keeps the start
    // folder itself out of these tests.
    QStringList findArgs{nand, "-mindepth", "1", "-name", ".*", "-prune", "-o", "-not", "-type", "l",
                         "-iname", pattern, "("};
    bool first = true;
    for (const char *s : {"jpg", "bmp", "png", "mp3", "pdf", "txt", "epub", "htm", "html"}) {
        if (!first)
            findArgs << "-o";
        findArgs << "-iname" << QStringLiteral("*.%1").arg(s);
        first = false;
    }
    // The explicit print belongs to the right side of "-o" alone; without it find would print the
    // pruned hidden entries too.
    findArgs << ")" << "-print";

    qint64 bestOwn = -1, bestFind = -1;
    int ownHits = 0, findHits = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        model->search(pattern, QString(), 1);
        const qint64 own = t.nsecsElapsed();
        ownHits = model->rowCount();
        t.restart();
        // The time for find includes starting its process and reading its output.
        QProcess find;
        find.start("find", findArgs);
        find.waitForFinished(60000);
        // One line per hit: no generated name contains a newline.
        findHits = QString::fromUtf8(find.readAllStandardOutput()).count('\n');
        const qint64 other = t.nsecsElapsed();
        // -1 stands for no run yet, so the first time is taken as it is.
        bestOwn = bestOwn < 0 ? own : qMin(bestOwn, own);
        bestFind = bestFind < 0 ? other : qMin(bestFind, other);
    }
    std::printf("name search \"%s\" over 5000 files in 500 folders (best of 3)\n", qPrintable(pattern));
    std::printf("  engine: %8.1f ms, %d hits\n", bestOwn / 1e6, ownHits);
    std::printf("  find:   %8.1f ms, %d hits\n", bestFind / 1e6, findHits);
    std::printf("  ratio:  %.2f\n", double(bestOwn) / double(bestFind));
    // The exit status tells whether both sides found equally many files; the times do not affect
    // it.
    return ownHits == findHits ? 0 : 1;
}
