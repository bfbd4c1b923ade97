/*
 * Turns button clicks into calls on the shared QMusicUtil service and repaints the buttons when
 * the service signals back. Playback state is read from the service whenever it is needed: 1 is
 * playing, 2 paused, 0 stopped. What the bar does hold is the title text, and an empty title means
 * there is no song for play or step to act on. Volume presses only leave as signals for the owning
 * screen to act on. At the end stands the relay through which other code reaches the bar's
 * display, alive until the application object is destroyed.
 */
#include "music/qmusicplayer.h"
#include "ui_qmusicplayer.h"
#include "services/qmusicutil.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMouseEvent>

QMusicPlayer::QMusicPlayer(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , ui(new Ui::QMusicPlayer)
    , musicUtil(QMusicUtil::getInstance())
{
    // Everything reached through ui exists only after this call, so it precedes all icon and
    // signal setup.
    ui->setupUi(this);
    ui->playingIcon->setVisible(musicUtil->getState() == 1);
    pauseIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_music_Pause _nor.png"));
    startIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_music_Start _nor.png"));
    shuffleOnIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_music_shuffle_on_nor.png"));
    shuffleOffIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_music_shuffle_off_nor.png"));
    muteIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_music_mute_hl.png"));
    unmuteIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_music_Unmute_hl.png"));
    repeatOffIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_music_repeat_off_nor.png"));
    repeatOneIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_music_repeat_one_nor.png"));
    repeatAllIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_music_repeat_on_nor.png"));
    playallOnIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_play all_on_nor.png"));
    playallOffIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_play all_off_nor.png"));
    ui->playallBtn->setIcon(playallOffIcon);

    connect(ui->shuffleBtn, &QPushButton::clicked, this, &QMusicPlayer::handleShuffle);
    connect(ui->repeatBtn, &QPushButton::clicked, this, &QMusicPlayer::handleRepeat);
    connect(ui->playallBtn, &QPushButton::clicked, this, &QMusicPlayer::handlePlayall);
    connect(ui->playBtn, &QPushButton::clicked, this, &QMusicPlayer::handlePlay);
    connect(ui->stopBtn, &QPushButton::clicked, this, &QMusicPlayer::handleStop);
    connect(ui->backwardBtn, &QPushButton::clicked, this, &QMusicPlayer::handleBackward);
    connect(ui->forwardBtn, &QPushButton::clicked, this, &QMusicPlayer::handleForward);
    connect(ui->volUpBtn, &QPushButton::clicked, this, &QMusicPlayer::handleVolUp);
    connect(ui->volDownBtn, &QPushButton::clicked, this, &QMusicPlayer::handleVolDown);
    connect(ui->volOffBtn, &QPushButton::clicked, this, &QMusicPlayer::handleVolOff);
    // The three signals share one slot that asks getState() itself, so it makes no difference to
    // the display which of them arrived.
    connect(musicUtil, &QMusicUtil::signalPlayUpdate, this, &QMusicPlayer::playbtnUpdate);
    connect(musicUtil, &QMusicUtil::signalStop, this, &QMusicPlayer::playbtnUpdate);
    connect(musicUtil, &QMusicUtil::signalPause, this, &QMusicPlayer::playbtnUpdate);
    // Playback ended because no song of the list plays: the player says so
    // where the song's title stood.
    connect(musicUtil, &QMusicUtil::signalNothingPlays, this, [this] {
        updateIcon(false);
        updateInfo(tr("None of these songs can be played"));
    });
    // The bar starts hidden with most icons unset; showWidget() fills them in from the service
    // before showing it.
    hide();
}

QMusicPlayer::~QMusicPlayer()
{
    // The service is a shared object, so its connections are cut before ui goes; a signal arriving
    // later would reach widgets already deleted.
    if (musicUtil)
        disconnect(musicUtil, nullptr, this, nullptr);
    delete ui;
}

QString QMusicPlayer::title() const
{
    return ui->displayBtn->text();
}

bool QMusicPlayer::playingIconShown() const
{
    // isHidden() reads the icon's own flag. isVisible() would also be false whenever the whole bar
    // is hidden.
    return !ui->playingIcon->isHidden();
}

// A mode outside 0 to 2 leaves the present icon in place.
void QMusicPlayer::setRepeatIcon(int mode)
{
    if (mode == 0)
        ui->repeatBtn->setIcon(repeatOffIcon);
    else if (mode == 1)
        ui->repeatBtn->setIcon(repeatOneIcon);
    else if (mode == 2)
        ui->repeatBtn->setIcon(repeatAllIcon);
}

// Also serves as a full refresh of a bar already on screen, as the browser's play-all menu uses
// it. infoRequest() goes first so that a listener can supply the title before the bar appears.
void QMusicPlayer::showWidget()
{
    emit infoRequest();
    const int state = musicUtil->getState();
    ui->playBtn->setIcon(state == 1 ? pauseIcon : startIcon);
    ui->shuffleBtn->setIcon(musicUtil->getShuffle() ? shuffleOnIcon : shuffleOffIcon);
    setRepeatIcon(musicUtil->getRepeat());
    // While muted the button carries the unmute icon, just as play carries pause while a song
    // runs: both show what the next press will do.
    ui->volOffBtn->setIcon(musicUtil->getmutestate() ? unmuteIcon : muteIcon);
    ui->playingIcon->setVisible(state == 1 || state == 2);
    ui->playallBtn->setIcon(musicUtil->getPlayAll() ? playallOnIcon : playallOffIcon);
    show();
}

void QMusicPlayer::closeWidget()
{
    hide();
    if (parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
    emit closePlayer();
}

void QMusicPlayer::updateInfo(const QString &str)
{
    // This text is what title() returns, so passing an empty string also makes step() do nothing
    // and keeps handlePlay() from starting a stopped player.
    ui->displayBtn->setText(str);
    emit titleChanged(str);
}

void QMusicPlayer::updateIcon(bool bShow)
{
    ui->playingIcon->setVisible(bShow);
    emit iconChanged(bShow);
}

void QMusicPlayer::updateMute(bool bMute)
{
    ui->volOffBtn->setIcon(bMute ? unmuteIcon : muteIcon);
}

void QMusicPlayer::showInfo()
{
    emit openInfo();
}

void QMusicPlayer::mousePressEvent(QMouseEvent *event)
{
    const QRect r = ui->displayBtn->geometry();
    const QPoint p = event->pos();
    // The comparisons are strict on all sides: a button at x 10 with width 100 takes presses from
    // 11 to 109.
    if (r.x() < p.x() && p.x() < r.x() + r.width() && r.y() < p.y() && p.y() < r.y() + r.height())
        showInfo();
}

void QMusicPlayer::handlePlay()
{
    const int state = musicUtil->getState();
    if (state == 1)
        musicUtil->pause();
    else if (state == 2)
        musicUtil->resume();
    else if (!title().isEmpty())
        musicUtil->play(musicUtil->getIndex());
    // A service signal may already have shown the icon during the call above. If it is still
    // hidden, an empty play list keeps it so, yet iconChanged(false) is sent for listeners.
    if (ui->playingIcon->isHidden()) {
        if (musicUtil->getPlayListSize() == 0)
            updateIcon(false);
        else if (!title().isEmpty())
            updateIcon(true);
    }
    qDebug() << (state == 1 ? "[QMusicPlayer::handlePlay] Pause" : "[QMusicPlayer::handlePlay] Play");
}

void QMusicPlayer::handleStop()
{
    qDebug() << "[QMusicPlayer::handleStop]";
    const int state = musicUtil->getState();
    // With nothing playing or paused there is nothing to stop, and the icons stay untouched.
    if (state != 1 && state != 2)
        return;
    ui->playBtn->setIcon(startIcon);
    updateIcon(false);
    musicUtil->stop();
    // Stop leaves repeat, shuffle and play-all as they are; the buttons keep
    // showing the service's modes.
    ui->shuffleBtn->setIcon(musicUtil->getShuffle() ? shuffleOnIcon : shuffleOffIcon);
    ui->playallBtn->setIcon(musicUtil->getPlayAll() ? playallOnIcon : playallOffIcon);
}

void QMusicPlayer::step(bool forward)
{
    qDebug() << (forward ? "[QMusicPlayer::handleForward]" : "[QMusicPlayer::handleBackward]");
    const int state = musicUtil->getState();
    if (title().isEmpty())
        return;
    if (state == 1 || state == 2) {
        if (state == 2)
            ui->playBtn->setIcon(pauseIcon);
        forward ? musicUtil->playforward() : musicUtil->playbackward();
        updateIcon(true);
    } else {
        // From the stopped state the icons are left to playbtnUpdate(), which follows the
        // service's signals.
        forward ? musicUtil->playforward() : musicUtil->playbackward();
    }
    // The song may have changed, so the title is asked for again.
    emit infoRequest();
}

void QMusicPlayer::handleForward()
{
    step(true);
}

void QMusicPlayer::handleBackward()
{
    step(false);
}

void QMusicPlayer::handleRepeat()
{
    const int mode = musicUtil->getRepeat();
    qDebug() << "[QMusicPlayer::handleRepeat]:" << mode;
    if (mode >= 0 && mode <= 2) {
        // Cycles off, one, all and back to off: mode 2 gives (2 + 1) % 3 = 0.
        const int next = (mode + 1) % 3;
        setRepeatIcon(next);
        musicUtil->setRepeat(next);
    }
    emit repeatPress();
}

void QMusicPlayer::handleShuffle()
{
    // This holds the mode before the press, hence the negations below; handlePlayall() keeps the
    // new mode instead.
    const bool on = musicUtil->getShuffle();
    qDebug() << "[QMusicPlayer::handleShuffle]:" << on;
    ui->shuffleBtn->setIcon(!on ? shuffleOnIcon : shuffleOffIcon);
    musicUtil->setShuffle(!on);
    emit shufflePress();
}

void QMusicPlayer::handlePlayall()
{
    const bool on = !musicUtil->getPlayAll();
    qDebug() << "handlePlayall:" << on;
    musicUtil->setPlayAll(on);
    ui->playallBtn->setIcon(on ? playallOnIcon : playallOffIcon);
    // Sent after setPlayAll(), because the browser answers by starting or resuming playback and
    // the service must have the new mode by then.
    emit playallPressed();
}

void QMusicPlayer::handleVolOff()
{
    // Only the icon flips here. The mute state is left to whoever handles volOffPress(), and
    // updateMute() can correct the icon afterwards.
    updateMute(!musicUtil->getmutestate());
    emit volOffPress();
}

void QMusicPlayer::handleVolUp()
{
    emit volUpPress();
}

void QMusicPlayer::handleVolDown()
{
    emit volDownPress();
}

void QMusicPlayer::playbtnUpdate()
{
    switch (musicUtil->getState()) {
    case 1:
        updateIcon(true);
        ui->playBtn->setIcon(pauseIcon);
        break;
    case 0:
        updateIcon(false);
        ui->playBtn->setIcon(startIcon);
        break;
    // Paused: the play button offers start again, but the playing icon stays as it was.
    default:
        ui->playBtn->setIcon(startIcon);
        break;
    }
}

void QMusicPlayer::resetShuffleIcon()
{
    // Shows off without asking the service, unlike updateShuffleIcon(), which reads the mode.
    ui->shuffleBtn->setIcon(shuffleOffIcon);
}

void QMusicPlayer::resetPlayallIcon()
{
    ui->playallBtn->setIcon(playallOffIcon);
}

void QMusicPlayer::updatePlayallIcon()
{
    ui->playallBtn->setIcon(musicUtil->getPlayAll() ? playallOnIcon : playallOffIcon);
}

void QMusicPlayer::updateShuffleIcon()
{
    ui->shuffleBtn->setIcon(musicUtil->getShuffle() ? shuffleOnIcon : shuffleOffIcon);
}

void QMusicPlayer::updateRepeatIcon()
{
    setRepeatIcon(musicUtil->getRepeat());
}

namespace {
QMusicPlayerUtil *relay = nullptr;
bool relayGone = false;
void dropRelay()
{
    delete relay;
    relay = nullptr;
    // Keeps instance() from building a second relay during shutdown, which nothing would delete.
    relayGone = true;
}
}

// Creates the relay on first use and returns null once the application object has gone, so callers
// must test the result.
QMusicPlayerUtil *QMusicPlayerUtil::instance()
{
    if (!relay && !relayGone) {
        relay = new QMusicPlayerUtil;
        // Qt runs this routine from the QCoreApplication destructor, so the relay does not outlive
        // the application.
        qAddPostRoutine(dropRelay);
    }
    return relay;
}
