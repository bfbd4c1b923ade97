/*
 * Carries composed window pixels to the e-paper panel. A redraw converts the touched rectangles
 * into the shadow buffer, adds them to the dirty region and starts the helper's timer. When the
 * timer fires and the panel reports ready, updatePanel lets processPanel compare shadow and panel
 * memory, pick a mode and narrow the dirty region to one box, which is then requested. Start-up
 * order matters: connect supplies the layout from which applyGeometry derives the logical size.
 */
#include "drivers/velascreen.h"

#include "drivers/velapowerhooks.h"
#include "drivers/velawindowserver.h"

#include <QTimerEvent>
#include <QWindow>
#include <QtFbSupport/private/qfbwindow_p.h>
#include <qpa/qwindowsysteminterface.h>

#include <cstdlib>
#include <cstring>

VelaScreen *screenInstance = nullptr;
VelaScreen *activeScreen = nullptr;
int activeScreenFd = -1;
int oneShotUpdateMode = -2;
int defaultUpdateMode = -2;
int ghostControl = 1;
int mode3Pending = 0;

namespace {

// The panel of the device: used for the screen geometry while no
// framebuffer could be connected, so the program still runs.
const VelaPanelLayout fallbackLayout = {600, 800, 16, 1200};

// Without a physical size from the panel, the screen counts as 72 dots
// per inch, as the toolkit's framebuffer screen always did.
const int fallbackDpi = 72;

// The hook stays installed after the screen is destroyed; the null check then answers false.
bool screenUpdatePending()
{
    return screenInstance && screenInstance->isUpdatePending();
}

// Truncates: 1 pixel of 480000 gives 0. A zero whole gives 0 instead of dividing by it.
int percent(qint64 part, qint64 whole)
{
    return whole > 0 ? int(100 * part / whole) : 0;
}

// Windows that take the keyboard when shown, as the window server gave it
// to every shown window but pop-up menus, tool windows and tool tips.
bool takesFocus(const QWindow *w)
{
    switch (w->type()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::SplashScreen:
        break;
    default:
        return false;
    }
    if (w->flags() & Qt::WindowDoesNotAcceptFocus)
        return false;
    // A window without this dynamic property yields an invalid variant, which reads as false, so
    // it takes focus.
    return !w->property("_q_showWithoutActivating").toBool();
}

} // namespace

// --- VelaScreenHelper ------------------------------------------------------

VelaScreenHelper::VelaScreenHelper(VelaScreen *s)
    : screen(s)
{
}

VelaScreenHelper::~VelaScreenHelper()
{
    updateTimer.stop();
}

// Starting a running QBasicTimer replaces it, so each call begins the wait anew.
void VelaScreenHelper::restart(int ms)
{
    lastInterval = ms;
    ++starts;
    updateTimer.start(ms, Qt::PreciseTimer, this);
}

// In automatic mode, changes 1 to 5 each push the update to 10 ms after themselves. From the sixth
// on a running timer is left alone, so continuous drawing cannot postpone the update forever. With
// a default mode set, even the first change takes the immediate path.
void VelaScreenHelper::scheduleUpdate()
{
    ++changeCount;
    if (changeCount > 5 || defaultUpdateMode != -2) {
        if (!updateTimer.isActive())
            restart(0);
        return;
    }
    // After pen drawing the running debounce is not postponed.
    if (screen->lastUpdateMode() == 4 && updateTimer.isActive())
        return;
    restart(10);
}

void VelaScreenHelper::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != updateTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    event->accept();
    // The dirty region is kept while the panel is busy, and changes arriving meanwhile join it.
    // After mode 4 the panel is asked again at once, otherwise after 100 ms.
    if (screen->isPanelBusy()) {
        restart(screen->lastUpdateMode() == 4 ? 0 : 100);
        return;
    }
    // updatePanel stops the timer, which would otherwise keep repeating.
    screen->updatePanel();
}

// --- VelaScreen ------------------------------------------------------------

VelaScreen::VelaScreen(int displayId)
    : m_displayId(displayId)
    , m_layout(fallbackLayout)
{
    // The composed image is RGB16 whatever depth the panel has; velaConvertToPanel does the
    // reduction.
    mDepth = 16;
    mFormat = QImage::Format_RGB16;
    m_helper = new VelaScreenHelper(this);
    velaFillGreyLevelTable();
    screenInstance = this;
    velaScreenUpdatePending = screenUpdatePending;
}

VelaScreen::~VelaScreen()
{
    std::free(m_shadow);
    m_shadow = nullptr;
    // This pointer came from m_fb, so it is dropped and not freed.
    m_mapped = nullptr;
    delete m_helper;
    m_helper = nullptr;
    // Another screen may have taken over these globals; they are cleared only while they still
    // refer to this one.
    if (activeScreen == this) {
        activeScreen = nullptr;
        activeScreenFd = -1;
    }
    if (screenInstance == this)
        screenInstance = nullptr;
}

