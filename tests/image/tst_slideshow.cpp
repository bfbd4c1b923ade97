// The slideshow of the image viewer over the fake decoder and mixer in the
// device root, with the song's stopwatch, the slide timer and the wait for
// the music player replaced: interval steps, the start with and without
// background music, mixer numbers, pause and resume positions, the ends
// (leave button, last picture, keys, sleep, card and USB), repeat, and the
// viewer left in every other way ending the slideshow cleanly.
#include "image/imagescreens.h"
#include "image/imageshow.h"
#include "image/imagestate.h"
#include "device/vela.h"
#include "power/velapowersaver.h"
#include "services/qmusicutil.h"
#include "widgets/velatimeouts.h"
#include "imagestack.h"
#include "testroot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Drives the viewer on a form stack with clicks, key presses and hand-sent timeouts, then compares
// its state, the screen block level and the logs that the fake programs leave in the device root.
// Hooks set once in initTestCase() route the clock, the delayed retry and the start of the slide
// timer into members of this object, so time moves when a test changes m_now and a picture follows
// when it calls step(). init() and cleanup() renew settings, programs and stack around each data
// row. Inside a test, pictures and settings are put in place before the viewer opens.
class TestSlideshow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void intervalSteps_data();
    void intervalSteps();
    void start_data();
    void start();
    void mixer_data();
    void mixer();
    void pauseAndResume();
    void ends_data();
    void ends();
    void lastPicture_data();
    void lastPicture();
    void keys();
    void deviceEvents_data();
    void deviceEvents();
    void cleanExits_data();
    void cleanExits();
    void noSong_data();
    void noSong();
    void songThatDoesNotPlay_data();
    void songThatDoesNotPlay();

private:
    void makePictures(int count);
    void setMusic(bool on, const QString &file = QString());
    QImageBrowser *imageScreen();
    QImageShow *viewFrom(int row);
    void step();   // one tick of the slide timer
    void tap();
    void click(const char *button);
    void key(int k);
    bool shown(const char *name) const;
    QStringList programs() const;
    // The filter matches anywhere in the line and keeps the arguments, so a test can compare the
    // whole decoder command as well as count the starts.
    QStringList decoders() const { return programs().filter(QStringLiteral("madplay")); }
    void waitForDecoders(int count);
    QString song() const { return m_root->host(QStringLiteral("/home/audio/song.mp3")); }

    // One root serves the whole run, so what a row leaves in it stays until cleanup() or init()
    // replaces it. It is declared before m_stack and so is destroyed after it.
    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<ImageStack> m_stack;
    // Becomes null by itself when the viewer is destroyed; the tests wait for that with
    // QTRY_VERIFY(!m_show) to see that the viewer has left.
    QPointer<QImageShow> m_show;
    QMusicUtil *m_util = nullptr;
    // Milliseconds handed to the viewer as its clock. It stands still unless a test changes it,
    // which makes the pause positions exact.
    qint64 m_now = 0;
    // The call the viewer asked to have made later. Empty means that the viewer is not waiting for
    // the player; a test runs it by hand to end the wait.
    std::function<void()> m_retry;
    int m_timerStarts = 0;
};

void TestSlideshow::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    // The settings file is named after the application and is written before the first
    // Vela::settings() call of this class, in init().
    QVERIFY(m_root->writeFile("/home/settings/" + QCoreApplication::applicationName() + ".ini", "[setting]\n"));
    QVERIFY(QDir().mkpath(m_root->host("/mnt/mmc/mmc1p1")));
    QVERIFY(registerPictureBundle());
    VelaTimeouts::setScale(0);
    m_util = QMusicUtil::getInstance();
    QMusicUtil::environment().pauseAfterMixer = [] {};
    // This has to be a reference: the hooks assigned below must land in the environment the viewer
    // uses, not in a copy.
    QImageShow::SlideshowEnvironment &env = QImageShow::slideshowEnvironment();
    env.pauseAfterMixer = [] {};
    // The lambda captures this object, not the number, so a later change of m_now is seen at the
    // next reading of the clock.
    env.clockMs = [this] { return m_now; };
    // The context object is dropped and only the latest call is kept. The call can therefore still
    // be run after the viewer is destroyed, which cleanExits() does on purpose.
    env.retryLater = [this](QObject *, std::function<void()> call) { m_retry = std::move(call); };
    // Counts the request and leaves the timer alone, so no tick of its own arrives between two
    // lines of a test.
    env.startSlideTimer = [this](QTimer *) { ++m_timerStarts; };
}

