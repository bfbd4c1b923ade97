// The command fifo: made safely under the device root, read by the fifo
// thread, tokens executed in order whatever way the writers cut them, and a
// clean stop.
#include "device/vela.h"
#include "device/velacommandstream.h"
#include "device/velafilescan.h"
#include "device/velahelper.h"
#include "drivers/velawindowserver.h"
#include "devicetestsupport.h"
#include "testroot.h"

#include <QLoggingCategory>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs one live fifo reader for the whole program: initTestCase plants a link, starts the reader
// and leaves it running, and the tests write tokens into the fifo and compare what SignalLog
// collects. Qt Test runs the slots in the order declared, so startedSafely still sees the result
// of that first start. The stream tests feed a VelaCommandStream by hand and need no thread. A
// SignalLog must exist before the write it is to witness, and the waiting macros run the event
// loop while signals come in. Tests that stop the reader start it again through restartThread,
// which returns only once the new fifo can be used.
class TestCommandFifo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void streamCutsAtTokens_data();
    void streamCutsAtTokens();
    void streamDropsRunawayToken();

    void startedSafely();
    void oneWriter();
    void joinedTokens();
    void tokenSplitOverWrites();
    void writersOneAfterAnother();
    void concurrentWriters_data();
    void concurrentWriters();
    void flood();
    void replacesWhatIsInTheWay_data();
    void replacesWhatIsInTheWay();
    void stopsCleanly();

private:
    QString fifoHost() const { return root->host("/tmp/mmi"); }
    int openWriter() const;
    bool writeAll(int fd, const QByteArray &data) const;
    bool restartThread();

    // Owned here from initTestCase to cleanupTestCase and shared by all tests, so its program log
    // keeps growing from one test to the next.
    TestRoot *root = nullptr;
};

namespace {

// Picks one writer's names out of the mixed log, in order of arrival. With prefix "/w0/", the
// entry "removeableChanged(true,/w0/12)" loses its head and the closing bracket and gives "12".
QStringList partitionsReceived(const SignalLog &log, const QString &prefix)
{
    QStringList names;
    for (const QString &e : log.entries) {
        const QString head = "removeableChanged(true," + prefix;
        if (e.startsWith(head))
            names << e.mid(head.size()).chopped(1);
    }
    return names;
}

bool isFifoWithMode(const QString &path, mode_t mode)
{
    // lstat does not follow links, so a link that points at a good fifo still fails. The mask
    // 07777 takes in the setuid, setgid and sticky bits, so the mode must match exactly.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode)
            && (st.st_mode & 07777) == mode && st.st_uid == ::geteuid();
}

} // namespace

void TestCommandFifo::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // Writing to a fifo whose reader has gone raises SIGPIPE, which would end the test program;
    // ignored, it becomes a failed write that a check can report.
    std::signal(SIGPIPE, SIG_IGN);
    root = new TestRoot;
    useSettings(*root);
    // The three programs that <mmc.on> runs; writersOneAfterAnother counts their calls.
    QVERIFY(root->addProgram("/usr/local/bin/chksdnod.sh"));
    QVERIFY(root->addProgram("/bin/umount"));
    QVERIFY(root->addProgram("/bin/mount"));
    QVERIFY(root->writeFile("/etc/victim", "keep"));
    QVERIFY(QDir().mkpath(root->host("/tmp")));
    // Someone put a link where the fifo goes: it must be replaced, never followed.
    QVERIFY(QFile::link(root->host("/etc/victim"), fifoHost()));

    ::umask(0);   // the mode must not depend on the umask
    // Has to be announced before the start that logs it. Qt Test also fails the test if the
    // message never comes, so this proves that the link was noticed.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("Vela: replacing " + fifoHost() + ", it is not our command fifo"));
    QVERIFY(restartThread());
}

void TestCommandFifo::cleanupTestCase()
{
    // The thread stops first and the settings go next, because both use files under the root
    // deleted last.
    VelaHelper::instance()->stopFifoThread();
    dropSettings();
    delete root;
}

void TestCommandFifo::init()
{
    // Runs before every data row too, with the fifo thread still up: only the state flags go back,
    // so a flag found true later was set by the test itself.
    resetDeviceState();
}

