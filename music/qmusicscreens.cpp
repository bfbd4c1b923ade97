/*
 * Builds the music browser screen and links the song list, the transport bar, the menus and the
 * shared QMusicUtil service. playList is this screen's copy of the file paths in list order;
 * comparing it with the service's own list shows whether the service is working on this library or
 * on another list. The list follows the service's play and stop signals only between
 * connectMusicUtil() and disconnectMusicUtil(), which listConnected keeps in step and which run as
 * the screen is activated, left or used to start a song. A reload or new sort order passes through
 * handleModelUpdate(), which finds the playing song's new index. Sleep, card removal and a USB
 * mount end playback here.
 */
#include "music/qmusicscreens.h"
#include "ui_qmusicbrowser.h"
#include "ui_qmusicnavigation.h"
#include "music/qmusiclist.h"
#include "music/qmusicmenu.h"
#include "music/qmusicplayer.h"
#include "music/qmusicsearch.h"
#include "music/qmusicsonginfo.h"
#include "music/qmusicsortwidget.h"
#include "device/vela.h"
#include "power/velapowersaver.h"
#include "widgets/velaformmanager.h"
#include "widgets/velapageslider.h"
#include "widgets/velasearch.h"

#include <QDebug>
#include <QKeyEvent>
#include <QSettings>

