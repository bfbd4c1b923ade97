// Library scan speed: 5,000 generated books in nested folders, beside `find`
// over the same tree in the same run. Scans run in fresh processes that log
// as the program does on the device. First scans (no info files, no folder
// records: each reads every book's metadata and writes the info files) are
// run a number of times, each after the info folders were removed and
// beside a find of its own. Then each round runs `find`, a fresh process
// that only reads the info files (in the scan's order), and a fresh process
// that scans (cold: its first scan) and then scans again and reads the
// info files alone, turn about (warm). The goals: a rescan takes at most
// 1.5 x find, cold, each round's scan against the same round's find
// (median of the rounds); a first scan at most 2 x find plus the metadata
// reads (the document opens), medians of the rounds.
// Run by hand: bench_library [count] [rounds]
// (bench_library --scan <folder> <list file> <times> and
// --read <list file> are the children.)
#include "library/velalistmodel.h"
#include "device/vela.h"
#include "device/velafilescan.h"
#include "docview/qdocview.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

// Wall-clock and processor time of one step, in milliseconds; the
// processor time tells what the step costs apart from waiting for a busy
// machine.
struct Took
{
    qint64 wall = 0;
    qint64 cpu = 0;
};

qint64 threadCpu()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

qint64 childrenCpu()
{
    rusage ru{};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    return (qint64(ru.ru_utime.tv_sec) + ru.ru_stime.tv_sec) * 1000
        + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000;
}

template<typename Step>
Took timed(Step step)
{
    QElapsedTimer t;
    t.start();
    const qint64 cpu = threadCpu();
    step();
    return Took{t.elapsed(), threadCpu() - cpu};
}

void print(const Took &took)
{
    std::printf("%lld %lld\n", static_cast<long long>(took.wall), static_cast<long long>(took.cpu));
}

QStringList readList(const QString &file)
{
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly))
        return QStringList();
    return QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void readInfoFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        BookInfo info;
        BookInfoFile::readInfo(path, &info, nullptr);
    }
}

// The children log as the program does on the device.
int scanChild(const QString &folder, const QString &listFile, int times)
{
    velaSetMessageLevel(0);
    velaInstallMessageHandler();
    const QStringList paths = readList(listFile);
    std::vector<std::unique_ptr<VelaListModel>> models;   // freed after the timing
    int rows = -1;
    for (int i = 0; i < times; ++i) {
        if (i > 0)
            print(timed([&paths] { readInfoFiles(paths); }));
        models.emplace_back(new VelaListModel);
        print(timed([&models, &folder] { models.back()->load(folder); }));
        rows = models.back()->rowCount();
    }
    return rows == paths.size() ? 0 : 1;
}

int readChild(const QString &listFile)
{
    velaSetMessageLevel(0);
    velaInstallMessageHandler();
    const QStringList paths = readList(listFile);
    print(timed([&paths] { readInfoFiles(paths); }));
    return paths.isEmpty() ? 1 : 0;
}

QList<Took> runChild(const QStringList &args, bool *ok)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), args);
    process.waitForFinished(-1);
    *ok = *ok && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    QList<Took> times;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            times << Took{parts.at(0).toLongLong(), parts.at(1).toLongLong()};
    }
    return times;
}

Took timeFind(const QString &books)
{
    QElapsedTimer t;
    t.start();
    const qint64 cpu = childrenCpu();
    QProcess find;
    find.start(QStringLiteral("find"), {books, QStringLiteral("-type"), QStringLiteral("f"),
                                        QStringLiteral("("), QStringLiteral("-name"), QStringLiteral("*.txt"),
                                        QStringLiteral("-o"), QStringLiteral("-name"), QStringLiteral("*.html"),
                                        QStringLiteral(")")});
    find.waitForFinished(-1);
    return Took{t.elapsed(), childrenCpu() - cpu};
}

