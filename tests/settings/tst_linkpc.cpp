// The USB link to a PC, driven by the device's signals: the question, the
// storage let go before the module hands it over, every end of the link
// taking it back, cards coming and going while linked.
#include "device/vela.h"
#include "power/velapowersaver.h"
#include "settings/qsettinglinkpc.h"
#include "settingsfixture.h"
#include "widgets/qsettingdialogconfirm.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// First words of the log lines that programs() keeps; other programs' lines are dropped so that
// whole lists can be compared exactly. SYNC and READY are no programs but marks written by note().
const QStringList Watched = {"umount", "mount", "rmmod", "insmod", "s3c_udc_cmd", "chksdnod.sh", "SYNC", "READY"};

// Writes into the same log as the programs, so that the order of steps inside the process and of
// commands outside it shows in one list.
void note(const char *line)
{
    QFile f(QString::fromLocal8Bit(qgetenv("VELA_ROOT")) + "/var/log/programs.log");
    if (f.open(QIODevice::Append))
        f.write(QByteArray(line) + '\n');
}

} // namespace

class TestLinkPc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answeredNo();
    void linkEnds_data();
    void linkEnds();
    void cardWhileLinked();
    void keysAndPenDoNothing();
    void tiltRecentres();

private:
    QStringList programs() const;
    void clearLog() { QVERIFY(kit.root.writeFile("/var/log/programs.log", QByteArray())); }
    // Runs the link with the answer Yes; `during` runs once the sync dialog
    // is up. Returns linkToPc's answer.
    bool link(const std::function<void(QSettingDialogSync *)> &during);
    void setCard(bool on);

    KitRoot kit;
    QMetaObject::Connection m_ready;
};

void TestLinkPc::initTestCase()
{
    // Makes each flush visible in the log, where its place before the unmounting can be checked.
    QSettingLinkPc::syncHook = [] { note("SYNC"); };
    m_ready = connect(Vela::device(), &Vela::readyUnmountAll, this, [] { note("READY"); });
    for (const char *p : {"/bin/mount", "/bin/umount", "/sbin/rmmod", "/sbin/insmod", "/usr/local/sbin/s3c_udc_cmd",
                          "/usr/local/bin/chksdnod.sh"})
        QVERIFY(kit.root.addProgram(p));
}

// Runs before every data row too, so the 50 ms of a time-out row does not reach the next one. Five
// seconds is also the longest a link lasts if a test fails to end it.
void TestLinkPc::init()
{
    QSettingDialogSync::timeoutMs = 5000;
    QSettingDialogConfirm::setAutoChoice(1);
    clearLog();
}

// Runs after a failed test as well, so neither the prepared answer nor the exported state leaks
// into the next.
void TestLinkPc::cleanup()
{
    QSettingDialogConfirm::clearAutoChoice();
    Vela::setStorageExported(false);
}

QStringList TestLinkPc::programs() const
{
    QStringList out;
    for (const QString &line : kit.root.programLog())
        if (Watched.contains(line.section(QLatin1Char(' '), 0, 0)))
            out << line.trimmed();
    return out;
}

// The state is compared straight after the command, so this relies on the card message being
// handled before runCommand() returns.
void TestLinkPc::setCard(bool on)
{
    Vela::runCommand(on ? QStringLiteral("<mmc.on>") : QStringLiteral("<mmc.off>"));
    QCOMPARE(Vela::mmcState(), on);
}

// The callback has to be registered first, because linkToPc() does not return until the link is
// over.
bool TestLinkPc::link(const std::function<void(QSettingDialogSync *)> &during)
{
    whenShown<QSettingDialogSync>([during](QSettingDialogSync *d) { during(d); });
    return QSettingLinkPc::linkToPc(nullptr);
}

void TestLinkPc::answeredNo()
{
    QSettingDialogConfirm::setAutoChoice(0);
    QVERIFY(!QSettingLinkPc::linkToPc(nullptr));
    QVERIFY(!QSettingLinkPc::getResult());
    // An empty list also rules out READY and SYNC: after No, nothing is flushed and nobody is told
    // to let go.
    QCOMPARE(programs(), QStringList());
    QVERIFY(!Vela::storageExported());
}

void TestLinkPc::linkEnds_data()
{
    QTest::addColumn<bool>("card");
    QTest::addColumn<QString>("end");

    // Card rows first: the card device stays known for the rows without.
    for (bool card : {true, false})
        for (const char *end : {"host mount then release", "cable before the host mount", "cable after the host mount",
                                "time-out"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(card ? "card" : "no card", end))) << card << end;
}