// Retries every 5 ms for up to 5 s and gives -1 if no reader turns up. The caller owns the
// descriptor and closes it.
int TestCommandFifo::openWriter() const
{
    // Without blocking: a missing reader shows as ENXIO instead of a hang.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        const int fd = ::open(QFile::encodeName(fifoHost()).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // Back to blocking mode once open: a full pipe must make the writer wait, where a
        // non-blocking write would fail with EAGAIN or write only a part.
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        QTest::qWait(5);
    }
    return -1;
}

bool TestCommandFifo::writeAll(int fd, const QByteArray &data) const
{
    return velaWriteAll(fd, data);
}

// Does not stop a running thread; callers that start again call stopFifoThread first. False means
// that the fifo or the first poll was not ready within 30 s.
bool TestCommandFifo::restartThread()
{
    Vela::start(nullptr);
    // A start's first poll reports the tilt once: let it come now, not into
    // the signal log of whichever test next runs the event loop. The Wi-Fi
    // poll would come 30 s in, on a slow run.
    VelaHelper *h = VelaHelper::instance();
    h->timer_wifi.stop();
    // The wait runs the event loop, which lets timer_poll fire. Both conditions count: the fifo
    // for the writers, the finished poll for a quiet signal log.
    return QTest::qWaitFor([this, h] { return isFifoWithMode(fifoHost(), 0660) && !h->timer_poll.isActive(); }, 30000);
}

// Each row pairs every read with the text feed must return for it. That text is raw, up to the
// last closing bracket, with any filler still inside; what stays behind starts at an opening
// bracket.
void TestCommandFifo::streamCutsAtTokens_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QByteArrayList>("complete");   // what each read lets through
    QTest::addColumn<QByteArray>("pending");
    QTest::newRow("whole token") << QByteArrayList{"<usb.on>"} << QByteArrayList{"<usb.on>"} << QByteArray();
    QTest::newRow("several tokens") << QByteArrayList{"<a><b>x<c>"} << QByteArrayList{"<a><b>x<c>"} << QByteArray();
    QTest::newRow("cut inside a token") << QByteArrayList{"<usb.", "on>"} << QByteArrayList{"", "<usb.on>"} << QByteArray();
    QTest::newRow("cut after the opening") << QByteArrayList{"<a><", "b>"} << QByteArrayList{"<a>", "<b>"} << QByteArray();
    QTest::newRow("cut in three") << QByteArrayList{"<sl", "eep.le", "ave>"}
                                  << QByteArrayList{"", "", "<sleep.leave>"} << QByteArray();
    // The last ">" ends the returned text, so "<a>x>" comes out. The "x" after it has no opening
    // bracket and is dropped, which is why the second read gives "yy<b>" and not "xyy<b>".
    QTest::newRow("text after the last token dropped") << QByteArrayList{"<a>x>x", "yy<b>"}
                                                       << QByteArrayList{"<a>x>", "yy<b>"} << QByteArray();
    QTest::newRow("unfinished token kept") << QByteArrayList{"x<a><b"} << QByteArrayList{"x<a>"} << QByteArray("<b");
    QTest::newRow("text before the token dropped") << QByteArrayList{"junk<ab"} << QByteArrayList{""} << QByteArray("<ab");
    QTest::newRow("closing bracket alone") << QByteArrayList{">>"} << QByteArrayList{">>"} << QByteArray();
    // The kept text starts at the first unclosed "<", not the latest one, so the two reads come
    // out joined as "<a<b>".
    QTest::newRow("two openings kept together") << QByteArrayList{"<a<b", ">"} << QByteArrayList{"", "<a<b>"} << QByteArray();
    // The two bytes of one UTF-8 character arrive in different reads. They must be joined as
    // bytes, since decoding each read by itself would spoil the name.
    QTest::newRow("multibyte character cut") << QByteArrayList{"<partitions.on./\xc3", "\xbc>"}
                                             << QByteArrayList{"", "<partitions.on./\xc3\xbc>"} << QByteArray();
}

void TestCommandFifo::streamCutsAtTokens()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QByteArrayList, complete);
    QFETCH(QByteArray, pending);
    VelaCommandStream stream;
    // One stream takes all reads of the row, as the remainder of one read is the start of the
    // next.
    for (int i = 0; i < reads.size(); ++i)
        QCOMPARE(stream.feed(reads.at(i).constData(), reads.at(i).size()), complete.at(i));
    QCOMPARE(stream.pending(), pending);
    stream.reset();
    QVERIFY(stream.pending().isEmpty());
}

