#ifndef VELASCREEN_H
#define VELASCREEN_H

#include "drivers/velaframebuffer.h"
#include "drivers/velapixels.h"

#include <QBasicTimer>
#include <QObject>
#include <QRegion>
#include <QtFbSupport/private/qfbscreen_p.h>

class VelaScreen;

// The debounce timer of the screen: collects changes and sends the panel
// update a few milliseconds after drawing stops.
class VelaScreenHelper : public QObject
{
public:
    explicit VelaScreenHelper(VelaScreen *screen);
    ~VelaScreenHelper() override;

    void scheduleUpdate();

    QBasicTimer updateTimer;
    VelaScreen *screen;
    int changeCount = 0;     // changes since the last panel update
    int lastInterval = -1;   // the interval the timer was last started with
    int starts = 0;          // how often the timer was (re)started

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void restart(int ms);
};

// The e-paper screen. Qt composes every top-level window into the screen
// image (logical orientation); each composed area is converted into the
// shadow, a copy of the panel memory in the panel's own format and
// orientation. A few milliseconds after the drawing stops, updatePanel
// compares the shadow with the panel memory pixel by pixel, copies what
// changed, chooses the update mode, widens the update when ghosting has
// built up, and asks the panel to refresh the changed rectangle.
class VelaScreen : public QFbScreen
{
public:
    explicit VelaScreen(int displayId);
    ~VelaScreen() override;

    // Connects to the display named by the display string (or
    // QWS_DISPLAY, or "vela") and sets up the screen image.
    bool initialize() override;

    // The framebuffer: open, geometry, shadow. False when the device is not
    // usable; the screen then shows nothing and the update interface
    // reports the device unavailable.
    bool connect(const QString &displaySpec);
    void disconnect();

    // A logical area the window system composed (or that other code wants
    // recomposed and sent, like the title bar's battery icon).
    void setDirty(const QRect &rect) override;

    bool isPanelBusy();
    // Processes the dirty area and sends it now.
    void updatePanel();
    int processPanel(uchar *shadow, uchar *framebuffer);
    // An update is on its way: drawn but not yet sent to the panel.
    bool isUpdatePending() const;

    // Composes what the windows flushed but the screen has not yet taken.
    void composeNow();
    // Takes a composed logical region of the screen image into the shadow
    // and the dirty region, and schedules the panel update.
    void takeComposed(const QRegion &logical);

    // Rotation: 0, 1 (a quarter turn), 2, 3 (three quarters).
    void setTransformation(int rotation);
    int transformation() const { return m_rotation; }
    // The panel's own size (device pixels).
    QSize deviceSize() const;
    bool isConnected() const { return m_fb.isOpen(); }

    VelaFramebuffer &framebuffer() { return m_fb; }
    const VelaPanelLayout &layout() const { return m_layout; }
    uchar *shadowBuffer() const { return m_shadow; }
    uchar *mappedFramebuffer() const { return m_mapped; }
    QImage &screenImage() { return mScreenImage; }

    // State of the update cycle, for the power layer and tests.
    QRegion dirtyRegion() const { return m_dirtyRegion; }
    int ghostCount() const { return m_ghostCount; }
    int lastUpdateMode() const { return m_lastUpdateMode; }
    VelaScreenHelper *helper() const { return m_helper; }

    // Window stacking: the newest window that takes focus is activated.
    void addWindow(QFbWindow *window) override;
    void removeWindow(QFbWindow *window) override;
    void raise(QFbWindow *window) override;
    void lower(QFbWindow *window) override;
    Flags flags() const override;

protected:
    QRegion doRedraw() override;

private:
    void markDirty(const QRegion &deviceRegion);
    void activateTopWindow(QFbWindow *shown);
    void applyGeometry();

    int m_displayId;
    QString m_displaySpec;
    VelaFramebuffer m_fb;
    VelaPanelLayout m_layout;
    uchar *m_shadow = nullptr;
    uchar *m_mapped = nullptr;
    QRegion m_dirtyRegion;
    int m_ghostCount = 0;
    int m_lastUpdateMode = -1;
    int m_rotation = 0;
    VelaScreenHelper *m_helper = nullptr;
};

// Creates the screen under the driver key "vela".
class VelaScreenDriverPlugin
{
public:
    static VelaScreenDriverPlugin *instance();
    QStringList keys() const;
    VelaScreen *create(const QString &key, int displayId) const;
};

// Panel requests of the e-paper framebuffer driver.
enum : unsigned long {
    VELA_PANEL_READY = 0xFF00,
    VELA_PANEL_UPDATE = 0xFF02,
    VELA_PANEL_POWER_OFF = 0xFF03,
    VELA_PANEL_COMMAND_0E = 0xFF0E,
    VELA_PANEL_INFO = 0xFFA0,   // + 0..3: temperature, EPD type, panel type, LUT version
    VELA_PANEL_PRE_DISPLAY = 0xFFD0,
};

// The update record of VELA_PANEL_UPDATE.
struct VelaPanelUpdate
{
    qint32 mode;
    qint32 x;
    qint32 y;
    qint32 width;
    qint32 height;
};

// Process-wide state of the driver (GUI thread only).
extern VelaScreen *screenInstance;   // the screen last constructed
extern VelaScreen *activeScreen;     // the connected screen
extern int activeScreenFd;           // its framebuffer descriptor, -1 when none
extern int oneShotUpdateMode;        // -2: none
extern int defaultUpdateMode;        // -2: automatic
extern int ghostControl;             // 1 on, 0 off
extern int mode3Pending;             // next update request goes out with mode 3

// Sleeps of the waiting entry points; tests replace it.
extern void (*velaScreenSleep)(int ms);

// The screen update interface. Every entry point acts on activeScreen.
int VelaScreen_SetUpdateMode(int mode, int once);
void VelaScreen_Refresh(int value);
void VelaScreen_Flush();
void VelaScreen_FlushWait();
void VelaScreen_Wait();
void VelaScreen_PowerOff();
void VelaScreen_GetInfo(int values[4]);
void VelaScreen_PreDisplay();
void VelaScreen_Command0E();

#endif
