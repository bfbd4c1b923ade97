/*
 * Searches the library for a keyword, shows the hits page by page and plays the one that is
 * tapped. Two models are involved: the library, whose order becomes the service's play list, and
 * the results, whose rows are the ones on screen. The indexes that the service reports are
 * therefore library rows and pass through searchRowOf() before a result row is marked. Play and
 * stop signals arrive only after connectMusicUtil(), which a tap or play-all calls before playback
 * starts. m_state records which pop-up is up and decides what Back does.
 */
#include "music/qmusicsearch.h"
#include "ui_qmusicsearch.h"
#include "music/qmusicitem.h"
#include "music/qmusicmenu.h"
#include "music/qmusicmodel.h"
#include "music/qmusicplayer.h"
#include "music/qmusicsonginfo.h"
#include "services/qmusicutil.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"
#include "widgets/velapageslider.h"
#include "widgets/velaviewpager.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QStyleOptionViewItem>

QMusicSearch::QMusicSearch(const QString &keyword, QMusicPlayer *player, QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QMusicSearch)
    , m_library(QMusicModel::getInstance())
    , m_results(QMusicModel::getSearchInstance())
    , m_player(player)
    , m_util(QMusicUtil::getInstance())
{
    ui->setupUi(this);
    m_delegate = new QMusicDelegate(ui->list);
    // One size, asked with an empty option and an invalid index, serves as the grid for every row.
    m_gridSize = m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    ui->list->setItemDelegate(m_delegate);
    ui->list->setGridSize(m_gridSize);
    m_pager = new VelaViewPager(ui->list, 8);
    connect(m_pager, &VelaViewPager::pageChanged, ui->page, QOverload<int, int>::of(&VelaPageSlider::setPage));
    m_menu = new QMusicMenu(this);
    ui->noMatchWidget->hide();

    // The hits are read back through m_results, so the search has to run before the count is
    // taken.
    QMusicModel::search(keyword.trimmed());
    m_count = m_results->rowCount();
    if (m_count == 0) {
        ui->noMatchWidget->show();
        ui->page->hide();
    }
    ui->list->setModel(m_results);
    m_pager->reset(m_count);

    // Without a player the page still searches and plays; only these links are left out.
    if (m_player) {
        connect(m_player, &QMusicPlayer::closePlayer, this, &QMusicSearch::handleClosePlayer);
        connect(m_player, &QMusicPlayer::infoRequest, this, &QMusicSearch::playerRequest);
        connect(m_player, &QMusicPlayer::openInfo, this, &QMusicSearch::showInfo);
        connect(this, &QMusicSearch::infoUpdated, m_player, &QMusicPlayer::updateInfo);
        // iconUpdate is both a bool signal and a two-index slot, so the overload has to be spelled
        // out.
        connect(this, QOverload<bool>::of(&QMusicSearch::iconUpdate), m_player, &QMusicPlayer::updateIcon);
    }
    connect(m_delegate, &QMusicDelegate::musicSelected, this, &QMusicSearch::handleSelected);
    connect(Vela::device(), &Vela::mmcChanged, this, &QMusicSearch::handleMmcChanged);
    connect(Vela::device(), &Vela::usbStateChanged, this, &QMusicSearch::handleUsbStateChanged);
    connect(ui->page, &VelaPageSlider::previousPagePressed, this, &QMusicSearch::prePage);
    connect(ui->page, &VelaPageSlider::nextPagePressed, this, &QMusicSearch::nextPage);
    connect(m_util, &QMusicUtil::infoRequest, this, &QMusicSearch::playerRequest);
}

QMusicSearch::~QMusicSearch()
{
    disconnectMusicUtil();
    delete ui;
}

// The flag keeps a second call from doubling the connections, which would run each slot twice per
// signal.
void QMusicSearch::connectMusicUtil()
{
    if (m_connected)
        return;
    connect(m_util, &QMusicUtil::signalPlayUpdate, this, QOverload<int, int>::of(&QMusicSearch::iconUpdate));
    connect(m_util, &QMusicUtil::signalStop, this, &QMusicSearch::stopUpdate);
    connect(m_util, &QMusicUtil::signalPlayUpdate, this, &QMusicSearch::playerRequest);
    m_connected = true;
}

