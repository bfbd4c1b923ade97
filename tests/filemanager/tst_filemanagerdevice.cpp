// The file manager on the simulated device: reached from the home screen
// through the menu bar, folders entered and left, a file deleted through
// the mode menu, the memory card's root shown and taken away, and a song
// opened in the music screen.
#include "testroot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace {

bool writeRecords(const QString &node, const QList<input_event> &records)
{
    const int fd = ::open(QFile::encodeName(node).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool ok = true;
    for (const input_event &e : records)
        ok = ok && ::write(fd, &e, sizeof e) == ssize_t(sizeof e);
    ::close(fd);
    return ok;
}

input_event record(int type, int code, int value)
{
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

// Dark pixels in a part of the panel, sampled every other pixel.
int ink(const QImage &panel, const QRect &r)
{
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            dark += qGray(panel.pixel(x, y)) < 128;
    return dark;
}

// The list's rows on the panel: below the title bar, the storage buttons
// and the path strip; 80 pixels each.
const int listTop = 157;
int rowY(int row)
{
    return listTop + 80 * row + 40;
}

} // namespace

class TestFilemanagerDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fromHome();
    void folderAndBack();
    void deleteThroughModeMenu();
    void cardRoot();
    void songOpensMusic();

private:
    bool tap(int x, int y);
    bool key(int code);
    bool command(const QByteArray &token);
    int panelUpdates() const { return m_root.nodeLog("/dev/fb0").size(); }
    bool waitForPanel(int before);
    bool waitForOutput(const QString &text, int from, int ms = 30000);
    // Taps until the text shows in the output: a busy pop-up of the main
    // window (the lists reloading after a card change) takes taps while up.
    bool tapUntil(int x, int y, const QString &text);
    QImage panel() const { return QImage(m_root.host("/dev/fb0.png")); }
    QString storage(const QString &relative) const { return m_root.host("/mnt/mmc/" + relative); }

    TestRoot m_root;
    QProcess m_app;
    QString m_output;
};

bool TestFilemanagerDevice::tap(int x, int y)
{
    const QString pen = m_root.host("/dev/input/event1");
    return writeRecords(pen, {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y), record(EV_KEY, BTN_TOUCH, 1),
                              record(EV_SYN, SYN_REPORT, 0)})
        && writeRecords(pen, {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y), record(EV_KEY, BTN_TOUCH, 0),
                              record(EV_SYN, SYN_REPORT, 0)});
}

bool TestFilemanagerDevice::key(int code)
{
    return writeRecords(m_root.host("/dev/input/event0"), {record(EV_KEY, code, 1), record(EV_SYN, SYN_REPORT, 0),
                                                           record(EV_KEY, code, 0), record(EV_SYN, SYN_REPORT, 0)});
}

bool TestFilemanagerDevice::command(const QByteArray &token)
{
    const int fd = ::open(QFile::encodeName(m_root.host("/tmp/mmi")).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, token.constData(), token.size()) == token.size();
    ::close(fd);
    return ok;
}

bool TestFilemanagerDevice::waitForPanel(int before)
{
    QElapsedTimer t;
    t.start();
    while (panelUpdates() <= before && t.elapsed() < 30000)
        QTest::qWait(20);
    if (panelUpdates() <= before)
        return false;
    int seen = panelUpdates();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 400 && t.elapsed() < 40000) {
        QTest::qWait(20);
        if (panelUpdates() != seen) {
            seen = panelUpdates();
            quiet.restart();
        }
    }
    return true;
}

bool TestFilemanagerDevice::tapUntil(int x, int y, const QString &text)
{
    const int from = m_output.size();
    for (int i = 0; i < 20; ++i) {
        if (!tap(x, y))
            return false;
        if (waitForOutput(text, from, 3000))
            return true;
    }
    return false;
}

bool TestFilemanagerDevice::waitForOutput(const QString &text, int from, int ms)
{
    QElapsedTimer t;
    t.start();
    while (m_output.indexOf(text, from) < 0 && t.elapsed() < ms)
        QTest::qWait(20);
    return m_output.indexOf(text, from) >= 0;
}

