/*
 * Offers three actions, each behind a confirmation: a firmware update from the memory card, a
 * restore of the default settings, and the same restore after formatting the data partition. A
 * chosen row reaches settingItemSelect, which either calls iMtdCall or goes through startRestore
 * and a 100 ms timer to restore. The choice between the two restores outlives that timer in
 * m_clearData. Clearing depends on the order unmount, mount-table check, format, mount; a
 * partition still listed ends the restore before the settings are touched.
 */
#include "settings/qsettingadvancedsetting.h"
#include "ui_qsettingadvancedsetting.h"

#include "device/vela.h"
#include "device/velanode.h"
#include "device/velaprocess.h"
#include "device/velaroot.h"
#include "services/qmusicutil.h"
#include "services/wifi/qsettingwifi.h"
#include "services/wifi/qsettingwifiapstorage.h"
#include "settings/qsettingchoicepage.h"
#include "widgets/qsettingdialogconfirm.h"
#include "widgets/qsettingdialoginfo.h"
#include "widgets/velaformmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListView>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char CardMountPoint[] = "/mnt/mmc1p1";
const char DataPartition[] = "/dev/mmcblk0p2";
const char DataMountPoint[] = "/mnt/mmc0p2";
const char NvramNode[] = "//dev//misc//astrel-nvram";

// The outcome of the tool is not handed back to the caller, which is why clearUserData judges
// umount by the mount table.
void runLogged(const QString &program, const QStringList &arguments)
{
    qDebug("%s", qPrintable((QStringList(program) + arguments).join(QLatin1Char(' '))));
    VelaProcess::run(program, arguments, VelaProcess::systemToolLimit);
}

// The default target of syncHook; sync() takes in every mounted file system, not just the data
// partition.
void flushFileSystems()
{
    ::sync();
}

// Whether the data partition is still in the mount table (also when the
// table cannot be read: then nothing proves it is free).
bool dataPartitionMounted()
{
    QFile mounts(VelaRoot::path(QStringLiteral("/proc/mounts")));
    if (!mounts.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("QSettingAdvancedSetting: the mount table cannot be read");
        return true;
    }
    // Line by line: the kernel's table tells no size.
    while (true) {
        // A blank line still carries its newline, so an empty result means the end of the table or
        // a read error, and a blank line does not end the loop early.
        const QByteArray line = mounts.readLine();
        if (line.isEmpty())
            break;
        // A line such as "/dev/mmcblk0p2 /mnt/mmc0p2 vfat rw 0 0" gives the device first and the
        // mount point second; with fewer than two fields there is nothing to compare.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        // Either match is enough: the partition may be mounted at another place, or another device
        // may sit on the data mount point.
        if (fields.at(0) == DataPartition || fields.at(1) == DataMountPoint)
            return true;
    }
    return false;
}

// Removes exactly "<data folder>/.info": a link there is removed, not what
// it names, and links inside are never followed.
void removeInfoFolder()
{
    // The canonical path is empty when the data folder does not exist. Without the return below,
    // the target would then become "/.info" at the root of the file system.
    const QString data = QFileInfo(Vela::dataPath()).canonicalFilePath();
    if (data.isEmpty())
        return;
    const QString target = data + QStringLiteral("/.info");
    const QFileInfo info(target);
    qDebug("remove %s", qPrintable(target));
    bool ok = true;
    // The link test comes first because isDir() follows links, so a link to a folder would
    // otherwise reach removeRecursively(). It also catches a dangling link, for which exists() is
    // false. A missing target passes both branches and leaves ok true.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        ok = QFile::remove(target);
    else if (info.isDir())
        ok = QDir(target).removeRecursively();
    if (!ok)
        qWarning("QSettingAdvancedSetting: %s not removed", qPrintable(target));
}

// The supplicant's configuration and the Wi-Fi key store.
void removeWifiSecrets()
{
    const QString conf = QDir(Vela::dataPath()).filePath(QStringLiteral("wpa-psk.conf"));
    for (const QString &file : {conf, QSettingWifiAPStorage::keyStorePath()}) {
        const QFileInfo info(file);
        // exists() is false for a dangling link, hence the second test. An absent file gives no
        // warning, and a failed removal does not keep the other file from being tried.
        if ((info.exists() || info.isSymLink()) && !QFile::remove(file))
            qWarning("QSettingAdvancedSetting: %s not removed", qPrintable(file));
    }
}

} // namespace