QMusicBrowser::QMusicBrowser(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QMusicBrowser)
    , nav(new Ui::QMusicNavigation)
{
    musicUtil = QMusicUtil::getInstance();
    QSettings *s = Vela::settings();
    const int sortType = s->value(QStringLiteral("music/sort_type"), 1).toInt();
    musicUtil->setmutestate(s->value(QStringLiteral("setting/volume/mute"), false).toBool());
    menuKey = s->value(QStringLiteral("setting/menukey"), true).toBool();
    ui->setupUi(this);
    // The navigation bar is built inside a widget of the main form, so ui must be set up first.
    nav->setupUi(ui->navigation);
    m_player = new QMusicPlayer(this);
    m_menu = new QMusicMenu(this);
    m_sort = new QMusicSortWidget(this);
    // With the menu key enabled, which is the default, the on-screen menu button is not needed.
    if (menuKey)
        nav->subMenu->hide();

    QMusicList *list = ui->list;
    connect(this, &QMusicBrowser::signalStop, list, &QMusicList::stopUpdate);
    connect(list, &QMusicList::selectedSignal, this, &QMusicBrowser::handleListClick);
    connect(list, &QMusicList::setPage, nav->pageWidget, QOverload<int, int>::of(&VelaPageSlider::setPage));
    connect(nav->subMenu, &QPushButton::clicked, this, [this] { setMenuVisible(); });
    connect(m_menu, &QMusicMenu::playerPressed, this, &QMusicBrowser::handlePlayerMenu);
    connect(this, &QMusicBrowser::PlayerOn, m_player, &QMusicPlayer::showWidget);
    connect(this, &QMusicBrowser::PlayerOff, m_player, &QMusicPlayer::closeWidget);
    connect(Vela::device(), &Vela::sleepStateChanged, this, &QMusicBrowser::handleSleepMode);
    connect(m_player, &QMusicPlayer::openInfo, this, &QMusicBrowser::showInfo);
    // Each volume press reaches two slots, and Qt calls them in the order they were connected:
    // volumeShown() goes out first, then the change itself.
    connect(m_player, &QMusicPlayer::volUpPress, this, &QMusicBrowser::setVolumeVisible);
    connect(m_player, &QMusicPlayer::volDownPress, this, &QMusicBrowser::setVolumeVisible);
    connect(m_player, &QMusicPlayer::volOffPress, this, &QMusicBrowser::setVolumeVisible);
    connect(m_player, &QMusicPlayer::volUpPress, this, &QMusicBrowser::volumeAdjUp);
    connect(m_player, &QMusicPlayer::volDownPress, this, &QMusicBrowser::volumeAdjDown);
    connect(m_player, &QMusicPlayer::volOffPress, this, &QMusicBrowser::volumeMute);
    connect(m_player, &QMusicPlayer::playallPressed, this, &QMusicBrowser::handlePlayallMenu);
    // The options menu's play-all does what the player's does.
    connect(m_menu, &QMusicMenu::playallPressed, this, [this] {
        // The menu only reports the press, whereas the player flips the mode before it signals. So
        // the mode is flipped here, and showWidget() then repaints the play-all button.
        musicUtil->setPlayAll(!musicUtil->getPlayAll());
        m_player->showWidget();
        handlePlayallMenu();
    });

    // Type 0 is by time and any other value by filename, which is also the default when nothing is
    // stored.
    ui->text->setText(sortType != 0 ? tr("Sort by Filename >>") : tr("Sort by Time >>"));

    connect(ui->SortButton, &QPushButton::clicked, this, &QMusicBrowser::showSortWidget);
    connect(m_sort, &QMusicSortWidget::setSortText, this, &QMusicBrowser::setSortText);
    connect(m_sort, &QMusicSortWidget::sortSelected, list, &QMusicList::sortSelected);
    connect(list, &QMusicList::modelUpdate, this, &QMusicBrowser::handleModelUpdate);
    connect(m_player, &QMusicPlayer::infoRequest, list, &QMusicList::playerRequest);
    connect(list, &QMusicList::infoUpdated, m_player, &QMusicPlayer::updateInfo);
    // iconUpdate() exists with one bool and with two ints, so the overload has to be named.
    connect(list, QOverload<bool>::of(&QMusicList::iconUpdate), m_player, &QMusicPlayer::updateIcon);
    connect(musicUtil, &QMusicUtil::signalMute, m_player, &QMusicPlayer::updateMute);
    connect(musicUtil, &QMusicUtil::signalShuffle, m_player, &QMusicPlayer::resetShuffleIcon);
    connect(musicUtil, &QMusicUtil::infoRequest, list, &QMusicList::playerRequest);
    connect(musicUtil, &QMusicUtil::signalPlayall, m_player, &QMusicPlayer::resetPlayallIcon);
    connect(musicUtil, &QMusicUtil::autoPaging, this, &QMusicBrowser::setPlayingPage);

    // The relay is null once the application object has gone, hence the test.
    playerUtil = QMusicPlayerUtil::instance();
    if (playerUtil) {
        connect(playerUtil, &QMusicPlayerUtil::playerIconChanged, m_player, &QMusicPlayer::updateIcon);
        connect(playerUtil, &QMusicPlayerUtil::playerTitleChanged, m_player, &QMusicPlayer::updateInfo);
        connect(playerUtil, &QMusicPlayerUtil::shuffleChanged, m_player, &QMusicPlayer::updateShuffleIcon);
        connect(playerUtil, &QMusicPlayerUtil::repeatChanged, m_player, &QMusicPlayer::updateRepeatIcon);
        connect(playerUtil, &QMusicPlayerUtil::playallChanged, m_player, &QMusicPlayer::updatePlayallIcon);
    }

    // Comes after the connections above, so that a modelUpdate() sent during the load reaches
    // handleModelUpdate().
    list->reload();

    listConnected = false;
    // A new screen starts silent: playback is stopped and the title emptied before the player is
    // shown.
    musicUtil->stop();
    m_player->updateInfo(QString());
    emit signalStop();
    setPlayerVisible(true);
    m_fromFileManager = false;
}

QMusicBrowser::~QMusicBrowser()
{
    QSettings *s = Vela::settings();
    // Mute ends with this screen: false is stored and then read back into the service.
    s->setValue(QStringLiteral("setting/volume/mute"), false);
    if (musicUtil)
        musicUtil->setmutestate(s->value(QStringLiteral("setting/volume/mute"), false).toBool());
    // Needs ui->list, so it must run before ui is deleted.
    disconnectMusicUtil();
    // These are children of this widget; deleting them here takes them off its child list, so the
    // base destructor does not delete them again.
    delete m_sort;
    delete m_menu;
    delete m_player;
    delete nav;
    delete ui;
}

QMusicList *QMusicBrowser::list() const
{
    return ui->list;
}

QString QMusicBrowser::sortText() const
{
    return ui->text->text();
}

void QMusicBrowser::initAudioSettings()
{
    QSettings *s = Vela::settings();
    for (const char *key : {"music/play_state", "music/pause_state", "setting/volume/mute"}) {
        // Only flags that are set get written, which spares the settings needless changes.
        if (s->value(QLatin1String(key)).toBool())
            s->setValue(QLatin1String(key), false);
    }
    qDebug() << "Initial all audio settings";
}

