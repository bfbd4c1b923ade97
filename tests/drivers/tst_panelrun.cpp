// The program itself on a simulated device, as scripts/run starts it: with
// QT_QPA_PLATFORM unset it runs on the "vela" platform and its first screen
// appears in the panel picture. scripts/send-key types into its keypad.
#include "drivertest.h"

#include <QProcess>

using namespace DriverTest;

// The other driver tests draw from inside the test process; here the real program runs as a child
// process, and the test sees just the files of its device folder and the exit codes.
class TestPanelRun : public QObject
{
    Q_OBJECT

private slots:
    void firstScreenInPanelPicture();
    void sendKeyNeedsTheProgram();

private:
    static QProcessEnvironment environment(const TestRoot &device);
};

QProcessEnvironment TestPanelRun::environment(const TestRoot &device)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test itself may have been started with these set. The child must not inherit them, or it
    // would not choose its platform by itself.
    for (const char *name : {"QT_QPA_PLATFORM", "QWS_DISPLAY", "QWS_KEYBOARD", "QWS_MOUSE_PROTO"})
        env.remove(name);
    env.insert("VELA_ROOT", device.path());
    env.insert("VELA_DEBUG", "0");
    return env;
}

void TestPanelRun::firstScreenInPanelPicture()
{
    TestRoot device;
    QVERIFY(device.makeSimulatedDevice());
    // The picture appearing later is the sign that the program has drawn, so it must not be there
    // beforehand.
    QVERIFY(!QFile::exists(device.host("/dev/fb0.png")));

    QProcess app;
    app.setProcessEnvironment(environment(device));
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(VELA_BIN_DIR "/velaapp", QStringList());
    QVERIFY(app.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(device.host("/dev/fb0.png")), 20000);
    // 0xff02 is the update request. At least one must be logged, so the picture did not come about
    // without the driver asking the panel.
    QVERIFY(!device.nodeLog("/dev/fb0").filter(QRegularExpression("^0xff02 ")).isEmpty());

    const QImage picture(device.host("/dev/fb0.png"));
    QCOMPARE(picture.size(), QSize(600, 800));
    // Every second pixel of every second row is read, 300 * 400 = 120000 samples. A blank white
    // screen would give no dark ones.
    int dark = 0;
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2)
            dark += qGray(picture.pixel(x, y)) < 128;
    }
    QVERIFY2(dark > 500, "the panel shows no screen");

    // The keypad pipe has a reader now: a key can be typed.
    QProcess key;
    key.setProcessEnvironment(environment(device));
    key.start("bash", {VELA_SOURCE_DIR "/scripts/send-key", "menu"});
    QVERIFY(key.waitForFinished(VelaTestTime::scaled(10000)));
    QCOMPARE(key.exitCode(), 0);

    app.terminate();
    // A program that ignores the polite request is killed, and the second wait collects it before
    // the QProcess goes away.
    if (!app.waitForFinished(VelaTestTime::scaled(5000))) {
        app.kill();
        app.waitForFinished(VelaTestTime::scaled(5000));
    }
}

void TestPanelRun::sendKeyNeedsTheProgram()
{
    // A fresh device on which no program was started, so nothing reads the keypad pipe.
    TestRoot device;
    QVERIFY(device.makeSimulatedDevice());
    QProcess key;
    key.setProcessEnvironment(environment(device));
    key.start("bash", {VELA_SOURCE_DIR "/scripts/send-key", "back"});
    QVERIFY(key.waitForFinished(VelaTestTime::scaled(10000)));
    QVERIFY(key.exitCode() != 0);
    QVERIFY(key.readAllStandardError().contains("is velaapp running?"));

    key.start("bash", {VELA_SOURCE_DIR "/scripts/send-key", "no-such-key"});
    QVERIFY(key.waitForFinished(VelaTestTime::scaled(10000)));
    // An unknown key name has its own exit code and is reported even though no program is running.
    QCOMPARE(key.exitCode(), 2);
}

VELA_DRIVER_TEST_MAIN(TestPanelRun, 16)
#include "tst_panelrun.moc"
