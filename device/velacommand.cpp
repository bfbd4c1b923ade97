// The command bus: command tokens from the command fifo, the device keys and
// the rest of the program, executed in order on the GUI thread.
#include "device/vela.h"
#include "device/velaadc.h"
#include "device/velacommandstream.h"
#include "device/velaevent.h"
#include "device/velahelper.h"
#include "device/velahooks.h"
#include "device/velanode.h"
#include "device/velaprocess.h"
#include "device/velaroot.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char fifoDevicePath[] = "/tmp/mmi";
const mode_t fifoMode = 0660;        // owner and group only
const int fifoReadSize = 256;
const int opModeHoldOff = 110;       // ms of op mode held off after each token
const int sleepKeyLongPress = 2000;  // ms the sleep key is held for a deep sleep
const int powerCheckDelay = 3000;    // ms from a timed wake-up to its battery check
const char cardMountPoint[] = "/mnt/mmc1p1";
bool exportedToHost = false;  // the storage is handed to a USB host

// ---------------------------------------------------------------------------
// Tokens

// Partition names come from other processes as token text. Only a plain
// absolute path of ordinary name characters is let through, so that no
// receiver can be handed "..", blanks, quotes or shell characters.
bool isPartitionName(const QString &name)
{
    if (name.size() < 2 || name.size() > 64 || !name.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = name.mid(1).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        for (const QChar c : part) {
            const ushort u = c.unicode();
            const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                    || u == '_' || u == '-' || u == '.';
            if (!plain)
                return false;
        }
    }
    return true;
}

// Runs one command of the card sequence and returns its exit status (-1
// when it could not run or did not end normally).
int runLogged(const QString &program, const QStringList &arguments)
{
    qDebug("%s", qPrintable((QStringList(program) + arguments).join(QLatin1Char(' '))));
    // A hung program must not freeze the screen: it is killed (and logged)
    // at the limit, and counts as failed.
    const VelaProcess::Result r = VelaProcess::run(program, arguments, VelaProcess::systemToolLimit);
    return r.started && r.finished && !r.crashed ? r.exitCode : -1;
}

// "<mmc.on>": check the card nodes, drop a stale mount, then mount the first
// device that takes it. The last device tried is remembered.
void mountCard(VelaHelper *h)
{
    qDebug("mmc mount");
    runLogged(QStringLiteral("chksdnod.sh"), QStringList());
    static const char *const devices[] = {"/dev/mmcblk1p1", "/dev/mmcblk2p1", "/dev/mmcblk1", "/dev/mmcblk2"};
    if (exportedToHost) {
        // The USB host may write the card: it is reported, not mounted. The
        // first card node there names it for the host.
        qDebug("mmc kept unmounted: the storage is exported");
        for (const char *device : devices) {
            if (QFile::exists(VelaRoot::path(QLatin1String(device)))) {
                h->setMmcDevice(QLatin1String(device));
                break;
            }
        }
        if (h->mmcDevice().isEmpty())
            h->setMmcDevice(QLatin1String(devices[0]));
        return;
    }
    runLogged(QStringLiteral("umount"), {QStringLiteral("-l"), QLatin1String(cardMountPoint)});
    for (const char *device : devices) {
        const int status = runLogged(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("vfat"), QStringLiteral("-o"),
                                      QStringLiteral("sync,noatime"), QLatin1String(device),
                                      QLatin1String(cardMountPoint)});
        h->setMmcDevice(QLatin1String(device));
        qDebug("result = %d", status);
        if (status == 0)
            break;
    }
}

// "<charger.off>": level and usage read again, as the charger no longer
// holds the battery up.
void rereadBattery()
{
    VelaNode adc(QLatin1String(VelaAdc::node()), O_RDONLY);
    if (!adc.isOpen())
        return;
    qint32 battery[2] = {0, 0};
    qint32 usage = 0;
    if (adc.request(VelaAdc::BatteryLevel, battery, sizeof battery) < 0
        || adc.requestData(VelaAdc::BatteryUsage, &usage) < 0)
        return;
    Vela::updateBatteryLevel(battery[0]);
    Vela::setBatteryUsage(usage);
}