bool VelaScreen::initialize()
{
    QString spec = qEnvironmentVariable("QWS_DISPLAY");
    if (spec.isEmpty())
        spec = QStringLiteral("vela");
    // A failed connect does not stop start-up: initialize still returns true, and the fallback
    // layout supplies the geometry.
    connect(spec);
    applyGeometry();
    // The compositor sizes its screen image from mGeometry and mFormat, so both must be set by
    // now.
    initializeCompositor();
    return true;
}

bool VelaScreen::connect(const QString &displaySpec)
{
    m_displaySpec = displaySpec;
    const bool connected = m_fb.open(displaySpec);
    if (!connected)
        qWarning("VelaScreen: cannot use %s: %s", qPrintable(m_fb.device()), qPrintable(m_fb.errorText()));
    activeScreenFd = connected ? m_fb.fd() : -1;
    // Only a usable framebuffer makes the screen active: the update
    // interface reports the device unavailable otherwise.
    if (connected)
        activeScreen = this;
    else if (activeScreen == this)
        activeScreen = nullptr;
    m_layout = connected ? m_fb.layout() : fallbackLayout;

    QSizeF mm(m_fb.mmWidth(), m_fb.mmHeight());
    // One missing dimension replaces both. For 600 x 800 pixels at 72 dpi this gives about 211.7 x
    // 282.2 mm.
    if (mm.width() <= 0 || mm.height() <= 0)
        mm = QSizeF(m_layout.width * 25.4 / fallbackDpi, m_layout.height * 25.4 / fallbackDpi);
    const int mmWidth = qRound(mm.width());
    const int mmHeight = qRound(mm.height());
    qDebug("VelaScreen spec      = %s", qPrintable(displaySpec));
    qDebug("VelaScreen width     = %d", m_layout.width);
    qDebug("VelaScreen height    = %d", m_layout.height);
    qDebug("VelaScreen depth     = %d", connected ? m_layout.depth : 0);
    qDebug("VelaScreen grayscale = %d", m_fb.grayscale());
    qDebug("VelaScreen mmWidth   = %d", mmWidth);
    qDebug("VelaScreen mmHeight  = %d", mmHeight);
    // The 1e-9 keeps a quotient of 71.9999999999 from being truncated to 71.
    qDebug("VelaScreen DPI-X     = %d", int(m_layout.width / (mm.width() / 25.4) + 1e-9));
    qDebug("VelaScreen DPI-Y     = %d", int(m_layout.height / (mm.height() / 25.4) + 1e-9));
    qDebug("VelaScreen connected = %d", int(connected));
    mPhysicalSize = mm;

    if (connected) {
        // The shadow stands in for the panel memory; it starts as what the
        // panel shows.
        const size_t bytes = size_t(m_layout.bytes());
        // Frees the buffer of an earlier connect. If the allocation fails m_shadow stays null, and
        // takeComposed and updatePanel then skip their pixel work.
        std::free(m_shadow);
        m_shadow = static_cast<uchar *>(std::malloc(bytes));
        m_mapped = m_fb.data();
        if (m_shadow)
            std::memcpy(m_shadow, m_mapped, bytes);
    }
    return connected;
}

void VelaScreen::disconnect()
{
    // m_layout is left as it is, so deviceSize and the logical geometry keep their values after a
    // disconnect.
    m_mapped = nullptr;
    m_fb.close();
    activeScreenFd = -1;
    if (activeScreen == this)
        activeScreen = nullptr;
    qDebug("VelaScreen disconnected");
    m_dirtyRegion = QRegion();
    std::free(m_shadow);
    m_shadow = nullptr;
    m_ghostCount = 0;
}

QSize VelaScreen::deviceSize() const
{
    return m_layout.size();
}

void VelaScreen::applyGeometry()
{
    // Before the screen is announced to Qt: the fields are set directly.
    m_rotation = VelaWindowServer::transformation() & 3;
    // Quarter turns exchange the sides: a 600 x 800 panel at rotation 1 or 3 becomes a logical 800
    // x 600 screen.
    mGeometry = QRect(QPoint(0, 0), velaLogicalSize(m_layout.size(), m_rotation));
    if (m_rotation & 1)
        mPhysicalSize.transpose();
}