void TestFilemanagerDevice::initTestCase()
{
    qputenv("VELA_SIM_STORAGE", "1");   // sample files in the storage partitions
    QVERIFY(m_root.makeSimulatedDevice());
    QVERIFY(QFile::exists(storage("mmc0p2/Notes.txt")));
    QVERIFY(!QDir(storage("mmc0p2/Music")).entryList({"*.mp3"}).isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("VELA_ROOT", m_root.path());
    env.insert("VELA_DEBUG", "1");
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_app, &QProcess::readyRead, this, [this] { m_output += QString::fromLocal8Bit(m_app.readAll()); });
    m_app.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
    QVERIFY(m_app.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(m_output.contains("[Dorvi] end home"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_root.host("/dev/fb0.png")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_root.host("/tmp/mmi")), 20000);
    QVERIFY(waitForPanel(-1));
}

void TestFilemanagerDevice::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

void TestFilemanagerDevice::fromHome()
{
    int before = panelUpdates();
    QVERIFY(tap(160, 130));   // the home screen's book list: the menu bar shows
    QVERIFY(waitForPanel(before));
    before = panelUpdates();
    QVERIFY(tap(570, 754));   // the menu bar's unfold button
    QVERIFY(waitForPanel(before));
    const int from = m_output.size();
    before = panelUpdates();
    QVERIFY(tap(162, 754));   // the file manager tab in the second row
    QVERIFY(waitForOutput("[File Manager] loadModel()", from));
    QVERIFY(waitForPanel(before));
    // Five rows: backup, [Books], [Music], [Pictures], Notes.txt.
    for (int row = 0; row < 5; ++row)
        QTRY_VERIFY_WITH_TIMEOUT(ink(panel(), QRect(150, rowY(row) - 20, 300, 40)) > 20, 30000);
}

void TestFilemanagerDevice::folderAndBack()
{
    const QImage root = panel();
    int from = m_output.size();
    int before = panelUpdates();
    QVERIFY(tap(300, rowY(1)));   // [Books]
    QVERIFY(waitForOutput("dir path = " + storage("mmc0p2/Books") + "\n", from));
    QVERIFY(waitForPanel(before));
    // The path strip names the folder now.
    QTRY_VERIFY_WITH_TIMEOUT(ink(panel(), QRect(100, 105, 480, 45)) > ink(root, QRect(100, 105, 480, 45)), 30000);
    from = m_output.size();
    before = panelUpdates();
    QVERIFY(key(KEY_BACK));
    QVERIFY(waitForOutput("handleBack", from));
    QVERIFY(waitForPanel(before));
    QTRY_COMPARE_WITH_TIMEOUT(ink(panel(), QRect(0, listTop, 600, 400)), ink(root, QRect(0, listTop, 600, 400)), 30000);
}

void TestFilemanagerDevice::deleteThroughModeMenu()
{
    int from = m_output.size();
    int before = panelUpdates();
    QVERIFY(key(KEY_MENU));
    QVERIFY(waitForPanel(before));
    before = panelUpdates();
    QVERIFY(tap(290, 289));   // DeleteMode, the menu's first entry in normal mode
    QVERIFY(waitForOutput("enterDeleteMode", from));
    QVERIFY(waitForPanel(before));
    from = m_output.size();
    QVERIFY(tap(300, rowY(4)));   // Notes.txt
    QVERIFY(waitForOutput("value = true to MAP", from));
    before = panelUpdates();
    QVERIFY(tap(408, 673));   // OK on the bar
    QVERIFY(waitForPanel(before));
    QVERIFY(QFile::exists(storage("mmc0p2/Notes.txt")));
    QVERIFY(tap(305, 438));   // OK in "Are you sure?"
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(storage("mmc0p2/Notes.txt")), 20000);
    QVERIFY(QFile::exists(storage("mmc0p2/Books/Welcome.txt")));
}

void TestFilemanagerDevice::cardRoot()
{
    int from = m_output.size();
    QVERIFY(command("<mmc.on>"));
    QVERIFY(waitForOutput("mmcChanged!!! inserted = true", from));
    int before = panelUpdates();
    QVERIFY(tapUntil(385, 68, "Click sd root button"));   // SD Card
    QVERIFY(waitForPanel(before));
    QTRY_VERIFY_WITH_TIMEOUT(ink(panel(), QRect(150, rowY(0) - 20, 300, 40)) > 20, 30000);   // [Card Books]
    from = m_output.size();
    QVERIFY(command("<mmc.off>"));
    QVERIFY(waitForOutput("Click nand root button", from));
    QCOMPARE(m_app.state(), QProcess::Running);
}

void TestFilemanagerDevice::songOpensMusic()
{
    int before = panelUpdates();
    QVERIFY(tapUntil(300, rowY(2), "dir path = " + storage("mmc0p2/Music") + "\n"));   // [Music]
    QVERIFY(waitForPanel(before));
    const QStringList songs =
        QDir(storage("mmc0p2/Music")).entryList({"*.mp3"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    QVERIFY(tapUntil(300, rowY(0), "CMD_AUDIO"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_root.programLog().filter("madplay").filter(songs.first()).isEmpty(), 30000);
}

QTEST_GUILESS_MAIN(TestFilemanagerDevice)
#include "tst_filemanagerdevice.moc"
