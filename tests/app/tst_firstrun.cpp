// The first start of the device: the clock set to the factory date, the
// radio powered for one tick of the first-run timer while the hardware
// address is stored, and the setting that makes all this happen once.
#include "app/velaapp.h"
#include "appfixture.h"
#include "device/vela.h"
#include "widgets/velatimeouts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

class TestFirstRun : public QObject
{
    Q_OBJECT

private slots:
    void firstStart();

private:
    QStringList programs(const AppRoot &root, const QString &name) const
    {
        QStringList lines;
        for (const QString &line : root.root.programLog())
            if (line.section(QLatin1Char(' '), 0, 0).endsWith(name))
                lines << line;
        return lines;
    }
};

void TestFirstRun::firstStart()
{
    VelaTimeouts::setScale(1);
    AppRoot root;
    // A settings file that has never seen a first start.
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    QVERIFY(root.root.writeFile("/home/settings/" + base + ".ini", "[setting]\nlanguage=en_US\n"));
    for (const char *program : {"/bin/date", "/sbin/insmod", "/sbin/rmmod", "/usr/local/sbin/s3c_wifi_cmd"})
        QVERIFY(root.root.addProgram(QLatin1String(program)));

    auto *app = new VelaApp;
    // At once: the factory date, and the setting cleared so that it
    // happens only once.
    QCOMPARE(programs(root, "date").size(), 1);
    QVERIFY2(programs(root, "date").at(0).contains(" 010100002010"), qPrintable(programs(root, "date").at(0)));
    QVERIFY(!Vela::settings()->value("setting/initial", true).toBool());
    QVERIFY(programs(root, "s3c_wifi_cmd").isEmpty());

    // First tick: the radio is powered.
    QTRY_VERIFY_WITH_TIMEOUT(programs(root, "insmod").size() == 3, 30000);
    QCOMPARE(programs(root, "s3c_wifi_cmd"), QStringList{"s3c_wifi_cmd 1"});
    // Second tick: the address is stored while the radio is on, then the
    // radio goes off again.
    QTRY_VERIFY_WITH_TIMEOUT(programs(root, "s3c_wifi_cmd").size() == 2, 30000);
    QCOMPARE(programs(root, "s3c_wifi_cmd").at(1), QStringLiteral("s3c_wifi_cmd 2"));
    QCOMPARE(programs(root, "rmmod").size(), 3);
    QVERIFY(!Vela::settings()->value("setting/wifi/power_on").toBool());
    QVERIFY(!Vela::settings()->value("setting/deviceinfo/mac").toString().isEmpty());
    delete app;
}

QTEST_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
