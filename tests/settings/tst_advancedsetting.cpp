// The advanced page: firmware detection and the update request, and both
// factory restores with their programs, the data partition and the files
// they remove.
#include "device/vela.h"
#include "services/qmusicutil.h"
#include "services/wifi/qsettingwifi.h"
#include "services/wifi/qsettingwifiapstorage.h"
#include "settings/qsettingadvancedsetting.h"
#include "settingsfixture.h"
#include "widgets/qsettingdialogconfirm.h"
#include "widgets/qsettingdialoginfo.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListView>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringListModel>
#include <QtTest>

namespace {

// First words of the log lines that programs() keeps. "SYNC" is written by the hook set in
// initTestCase(), while "sync" is the program. amixer and chksdnod.sh are installed as programs
// too but not listed here, so their runs cannot disturb the comparisons.
const QStringList Watched = {"umount", "mkdosfs", "mount", "rmmod", "s3c_wifi_cmd", "udevice_info", "sync",
                             "reboot", "SYNC"};

} // namespace

// Each case selects a row of a page and then compares signals, the program log and the files below
// the fake root. The root, the settings and the music object outlive a single case, so init() and
// cleanup() put back what the next case relies on.
class TestAdvancedSetting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rows();
    void detection_data();
    void detection();
    void firmwareUpdate();
    void firmwareMessages_data();
    void firmwareMessages();
    void answeredNo_data();
    void answeredNo();
    void restore_data();
    void restore();
    void partitionStillMounted();
    void infoLinks_data();
    void infoLinks();
    void formatsTheImage();

private:
    // The watched programs run since init, in order ("SYNC" for a flush).
    QStringList programs() const;
    void select(QSettingAdvancedSetting &page, int row);
    void setCard(bool on);
    QString dataPath() const { return kit.root.host("/home/data"); }

    KitRoot kit;
    // The exact bytes of the default settings file; restore() expects the live settings file to
    // equal them afterwards.
    QByteArray m_template;
};

void TestAdvancedSetting::initTestCase()
{
    // Both hooks get empty functions before any page exists and keep them for the whole run.
    QSettingWifi::waitHook = [](int) {};
    QMusicUtil::environment().pauseAfterMixer = [] {};
    // Writing the file also creates the folder. The comparison below needs it, because
    // canonicalFilePath() gives an empty string for a missing path and two empty strings would
    // compare equal.
    QVERIFY(kit.root.writeFile("/home/data/.keep", QByteArray()));
    QCOMPARE(QFileInfo(Vela::dataPath()).canonicalFilePath(), QFileInfo(dataPath()).canonicalFilePath());
    m_template = "[setting]\nlanguage=en\ninitial=true\n";
    // The template carries the base name of the test program, as does the settings file that
    // restore() reads back, so both names follow the executable if it is renamed.
    QVERIFY(kit.root.writeFile("/etc/" + QFileInfo(QCoreApplication::applicationFilePath()).baseName()
                                   + ".default.ini",
                               m_template));
    const QString log = kit.root.host("/var/log/programs.log");
    // Appends to the log the programs write to, so the place of a flush among the program runs can
    // be compared. The function captures nothing and looks up the root in the environment at each
    // call.
    QSettingAdvancedSetting::syncHook = [] {
        QFile f(QString::fromLocal8Bit(qgetenv("VELA_ROOT")) + "/var/log/programs.log");
        if (f.open(QIODevice::Append))
            f.write("SYNC\n");
    };
    Q_UNUSED(log)
    for (const char *p : {"/bin/mount", "/sbin/mkdosfs", "/sbin/rmmod", "/sbin/reboot", "/bin/sync",
                          "/usr/local/sbin/s3c_wifi_cmd", "/usr/local/sbin/udevice_info", "/usr/bin/amixer",
                          "/usr/local/bin/chksdnod.sh"})
        QVERIFY(kit.root.addProgram(p));
}