// The callback mostly collects values that are compared once the link has ended, since a failed
// check inside it would leave only the callback.
void TestLinkPc::linkEnds()
{
    QFETCH(bool, card);
    QFETCH(QString, end);

    setCard(card);
    // Needed without a card too: the device name is part of the last signal expected below in
    // either case.
    const QString device = Vela::mmcDevice();
    QVERIFY(!device.isEmpty());
    // Drops whatever switching the card logged, so the list starts with the link itself.
    clearLog();
    if (end == "time-out")
        QSettingDialogSync::timeoutMs = 50;

    // Created after setCard(), so that only the link's own changes are counted.
    QSignalSpy partitions(Vela::device(), &Vela::removeableChanged);
    QStringList whileLinked;
    bool exported = false;
    int level = -1;
    QString text;
    const bool answer = link([&](QSettingDialogSync *d) {
        whileLinked = programs();
        exported = Vela::storageExported();
        level = VelaPowerSaver::screenBlockLevel();
        text = d->text();
        if (end == "host mount then release") {
            emit Vela::device()->usbMountStateChanged(true);
            // The host's mount alone must not end the link; only the release that follows does.
            QVERIFY(d->isVisible());
            emit Vela::device()->usbMountStateChanged(false);
        } else if (end == "cable before the host mount") {
            emit Vela::device()->usbStateChanged(false);
        } else if (end == "cable after the host mount") {
            emit Vela::device()->usbMountStateChanged(true);
            emit Vela::device()->usbStateChanged(false);
        }
    });
    QVERIFY(answer);
    QVERIFY(QSettingLinkPc::getResult());
    QCOMPARE(text, QStringLiteral("Sync in progress"));
    QCOMPARE(level, 7);
    QVERIFY(exported);

    // Before the module exports anything the storage is let go.
    const QString file = card ? QStringLiteral("file=/dev/mmcblk0p2,") + device : QStringLiteral("file=/dev/mmcblk0p2");
    // The order protects the file systems: users let go, data is flushed and both mounts are
    // detached before the module offers the partitions to the host. The card's unmount is issued
    // even without a card, but its device joins the file list, after a comma, only when there is
    // one.
    QCOMPARE(whileLinked, (QStringList{"READY", "SYNC", "umount -l /mnt/mmc0p2", "umount -l /mnt/mmc1p1",
                                       "rmmod g_file_storage.ko", "insmod /sbin/g_file_storage.ko " + file + " removable=1",
                                       "s3c_udc_cmd 10 0"}));

    // Every end takes it back alike.
    QStringList after = programs().mid(whileLinked.size());
    // The module goes before the mount, otherwise host and device could have the same partition in
    // use at once.
    QStringList expected = {"SYNC", "rmmod g_file_storage", "mount -t vfat -o sync,noatime /dev/mmcblk0p2 /mnt/mmc0p2"};
    if (card)
        expected << "chksdnod.sh" << "umount -l /mnt/mmc1p1"
                 << "mount -t vfat -o sync,noatime " + device + " /mnt/mmc1p1";
    if (end.startsWith("cable"))
        after.removeFirst();   // the cable report flushes once more
    QCOMPARE(after, expected);
    QVERIFY(!Vela::storageExported());
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    QCOMPARE(Vela::mmcState(), card);

    // Two reports of storage going and two of it returning, in that order. The card goes under its
    // mount point but returns under its device name, and both reports come even without a card.
    QTRY_COMPARE(partitions.count(), 4);
    QList<QPair<bool, QString>> seen;
    for (const QList<QVariant> &args : partitions)
        seen << qMakePair(args.at(0).toBool(), args.at(1).toString());
    QCOMPARE(seen, (QList<QPair<bool, QString>>{{false, "/mnt/mmc0p2"}, {false, "/mnt/mmc1p1"}, {true, "/mnt/mmc0p2"},
                                                 {true, device}}));
}

// A card that comes or goes while linked: the module is loaded again with
// or without it, and the card is not mounted here.
void TestLinkPc::cardWhileLinked()
{
    setCard(false);
    clearLog();
    QStringList during;
    // Starts as true so that the test fails if the callback never runs.
    bool mountedWhileLinked = true;
    link([&](QSettingDialogSync *) {
        // Remembers the log's length, which leaves the link's own first insmod out of the search
        // below.
        const int before = programs().size();
        Vela::runCommand(QStringLiteral("<mmc.on>"));
        mountedWhileLinked = false;
        for (const QString &l : programs().mid(before))
            if (l.startsWith("mount ") || l.startsWith("umount "))
                mountedWhileLinked = true;
        Vela::runCommand(QStringLiteral("<mmc.off>"));
        // Read before the link is ended, as taking the storage back logs mounts of its own.
        during = programs().mid(before);
        emit Vela::device()->usbMountStateChanged(false);
    });
    QVERIFY(!mountedWhileLinked);
    QVERIFY(during.contains("chksdnod.sh"));
    const QString card = Vela::mmcDevice();
    const int withCard = during.indexOf("insmod /sbin/g_file_storage.ko file=/dev/mmcblk0p2," + card + " removable=1");
    QVERIFY(withCard >= 0);
    // The last load without the card must follow the one with it, which shows that removing the
    // card reloaded the module.
    const int without = during.lastIndexOf("insmod /sbin/g_file_storage.ko file=/dev/mmcblk0p2 removable=1");
    QVERIFY(without > withCard);
    QVERIFY(!Vela::mmcState());
}

void TestLinkPc::keysAndPenDoNothing()
{
    bool stillUp = false;
    link([&](QSettingDialogSync *d) {
        // Sent straight to the dialog, so the result does not depend on which widget has the
        // focus.
        for (int key : {int(Qt::Key_Back), int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_PageDown)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(d, &press);
        }
        QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, d->rect().center());
        // Taken before the cable signal, which closes the dialog by itself.
        stillUp = d->isVisible() && d->result() == 0;
        emit Vela::device()->usbStateChanged(false);
    });
    QVERIFY(stillUp);
}

void TestLinkPc::tiltRecentres()
{
    QPoint moved;
    QPoint expected;
    link([&](QSettingDialogSync *d) {
        // Moves the dialog off its place first; otherwise one that ignored the tilt could still be
        // found centred.
        d->move(0, 0);
        emit Vela::device()->tiltStateChanged(1);
        moved = d->pos();
        expected = QPoint((Vela::screenWidth() - d->width()) / 2, (Vela::screenHeight() - d->height()) / 2);
        emit Vela::device()->usbStateChanged(false);
    });
    QCOMPARE(moved, expected);
    // A dialog as large as the screen would be centred at (0, 0), where it was just put, and the
    // comparison would prove nothing.
    QVERIFY(expected != QPoint(0, 0));
}

QTEST_MAIN(TestLinkPc)
#include "tst_linkpc.moc"