void TestCommandFifo::streamDropsRunawayToken()
{
    VelaCommandStream stream;
    const QByteArray chunk(256, 'x');
    QByteArray first = "<" + chunk;
    QVERIFY(stream.feed(first.constData(), first.size()).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, "Vela: command token longer than 4096 bytes dropped");
    // The first feed left 257 bytes waiting. Fifteen chunks more make 257 + 15 * 256 = 4097, just
    // past the 4096 of the message, so twenty are enough to force the drop.
    for (int i = 0; i < 20; ++i)
        stream.feed(chunk.constData(), chunk.size());
    QVERIFY(stream.pending().size() <= VelaCommandStream::MaxPending);
    // The next whole token still comes through.
    const QByteArray next = "x><usb.on>";
    // Only the end is compared, because the leading "x>" may be handed over as the tail of the
    // dropped token.
    QVERIFY(stream.feed(next.constData(), next.size()).endsWith("<usb.on>"));
}

void TestCommandFifo::startedSafely()
{
    // The link was replaced by our fifo; the file it pointed at is untouched.
    QVERIFY(isFifoWithMode(fifoHost(), 0660));
    QCOMPARE(root->readFile("/etc/victim"), QByteArray("keep"));
    QVERIFY(QFileInfo(root->host("/etc/victim")).isFile());
    // The key filter went into the window server's chain.
    VelaWindowServer::KeyboardFilter *filter = VelaHelper::instance();
    QVERIFY(VelaWindowServer::keyboardFilters().contains(filter));
    QVERIFY(VelaHelper::instance()->isRunning());
}

void TestCommandFifo::oneWriter()
{
    SignalLog log;
    const int fd = openWriter();
    QVERIFY(fd >= 0);
    QVERIFY(writeAll(fd, "<usb.on>"));
    ::close(fd);
    QTRY_COMPARE(log.entries, QStringList{"usbStateChanged(true)"});
    QVERIFY(Vela::usbState());
}

void TestCommandFifo::joinedTokens()
{
    // Starts as on, so that <usb.off> is a real change. The "xx" and the line break between the
    // tokens must leave no entry.
    VelaHelper::instance()->usb_on = true;
    SignalLog log;
    const int fd = openWriter();
    QVERIFY(fd >= 0);
    QVERIFY(writeAll(fd, "<handset.on>xx<usb.off>\n<handset.off><partitions.on./mnt/mmc0p2>"));
    ::close(fd);
    const QStringList expected{"handsetStateChanged(true)", "usbStateChanged(false)", "handsetStateChanged(false)",
                               "removeableChanged(true,/mnt/mmc0p2)"};
    QTRY_COMPARE(log.entries, expected);
}

void TestCommandFifo::tokenSplitOverWrites()
{
    SignalLog log;
    const int fd = openWriter();
    QVERIFY(fd >= 0);
    // Pieces written apart are read apart (the thread reads what is there).
    QVERIFY(writeAll(fd, "<antenna.on><hand"));
    // Seeing this signal proves that the first piece was read; written sooner, the next piece
    // could join it in the pipe and nothing would be split.
    QTRY_COMPARE(log.entries, QStringList{"antennaStateChanged(true)"});
    QVERIFY(writeAll(fd, "set"));
    // "set" completes no token and so gives no signal to wait for; the pause only gives the reader
    // time to take it alone.
    QTest::qWait(50);
    QVERIFY(writeAll(fd, ".on><usb"));
    QTRY_COMPARE(log.entries, (QStringList{"antennaStateChanged(true)", "handsetStateChanged(true)"}));
    // The unfinished "<usb" is no token.
    ::close(fd);
    QTest::qWait(50);
    QCOMPARE(log.entries.size(), 2);
    QVERIFY(!Vela::usbState());
}

