// The program on a simulated device: the home screen reaches the panel,
// command tokens from the fifo give their screens, prompts and rescans, and
// "<quit>" ends the program with 0.
#include "testroot.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// Starts one program process in initTestCase() and drives it through every test, so the slots
// depend on their declared order: quitEndsWithZero() comes last because it ends the process.
// Tokens go in through send(), which writes to the command fifo; the log comes back through a
// readyRead handler into m_output, which waitForOutput() searches. Effects outside the log are
// read from the simulated root, such as the panel picture and the list of started programs.
class TestDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void homeScreenOnPanel();
    void tokens_data();
    void tokens();
    void quitEndsWithZero();

private:
    bool send(const QByteArray &token);
    bool waitForOutput(const QString &text, int ms = 10000);

    TestRoot m_root;
    QProcess m_app;
    QString m_output;
};

void TestDevice::initTestCase()
{
    QVERIFY(m_root.makeSimulatedDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");   // the device's own platform
    env.insert("VELA_ROOT", m_root.path());
    env.insert("VELA_DEBUG", "1");
    m_app.setProcessEnvironment(env);
    // Joins stderr to stdout, so m_output holds a line whichever stream the program wrote it to.
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_app, &QProcess::readyRead, this, [this] { m_output += QString::fromLocal8Bit(m_app.readAll()); });
    m_app.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
    QVERIFY(m_app.waitForStarted(VelaTestTime::scaled(10000)));
    // Started: the window is up and the fifo is being read.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_root.host("/tmp/mmi")), 20000);
    QVERIFY(waitForOutput("[Dorvi] end init"));
}

void TestDevice::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(VelaTestTime::scaled(5000));
    }
}

bool TestDevice::send(const QByteArray &token)
{
    const QByteArray path = QFile::encodeName(m_root.host("/tmp/mmi"));
    // With O_NONBLOCK, opening a fifo nobody reads fails at once instead of hanging the test.
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, token.constData(), size_t(token.size())) == token.size();
    ::close(fd);
    return ok;
}

bool TestDevice::waitForOutput(const QString &text, int ms)
{
    QElapsedTimer t;
    t.start();
    // qWait() runs the event loop, which lets readyRead append to m_output; a plain sleep would
    // never see new text. The loop also stops once the program has exited, and the last look below
    // decides the result.
    while (!m_output.contains(text) && t.elapsed() < ms && m_app.state() == QProcess::Running)
        QTest::qWait(20);
    return m_output.contains(text);
}

void TestDevice::homeScreenOnPanel()
{
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_root.host("/dev/fb0.png")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_root.nodeLog("/dev/fb0").filter(QRegularExpression("^0xff02 ")).isEmpty(), 10000);
    // The home screen: dark ink in the entry area and in the title line, a
    // light background. The picture is rewritten after each update, so wait
    // until one shows the whole screen.
    const auto inkOfHome = [this] {
        const QImage panel(m_root.host("/dev/fb0.png"));
        // A picture that does not load has a null size and counts as no ink, so the wait goes on.
        if (panel.size() != QSize(600, 800) || qGray(panel.pixel(300, 5)) <= 200)
            return 0;
        // Every fourth pixel each way gives 135 rows of 150, or 20250 samples; more than 500 dark
        // ones, about 2.5 percent, pass.
        int dark = 0;
        for (int y = 60; y < 600; y += 4)
            for (int x = 0; x < 600; x += 4)
                dark += qGray(panel.pixel(x, y)) < 96;
        return dark;
    };
    QTRY_VERIFY_WITH_TIMEOUT(inkOfHome() > 500, 10000);
    QVERIFY(waitForOutput("[Dorvi] end home", 10000));
}

// Rows run in this order against the same process, so each starts from the state the one before
// left, as card out does after card in.
void TestDevice::tokens_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QStringList>("output");     // in the program's log
    QTest::addColumn<QStringList>("programs");   // in programs.log
    QTest::newRow("card in") << QByteArray("<mmc.on>")
                             << QStringList{"VelaApp::handleMmcChanged: true", "reloadModel", "[Dorvi] end updateHomeScreen"}
                             << QStringList{"mount -t vfat -o sync,noatime /dev/mmcblk1p1 /mnt/mmc1p1"};
    QTest::newRow("card out") << QByteArray("<mmc.off>")
                              << QStringList{"VelaApp::handleMmcChanged: false", "reloadModel"}
                              << QStringList{"umount -l /mnt/mmc1p1"};
    QTest::newRow("usb cable") << QByteArray("<usb.on>")
                               << QStringList{"VelaApp::handleUsbStateChanged: true", "QSettingLinkPc::linkToPc"}
                               << QStringList();
    // The question goes with the cable, unanswered.
    QTest::newRow("usb cable out") << QByteArray("<usb.off>") << QStringList{"VelaApp::usbRemoved: false"}
                                   << QStringList();
    QTest::newRow("battery failure does nothing") << QByteArray("<battery.fail>")
                                                  << QStringList{"'<battery.fail>'"} << QStringList();
    QTest::newRow("charger") << QByteArray("<charger.on>")
                             << QStringList{"VelaApp::handleChargeChanged: true"} << QStringList();
}

void TestDevice::tokens()
{
    QFETCH(QByteArray, token);
    QFETCH(QStringList, output);
    QFETCH(QStringList, programs);
    // Both card rows expect "reloadModel"; without the clearing, card out could pass on the text
    // card in left behind.
    m_output.clear();
    QVERIFY(send(token));
    for (const QString &line : output)
        QVERIFY2(waitForOutput(line), qPrintable(line + " missing in:\n" + m_output.right(3000)));
    for (const QString &line : programs)
        QTRY_VERIFY2(m_root.programLog().contains(line), qPrintable(line));
    QCOMPARE(m_app.state(), QProcess::Running);
}

void TestDevice::quitEndsWithZero()
{
    QVERIFY(send("<quit>"));
    QVERIFY(m_app.waitForFinished(VelaTestTime::scaled(15000)));
    // exitCode() means something only after a normal exit, so the status is checked first.
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    QVERIFY(m_output.contains("QApplication::exit = 0"));
}

// No GUI application is needed here: the screen belongs to the child process and QImage works
// without one.
QTEST_GUILESS_MAIN(TestDevice)
#include "tst_device.moc"