void VelaScreen::setTransformation(int rotation)
{
    // The mask brings every int into 0..3: 5 counts as 1, and -1 as 3.
    rotation &= 3;
    if (rotation == m_rotation)
        return;
    // Only a change between even and odd rotations swaps width and height. Going from 1 to 3 keeps
    // both sizes, so transposing the physical size then would be wrong.
    const bool turned = (rotation & 1) != (m_rotation & 1);
    m_rotation = rotation;
    const QSize logical = velaLogicalSize(m_layout.size(), m_rotation);
    if (turned)
        mPhysicalSize.transpose();
    if (mGeometry.size() != logical)
        setGeometry(QRect(QPoint(0, 0), logical));
    // Everything moves on the panel: compose the whole screen again.
    QFbScreen::setDirty(QRect(QPoint(0, 0), logical));
}

void VelaScreen::setDirty(const QRect &rect)
{
    // A rectangle wholly outside the screen ends here and schedules no redraw.
    const QRect r = rect.intersected(mGeometry);
    if (r.isEmpty())
        return;
    QFbScreen::setDirty(r);
}

QRegion VelaScreen::doRedraw()
{
    // The base class paints mScreenImage and returns the region it painted, so the conversion must
    // come after it.
    const QRegion touched = QFbScreen::doRedraw();
    takeComposed(touched);
    return touched;
}

void VelaScreen::takeComposed(const QRegion &logical)
{
    // Without a shadow there is nowhere to put panel pixels, so the region is dropped and no
    // update is scheduled.
    if (logical.isEmpty() || !m_shadow)
        return;
    // Regions change coordinates here: the input is in logical orientation, while m_dirtyRegion
    // holds device pixels.
    QRegion device;
    for (const QRect &r : logical)
        device += velaConvertToPanel(mScreenImage, r, m_rotation, m_layout, m_shadow);
    markDirty(device);
}

void VelaScreen::composeNow()
{
    // Qt normally composes from a posted event; callers that flush cannot wait for it.
    if (!mRepaintRegion.isEmpty())
        doRedraw();
}

void VelaScreen::markDirty(const QRegion &deviceRegion)
{
    const QRegion r = deviceRegion.intersected(m_layout.rect());
    if (r.isEmpty())
        return;
    m_dirtyRegion += r;
    m_helper->scheduleUpdate();
}

// Covers both waiting stages: mRepaintRegion holds areas not yet composed, and the running timer
// stands for composed areas not yet sent.
bool VelaScreen::isUpdatePending() const
{
    return m_helper->updateTimer.isActive() || !mRepaintRegion.isEmpty();
}

bool VelaScreen::isPanelBusy()
{
    if (m_fb.fd() < 0)
        return true;
    // Starting at 0 means that a request failing without writing an answer counts as busy, and the
    // caller asks again.
    unsigned char ready = 0;
    if (m_fb.request(VELA_PANEL_READY, &ready, 1) < 0)
        qDebug("VelaScreen::isPanelBusy error");
    return ready != 1;
}

// Sends the dirty region without asking whether the panel is ready; timerEvent makes that check
// beforehand. If there is nothing to process, the cycle is still closed and the last mode becomes
// 0.
void VelaScreen::updatePanel()
{
    int mode = 0;
    if (m_fb.fd() >= 0 && m_shadow && m_mapped && !m_dirtyRegion.isEmpty()) {
        // This call also replaces m_dirtyRegion with the box to send, so the bounding rectangle
        // below must be taken after it.
        mode = processPanel(m_shadow, m_mapped);
        if (mode != -1) {
            // An empty box grown by one pixel and clipped is the pixel at
            // (0, 0): an explicit mode always sends something.
            const QRect r = m_dirtyRegion.boundingRect().adjusted(-1, -1, 1, 1).intersected(m_layout.rect());
            int sent = mode;
            // Replaces the mode of one request only; the flag is cleared whether or not that
            // request succeeds.
            if (mode3Pending == 1) {
                sent = 3;
                mode3Pending = 0;
            }
            qDebug("VelaScreen::updatePanel (x=%d, y=%d, w=%d, h=%d, mode=%d)", r.x(), r.y(), r.width(),
                   r.height(), sent);
            // The panel receives 12, but m_lastUpdateMode records 4, the value that scheduleUpdate
            // and timerEvent test for.
            if (mode == 4)
                sent = 12;
            VelaPanelUpdate record = {sent, r.x(), r.y(), r.width(), r.height()};
            if (m_fb.request(VELA_PANEL_UPDATE, &record, sizeof record) < 0)
                qDebug("VelaScreen::updatePanel error");
            m_fb.writePicture();
        }
    }
    // Reached on every path, so the timer stops and the next change starts counting from one even
    // when nothing was sent.
    m_helper->updateTimer.stop();
    m_helper->changeCount = 0;
    m_dirtyRegion = QRegion();
    m_lastUpdateMode = mode;
    if (velaOpModeRearm)
        velaOpModeRearm(0);
}

