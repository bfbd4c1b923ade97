// The music screen on the simulated device, driven by pen, keys and the
// command fifo: from the home screen's audio entry the sample songs and the
// page bar reach the panel; a keyword of one blank lists every song; a tap
// on a row plays it through the decoder and the player shows its name; an
// export nobody agreed to leaves it playing; "<quit>" leaves no decoder
// behind.
#include "testroot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace {

bool writeBytes(const QString &node, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(node).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

QByteArray records(const QList<QVector<int>> &list)
{
    QByteArray bytes;
    for (const QVector<int> &r : list) {
        input_event e{};
        e.type = quint16(r[0]);
        e.code = quint16(r[1]);
        e.value = r[2];
        bytes.append(reinterpret_cast<const char *>(&e), sizeof e);
    }
    return bytes;
}

// Dark pixels in a part of the panel, every other pixel.
int ink(const QImage &panel, const QRect &r)
{
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            dark += qGray(panel.pixel(x, y)) < 128;
    return dark;
}

// The dark pixels of a part of the panel, moved to its top left corner.
QVector<QPoint> glyphs(const QImage &panel, const QRect &r)
{
    QVector<QPoint> dots;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(panel.pixel(x, y)) < 128)
                dots << QPoint(x, y);
    if (dots.isEmpty())
        return dots;
    QPoint corner = dots.first();
    for (const QPoint &p : qAsConst(dots))
        corner = QPoint(qMin(corner.x(), p.x()), qMin(corner.y(), p.y()));
    for (QPoint &p : dots)
        p -= corner;
    return dots;
}

// Two parts of the panel show the same text in the same font (wherever it
// lies in each part): their dark pixels agree but for a few.
bool sameText(const QImage &one, const QRect &a, const QImage &other, const QRect &b)
{
    const QVector<QPoint> x = glyphs(one, a);
    const QVector<QPoint> y = glyphs(other, b);
    if (x.size() < 20 || y.size() < 20)
        return false;
    int common = 0;
    for (const QPoint &p : x)
        common += y.contains(p);
    return common * 10 >= qMax(x.size(), y.size()) * 9;
}

bool sameText(const QImage &panel, const QRect &a, const QRect &b)
{
    return sameText(panel, a, panel, b);
}

// The inked part of a part of the panel, in grey levels.
QImage inked(const QImage &panel, const QRect &r)
{
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(panel.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box.isEmpty() ? QImage() : panel.copy(box).convertToFormat(QImage::Format_Grayscale8);
}

// How far a text differs from another, drawn in another size: the first
// scaled onto the second, the mean difference of their grey levels.
double difference(const QImage &text, const QImage &other)
{
    if (text.isNull() || other.isNull())
        return 255;
    const QImage scaled = text.scaled(other.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < other.height(); ++y)
        for (int x = 0; x < other.width(); ++x)
            sum += qAbs(qGray(scaled.pixel(x, y)) - qGray(other.pixel(x, y)));
    return sum / (other.width() * other.height());
}

// Rows of the music list: 85 pixels from y 118, the name in the upper part.
QRect rowName(int row) { return QRect(60, 118 + row * 85 + 30, 300, 34); }
const QRect PlayerTitle(60, 572, 270, 50);
const QRect PageBar(240, 510, 120, 30);

// The row whose name the player shows (its title is larger than the rows'
// names): the one that fits clearly best, else -1.
int playerShows(const QImage &panel)
{
    const QImage title = inked(panel, PlayerTitle);
    QVector<double> d;
    for (int row = 0; row < 3; ++row)
        d << difference(inked(panel, rowName(row)), title);
    const int best = int(std::min_element(d.begin(), d.end()) - d.begin());
    for (int row = 0; row < 3; ++row)
        if (row != best && d[best] > d[row] * 0.8)
            return -1;
    return best;
}

} // namespace

class TestMusicScreenDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void songsOnThePanel();
    void blankKeywordListsAll();
    void tapPlays();
    void usbMountUnansweredKeepsPlaying();
    void quitLeavesNoDecoder();

private:
    bool tap(int x, int y);
    bool key(int code);
    bool send(const QByteArray &token) { return writeBytes(m_root.host("/tmp/mmi"), token); }
    int panelUpdates() const { return m_root.nodeLog("/dev/fb0").size(); }
    bool waitForPanel(int before);
    // Waits until the panel's picture meets a condition.
    bool shows(const std::function<bool(const QImage &)> &condition) const;
    QImage panel() const;
    // Processes started for this device (the decoder among them), other
    // than this test and the program.
    QList<int> deviceProcesses() const;

    TestRoot m_root;
    QProcess m_app;
    QString m_output;
    QImage m_list;
};

