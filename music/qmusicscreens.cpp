#include "music/qmusicscreens.h"
#include "services/qmusicutil.h"
#include "device/vela.h"
#include "device/velafilescan.h"
#include "power/velapowermanager.h"
#include "widgets/velaformmanager.h"

#include <QSettings>
#include <QTimer>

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
    QMusicUtil::getInstance()->play(url);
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

QMusicVolume::QMusicVolume(QWidget *parent, Qt::WindowFlags f)
    : QFrame(parent, f)
{
}

void QMusicVolume::showWidget()
{
    VelaPowerManager::delayOpMode(5001);
    show();
    raise();
    setFocus();
    QTimer::singleShot(5000, this, &QWidget::hide);
}

void QMusicVolume::volumeAdjUp()
{
    m_level = qMin(5, m_level + 1);
}

void QMusicVolume::volumeAdjDown()
{
    m_level = qMax(0, m_level - 1);
}

void QMusicVolume::volumeMute()
{
    m_level = 0;
}

QMusicModel *QMusicModel::getInstance()
{
    static QMusicModel *instance = new QMusicModel;
    return instance;
}

void QMusicModel::loadMusics()
{
    QMusicModel *m = getInstance();
    const QStringList songs = velaFindFiles({Vela::audioPath(), Vela::mmcState() ? Vela::mmcPath() : QString()},
                                            {"*.mp3"});
    m->beginResetModel();
    m->m_songs = songs;
    m->endResetModel();
}

int QMusicModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_songs.size();
}

QVariant QMusicModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_songs.size() || role != Qt::DisplayRole)
        return QVariant();
    return m_songs.at(index.row());
}
