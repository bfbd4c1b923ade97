/*
 * Turns key presses into a volume level that is drawn, stored in the settings and sent to the
 * mixer. The up, down and mute slots each work out a new level and pass it to volumeChange, which
 * does the drawing, the storing and the mixer call. The mute flag is a setting of its own beside
 * the level and is mirrored in the shared QMusicUtil object, so both have to change together.
 * showWidget remembers which widget had the focus, and closeWidget gives the focus back.
 */
#include "music/qmusicvolume.h"
#include "ui_qmusicvolume.h"
#include "services/qmusicutil.h"
#include "device/vela.h"
#include "power/velapowermanager.h"
#include "device/velaprocess.h"
#include "widgets/velatimeouts.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QPixmap>
#include <QSettings>
#include <QTimer>

namespace {

// The level to return to when mute is switched off.
int savedVolumeLevel = 0;

// Indexed directly by the level, so volumeChange checks the range 0 to 5 before using it.
const char *const levelPictures[6] = {
    ":/VelaMusic/res/icon_ volume value_0.png", ":/VelaMusic/res/icon_ volume value_1.png",
    ":/VelaMusic/res/icon_ volume value_2.png", ":/VelaMusic/res/icon_ volume value_3.png",
    ":/VelaMusic/res/icon_ volume value_4.png", ":/VelaMusic/res/icon_ volume value_5.png",
};
const char SpeakerPicture[] = ":/VelaMusic/res/icon_Music_volume value.png";
const char MutedPicture[] = ":/VelaMusic/res/icon_Music_volume non.png";
const int CloseMs = 5000;
// One millisecond longer than CloseMs, so with an unscaled close time the hold-off on op mode
// outlasts the pop-up.
const int OpModeHoldMs = 5001;

} // namespace

