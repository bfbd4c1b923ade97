/*
 * Plays songs by running an external decoder process for each one and moves through the play list
 * when that process ends. The state is 0 stopped, 1 playing or 2 paused: play() and resume() start
 * the decoder, stop() and pause() kill it. A decoder that ends by itself leads to playFinished(),
 * which chooses what comes next from repeat, play-all and shuffle. Deliberate kills cut the
 * finished connection first, so that they are not taken for the end of a song. The amplifier goes
 * on before a song and off at a stop.
 */
#include "services/qmusicutil.h"
#include "device/vela.h"
#include "device/velanode.h"
#include "device/velaprocess.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QTime>

#include <fcntl.h>

namespace {

const char DecoderProgram[] = "/usr/local/astrel/bin/madplay";
const char MixerProgram[] = "/vexa/bin/amixer";
const char SampleRateArg[] = "--sample-rate=48000";
const char AudioNode[] = "/dev/audio_cmd";
const unsigned long AmplifierRequest = 7;
// A decoder that ends this soon after its start, whatever its exit code,
// and reports no decoded frame did not play the song (Debian's madplay
// exits 0 on an empty file or on one that is not MP3, saying "0 frames
// decoded").
const qint64 QuickEndMs = 3000;
// The decoder's output kept for one song: its last lines are enough.
const int DecoderOutputKept = 4096;

QMusicUtil *instance = nullptr;
bool serviceGone = false;

// Kept outside the class because openAudio(), a free function, sets the mixer too.
void runMixerCommand(int value)
{
    VelaProcess::run(QString::fromLatin1(MixerProgram),
                     {QStringLiteral("sset"), QStringLiteral("PCM"), QString::number(value)}, 10000);
}

} // namespace

// Looks at each summary in the text, not just the first: "0 frames decoded" alone gives false,
// while a later "412 frames decoded" gives true. Text without a summary gives false.
bool QMusicUtil::framesDecoded(const QByteArray &decoderOutput)
{
    static const QRegularExpression summary(QStringLiteral("(\\d+) frames decoded"));
    auto it = summary.globalMatch(QString::fromLatin1(decoderOutput));
    while (it.hasNext()) {
        if (it.next().capturedRef(1).toLongLong() > 0)
            return true;
    }
    return false;
}

void (*QMusicUtil::screenBlockLevelHook)(int) = nullptr;

// The power layer keeps the screen block level; it reads isPlaying() itself,
// so the state is stored before every call.
static void setBlockLevel(int level)
{
    if (QMusicUtil::screenBlockLevelHook)
        QMusicUtil::screenBlockLevelHook(level);
}

struct QMusicUtilHolder
{
    // Runs from the application object's destructor, so the decoder is ended with the program.
    // serviceGone then keeps getInstance() from building a second service during shutdown.
    static void destroy()
    {
        delete instance;
        instance = nullptr;
        serviceGone = true;
    }
};

// Tests may replace members before or after the service is created: the constructor fills only the
// empty functions, and each use reads the member anew.
QMusicUtil::Environment &QMusicUtil::environment()
{
    static Environment env;
    return env;
}

// Creates the service at the first call. Once destroy() has run it returns null, which callers
// during shutdown must expect.
QMusicUtil *QMusicUtil::getInstance()
{
    qDebug() << "[QMusicUtil::getInstance]";
    if (!instance && !serviceGone) {
        instance = new QMusicUtil;
        qAddPostRoutine(&QMusicUtilHolder::destroy);
    }
    return instance;
}

bool QMusicUtil::isPlaying()
{
    return instance && instance->playState == 1;
}