bool TestMusicScreenDevice::tap(int x, int y)
{
    const QString pen = m_root.host("/dev/input/event1");
    return writeBytes(pen, records({{EV_ABS, ABS_X, x}, {EV_ABS, ABS_Y, y}, {EV_KEY, BTN_TOUCH, 1}, {EV_SYN, SYN_REPORT, 0}}))
        && writeBytes(pen, records({{EV_ABS, ABS_X, x}, {EV_ABS, ABS_Y, y}, {EV_KEY, BTN_TOUCH, 0}, {EV_SYN, SYN_REPORT, 0}}));
}

bool TestMusicScreenDevice::key(int code)
{
    return writeBytes(m_root.host("/dev/input/event0"),
                      records({{EV_KEY, code, 1}, {EV_SYN, SYN_REPORT, 0}, {EV_KEY, code, 0}, {EV_SYN, SYN_REPORT, 0}}));
}

// The panel's picture follows its update log: the first one may not be
// there yet.
QImage TestMusicScreenDevice::panel() const
{
    QImage picture(m_root.host("/dev/fb0.png"));
    QElapsedTimer t;
    t.start();
    while (picture.isNull() && t.elapsed() < 20000) {
        QTest::qWait(20);
        picture.load(m_root.host("/dev/fb0.png"));
    }
    return picture;
}

bool TestMusicScreenDevice::waitForPanel(int before)
{
    QElapsedTimer t;
    t.start();
    while (panelUpdates() <= before && t.elapsed() < 20000)
        QTest::qWait(20);
    if (panelUpdates() <= before)
        return false;
    int seen = panelUpdates();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 500 && t.elapsed() < 30000) {
        QTest::qWait(20);
        if (panelUpdates() != seen) {
            seen = panelUpdates();
            quiet.restart();
        }
    }
    return true;
}

QList<int> TestMusicScreenDevice::deviceProcesses() const
{
    const QByteArray mark = "VELA_ROOT=" + QFile::encodeName(m_root.path());
    QList<int> found;
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        const int n = pid.toInt(&number);
        if (!number || n == int(::getpid()) || n == int(m_app.processId()))
            continue;
        QFile environ("/proc/" + pid + "/environ");
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        if (environ.readAll().split('\0').contains(mark))
            found << n;
    }
    return found;
}

bool TestMusicScreenDevice::shows(const std::function<bool(const QImage &)> &condition) const
{
    QElapsedTimer t;
    t.start();
    while (!condition(panel())) {
        if (t.elapsed() > 20000)
            return false;
        QTest::qWait(50);
    }
    return true;
}

void TestMusicScreenDevice::initTestCase()
{
    QVERIFY(m_root.makeSimulatedDevice());
    QCOMPARE(QDir(m_root.host("/home/audio")).entryList({"*.mp3"}).size(), 3);
    // A song long enough to be still playing whatever the machine's speed.
    QProcess gen;
    gen.start(VELA_BUILD_DIR "/tools/velamp3gen",
              {m_root.host("/home/audio/Morning Walk.mp3"), "600", "Morning Walk", "The Sample Band", "Simulated Songs"});
    QVERIFY(gen.waitForFinished(60000) && gen.exitCode() == 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "QWS_DISPLAY", "QWS_KEYBOARD", "QWS_MOUSE_PROTO"})
        env.remove(name);
    env.insert("VELA_ROOT", m_root.path());
    env.insert("VELA_DEBUG", "1");
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_app, &QProcess::readyRead, this, [this] { m_output += QString::fromLocal8Bit(m_app.readAll()); });
    m_app.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
    QVERIFY(m_app.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(m_output.contains("[Dorvi] end home"), 30000);
    QVERIFY(waitForPanel(0));
}

void TestMusicScreenDevice::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

