// The playback service over a fake decoder in the device root: states and
// transitions with their decoder arguments, mixer numbers, signals and
// block levels; pause position from an injected clock; songs that end by
// themselves (play-all, shuffle, repeat); decoders that cannot start or
// end at once, with or without an error; the amplifier switch; and Debian's
// madplay taking the service's argument lists.
#include "services/qmusicutil.h"
#include "device/vela.h"
#include "power/velapowersaver.h"
#include "mp3fixtures.h"
#include "testroot.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QDir>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>

namespace {
// Stays null until initTestCase points it at m_levels, so messages that come earlier are not
// recorded.
QStringList *blockLevels = nullptr;
QtMessageHandler previousHandler = nullptr;

// Turns the power saver's debug line into a test record: section() keeps what follows the first
// colon, so "set changeScreenBlockLevel: 1" is stored as "1". Debug messages end here. The other
// types go on to the handler that was installed before, because QTest::ignoreMessage depends on
// seeing the warnings.
void recordBlockLevels(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (blockLevels && msg.startsWith(QLatin1String("set changeScreenBlockLevel:")))
        blockLevels->append(msg.section(QLatin1Char(':'), 1).trimmed());
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, msg);
}

// A process that has ended but was not yet waited for still has its /proc entry. So false means
// that the process is gone and its parent has collected it. A pid of 0, the service's value for no
// decoder, counts as not alive.
bool processAlive(qint64 pid)
{
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}
} // namespace

// The tests share one service object and one device root. init() sets up programs, settings, clock
// and songs before each test and each data row, and cleanup() takes the service back to stopped
// with its modes off. A test that changes something neither of them resets, such as the random
// source, has to put it back itself.
class TestMusicUtil : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyList();
    void transitions_data();
    void transitions();
    void pauseKillsTheDecoder();
    void pausePositionFromClock();
    void songsEndByThemselves_data();
    void songsEndByThemselves();
    void listGrowsUnderShuffle();
    void failingDecoderStops();
    void quickEndsStop_data();
    void quickEndsStop();
    void badSongsAreSkipped_data();
    void badSongsAreSkipped();
    void startFailures_data();
    void startFailures();
    void randomIndexBounds();
    void fileIndexIgnoresCase();
    void audioSwitch_data();
    void audioSwitch();
    void realDecoderTakesTheArguments_data();
    void realDecoderTakesTheArguments();

private:
    void setSongs(int count);
    // The fake decoders end at once; this clock tells the service that
    // each song played for a while (every reading is ten seconds later).
    void songsLastAWhile();
    void run(const QString &script);
    QStringList programs() const;
    QString song(int i) const { return m_root.host(QStringLiteral("/home/audio/s%1.mp3").arg(i)); }

    // Kept for the whole run: a file written by one test or data row is still there for the next
    // unless it is replaced or removed.
    TestRoot m_root;
    QMusicUtil *m_util = nullptr;
    // The service's signals as text, in the order they were emitted.
    QStringList m_signals;
    // Screen block levels in the order they were logged, filled by recordBlockLevels through the
    // blockLevels pointer.
    QStringList m_levels;
    int m_pauses = 0;
    // Milliseconds shown by the fake clock. It stands still until a test moves it.
    qint64 m_now = 0;
    // The service's own clock, for the tests where a decoder's real, very short running time has
    // to be seen.
    std::function<qint64()> m_realClock;
};

void TestMusicUtil::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The settings file lives in the device root, not beside the test.
    QVERIFY(m_root.writeFile("/home/settings/" + QCoreApplication::applicationName() + ".ini", QByteArray()));
    m_util = QMusicUtil::getInstance();
    QVERIFY(m_util);
    // Has to be saved here, since init() replaces the clock before the first test function runs.
    m_realClock = QMusicUtil::environment().clockMs;
    // Counts the pauses instead of waiting, so a test can check how many were asked for and loses
    // no time on them.
    QMusicUtil::environment().pauseAfterMixer = [this] { ++m_pauses; };
    blockLevels = &m_levels;
    previousHandler = qInstallMessageHandler(recordBlockLevels);
    // The service is also the context object of the lambdas. It lives in the test's thread, so
    // they run directly at the emit and m_signals keeps the true order.
    QObject *u = m_util;
    connect(m_util, &QMusicUtil::signalStop, u, [this] { m_signals << "stop"; });
    connect(m_util, &QMusicUtil::signalPlayUpdate, u,
            [this](int a, int b) { m_signals << QStringLiteral("update %1 %2").arg(a).arg(b); });
    connect(m_util, &QMusicUtil::signalPause, u, [this] { m_signals << "pause"; });
    connect(m_util, &QMusicUtil::signalMute, u, [this](bool m) { m_signals << (m ? "mute on" : "mute off"); });
    connect(m_util, &QMusicUtil::infoRequest, u, [this] { m_signals << "info"; });
    connect(m_util, &QMusicUtil::signalShuffle, u, [this] { m_signals << "shuffle"; });
    connect(m_util, &QMusicUtil::signalPlayall, u, [this] { m_signals << "playall"; });
    connect(m_util, &QMusicUtil::signalNothingPlays, u, [this] { m_signals << "nothing plays"; });
    connect(m_util, &QMusicUtil::autoPaging, u, [this](int i) { m_signals << QStringLiteral("paging %1").arg(i); });
}