void QMusicSearch::disconnectMusicUtil()
{
    if (!m_connected)
        return;
    // The null slot drops both receivers of signalPlayUpdate, iconUpdate() and playerRequest().
    // The infoRequest link from the constructor stays.
    disconnect(m_util, &QMusicUtil::signalPlayUpdate, this, nullptr);
    disconnect(m_util, &QMusicUtil::signalStop, this, &QMusicSearch::stopUpdate);
    m_connected = false;
}

void QMusicSearch::activateForm()
{
    if (VelaFormManager *m = formManager()) {
        m->updateTitle(tr("Search results"));
        if (QWidget *bar = m->menuBar())
            bar->setVisible(false);
        connect(this, &QMusicSearch::musicSelected, m, [m](const QString &url) { m->openUrl(url, QString()); },
                Qt::UniqueConnection);
    }
    // A snapshot of the hits, renewed at each activation; while it is empty, handlePlayallMenu()
    // does nothing.
    m_paths.clear();
    for (int row = 0; row < m_results->rowCount(); ++row)
        m_paths << m_results->getPath(row);
}

void QMusicSearch::deactivateForm()
{
    disconnect(this, &QMusicSearch::musicSelected, nullptr, nullptr);
}

int QMusicSearch::topRow() const
{
    return m_pager->top();
}

int QMusicSearch::rowsPerPage() const
{
    return m_pager->perPage();
}

void QMusicSearch::prePage()
{
    m_pager->previous();
}

void QMusicSearch::nextPage()
{
    m_pager->next();
}

// Turns the result row into a path and the path into a play list index. With a library of A, B, C
// and C as the only hit, result row 0 leads to play(2).
void QMusicSearch::handleSelected(const QModelIndex &index)
{
    qDebug() << "handleSelected";
    connectMusicUtil();
    // The result is played by its path: the library's order may have
    // changed since the service got its list.
    const QString path = m_results->getPath(index.row());
    QStringList library;
    for (int row = 0; row < m_library->rowCount(); ++row)
        library << m_library->getPath(row);
    // A path that has left the library plays nothing, but Back is still posted below.
    if (!path.isEmpty() && library.contains(path)) {
        // An equal list is left alone, so playback is not stopped just to set the same list again.
        if (m_util->getPlayList() != library) {
            if (m_util->getState() != 0)
                m_util->stop();
            m_util->SetPlayList(library);
        }
        const int at = m_util->getFileIndex(path);
        if (at >= 0)
            m_util->play(at);
    }
    // Back is posted, not sent, so it is handled after this slot has returned; handling it may pop
    // this form. The event queue takes ownership of the event.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier));
}

// The song's number links the two models. A result below 0 means that the song is not among the
// hits.
int QMusicSearch::searchRowOf(int libraryRow) const
{
    return m_results->getIndexByNumber(m_library->getNumber(libraryRow));
}

// Rows out of range are ignored, so a negative result of searchRowOf() can be passed straight in.
void QMusicSearch::mark(int row, bool on)
{
    if (row < 0 || row >= m_results->rowCount())
        return;
    QMusicInfo info = m_results->recordAt(row);
    info.playing = on;
    m_results->replaceAt(row, info);
    ui->list->update(m_results->index(row, 0));
}

void QMusicSearch::iconUpdate(int last, int now)
{
    const int lastRow = searchRowOf(last);
    // Clearing comes before marking. If the last song is no hit, row 0 is cleared instead, and
    // should the new song be in row 0, the next line marks it again.
    mark(lastRow < 0 ? 0 : lastRow, false);
    mark(searchRowOf(now), true);
    emit infoUpdated(m_library->getNameByPath(m_util->getPlayingFile()));
    emit iconUpdate(true);
}