void TestSlideshow::init()
{
    m_root->addNode("/dev/audio_cmd", {"7 0"});
    m_root->addProgram("/vexa/bin/amixer");
    // With exec the shell becomes the sleep process and keeps its pid, so the pid a test reads
    // belongs to the process that goes on running. Writing the program for each row also puts it
    // back after songThatDoesNotPlay() has replaced it.
    m_root->addProgram("/usr/local/astrel/bin/madplay", "exec sleep 60");
    // An empty file is enough, as the fake decoder does not read it. It is made again for each row
    // because noSong() deletes it.
    QVERIFY(m_root->writeFile("/home/audio/song.mp3", QByteArray()));
    QSettings *s = Vela::settings();
    // Removing the keys brings back the defaults, among them the interval of 3000 ms that start()
    // expects. Without this a row would inherit what the row before it stored.
    for (const char *k : {"image/t_interval", "image/repeat/switcher", "image/bgmusic/switcher", "image/bgmusic/file",
                          "image/bgmusic/name"})
        s->remove(QLatin1String(k));
    s->setValue("setting/volume/value", 3);
    s->setValue("setting/volume/mute", false);
    // ImageState is filled from the settings here, after they are reset. A test that changes an
    // image setting later has to call this again, as setMusic() does.
    ImageState::loadSettings();
    ImageState::slideshowFromList = false;
    m_now = 0;
    m_retry = nullptr;
    m_timerStarts = 0;
    m_stack.reset(new ImageStack);
    m_stack->show();
}

void TestSlideshow::cleanup()
{
    // The viewer goes first, while the player and the device root it works with still exist. The
    // program log is emptied last, so that lines written by this shutdown do not count in the next
    // row.
    m_stack.reset();
    m_util->stop();
    // A failed check leaves a test in the middle, possibly with the level still at 3; the next row
    // has to start from 0.
    VelaPowerSaver::changeScreenBlockLevel(0);
    QDir(m_root->host("/home/image")).removeRecursively();
    m_root->writeFile("/var/log/programs.log", QByteArray());
}

void TestSlideshow::makePictures(int count)
{
    QVERIFY(QDir().mkpath(m_root->host("/home/image")));
    // The number is padded to two digits, so 7 gives p07.png and the order by name equals the
    // order by number for up to a hundred pictures.
    for (int i = 0; i < count; ++i) {
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::darkGray);
        QVERIFY(img.save(m_root->host(QStringLiteral("/home/image/p%1.png").arg(i, 2, 10, QLatin1Char('0'))), "PNG"));
    }
    // The model is loaded after the files are written and then sorted, so that the row numbers
    // used by the tests have a fixed order behind them.
    ImageModel::loadImages();
    ImageModel::getInstance()->sortByType(1);
}

void TestSlideshow::setMusic(bool on, const QString &file)
{
    QSettings *s = Vela::settings();
    s->setValue("image/bgmusic/switcher", on);
    s->setValue("image/bgmusic/file", file);
    // Without a file the stored name is "None", so setMusic(true) gives music switched on with no
    // song chosen, the first case of noSong().
    s->setValue("image/bgmusic/name", file.isEmpty() ? QStringLiteral("None") : QStringLiteral("song"));
    ImageState::loadSettings();
}

// Puts the list under the viewer that a test opens next. The returned pointer is later compared
// with the top of the stack to show that the viewer has gone and the list is back.
QImageBrowser *TestSlideshow::imageScreen()
{
    auto *screen = new QImageBrowser;
    screen->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(screen);
    return screen;
}

