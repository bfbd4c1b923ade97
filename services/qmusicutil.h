#ifndef QMUSICUTIL_H
#define QMUSICUTIL_H

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The one audio playback service: a play list of MP3 paths played one at
// a time through the decoder program, with pause (the decoder is killed and
// the position kept), resume (the decoder starts again at that position),
// repeat, play-all and shuffle.
class QMusicUtil : public QObject
{
    Q_OBJECT

public:
    static QMusicUtil *getInstance();
    // True only while a song plays (not paused, not stopped).
    static bool isPlaying();

    int getState() const { return playState; }
    void setState(int state) { playState = state; }
    int getIndex() const;
    void setIndex(int index);
    int getFileIndex(const QString &path) const;
    QString getFileName(int index) const;
    QString getCurrentFile() const;
    QString getPlayingFile() const;
    QStringList getPlayList() const { return playList; }
    int getPlayListSize() const { return playList.size(); }
    void SetPlayList(const QStringList &list);

    bool getShuffle() const { return shuffleOn; }
    void setShuffle(bool on);
    int getRepeat() const { return repeatMode; }
    void setRepeat(int mode);
    bool getPlayAll() const { return playAllOn; }
    void setPlayAll(bool on);
    void setmutestate(bool mute);
    bool getmutestate();

    int randomIndex(int pos);
    void play(int index);
    void pause();
    void resume();
    void stop();
    void playforward();
    void playbackward();

    // The service's waits and sources, replaceable by tests: the limit of
    // the waits for the decoder to start and end (30000 ms), the pause
    // after the mixer is set before a song starts (1 s), a monotonic
    // millisecond clock and the random source.
    struct Environment
    {
        int waitLimitMs = 30000;
        std::function<void()> pauseAfterMixer;
        std::function<qint64()> clockMs;
        std::function<int()> random;
    };
    static Environment &environment();
    // Set by the power layer: raises (1) or lowers (0) the screen block
    // level when the decoder starts or stops.
    static void (*screenBlockLevelHook)(int);
    // The decoder currently running, 0 when none (for tests and logs).
    qint64 decoderPid() const { return playerProc.processId(); }
    // True when the decoder's error output reports a decoded frame
    // ("N frames decoded", N above 0).
    static bool framesDecoded(const QByteArray &decoderOutput);

signals:
    void signalStop();
    void signalPlayUpdate(int last, int now);
    void signalPause();
    void signalMute(bool mute);
    void infoRequest();
    void signalShuffle();
    void signalPlayall();
    void autoPaging(int index);
    // Every song of the list ended at once without being played: playback
    // ended for good.
    void signalNothingPlays();

private slots:
    void playFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void readFromStderr();
    void processError(QProcess::ProcessError error);

private:
    QMusicUtil();
    ~QMusicUtil() override;
    friend struct QMusicUtilHolder;

    bool startDecoder(const QStringList &arguments);
    void stopDecoder(const char *logText);
    void connectFinished();
    void disconnectFinished();
    void startFailed();
    void runMixer(int value);
    void next();
    void endOfPlayback();

    QProcess playerProc;
    QStringList playList;
    int playState = 0;
    int currentIndex = 0;
    bool shuffleOn = false;
    int repeatMode = 0;
    bool playAllOn = false;
    bool muteOn = false;
    int randomCount = 0;
    bool randomReady = false;
    QByteArray playedFlags;
    qint64 playStartMs = 0;
    QString pausePosition;
    qint64 playedMs = 0;
    // The songs of the list whose decoder ended at once, without a decoded
    // frame, the last time they were played.
    QSet<QString> quickEnded;
    // What the running decoder wrote to its error output (the last part).
    QByteArray decoderOutput;
    bool waitingForStart = false;
};

// Switch the audio amplifier on (and set the mixer from the stored volume)
// and off; 1 on success, 0 when the amplifier node cannot be opened.
int openAudio();
int closeAudio();

#endif
