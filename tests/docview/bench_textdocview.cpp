// Speed of the plain-text view on 10 MB texts in the encodings the device
// meets: ASCII, Chinese in UTF-8, GBK, UTF-16 and Latin-1 (under two reading
// languages). Each text is
// opened in a fresh process with the file dropped from the page cache just
// before (sync, then posix_fadvise DONTNEED), and the time from opening the
// file to the first page drawn is reported, with the time the background
// needs to read, decode and lay out the rest. The goal is 50 ms for the
// first page of every encoding. Beside each open, alternating with it and
// from the same evicted file, the peer: "head -c 65536 FILE | iconv" from
// the codec the view chose, timed from its start to iconv's end (two
// processes piped, no shell). Medians and worsts of both. Run by hand:
//   bench_textdocview [megabytes] [rounds]
// A child run (what the parent starts for each figure):
//   bench_textdocview --open FILE LANGUAGE
#include "docview/text/qtextdocview.h"
#include "device/vela.h"
#include "docfixtures.h"
#include "testroot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace DocFixtures;

namespace {

const int goalMs = 50;

struct Sample
{
    const char *name;
    const char *language;   // the reading language the file is opened under
    QByteArray bytes;
};

QByteArray repeatedTo(const QByteArray &unit, qint64 size)
{
    QByteArray out;
    out.reserve(int(size + unit.size()));
    while (out.size() < size)
        out += unit;
    return out;
}

std::vector<Sample> samples(qint64 size)
{
    const QString chinese = simplifiedChineseText();
    QString chapter;
    for (int i = 0; i < 20; ++i)
        chapter += chinese;
    chapter += QLatin1Char('\n');
    QString mixed = englishText() + chinese;
    std::vector<Sample> list;
    list.push_back({"ASCII", "zh_TW", longText(size)});
    list.push_back({"UTF-8 Chinese", "zh_TW", repeatedTo(chapter.toUtf8(), size)});
    list.push_back({"GBK", "zh_TW", repeatedTo(encoded(chapter, "GBK"), size)});
    list.push_back({"UTF-16", "zh_TW",
                    encoded(QString(), "UTF-16LE", true) + repeatedTo(encoded(mixed, "UTF-16LE"), size - 2)});
    // Latin-1 under a Western reading language (ICU names it ISO-8859-1),
    // and under the default one, where the Chinese statistics take it for
    // Big5-HKSCS.
    const QByteArray latin1 = repeatedTo(encoded(latin1Text(), "ISO-8859-1"), size);
    list.push_back({"Latin-1", "en", latin1});
    list.push_back({"Latin-1 zh_TW", "zh_TW", latin1});
    return list;
}

// Drops the file's pages from the page cache; answers how many of its
// pages are still resident afterwards (0 when the eviction worked).
long evict(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0)
        return -1;
    ::sync();
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    long resident = -1;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    void *map = size > 0 ? ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (map != MAP_FAILED) {
        const long page = ::sysconf(_SC_PAGESIZE);
        std::vector<unsigned char> in((size_t(size) + page - 1) / page);
        if (::mincore(map, size_t(size), in.data()) == 0)
            resident = long(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
        ::munmap(map, size_t(size));
    }
    ::close(fd);
    return resident;
}

// One open in this process: prints "first=<ms> background=<ms> pages=<n>
// codec=<name> read-for-first-page=<bytes>".
int openOnce(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VELA_DEBUG"))
        qputenv("VELA_DEBUG", "0");
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString language = QString::fromLatin1(argv[3]);
    TestRoot root;
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).baseName();
    root.writeFile(QStringLiteral("/home/settings/") + program + QStringLiteral(".ini"),
                   QStringLiteral("[setting]\nlanguage=%1\n[reader]\ntext-language=%1\n").arg(language).toUtf8());
    QApplication app(argc, argv);
    // The running program has its settings and fonts before a book opens.
    if (QSettings *settings = Vela::settings())
        settings->value(QStringLiteral("setting/language"));

    QTextDocView view;
    view.resize(600, 800);
    view.show();
    app.processEvents();

    QElapsedTimer timer;
    timer.start();
    view.setUrl(QUrl::fromLocalFile(path));
    view.repaint();   // the first page on screen
    const qint64 firstPage = timer.elapsed();
    const qint64 readFirst = view.bytesRead();