// A viewer opened from the thumbnail list on a row.
QImageShow *TestSlideshow::viewFrom(int row)
{
    ImageModel *m = ImageModel::getInstance();
    m_show = new QImageShow(m->getPath(row), row, false, nullptr, m);
    m_stack->pushForm(m_show);
    return m_show;
}

void TestSlideshow::step()
{
    QVERIFY(m_show);
    QTimer *timer = m_show->slideTimer();
    // The timeout signal is private to QTimer and cannot be emitted from here, but it can be
    // invoked by name. Both objects live in this thread, so the connected slots have run when
    // step() returns, whatever interval is set.
    QMetaObject::invokeMethod(timer, "timeout");
}

void TestSlideshow::tap()
{
    // Only the press is sent, without a release. On a running slideshow it pauses and brings up
    // the slideshow's bar.
    QTest::mousePress(m_show, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
}

void TestSlideshow::click(const char *button)
{
    // The name must be that of an existing button under the viewer. click() also acts on a hidden
    // button, so a test that cares about visibility asks shown() first.
    m_show->findChild<QPushButton *>(QLatin1String(button))->click();
}

void TestSlideshow::key(int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    // The event goes straight to the viewer, whatever widget has the focus, and is handled before
    // sendEvent() returns; that is why it may live on the stack.
    QApplication::sendEvent(m_show, &press);
}

bool TestSlideshow::shown(const char *name) const
{
    QWidget *w = m_show->findChild<QWidget *>(QLatin1String(name));
    // isHidden() asks about the widget's own state and does not depend on whether its parents are
    // on screen. A name that no child has counts as not shown.
    return w && !w->isHidden();
}

// The programs run, the song's path shortened to "song".
QStringList TestSlideshow::programs() const
{
    QStringList out;
    // The line is taken by value because replace() changes it. The root's path differs from run to
    // run, and shortening it lets the tests compare with fixed text.
    for (QString line : m_root->programLog())
        out << line.replace(song(), QStringLiteral("song"));
    return out;
}

// The count is the number of decoder lines since the log was last emptied, not of decoders running
// now: a start, a pause and a resume make 2. A count of 0 passes at once on an empty log.
void TestSlideshow::waitForDecoders(int count)
{
    // The fake decoder writes its line once it runs.
    QTRY_COMPARE_WITH_TIMEOUT(decoders().size(), count, 20000);
}

void TestSlideshow::intervalSteps_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("arrows");
    // The first text is the label before any click, so each row has one text more than it has
    // arrows.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("storedAfter");
    QTest::newRow("3 secs right to the end")
        << QVariant(3000) << "rrr" << QStringList{"3 secs", "5 secs", "10 secs", "10 secs"} << 10000;
    QTest::newRow("3 secs left to the end") << QVariant(3000) << "ll" << QStringList{"3 secs", "2 secs", "2 secs"}
                                            << 2000;
    // 4000 is not one of the steps: the label shows "3 secs", and one click to the right stores
    // 5000.
    QTest::newRow("stored 4000") << QVariant(4000) << "r" << QStringList{"3 secs", "5 secs"} << 5000;
}