void TestCommandFifo::writersOneAfterAnother()
{
    SignalLog log;
    // Earlier tests may have logged programs already, so only the calls from here on are counted.
    const int before = root->programLog().size();
    for (int i = 0; i < 3; ++i) {
        const int fd = openWriter();
        QVERIFY(fd >= 0);
        QVERIFY(writeAll(fd, "<mmc.on>"));
        ::close(fd);
        // Each session is finished before the next opens. The signal comes every time, although
        // the card already counts as mounted after the first.
        QTRY_COMPARE(log.entries.size(), i + 1);
    }
    QCOMPARE(log.entries, (QStringList{"mmcChanged(true)", "mmcChanged(true)", "mmcChanged(true)"}));
    // Three mount sequences: node check, unmount, mount each time.
    const QStringList programs = root->programLog().mid(before);
    // Three rounds of three calls: the first device mounts at once, so no other device is tried.
    QCOMPARE(programs.size(), 9);
    QCOMPARE(programs.filter("chksdnod.sh").size(), 3);
    QCOMPARE(programs.filter("mount -t vfat -o sync,noatime /dev/mmcblk1p1 /mnt/mmc1p1").size(), 3);
}

void TestCommandFifo::concurrentWriters_data()
{
    QTest::addColumn<int>("writers");
    QTest::addColumn<int>("tokens");
    QTest::addColumn<bool>("sessionPerToken");
    QTest::newRow("one session each") << 4 << 250 << false;
    // Programs that each open the fifo, write one token and close it, one
    // right after another: a writer that comes while the reader is ending
    // the last session must not lose its token.
    QTest::newRow("a session per token") << 4 << 1000 << true;
}

// Checks that nothing is lost or doubled and that each writer's tokens keep their order. The order
// between writers is left open, as their writes mix freely.
void TestCommandFifo::concurrentWriters()
{
    QFETCH(int, writers);
    QFETCH(int, tokens);
    QFETCH(bool, sessionPerToken);
    SignalLog log;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    const QByteArray path = QFile::encodeName(fifoHost());
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([w, tokens, sessionPerToken, &failures, path] {
            int fd = -1;
            for (int i = 0; i < tokens; ++i) {
                // A blocking open, so a writer that finds no reader waits for one. With one
                // session per writer this opens once; otherwise the reset to -1 below makes every
                // token open the fifo anew.
                if (fd < 0 && (fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC)) < 0) {
                    ++failures;
                    continue;
                }
                // One write per token: the pipe keeps each write whole.
                const QByteArray token = "<partitions.on./w" + QByteArray::number(w) + "/" + QByteArray::number(i) + ">";
                // POSIX keeps a pipe write of up to PIPE_BUF bytes in one piece, and these tokens
                // are far shorter. Two calls per token would let another writer in between.
                if (::write(fd, token.constData(), size_t(token.size())) != token.size())
                    ++failures;
                if (sessionPerToken) {
                    ::close(fd);
                    fd = -1;
                }
            }
            if (fd >= 0)
                ::close(fd);
        });
    }
    // Waits before joining, because join would block the event loop that delivers the signals.
    // Failed tokens are taken off the target, so a failure shows in the count checked below and
    // not as a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(log.entries.size() >= writers * tokens - failures.load(), 60000);
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(failures.load(), 0);
    // Wants the exact number, so a token executed twice fails as well.
    QTRY_COMPARE_WITH_TIMEOUT(log.entries.size(), writers * tokens, 60000);
    for (int w = 0; w < writers; ++w) {
        QStringList expected;
        for (int i = 0; i < tokens; ++i)
            expected << QString::number(i);
        QCOMPARE(partitionsReceived(log, "/w" + QString::number(w) + "/"), expected);
    }
}

void TestCommandFifo::flood()
{
    // 10,000 tokens from one writer in large writes: every read of 256
    // bytes cuts tokens, and none may be lost or reordered.
    const int count = 10000;
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += "<partitions.on./f/" + QByteArray::number(i) + ">";
    SignalLog log;
    const int fd = openWriter();
    QVERIFY(fd >= 0);
    // About 229 kB in 58 writes, more than a Linux pipe holds by default, so the writes can finish
    // only if the reader keeps draining while this loop runs no events.
    for (int at = 0; at < data.size(); at += 4000)
        QVERIFY(writeAll(fd, data.mid(at, 4000)));
    ::close(fd);
    QTRY_COMPARE_WITH_TIMEOUT(log.entries.size(), count, 30000);
    const QStringList names = partitionsReceived(log, "/f/");
    QCOMPARE(names.size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(names.at(i), QString::number(i));
}

void TestCommandFifo::replacesWhatIsInTheWay_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link to a file") << "link";
    QTest::newRow("dangling symbolic link") << "dangling";
    QTest::newRow("regular file") << "file";
    QTest::newRow("empty folder") << "folder";
    QTest::newRow("our fifo open to everyone") << "widefifo";
    QTest::newRow("someone else's fifo") << "foreignfifo";
}