QMusicVolume::QMusicVolume(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , ui(new Ui::QMusicVolume)
{
    ui->setupUi(this);
    volumeLevel = getVolume();
    closeTimer = new QTimer(this);
    closeTimer->setSingleShot(true);
    musicUtil = QMusicUtil::getInstance();
    closeAudio();
    connect(closeTimer, &QTimer::timeout, this, &QMusicVolume::closeWidget);
    hide();
}

QMusicVolume::~QMusicVolume()
{
    delete ui;
}

int QMusicVolume::getVolume()
{
    QSettings *s = Vela::settings();
    if (s->value(QStringLiteral("setting/volume/mute"), false).toBool())
        return 0;
    return s->value(QStringLiteral("setting/volume/value"), 0).toInt();
}

void QMusicVolume::setMixerVolume(int value)
{
    const QString number = QString::number(value);
    qDebug() << "[QMusicVolume] set: " << QStringLiteral("/vexa/bin/amixer sset PCM ") + number;
    VelaProcess::run(QStringLiteral("/vexa/bin/amixer"), {QStringLiteral("sset"), QStringLiteral("PCM"), number}, 10000);
}

// Reads the old level before it writes any setting, because the comparison further down decides
// whether the mixer is touched. While muted the old level reads as 0, so going back to level 3
// counts as a change and reaches the mixer.
void QMusicVolume::volumeChange(int level)
{
    QSettings *s = Vela::settings();
    const int old = getVolume();
    qDebug() << "[QMusicVolume] volumeChange: " << old << "->" << level;
    if (musicUtil && musicUtil->getmutestate() && level != 0) {
        qDebug() << "[QMusicVolume] unMute for later volume change";
        s->setValue(QStringLiteral("setting/volume/mute"), false);
        musicUtil->setmutestate(s->value(QStringLiteral("setting/volume/mute"), false).toBool());
    }
    if (level >= 0 && level <= 5) {
        ui->volumeIcon->clear();
        ui->volumeIcon->setPixmap(QPixmap(QString::fromUtf8(levelPictures[level])));
        ui->iconLabel->setPixmap(QPixmap(QString::fromUtf8(level == 0 ? MutedPicture : SpeakerPicture)));
        s->setValue(QStringLiteral("setting/volume/value"), level);
        qDebug().noquote() << QStringLiteral("[QMusicVolume] Volume now = %1").arg(level);
    }
    // The same level again only redraws the pictures. showWidget relies on this: it passes the
    // current level to refresh the pop-up without running the mixer program.
    if (level == old)
        return;
    if (level != 0) {
        if (musicUtil)
            musicUtil->setmutestate(false);
        // The mixer gets twice the level: 1 to 5 become 2 to 10.
        setMixerVolume(2 * level);
    } else {
        // Level 0 is the same as mute, however it was reached, so stepping down to 0 sets the flag
        // too.
        s->setValue(QStringLiteral("setting/volume/mute"), true);
        if (musicUtil)
            musicUtil->setmutestate(s->value(QStringLiteral("setting/volume/mute"), false).toBool());
        setMixerVolume(0);
    }
}

void QMusicVolume::volumeAdjUp()
{
    volumeLevel = Vela::settings()->value(QStringLiteral("setting/volume/value"), 0).toInt();
    qDebug() << "[QMusicVolume] volumeAdjUp:" << volumeLevel;
    // Stops at the top: from 5 the result is 5 again, which volumeChange treats as no change.
    volumeLevel = qMin(volumeLevel + 1, 5);
    volumeChange(volumeLevel);
}

void QMusicVolume::volumeAdjDown()
{
    volumeLevel = Vela::settings()->value(QStringLiteral("setting/volume/value"), 0).toInt();
    qDebug() << "[QMusicVolume] volumeAdjDown:" << volumeLevel;
    const int level = volumeLevel - 1;
    if (level <= 0) {
        volumeLevel = 0;
        // Stepping down to 0 mutes, so the level to return to is set to 1, the lowest audible one.
        savedVolumeLevel = 1;
        volumeChange(0);
    } else {
        volumeLevel = level;
        volumeChange(level);
    }
}

void QMusicVolume::volumeMute()
{
    qDebug() << "[QMusicVolume] volumeMute";
    if (musicUtil && musicUtil->getmutestate()) {
        volumeChange(savedVolumeLevel);
    } else {
        // The level is kept before volumeChange stores 0 over it. From level 3, the first call
        // applies 0 and the next one applies 3 again.
        savedVolumeLevel = volumeLevel;
        volumeChange(0);
    }
}

void QMusicVolume::restartCloseTimer()
{
    closeTimer->start(VelaTimeouts::scaled(CloseMs));
    VelaPowerManager::delayOpMode(OpModeHoldMs);
}

void QMusicVolume::showWidget()
{
    restartCloseTimer();
    volumeLevel = getVolume();
    volumeChange(volumeLevel);
    show();
    raise();
    QWidget *focus = QApplication::focusWidget();
    // On a repeated show the pop-up itself has the focus; remembering it would lose the widget to
    // return to.
    if (focus != this)
        previousFocus = focus;
    setFocus(Qt::OtherFocusReason);
}

void QMusicVolume::closeWidget()
{
    closeTimer->stop();
    hide();
    // A QPointer turns null when its widget is destroyed, so a widget deleted in the meantime is
    // skipped. One that is merely hidden is passed over for the next widget in the focus chain.
    if (previousFocus) {
        if (previousFocus->isVisible())
            previousFocus->setFocus(Qt::OtherFocusReason);
        else
            focusNextPrevChild(true);
    }
    previousFocus = nullptr;
}

void QMusicVolume::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        restartCloseTimer();
        volumeAdjUp();
        break;
    case Qt::Key_PageUp:
        restartCloseTimer();
        volumeAdjDown();
        break;
    case Qt::Key_F18:
        closeWidget();
        break;
    default:
        break;
    }
    // Keys without a case are accepted as well, so they do not travel on to the parent widget.
    event->accept();
}

void QMusicVolume::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    if (isVisible())
        closeWidget();
}