void TestSlideshow::intervalSteps()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, arrows);
    QFETCH(QStringList, texts);
    QFETCH(int, storedAfter);
    makePictures(3);
    Vela::settings()->setValue("image/t_interval", stored);
    ImageState::loadSettings();
    viewFrom(0);
    click("slideShowBtn");
    // Compared with the loaded value and not with the stored one, because one row stores a value
    // that is not a step.
    QCOMPARE(m_show->slideTimer()->interval(), ImageState::slideInterval);
    tap();
    QVERIFY(shown("SlideShowMenu"));
    QVERIFY(shown("showIntervalBtn"));
    auto *label = m_show->findChild<QLabel *>(QStringLiteral("showIntervalBtn"));
    QStringList seen{label->text()};
    for (QChar c : arrows) {
        click(c == QLatin1Char('r') ? "inIntervalBtn" : "deIntervalBtn");
        seen << label->text();
    }
    QCOMPARE(seen, texts);
    QCOMPARE(Vela::settings()->value("image/t_interval").toInt(), storedAfter);
    // The new interval waits, stopped, for the play button.
    QCOMPARE(m_show->slideTimer()->interval(), storedAfter);
    QVERIFY(!m_show->slideTimer()->isActive());
    // Taken just before the click, so that the play button alone must account for exactly one more
    // start.
    const int starts = m_timerStarts;
    click("playBtn");
    QCOMPARE(m_timerStarts, starts + 1);
    QCOMPARE(m_show->slideTimer()->interval(), storedAfter);
    QVERIFY(m_show->slideshowRunning());
}

void TestSlideshow::start_data()
{
    QTest::addColumn<bool>("playerPlays");
    QTest::addColumn<bool>("music");
    QTest::addColumn<bool>("waits");         // the slideshow waits for the player to stop
    QTest::addColumn<int>("playerAfter");    // the player's state during the slideshow
    QTest::addColumn<QStringList>("songs");  // the decoders run for the slideshow
    const QStringList own{"madplay -r --sample-rate=48000 song"};
    QTest::newRow("music, player plays") << true << true << true << 0 << own;
    // Without background music the slideshow leaves the player alone, so its state stays 1 and no
    // decoder is run for the slideshow.
    QTest::newRow("no music, player plays") << true << false << false << 1 << QStringList();
    QTest::newRow("music, player stopped") << false << true << false << 0 << own;
    QTest::newRow("no music, player stopped") << false << false << false << 0 << QStringList();
}

void TestSlideshow::start()
{
    QFETCH(bool, playerPlays);
    QFETCH(bool, music);
    QFETCH(bool, waits);
    QFETCH(int, playerAfter);
    QFETCH(QStringList, songs);
    makePictures(3);
    setMusic(music, song());
    QVERIFY(m_root->writeFile("/home/audio/other.mp3", QByteArray()));
    if (playerPlays) {
        m_util->SetPlayList({m_root->host("/home/audio/other.mp3")});
        m_util->play(0);
        QCOMPARE(m_util->getState(), 1);
        // The player runs the same fake decoder. Its line must have arrived before the log is
        // emptied below, or it could turn up later and be counted as the slideshow's.
        waitForDecoders(1);
    }
    m_root->writeFile("/var/log/programs.log", QByteArray());
    QImageBrowser *screen = imageScreen();
    QMetaObject::invokeMethod(screen, "startSlideshow");
    m_show = m_stack->topAs<QImageShow>();
    QVERIFY(m_show);
    QCOMPARE(bool(m_retry), waits);
    // The level is raised at once, also while the slideshow still waits for the player to stop.
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 3);
    if (waits) {
        // Stopped first; the slideshow starts with its song on the retry.
        QCOMPARE(m_util->getState(), 0);
        QVERIFY(!m_show->slideshowRunning());
        QCOMPARE(decoders(), QStringList());
        // The call is moved out before it runs, since running it may store a new one in m_retry. A
        // moved-from function has no defined content, hence the explicit null; if m_retry is still
        // empty afterwards, no second wait was asked for.
        auto retry = std::move(m_retry);
        m_retry = nullptr;
        retry();
        QVERIFY(!m_retry);
    }
    QVERIFY(m_show->slideshowRunning());
    // One start on either path: the wait for the player must not have started the timer as well.
    QCOMPARE(m_timerStarts, 1);
    QCOMPARE(m_util->getState(), playerAfter);
    waitForDecoders(songs.size());
    QCOMPARE(decoders(), songs);
    QCOMPARE(m_show->decoderPid() != 0, !songs.isEmpty());
    // The pictures step at the interval.
    QCOMPARE(m_show->slideTimer()->interval(), 3000);
    step();
    QCOMPARE(m_show->currentIndex(), 1);
    step();
    QCOMPARE(m_show->currentIndex(), 2);
}