// The rotate tokens: the tilt follows unless the orientation setting pins
// the screen the other way, or the device is not in normal use.
void rotate(VelaHelper *h, int tilt, const char *pinnedAgainst)
{
    QSettings *s = Vela::settings();
    const QString orientation = s ? s->value(QStringLiteral("setting/orientation"), QStringLiteral("portrait")).toString()
                                  : QStringLiteral("portrait");
    if (VelaPowerHook::saverState() != 0)
        return;
    if (orientation == QLatin1String(pinnedAgainst))
        return;
    h->tilt = tilt;
    emit h->device.tiltStateChanged(tilt);
}

// "<sleep.leave>": a timed wake-up for the battery check waits for the
// check; any other wake-up is announced at once.
void wakeUp(VelaHelper *h)
{
    h->sleeping = false;
    const bool batteryAlarm = VelaPowerHook::checkPowerLow();
    if (batteryAlarm && inOpMode != 1) {
        checkPowerPending = true;
        qDebug("query time, check ADC value");
        h->timer_check_power.start(powerCheckDelay, &h->device);
        return;
    }
    qDebug("not query time wake up");
    if (inOpMode == 0)
        VelaPowerHook::disableRtcAlarm();
    h->refresh_count = 0;
    emit h->device.sleepStateChanged(false);
}

} // namespace

void Vela::setStorageExported(bool exported)
{
    exportedToHost = exported;
}

bool Vela::storageExported()
{
    return exportedToHost;
}

namespace {

// The texts the screens show now, one debug line each ("[texts] class#name:
// text", line breaks written as "\\n"), closed by "[texts] end": what a
// user reads on the panel, for checking the screens' language.
void logVisibleTexts()
{
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget *w : all) {
        // Hidden, covered, or a line too thin to show a letter (a rule
        // drawn by a label's frame).
        if (!w->isVisible() || w->visibleRegion().isEmpty() || w->height() < w->fontMetrics().height() / 2)
            continue;
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            text = e->text().isEmpty() ? e->placeholderText() : QString();
        if (text.trimmed().isEmpty())
            continue;
        qDebug("[texts] %s#%s: %s", w->metaObject()->className(), qPrintable(w->objectName()),
               qPrintable(text.replace(QLatin1Char('\n'), QLatin1String("\\n"))));
    }
    qDebug("[texts] end");
}

// One line of the widget list: the text with its line breaks written out.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

QString widgetName(const QObject *o)
{
    return QString::fromLatin1(o->metaObject()->className()) + QLatin1Char('#') + o->objectName();
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The text a widget shows of its own, empty when none.
QString ownText(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text().isEmpty() ? e->placeholderText() : e->text();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    return QString();
}

void logWidgetTree(QWidget *w)
{
    if (!w->isVisible())
        return;
    const QRegion shown = w->visibleRegion();
    if (shown.isEmpty())
        return;
    const QRect r(w->mapToGlobal(shown.boundingRect().topLeft()), shown.boundingRect().size());
    qDebug("[widgets] widget %s %s %d: %s", qPrintable(widgetName(w)), qPrintable(rectText(r)),
           w->isEnabled() ? 1 : 0, qPrintable(oneLine(ownText(w))));
    if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        QAbstractItemModel *model = view->model();
        QWidget *port = view->viewport();
        const QRect area = port->rect();
        const int rows = model ? model->rowCount(view->rootIndex()) : 0;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            const QRect cell = view->visualRect(index).intersected(area);
            if (cell.isEmpty())
                continue;
            const QRect g(port->mapToGlobal(cell.topLeft()), cell.size());
            const bool enabled = w->isEnabled() && (model->flags(index) & Qt::ItemIsEnabled);
            qDebug("[widgets] row %s %d %s %d: %s", qPrintable(widgetName(w)), row, qPrintable(rectText(g)),
                   enabled ? 1 : 0, qPrintable(oneLine(index.data(Qt::DisplayRole).toString())));
        }
    }
    const QObjectList children = w->children();
    for (QObject *o : children) {
        if (auto *child = qobject_cast<QWidget *>(o)) {
            if (!child->isWindow())
                logWidgetTree(child);
        }
    }
}

