/*
 * Lends the device's storage to a USB host through a kernel module and takes it back afterwards.
 * linkToPc asks the user and then runs QSettingDialogSync, whose constructor exports the storage
 * and whose takeBack ends the link, whether the host lets go, the cable is pulled, the wait runs
 * out or the dialog is destroyed. m_linked makes sure this happens once. The partitions are
 * unmounted before the module loads and mounted after it is removed, because device and host
 * writing to one file system would ruin it.
 */
#include "settings/qsettinglinkpc.h"
#include "ui_qsettingdialoginfo.h"

#include "device/vela.h"
#include "device/velaprocess.h"
#include "device/velaroot.h"
#include "power/velapowersaver.h"
#include "widgets/qsettingdialogconfirm.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimerEvent>

#include <unistd.h>

namespace {

const char DataPartition[] = "/dev/mmcblk0p2";
const char DataMountPoint[] = "/mnt/mmc0p2";
const char CardMountPoint[] = "/mnt/mmc1p1";

// The answer to the last question put by linkToPc; it says nothing about how the link went.
bool lastAnswer = false;

const char *boolText(bool on)
{
    return on ? "true" : "false";
}

// Nothing is done with the tool's result, so an rmmod that finds no module does not stop the steps
// after it.
void runLogged(const QString &program, const QStringList &arguments)
{
    qDebug("%s", qPrintable((QStringList(program) + arguments).join(QLatin1Char(' '))));
    VelaProcess::run(program, arguments, VelaProcess::systemToolLimit);
}

void flushFileSystems()
{
    ::sync();
}

// The wait for the host. On the simulated device VELA_USB_LINK_TIMEOUT
// (milliseconds) can lengthen it, so that a test driving the program from
// outside is not raced by it on a slow machine.
int linkTimeout()
{
    if (VelaRoot::active()) {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("VELA_USB_LINK_TIMEOUT", &ok);
        // An unset variable, text that is no number, zero and negative values all fall through to
        // the usual wait.
        if (ok && ms > 0)
            return ms;
    }
    return QSettingDialogSync::timeoutMs;
}

} // namespace

// Called without a null check on export, on take-back and on each USB change, so a replacement
// must be a real function.
void (*QSettingLinkPc::syncHook)() = flushFileSystems;
int QSettingDialogSync::timeoutMs = 5000;

bool QSettingLinkPc::getResult()
{
    qDebug("QSettingLinkPc::getResult");
    return lastAnswer;
}

bool QSettingLinkPc::linkToPc(QWidget *parent)
{
    qDebug("QSettingLinkPc::linkToPc");
    {
        // The inner block destroys the question before the sync dialog is built over the same
        // parent.
        QSettingDialogConfirm confirm(parent);
        confirm.initLinkPcDialog();
        confirm.exec();
        lastAnswer = confirm.isConfirmed();
    }
    if (!lastAnswer)
        return false;
    QSettingDialogSync sync(parent, Vela::mmcState());
    // Returns when the dialog is hidden, normally by takeBack. The result is not used: the caller
    // learns only that the user agreed.
    sync.exec();
    return lastAnswer;
}

// The module takes its list of partitions only when it loads, so any change means removing and
// loading it again. Without a card the list is file=/dev/mmcblk0p2; with one the card's device
// follows after a comma. A card reported on but without a device name is left out.
void QSettingLinkPc::linkPc(bool mmcOn)
{
    qDebug("link Pc state %s", boolText(mmcOn));
    runLogged(QStringLiteral("rmmod"), {QStringLiteral("g_file_storage.ko")});
    QString file = QStringLiteral("file=") + QLatin1String(DataPartition);
    if (mmcOn && !Vela::mmcDevice().isEmpty())
        file += QLatin1Char(',') + Vela::mmcDevice();
    runLogged(QStringLiteral("insmod"), {QStringLiteral("/sbin/g_file_storage.ko"), file, QStringLiteral("removable=1")});
    runLogged(QStringLiteral("/usr/local/sbin/s3c_udc_cmd"), {QStringLiteral("10"), QStringLiteral("0")});
}

QSettingDialogSync::QSettingDialogSync(QWidget *parent, bool mmcOn)
    : QDialog(parent, Qt::WindowFlags(15))
    , ui(new Ui::QSettingDialogInfo)
{
    qDebug("QSettingDialogSync::QSettingDialogSync(QWidget *parent, bool mmcOn) mmcOn %s", boolText(mmcOn));
    ui->setupUi(this);
    ui->icon->setPixmap(QPixmap(QStringLiteral(":/prompt/res/Prompt/icon_Prompt_Sync.png")));
    ui->info->setText(tr("Sync in progress"));
    adjustSize();
    // Stays raised for as long as the link lasts; takeBack sets it to 0.
    VelaPowerSaver::changeScreenBlockLevel(7);
    Vela *device = Vela::device();
    connect(device, &Vela::usbStateChanged, this, &QSettingDialogSync::handleUsbChanged);
    connect(device, &Vela::usbMountStateChanged, this, &QSettingDialogSync::handleUsbMountChanged);
    connect(device, &Vela::mmcChanged, this, &QSettingDialogSync::handleMmcChanged);
    // Ends the link if no host mounts the storage in time; handleUsbMountChanged stops it once one
    // does.
    m_timer.start(linkTimeout(), this);
    connect(device, &Vela::tiltStateChanged, this, &QSettingDialogSync::moveToCenter);
    moveToCenter();
    // Last, when the signals that end the link are already connected. From here on every way out
    // must pass through takeBack.
    exportStorage(mmcOn);
}

QSettingDialogSync::~QSettingDialogSync()
{
    // A link the dialog did not end (it was closed some other way) still
    // gives the storage back.
    if (m_linked)
        takeBack();
    delete ui;
}