void TestSlideshow::mixer_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("command");
    QTest::newRow("level 3") << 3 << "amixer sset PCM 5";
    QTest::newRow("level 0: no negative level") << 0 << "amixer sset PCM 0";
}

void TestSlideshow::mixer()
{
    QFETCH(int, level);
    QFETCH(QString, command);
    makePictures(2);
    setMusic(true, song());
    // The volume is changed after setMusic() has loaded the image settings, and nothing is loaded
    // again before the slideshow starts.
    Vela::settings()->setValue("setting/volume/value", level);
    viewFrom(0);
    click("slideShowBtn");
    // The song comes after the mixer commands, so once the decoder's line is in the log theirs are
    // too.
    waitForDecoders(1);
    // The amplifier on, then the output's level, then the song.
    QStringList mixers = programs().filter(QStringLiteral("amixer"));
    QCOMPARE(mixers.last(), command);
    QCOMPARE(m_root->nodeLog("/dev/audio_cmd").last(), QStringLiteral("0x7 1"));
}

void TestSlideshow::pauseAndResume()
{
    makePictures(3);
    setMusic(true, song());
    viewFrom(0);
    click("slideShowBtn");
    waitForDecoders(1);
    // The slideshow started at 0, so 65500 ms is one minute, five seconds and a half:
    // 00:01:05.500.
    m_now = 65500;
    tap();
    QVERIFY(m_show->slideshowPaused());
    QCOMPARE(m_show->decoderPid(), qint64(0));
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    QCOMPARE(m_show->pausePosition(), QStringLiteral("00:01:05.500"));
    click("playBtn");
    waitForDecoders(2);
    QCOMPARE(decoders().last(), QStringLiteral("madplay -r --sample-rate=48000 --start=00:01:05.500 song"));
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 3);
    QVERIFY(!shown("SlideShowMenu"));
    // Time played adds up over pauses: 65.5 s before the first pause and 10 s since the resume
    // give 00:01:15.500.
    m_now += 10000;
    tap();
    QCOMPARE(m_show->pausePosition(), QStringLiteral("00:01:15.500"));
    click("playBtn");
    waitForDecoders(3);
    QCOMPARE(decoders().last(), QStringLiteral("madplay -r --sample-rate=48000 --start=00:01:15.500 song"));
    // Ended and started again: the song from the beginning, and the first
    // pause keeps only the new time.
    tap();
    click("backBtn");
    QVERIFY(!m_show->slideshowRunning() && !m_show->slideshowPaused());
    QCOMPARE(m_show->decoderPid(), qint64(0));
    click("slideShowBtn");
    waitForDecoders(4);
    QCOMPARE(decoders().last(), QStringLiteral("madplay -r --sample-rate=48000 song"));
    // The clock now reads 78500, but the slideshow began anew at 75500, so the position is three
    // seconds.
    m_now += 3000;
    tap();
    QCOMPARE(m_show->pausePosition(), QStringLiteral("00:00:03.000"));
    // One decoder at a time throughout.
    click("playBtn");
    waitForDecoders(5);
    QCOMPARE(m_show->findChildren<QProcess *>().size(), 1);
}

void TestSlideshow::ends_data()
{
    QTest::addColumn<bool>("fromList");
    QTest::addColumn<bool>("music");
    QTest::newRow("image screen, leave button") << true << true;
    QTest::newRow("image screen, no music") << true << false;
    QTest::newRow("view bar on row 7") << false << true;
}