void TestAdvancedSetting::init()
{
    QSettings *s = Vela::settings();
    // Tells whether the user's settings survived: the cases that must change nothing expect to
    // read "user" again.
    s->setValue(QStringLiteral("setting/marker"), QStringLiteral("user"));
    // umount takes the partition out of the mount table.
    QVERIFY(kit.root.writeFile("/proc/mounts", "/dev/mmcblk0p2 /mnt/mmc0p2 vfat rw 0 0\n"));
    // The script drops the table line that starts with its first argument and a space: "umount
    // /dev/mmcblk0p2" empties the table written above. It goes through a ".new" file because
    // redirecting straight into the table would truncate it before grep reads it. Installed anew
    // for each case, since partitionStillMounted() replaces it with one that fails.
    QVERIFY(kit.root.addProgram("/bin/umount",
                                QStringLiteral("grep -v \"^$1 \" '%1' > '%1.new'; mv '%1.new' '%1'")
                                    .arg(kit.root.host("/proc/mounts"))));
    // Emptied for each case, so programs() reports only what ran since then.
    QVERIFY(kit.root.writeFile("/var/log/programs.log", QByteArray()));
    // Confirmation questions are answered with yes unless a case sets 0, as answeredNo() does.
    QSettingDialogConfirm::setAutoChoice(1);
}

void TestAdvancedSetting::cleanup()
{
    QSettingDialogConfirm::clearAutoChoice();
    // Back to stopped, as restore() may have left the shared music object in another state if it
    // failed half way.
    QMusicUtil::getInstance()->setState(0);
}

QStringList TestAdvancedSetting::programs() const
{
    QStringList out;
    // Only the first word decides: "rmmod dhd" is kept because "rmmod" is watched, and the whole
    // line with its arguments goes into the result.
    for (const QString &line : kit.root.programLog())
        if (Watched.contains(line.section(QLatin1Char(' '), 0, 0)))
            out << line.trimmed();
    return out;
}

void TestAdvancedSetting::select(QSettingAdvancedSetting &page, int row)
{
    // Calls the page's handler directly with the model index, so no mouse or key event is
    // involved.
    page.settingItemSelect(page.listView()->model()->index(row, 0));
}

void TestAdvancedSetting::setCard(bool on)
{
    Vela::runCommand(on ? QStringLiteral("<mmc.on>") : QStringLiteral("<mmc.off>"));
    // A failed QCOMPARE returns only from this helper; the calling test runs on, although it is
    // marked as failed.
    QCOMPARE(Vela::mmcState(), on);
}

void TestAdvancedSetting::rows()
{
    StackManager stack;
    // Handed to the stack by pushForm(), which deletes it on a pop or in its destructor; the test
    // must not delete it.
    auto *page = new QSettingAdvancedSetting(&stack);
    stack.pushForm(page);
    QCOMPARE(stack.lastTitle(), QStringLiteral("Advanced Setting"));
    // pushForm() has just shown the menu, so the page itself must have hidden it. isHidden() is
    // asked because the stack is never shown, and isVisible() would be false for its children in
    // either case.
    QVERIFY(stack.menu->isHidden());
    auto *model = qobject_cast<QStringListModel *>(page->listView()->model());
    QVERIFY(model);
    QCOMPARE(model->stringList(), (QStringList{"FW upgrade", "Restore Defaults", "Restore Defaults and clear user data"}));
    QCOMPARE(page->listView()->gridSize(), QSize(600, 84));
    QSignalSpy recover(page, &QSettingAdvancedSetting::recoverTitle);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(page, &back);
    QCOMPARE(recover.count(), 1);
    // Retries while events are processed, so the page may leave the stack later than the key
    // event.
    QTRY_VERIFY(stack.stack.isEmpty());
}

void TestAdvancedSetting::detection_data()
{
    QTest::addColumn<QStringList>("files");     // under the update folder; a trailing "/" makes a folder
    QTest::addColumn<int>("expected");

    QTest::newRow("img") << QStringList{"fw.img"} << 1;
    QTest::newRow("tar") << QStringList{"fw.tar"} << 1;
    QTest::newRow("bin") << QStringList{"fw.bin"} << 1;
    QTest::newRow("upper-case suffix") << QStringList{"FW.IMG"} << 1;
    QTest::newRow("mixed-case suffix") << QStringList{"fw.Bin"} << 1;
    // None of these counts: "img" is a bare name without a dot, and "fw.img.old" has the suffix
    // only in the middle.
    QTest::newRow("other files") << QStringList{"fw.txt", "img", "fw.img.old"} << 0;
    // The kind of entry matters as well as its name: image names count for files only, while
    // "tcon" below counts for a folder only.
    QTest::newRow("folder named like an image") << QStringList{"fw.img/"} << 0;
    QTest::newRow("sub-folder tcon") << QStringList{"tcon/"} << 1;
    QTest::newRow("plain file tcon") << QStringList{"tcon"} << 0;
    QTest::newRow("sub-folder lut") << QStringList{"lut/"} << 1;
    QTest::newRow("sub-folder touch") << QStringList{"touch/"} << 1;
    QTest::newRow("sub-folder book") << QStringList{"book/"} << 1;
    QTest::newRow("other sub-folder") << QStringList{"kernel/"} << 0;
    QTest::newRow("empty folder") << QStringList{} << 0;
    // "-" is a marker for detection(): the update folder is not created at all, whereas the empty
    // list above creates it with nothing inside.
    QTest::newRow("no folder") << QStringList{"-"} << 0;
}