// "<debug.widgets>": what is on screen, for the tools that drive the
// program from outside (scripts/explore). One line each, in this order and
// form, which those tools rely on:
//   [widgets] begin
//   [widgets] screen W H ROTATION
//   [widgets] window CLASS#NAME X Y W H ACTIVE: TITLE
//   [widgets] widget CLASS#NAME X Y W H ENABLED: TEXT
//   [widgets] row CLASS#NAME ROW X Y W H ENABLED: TEXT
//   [widgets] end
// The "screen" line gives the logical screen's size and its quarter turns
// from the panel (0 to 3, as the pen's panel coordinates are turned to reach
// it). A "window" line starts each visible top-level window (ACTIVE 1 for the
// active one); its visible widgets follow, parents before children, each
// item view followed by its rows on screen (ROW the model row of column 0,
// TEXT its display text). X Y W H is the shown part in global coordinates;
// ENABLED and ACTIVE are 1 or 0; NAME (the object name) may be empty; TEXT
// is the widget's own text (label, button, line edit or its placeholder,
// combo box, group box title), empty when none, with "\" and line breaks
// written as "\\" and "\n".
void logVisibleWidgets()
{
    qDebug("[widgets] begin");
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->geometry().size() : QSize();
    qDebug("[widgets] screen %d %d %d", size.width(), size.height(), Vela::orientation());
    const QWidget *active = QApplication::activeWindow();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (!w->isVisible())
            continue;
        qDebug("[widgets] window %s %s %d: %s", qPrintable(widgetName(w)),
               qPrintable(rectText(w->frameGeometry())), w == active ? 1 : 0, qPrintable(oneLine(w->windowTitle())));
        logWidgetTree(w);
    }
    qDebug("[widgets] end");
}