void TestSlideshow::ends()
{
    QFETCH(bool, fromList);
    QFETCH(bool, music);
    makePictures(10);
    setMusic(music, song());
    QImageBrowser *screen = imageScreen();
    if (fromList) {
        QMetaObject::invokeMethod(screen, "startSlideshow");
        m_show = m_stack->topAs<QImageShow>();
    } else {
        viewFrom(7);
        QCOMPARE(m_show->currentIndex(), 7);
        click("slideShowBtn");
    }
    QVERIFY(m_show->slideshowRunning());
    waitForDecoders(music ? 1 : 0);
    // Remembered before the steps. From row 7 of ten pictures two steps reach row 9, and leaving
    // the slideshow must bring back row 7 with this same path.
    const QString first = m_show->path();
    step();
    step();
    tap();
    // Emptied after the pause, so that the comparison below sees only what the leave button runs.
    // It compares the whole list, so a decoder started on leaving would fail it too.
    m_root->writeFile("/var/log/programs.log", QByteArray());
    click("backBtn");
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    QCOMPARE(programs(), music ? QStringList{"amixer sset PCM 0"} : QStringList());
    if (music)
        QCOMPARE(m_root->nodeLog("/dev/audio_cmd").last(), QStringLiteral("0x7 0"));
    if (fromList) {
        // A slideshow started from the image screen takes its viewer with it; the macro runs the
        // event loop until the viewer is destroyed.
        QTRY_VERIFY(!m_show);
        QCOMPARE(m_stack->top(), screen);
        QVERIFY(ImageState::leaveImageScreen);
    } else {
        // A slideshow started from the view bar ends inside the same viewer, which stays on top.
        QCOMPARE(m_stack->top(), m_show.data());
        QCOMPARE(m_show->currentIndex(), 7);
        QCOMPARE(m_show->path(), first);
        QVERIFY(!shown("SlideShowMenu"));
        QVERIFY(!shown("showIntervalBtn"));
    }
}

void TestSlideshow::lastPicture_data()
{
    QTest::addColumn<bool>("repeat");
    QTest::newRow("repeat off: ends by itself") << false;
    QTest::newRow("repeat on: row 0 follows") << true;
}

void TestSlideshow::lastPicture()
{
    QFETCH(bool, repeat);
    makePictures(3);
    Vela::settings()->setValue("image/repeat/switcher", repeat);
    ImageState::loadSettings();
    QImageBrowser *screen = imageScreen();
    QMetaObject::invokeMethod(screen, "startSlideshow");
    m_show = m_stack->topAs<QImageShow>();
    QVERIFY(m_show);
    step();
    step();
    QCOMPARE(m_show->currentIndex(), 2);
    // The third step comes on the last of three pictures, at index 2, and is the one where repeat
    // decides between row 0 and the end.
    step();
    if (repeat) {
        QVERIFY(m_show->slideshowRunning());
        QCOMPARE(m_show->currentIndex(), 0);
        QCOMPARE(m_show->path(), ImageModel::getInstance()->getPath(0));
        step();
        QCOMPARE(m_show->currentIndex(), 1);
    } else {
        QTRY_VERIFY(!m_show);
        QCOMPARE(m_stack->top(), screen);
        QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    }
}

void TestSlideshow::keys()
{
    makePictures(5);
    viewFrom(1);
    click("slideShowBtn");
    QVERIFY(m_show->slideshowRunning());
    key(Qt::Key_PageDown);
    key(Qt::Key_PageUp);
    QCOMPARE(m_show->currentIndex(), 1);
    key(Qt::Key_Menu);
    QVERIFY(!shown("ImageShowMenu"));
    QVERIFY(m_show->slideshowRunning());
    // Menu over the paused bar changes nothing either.
    tap();
    key(Qt::Key_Menu);
    QVERIFY(!shown("ImageShowMenu"));
    QVERIFY(shown("SlideShowMenu"));
    click("playBtn");
    // Created just before the key, so it counts only what Back causes. On a running slideshow
    // opened from the list, Back ends the slideshow and keeps the viewer; while paused it closes
    // the viewer, as the first row of cleanExits() shows.
    QSignalSpy exits(m_show, &QImageShow::exit);
    key(Qt::Key_Back);
    QVERIFY(!m_show->slideshowRunning());
    QCOMPARE(exits.count(), 0);
    QCOMPARE(m_stack->top(), m_show.data());
    QCOMPARE(m_show->currentIndex(), 1);
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
}