void TestAdvancedSetting::detection()
{
    QFETCH(QStringList, files);
    QFETCH(int, expected);

    const QString folder = kit.root.host("/mnt/mmc1p1/atutil/upfw");
    // Removes what the previous row left, since one leftover image would turn an expected 0 into
    // 1.
    QDir(kit.root.host("/mnt/mmc1p1")).removeRecursively();
    if (files != QStringList{"-"}) {
        QVERIFY(QDir().mkpath(folder));
        for (const QString &f : files) {
            if (f.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(folder).mkpath(f));
            else
                QVERIFY(kit.root.writeFile("/mnt/mmc1p1/atutil/upfw/" + f, "x"));
        }
    }
    QCOMPARE(hasFirmwareUpdate(), expected);
}

void TestAdvancedSetting::firmwareUpdate()
{
    QDir(kit.root.host("/mnt/mmc1p1")).removeRecursively();
    QVERIFY(kit.root.writeFile("/mnt/mmc1p1/atutil/upfw/update.img", "x"));
    // Gives the page a node to send its request to; nodeLog() then shows that request as "0x1 0".
    QVERIFY(kit.root.addNode("/dev/misc/astrel-nvram", {"1 0"}));
    setCard(true);
    // Cleared after the card change, so programs started by setCard() are not counted as part of
    // the update.
    QVERIFY(kit.root.writeFile("/var/log/programs.log", QByteArray()));

    StackManager stack;
    auto *page = new QSettingAdvancedSetting(&stack);
    stack.pushForm(page);
    QSignalSpy recover(page, &QSettingAdvancedSetting::recoverTitle);
    select(*page, 0);
    QCOMPARE(kit.root.nodeLog("/dev/misc/astrel-nvram"), QStringList{"0x1 0"});
    // The order matters: the flush has to come before the reboot, or written data could be lost.
    QCOMPARE(programs(), (QStringList{"SYNC", "reboot"}));
    QCOMPARE(recover.count(), 1);
    QTRY_VERIFY(stack.stack.isEmpty());

    // Without the node the device is still flushed and rebooted.
    QFile::remove(kit.root.host("/dev/misc/astrel-nvram"));
    QVERIFY(kit.root.writeFile("/var/log/programs.log", QByteArray()));
    // Returns 0 when the node is missing; the two calls together still log one flush and one
    // reboot.
    QCOMPARE(requestNvramUpdate(), 0);
    iMtdCall();
    QCOMPARE(programs(), (QStringList{"SYNC", "reboot"}));
}

void TestAdvancedSetting::firmwareMessages_data()
{
    QTest::addColumn<bool>("card");
    QTest::addColumn<QString>("message");
    QTest::newRow("no card") << false << "There is no SD\ncard inserted\nin your ebook";
    QTest::newRow("card without an update") << true << "There is no SW\nin your SD card";
}

void TestAdvancedSetting::firmwareMessages()
{
    QFETCH(bool, card);
    QFETCH(QString, message);

    QDir(kit.root.host("/mnt/mmc1p1")).removeRecursively();
    // The folder is there but empty. With the card in, the search therefore finds nothing and
    // gives the second message; with the card out, the first message is expected.
    QVERIFY(QDir().mkpath(kit.root.host("/mnt/mmc1p1/atutil/upfw")));
    setCard(card);
    QVERIFY(kit.root.writeFile("/var/log/programs.log", QByteArray()));
    QSettingAdvancedSetting page;
    QString shown;
    // Set up before select(), because the dialog must be read and accepted while select() is still
    // running: the text is compared right after it returns.
    whenShown<QSettingDialogInfo>([&shown](QSettingDialogInfo *d) {
        shown = d->text();
        d->accept();
    });
    select(page, 0);
    QCOMPARE(shown, message);
    QCOMPARE(programs(), QStringList());
}