void TestMusicUtil::init()
{
    // Node and programs are made anew for each test because several tests replace, break or remove
    // them.
    m_root.addNode("/dev/audio_cmd", {"7 0"});
    m_root.addProgram("/vexa/bin/amixer");
    // The decoder outlives any single test step, so it ends when the service kills it. With exec
    // the sleep takes over the shell's process, and the pid known to the service is the one that
    // really runs.
    m_root.addProgram("/usr/local/astrel/bin/madplay", "exec sleep 60");
    QSettings *s = Vela::settings();
    s->setValue("setting/volume/value", 3);
    s->setValue("setting/volume/mute", false);
    m_now = 0;
    // With the clock standing at 0 a pause finds no time played, which is why the resume rows in
    // transitions_data expect --start=00:00:00.000.
    QMusicUtil::environment().clockMs = [this] { return m_now; };
    setSongs(6);
}

void TestMusicUtil::cleanup()
{
    // Stop comes first so that no decoder can end and start another song while the modes are being
    // reset. The records are cleared after these calls, because stop() itself emits a signal and
    // may log a level.
    m_util->stop();
    m_util->setRepeat(0);
    m_util->setPlayAll(false);
    m_util->setShuffle(false);
    m_util->setIndex(0);
    m_signals.clear();
    m_levels.clear();
    VelaPowerSaver::changeScreenBlockLevel(0);
}

void TestMusicUtil::songsLastAWhile()
{
    // The service reads at least one time at the start and one at the end of a song, so the
    // difference is 10000 ms or more and an end does not look like a decoder that gave up at once.
    QMusicUtil::environment().clockMs = [this] { return m_now += 10000; };
}

void TestMusicUtil::setSongs(int count)
{
    // The files are empty, which is enough for the fake decoders: they look at the name at most.
    // The list is handed over as a whole and replaces the old one, also while a song is playing.
    QStringList list;
    for (int i = 0; i < count; ++i) {
        m_root.writeFile(QStringLiteral("/home/audio/s%1.mp3").arg(i), QByteArray());
        list << song(i);
    }
    m_util->SetPlayList(list);
}

// Steps separated by ";": "play N", "pause", "resume", "stop", "forward",
// "backward", "mute".
void TestMusicUtil::run(const QString &script)
{
    // Empty parts are skipped, so an empty script does nothing. simplified() removes the space
    // after a semicolon: "play 2; pause" gives the words "play", "2" and then "pause".
    for (const QString &step : script.split(';', Qt::SkipEmptyParts)) {
        const QStringList w = step.simplified().split(' ');
        // A decoder started by the step has logged its arguments before
        // the next step (the fake logs once it runs).
        const int logged = programs().filter("madplay").size();
        // Taken before the step, to tell a newly started decoder from one that was already
        // running.
        const qint64 pid = m_util->decoderPid();
        // Runs at the end of each round, whichever branch was taken. It waits only if the service
        // now has a different, non-zero pid; after a pause or stop the pid is 0 and there is
        // nothing to wait for. Without the wait a caller that empties the log after run() could
        // still get the old decoder's line in it and count it for the next step.
        auto waitForDecoderLog = qScopeGuard([&] {
            if (m_util->decoderPid() != 0 && m_util->decoderPid() != pid)
                QTRY_VERIFY(programs().filter("madplay").size() > logged);
        });
        if (w[0] == "play")
            m_util->play(w[1].toInt());
        else if (w[0] == "pause")
            m_util->pause();
        else if (w[0] == "resume")
            m_util->resume();
        else if (w[0] == "stop")
            m_util->stop();
        else if (w[0] == "forward")
            m_util->playforward();
        else if (w[0] == "backward")
            m_util->playbackward();
        else if (w[0] == "mute")
            Vela::settings()->setValue("setting/volume/mute", true);
        else
            QFAIL(qPrintable("unknown step " + step));
    }
}

// The programs run, with the song paths shortened to "sN".
QStringList TestMusicUtil::programs() const
{
    // A logged line such as "madplay --sample-rate=48000 <root>/home/audio/s2.mp3" becomes
    // "madplay --sample-rate=48000 s2", so expected values do not depend on where the root lies.
    // The loop takes each line by value because replace() changes it in place.
    QStringList out;
    for (QString line : m_root.programLog())
        out << line.replace(m_root.host("/home/audio") + "/", "").replace(".mp3", "");
    return out;
}

void TestMusicUtil::emptyList()
{
    // With no songs the index is -1, and play, forward and backward must leave no trace: no
    // program run, no signal, no file name.
    m_util->SetPlayList({});
    m_root.writeFile("/var/log/programs.log", QByteArray());
    run("play 0; forward; backward");
    QCOMPARE(m_util->getState(), 0);
    QCOMPARE(m_util->getIndex(), -1);
    QCOMPARE(m_util->getCurrentFile(), QString());
    QCOMPARE(m_util->getPlayingFile(), QString());
    QCOMPARE(programs(), QStringList());
    QCOMPARE(m_signals, QStringList());
    setSongs(6);
    // Six songs have the indexes 0 to 5, so 6 is the first one past the end and must be refused.
    run("play 6");
    QCOMPARE(m_util->getState(), 0);
    QCOMPARE(programs(), QStringList());
}

