// The power layer in the program on a simulated device: the screen saver
// comes after its idle time and reaches the panel, and a key takes it away.
#include "testroot.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

// Starts the real velaapp as a child process on a simulated device and watches it from outside,
// through its printed output, the panel picture and its process state. Keys reach it through the
// input node. The slots share one process and depend on their order: the screen saver must have
// come up in the first test before the second can take it away.
class TestPowerDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void screenSaverOnPanel();
    void keyRemovesScreenSaver();

private:
    bool waitForOutput(const QString &text, int ms = 10000);
    bool pressKey(int code);
    int darkPixelsOfFrame() const;

    TestRoot m_root;
    QProcess m_app;
    QString m_output;
};

void TestPowerDevice::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(VELA_BIN_DIR "/velaapp")), "the program is not built");
    QVERIFY(m_root.makeSimulatedDevice());
    {
        // The inner block ends the life of this QSettings object, which writes the file before the
        // program starts and reads it.
        QSettings ini(m_root.host("/home/settings/velaapp.ini"), QSettings::IniFormat);
        ini.setValue("setting/screensaver/on", true);
        ini.setValue("setting/screensaver/t_screensaver", 1500);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A platform chosen for the test run must not be inherited by the program.
    env.remove("QT_QPA_PLATFORM");
    env.insert("VELA_ROOT", m_root.path());
    env.insert("VELA_DEBUG", "1");
    m_app.setProcessEnvironment(env);
    // Error output joins normal output, so waitForOutput() finds a text whichever way it was
    // printed.
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_app, &QProcess::readyRead, this, [this] { m_output += QString::fromLocal8Bit(m_app.readAll()); });
    m_app.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
    QVERIFY(m_app.waitForStarted(VelaTestTime::scaled(10000)));
    QVERIFY(waitForOutput("[Dorvi] end init", 20000));
}

void TestPowerDevice::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(VelaTestTime::scaled(5000));
    }
}

bool TestPowerDevice::waitForOutput(const QString &text, int ms)
{
    QElapsedTimer t;
    t.start();
    // qWait() runs the event loop, which is what lets new output reach m_output. The loop also
    // ends early if the program stops.
    while (!m_output.contains(text) && t.elapsed() < ms && m_app.state() == QProcess::Running)
        QTest::qWait(20);
    return m_output.contains(text);
}

bool TestPowerDevice::pressKey(int code)
{
    const QByteArray path = QFile::encodeName(m_root.host("/dev/input/event0"));
    // With O_NONBLOCK a named pipe that nobody reads makes open() fail at once instead of hanging
    // the test.
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    input_event records[4];
    // Records 1 and 3 stay all zero, which is a SYN_REPORT event: one closes the press, the other
    // the release.
    std::memset(records, 0, sizeof records);
    records[0].type = EV_KEY;
    records[0].code = quint16(code);
    records[0].value = 1;
    records[2].type = EV_KEY;
    records[2].code = quint16(code);
    records[2].value = 0;
    const bool ok = ::write(fd, records, sizeof records) == ssize_t(sizeof records);
    ::close(fd);
    return ok;
}

// The built-in cover is a frame 20 pixels in from the edge: count the dark
// pixels on its left side in the panel picture.
int TestPowerDevice::darkPixelsOfFrame() const
{
    const QImage panel(m_root.host("/dev/fb0.png"));
    if (panel.isNull())
        return -1;
    int dark = 0;
    // Takes 60 samples, y from 100 to 690 in steps of 10.
    for (int y = 100; y < 700; y += 10)
        dark += qGray(panel.pixel(22, y)) < 96;
    return dark;
}

void TestPowerDevice::screenSaverOnPanel()
{
    // 1500 ms without input: the window server's screen saver runs.
    QVERIFY2(waitForOutput("VelaPowerSaver::changeScreen: 1", 15000), qPrintable(m_output.right(3000)));
    // At least 55 of the 60 samples must be dark, which leaves room for a few light ones.
    QTRY_VERIFY_WITH_TIMEOUT(darkPixelsOfFrame() >= 55, 10000);
    QVERIFY(m_output.contains("VelaPowerSaver::save"));
}

void TestPowerDevice::keyRemovesScreenSaver()
{
    // Forgets the earlier output, so the text waited for below must come after the key.
    m_output.clear();
    QVERIFY(pressKey(KEY_PAGEDOWN));
    QVERIFY2(waitForOutput("timer_restore update"), qPrintable(m_output.right(3000)));
    QTRY_VERIFY_WITH_TIMEOUT(darkPixelsOfFrame() < 20, 10000);
    QCOMPARE(m_app.state(), QProcess::Running);
}

// The test itself needs no window system; QImage reads the panel picture without one.
QTEST_GUILESS_MAIN(TestPowerDevice)
#include "tst_powerdevice.moc"