void TestAdvancedSetting::answeredNo_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("firmware") << 0;
    QTest::newRow("restore") << 1;
    QTest::newRow("restore and clear") << 2;
}

void TestAdvancedSetting::answeredNo()
{
    QFETCH(int, row);
    QDir(kit.root.host("/mnt/mmc1p1")).removeRecursively();
    // With an update file and a card present, row 0 gets as far as the question; otherwise it
    // would end in one of the info messages and never test the answer.
    QVERIFY(kit.root.writeFile("/mnt/mmc1p1/atutil/upfw/update.img", "x"));
    setCard(true);
    QVERIFY(kit.root.writeFile("/var/log/programs.log", QByteArray()));
    // Overrides the yes that init() has set.
    QSettingDialogConfirm::setAutoChoice(0);
    StackManager stack;
    auto *page = new QSettingAdvancedSetting(&stack);
    stack.pushForm(page);
    QSignalSpy begin(page, &QSettingAdvancedSetting::restoreBegin);
    QSignalSpy reset(Vela::device(), &Vela::settingsReseted);
    select(*page, row);
    QTest::qWait(200);   // past the restore's own 100 ms start
    QCOMPARE(begin.count(), 0);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(programs(), QStringList());
    // A declined question leaves the page open, unlike an accepted update, which pops it.
    QCOMPARE(stack.top(), page);
    QCOMPARE(Vela::settings()->value("setting/marker").toString(), QStringLiteral("user"));
}

void TestAdvancedSetting::restore_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("music");      // 0 stopped, 1 playing, 2 paused
    QTest::addColumn<QVariant>("radio"); // "setting/wifi/power_on"

    // Two rows, three music states and three radio settings make 18 cases. An invalid QVariant
    // stands for a missing radio key.
    for (int row : {1, 2})
        for (int music : {0, 1, 2})
            for (const QVariant &radio : {QVariant(true), QVariant(false), QVariant()}) {
                const QString name = QStringLiteral("row %1, music %2, radio %3")
                                         .arg(row)
                                         .arg(QStringList{"stopped", "playing", "paused"}.at(music))
                                         .arg(radio.isValid() ? radio.toString() : QStringLiteral("missing"));
                QTest::newRow(qPrintable(name)) << row << music << radio;
            }
}

