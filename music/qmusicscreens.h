#ifndef QMUSICSCREENS_H
#define QMUSICSCREENS_H

#include "widgets/velaform.h"
#include "music/qmusicmodel.h"
#include "music/qmusicvolume.h"
#include "services/qmusicutil.h"

#include <QPointer>
#include <QStringList>

class QMusicList;
class QMusicMenu;
class QMusicPlayer;
class QMusicPlayerUtil;
class QMusicSortWidget;
class VelaSearch;
namespace Ui {
class QMusicBrowser;
class QMusicNavigation;
}

// The music screen: the library as a paged list with the sort caption and
// the page bar, the player pop-up on the bottom edge, the options menu, the
// sort pop-up and the search. It keeps the playback service's play list
// equal to the list's order and stops the music for sleep, card removal
// and USB export.
class QMusicBrowser : public VelaForm
{
    Q_OBJECT

public:
    explicit QMusicBrowser(QWidget *parent = nullptr);
    ~QMusicBrowser() override;

    void setFromFileManager(bool on) { m_fromFileManager = on; }
    bool fromFileManager() const { return m_fromFileManager; }
    static void initAudioSettings();
    void connectMusicUtil();
    void disconnectMusicUtil();
    void showSearch();
    bool isMenuVisible() const;
    void activateForm() override;
    void deactivateForm() override;

    QMusicList *list() const;
    QMusicPlayer *player() const { return m_player; }
    QMusicMenu *menu() const { return m_menu; }
    QMusicSortWidget *sortWidget() const { return m_sort; }
    QString sortText() const;
    bool isListConnected() const { return listConnected; }

signals:
    void PageUpPressed();
    void PageDownPressed();
    void PlayerOn();
    void PlayerOff();
    void signalStop();
    void signalMute();
    void signalListUpdate();
    void signalPlayerUpdate();
    void volumeShown();
    void volumeOut();
    void volumeIncreased();
    void volumeDecreased();
    void tabChanged(int);

public slots:
    void setMenuVisible(bool on = true);
    void setPlayerVisible(bool on = true);
    void setVolumeVisible();
    void handleMmcChanged(bool inserted);
    void handleUsbMountStateChanged(bool mounted);
    void handleMute();
    void handleModelUpdate();
    void handleListClick(int row);
    void handleSleepMode(bool on);
    void showInfo();
    int openUrl(QString url);

protected slots:
    void handlePlayerMenu();
    void handlePlayallMenu();
    void showSortWidget();
    void volumeAdjUp();
    void volumeAdjDown();
    void volumeMute();

private slots:
    void setSortText(const QString &str);
    void confirmSearch(const QString &keyword);
    void cancelSearch();
    void setPlayingPage(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void stopAndClear();

    bool menuKey = true;
    Ui::QMusicBrowser *ui;
    Ui::QMusicNavigation *nav;
    QMusicMenu *m_menu = nullptr;
    QMusicPlayer *m_player = nullptr;
    QMusicUtil *musicUtil = nullptr;
    QMusicSortWidget *m_sort = nullptr;
    QMusicPlayerUtil *playerUtil = nullptr;
    QPointer<VelaSearch> keywordDialog;
    bool listConnected = false;
    QStringList playList;
    bool m_fromFileManager = false;
};

#endif
