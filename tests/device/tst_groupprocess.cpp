// A program started in a group of its own (as the office converter is): a
// launcher that starts the real program as its child. The group ends at its
// own time limit, whatever this program does; a program that ends by itself
// is reported as it ended.
#include "device/velaprocess.h"
#include "processes.h"
#include "testroot.h"

#include <QtTest>

#include <csignal>

namespace {

// The launcher and its child both note their ids; the child then waits as
// told (seconds) and ends with the code told.
const char *const Launcher =
    "dir=$(dirname \"$0\")\n"
    "echo $$ >> \"$dir/../../var/lib/sim/group.pids\"\n"
    "\"$dir/groupchild\" \"$@\" &\n"
    "wait $!\n"
    "exit $?\n";
const char *const Child =
    "#!/bin/sh\n"
    "echo $$ >> \"$(dirname \"$0\")/../../var/lib/sim/group.pids\"\n"
    "sleep \"$1\"\n"
    "exit \"$2\"\n";

} // namespace

class TestGroupProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void endsAsTheProgramEnded_data();
    void endsAsTheProgramEnded();
    void groupEndsAtItsLimit();

private:
    QList<qint64> pids() const;

    std::unique_ptr<TestRoot> m_root;
};

void TestGroupProcess::init()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    QVERIFY(m_root->addProgram(QStringLiteral("/usr/bin/grouplauncher"), QString::fromLatin1(Launcher)));
    QVERIFY(m_root->writeFile(QStringLiteral("/usr/bin/groupchild"), Child));
    QVERIFY(QFile::setPermissions(m_root->host(QStringLiteral("/usr/bin/groupchild")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/group.pids"), QByteArray()));
}

void TestGroupProcess::cleanup()
{
    // Whatever a failed check left running goes, by its own id.
    for (qint64 pid : pids()) {
        if (processRuns(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
    m_root.reset();
}

QList<qint64> TestGroupProcess::pids() const
{
    QList<qint64> found;
    for (const QByteArray &line : m_root->readFile(QStringLiteral("/var/lib/sim/group.pids")).split('\n')) {
        if (!line.trimmed().isEmpty())
            found << line.trimmed().toLongLong();
    }
    return found;
}

void TestGroupProcess::endsAsTheProgramEnded_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("success") << 0;
    QTest::newRow("failure") << 3;
}

void TestGroupProcess::endsAsTheProgramEnded()
{
    QFETCH(int, code);
    VelaGroupProcess process;
    process.setGroupLimit(600000);
    QVERIFY(VelaProcess::prepare(process, QStringLiteral("grouplauncher"), {QStringLiteral("0"), QString::number(code)}));
    process.start();
    QVERIFY(process.waitForStarted(VelaTestTime::scaled(30000)));
    QVERIFY(process.waitForFinished(VelaTestTime::scaled(60000)));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), code);
    QVERIFY(process.endGroup());
    QCOMPARE(pids().size(), 2);
}

// The program never ends by itself and this program does not end it: the
// group's own limit does, the launcher and its child alike.
void TestGroupProcess::groupEndsAtItsLimit()
{
    VelaGroupProcess process;
    process.setGroupLimit(1500);
    QVERIFY(VelaProcess::prepare(process, QStringLiteral("grouplauncher"), {QStringLiteral("600"), QStringLiteral("0")}));
    process.start();
    QVERIFY(process.waitForStarted(VelaTestTime::scaled(30000)));
    // (On a slow machine the limit may come before the child started.)
    QVERIFY(process.waitForFinished(VelaTestTime::scaled(60000)));
    QVERIFY(process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0);
    for (qint64 pid : pids())
        QTRY_VERIFY2_WITH_TIMEOUT(!processRuns(pid), qPrintable(QStringLiteral("%1 runs on").arg(pid)), 30000);
}

QTEST_GUILESS_MAIN(TestGroupProcess)
#include "tst_groupprocess.moc"