void TestAdvancedSetting::restore()
{
    QFETCH(int, row);
    QFETCH(int, music);
    QFETCH(QVariant, radio);

    QSettings *s = Vela::settings();
    // An invalid value removes the key instead of storing something, so the page meets a settings
    // file without it.
    if (radio.isValid())
        s->setValue(QStringLiteral("setting/wifi/power_on"), radio);
    else
        s->remove(QStringLiteral("setting/wifi/power_on"));
    QMusicUtil::getInstance()->setState(music);
    // The stored key and wpa-psk.conf must go with either row, the .info folder only with row 2,
    // and notes.txt must stay in both.
    QVERIFY(QSettingWifiAPStorage::storeKey(QStringLiteral("Home*00:11:22:33:44:55"), QStringLiteral("secret")));
    const QString keyStore = QSettingWifiAPStorage::keyStorePath();
    QVERIFY(QFile::exists(keyStore));
    QVERIFY(kit.root.writeFile("/home/data/wpa-psk.conf", "network={}\n"));
    QVERIFY(kit.root.writeFile("/home/data/.info/book.info", "<book/>"));
    QVERIFY(kit.root.writeFile("/home/data/notes.txt", "kept"));

    StackManager stack;
    auto *page = new QSettingAdvancedSetting(&stack);
    stack.pushForm(page);
    QSignalSpy begin(page, &QSettingAdvancedSetting::restoreBegin);
    QSignalSpy failed(page, &QSettingAdvancedSetting::restoreFailed);
    // Created before the selection, so that a signal sent early is not missed.
    QSignalSpy reset(Vela::device(), &Vela::settingsReseted);
    QSignalSpy stopped(QMusicUtil::getInstance(), &QMusicUtil::signalStop);
    select(*page, row);
    // restoreBegin has to arrive before select() returns. The reset comes later from the event
    // loop, which is why it is waited for.
    QCOMPARE(begin.count(), 1);
    QCOMPARE(begin.first().first().toString(), QStringLiteral("Please wait..."));
    QVERIFY(reset.wait(VelaTestTime::scaled(10000)));
    QCOMPARE(failed.count(), 0);

    // Builds the expected order: row 2 first flushes, unmounts, formats and mounts the partition;
    // a radio that is on is then shut down; both rows end with udevice_info and sync. Row 1 with
    // the radio off gives just those last two lines.
    QStringList expected;
    if (row == 2)
        expected << "SYNC" << "umount /dev/mmcblk0p2" << "mkdosfs -F 32 -v /dev/mmcblk0p2"
                 << "mount -t vfat -o sync,noatime /dev/mmcblk0p2 /mnt/mmc0p2";
    // toBool() on an invalid QVariant is false, so a missing key is expected to act like a radio
    // that is off.
    if (radio.toBool())
        expected << "rmmod bcm4329" << "rmmod dhd" << "rmmod sdio" << "s3c_wifi_cmd 2";
    expected << "udevice_info fm @@1" << "sync";
    QStringList got = programs();
    // The radio's module names are the controller's; only their number and
    // place are checked here.
    for (QString &line : got)
        if (line.startsWith("rmmod "))
            line = "rmmod";
    for (QString &line : expected)
        if (line.startsWith("rmmod "))
            line = "rmmod";
    QCOMPARE(got, expected);

    // Playing and paused music both stop; stopped music is left alone.
    QCOMPARE(QMusicUtil::getInstance()->getState(), 0);
    QCOMPARE(stopped.count(), music == 0 ? 0 : 1);
    // The settings file is the template now.
    QCOMPARE(kit.root.readFile("/home/settings/" + QFileInfo(QCoreApplication::applicationFilePath()).baseName()
                               + ".ini"),
             m_template);
    QVERIFY(!QFile::exists(keyStore));
    QVERIFY(!QFile::exists(kit.root.host("/home/data/wpa-psk.conf")));
    // Here mkdosfs only logs its call and erases nothing, as notes.txt below shows. A missing
    // .info in row 2 therefore means that the restore removed it itself.
    QCOMPARE(QFile::exists(kit.root.host("/home/data/.info/book.info")), row == 1);
    QVERIFY(QFile::exists(kit.root.host("/home/data/notes.txt")));
    // Row 1 leaves the folder in place; it is removed so that the next case starts without it.
    QDir(kit.root.host("/home/data/.info")).removeRecursively();
}

// The data partition stays in the mount table: nothing is formatted or
// removed, the settings stay, the busy pop-up is told to go, the page stays.
void TestAdvancedSetting::partitionStillMounted()
{
    // This umount fails and never edits the mount table, so the partition is still listed when the
    // page looks again.
    QVERIFY(kit.root.addProgram("/bin/umount", "exit 1"));
    QVERIFY(kit.root.writeFile("/home/data/.info/book.info", "<book/>"));
    QVERIFY(kit.root.writeFile("/home/data/wpa-psk.conf", "network={}\n"));
    StackManager stack;
    auto *page = new QSettingAdvancedSetting(&stack);
    stack.pushForm(page);
    QSignalSpy failed(page, &QSettingAdvancedSetting::restoreFailed);
    QSignalSpy reset(Vela::device(), &Vela::settingsReseted);
    QSignalSpy ready(Vela::device(), &Vela::readyUnmountAll);
    QString shown;
    whenShown<QSettingDialogInfo>([&shown](QSettingDialogInfo *d) {
        shown = d->text();
        d->accept();
    });
    select(*page, 2);
    // Waits for the failure signal; the dialog may open after it, hence the retry on the text
    // below.
    QVERIFY(failed.wait(VelaTestTime::scaled(10000)));
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(shown, QStringLiteral("The storage is in\nuse: nothing was\ncleared"));
    QCOMPARE(ready.count(), 1);
    // The list ends at umount: mkdosfs must not run on a partition that is still mounted.
    QCOMPARE(programs(), (QStringList{"SYNC", "umount /dev/mmcblk0p2"}));
    // Gives a late reset some time to show up before its count is checked.
    QTest::qWait(50);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(Vela::settings()->value("setting/marker").toString(), QStringLiteral("user"));
    QVERIFY(QFile::exists(kit.root.host("/home/data/.info/book.info")));
    QVERIFY(QFile::exists(kit.root.host("/home/data/wpa-psk.conf")));
    QCOMPARE(stack.top(), page);
    QDir(kit.root.host("/home/data/.info")).removeRecursively();
}