void QMusicSearch::stopUpdate()
{
    qDebug() << "QMusicSearch stopUpdate";
    if (m_count == 0)
        return;
    const int current = m_util->getIndex();
    const int row = searchRowOf(current);
    // The song may not be among the hits; then its flag is cleared in the library model. The
    // player is told in both cases.
    if (row >= 0) {
        mark(row, false);
    } else if (current >= 0 && current < m_library->rowCount()) {
        QMusicInfo info = m_library->recordAt(current);
        info.playing = false;
        m_library->replaceAt(current, info);
    }
    emit iconUpdate(false);
}

void QMusicSearch::playerRequest()
{
    qDebug() << "QMusicList update info";
    emit infoUpdated(m_library->getNameByPath(m_util->getFileName(m_util->getIndex())));
}

// Shows the song at the service's current index, not the row last tapped.
void QMusicSearch::showInfo()
{
    qDebug() << "Player showInfo";
    const QString path = m_util->getFileName(m_util->getIndex());
    if (path.isEmpty() || !formManager())
        return;
    formManager()->pushForm(new QMusicSongInfo(path));
}

// Insertion and removal both close the page; the argument is only logged.
void QMusicSearch::handleMmcChanged(bool inserted)
{
    qDebug() << "[QMusicSearch::mmcChanged]: " << inserted;
    if (formManager())
        formManager()->popForm(this);
}

void QMusicSearch::handleUsbStateChanged(bool inserted)
{
    qDebug() << "[QMusicSearch::usbMountStateChanged]: " << inserted;
    // Unlike a card change, a USB change in either direction also stops playback.
    m_util->stop();
    if (formManager())
        formManager()->popForm(this);
}

void QMusicSearch::backToMarkList()
{
    if (formManager())
        formManager()->popForm(this);
}

int QMusicSearch::getMenuState() const
{
    qDebug() << "getMenuState" << m_state;
    return m_state;
}

// Without this reset the next Back would be spent on the closed player instead of leaving the
// page.
void QMusicSearch::handleClosePlayer()
{
    m_state = 0;
}

void QMusicSearch::setPlayerVisible(bool on)
{
    if (!on) {
        emit PlayerOff();
        m_state = 0;
        return;
    }
    // Puts the player on the bottom edge: in a form 800 high, a player of 200 goes to y 600.
    // Showing it is left to the receivers of PlayerOn.
    if (m_player)
        m_player->move(0, height() - m_player->height());
    m_state = 2;
    emit PlayerOn();
}

void QMusicSearch::setMenuVisible(bool on)
{
    if (!on) {
        m_menu->hide();
        m_state = 0;
        return;
    }
    // Centred on the bottom edge: a menu 400 wide in a form of 600 goes to x 100.
    m_menu->move((width() - m_menu->width()) / 2, height() - m_menu->height());
    m_menu->show();
    m_state = 1;
}

void QMusicSearch::handlePlayerMenu()
{
    setPlayerVisible(true);
}

void QMusicSearch::handlePlayallMenu()
{
    if (m_paths.isEmpty())
        return;
    connectMusicUtil();
    qDebug() << "[QMusicSearch::handlePlayallMenu] now:" << m_util->getPlayAll();
    m_state = 0;
    // The flag is toggled first, then playback starts at index 0 whichever way it went.
    m_util->setPlayAll(!m_util->getPlayAll());
    m_util->play(0);
}

void QMusicSearch::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        ui->page->previousPage();
        event->accept();
        return;
    case Qt::Key_PageDown:
        ui->page->nextPage();
        event->accept();
        return;
    // Back removes one layer at a time: with the player up (2) the first press hides it and sets
    // the state to 0, and the next one leaves the page.
    case Qt::Key_Back: {
        const int state = getMenuState();
        if (state == 2)
            setPlayerVisible(false);
        else if (state == 1)
            setMenuVisible(false);
        else
            backToMarkList();
        event->accept();
        return;
    }
    default:
        // The volume key goes on to the application window, as on the music
        // screen.
        QWidget::keyPressEvent(event);
        return;
    }
}
