// Floods the command fifo with 10,000 tokens per round from another thread
// and reports how long it takes until the last one has been executed, and
// the resident memory after each round.
#include "device/vela.h"
#include "device/velahelper.h"
#include "testroot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Reads the resident set as it is now, in KiB, not its peak, so a later call can return less than
// an earlier one. Returns -1 when the status file can't be opened or has no VmRSS line.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Six characters cover the label "VmRSS:"; trimming then drops the padding, so "VmRSS:
        // 51234 kB" gives 51234.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform plugin is picked while QApplication is constructed, so this has to come first.
    // A platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    const int tokens = 10000;
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    TestRoot root;
    QDir().mkpath(root.host("/tmp"));
    root.writeFile("/home/settings/" + QFileInfo(QCoreApplication::applicationFilePath()).baseName() + ".ini", "");

    int received = 0;
    // Connected before the start, so that no executed token escapes the count.
    QObject::connect(Vela::device(), &Vela::removeableChanged, [&received](bool, const QString &) { ++received; });
    Vela::start(nullptr);
    const QByteArray fifo = QFile::encodeName(root.host("/tmp/mmi"));
    // The writer opens without O_CREAT and would fail if the fifo were not there yet.
    if (!QTest::qWaitFor([&] { return QFileInfo(root.host("/tmp/mmi")).exists(); }, 5000)) {
        std::fprintf(stderr, "the command fifo did not appear\n");
        return 1;
    }

    QByteArray data;
    // A token takes 23 or 24 bytes, 239,000 in all, and the paths repeat after t99: token 250
    // names /mnt/t50. Pieces of 4000 bytes make 60 writes and cut some tokens in two, so the
    // reader has to join them across reads.
    for (int i = 0; i < tokens; ++i)
        data += "<partitions.on./mnt/t" + QByteArray::number(i % 100) + ">";
    std::printf("%d tokens per round, %d bytes, written in pieces of 4000 bytes\n", tokens, int(data.size()));
    std::printf("round   ms   tokens/s   lost   VmRSS KiB\n");
    const long startRss = residentKiB();
    long firstRss = 0;
    long lastRss = 0;
    for (int round = 1; round <= rounds; ++round) {
        received = 0;
        QElapsedTimer clock;
        clock.start();
        // Opening a fifo for writing blocks until it has a reader, and writing blocks while it is
        // full. In a thread of its own this leaves the main thread free to run its event loop.
        std::thread writer([&fifo, &data] {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            for (int at = 0; at < data.size(); at += 4000) {
                const QByteArray piece = data.mid(at, 4000);
                if (::write(fd, piece.constData(), size_t(piece.size())) != piece.size())
                    break;
            }
            ::close(fd);
        });
        if (!QTest::qWaitFor([&] { return received >= tokens; }, 60000))
            std::printf("round %d: gave up waiting after 60 s\n", round);
        // At least 1 ms, since the rate below divides by it.
        const qint64 ms = qMax<qint64>(clock.elapsed(), 1);
        writer.join();
        QTest::qWait(50);   // anything late would show up as more than 10,000
        lastRss = residentKiB();
        if (round == 1)
            firstRss = lastRss;
        // The lost column goes negative when more arrives than was sent: 10,003 received prints
        // -3.
        std::printf("%5d %5lld %10lld %6d %11ld\n", round, ms, tokens * 1000LL / ms, tokens - received, lastRss);
    }
    std::printf("VmRSS before the first round %ld KiB, after round 1 %ld KiB, after round %d %ld KiB\n",
                startRss, firstRss, rounds, lastRss);
    VelaHelper::instance()->stopFifoThread();
    return 0;
}