QMusicUtil::QMusicUtil()
{
    Environment &env = environment();
    if (!env.pauseAfterMixer)
        env.pauseAfterMixer = [] { QThread::sleep(1); };
    if (!env.clockMs) {
        env.clockMs = [] {
            static QElapsedTimer clock;
            if (!clock.isValid())
                clock.start();
            return clock.elapsed();
        };
    }
    if (!env.random) {
        // Seeded with the seconds since midnight, as the device always did.
        static QRandomGenerator generator(quint32(QTime(0, 0, 0).secsTo(QTime::currentTime())));
        env.random = [] { return int(generator.bounded(RAND_MAX)); };
    }
    connectFinished();
    connect(&playerProc, &QProcess::readyReadStandardError, this, &QMusicUtil::readFromStderr);
    connect(&playerProc, &QProcess::errorOccurred, this, &QMusicUtil::processError);
}

QMusicUtil::~QMusicUtil()
{
    // Cut first, because waitForFinished() delivers the finished signal and playFinished() could
    // then start another song from an object that is being destroyed.
    disconnectFinished();
    if (playerProc.state() != QProcess::NotRunning) {
        playerProc.kill();
        playerProc.waitForFinished(environment().waitLimitMs);
    }
}

// The unique connection lets this be called repeatedly; a second connection would run
// playFinished() twice for one song.
void QMusicUtil::connectFinished()
{
    connect(&playerProc, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
            this, &QMusicUtil::playFinished, Qt::UniqueConnection);
}

void QMusicUtil::disconnectFinished()
{
    disconnect(&playerProc, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
               this, &QMusicUtil::playFinished);
}

// An index past the end, as a shorter list can leave it, reads as 0 here while currentIndex itself
// stays. getCurrentFile() gives an empty text in that case.
int QMusicUtil::getIndex() const
{
    if (playList.isEmpty()) {
        qDebug() << "[QMusicUtil::getIndex] return null: -1";
        return -1;
    }
    if (currentIndex >= playList.size()) {
        qDebug() << "[QMusicUtil::getIndex] return default: 0";
        return 0;
    }
    qDebug() << "[QMusicUtil::getIndex] return index:" << currentIndex;
    return currentIndex;
}

void QMusicUtil::setIndex(int index)
{
    qDebug() << "[QMusicUtil::setIndex] = " << index;
    currentIndex = index;
}

