// Temporary files that writes killed half-way leave beside the stores: which
// names are theirs, and the program removing them, and nothing else, when it
// starts on the simulated device.
#include "device/velaleftovers.h"
#include "devicetest.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestLeftoversDevice : public QObject
{
    Q_OBJECT

private slots:
    void temporaryNames_data();
    void temporaryNames();
    void programStartRemovesLeftovers();
};

void TestLeftoversDevice::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");
    QTest::newRow("mkstemp") << "velaapp.keys.aZ09xQ" << true;
    QTest::newRow("letters only") << "velaapp.keys.AbCdEf" << true;
    QTest::newRow("the store itself") << "velaapp.keys" << false;
    QTest::newRow("five characters") << "velaapp.keys.aZ09x" << false;
    QTest::newRow("seven characters") << "velaapp.keys.aZ09xQ1" << false;
    QTest::newRow("backup") << "velaapp.keys.bak" << false;
    QTest::newRow("lock") << "velaapp.keys.lock" << false;
    QTest::newRow("other character") << "velaapp.keys.aZ-9xQ" << false;
    QTest::newRow("not a dot") << "velaapp.keys_aZ09xQ" << false;
    QTest::newRow("longer store name") << "velaapp.keysx.aZ09xQ" << false;
    QTest::newRow("other store") << "other.keys.aZ09xQ" << false;
    QTest::newRow("prefix before the name") << "xvelaapp.keys.aZ09xQ" << false;
    QTest::newRow("non-ASCII letter") << QStringLiteral("velaapp.keys.aZ09x\u00E9") << false;
}

void TestLeftoversDevice::temporaryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, temporary);
    QCOMPARE(VelaLeftovers::isTemporaryOf(name, QStringLiteral("velaapp.keys")), temporary);
}

// Older copies of the key store and of the settings, planted as a killed
// write leaves them, are gone once the program has started; files that only
// look like them stay, and so do the stores.
void TestLeftoversDevice::programStartRemovesLeftovers()
{
    DeviceTest device;
    QVERIFY(device.makeDevice());
    TestRoot &root = device.root();
    const QStringList leftovers = {QStringLiteral("velaapp.keys.Ab3xYz"), QStringLiteral("velaapp.keys.q1W2e3"),
                                   QStringLiteral("velaapp.ini.Qw12Er")};
    const QStringList lookAlikes = {QStringLiteral("velaapp.keys.bak"),   QStringLiteral("velaapp.keys.Ab3xY"),
                                    QStringLiteral("velaapp.keys.Ab3xYz1"), QStringLiteral("velaapp.ini.lock1"),
                                    QStringLiteral("velaapp.ini.Qw-2Er"), QStringLiteral("other.keys.Ab3xYz"),
                                    QStringLiteral("velaapp.keys")};
    for (const QString &name : leftovers + lookAlikes)
        QVERIFY(root.writeFile(QStringLiteral("/home/settings/") + name, "HomeNet*\told key\n"));
    // A folder and a link under a leftover's name are no leftovers.
    QVERIFY(QDir().mkpath(root.host(QStringLiteral("/home/settings/velaapp.keys.Dir123"))));
    QVERIFY(QFile::link(root.host(QStringLiteral("/home/settings/velaapp.keys.bak")),
                        root.host(QStringLiteral("/home/settings/velaapp.keys.Lnk123"))));

    QVERIFY(device.start());
    for (const QString &name : leftovers)
        QVERIFY2(!QFile::exists(root.host(QStringLiteral("/home/settings/") + name)), qPrintable(name));
    for (const QString &name : lookAlikes)
        QVERIFY2(QFile::exists(root.host(QStringLiteral("/home/settings/") + name)), qPrintable(name));
    QVERIFY(QFileInfo(root.host(QStringLiteral("/home/settings/velaapp.keys.Dir123"))).isDir());
    QVERIFY(QFileInfo(root.host(QStringLiteral("/home/settings/velaapp.keys.Lnk123"))).isSymLink());
    QVERIFY(QFile::exists(root.host(QStringLiteral("/home/settings/velaapp.ini"))));
    QVERIFY(device.output().contains(QStringLiteral("velaapp.keys.Ab3xYz, left by a write cut short")));
}

QTEST_MAIN(TestLeftoversDevice)
#include "tst_leftoversdevice.moc"