void runToken(VelaHelper *h, const QString &token)
{
    Vela &d = h->device;
    auto is = [&token](const char *text) { return token == QLatin1String(text); };

    if (is("<mmc.on>")) {
        mountCard(h);
        qDebug("self->mmc_on = true");
        h->mmc_on = true;
        emit d.mmcChanged(true);
    } else if (is("<mmc.off>")) {
        qDebug("mmc umount");
        runLogged(QStringLiteral("umount"), {QStringLiteral("-l"), QLatin1String(cardMountPoint)});
        qDebug("self->mmc_on = false");
        h->mmc_on = false;
        emit d.mmcChanged(false);
    } else if (is("<handset.on>")) {
        h->handset_on = true;
        emit d.handsetStateChanged(true);
    } else if (is("<handset.off>")) {
        h->handset_on = false;
        emit d.handsetStateChanged(false);
    } else if (is("<opmode.on>")) {
        if (VelaPowerHook::updateOpModeAllowed())
            emit d.opmodeStateChanged(true);
    } else if (is("<opmode.off>")) {
        VelaPowerHook::updateOpModeAllowed();
        emit d.opmodeStateChanged(false);
    } else if (is("<battery.fail>")) {
        // The warning comes from the battery poll.
    } else if (is("<battery.ok>")) {
        h->battery_low = false;
        h->pollBatteryLevel();
    } else if (is("<battery.full>")) {
        qDebug("Battery full event");
    } else if (is("<charger.on>")) {
        h->charger_on = true;
        emit d.chargerStateChanged(true);
        isChargeFull = false;
    } else if (is("<charger.off>")) {
        h->charger_on = false;
        qDebug("charger.off,  isChargeFull = false;");
        isChargeFull = false;
        emit d.chargerStateChanged(false);
        rereadBattery();
    } else if (is("<usb.mount.on>")) {
        emit d.usbMountStateChanged(true);
    } else if (is("<usb.mount.off>")) {
        emit d.usbMountStateChanged(false);
    } else if (is("<usb.on>")) {
        if (!h->usb_on) {
            h->usb_on = true;
            emit d.usbStateChanged(true);
        }
    } else if (is("<usb.off>")) {
        if (h->usb_on) {
            h->usb_on = false;
            emit d.usbStateChanged(false);
        }
    } else if (is("<antenna.on>")) {
        h->antenna_on = true;
        emit d.antennaStateChanged(true);
    } else if (is("<antenna.off>")) {
        h->antenna_on = false;
        emit d.antennaStateChanged(false);
    } else if (is("<rotate.0>")) {
        rotate(h, 0, "landscape");
    } else if (is("<rotate.90>")) {
        rotate(h, 1, "portrait");
    } else if (is("<rotate.270>")) {
        rotate(h, 3, "portrait");
    } else if (is("<sleep.key.press>")) {
        h->timer_sleep_key.start(sleepKeyLongPress, &d);
    } else if (is("<sleep.key.release>")) {
        if (h->timer_sleep_key.isActive()) {
            h->timer_sleep_key.stop();
            sleepKeyPressed = true;
            Vela::postCommand(QStringLiteral("<sleep>"));
        }
    } else if (is("<sleep.enter>")) {
        h->sleeping = true;
        emit d.sleepStateChanged(true);
    } else if (is("<sleep.leave>")) {
        wakeUp(h);
    } else if (is("<sleep>")) {
        if (checkPowerPending) {
            checkPowerPending = false;
            h->timer_check_power.stop();
            emit d.sleepStateChanged(false);
        } else {
            emit d.sleepRequested(false);
        }
    } else if (is("<sleep.deep>")) {
        emit d.sleepRequested(true);
    } else if (is("<refresh>")) {
        Vela::refreshScreen();
    } else if (is("<quit>")) {
        QCoreApplication::quit();
    } else if (is("<debug.on>")) {
        velaSetMessageLevel(1);
    } else if (is("<debug.off>")) {
        velaSetMessageLevel(0);
    } else if (is("<debug.texts>")) {
        logVisibleTexts();
    } else if (is("<debug.widgets>")) {
        logVisibleWidgets();
    } else if (is("<debug.ping>")) {
        // Answered as soon as the bus gets to it: the program is not stuck.
        qDebug("[ping] pong");
    } else if (token.startsWith(QLatin1String("<debug.ping.")) && token.size() <= 48) {
        // "<debug.ping.TAG>" answers "[ping] TAG", so that a caller can
        // tell its answers apart.
        qDebug("[ping] %s", qPrintable(token.mid(12, token.size() - 13)));
    } else if (token.startsWith(QLatin1String("<debug.level."))) {
        // The one character after the prefix; -1 when it is not a digit.
        velaSetMessageLevel(token.at(13).digitValue());
    } else if (token.startsWith(QLatin1String("<partitions.on."))) {
        const QString name = token.mid(15, token.size() - 16);
        if (isPartitionName(name))
            emit d.removeableChanged(true, name);
        else
            qWarning("Vela: refused partition name in %s", qPrintable(token));
    } else if (token.startsWith(QLatin1String("<partitions.off."))) {
        const QString name = token.mid(16, token.size() - 17);
        if (isPartitionName(name))
            emit d.removeableChanged(false, name);
        else
            qWarning("Vela: refused partition name in %s", qPrintable(token));
    } else if (token.startsWith(QLatin1String("<ready.umount.all>"))) {
        emit d.readyUnmountAll();
    }
}

// ---------------------------------------------------------------------------
// The command fifo

bool isOurFifo(const struct stat &st)
{
    return S_ISFIFO(st.st_mode) && st.st_uid == ::geteuid();
}

