// velaapp killed while it converts an office document: nothing of the
// converter outlives it. The converter is the tests' fake LibreOffice (a
// launcher and the converter it starts), told never to end by itself.
#include "devicetest.h"
#include "fakeconverter.h"
#include "processes.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

// The library's first row.
const int FirstRow = 165;

} // namespace

class TestOfficeKilled : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void converterEndsWithTheProgram();
    void cleanupTestCase();

private:
    QList<qint64> converterPids() const;

    DeviceTest m_device;
    QList<qint64> m_seen;
};

void TestOfficeKilled::initTestCase()
{
    QVERIFY(m_device.makeDevice());
    TestRoot &root = m_device.root();
    QVERIFY(installFakeConverter(root));
    QVERIFY(root.writeFile(QStringLiteral("/var/lib/sim/soffice.mode"), "hang"));
    QDir(root.host(QStringLiteral("/home/books"))).removeRecursively();
    QVERIFY(root.writeFile(QStringLiteral("/home/books/long.doc"),
                           QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + "a document that takes long"));
    QVERIFY(m_device.start());
    QVERIFY(m_device.tap(160, 120));   // the home screen's book list entry
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, QRect(110, 130, 400, 100)) > 50; }));
}

QList<qint64> TestOfficeKilled::converterPids() const
{
    return fakeConverterPids(m_device.root());
}

void TestOfficeKilled::converterEndsWithTheProgram()
{
    QVERIFY(m_device.tap(300, FirstRow));
    QVERIFY(m_device.waitFor([this] { return converterPids().size() == 2; }));
    m_seen = converterPids();
    for (qint64 pid : qAsConst(m_seen))
        QVERIFY(processRuns(pid));
    // Killed as by a crash or an out-of-memory end: no chance to end
    // anything itself.
    m_device.process().kill();
    QVERIFY(m_device.process().waitForFinished(DeviceTest::scaled(30000)));
    for (qint64 pid : qAsConst(m_seen))
        QVERIFY2(m_device.waitFor([pid] { return !processRuns(pid); }),
                 qPrintable(QStringLiteral("converter process %1 outlived the program").arg(pid)));
}

void TestOfficeKilled::cleanupTestCase()
{
    // What a failed check left running goes, by its own id.
    for (qint64 pid : qAsConst(m_seen)) {
        if (processRuns(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
}

QTEST_GUILESS_MAIN(TestOfficeKilled)
#include "tst_officekilled.moc"
