#ifndef QMUSICPLAYER_H
#define QMUSICPLAYER_H

#include <QIcon>
#include <QObject>
#include <QWidget>

class QMusicUtil;
namespace Ui { class QMusicPlayer; }

// The transport bar on the music screen's bottom edge: the current title
// with a playing icon, repeat, shuffle and play-all, previous, play/pause,
// stop, next, and the three volume buttons. Worked with the pen only.
class QMusicPlayer : public QWidget
{
    Q_OBJECT

public:
    explicit QMusicPlayer(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QMusicPlayer() override;

    QString title() const;
    bool playingIconShown() const;

signals:
    void shufflePress();
    void repeatPress();
    void playallPressed();
    void volUpPress();
    void volDownPress();
    void volOffPress();
    void closePlayer();
    void openInfo();
    void infoRequest();
    void stopBtnUpdate();
    void playBtnUpdate();
    void iconChanged(bool on);
    void titleChanged(const QString &title);

public slots:
    void showWidget();
    void closeWidget();
    void updateInfo(const QString &str);
    void updateIcon(bool bShow);
    void updateMute(bool bMute);
    void showInfo();
    void handlePlay();
    void handleStop();
    // Driven by the service and the relay through the owning screen.
    void resetShuffleIcon();
    void resetPlayallIcon();
    void updatePlayallIcon();
    void updateShuffleIcon();
    void updateRepeatIcon();

protected slots:
    void handleShuffle();
    void handleRepeat();
    void handleBackward();
    void handleForward();
    void handleVolUp();
    void handleVolDown();
    void handleVolOff();
    void playbtnUpdate();
    void handlePlayall();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setRepeatIcon(int mode);
    void step(bool forward);

    Ui::QMusicPlayer *ui;
    QMusicUtil *musicUtil;
    QIcon pauseIcon, startIcon, shuffleOnIcon, shuffleOffIcon, muteIcon, unmuteIcon;
    QIcon repeatOffIcon, repeatOneIcon, repeatAllIcon, playallOnIcon, playallOffIcon;
};

// Carries display updates for the player; the music screen connects them.
class QMusicPlayerUtil : public QObject
{
    Q_OBJECT

public:
    static QMusicPlayerUtil *instance();

signals:
    void playerIconChanged(bool on);
    void playerTitleChanged(const QString &title);
    void shuffleChanged();
    void repeatChanged();
    void playallChanged();
};

#endif