void TestMusicUtil::transitions_data()
{
    // "before" brings the service into the starting state and its effects are thrown away. The
    // columns after "step" describe what that one step does. In "state", 0 is stopped, 1 playing
    // and 2 paused.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QStringList>("signalList");
    QTest::addColumn<QStringList>("levels");
    QTest::addColumn<int>("pauses");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("index");

    // A start with sound sets the mixer to 3, the volume stored by init(), and then to 6, with one
    // pause in all. A stop sets it to 0.
    const QString a3 = "amixer sset PCM 3", a6 = "amixer sset PCM 6", a0 = "amixer sset PCM 0";
    const QString rate = "madplay --sample-rate=48000 ";
    QTest::newRow("play from stopped") << "" << "play 2" << QStringList{a3, a6, rate + "s2"}
                                       << QStringList{"paging 2", "update 0 2"} << QStringList{"1"} << 1 << 1 << 2;
    // The mixer is set before the service finds that this song is already playing, so a3 and a6
    // appear although the step ends in a stop.
    QTest::newRow("play the playing song stops it")
        << "play 2" << "play 2" << QStringList{a3, a6, a0} << QStringList{"paging 2", "stop"} << QStringList{"0"} << 1
        << 0 << 2;
    // The old song is stopped in between, so the mixer goes 3, 6, 0, 3, 6 and the block level
    // falls to 0 before it rises to 1 again. The update names the old index, then the new one.
    QTest::newRow("play another while playing")
        << "play 2" << "play 5" << QStringList{a3, a6, a0, a3, a6, rate + "s5"}
        << QStringList{"paging 5", "stop", "paging 5", "update 2 5"} << QStringList{"0", "1"} << 2 << 1 << 5;
    // Reaching a resume through play() sets the mixer first; resume() itself, tested below, does
    // not touch it.
    QTest::newRow("play the paused song resumes")
        << "play 2; pause" << "play 2" << QStringList{a3, a6, rate + "--start=00:00:00.000 s2"}
        << QStringList{"paging 2", "update 2 2"} << QStringList{"1"} << 1 << 1 << 2;
    QTest::newRow("play another while paused")
        << "play 2; pause" << "play 4" << QStringList{a3, a6, a0, a3, a6, rate + "s4"}
        << QStringList{"paging 4", "stop", "paging 4", "update 2 4"} << QStringList{"0", "1"} << 2 << 1 << 4;
    QTest::newRow("pause") << "play 1" << "pause" << QStringList() << QStringList{"pause"} << QStringList{"0"} << 0
                           << 2 << 1;
    QTest::newRow("resume") << "play 1; pause" << "resume" << QStringList{rate + "--start=00:00:00.000 s1"}
                            << QStringList{"update 1 1"} << QStringList{"1"} << 0 << 1 << 1;
    // The mixer is set to 0 and the signal sent even when nothing was playing, but the block level
    // is not touched a second time.
    QTest::newRow("stop while stopped") << "" << "stop" << QStringList{a0} << QStringList{"stop"} << QStringList()
                                        << 0 << 0 << 0;
    QTest::newRow("stop while playing") << "play 3" << "stop" << QStringList{a0} << QStringList{"stop"}
                                        << QStringList{"0"} << 0 << 0 << 3;
    QTest::newRow("stop while paused") << "play 3; pause" << "stop" << QStringList{a0} << QStringList{"stop"}
                                       << QStringList{"0"} << 0 << 0 << 3;
    // Mute is switched on in "before", so the setting is in place when play reads it. One mixer
    // call with 0 replaces the pair 3 and 6.
    QTest::newRow("muted: no mixer, no pause") << "mute" << "play 1" << QStringList{a0, rate + "s1"}
                                               << QStringList{"paging 1", "update 0 1"} << QStringList{"1"} << 0 << 1
                                               << 1;
    // No decoder starts while stopped; only the index moves, from 0 to 1.
    QTest::newRow("forward while stopped moves the index") << "" << "forward" << QStringList() << QStringList{"update 0 1"}
                                                           << QStringList() << 0 << 0 << 1;
    // One before index 0 is the last of six songs, index 5. Unlike forward, this move expects no
    // update signal.
    QTest::newRow("backward while stopped from 0 goes last, silently")
        << "" << "backward" << QStringList() << QStringList() << QStringList() << 0 << 0 << 5;
    // After index 5 comes 0. Two updates are expected: "0 0" along with the start of the song,
    // then "5 0" for the move itself.
    QTest::newRow("forward while playing the last wraps")
        << "play 5" << "forward" << QStringList{a0, a3, a6, rate + "s0"}
        << QStringList{"stop", "paging 0", "update 0 0", "update 5 0"} << QStringList{"0", "1"} << 1 << 1 << 0;
    QTest::newRow("backward while paused on the first")
        << "play 0; pause" << "backward" << QStringList{a0, a3, a6, rate + "s5"}
        << QStringList{"stop", "paging 5", "update 5 5", "update 0 5"} << QStringList{"0", "1"} << 1 << 1 << 5;
}

