#include "music/qmusicscreens.h"
#include "services/qmusicutil.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"

#include <QSettings>

QMusicBrowser::QMusicBrowser(QWidget *parent)
    : VelaForm(parent)
{
    // The music list fills the library when it is made.
    QMusicModel::loadMusics();
}

int QMusicBrowser::openUrl(QString url)
{
    if (url.isNull())
        return 1;
    QMusicModel *library = QMusicModel::getInstance();
    QStringList paths;
    for (int row = 0; row < library->rowCount(); ++row)
        paths.append(library->getPath(row));
    QMusicUtil *util = QMusicUtil::getInstance();
    const int index = paths.indexOf(url);
    if (index < 0)
        return 1;
    util->SetPlayList(paths);
    util->play(index);
    return 0;
}

void QMusicBrowser::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("Music"));
}

void QMusicBrowser::initAudioSettings()
{
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("music/play_state"), false);
    s->setValue(QStringLiteral("music/pause_state"), false);
    s->setValue(QStringLiteral("setting/volume/mute"), false);
}

void QMusicBrowser::handleMmcChanged(bool)
{
}

void QMusicBrowser::handleUsbMountStateChanged(bool mounted)
{
    if (mounted)
        QMusicUtil::getInstance()->stop();
}