// Ignores case. For a path listed twice the first position is returned; -1 means not found.
int QMusicUtil::getFileIndex(const QString &path) const
{
    qDebug() << "[QMusicUtil::getFileIndex] - path" << path;
    for (int i = 0; i < playList.size(); ++i) {
        qDebug() << "[QMusicUtil::getFileIndex] - music" << playList.at(i);
        if (playList.at(i).compare(path, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString QMusicUtil::getFileName(int index) const
{
    if (index < 0 || index >= playList.size())
        return QString();
    return playList.at(index);
}

QString QMusicUtil::getCurrentFile() const
{
    return getFileName(currentIndex);
}

QString QMusicUtil::getPlayingFile() const
{
    return playState != 0 ? getFileName(currentIndex) : QString();
}

// Neither stops the running song nor moves currentIndex. The record of songs that ended at once
// belongs to the old list, so it is emptied.
void QMusicUtil::SetPlayList(const QStringList &list)
{
    qDebug() << "[QMusicUtil::SetPlayList]";
    playList = list;
    quickEnded.clear();
}

// Switching off drops the record of drawn songs, so the next shuffle starts a new round; switching
// on while already on keeps it.
void QMusicUtil::setShuffle(bool on)
{
    qDebug() << "[QMusicUtil Shuffle]:" << on;
    shuffleOn = on;
    if (!on) {
        randomCount = 0;
        randomReady = false;
    }
}

void QMusicUtil::setRepeat(int mode)
{
    qDebug() << "[QMusicUtil Repeat]:" << mode;
    repeatMode = mode;
}

void QMusicUtil::setPlayAll(bool on)
{
    qDebug() << "[QMusicUtil Play All]:" << on;
    playAllOn = on;
}

// Stores the state and tells the listeners but leaves the mixer alone; the setting is read again
// when play() starts a song.
void QMusicUtil::setmutestate(bool mute)
{
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("setting/volume/mute"), mute);
    qDebug() << (mute ? "[QMusicUtil::setmutestate]: Mute" : "[QMusicUtil::setmutestate]: Unmute");
    muteOn = s->value(QStringLiteral("setting/volume/mute"), false).toBool();
    emit signalMute(mute);
}

bool QMusicUtil::getmutestate()
{
    muteOn = Vela::settings()->value(QStringLiteral("setting/volume/mute"), false).toBool();
    return muteOn;
}

// With pos -1 this draws a song not yet drawn in the round and marks it; a valid pos is marked and
// returned; other values come back without a mark. randomCount is at least the number of flags set
// to 1, and the loop below depends on that to end.
int QMusicUtil::randomIndex(int pos)
{
    const int size = playList.size();
    if (!randomReady) {
        playedFlags = QByteArray(size, 0);
        randomReady = true;
        randomCount = 0;
        qDebug() << "[QMusicUtil::randomIndex] clear random";
    } else if (playedFlags.size() != size) {
        // The list changed under shuffle: new entries are unplayed, and the
        // count follows the flags that are left.
        playedFlags.resize(size);
        for (int i = 0; i < size; ++i) {
            if (playedFlags.at(i) != 1)
                playedFlags[i] = 0;
        }
        randomCount = playedFlags.count(char(1));
    }
    if (size == 0)
        return 0;
    // Drawn even when pos is given, so a scripted random source must supply a value for that call
    // as well.
    int r = environment().random();
    if (pos != -1) {
        if (pos < 0 || pos >= size)
            return pos;
        playedFlags[pos] = 1;
        ++randomCount;
        qDebug() << "[QMusicUtil::randomIndex] randomCount:" << randomCount;
        return pos;
    }
    // qAbs() covers a source that returns negative numbers: -7 with 5 songs leaves -2, which
    // becomes 2.
    int c = qAbs(r % size);
    // Draws again while the song is taken. When all are taken, randomCount has reached size, so
    // the flags are cleared and a new round begins; without that the loop could not end.
    while (playedFlags.at(c) == 1) {
        if (randomCount >= size) {
            playedFlags.fill(0);
            randomCount = 0;
        }
        c = qAbs(environment().random() % size);
    }
    playedFlags[c] = 1;
    ++randomCount;
    qDebug() << "[QMusicUtil::randomIndex] randomCount:" << randomCount;
    return c;
}

void QMusicUtil::runMixer(int value)
{
    runMixerCommand(value);
}

// False means the decoder could not be prepared; true means no more than that its start was
// requested. play() waits for the outcome, while resume() leaves a failure to processError().
bool QMusicUtil::startDecoder(const QStringList &arguments)
{
    if (!VelaProcess::prepare(playerProc, QString::fromLatin1(DecoderProgram), arguments)) {
        qWarning() << "[QMusicUtil] decoder not found:" << DecoderProgram;
        playStartMs = environment().clockMs();
        return false;
    }
    // Text left from the previous song would let its frame count make framesDecoded() true for
    // this one.
    decoderOutput.clear();
    playerProc.start(QIODevice::ReadWrite);
    // The start of this stretch of playing; pause() and playFinished() measure from here.
    playStartMs = environment().clockMs();
    return true;
}

// Leaves the finished signal disconnected, and the caller connects it again after setting
// playState. Otherwise the kill would reach playFinished() with the state still 1, and the service
// would go on as if the song had ended.
void QMusicUtil::stopDecoder(const char *logText)
{
    disconnectFinished();
    if (playerProc.state() != QProcess::NotRunning) {
        playerProc.kill();
        const bool ended = playerProc.waitForFinished(environment().waitLimitMs);
        qDebug() << logText << ended;
    } else {
        qDebug() << logText << true;
    }
}

void QMusicUtil::startFailed()
{
    // A decoder that cannot run leaves everything as after a stop.
    qWarning() << "[QMusicUtil] the decoder did not start:" << playerProc.errorString();
    disconnectFinished();
    // After a failed resume the state is 1 and the block level is lowered; after a failed play()
    // it is 0 and the level is left alone.
    const bool wasActive = playState != 0;
    playState = 0;
    if (wasActive)
        setBlockLevel(0);
    connectFinished();
    runMixer(0);
    closeAudio();
    emit signalStop();
}

// QProcess sends no finished signal for a program that fails to start, so without this slot the
// state would stay 1 with nothing running. waitingForStart keeps a failure inside play() from
// being handled twice.
void QMusicUtil::processError(QProcess::ProcessError error)
{
    // Only a resume starts the decoder without waiting for it.
    if (error == QProcess::FailedToStart && !waitingForStart && playState == 1)
        startFailed();
}

// Starts a song, or toggles the current one. An index outside the list does nothing. The caller is
// blocked while the mixer is set and the decoder starts.
void QMusicUtil::play(int index)
{
    if (index < 0 || playList.isEmpty() || playList.size() < index + 1)
        return;
    openAudio();
    // Read before currentIndex changes, so that signalPlayUpdate() can name the song that was
    // left.
    const int last = currentIndex;
    emit autoPaging(index);
    if (!getmutestate()) {
        // openAudio() sets the stored level as it is, and this sets twice that: 30 stored gives
        // PCM 60. When muted, the step is skipped and the 0 from openAudio() stands.
        const int value = 2 * Vela::settings()->value(QStringLiteral("setting/volume/value"), 0).toInt();
        qDebug() << "[QMusicUtil::play] Volume:" << QStringLiteral("%1 sset PCM %2").arg(QLatin1String(MixerProgram)).arg(value);
        runMixer(value);
        environment().pauseAfterMixer();
    }
    // The playing song chosen again just stops, and the paused one resumes. For another index,
    // stop() sets the state to 0, so the nested play() takes the default branch and starts the
    // song, switching the amplifier on again after stop() switched it off.
    switch (playState) {
    case 1:
        stop();
        if (index == currentIndex)
            return;
        play(index);
        return;
    case 2:
        if (index == currentIndex) {
            resume();
            return;
        }
        stop();
        play(index);
        return;
    default:
        break;
    }
    playedMs = 0;
    const QString path = playList.at(index);
    qDebug() << "[QMusicUtil::play] Playing new song:" << currentIndex << path;
    waitingForStart = true;
    bool started = startDecoder({QString::fromLatin1(SampleRateArg), path});
    if (started)
        started = playerProc.waitForStarted(environment().waitLimitMs);
    waitingForStart = false;
    qDebug() << "[QMusicUtil::play] playerProc.waitForStarted() =" << started;
    // Moved even when the start failed, so the index names the song that was asked for.
    currentIndex = index;
    if (!started) {
        startFailed();
        return;
    }
    playState = 1;
    setBlockLevel(1);
    qDebug() << "[QMusicUtil::play] turn off auto sleep mode";
    emit signalPlayUpdate(last, index);
}

// The position is the time the decoder has run, summed over all stretches since the song began,
// not something the decoder reports. The amplifier stays on during a pause.
void QMusicUtil::pause()
{
    stopDecoder("[QMusicUtil::pause] playerProc.waitForFinished() = ");
    qint64 elapsed = environment().clockMs() - playStartMs;
    if (elapsed < 0)
        elapsed = 0;
    playedMs += elapsed;
    // Written as a time of day, hence the remainder of 24 hours. Stretches of 65250 ms and 10000
    // ms add up to 75250, giving "00:01:15.250".
    pausePosition = QTime(0, 0, 0, 0).addMSecs(int(playedMs % 86400000)).toString(QStringLiteral("hh:mm:ss.zzz"));
    playState = 2;
    connectFinished();
    setBlockLevel(0);
    qDebug() << "[QMusicUtil::pause] restore sleep mode";
    emit signalPause();
}

// Starts a new decoder at pausePosition without waiting for it. playedMs is kept, so a later pause
// adds to it. An empty path, from an index the list no longer has, counts as a failed start.
void QMusicUtil::resume()
{
    const QString path = getFileName(currentIndex);
    qDebug() << "[QMusicUtil::resume]:" << path << " at " << pausePosition;
    // Set before the start because processError() acts on a failed start only in state 1.
    playState = 1;
    if (path.isEmpty()
        || !startDecoder({QString::fromLatin1(SampleRateArg), QStringLiteral("--start=") + pausePosition, path})) {
        startFailed();
        return;
    }
    setBlockLevel(1);
    qDebug() << "[QMusicUtil::resume] turn off auto sleep mode";
    emit signalPlayUpdate(currentIndex, currentIndex);
}

// Also runs in state 0, where it still silences the mixer, switches the amplifier off and emits
// signalStop(); only the block level depends on the earlier state.
void QMusicUtil::stop()
{
    playedMs = 0;
    stopDecoder("[QMusicUtil::stop] playerProc.waitForFinished() =");
    if (playState == 1 || playState == 2) {
        playState = 0;
        setBlockLevel(0);
        qDebug() << "[QMusicUtil::stop] restore sleep mode";
    }
    playState = 0;
    connectFinished();
    runMixer(0);
    closeAudio();
    emit signalStop();
}

// Expects state 0: playforward() then just moves the index and play() starts the song. In state 1
// playforward() would already have started it, and play() would stop it again as a toggle.
void QMusicUtil::next()
{
    playforward();
    play(currentIndex);
    emit infoRequest();
}

void QMusicUtil::endOfPlayback()
{
    // Shuffle and play-all end with the playback; listeners hear of each.
    quickEnded.clear();
    if (shuffleOn) {
        // Each flag is cleared before its signal, so a listener that asks for it sees the new
        // value.
        setShuffle(false);
        emit signalShuffle();
    }
    if (playAllOn) {
        setPlayAll(false);
        emit signalPlayall();
    }
    emit signalStop();
}

// Handles a decoder that ended by itself. The verdict on the song is taken first, then stop()
// brings the state to 0, and only then is the next song chosen, since play() and next() need state
// 0 to start one.
void QMusicUtil::playFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qDebug() << "[QMusicUtil playFinished] return:" << exitCode << ", status: " << exitStatus;
    if (playState != 1)
        return;
    // The decoder's last output, with its summary, may still be unread when it ends.
    readFromStderr();
    // A song whose decoder reported frames played, however short it is.
    const bool quick = !framesDecoded(decoderOutput) && environment().clockMs() - playStartMs < QuickEndMs;
    const QString song = getFileName(currentIndex);
    if (quick)
        quickEnded.insert(song);
    else
        quickEnded.remove(song);
    stop();
    if (quick) {
        // Ends playback once each song of the list has ended at once; a repeat mode would
        // otherwise go round unplayable files without end. With three such files played in order,
        // the third one ends it.
        bool every = !playList.isEmpty();
        for (const QString &s : qAsConst(playList))
            every = every && quickEnded.contains(s);
        if (every) {
            qWarning() << "[QMusicUtil playFinished] the decoder ends every song of the list at once; playback ends";
            endOfPlayback();
            emit signalNothingPlays();
            return;
        }
        qWarning() << "[QMusicUtil playFinished] the decoder ended at once, the song is skipped:" << song;
        // The song is skipped, also under repeat one; a single song just ends.
        if (repeatMode != 0) {
            next();
            return;
        }
    }
    // Repeat 1 plays the same song again, and other non-zero values go round the list. Repeat 0
    // goes on only under play-all, until the list is through.
    switch (repeatMode) {
    case 1:
        play(currentIndex);
        return;
    case 0:
        if (!playAllOn) {
            endOfPlayback();
            return;
        }
        qDebug() << "[QMusicUtil playFinished] index:" << currentIndex;
        qDebug() << "[QMusicUtil playFinished] playList.size():" << playList.size();
        // Of 4 songs in order, index 3 is the last, as 3 < 3 fails; under shuffle the round is
        // over when 4 draws are counted.
        if (shuffleOn ? randomCount < playList.size() : currentIndex < playList.size() - 1)
            next();
        else
            endOfPlayback();
        return;
    default:
        next();
        return;
    }
}

void QMusicUtil::readFromStderr()
{
    const QByteArray text = playerProc.readAllStandardError();
    if (text.isEmpty())
        return;
    qDebug() << "[QMusicUtil::readFromStderr]: " << text;
    decoderOutput += text;
    // Drops the oldest bytes: 4000 kept plus 200 new make 4200, so the first 104 go.
    if (decoderOutput.size() > DecoderOutputKept)
        decoderOutput.remove(0, decoderOutput.size() - DecoderOutputKept);
}

// Wraps to 0 after the last song. Repeat one steps in list order even with shuffle on. In state 0
// only the index moves, and nothing starts.
void QMusicUtil::playforward()
{
    qDebug() << "[QMusicUtil::playforward]";
    if (playList.isEmpty())
        return;
    const int old = currentIndex;
    if (repeatMode == 1 || !shuffleOn) {
        currentIndex = currentIndex + 1 >= playList.size() ? 0 : currentIndex + 1;
    } else {
        currentIndex = randomIndex(-1);
    }
    if (playState != 0) {
        // Needed because currentIndex has already moved: play() would take the new song for the
        // current one and stop or resume it.
        stop();
        play(currentIndex);
    }
    // play() read its own "last" after the move, so this second signal is the one that carries the
    // old index.
    emit signalPlayUpdate(old, currentIndex);
}

// Under shuffle this draws a new song rather than returning to the previous one. Unlike
// playforward(), it emits no update in state 0.
void QMusicUtil::playbackward()
{
    qDebug() << "[QMusicUtil::playbackward]";
    if (playList.isEmpty())
        return;
    const int old = currentIndex;
    if (repeatMode == 1 || !shuffleOn) {
        currentIndex = currentIndex - 1 < 0 ? playList.size() - 1 : currentIndex - 1;
        // An index left far beyond a shortened list is still too large after one step back, so it
        // becomes the last song.
        if (currentIndex >= playList.size())
            currentIndex = playList.size() - 1;
    } else {
        currentIndex = randomIndex(-1);
    }
    if (playState != 0) {
        stop();
        play(currentIndex);
        emit signalPlayUpdate(old, currentIndex);
    }
}

// The amplifier: request 7 on the audio node, 1 on, 0 off.
static int switchAmplifier(unsigned long on)
{
    VelaNode node(QString::fromLatin1(AudioNode), O_RDONLY);
    if (!node.isOpen()) {
        qDebug("Error: Open %s device error\n", AudioNode);
        return 0;
    }
    // A refused request is only logged; the return value tells whether the node could be opened.
    if (node.request(AmplifierRequest, on) < 0)
        qWarning("Error: amplifier request %lu on %s failed (errno %d)", on, AudioNode, node.error());
    return 1;
}

// Without the amplifier node the mixer keeps its setting and the result is 0.
int openAudio()
{
    QSettings *s = Vela::settings();
    const int level = s->value(QStringLiteral("setting/volume/value"), 0).toInt();
    qDebug() << "Vela get vol = : " << level;
    const bool mute = s->value(QStringLiteral("setting/volume/mute"), false).toBool();
    qDebug() << "Vela mute is : " << mute;
    if (!switchAmplifier(1))
        return 0;
    qDebug("*************** open audio **********************");
    if (mute) {
        runMixerCommand(0);
    } else {
        qDebug() << "Vela amixer command: " << QStringLiteral("%1 sset PCM %2").arg(QLatin1String(MixerProgram)).arg(level);
        runMixerCommand(level);
    }
    return 1;
}

int closeAudio()
{
    if (!switchAmplifier(0))
        return 0;
    qDebug("*************** close audio **********************");
    return 1;
}
