// On the simulated device with 5,000 books: the time from the home screen's
// book-list tap to the panel update of the library, and of one page turn.
// Run by hand: bench_libraryscreen [books]
#include "testroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace {

void send(const QString &node, const QList<input_event> &records)
{
    // The records go out in list order, one write each, so a SYN_REPORT must stand last in the
    // group it closes.
    const int fd = ::open(QFile::encodeName(node).constData(), O_WRONLY);
    for (const input_event &e : records)
        (void)!::write(fd, &e, sizeof e);
    ::close(fd);
}

input_event rec(int type, int code, int value)
{
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

// Set by main() before the first call of drain(), untilUpdate() or settle(), which all use it
// unchecked.
QProcess *program = nullptr;

// The program's log is read and dropped, so it never waits on a full pipe.
void drain()
{
    program->readAll();
}

// Milliseconds until the panel log has more than `lines` lines.
qint64 untilUpdate(const TestRoot &root, int lines, const QElapsedTimer &t)
{
    // `lines` is the count from before the input: with 7, the wait ends at the eighth line. The
    // limit of 60 s runs from the start of `t`, not from this call, and on a timeout the elapsed
    // time is returned like any other result.
    while (root.nodeLog("/dev/fb0").size() <= lines && t.elapsed() < 60000) {
        // This wait is also the pause between two looks at the panel log, about a millisecond.
        program->waitForReadyRead(1);
        drain();
    }
    return t.elapsed();
}

// Waits until half a second passes without a panel update.
void settle(const TestRoot &root)
{
    // No log has -1 lines, so at least one quiet period is always waited out. If the log grows
    // from 7 to 9 lines meanwhile, another one follows.
    int seen = -1;
    while (root.nodeLog("/dev/fb0").size() != seen) {
        seen = root.nodeLog("/dev/fb0").size();
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 500) {
            program->waitForReadyRead(50);
            drain();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    TestRoot root;
    root.makeSimulatedDevice();
    // Books are dealt out over 50 folders: book 123 becomes shelf23/book00123.txt, and 5,000 books
    // make 100 a folder.
    for (int i = 0; i < count; ++i)
        root.writeFile(QStringLiteral("/home/books/shelf%1/book%2.txt").arg(i % 50).arg(i, 5, 10, QLatin1Char('0')),
                       "Text of a book.\n");
    QProcess velaapp;
    velaapp.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("VELA_ROOT", root.path());
    env.insert("VELA_DEBUG", "1");
    velaapp.setProcessEnvironment(env);
    program = &velaapp;
    QElapsedTimer start;
    start.start();
    velaapp.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
    velaapp.waitForStarted();
    velaapp.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    // The output is collected, not drained, because the awaited text may arrive split over two
    // reads.
    while (!output.contains("[Dorvi] end init") && start.elapsed() < 120000) {
        velaapp.waitForReadyRead(100);
        output += velaapp.readAll();
    }
    untilUpdate(root, 0, start);
    settle(root);
    // The time printed includes the last quiet half second of settle().
    std::printf("books: %d; start to the home screen, settled: %lld ms\n", count, static_cast<long long>(start.elapsed()));

    const QString pen = root.host("/dev/input/event1");
    // Counted before the tap is sent; an update arriving before a later count would be missed.
    int lines = root.nodeLog("/dev/fb0").size();
    QElapsedTimer t;
    t.start();
    send(pen, {rec(EV_ABS, ABS_X, 160), rec(EV_ABS, ABS_Y, 120), rec(EV_KEY, BTN_TOUCH, 1), rec(EV_SYN, SYN_REPORT, 0),
               rec(EV_ABS, ABS_X, 160), rec(EV_ABS, ABS_Y, 120), rec(EV_KEY, BTN_TOUCH, 0), rec(EV_SYN, SYN_REPORT, 0)});
    std::printf("book-list tap to the panel update: %lld ms\n", static_cast<long long>(untilUpdate(root, lines, t)));
    // Late updates of the tap must not be taken for the first page turn's.
    settle(root);

    const QString keys = root.host("/dev/input/event0");
    for (int turn = 0; turn < 5; ++turn) {
        lines = root.nodeLog("/dev/fb0").size();
        t.restart();
        send(keys, {rec(EV_KEY, KEY_PAGEDOWN, 1), rec(EV_SYN, SYN_REPORT, 0), rec(EV_KEY, KEY_PAGEDOWN, 0),
                    rec(EV_SYN, SYN_REPORT, 0)});
        std::printf("page down %d to the panel update: %lld ms\n", turn + 1,
                    static_cast<long long>(untilUpdate(root, lines, t)));
        settle(root);
    }
    velaapp.kill();
    velaapp.waitForFinished();
    return 0;
}