void QMusicBrowser::connectMusicUtil()
{
    // Connecting a second time would make the list handle each signal twice.
    if (listConnected)
        return;
    // An empty library is not handed over; the service then keeps the list it has.
    if (QMusicList::songCount() > 0)
        musicUtil->SetPlayList(playList);
    QMusicList *list = ui->list;
    connect(musicUtil, &QMusicUtil::signalStop, list, &QMusicList::stopUpdate);
    connect(musicUtil, &QMusicUtil::signalPlayUpdate, list, QOverload<int, int>::of(&QMusicList::iconUpdate));
    connect(musicUtil, &QMusicUtil::signalPlayUpdate, list, &QMusicList::playerRequest);
    listConnected = true;
}

void QMusicBrowser::disconnectMusicUtil()
{
    if (!listConnected)
        return;
    QMusicList *list = ui->list;
    disconnect(musicUtil, &QMusicUtil::signalStop, list, &QMusicList::stopUpdate);
    // The null slot removes both connections made for this signal. The infoRequest() link from the
    // constructor stays, as it belongs to the screen's whole life.
    disconnect(musicUtil, &QMusicUtil::signalPlayUpdate, list, nullptr);
    listConnected = false;
}

void QMusicBrowser::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("Audio"));
    // With no songs the previous playList is kept for the comparison below.
    if (QMusicList::songCount() > 0)
        playList = ui->list->getPlayList();
    // The service may have moved on or changed lists while this screen was away, so old marks go
    // first and playUpdate() sets them again only when the lists match and something is playing or
    // paused.
    ui->list->clearPlayingMarks();
    if (playList == musicUtil->getPlayList()) {
        if (musicUtil->getState() != 0) {
            ui->list->playUpdate();
            qDebug() << "[QMusicBrowser::activateForm]  update list";
        } else {
            qDebug() << "[QMusicBrowser::activateForm]  list needs no update";
        }
        listConnected = false;
        connectMusicUtil();
    }
    qDebug() << "[QMusicBrowser::activateForm]";
}

void QMusicBrowser::deactivateForm()
{
    if (isMenuVisible())
        setMenuVisible(false);
    qDebug() << "[QMusicBrowser::deactivateForm]";
    // A list that is off screen does not follow playback; activateForm() brings it up to date on
    // return.
    disconnectMusicUtil();
}

bool QMusicBrowser::isMenuVisible() const
{
    return m_menu && m_menu->isVisible();
}