void TestMusicUtil::transitions()
{
    QFETCH(QString, before);
    QFETCH(QString, step);
    run(before);
    // What "before" caused is wiped here, so the comparisons see the tested step alone. This
    // relies on run() having waited for the decoder's log line.
    m_root.writeFile("/var/log/programs.log", QByteArray());
    m_signals.clear();
    m_levels.clear();
    m_pauses = 0;
    run(step);
    QFETCH(QStringList, programs);
    QFETCH(QStringList, signalList);
    QFETCH(QStringList, levels);
    // The local variable of the same name hides the method, hence this->.
    QCOMPARE(this->programs(), programs);
    QCOMPARE(m_signals, signalList);
    QCOMPARE(m_levels, levels);
    QTEST(m_pauses, "pauses");
    QTEST(m_util->getState(), "state");
    QTEST(m_util->getIndex(), "index");
    // Rules that hold after each transition: isPlaying() and a block level of at least 1 go with
    // state 1 and no other. A paused song still counts as the playing file, while a stopped
    // service has none.
    QCOMPARE(QMusicUtil::isPlaying(), m_util->getState() == 1);
    QCOMPARE(VelaPowerSaver::screenBlockLevel() >= 1, m_util->getState() == 1);
    QCOMPARE(m_util->getPlayingFile(), m_util->getState() ? song(m_util->getIndex()) : QString());
}

void TestMusicUtil::pauseKillsTheDecoder()
{
    run("play 1");
    // Has to be read while the song plays, as the service reports 0 once it has paused.
    const qint64 pid = m_util->decoderPid();
    QVERIFY(processAlive(pid));
    run("pause");
    // Checked without waiting: pause() may return only when the decoder has ended and been
    // collected.
    QVERIFY(!processAlive(pid));
    QCOMPARE(m_util->decoderPid(), qint64(0));
    // A killed decoder never counts as a song that ended.
    QTest::qWait(50);
    QCOMPARE(m_util->getState(), 2);
    QCOMPARE(m_signals, QStringList({"paging 1", "update 0 1", "pause"}));
}

void TestMusicUtil::pausePositionFromClock()
{
    run("play 0");
    m_now = 70000;
    run("pause");
    m_now = 100000;
    run("resume");
    // The first stretch is 70000 ms, from 0 to 70000. The 30000 ms in pause do not count. The
    // second is 217250 - 100000 = 117250 ms. Together that is 187250 ms, or 3 minutes and 7.250
    // seconds, as the --start argument below shows.
    m_now = 217250;
    run("pause");
    m_root.writeFile("/var/log/programs.log", QByteArray());
    run("resume");
    QCOMPARE(programs(), QStringList{"madplay --sample-rate=48000 --start=00:03:07.250 s0"});
    // A stop forgets the time played: the next start is a new song.
    run("stop; play 0; pause");
    m_root.writeFile("/var/log/programs.log", QByteArray());
    run("resume");
    QCOMPARE(programs(), QStringList{"madplay --sample-rate=48000 --start=00:00:00.000 s0"});
}

void TestMusicUtil::songsEndByThemselves_data()
{
    QTest::addColumn<int>("songs");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("playAll");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<int>("starts");          // decoder starts to wait for
    QTest::addColumn<bool>("endsByItself");
    QTest::addColumn<QStringList>("order");   // expected song order, empty: any order, each once

    QTest::newRow("play-all over three") << 3 << 0 << true << false << 3 << true << QStringList{"s0", "s1", "s2"};
    QTest::newRow("shuffle play-all over four") << 4 << 0 << true << true << 4 << true << QStringList();
    QTest::newRow("one song without play-all") << 3 << 0 << false << false << 1 << true << QStringList{"s0"};
    // With repeat 1 or 2 playback has no end of its own, so "starts" sets how many songs are
    // compared and the test stops the service.
    QTest::newRow("repeat 1 restarts") << 3 << 1 << false << false << 3 << false << QStringList{"s0", "s0", "s0"};
    QTest::newRow("repeat 2 wraps") << 2 << 2 << false << false << 4 << false << QStringList{"s0", "s1", "s0", "s1"};
}