void TestAdvancedSetting::infoLinks_data()
{
    QTest::addColumn<bool>("infoIsLink");
    QTest::newRow("a link inside .info to a folder outside") << false;
    QTest::newRow(".info itself a link to a folder outside") << true;
}

void TestAdvancedSetting::infoLinks()
{
    QFETCH(bool, infoIsLink);
    const QString outside = kit.root.host("/outside");
    // Lies outside the data folder and is reachable from it only through a link; it shows whether
    // the removal followed that link.
    QVERIFY(kit.root.writeFile("/outside/precious.txt", "keep me"));
    const QString info = dataPath() + "/.info";
    QDir(info).removeRecursively();
    // Takes away a file or link of that name, which removeRecursively() may leave; QFile::link()
    // fails if the name is taken.
    QFile::remove(info);
    if (infoIsLink) {
        QVERIFY(QFile::link(outside, info));
    } else {
        // Also creates .info as a real folder, which must exist before a link can be put inside
        // it.
        QVERIFY(kit.root.writeFile("/home/data/.info/a.info", "<book/>"));
        QVERIFY(QFile::link(outside, info + "/linked"));
    }
    QSettingAdvancedSetting page;
    QSignalSpy reset(Vela::device(), &Vela::settingsReseted);
    select(page, 2);
    QVERIFY(reset.wait(VelaTestTime::scaled(10000)));
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well to
    // prove that the name itself is gone.
    QVERIFY(!QFileInfo(info).exists() && !QFileInfo(info).isSymLink());
    QCOMPARE(kit.root.readFile("/outside/precious.txt"), QByteArray("keep me"));
}

// The real formatter, on an image of the data partition in the root.
void TestAdvancedSetting::formatsTheImage()
{
    // With a list of paths given, only those folders are searched and PATH is ignored.
    const QString mkfs = QStandardPaths::findExecutable("mkfs.fat", {"/usr/sbin", "/sbin"});
    const QString fsck = QStandardPaths::findExecutable("fsck.fat", {"/usr/sbin", "/sbin"});
    if (mkfs.isEmpty() || fsck.isEmpty())
        QSKIP("dosfstools is not installed");
    const QString image = kit.root.host("/dev/mmcblk0p2");
    {
        // The inner block closes the file before the formatter opens it.
        QFile f(image);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 40 MB are 81920 sectors of 512 bytes, which leaves room for the 65525 clusters FAT32
        // needs at one sector per cluster. A much smaller image would not make a proper FAT32
        // volume.
        QVERIFY(f.resize(40 * 1024 * 1024));   // sparse
    }
    // Passes on the first three arguments, "-F 32 -v", and puts the image's path where the page
    // named the device. With exec, the formatter's exit code becomes the script's own.
    QVERIFY(kit.root.addProgram("/sbin/mkdosfs", QStringLiteral("exec '%1' \"$1\" \"$2\" \"$3\" '%2'").arg(mkfs, image)));
    QSettingAdvancedSetting page;
    QSignalSpy reset(Vela::device(), &Vela::settingsReseted);
    select(page, 2);
    QVERIFY(reset.wait(VelaTestTime::scaled(30000)));
    QVERIFY(programs().contains("mkdosfs -F 32 -v /dev/mmcblk0p2"));
    QProcess check;
    // "-n" checks without writing, so exit code 0 means that the image was consistent as the
    // formatter left it.
    check.start(fsck, {"-n", image});
    QVERIFY(check.waitForFinished(VelaTestTime::scaled(30000)));
    QCOMPARE(check.exitCode(), 0);
    QFile::remove(image);
}

QTEST_MAIN(TestAdvancedSetting)
#include "tst_advancedsetting.moc"