void QMusicBrowser::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        ui->list->prePage();
        event->accept();
        return;
    case Qt::Key_PageDown:
        ui->list->nextPage();
        event->accept();
        return;
    case Qt::Key_Search:
        event->accept();
        showSearch();
        return;
    case Qt::Key_Back:
        // Back is handled here only when m_fromFileManager is set, and clearing the flag makes
        // that happen once. Otherwise the key goes on to the base class.
        if (m_fromFileManager && formManager()) {
            event->accept();
            m_fromFileManager = false;
            formManager()->popForm(this);
            emit tabChanged(10);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void QMusicBrowser::setMenuVisible(bool on)
{
    if (!on) {
        m_menu->closeWidget();
        return;
    }
    // Over the bottom of this screen, as the player pop-up: the screen ends
    // above the menu bar, not at the panel's edge.
    m_menu->move((width() - m_menu->width()) / 2, height() - m_menu->height());
    m_menu->show();
    // The player occupies the same bottom edge, so the menu is raised to lie above it.
    m_menu->raise();
}

void QMusicBrowser::setPlayerVisible(bool on)
{
    if (on) {
        // Placed on each call, before the signal that shows it, so that it sits on the bottom edge
        // at the current height.
        m_player->move(0, height() - m_player->height());
        emit PlayerOn();
    } else {
        emit PlayerOff();
    }
}

// This slot and the three after it only pass the player's presses on; the volume is changed by
// whoever listens to the screen's signals.
void QMusicBrowser::setVolumeVisible()
{
    emit volumeShown();
}

void QMusicBrowser::volumeAdjUp()
{
    emit volumeIncreased();
}

void QMusicBrowser::volumeAdjDown()
{
    emit volumeDecreased();
}

void QMusicBrowser::volumeMute()
{
    emit volumeOut();
}

void QMusicBrowser::handleMute()
{
    emit signalMute();
}

void QMusicBrowser::handlePlayerMenu()
{
    setPlayerVisible(true);
}

void QMusicBrowser::setSortText(const QString &str)
{
    ui->text->setText(str);
}

void QMusicBrowser::setPlayingPage(int index)
{
    const int rows = ui->list->rowsPerPage();
    // Integer division gives the page counted from 0: with 8 rows, index 17 is on page 2. The test
    // keeps a list without rows from dividing by zero.
    if (rows > 0)
        ui->list->gotoPage(index / rows);
}

void QMusicBrowser::stopAndClear()
{
    // Stopping comes first because its signals may bring display updates; the clearing after it
    // then has the last word. The service's index is left alone, unlike in handleSleepMode().
    musicUtil->stop();
    m_player->updateInfo(QString());
    m_player->updateIcon(false);
}

void QMusicBrowser::handleListClick(int row)
{
    // The service is working on another list, so that playback ends before this one takes its
    // place.
    if (playList != musicUtil->getPlayList()) {
        qDebug() << "[QMusicBrowser::handleListClick] stop";
        musicUtil->stop();
    }
    // Must precede play(): when not yet connected it hands over playList, so that the row names
    // the same song in the service as on screen, and lets the list receive the play update.
    connectMusicUtil();
    musicUtil->play(row);
}

void QMusicBrowser::handlePlayallMenu()
{
    connectMusicUtil();
    switch (musicUtil->getState()) {
    case 0:
        // Nothing is playing, so -1 is passed as the current index. Without shuffle, play-all
        // begins at the first song.
        musicUtil->setIndex(musicUtil->getShuffle() ? musicUtil->randomIndex(-1) : 0);
        musicUtil->play(musicUtil->getIndex());
        ui->list->playUpdate();
        break;
    case 2:
        if (musicUtil->getShuffle())
            musicUtil->randomIndex(musicUtil->getIndex());
        // A paused song goes on from where it was instead of starting over.
        musicUtil->resume();
        break;
    default:
        break;
    }
}

// Returns 0 when the file was found and handed to play(), and 1 when the url is null or not in the
// service's list. It does not report whether playback succeeded.
int QMusicBrowser::openUrl(QString url)
{
    if (url.isNull())
        return 1;
    const int index = musicUtil->getFileIndex(url);
    if (index < 0)
        return 1;
    musicUtil->play(index);
    ui->list->gotoRow(index);
    return 0;
}

void QMusicBrowser::handleModelUpdate()
{
    qDebug() << "[QMusicBrowser::handleModelUpdate]";
    playList = ui->list->getPlayList();
    // Read before the list is replaced: the path identifies the song, while its index holds only
    // for the old order.
    const QString playing = musicUtil->getPlayingFile();
    qDebug() << "playingpath =" << playing;
    qDebug() << "musicutil->getindex() =" << musicUtil->getIndex();
    // An index from the old list could lie beyond the end of a shorter new one, so it is reset
    // before the swap.
    musicUtil->setIndex(0);
    musicUtil->SetPlayList(playList);
    if (!playing.isEmpty()) {
        const int at = playList.indexOf(playing);
        if (at >= 0) {
            qDebug() << "i == " << at;
            // If sorting moved the playing song from row 5 to row 2, the index becomes 2 and next
            // and previous continue from there.
            musicUtil->setIndex(at);
            ui->list->playUpdate();
        } else {
            // The playing file left the library (renamed or deleted
            // elsewhere): the index would name another song, so stop.
            stopAndClear();
        }
    }
    qDebug() << "musicutil->getindex() =" << musicUtil->getIndex();
    // Index 0 also stands for no playing song, so it does not turn the page.
    if (musicUtil->getIndex() > 0)
        ui->list->gotoRow(musicUtil->getIndex());
}

void QMusicBrowser::showInfo()
{
    qDebug() << "[QMusicBrowser::showInfo]";
    const QString path = musicUtil->getFileName(musicUtil->getIndex());
    // Tested before the form is created, so that none is made without a song to describe or a
    // manager to show it.
    if (path.isEmpty() || !formManager())
        return;
    formManager()->pushForm(new QMusicSongInfo(path));
}

void QMusicBrowser::showSortWidget()
{
    // The button's position is relative to its frame, so it is mapped to this screen and then to
    // global coordinates, which a dialog's move() expects.
    m_sort->move(mapToGlobal(ui->frame->mapTo(this, ui->SortButton->pos())));
    m_sort->exec();
}

void QMusicBrowser::showSearch()
{
    // deleteLater() leaves the old dialog alive until control is back in the event loop, in case
    // one of its own handlers is still running.
    if (keywordDialog)
        keywordDialog->deleteLater();
    keywordDialog = new VelaSearch(this);
    connect(keywordDialog, &VelaSearch::okPressed, this, &QMusicBrowser::confirmSearch);
    connect(keywordDialog, &VelaSearch::cancelPressed, this, &QMusicBrowser::cancelSearch);
    // A dialog as high as it may be ends at the panel's bottom edge, over the
    // 92-pixel menu bar below this screen.
    keywordDialog->move(mapToGlobal(QPoint((width() - keywordDialog->width()) / 2,
                                           height() + 92 - keywordDialog->maximumHeight())));
    // Runs its own event loop, so confirmSearch() and cancelSearch() are called before this
    // returns. That is why they use deleteLater() on the dialog.
    keywordDialog->exec();
}

void QMusicBrowser::confirmSearch(const QString &keyword)
{
    auto *search = new QMusicSearch(keyword, m_player, this);
    // These link signal to signal, so volume presses on the search screen leave through this
    // screen like the player's, again with volumeShown() first.
    connect(search, &QMusicSearch::volUpPress, this, &QMusicBrowser::volumeShown);
    connect(search, &QMusicSearch::volDownPress, this, &QMusicBrowser::volumeShown);
    connect(search, &QMusicSearch::volOffPress, this, &QMusicBrowser::volumeShown);
    connect(search, &QMusicSearch::volUpPress, this, &QMusicBrowser::volumeIncreased);
    connect(search, &QMusicSearch::volDownPress, this, &QMusicBrowser::volumeDecreased);
    connect(search, &QMusicSearch::volOffPress, this, &QMusicBrowser::volumeOut);
    connect(search, QOverload<bool>::of(&QMusicSearch::iconUpdate), m_player, &QMusicPlayer::updateIcon);
    if (formManager())
        formManager()->pushForm(search);
    if (keywordDialog)
        keywordDialog->deleteLater();
    // The dialog is destroyed a little later, so the pointer is cleared now; otherwise the next
    // showSearch() would use a deleted object.
    keywordDialog = nullptr;
}

void QMusicBrowser::cancelSearch()
{
    if (keywordDialog)
        keywordDialog->deleteLater();
    keywordDialog = nullptr;
}

void QMusicBrowser::handleSleepMode(bool on)
{
    // Waking up does not resume anything.
    if (!on)
        return;
    qDebug() << "[QMusicBrowser::handleSleepMode]" << true;
    const int state = musicUtil->getState();
    if (state == 1 || state == 2) {
        musicUtil->stop();
        // Sleep also forgets the position, so the next start is from the first song.
        musicUtil->setIndex(0);
        m_player->updateInfo(QString());
        m_player->updateIcon(false);
    }
    // Sent even when nothing was playing, so that the list is told to stop updating in either
    // case.
    emit signalStop();
}

void QMusicBrowser::handleMmcChanged(bool inserted)
{
    if (VelaPowerSaver::isPoweringOff())
        return;
    qDebug() << "QMusicBrowser::mmcChanged";
    // Only removal matters for playback; an inserted card leaves the current song running.
    if (inserted)
        return;
    const QString current = musicUtil->getCurrentFile();
    // Playback ends only if the current file's path contains the card's mount path, whatever the
    // letter case. Songs stored elsewhere play on.
    if (!current.isEmpty() && current.contains(Vela::mmc1p1Path(), Qt::CaseInsensitive))
        stopAndClear();
}

void QMusicBrowser::handleUsbMountStateChanged(bool mounted)
{
    qDebug() << "QMusicBrowser::usbMountStateChanged";
    qDebug() << "mounted = " << mounted;
    // Unmounting needs no action here, and during power-off both storage handlers stay out of the
    // way.
    if (VelaPowerSaver::isPoweringOff() || !mounted)
        return;
    // Unlike card removal, this does not look at where the current file is stored: a USB mount
    // ends playback in every case.
    stopAndClear();
}
