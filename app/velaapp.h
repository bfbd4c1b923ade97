/*
 * Declares the window that hosts every form and takes in device events. Forms reach it through the
 * VelaFormManager interface, whose push, pop, title and openUrl calls it overrides. Device changes
 * come in through the handle slots, while delayed work runs on basic timers that report to
 * timerEvent. Reloads share a dialog, a timer, a kind and a generation number, so code that
 * touches one of these has to keep the others in step.
 */
#ifndef VELAAPP_H
#define VELAAPP_H

#include "library/bookinfo.h"
#include "widgets/velaformmanager.h"

#include <QBasicTimer>
#include <QPointer>

// The screens are only pointed to here, so forward declarations are enough. Code that calls into a
// screen through an accessor has to include that screen's own header.
class QStackedWidget;
class QMusicBrowser;
class QImageBrowser;
class QMusicVolume;
class QSettingWifiList;
class VelaConfirmDialog;
class VelaHome;
class VelaListBrowser;
class VelaPowerManager;
class VelaPowerSaver;
class VelaReader;
class VelaRefreshDialog;
class VelaSearchFile;
namespace Ui { class VelaApp; }

// The main window: title bar, form stack, bottom menu bar, the long-lived
// screens, and the handling of device events.
class VelaApp : public VelaFormManager
{
    Q_OBJECT

public:
    explicit VelaApp(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VelaApp() override;

    using VelaFormManager::openUrl;
    QWidget *menuBar() override;
    VelaTitleBar *titleBar() override;
    // Forms call these through a VelaFormManager pointer and need not know this class, so the
    // signatures have to stay those of the base class.
    void pushForm(VelaForm *form) override;
    void popForm(VelaForm *form) override;
    void clearForms() override;
    virtual void showForm(VelaForm *form);

    // The screens the window keeps, for its users and tests.
    VelaHome *homeForm() const { return m_home; }
    // A plain look at the member: it is null until the screen has been made, and the caller does
    // not take ownership.
    VelaReader *reader() const { return m_reader; }
    VelaListBrowser *library() const { return m_library; }
    QMusicBrowser *musicBrowser() const { return m_music; }
    QImageBrowser *imageBrowser() const { return m_images; }
    VelaSearchFile *searchFile() const { return m_searchFile; }
    QMusicVolume *volume() const { return m_volume; }
    QStackedWidget *stack() const { return m_stack; }
    VelaPowerSaver *powerSaver() const { return m_powerSaver; }
    VelaRefreshDialog *reloadDialog() const { return m_reloadDialog; }
    VelaForm *topForm() const;
    int batteryWarningCount() const { return m_batteryWarnings; }
    bool powerOffTimerActive() const { return m_powerOffTimer.isActive(); }
    // The length the running power-off countdown was started with, 0 when
    // none runs.
    int powerOffDelay() const { return m_powerOffTimer.isActive() ? m_powerOffDelay : 0; }

    // The wait before the power-off sequence after a battery warning; tests
    // shorten it.
    static void setPowerOffDelays(int firstMs, int finalMs);

signals:
    void popupForm();
    void powerButtonPress();
    void closeWifiList();

public slots:
    void updateTitleIcon(const QString &name) override;
    // VelaHome calls this when it becomes active, so the title follows the form on show.
    void updateTitle(const QString &title) override;
    // Declaring this overload hides the others of the same name in the base class, which is why
    // the public section has a using-declaration. VelaHome connects to it by its text signature,
    // openUrl(QString,QString); a changed parameter list would still compile there and fail only
    // at run time.
    void openUrl(const QString &url, const QString &bookmark) override;
    void home() override;
    virtual void wakeup();
    virtual void enterSleep(bool deep);
    void showVolumeSetup();
    void reloadModel();
    void reloadListModel();
    void reloadImageModel();
    void reloadAudioModel();
    void finishReload();
    void restoreFinished();
    void updateHomeScreen();
    void checkMMC();
    virtual void handleCommand(int cmd, const QString &url);
    void tabChange(int cmd);
    virtual void handleLocaleChange();
    virtual void handleSettingsReseted();
    virtual void handleMenu(int cmd);
    virtual void handleBatteryWarning();
    virtual void handleChargeChanged(bool state);
    virtual void handleMmcChanged(bool state);
    virtual void handleUsbStateChanged(bool state);
    virtual void handleUsbMountStateChanged(bool state);
    virtual void handleSleptLeave(bool state);
    virtual void screenRotated(int rot);
    void updateList();
    void updateImage();
    void updateAudio();
    void reHandleMmcChanged();
    void reHandleUpdateList();
    void reHandleUpdateImage();
    void reHandleUpdateAudio();
    void usbRemoved();
    void wifiConnectSuccess();
    void showRestoreDialog(QString text);
    void closeWifi();
    void adjustConfirmDialog(int rot);
    void RefreshAllDisk();

protected:
    // Virtual, but a call made from this class's constructor or destructor runs this class's
    // version, not a subclass's override.
    virtual void init();
    virtual void deinit();
    // QBasicTimer has no signal: the four timers below all report here and are told apart by the
    // event's timer id. A new timer needs its own branch.
    void timerEvent(QTimerEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void raiseForm(VelaForm *form);
    void leaveForm(VelaForm *form);
    void disposeForm(VelaForm *form);
    void pushWifiList();
    bool confirmExitBrowser();
    void showReloadDialog(const QString &text, int kind);
    void queueFinishReload();
    void updateRequest(const char *name, const QString &text, int kind, const char *retrySlot);
    void firstRunSetup();
    void endBootProgress();

    // The type is incomplete in this header, so the code that deletes it has to be where the
    // generated class is known.
    Ui::VelaApp *ui = nullptr;
    QWidget *m_body = nullptr;
    QStackedWidget *m_stack = nullptr;
    VelaHome *m_home = nullptr;
    VelaReader *m_reader = nullptr;
    VelaPowerSaver *m_powerSaver = nullptr;
    QMusicVolume *m_volume = nullptr;
    QMusicBrowser *m_music = nullptr;
    QImageBrowser *m_images = nullptr;
    VelaListBrowser *m_library = nullptr;
    // Turns null by itself when the list is destroyed, unlike the raw pointers around it, so test
    // it before each use.
    QPointer<QSettingWifiList> m_wifiList;
    VelaSearchFile *m_searchFile = nullptr;
    // A basic timer fires again and again until stop() is called, and it counts as active all that
    // time, which powerOffTimerActive() reports.
    QBasicTimer m_powerOffTimer;
    // Kept because a QBasicTimer cannot tell its interval. The value may be out of date once the
    // timer stops, so read it through powerOffDelay(), which then gives 0.
    int m_powerOffDelay = 0;
    QBasicTimer m_usbLinkTimer;
    QBasicTimer m_firstRunTimer;
    VelaRefreshDialog *m_reloadDialog = nullptr;
    QBasicTimer m_reloadTimer;   // starts the scan of the waiting reload
    int m_reloadKind = -1;
    int m_reloadGeneration = 0;  // a reload that took over makes older ends void
    VelaRefreshDialog *m_restoreDialog = nullptr;
    VelaPowerManager *m_powerManager = nullptr;
    int m_batteryWarnings = 0;
    bool m_retryPending = false;
    bool m_cardState = false;
    bool m_usbAnswer = false;
    int m_firstRunTick = 0;
    VelaConfirmDialog *m_confirmDialog = nullptr;
    bool m_tiltConnected = false;
};

#endif
