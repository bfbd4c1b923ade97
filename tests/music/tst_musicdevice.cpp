// Music on the simulated device: the sample songs reach the library and
// the home screen; the volume key shows the pop-up on the panel, the page
// keys set the mixer, and the pop-up goes away by itself.
#include "testroot.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QtTest>

// Runs the real program once against a simulated device root and watches it from outside, through
// its merged output, the panel picture and the log of started programs. initTestCase returns when
// the home screen has been reported and the picture exists, so the later slots can read m_output
// and panel() at once. Both test slots share that one process.
class TestMusicDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void samplesInLibrary();
    void volumePopup();

private:
    bool key(const char *name);
    QImage panel() const { return QImage(m_root.host("/dev/fb0.png")); }
    // volumePopup compares successive counts of these log lines to tell when the panel has come to
    // rest.
    int panelUpdates() const { return m_root.nodeLog("/dev/fb0").filter(QRegularExpression("^0xff02 ")).size(); }
    static int differing(const QImage &a, const QImage &b, const QRect &area);

    TestRoot m_root;
    QProcess m_app;
    QString m_output;
};

void TestMusicDevice::initTestCase()
{
    QVERIFY(m_root.makeSimulatedDevice());
    QCOMPARE(QDir(m_root.host("/home/audio")).entryList({"*.mp3"}).size(), 3);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Display settings of the desktop running the test must not reach the program.
    for (const char *name : {"QT_QPA_PLATFORM", "QWS_DISPLAY", "QWS_KEYBOARD", "QWS_MOUSE_PROTO"})
        env.remove(name);
    env.insert("VELA_ROOT", m_root.path());
    env.insert("VELA_DEBUG", "1");
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_app, &QProcess::readyRead, this, [this] { m_output += QString::fromLocal8Bit(m_app.readAll()); });
    m_app.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
    QVERIFY(m_app.waitForStarted(VelaTestTime::scaled(10000)));
    QTRY_VERIFY_WITH_TIMEOUT(m_output.contains("[Dorvi] end home"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_root.host("/dev/fb0.png")), 20000);
}

void TestMusicDevice::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(VelaTestTime::scaled(5000));
    }
}

bool TestMusicDevice::key(const char *name)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELA_ROOT", m_root.path());
    p.setProcessEnvironment(env);
    // The key counts as sent when the script ends in time with exit code 0.
    p.start("bash", {VELA_SOURCE_DIR "/scripts/send-key", name});
    return p.waitForFinished(VelaTestTime::scaled(10000)) && p.exitCode() == 0;
}

// Looks at every second pixel both ways: the pop-up's 369 x 160 area gives 185 x 80 = 14800
// samples. Both pictures must cover the area.
int TestMusicDevice::differing(const QImage &a, const QImage &b, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            n += qGray(a.pixel(x, y)) != qGray(b.pixel(x, y));
    return n;
}

void TestMusicDevice::samplesInLibrary()
{
    for (const char *song : {"Evening Rain.mp3", "Morning Walk.mp3", "Night Train.mp3"})
        QVERIFY2(m_output.contains(QStringLiteral("/home/audio/%1\"").arg(song)), song);
    QVERIFY(m_output.contains("[Dorvi] home audio entries: 3"));
}

void TestMusicDevice::volumePopup()
{
    const QRect popup(115, 320, 369, 160);
    QTest::qWait(0);
    QTRY_VERIFY_WITH_TIMEOUT(!panel().isNull(), 10000);
    // The panel is quiet: the last update is on it.
    int updates = -1;
    // Starting from -1, the first poll cannot match, so at least two equal counts in a row are
    // needed.
    QTRY_VERIFY_WITH_TIMEOUT([&] { const int n = panelUpdates(); const bool same = n == updates; updates = n; return same; }(),
                             10000);
    const QImage home = panel();
    // Empties the log, so the amixer lines found below come from this key press.
    m_root.writeFile("/var/log/programs.log", QByteArray());
    QVERIFY(key("volume"));
    QTRY_VERIFY_WITH_TIMEOUT(differing(panel(), home, popup) > 200, 15000);
    // Outside the pop-up nothing changed.
    QCOMPARE(differing(panel(), home, QRect(0, 100, 600, 200)), 0);
    QVERIFY(key("page-down"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_root.programLog().filter("amixer sset PCM").isEmpty(), 15000);
    // The level is the last word of the newest amixer line. A word that is no number reads as 0,
    // which is even, so the lower bound of 2 is what rejects it.
    const QString level = m_root.programLog().filter("amixer sset PCM").last().section(' ', -1);
    QVERIFY2(level.toInt() % 2 == 0 && level.toInt() >= 2, qPrintable(level));
    // Gone by itself after its time.
    QTRY_VERIFY_WITH_TIMEOUT(differing(panel(), home, popup) == 0, 20000);
}

QTEST_GUILESS_MAIN(TestMusicDevice)
#include "tst_musicdevice.moc"