QString QSettingDialogSync::text() const
{
    return ui->info->text();
}

// Nothing of the storage is in use here when the module hands it over:
// screens let their files go, the file systems are flushed and both
// partitions unmounted; a card that comes meanwhile is not mounted.
void QSettingDialogSync::exportStorage(bool mmcOn)
{
    Vela::runCommand(QStringLiteral("<ready.umount.all>"));
    QSettingLinkPc::syncHook();
    // With -l the partition leaves the directory tree at once even if a file on it is still open,
    // which is why the flush comes first.
    runLogged(QStringLiteral("umount"), {QStringLiteral("-l"), QLatin1String(DataMountPoint)});
    Vela::postCommand(QStringLiteral("<partitions.off.%1>").arg(QLatin1String(DataMountPoint)));
    runLogged(QStringLiteral("umount"), {QStringLiteral("-l"), QLatin1String(CardMountPoint)});
    Vela::postCommand(QStringLiteral("<partitions.off.%1>").arg(QLatin1String(CardMountPoint)));
    Vela::setStorageExported(true);
    m_linked = true;
    QSettingLinkPc::linkPc(mmcOn);
}

// Every end of the link: the module removed, the data partition mounted,
// the card mounted again when there is one, the partitions announced, the
// block level lowered and the dialog closed.
void QSettingDialogSync::takeBack()
{
    // Several events can report the same end, for instance the host's unmount and then the cable
    // being pulled. Only the first gets past this point, and the flag drops before the slow steps,
    // so a call arriving during them returns too.
    if (!m_linked)
        return;
    m_linked = false;
    m_timer.stop();
    // A card change from now on must not load the module again through handleMmcChanged.
    disconnect(Vela::device(), &Vela::mmcChanged, this, &QSettingDialogSync::handleMmcChanged);
    QSettingLinkPc::syncHook();
    runLogged(QStringLiteral("rmmod"), {QStringLiteral("g_file_storage")});
    // Cleared before <mmc.on>, since a card is not mounted while the storage counts as exported.
    Vela::setStorageExported(false);
    runLogged(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("vfat"), QStringLiteral("-o"),
                                        QStringLiteral("sync,noatime"), QLatin1String(DataPartition),
                                        QLatin1String(DataMountPoint)});
    Vela::postCommand(QStringLiteral("<partitions.on.%1>").arg(QLatin1String(DataMountPoint)));
    if (Vela::mmcState())
        Vela::runCommand(QStringLiteral("<mmc.on>"));
    if (!Vela::mmcDevice().isEmpty())
        Vela::postCommand(QStringLiteral("<partitions.on.%1>").arg(Vela::mmcDevice()));
    VelaPowerSaver::changeScreenBlockLevel(0);
    // Hides the dialog, and hideEvent then ends the loop in exec.
    accept();
}

// Runs its own event loop and gives back the dialog's result. The guard notices if the dialog is
// deleted while the loop runs; then no member may be touched, and Rejected is returned. Otherwise
// the modal attribute is put back as it was.
int QSettingDialogSync::exec()
{
    const bool wasShowModal = testAttribute(Qt::WA_ShowModal);
    setAttribute(Qt::WA_ShowModal, true);
    setResult(0);
    QPointer<QSettingDialogSync> guard(this);
    QEventLoop loop;
    m_loop = &loop;
    show();
    // If show() already led to a hide, the loop's exit was asked for before it started and would
    // be lost, so it is not entered at all.
    if (guard && isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return QDialog::Rejected;
    m_loop = nullptr;
    setAttribute(Qt::WA_ShowModal, wasShowModal);
    return result();
}

void QSettingDialogSync::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Any hide ends exec, not only accept(). Outside exec the pointer is null and there is nothing
    // to end.
    if (m_loop)
        m_loop->exit();
}

void QSettingDialogSync::handleUsbMountChanged(bool mounted)
{
    qDebug("QSettingDialogSync::handleUsbMountChanged state = %s", boolText(mounted));
    if (mounted) {
        // The host holds the storage (let go when the link began): no
        // time-out while it does.
        m_timer.stop();
        return;
    }
    takeBack();
}

void QSettingDialogSync::handleUsbChanged(bool attached)
{
    qDebug("QSettingDialogSync::handleUsbChanged state = %s ::sync()", boolText(attached));
    QSettingLinkPc::syncHook();
    // Attaching only flushes; the dialog goes on waiting for the host to mount or for the
    // time-out.
    if (!attached)
        takeBack();
}

void QSettingDialogSync::handleMmcChanged(bool on)
{
    qDebug("QSettingDialogSync::handleMmcChanged: %s", boolText(on));
    // The module is loaded again with or without the card's partition, but only while the link
    // stands.
    if (m_linked)
        QSettingLinkPc::linkPc(on);
}

void QSettingDialogSync::moveToCenter()
{
    qDebug("QSettingDialogSync::moveToCenter");
    // Also runs when the tilt changes. On a screen 600 wide, a dialog of 400 starts at 100.
    move((Vela::screenWidth() - width()) / 2, (Vela::screenHeight() - height()) / 2);
}

void QSettingDialogSync::timerEvent(QTimerEvent *event)
{
    // Other timers belong to QDialog; only the wait for the host may end the link.
    if (event->timerId() != m_timer.timerId()) {
        QDialog::timerEvent(event);
        return;
    }
    qDebug("QSettingDialogSync timer_power update");
    takeBack();
}

void QSettingDialogSync::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void QSettingDialogSync::keyPressEvent(QKeyEvent *event)
{
    // Keys stop here, Escape included; QDialog would take Escape as a reject and close the dialog
    // in the middle of the link.
    event->accept();
}
