#ifndef QMUSICVOLUME_H
#define QMUSICVOLUME_H

#include <QFrame>
#include <QPointer>

class QTimer;
class QMusicUtil;
namespace Ui { class QMusicVolume; }

// The volume pop-up: a speaker and a level picture in the middle of the
// screen. Levels 0 (mute) to 5 are kept in the settings file and set on the
// mixer; the pop-up closes by itself 5000 ms after the latest show or key.
class QMusicVolume : public QFrame
{
    Q_OBJECT

public:
    explicit QMusicVolume(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QMusicVolume() override;

    // 0 when muted, else the stored level.
    static int getVolume();
    void showWidget();
    void setMixerVolume(int value);
    int level() const { return volumeLevel; }

public slots:
    void closeWidget();
    void volumeAdjUp();
    void volumeAdjDown();
    void volumeMute();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private slots:
    void volumeChange(int level);

private:
    void restartCloseTimer();

    int volumeLevel = 0;
    QTimer *closeTimer = nullptr;
    QPointer<QWidget> previousFocus;
    QMusicUtil *musicUtil = nullptr;
    Ui::QMusicVolume *ui = nullptr;
};

#endif