void TestMusicUtil::songsEndByThemselves()
{
    QFETCH(int, songs);
    QFETCH(int, repeat);
    QFETCH(bool, playAll);
    QFETCH(bool, shuffle);
    QFETCH(int, starts);
    QFETCH(bool, endsByItself);
    QFETCH(QStringList, order);
    songsLastAWhile();
    // Exits with code 0 after a tenth of a second, like a song that was played to its end.
    m_root.addProgram("/usr/local/astrel/bin/madplay", "exec sleep 0.1");
    setSongs(songs);
    m_util->setRepeat(repeat);
    m_util->setPlayAll(playAll);
    m_util->setShuffle(shuffle);
    m_root.writeFile("/var/log/programs.log", QByteArray());
    // randomIndex(-1) marks the song it picks as played. Starting a shuffle with a plain index
    // here could let the same song come up again in the cycle.
    m_util->play(shuffle ? m_util->randomIndex(-1) : 0);
    auto started = [this] {
        QStringList s;
        for (const QString &p : programs())
            if (p.startsWith("madplay"))
                s << p.section(' ', -1);
        return s;
    };
    QTRY_VERIFY_WITH_TIMEOUT(started().size() >= starts, 30000);
    if (endsByItself) {
        QTRY_COMPARE_WITH_TIMEOUT(m_util->getState(), 0, 30000);
        // Three times the length of a fake song, enough for an unwanted further start to show up
        // in the log.
        QTest::qWait(300);   // nothing else starts
    } else {
        m_util->stop();
    }
    // A length of -1 makes mid() return the whole list, so a start too many fails the comparison.
    // In the endless rows another song may have begun before stop() took effect, and the list is
    // cut to the expected number.
    QStringList got = started().mid(0, endsByItself ? -1 : starts);
    // The order of a shuffle is not fixed, so the sorted list is compared: four songs must give s0
    // to s3, each exactly once. Shuffle must have switched itself off by then.
    if (order.isEmpty()) {
        got.sort();
        QStringList all;
        for (int i = 0; i < songs; ++i)
            all << QStringLiteral("s%1").arg(i);
        QCOMPARE(got, all);
        QVERIFY(!m_util->getShuffle());
    } else {
        QCOMPARE(got, order);
    }
    if (playAll && endsByItself) {
        QVERIFY(m_signals.contains("playall"));
        QVERIFY(!m_util->getPlayAll());
    }
}

void TestMusicUtil::listGrowsUnderShuffle()
{
    songsLastAWhile();
    m_root.addProgram("/usr/local/astrel/bin/madplay", "exec sleep 0.2");
    setSongs(2);
    m_util->setShuffle(true);
    m_util->setPlayAll(true);
    m_root.writeFile("/var/log/programs.log", QByteArray());
    m_util->play(m_util->randomIndex(-1));
    // The list grows from two to four songs while the first is still running. The shuffle cycle
    // has to take in the two new songs without losing its marks, or one of the first two would be
    // played twice.
    setSongs(4);
    QTRY_COMPARE_WITH_TIMEOUT(m_util->getState(), 0, 30000);
    QStringList got;
    for (const QString &p : programs())
        if (p.startsWith("madplay"))
            got << p.section(' ', -1);
    got.sort();
    QCOMPARE(got, QStringList({"s0", "s1", "s2", "s3"}));
}

void TestMusicUtil::failingDecoderStops()
{
    // The real clock shows that each decoder lived for a moment only.
    QMusicUtil::environment().clockMs = m_realClock;
    m_root.addProgram("/usr/local/astrel/bin/madplay", "echo 'cannot decode' >&2; exit 1");
    // Repeat 1 is the hard case: restarting the same song on every end would never stop. The
    // service must go on to the next song instead and give up after the whole list has failed.
    m_util->setRepeat(1);
    m_root.writeFile("/var/log/programs.log", QByteArray());
    m_util->play(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_util->getState(), 0, 30000);
    QTest::qWait(300);
    QCOMPARE(m_util->getState(), 0);
    // Each of the six songs was tried once.
    QCOMPARE(programs().filter("madplay").size(), 6);
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
}

void TestMusicUtil::quickEndsStop_data()
{
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("playAll");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<QStringList>("ending");   // the signals after the last end
    // Debian's madplay ends so on an empty file, a picture or an OGG named
    // .mp3: "0 frames decoded", exit code 0.
    const QString refused = "echo '0 frames decoded (0:00:00.0), 0.0 dB peak amplitude, 0 clipped samples' >&2; exit 0";
    // The first stop belongs to the last decoder, the second to the end of playback.
    const QStringList usual{"stop", "stop", "nothing plays"};
    QTest::newRow("exit 0, repeat one") << refused << 1 << false << false << usual;
    QTest::newRow("exit 0, repeat all") << refused << 2 << false << false << usual;
    QTest::newRow("exit 0, play-all") << refused << 0 << true << false
                                      << QStringList{"stop", "playall", "stop", "nothing plays"};
    QTest::newRow("exit 0, play-all with shuffle")
        << refused << 0 << true << true << QStringList{"stop", "shuffle", "playall", "stop", "nothing plays"};
    QTest::newRow("exit 1, repeat one") << "exit 1" << 1 << false << false << usual;
    // The shell kills itself, so QProcess reports a crash and not an exit code.
    QTest::newRow("killed by a signal, repeat one") << "kill -9 $$" << 1 << false << false << usual;
}