// Opens the command fifo for reading without waiting for a writer. The fifo
// is made for owner and group only; whatever else is found at its path (a
// symbolic link, a file, someone else's fifo) is removed first, never
// followed. Returns the descriptor, or -1 with *err set.
int openCommandFifo(const QByteArray &path, int *err)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        struct stat st;
        if (::lstat(path.constData(), &st) == 0) {
            if (!isOurFifo(st)) {
                qWarning("Vela: replacing %s, it is not our command fifo", path.constData());
                if ((S_ISDIR(st.st_mode) ? ::rmdir(path.constData()) : ::unlink(path.constData())) != 0
                    && errno != ENOENT) {
                    *err = errno;
                    return -1;
                }
            }
        } else if (errno != ENOENT) {
            *err = errno;
            return -1;
        }
        if (::mkfifo(path.constData(), fifoMode) != 0 && errno != EEXIST) {
            *err = errno;
            return -1;
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENOENT)
                continue;   // swapped for a link, or removed, meanwhile: again
            *err = errno;
            return -1;
        }
        if (::fstat(fd, &st) != 0 || !isOurFifo(st)) {
            ::close(fd);
            continue;
        }
        if (::fchmod(fd, fifoMode) != 0)
            qWarning("Vela: cannot set the mode of %s: %s", path.constData(), std::strerror(errno));
        return fd;
    }
    *err = EEXIST;
    return -1;
}

// Removes the fifo when it is still ours.
void removeCommandFifo(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && isOurFifo(st))
        ::unlink(path.constData());
}

// Posts from the fifo thread. The singleton is this thread's owner and
// outlives it (its destructor stops the thread), so it is used directly
// rather than looked up while the program may be closing down.
void postFromFifo(VelaHelper *h, const QString &command)
{
    if (QCoreApplication::closingDown() || !QCoreApplication::instance())
        return;
    QCoreApplication::postEvent(&h->device, new VelaEvent(h->eventType, command));
}

} // namespace

// ---------------------------------------------------------------------------

QByteArray VelaCommandStream::feed(const char *data, int size)
{
    if (size > 0)
        m_pending.append(data, size);
    QByteArray complete;
    const int lastClose = m_pending.lastIndexOf('>');
    if (lastClose >= 0) {
        complete = m_pending.left(lastClose + 1);
        m_pending.remove(0, lastClose + 1);
    }
    // Only an opened token is worth keeping; text outside tokens is ignored.
    const int open = m_pending.indexOf('<');
    if (open < 0)
        m_pending.clear();
    else if (open > 0)
        m_pending.remove(0, open);
    if (m_pending.size() > MaxPending) {
        qWarning("Vela: command token longer than %d bytes dropped", int(MaxPending));
        m_pending.clear();
    }
    return complete;
}

void Vela::postCommand(const QString &command)
{
    if (QCoreApplication::closingDown() || !QCoreApplication::instance())
        return;
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return;
    QCoreApplication::postEvent(&h->device, new VelaEvent(h->eventType, command));
}

void Vela::runCommand(const QString &command)
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return;
    static const QRegularExpression tokenPattern(QStringLiteral("(<[^>]+>)"));
    QRegularExpressionMatchIterator it = tokenPattern.globalMatch(command);
    while (it.hasNext()) {
        const QString token = it.next().captured(1);
        qDebug("Vela Command: '%s'", qPrintable(token));
        runToken(h, token);
        VelaPowerHook::delayOpMode(opModeHoldOff);
    }
}

