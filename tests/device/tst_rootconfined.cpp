// The program on a fresh device root writes nothing outside it: not beside
// its own file (a copy of it in a folder of the test's), not in the folder
// it is started in. Its folders (settings, books, card, data) are found or
// made inside the root.
#include "device/velaroot.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

#include <fcntl.h>
#include <unistd.h>

namespace {

int scaled(int ms)
{
    bool ok = false;
    const double f = qEnvironmentVariable("VELA_TEST_TIME_FACTOR").toDouble(&ok);
    return int(qMin(double(INT_MAX), ms * (ok && f >= 1 ? f : 1.0)));
}

// Every file and folder under a folder, with its size and time.
QStringList snapshot(const QString &dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        entries << QStringLiteral("%1 %2 %3")
                       .arg(fi.filePath().mid(dir.size()))
                       .arg(fi.isDir() ? -1 : fi.size())
                       .arg(fi.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

} // namespace

class TestRootConfined : public QObject
{
    Q_OBJECT

private slots:
    void nothingWrittenOutsideTheRoot();
};

void TestRootConfined::nothingWrittenOutsideTheRoot()
{
    QTemporaryDir root;
    QTemporaryDir outside;
    QVERIFY(root.isValid() && outside.isValid());
    // A fresh device root: the mark of a simulated tree and an empty /tmp
    // (for the command fifo), nothing else.
    QFile marker(root.filePath(QLatin1String(VelaRoot::markerFile)));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("tmp")));
    // The program's file alone in a folder, and a working folder.
    QVERIFY(QDir(outside.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(outside.path()).mkpath(QStringLiteral("work")));
    const QString program = outside.filePath(QStringLiteral("bin/velaapp"));
    QVERIFY(QFile::copy(QStringLiteral(VELA_BIN_DIR "/velaapp"), program));
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QStringList before = snapshot(outside.path());

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELA_ROOT"), root.path());
    env.insert(QStringLiteral("VELA_DEBUG"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(outside.filePath(QStringLiteral("work")));
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(program, QStringList());
    QVERIFY(app.waitForStarted(scaled(10000)));
    QByteArray output;
    QElapsedTimer t;
    t.start();
    // Up with its home screen, then asked to end through its command fifo
    // (it writes its settings on the way out).
    const QByteArray fifo = QFile::encodeName(root.filePath(QStringLiteral("tmp/mmi")));
    bool asked = false;
    while (app.state() != QProcess::NotRunning && t.elapsed() < scaled(90000)) {
        app.waitForReadyRead(VelaTestTime::scaled(100));
        output += app.readAll();
        if (!asked && output.contains("[Dorvi] end home")) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                asked = ::write(fd, "<quit>", 6) == 6;
                ::close(fd);
            }
        }
    }
    output += app.readAll();
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(scaled(10000));
    }
    QVERIFY2(asked, output.right(3000).constData());
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);

    const QStringList after = snapshot(outside.path());
    QStringList written;
    for (const QString &entry : after) {
        if (!before.contains(entry))
            written << entry;
    }
    QVERIFY2(written.isEmpty(), qPrintable(QStringLiteral("written outside the root:\n") + written.join('\n')));
    // What it wrote is inside the root: its settings among it.
    QDirIterator it(root.path(), {QStringLiteral("velaapp.ini")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(it.hasNext(), output.right(2000).constData());
}

QTEST_GUILESS_MAIN(TestRootConfined)
#include "tst_rootconfined.moc"