void TestMusicUtil::quickEndsStop()
{
    QFETCH(QString, decoder);
    QFETCH(int, repeat);
    QFETCH(bool, playAll);
    QFETCH(bool, shuffle);
    QFETCH(QStringList, ending);
    QMusicUtil::environment().clockMs = m_realClock;
    // Shuffle picks 1, 2, 3... so that every song comes once.
    int picks = 0;
    // The source is shared by all tests. The guard puts it back even when a failed check leaves
    // the function early, which also matters because the replacement refers to the local variable
    // picks.
    const auto random = QMusicUtil::environment().random;
    QMusicUtil::environment().random = [&picks] { return ++picks; };
    auto restore = qScopeGuard([random] { QMusicUtil::environment().random = random; });
    m_root.addProgram("/usr/local/astrel/bin/madplay", decoder);
    m_util->setRepeat(repeat);
    m_util->setPlayAll(playAll);
    m_util->setShuffle(shuffle);
    m_root.writeFile("/var/log/programs.log", QByteArray());
    // Six songs give five "skipped" warnings and one final warning for the list. QtTest fails the
    // test if an announced message does not come, so these lines check the number of warnings as
    // well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ends every song of the list at once"));
    for (int i = 0; i < 5; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ended at once, the song is skipped"));
    m_util->play(0);
    // Every wait ends, also when the guard fails: a service that goes on
    // starting decoders soon has started more than it may.
    const auto decoders = [this] { return programs().filter("madplay"); };
    QTRY_VERIFY_WITH_TIMEOUT(m_util->getState() == 0 || decoders().size() > 6, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(decoders().size() >= 6, 30000);
    QTest::qWait(300);   // nothing else starts
    // Each song of the list was tried once.
    QStringList tried;
    for (const QString &line : decoders())
        tried << line.section(' ', -1);
    // Sorted because the shuffle row tries the songs in another order than the list.
    std::sort(tried.begin(), tried.end());
    QCOMPARE(tried, (QStringList{"s0", "s1", "s2", "s3", "s4", "s5"}));
    QCOMPARE(m_util->getState(), 0);
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    // The player's usual end: the last decoder's stop, shuffle and play-all
    // switched off, the end of playback, and why it ended.
    QCOMPARE(m_signals.mid(m_signals.size() - ending.size()), ending);
    // The signal before the expected ending must be something else than a stop, which rules out a
    // third stop in a row. value() gives an empty string if there is no such signal.
    QVERIFY(m_signals.value(m_signals.size() - ending.size() - 1) != "stop");
    QCOMPARE(m_util->getShuffle(), false);
    QCOMPARE(m_util->getPlayAll(), false);
    // Shuffle and play-all are switched off at the end, but the repeat mode stays as it was set.
    QCOMPARE(m_util->getRepeat(), repeat);
}

void TestMusicUtil::badSongsAreSkipped_data()
{
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("playAll");
    QTest::addColumn<QStringList>("playing");   // the decoders run until one plays on
    // Songs 0 to 3 are damaged, 4 and 5 play.
    const QString someBad = "case \"$2\" in *s4.mp3|*s5.mp3) exec sleep 60;; esac\n"
                            "echo '0 frames decoded (0:00:00.0), 0.0 dB peak amplitude, 0 clipped samples' >&2";
    const QStringList toTheFifth{"s0", "s1", "s2", "s3", "s4"};
    QTest::newRow("play-all") << someBad << 0 << true << toTheFifth;
    QTest::newRow("repeat all") << someBad << 2 << false << toTheFifth;
    // Repeat one has to leave a damaged song too, so it expects the same walk to s4 as play-all.
    QTest::newRow("repeat one") << someBad << 1 << false << toTheFifth;
    // A song of a second plays, however short: repeat one plays it again
    // and again.
    const QString shortSong = "echo '38 frames decoded (0:00:01.0), -2.1 dB peak amplitude, 0 clipped samples' >&2";
    QTest::newRow("short song, repeat one") << shortSong << 1 << false << QStringList{"s0", "s0", "s0", "s0", "s0"};
    QTest::newRow("short songs, play-all") << shortSong << 0 << true << QStringList{"s0", "s1", "s2", "s3", "s4"};
}

void TestMusicUtil::badSongsAreSkipped()
{
    QFETCH(QString, decoder);
    QFETCH(int, repeat);
    QFETCH(bool, playAll);
    QFETCH(QStringList, playing);
    QMusicUtil::environment().clockMs = m_realClock;
    m_root.addProgram("/usr/local/astrel/bin/madplay", decoder);
    m_util->setRepeat(repeat);
    m_util->setPlayAll(playAll);
    m_root.writeFile("/var/log/programs.log", QByteArray());
    m_util->play(0);
    const auto decoders = [this] {
        QStringList tried;
        for (const QString &line : programs().filter("madplay"))
            tried << line.section(' ', -1);
        return tried;
    };
    // State 0 also ends the wait, so a service that gives up too early fails at the comparison
    // below and not after thirty seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_util->getState() == 0 || decoders().size() >= playing.size(), 30000);
    // Cut to the expected length because the short-song rows may already have started further
    // decoders.
    QCOMPARE(decoders().mid(0, playing.size()), playing);
    QVERIFY(!m_signals.contains("nothing plays"));
    if (decoder.contains("s4.mp3")) {
        // The song that plays goes on playing.
        QCOMPARE(m_util->getState(), 1);
        QCOMPARE(m_util->getPlayingFile(), song(4));
    }
}

void TestMusicUtil::startFailures_data()
{
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<bool>("onResume");
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("not executable") << "noexec" << false;
    QTest::newRow("bad interpreter") << "interpreter" << false;
    QTest::newRow("missing on resume") << "missing" << true;
    QTest::newRow("bad interpreter on resume") << "interpreter" << true;
}

void TestMusicUtil::startFailures()
{
    QFETCH(QString, breakage);
    QFETCH(bool, onResume);
    // The decoder must still work for this part; it is broken only after the song has been paused.
    if (onResume)
        run("play 1; pause");
    const QString decoder = m_root.host("/usr/local/astrel/bin/madplay");
    if (breakage == "missing") {
        QVERIFY(QFile::remove(decoder));
    } else if (breakage == "noexec") {
        // The file is still there but nobody may execute it.
        QVERIFY(QFile::setPermissions(decoder, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else {
        // The file exists and is executable, yet starting it fails because its interpreter is
        // missing. A check of the path or of the permissions would not notice this.
        m_root.writeFile("/usr/local/astrel/bin/madplay", "#!/nonexistent/shell\n");
        QVERIFY(QFile::setPermissions(decoder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    m_root.writeFile("/var/log/programs.log", QByteArray());
    m_root.writeFile("/dev/audio_cmd.log", QByteArray());
    m_signals.clear();
    m_levels.clear();
    if (onResume)
        m_util->resume();
    else
        m_util->play(1);
    // The failure may be reported only once the event loop runs, so the stop signal is waited for.
    QTRY_VERIFY(m_signals.contains("stop"));
    QCOMPARE(m_util->getState(), 0);
    QVERIFY(!QMusicUtil::isPlaying());
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    // A failed start must be undone completely: the last mixer call sets 0, and the last amplifier
    // request is the one that closeAudio() sends.
    QCOMPARE(programs().last(), QString("amixer sset PCM 0"));
    QCOMPARE(m_root.nodeLog("/dev/audio_cmd").last(), QString("0x7 0"));
    // The level may never have been raised at all; if it was, the last change must have taken it
    // back to 0.
    QVERIFY(!m_levels.contains("1") || m_levels.last() == "0");
}

void TestMusicUtil::randomIndexBounds()
{
    QMusicUtil::environment().random = [] { return 7; };
    setSongs(3);
    m_util->setShuffle(true);
    QCOMPARE(m_util->randomIndex(5), 5);      // out of range: not flagged
    QCOMPARE(m_util->randomIndex(-2), -2);
    QCOMPARE(m_util->randomIndex(-1), 1);     // 7 mod 3
    QSet<int> cycle{1};
    int calls = 0;
    // Counting from 0, the source gives 0 and then 1, but 1 was picked above. A service that
    // ignored its marks would return it again and leave 2 out of the set.
    QMusicUtil::environment().random = [&calls] { return calls++; };
    cycle << m_util->randomIndex(-1) << m_util->randomIndex(-1);
    QCOMPARE(cycle, QSet<int>({0, 1, 2}));
    // Every entry was picked: the next pick starts a new cycle.
    const int next = m_util->randomIndex(-1);
    QVERIFY(next >= 0 && next < 3);
    m_util->setShuffle(false);
    // The counting source refers to the local variable calls and must not outlive this function.
    // The new one gives values from 0 to 2^30 - 1, never negative, so a remainder taken from them
    // is a valid index.
    QMusicUtil::environment().random = [] { return int(QRandomGenerator::global()->bounded(1 << 30)); };
}

void TestMusicUtil::fileIndexIgnoresCase()
{
    // The whole path is put in capitals, directories included, and still has to match. One extra
    // character at the end must not.
    QCOMPARE(m_util->getFileIndex(song(3).toUpper()), 3);
    QCOMPARE(m_util->getFileIndex(song(3) + "x"), -1);
    QCOMPARE(m_util->getFileName(-1), QString());
    QCOMPARE(m_util->getFileName(6), QString());
    // 9 lies outside 0 to 5: the index reads back as 0, while there is no current file.
    m_util->setIndex(9);
    QCOMPARE(m_util->getIndex(), 0);
    QCOMPARE(m_util->getCurrentFile(), QString());
}

void TestMusicUtil::audioSwitch_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("mute");
    // The answers the fake node gives. An answer with "E" makes the request fail.
    QTest::addColumn<QStringList>("answers");   // empty: no node
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("level 4") << 4 << false << QStringList{"7 0"} << 1 << QStringList{"amixer sset PCM 4"}
                             << QStringList{"0x7 1", "0x7 0"};
    QTest::newRow("muted") << 4 << true << QStringList{"7 0"} << 1 << QStringList{"amixer sset PCM 0"}
                           << QStringList{"0x7 1", "0x7 0"};
    // A failed request is only logged: both calls still return 1, and the mixer is set as usual.
    QTest::newRow("request fails, logged") << 2 << false << QStringList{"7 E5"} << 1
                                           << QStringList{"amixer sset PCM 2"} << QStringList{"0x7 1", "0x7 0"};
    // Without the node both calls return 0 and no program is run.
    QTest::newRow("no node") << 4 << false << QStringList() << 0 << QStringList() << QStringList();
}

void TestMusicUtil::audioSwitch()
{
    QFETCH(int, level);
    QFETCH(bool, mute);
    QFETCH(QStringList, answers);
    QFETCH(int, result);
    Vela::settings()->setValue("setting/volume/value", level);
    Vela::settings()->setValue("setting/volume/mute", mute);
    // init() has already made a node. It has to go for the row without one, and its log would
    // otherwise carry older requests into the comparison.
    QFile::remove(m_root.host("/dev/audio_cmd"));
    QFile::remove(m_root.host("/dev/audio_cmd.log"));
    if (!answers.isEmpty())
        m_root.addNode("/dev/audio_cmd", answers);
    m_root.writeFile("/var/log/programs.log", QByteArray());
    // Each warning is announced just before the call that causes it: request 1 belongs to
    // openAudio(), request 0 to closeAudio(). value(0) gives an empty string for the row without
    // answers.
    if (answers.value(0).contains('E'))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("amplifier request 1 .* failed"));
    QCOMPARE(openAudio(), result);
    if (answers.value(0).contains('E'))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("amplifier request 0 .* failed"));
    QCOMPARE(closeAudio(), result);
    QTEST(programs(), "programs");
    // Without a node there is no request log to read, so an empty list is compared.
    QTEST(answers.isEmpty() ? QStringList() : m_root.nodeLog("/dev/audio_cmd"), "requests");
}

void TestMusicUtil::realDecoderTakesTheArguments_data()
{
    QTest::addColumn<QStringList>("arguments");   // before the file
    QTest::addColumn<double>("seconds");          // expected length, -1: killed at once
    QTest::newRow("new song") << QStringList{"--sample-rate=48000"} << 3.0;
    // The tone lasts 3 seconds; starting at 1.5 leaves 1.5 seconds of output.
    QTest::newRow("resume") << QStringList{"--sample-rate=48000", "--start=00:00:01.500"} << 1.5;
    QTest::newRow("endless, killed") << QStringList{"-r", "--sample-rate=48000"} << -1.0;
}

void TestMusicUtil::realDecoderTakesTheArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(double, seconds);
    const QString madplay = QStandardPaths::findExecutable("madplay");
    const QString lame = QStandardPaths::findExecutable("lame");
    if (madplay.isEmpty() || lame.isEmpty())
        QSKIP("madplay or lame is not installed");
    const QString raw = m_root.host("/tmp/tone.raw");
    const QString mp3 = m_root.host("/tmp/tone.mp3");
    // The root lasts for the whole run, so the first row makes the tone and the later ones use it
    // again.
    if (!QFile::exists(mp3)) {
        QByteArray pcm;
        for (int i = 0; i < 44100 * 3; ++i) {
            // A 440 Hz sine at 44100 samples per second; 44100 * 3 samples make three seconds.
            const qint16 v = qint16(8000 * std::sin(i * 2 * M_PI * 440 / 44100));
            // Low byte first, to agree with the --little-endian option given to the encoder.
            pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
        }
        m_root.writeFile("/tmp/tone.raw", pcm);
        QProcess enc;
        enc.start(lame, {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m", "m",
                         raw, mp3});
        QVERIFY(enc.waitForFinished(VelaTestTime::scaled(60000)));
        QCOMPARE(enc.exitCode(), 0);
    }
    const QString wav = m_root.host("/tmp/out.wav");
    // Otherwise the output of an earlier row could be measured in place of this one's.
    QFile::remove(wav);
    QProcess p;
    // Writing to a WAV file means that no sound device is needed and the length can be measured.
    p.start(madplay, QStringList{"--output=wave:" + wav} + arguments + QStringList{mp3});
    QVERIFY(p.waitForStarted(VelaTestTime::scaled(30000)));
    if (seconds < 0) {
        p.kill();
        QVERIFY(p.waitForFinished(VelaTestTime::scaled(30000)));
        // Qt reports a process ended by a signal as a crash. Getting that far also shows that the
        // decoder did not end on its own over the -r option.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        return;
    }
    QVERIFY(p.waitForFinished(VelaTestTime::scaled(60000)));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QFile f(wav);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    // 44 bytes is the size of a plain WAV header, so a larger file holds some sound.
    QVERIFY(data.size() > 44);
    QCOMPARE(data.mid(0, 4), QByteArray("RIFF"));
    const quint16 channels = quint8(data[22]) | quint8(data[23]) << 8;
    // WAV numbers are stored low byte first. The top byte is made unsigned before the shift by 24,
    // since it could otherwise run into the sign bit of an int.
    const quint32 rate = quint8(data[24]) | quint8(data[25]) << 8 | quint8(data[26]) << 16 | quint32(quint8(data[27])) << 24;
    QCOMPARE(rate, 48000u);
    // Two bytes per sample and channel. For one channel at 48000, 288000 bytes of sound are 288000
    // / 96000 = 3 seconds.
    const double length = double(data.size() - 44) / (rate * channels * 2);
    // MP3 works in whole frames and the encoder pads the sound, so the length is not exact.
    QVERIFY2(qAbs(length - seconds) < 0.2, qPrintable(QString::number(length)));
}

// No display is needed: this main sets up a QCoreApplication, which gives QProcess its event loop
// and initTestCase the application name for the settings file.
QTEST_GUILESS_MAIN(TestMusicUtil)
#include "tst_musicutil.moc"