    QElapsedTimer background;
    background.start();
    while (view.isLayoutRunning())
        app.processEvents();
    const qint64 rest = background.elapsed();
    const QString codec = QString::fromLatin1(QTextDocView::codecForBytes(
        [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }())->name());
    std::printf("first=%lld background=%lld pages=%d codec=%s read-for-first-page=%lld\n",
                static_cast<long long>(firstPage), static_cast<long long>(rest), view.pageCount(), qPrintable(codec),
                static_cast<long long>(readFirst));
    return 0;
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "head -c 65536 FILE | iconv -f CODEC -t UTF-8": the milliseconds from its
// start to iconv's end, or -1 when it failed.
qint64 peerRun(const QString &path, const QString &codec)
{
    QProcess head;
    QProcess iconv;
    head.setStandardOutputProcess(&iconv);
    iconv.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), codec, QStringLiteral("-t"), QStringLiteral("UTF-8")});
    head.start(QStringLiteral("head"), {QStringLiteral("-c"), QStringLiteral("65536"), path});
    if (!head.waitForFinished(60000) || !iconv.waitForFinished(60000))
        return -1;
    const qint64 ms = timer.elapsed();
    // A cut multi-byte character at the end makes iconv complain; the
    // work is done all the same.
    return head.exitCode() == 0 && iconv.exitStatus() == QProcess::NormalExit ? ms : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], "--open") == 0)
        return openOnce(argc, argv);

    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? qMax(1, atoi(argv[2])) : 3;
    // On a disk, not in memory: the files must be read from the device.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    std::vector<Sample> list = samples(qint64(megabytes) * 1000 * 1000);
    std::vector<QString> paths;
    for (const Sample &sample : list) {
        const QString path = dir.filePath(QString::fromLatin1(sample.name).replace(QLatin1Char(' '), QLatin1Char('-'))
                                          + QStringLiteral(".txt"));
        if (!writeFile(path, sample.bytes))
            return 1;
        paths.push_back(path);
    }
    std::printf("Plain-text view, first page of a %d MB file, cold: a fresh process each time, the file\n"
                "dropped from the page cache first. Goal: <= %d ms each. %d rounds, encodings alternating.\n\n",
                megabytes, goalMs, rounds);

    std::vector<std::vector<qint64>> firsts(list.size());
    std::vector<std::vector<qint64>> peers(list.size());
    for (int round = 1; round <= rounds; ++round) {
        for (size_t i = 0; i < list.size(); ++i) {
            const long resident = evict(paths[i]);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--open"), paths[i], QString::fromLatin1(list[i].language)});
            if (!child.waitForFinished(300000) || child.exitCode() != 0) {
                std::printf("%-14s round %d: the run failed\n", list[i].name, round);
                return 1;
            }
            const QByteArray line = child.readAllStandardOutput().trimmed();
            const QByteArray first = line.mid(6, line.indexOf(' ') - 6);
            firsts[i].push_back(first.toLongLong());
            std::printf("%-14s round %d: %s  (%d bytes, %ld pages resident before the open)\n", list[i].name, round,
                        line.constData(), list[i].bytes.size(), resident);
            // The peer on the same file, evicted again.
            const int at = line.indexOf("codec=");
            const QByteArray codec = line.mid(at + 6, line.indexOf(' ', at) - at - 6);
            const long peerResident = evict(paths[i]);
            const qint64 peer = peerRun(paths[i], QString::fromLatin1(codec));
            if (peer < 0) {
                std::printf("%-14s round %d: the peer failed\n", list[i].name, round);
                return 1;
            }
            peers[i].push_back(peer);
            std::printf("%-14s round %d: peer head -c 65536 | iconv -f %s: %lld ms  (%ld pages resident before)\n",
                        list[i].name, round, codec.constData(), static_cast<long long>(peer), peerResident);
            std::fflush(stdout);
        }
    }

    std::printf("\nFirst page, cold, %d rounds: median / worst (every round); the peer beside it\n", rounds);
    bool met = true;
    for (size_t i = 0; i < list.size(); ++i) {
        const qint64 worst = *std::max_element(firsts[i].begin(), firsts[i].end());
        const qint64 peerWorst = *std::max_element(peers[i].begin(), peers[i].end());
        QStringList all;
        for (qint64 ms : firsts[i])
            all << QString::number(ms);
        met = met && worst <= goalMs;
        std::printf("  %-14s %4lld / %4lld ms  (%s)  goal %d ms: %-7s  peer %4lld / %4lld ms\n", list[i].name,
                    static_cast<long long>(median(firsts[i])), static_cast<long long>(worst),
                    qPrintable(all.join(QStringLiteral(", "))), goalMs, worst <= goalMs ? "met" : "NOT met",
                    static_cast<long long>(median(peers[i])), static_cast<long long>(peerWorst));
    }
    std::printf("%s\n", met ? "Every encoding meets the goal." : "The goal is NOT met for every encoding.");
    return 0;
}
