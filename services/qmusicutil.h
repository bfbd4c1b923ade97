#ifndef QMUSICUTIL_H
#define QMUSICUTIL_H

#include <QObject>

// The one audio playback service.
class QMusicUtil : public QObject
{
    Q_OBJECT

public:
    static QMusicUtil *getInstance();
    // 1 while playing (neither stopped nor paused), else 0.
    static int isPlaying();
    // 0 stopped, 1 playing, 2 paused.
    int getState() const { return m_state; }

    void play(const QString &path);
    void pause();
    void stop();

signals:
    void signalStop();

private:
    QMusicUtil() = default;
    int m_state = 0;
};

// Switch the audio output path on and off; 1 on success, 0 when the
// audio node cannot be opened.
int openAudio();
int closeAudio();

#endif
