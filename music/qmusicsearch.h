/*
 * Declares a page of search hits that sits between the playback service and an optional player
 * pop-up. Slots take in the service's play and stop reports, and the signals infoUpdated and
 * iconUpdate(bool) pass the outcome on to the player. The player comes from the caller and may be
 * null; the models and the service are shared instances that this class does not delete.
 */
#ifndef QMUSICSEARCH_H
#define QMUSICSEARCH_H

#include "widgets/velaform.h"

#include <QModelIndex>
#include <QSize>
#include <QStringList>

class QMusicDelegate;
class QMusicMenu;
class QMusicModel;
class QMusicPlayer;
class QMusicUtil;
class VelaViewPager;
namespace Ui { class QMusicSearch; }

// "Search results": the library songs whose name holds a keyword, eight a
// page (the whole rows the list shows when it is lower, the panel turned).
// A tap plays the song and returns to the music screen.
class QMusicSearch : public VelaForm
{
    Q_OBJECT

public:
    QMusicSearch(const QString &keyword, QMusicPlayer *player, QWidget *parent = nullptr);
    ~QMusicSearch() override;

    int getMenuState() const;
    void setPlayerVisible(bool on);
    void setMenuVisible(bool on);
    void connectMusicUtil();
    void disconnectMusicUtil();
    void activateForm() override;
    void deactivateForm() override;
    // The number of hits found at construction; it is not counted again later.
    int resultCount() const { return m_count; }
    int topRow() const;
    int rowsPerPage() const;

signals:
    void musicSelected(const QString &url);
    void PlayerOn();
    void PlayerOff();
    void signalMute();
    void infoUpdated(const QString &str);
    // True when a song starts, false when it stops.
    void iconUpdate(bool on);
    void volUpPress();
    void volDownPress();
    void volOffPress();
    void shuffleChanged();
    void repeatChanged();
    void playallChanged();

public slots:
    void stopUpdate();
    void handleSelected(const QModelIndex &index);
    void handleMmcChanged(bool inserted);
    void handleUsbStateChanged(bool inserted);
    void backToMarkList();
    void handlePlayallMenu();
    void handlePlayerMenu();
    void nextPage();
    void prePage();
    void showInfo();
    void handleClosePlayer();
    void playerRequest();
    // Both arguments are library rows, not result rows.
    void iconUpdate(int last, int now);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void mark(int row, bool on);
    int searchRowOf(int libraryRow) const;

    Ui::QMusicSearch *ui;
    int m_count = 0;
    VelaViewPager *m_pager;
    // 0 with no pop-up, 1 with the menu, 2 with the player.
    int m_state = 0;
    QMusicModel *m_library;
    QMusicModel *m_results;
    QSize m_gridSize;
    bool m_connected = false;
    QStringList m_paths;
    QMusicMenu *m_menu;
    QMusicPlayer *m_player;
    QMusicUtil *m_util;
    QMusicDelegate *m_delegate;
};

#endif