qint64 best(const QList<Took> &all, bool cpu)
{
    qint64 least = -1;
    for (const Took &one : all) {
        const qint64 v = cpu ? one.cpu : one.wall;
        least = least < 0 ? v : qMin(least, v);
    }
    return least;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--scan"))
        return scanChild(args.at(2), args.at(3), args.at(4).toInt());
    if (args.size() == 3 && args.at(1) == QLatin1String("--read"))
        return readChild(args.at(2));

    const int count = args.size() > 1 ? args.at(1).toInt() : 5000;
    const int rounds = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 8;
    TestRoot root;
    QDir().mkpath(root.host("/home/data"));
    const QString books = root.host("/home/books");
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString folder = books + QStringLiteral("/shelf%1/row%2").arg(i % 20).arg(i % 7);
        QDir().mkpath(folder);
        const bool html = i % 2;
        QFile f(folder + QStringLiteral("/book%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(html ? "html" : "txt"));
        f.open(QIODevice::WriteOnly);
        f.write(html ? "<html><head><title>Book</title></head><body><p>Text</p></body></html>\n"
                     : "Some text of a book.\n");
        paths << f.fileName();
    }
    // The info files in the order the scan reads them.
    const QString listFile = root.host("/infofiles.list");
    int walked = 0;
    {
        QFile list(listFile);
        list.open(QIODevice::WriteOnly);
        velaWalkFolder(books, QDocView::nameFilters(), nullptr, [&list, &walked](const QFileInfo &book) {
            list.write(BookInfoFile::primaryPath(book).toUtf8() + '\n');
            ++walked;
        });
    }

    // First scans: no info files yet.
    bool ok = walked == count;
    QElapsedTimer t;
    t.start();
    for (const QString &path : qAsConst(paths)) {
        BookInfo info;
        info.loadInfo(QFileInfo(path));
    }
    const qint64 metadata = t.elapsed();
    QList<qint64> firsts, firstLimits;
    std::printf("books: %d; the books' metadata read alone %lld ms\n"
                "first scans (no info files, writes them), wall ms: find  first scan  limit (2 x find + metadata)\n",
                count, static_cast<long long>(metadata));
    for (int round = 0; round < rounds; ++round) {
        QDirIterator folders(books, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QStringList infoFolders;
        while (folders.hasNext()) {
            const QString folder = folders.next();
            if (folders.fileName() == QLatin1String(".info"))
                infoFolders << folder;
        }
        for (const QString &folder : qAsConst(infoFolders))
            QDir(folder).removeRecursively();
        const Took find = timeFind(books);
        const QList<Took> first = runChild({QStringLiteral("--scan"), books, listFile, QStringLiteral("1")}, &ok);
        firsts << first.value(0).wall;
        firstLimits << 2 * find.wall + metadata;
        std::printf("%5d %4lld %6lld %6lld\n", round, static_cast<long long>(find.wall),
                    static_cast<long long>(first.value(0).wall), static_cast<long long>(firstLimits.last()));
    }

    // Rounds: find, cold reads, cold scan, then warm scan / reads pairs.
    const int warmScans = 3;
    std::printf("wall ms (processor ms)\n"
                "round  find     read cold  scan cold  | warm: scan  read ...\n");
    QList<Took> finds, coldReads, colds, warms, warmReads;
    for (int round = 0; round < rounds; ++round) {
        const Took find = timeFind(books);
        const QList<Took> read = runChild({QStringLiteral("--read"), listFile}, &ok);
        const QList<Took> scans =
            runChild({QStringLiteral("--scan"), books, listFile, QString::number(1 + warmScans)}, &ok);
        if (!ok || read.size() != 1 || scans.size() != 1 + 2 * warmScans) {
            std::printf("a child failed\n");
            return 1;
        }
        std::printf("%5d %4lld(%3lld) %4lld(%4lld) %4lld(%4lld) |", round, static_cast<long long>(find.wall),
                    static_cast<long long>(find.cpu), static_cast<long long>(read.at(0).wall),
                    static_cast<long long>(read.at(0).cpu), static_cast<long long>(scans.at(0).wall),
                    static_cast<long long>(scans.at(0).cpu));
        finds << find;
        coldReads << read.at(0);
        colds << scans.at(0);
        for (int i = 0; i < warmScans; ++i) {
            const Took reads = scans.at(1 + 2 * i), scan = scans.at(2 + 2 * i);
            std::printf(" %4lld(%4lld) %4lld(%4lld)", static_cast<long long>(scan.wall),
                        static_cast<long long>(scan.cpu), static_cast<long long>(reads.wall),
                        static_cast<long long>(reads.cpu));
            warms << scan;
            warmReads << reads;
        }
        std::printf("\n");
    }

    t.restart();
    walked = 0;
    velaWalkFolder(books, QDocView::nameFilters(), nullptr, [&walked](const QFileInfo &) { ++walked; });
    const qint64 walk = t.elapsed();
    VelaListModel model;
    model.load(books);
    t.restart();
    model.sortBy(VelaListModel::ByTitleDescending);
    const qint64 sort = t.elapsed();
    std::printf("the folder walk alone %lld ms (%d files); sorting the titles once %lld ms\n",
                static_cast<long long>(walk), walked, static_cast<long long>(sort));

    // The goals: a rescan takes at most 1.5 x find, a first scan at most
    // 2 x find plus the metadata reads (the document opens, of which a
    // rescan has none). The cold scan (a fresh process, its first scan) of
    // each round is set against the find of the same round.
    QList<qint64> ratios;
    for (int i = 0; i < finds.size(); ++i)
        ratios << (finds.at(i).wall > 0 ? colds.at(i).wall * 1000 / finds.at(i).wall : 0);
    for (const bool cpu : {false, true}) {
        const qint64 find = best(finds, cpu), cold = best(colds, cpu), warm = best(warms, cpu),
                     coldRead = best(coldReads, cpu);
        std::printf("best of %d, %s ms: find %lld; rescan cold %lld (reading its info files alone %lld), warm %lld\n",
                    rounds, cpu ? "processor" : "wall", static_cast<long long>(find), static_cast<long long>(cold),
                    static_cast<long long>(coldRead), static_cast<long long>(warm));
    }
    const qint64 medianRatio = median(ratios);
    const qint64 firstMedian = median(firsts), firstLimit = median(firstLimits);
    std::printf("first scan, median of %d: %lld ms against 2 x find + the metadata reads = %lld ms: %s\n",
                int(firsts.size()), static_cast<long long>(firstMedian), static_cast<long long>(firstLimit),
                firstMedian <= firstLimit ? "within" : "over");
    std::printf("rescan cold / find of the same round (wall), median of %d rounds: %lld.%02lld x find; "
                "goal <= 1.5 x find (no metadata reads on a rescan)\n",
                int(ratios.size()), static_cast<long long>(medianRatio / 1000),
                static_cast<long long>(medianRatio % 1000 / 10));
    const bool within = medianRatio <= 1500 && firstMedian <= firstLimit;
    std::printf("goal %s\n", within ? "met" : "not met");
    return ok && walked == count ? 0 : 1;
}