// Copies the dirty pixels into panel memory, settles the mode and leaves the rectangle to send in
// m_dirtyRegion. Returns -1 when automatic mode found no change and no ghost refresh was due.
int VelaScreen::processPanel(uchar *shadow, uchar *framebuffer)
{
    int mode;
    // The one-shot mode is used up here even if the scan then finds nothing changed.
    if (oneShotUpdateMode != -2) {
        mode = oneShotUpdateMode;
        oneShotUpdateMode = -2;
    } else {
        mode = defaultUpdateMode;
    }

    const QRect screen = m_layout.rect();
    const qint64 screenArea = m_layout.area();
    // The scan needs the dirty region as collected; it is overwritten with the resulting box at
    // the end.
    const VelaPanelScan scan = velaScanPanel(m_layout, shadow, framebuffer, m_dirtyRegion, mode != -3);
    QRect box = scan.changedBox;

    // Automatic choice, for a panel of 480000 pixels: a changed box under 320000 gets mode 1. A
    // larger one, say 600 x 600 = 360000, gets mode 1 if at least 120000 scanned pixels are white,
    // otherwise mode 0.
    if (mode == -2) {
        const qint64 boxArea = box.isEmpty() ? 0 : qint64(box.width()) * box.height();
        qDebug("VelaScreen::processPanel (dirty=%d, mods=%d, blank=%d, bpp=%d)", percent(boxArea, screenArea),
               percent(scan.changed, scan.dirtyArea), percent(scan.white, scan.dirtyArea), scan.greyDepth);
        if (scan.changed == 0)
            mode = -1;
        else if (3 * boxArea < 2 * screenArea)
            mode = 1;
        else if (3 * scan.white >= boxArea)
            mode = 1;
        else
            mode = 0;
    } else if (mode == -3) {
        // Without comparison there is no changed box, so everything dirty is sent.
        box = m_dirtyRegion.boundingRect().intersected(screen);
        mode = 0;
    }

    ++m_ghostCount;
    // A full-screen mode 0 update resets the count. Otherwise the 15th pass since the last reset
    // is forced to a full mode 0, even if nothing changed. From the 12th on, more than a quarter
    // of the panel changing, over 120000 of 480000 pixels, is enough unless the mode is already 0.
    // Mode 4 passes are counted but never forced.
    if (ghostControl == 1) {
        if (mode == 0 && box == screen) {
            m_ghostCount = 0;
        } else if (mode != 4
                   && (m_ghostCount >= 15 || (mode != 0 && m_ghostCount >= 12 && 4 * scan.changed > screenArea))) {
            box = screen;
            mode = 0;
            m_ghostCount = 0;
            qDebug("VelaScreen::processPanel (weak, force using mode 0)");
        }
    }
    m_dirtyRegion = box.isEmpty() ? QRegion() : QRegion(box);
    return mode;
}

// --- window stacking -------------------------------------------------------

void VelaScreen::activateTopWindow(QFbWindow *shown)
{
    // The stack runs from the topmost window down, so the first match wins. The window being shown
    // qualifies even if it does not report itself visible yet. Without a match the activation
    // stays as it was.
    for (QFbWindow *fbw : qAsConst(mWindowStack)) {
        QWindow *w = fbw->window();
        if ((fbw == shown || w->isVisible()) && takesFocus(w)) {
            QWindowSystemInterface::handleWindowActivated(w);
            return;
        }
    }
}

void VelaScreen::addWindow(QFbWindow *window)
{
    // The base class must change the stack first, because activateTopWindow chooses from the new
    // order.
    QFbScreen::addWindow(window);
    activateTopWindow(window);
}

void VelaScreen::removeWindow(QFbWindow *window)
{
    // Once off the stack, the removed window can no longer be chosen.
    QFbScreen::removeWindow(window);
    activateTopWindow(nullptr);
}

void VelaScreen::raise(QFbWindow *window)
{
    QFbScreen::raise(window);
    activateTopWindow(nullptr);
}

void VelaScreen::lower(QFbWindow *window)
{
    QFbScreen::lower(window);
    activateTopWindow(nullptr);
}

QFbScreen::Flags VelaScreen::flags() const
{
    // Windows keep the size they ask for, as under the window server.
    return DontForceFirstWindowToFullScreen;
}

// --- VelaScreenDriverPlugin ------------------------------------------------

VelaScreenDriverPlugin *VelaScreenDriverPlugin::instance()
{
    static VelaScreenDriverPlugin plugin;
    return &plugin;
}

QStringList VelaScreenDriverPlugin::keys() const
{
    return {QStringLiteral("vela")};
}

VelaScreen *VelaScreenDriverPlugin::create(const QString &key, int displayId) const
{
    // The key matches in any letter case; other keys give null. The caller receives the new
    // screen.
    if (key.toLower() == QLatin1String("vela"))
        return new VelaScreen(displayId);
    return nullptr;
}