void TestSlideshow::deviceEvents_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("paused");
    // Four events, each with the slideshow running and paused, give eight rows. The texts are
    // matched word for word in deviceEvents(), where anything that is neither "sleep" nor a "card"
    // text counts as the USB event.
    for (const char *e : {"sleep", "card in", "card out", "usb off"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, running").arg(QLatin1String(e)))) << e << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, paused").arg(QLatin1String(e)))) << e << true;
    }
}

void TestSlideshow::deviceEvents()
{
    QFETCH(QString, event);
    QFETCH(bool, paused);
    makePictures(4);
    setMusic(true, song());
    QImageBrowser *screen = imageScreen();
    viewFrom(2);
    // viewFrom() does not connect the viewer to the list, so the test makes this connection
    // itself.
    connect(m_show, &QImageShow::setTopIndex, screen, &QImageBrowser::updateTopIndex);
    click("slideShowBtn");
    waitForDecoders(1);
    if (paused)
        tap();
    if (event == QLatin1String("sleep"))
        emit Vela::device()->sleepStateChanged(true);
    else if (event.startsWith(QLatin1String("card")))
        emit Vela::device()->mmcChanged(event == QLatin1String("card in"));
    else
        emit Vela::device()->usbMountStateChanged(false);
    // Even a slideshow of the view bar returns to the list.
    QTRY_VERIFY(!m_show);
    QCOMPARE(m_stack->top(), screen);
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    QCOMPARE(m_root->nodeLog("/dev/audio_cmd").last(), QStringLiteral("0x7 0"));
    QCOMPARE(programs().filter(QStringLiteral("amixer")).last(), QStringLiteral("amixer sset PCM 0"));
    QVERIFY(!ImageState::slideshowFromList);
}

void TestSlideshow::cleanExits_data()
{
    // The text steers the test: its beginning picks the viewer and the way out, its end picks the
    // state in which the viewer is left. A new row has to keep to these words.
    QTest::addColumn<QString>("how");
    QTest::newRow("Back while paused") << "back paused";
    QTest::newRow("file manager viewer, Back while running") << "file manager running";
    QTest::newRow("file manager viewer, Back while paused") << "file manager paused";
    QTest::newRow("stack replaced while running") << "replaced running";
    QTest::newRow("stack replaced while paused") << "replaced paused";
    QTest::newRow("stack replaced while the player stops") << "replaced waiting";
}

void TestSlideshow::cleanExits()
{
    QFETCH(QString, how);
    makePictures(4);
    setMusic(true, song());
    if (how.startsWith(QLatin1String("file manager"))) {
        // Row -1 marks a viewer that was not opened from a row of the list, and no image screen is
        // put beneath it.
        m_show = new QImageShow(ImageModel::getInstance()->getPath(1), -1, false, nullptr, ImageModel::getInstance());
        m_stack->pushForm(m_show);
    } else {
        imageScreen();
        viewFrom(1);
    }
    qint64 pid = 0;
    if (how.endsWith(QLatin1String("waiting"))) {
        QVERIFY(m_root->writeFile("/home/audio/other.mp3", QByteArray()));
        m_util->SetPlayList({m_root->host("/home/audio/other.mp3")});
        m_util->play(0);
        click("slideShowBtn");
        // The retry is held back, so the viewer is left before its slideshow has begun. There is
        // no decoder yet; pid stays 0 and the check on the process is skipped.
        QVERIFY(m_retry);
        QCOMPARE(VelaPowerSaver::screenBlockLevel(), 3);
    } else {
        click("slideShowBtn");
        waitForDecoders(1);
        pid = m_show->decoderPid();
        QVERIFY(pid != 0);
    }
    if (how.endsWith(QLatin1String("paused")))
        tap();
    if (how.startsWith(QLatin1String("replaced")))
        m_stack->clearForms();
    else
        key(Qt::Key_Back);
    QTRY_VERIFY(!m_show);
    // A retry after the viewer is gone does nothing.
    if (m_retry)
        m_retry();
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    QCOMPARE(m_root->nodeLog("/dev/audio_cmd").last(), QStringLiteral("0x7 0"));
    QCOMPARE(programs().filter(QStringLiteral("amixer")).last(), QStringLiteral("amixer sset PCM 0"));
    // On Linux the entry in /proc remains until the parent has collected an ended process, so this
    // asks for more than a kill signal having been sent.
    if (pid) {
        // The decoder is gone with the viewer.
        QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
    }
    QVERIFY(!ImageState::slideshowFromList);
}