// iMtdCall and clearUserData call through this pointer without a null test, so a replacement has
// to be a real function.
void (*QSettingAdvancedSetting::syncHook)() = flushFileSystems;

int hasFirmwareUpdate()
{
    const QString folder = VelaRoot::path(QLatin1String(CardMountPoint)) + QStringLiteral("/atutil/upfw/");
    qDebug("mmc path: \"%s\"", qPrintable(folder));
    QDir dir(folder);
    // QDir matches name filters without regard to case unless told otherwise, so UPDATE.IMG counts
    // as well. A missing folder gives an empty list.
    const QStringList found = dir.entryList({QStringLiteral("*.img"), QStringLiteral("*.tar"), QStringLiteral("*.bin")},
                                            QDir::Files);
    qDebug("all count: %d", found.size());
    if (!found.isEmpty())
        return 1;
    for (const char *sub : {"lut", "touch", "tcon", "book"}) {
        const QFileInfo info(dir.filePath(QLatin1String(sub)));
        // A subfolder counts by its presence alone, even when empty; a plain file of the same name
        // does not.
        if (dir.exists() && info.isDir())
            return 1;
    }
    return 0;
}

// The result of the request is printed but not returned, so iMtdCall goes on to flush and reboot
// whether or not the node opened.
int requestNvramUpdate()
{
    VelaNode node(QLatin1String(NvramNode), O_RDWR);
    int ret = -1;
    if (node.isOpen()) {
        std::printf("open ok(fd = %d)\n", node.fd());
        ret = node.request(1, 0ul);
        std::printf("ioctl ret = %d\n", ret);
    } else {
        std::printf("open failed");
        std::printf("ioctl ret = %d\n", ret);
    }
    std::printf("Program Ends");
    // The last text has no newline and may still sit in the output buffer, so it is pushed out
    // before the caller reboots the device.
    std::fflush(stdout);
    return 0;
}

void iMtdCall()
{
    qDebug("iMtdCall begin");
    requestNvramUpdate();
    QSettingAdvancedSetting::syncHook();
    runLogged(QStringLiteral("reboot"), QStringList());
    qDebug("iMtdCall end");
}

QSettingAdvancedSetting::QSettingAdvancedSetting(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingAdvancedSetting)
{
    ui->setupUi(this);
    // No row is marked (-1), as the rows are actions and not stored values. settingItemSelect
    // switches on the row number, so the order here and the cases there must change together.
    QSettingChoice::setUp(this, ui->listView,
                          {tr("FW upgrade"), tr("Restore Defaults"), tr("Restore Defaults and clear user data")}, -1);
}

QSettingAdvancedSetting::~QSettingAdvancedSetting()
{
    delete ui;
}

QListView *QSettingAdvancedSetting::listView() const
{
    return ui->listView;
}

void QSettingAdvancedSetting::activateForm()
{
    // The context is named because tr() would look under this class and miss the text translated
    // for the settings menu.
    QSettingChoice::activate(this, QCoreApplication::translate("QSettingList", "Advanced Setting"));
}

void QSettingAdvancedSetting::popform()
{
    if (formManager())
        formManager()->popForm(this);
}

void QSettingAdvancedSetting::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        emit recoverTitle();
        // Deferred to the event loop, so this key handler has returned before the form manager
        // pops the page. The call is dropped if the page is destroyed first.
        QTimer::singleShot(0, this, &QSettingAdvancedSetting::popform);
        event->accept();
        return;
    }
    VelaForm::keyPressEvent(event);
}

void QSettingAdvancedSetting::showMessage(const QString &text)
{
    QSettingDialogInfo info(this);
    info.setWrongInfo(text);
    info.exec();
}