bool VelaHelper::filter(int, int keycode, int, bool isPress, bool)
{
    // Tokens of F19 to F21 run before the key would reach anyone; the others
    // queue behind the events already posted.
    auto post = [isPress](const char *press, const char *release) {
        const char *token = isPress ? press : release;
        if (token)
            Vela::postCommand(QLatin1String(token));
    };
    switch (keycode) {
    case Qt::Key_F19:
        if (isPress)
            Vela::runCommand(QStringLiteral("<refresh>"));
        // While the screen saver, sleep or power off is on, the key goes on
        // to the application.
        return VelaPowerHook::saverState() == 0;
    case Qt::Key_F20:
        Vela::runCommand(isPress ? QStringLiteral("<sleep.key.press>") : QStringLiteral("<sleep.key.release>"));
        return true;
    case Qt::Key_F21:
        if (!isPress)
            Vela::runCommand(QStringLiteral("<sleep.leave>"));
        return true;
    case Qt::Key_F22:
        post("<rotate.0>", nullptr);
        return true;
    case Qt::Key_F23:
        post("<rotate.90>", nullptr);
        return true;
    case Qt::Key_F24:
        post("<rotate.270>", nullptr);
        return true;
    case Qt::Key_F25:
        post("<battery.fail>", "<battery.ok>");
        return true;
    case Qt::Key_F26:
        post("<charger.off>", "<charger.on>");
        return true;
    case Qt::Key_F27:
        post("<usb.on>", "<usb.off>");
        return true;
    case Qt::Key_F28:
        post("<handset.on>", "<handset.off>");
        return true;
    case Qt::Key_F29:
        post("<mmc.on>", "<mmc.off>");
        return true;
    case Qt::Key_F30:
        post("<usb.mount.on>", "<usb.mount.off>");
        return true;
    case Qt::Key_F31:
        post("<battery.full>", nullptr);
        return true;
    default:
        return false;
    }
}

// The fifo thread: waits for writers of the command fifo and posts what
// they write to the GUI thread, until the program closes or the helper asks
// it to stop (stopFifoThread writes to stopPipe).
void VelaHelper::run()
{
    const QByteArray path = QFile::encodeName(VelaRoot::path(QLatin1String(fifoDevicePath)));
    const int stopFd = stopPipe[0];
    auto stopRequested = [this]() { return isInterruptionRequested() || QCoreApplication::closingDown(); };

    qDebug("Vela: create mmi command fifo");
    VelaCommandStream stream;
    char buffer[fifoReadSize];
    int fd = -1;
    while (!stopRequested()) {
        qDebug("Vela: wait for command fifo");
        int err = 0;
        // The next session's descriptor is opened before the last one is
        // closed: the fifo never has no reader, so a writer that comes in
        // between neither fails nor has its bytes dropped with the pipe.
        const int next = openCommandFifo(path, &err);
        if (fd >= 0)
            ::close(fd);
        fd = next;
        if (fd < 0) {
            if (err == EINTR) {
                qDebug("Vela: EINTR try again");
                struct pollfd pause = {stopFd, POLLIN, 0};
                ::poll(&pause, stopFd >= 0 ? 1 : 0, 1000);
                continue;
            }
            qDebug("Vela: open fifo err = %s", std::strerror(err));
            break;
        }

        // One writer session: read until every writer has closed.
        bool stop = false;
        bool opened = false;
        for (;;) {
            struct pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
            const nfds_t count = stopFd >= 0 ? 2 : 1;
            const int r = ::poll(fds, count, count == 2 ? -1 : 200);
            if (r < 0 && errno != EINTR)
                break;
            if ((count == 2 && fds[1].revents != 0) || isInterruptionRequested()) {
                stop = true;
                break;
            }
            if (r <= 0 || fds[0].revents == 0)
                continue;
            if (!opened) {
                qDebug("Vela: mmi command fifo opened");
                opened = true;
            }
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                qDebug("Vela: command len = %d", int(n));
                const QByteArray complete = stream.feed(buffer, int(n));
                if (complete.contains('<'))
                    postFromFifo(this, QString::fromUtf8(complete));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            break;   // every writer closed (end of file), or the read failed
        }
        stream.reset();
        if (stop)
            break;
    }
    if (fd >= 0)
        ::close(fd);
    removeCommandFifo(path);
}