void TestSlideshow::noSong_data()
{
    QTest::addColumn<QString>("file");   // "" none, "gone" deleted before the start, "later" deleted while paused
    QTest::newRow("music on, no song") << "";
    QTest::newRow("music on, song deleted") << "gone";
    QTest::newRow("music on, song deleted while paused") << "later";
}

void TestSlideshow::noSong()
{
    QFETCH(QString, file);
    makePictures(3);
    setMusic(true, file.isEmpty() ? QString() : song());
    if (file == QLatin1String("gone"))
        QVERIFY(QFile::remove(song()));
    viewFrom(0);
    click("slideShowBtn");
    QVERIFY(m_show->slideshowRunning());
    // Only the "later" row still has its song at the start and runs a decoder; in the other two
    // the pictures run without one.
    waitForDecoders(file == QLatin1String("later") ? 1 : 0);
    tap();
    if (file == QLatin1String("later"))
        QVERIFY(QFile::remove(song()));
    // The log keeps the lines of earlier starts, so the test compares with the count before the
    // click: 1 for "later", 0 otherwise.
    const int before = decoders().size();
    click("playBtn");
    QVERIFY(m_show->slideshowRunning());
    // No decoder on an empty or vanished song (a decoder starts before the
    // play button's click returns).
    QCOMPARE(m_show->decoderPid(), qint64(0));
    QCOMPARE(decoders().size(), before);
}

void TestSlideshow::songThatDoesNotPlay_data()
{
    QTest::addColumn<QString>("decoder");
    // Debian's madplay repeating ("-r") a song it cannot decode: it says
    // so and starts again at once, for ever.
    QTest::newRow("spinning decoder")
        << "while :; do echo '0 frames decoded (0:00:00.0), -inf dB peak amplitude, 0 clipped samples' >&2; done";
    // This row exists only on machines that have the program. "$@" hands it the viewer's own
    // arguments, and the null output lets it run without a sound device.
    if (QFileInfo("/usr/bin/madplay").isExecutable())
        QTest::newRow("Debian's madplay") << "exec /usr/bin/madplay --output=null:/dev/null \"$@\"";
}

void TestSlideshow::songThatDoesNotPlay()
{
    QFETCH(QString, decoder);
    // Takes the place of the sleeping decoder that init() has just written, and must do so before
    // the slideshow starts it.
    m_root->addProgram("/usr/local/astrel/bin/madplay", decoder);   // the song is an empty file
    makePictures(3);
    setMusic(true, song());
    viewFrom(0);
    // The expected warning is announced before the click that causes it. QtTest also fails the
    // test if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("background song does not play"));
    click("slideShowBtn");
    waitForDecoders(1);
    // The decoder is stopped; the pictures go on.
    QTRY_VERIFY_WITH_TIMEOUT(m_show->songRefused(), 20000);
    QCOMPARE(m_show->decoderPid(), qint64(0));
    QVERIFY(m_show->slideshowRunning());
    step();
    QCOMPARE(m_show->currentIndex(), 1);
    // A pause and a resume do not start it again.
    tap();
    click("playBtn");
    QVERIFY(m_show->slideshowRunning());
    QCOMPARE(m_show->decoderPid(), qint64(0));
    // Still one line, though the decoder looped: it repeats inside a single process, and the
    // refusal holds after the resume.
    QCOMPARE(decoders().size(), 1);
}

QTEST_MAIN(TestSlideshow)
#include "tst_slideshow.moc"