// Stops the reader, puts one obstacle at the fifo's path, starts again and expects a working fifo
// of mode 0660 whatever was there.
void TestCommandFifo::replacesWhatIsInTheWay()
{
    QFETCH(QString, kind);
    VelaHelper *h = VelaHelper::instance();
    h->stopFifoThread();
    QVERIFY(!h->isRunning());

    const QByteArray path = QFile::encodeName(fifoHost());
    // Stopping removes the fifo, which leaves the path free for the obstacle.
    QVERIFY(!QFileInfo::exists(fifoHost()));
    QVERIFY(root->writeFile("/etc/victim", "keep"));
    if (kind == "link") {
        QVERIFY(QFile::link(root->host("/etc/victim"), fifoHost()));
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(root->host("/etc/nothing-here"), fifoHost()));
    } else if (kind == "file") {
        QVERIFY(root->writeFile("/tmp/mmi", "<mmc.on>"));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(fifoHost()));
    } else if (kind == "widefifo") {
        QCOMPARE(::mkfifo(path.constData(), 0666), 0);
        // The umask can cut the mode given to mkfifo but not the one given to chmod.
        QCOMPARE(::chmod(path.constData(), 0666), 0);
    } else if (kind == "foreignfifo") {
        // Only root may give a file away, so other users skip this row.
        if (::geteuid() != 0)
            QSKIP("giving a fifo to another user needs root");
        QCOMPARE(::mkfifo(path.constData(), 0666), 0);
        QCOMPARE(::chown(path.constData(), 1, 1), 0);
    }

    // A fifo of our own that is merely too open brings no warning, and announcing one would fail
    // the row. restartThread still insists on 0660, so the wide mode must not survive.
    if (kind != "widefifo")
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Vela: replacing " + fifoHost() + ", it is not our command fifo"));
    QVERIFY(restartThread());
    QCOMPARE(root->readFile("/etc/victim"), QByteArray("keep"));
    // Opening through the dangling link with creation allowed would have made this file.
    QVERIFY(!QFileInfo::exists(root->host("/etc/nothing-here")));

    // And it works.
    SignalLog log;
    const int fd = openWriter();
    QVERIFY(fd >= 0);
    QVERIFY(writeAll(fd, "<antenna.on>"));
    ::close(fd);
    QTRY_COMPARE(log.entries, QStringList{"antennaStateChanged(true)"});
}

void TestCommandFifo::stopsCleanly()
{
    VelaHelper *h = VelaHelper::instance();
    // Stopped while waiting for a writer.
    h->stopFifoThread();
    QVERIFY(!h->isRunning());
    QVERIFY(!QFileInfo::exists(fifoHost()));

    // Stopped while a writer holds the fifo open without writing.
    QVERIFY(restartThread());
    const int fd = openWriter();
    QVERIFY(fd >= 0);
    // Leaves "<usb" unfinished on purpose. Were it to survive the restart, the next token would
    // arrive as "<usb<handset.off>" and the last comparison would fail.
    QVERIFY(writeAll(fd, "<handset.on><usb"));
    // Makes sure the reader is inside this writer's session before it is told to stop.
    QTRY_VERIFY(Vela::handsetState());
    h->stopFifoThread();
    QVERIFY(!h->isRunning());
    QVERIFY(!QFileInfo::exists(fifoHost()));
    ::close(fd);

    // Started again, it reads again.
    QVERIFY(restartThread());
    SignalLog log;
    const int again = openWriter();
    QVERIFY(again >= 0);
    QVERIFY(writeAll(again, "<handset.off>"));
    ::close(again);
    QTRY_COMPARE(log.entries, QStringList{"handsetStateChanged(false)"});
}

QTEST_MAIN(TestCommandFifo)
#include "tst_commandfifo.moc"