void QSettingAdvancedSetting::settingItemSelect(const QModelIndex &index)
{
    const int row = index.row();
    if (row < 0 || row > 2)
        return;
    bool confirmed = false;
    {
        // The inner block destroys the confirmation dialog before the chosen action starts; only
        // its answer is carried out.
        QSettingDialogConfirm confirm(this);
        switch (row) {
        case 0: confirm.initFirmwareDialog(); break;
        case 1: confirm.initRestoreDialog(); break;
        default: confirm.initClearDataDialog(); break;
        }
        confirm.exec();
        confirmed = confirm.isConfirmed();
    }
    if (!confirmed)
        return;

    switch (row) {
    case 0:
        // The folder is searched only with a card present. The same state picks the message: with
        // a card it says that no software was found, without one that no card is inserted.
        if (Vela::mmcState() && hasFirmwareUpdate()) {
            iMtdCall();
            emit recoverTitle();
            QTimer::singleShot(0, this, &QSettingAdvancedSetting::popform);
        } else {
            showMessage(Vela::mmcState() ? tr("There is no SW\nin your SD card")
                                         : tr("There is no SD\ncard inserted\nin your ebook"));
        }
        break;
    case 1:
        startRestore();
        break;
    case 2:
        // Set before startRestore because restore is called by a timer without arguments, and this
        // flag is what tells row 2 from row 1.
        m_clearData = true;
        qDebug("m_clearData: true");
        startRestore();
        break;
    }
}

void QSettingAdvancedSetting::startRestore()
{
    emit restoreBegin(tr("Please wait..."));
    // The delay returns control to the event loop, so a receiver of restoreBegin has the chance to
    // show its text before the long work starts.
    QTimer::singleShot(100, this, &QSettingAdvancedSetting::restore);
}

// Lets the data partition go, formats it and mounts it again, then removes
// the data folder's info files. False, with nothing formatted, when the
// partition is still mounted after the unmount.
bool QSettingAdvancedSetting::clearUserData()
{
    Vela::runCommand(QStringLiteral("<ready.umount.all>"));
    syncHook();
    runLogged(QStringLiteral("umount"), {QLatin1String(DataPartition)});
    // Formatting a mounted partition would overwrite structures the kernel is still using, so
    // mkdosfs is reached only when neither the device nor its mount point is listed any more.
    if (dataPartitionMounted()) {
        qWarning("QSettingAdvancedSetting: %s still mounted, not formatted", DataPartition);
        return false;
    }
    runLogged(QStringLiteral("mkdosfs"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-v"),
                                          QLatin1String(DataPartition)});
    // The type vfat matches the FAT32 file system just made. With sync, writes go to the storage
    // without waiting in memory; noatime avoids a write for each file read.
    runLogged(QStringLiteral("/bin/mount"), {QStringLiteral("-t"), QStringLiteral("vfat"), QStringLiteral("-o"),
                                             QStringLiteral("sync,noatime"), QLatin1String(DataPartition),
                                             QLatin1String(DataMountPoint)});
    removeInfoFolder();
    return true;
}

void QSettingAdvancedSetting::restore()
{
    // Music stops, also when paused: its file may lie on the partition.
    QMusicUtil *music = QMusicUtil::getInstance();
    // This has to precede clearUserData: a file held open on the partition would keep it busy and
    // make the unmount fail.
    if (music->getState() != 0)
        music->stop();

    // A plain restore skips clearUserData through the short-circuit. When clearing is refused, the
    // return leaves the Wi-Fi files and the settings as they were.
    if (m_clearData && !clearUserData()) {
        emit restoreFailed();
        showMessage(tr("The storage is in\nuse: nothing was\ncleared"));
        return;
    }

    QSettings *s = Vela::settings();
    // Read before resetSettings, since the replaced settings would no longer tell whether the user
    // had the radio on.
    if (s->value(QStringLiteral("setting/wifi/power_on"), false).toBool())
        QSettingWifi::radioOff();
    removeWifiSecrets();

    if (!Vela::resetSettings()) {
        qWarning("QSettingAdvancedSetting: the settings were not replaced");
        emit restoreFailed();
        return;
    }
    runLogged(QStringLiteral("/usr/local/sbin/udevice_info"), {QStringLiteral("fm"), QStringLiteral("@@1")});
    runLogged(QStringLiteral("sync"), QStringList());
}