void TestMusicScreenDevice::songsOnThePanel()
{
    const int before = panelUpdates();
    QVERIFY(tap(440, 130));   // the home screen's audio entry
    QTRY_VERIFY_WITH_TIMEOUT(m_output.contains("[QMusicBrowser::activateForm]"), 20000);
    QVERIFY(waitForPanel(before));
    // Three rows with three different names, none below; the page bar under
    // the list; the player shows the first song, the service's current one.
    QVERIFY(shows([](const QImage &p) {
        bool rows = true;
        for (int row = 0; row < 3; ++row)
            rows = rows && ink(p, rowName(row)) > 15;
        return rows && ink(p, rowName(3)) == 0 && !sameText(p, rowName(0), rowName(1))
            && !sameText(p, rowName(1), rowName(2)) && ink(p, PageBar) > 10 && playerShows(p) == 0;
    }));
    m_list = panel();
}

void TestMusicScreenDevice::blankKeywordListsAll()
{
    int before = panelUpdates();
    QVERIFY(key(KEY_SEARCH));
    QVERIFY(waitForPanel(before));
    // The whole keyboard is on the panel: its lowest row ("space") too.
    const QRect lowestKeys(0, 744, 600, 52);
    QVERIFY(shows([&](const QImage &p) { return ink(p, lowestKeys) > 100; }));
    const QImage dialog = panel();

    // An empty keyword is refused with a notice for a while; the dialog
    // stays.
    const QRect notice(140, 280, 300, 160);
    QVERIFY(tap(443, 375));   // OK
    QVERIFY(shows([&](const QImage &p) { return p.copy(notice) != dialog.copy(notice); }));
    QVERIFY(shows([&](const QImage &p) { return p.copy(notice) == dialog.copy(notice); }));

    // One blank: every song, in rows of 85 pixels below the title bar.
    before = panelUpdates();
    QVERIFY(tap(210, 770));   // space
    QVERIFY(waitForPanel(before));
    QVERIFY(tap(443, 375));   // OK
    QVERIFY(shows([this](const QImage &p) {
        bool rows = true;
        for (int row = 0; row < 3; ++row)
            rows = rows && sameText(p, QRect(60, 40 + row * 85 + 30, 300, 34), m_list, rowName(row));
        return rows && ink(p, QRect(60, 40 + 3 * 85 + 30, 300, 34)) == 0;
    }));

    // Back: the music screen again.
    QVERIFY(key(KEY_BACK));
    const QRect list(0, 118, 600, 400);
    QVERIFY(shows([&](const QImage &p) { return p.copy(list) == m_list.copy(list); }));
}

void TestMusicScreenDevice::tapPlays()
{
    QVERIFY(m_root.writeFile("/var/log/programs.log", QByteArray()));
    QVERIFY(tap(300, 118 + 85 + 42));   // "Morning Walk"
    QTRY_VERIFY_WITH_TIMEOUT(!m_root.programLog().filter(QRegularExpression("^madplay ")).isEmpty(), 20000);
    const QString line = m_root.programLog().filter(QRegularExpression("^madplay ")).first();
    QCOMPARE(line, "madplay --sample-rate=48000 " + m_root.host("/home/audio/Morning Walk.mp3"));
    // The player shows the tapped song's name; its row has the mark.
    const QRect mark(10, 118 + 85 + 20, 50, 45);
    QCOMPARE(ink(m_list, mark), 0);
    QVERIFY(shows([&](const QImage &p) { return playerShows(p) == 1 && ink(p, mark) > 20; }));
    QVERIFY(!deviceProcesses().isEmpty());
}

// The storage is exported only when the question to link with a computer
// was answered yes; unanswered, the song plays on.
void TestMusicScreenDevice::usbMountUnansweredKeepsPlaying()
{
    const QList<int> decoders = deviceProcesses();
    QVERIFY(!decoders.isEmpty());
    QVERIFY(send("<usb.mount.on>"));
    QTRY_VERIFY_WITH_TIMEOUT(m_output.contains("QMusicBrowser::usbMountStateChanged"), 20000);
    QVERIFY(send("<usb.mount.off>"));
    QTRY_COMPARE_WITH_TIMEOUT(m_output.count("QMusicBrowser::usbMountStateChanged"), 2, 20000);
    QCOMPARE(deviceProcesses(), decoders);
    QVERIFY(m_root.programLog().filter(QRegularExpression("^madplay ")).size() == 1);
}

void TestMusicScreenDevice::quitLeavesNoDecoder()
{
    // The song still plays when the program is told to end.
    QVERIFY(!deviceProcesses().isEmpty());
    QVERIFY(send("<quit>"));
    QVERIFY(m_app.waitForFinished(30000));
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(deviceProcesses().isEmpty(), 10000);
}

QTEST_GUILESS_MAIN(TestMusicScreenDevice)
#include "tst_musicscreendevice.moc"
