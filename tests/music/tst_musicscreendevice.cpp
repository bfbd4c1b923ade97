// The music screen on the simulated device, driven by pen, keys and the
// command fifo: from the home screen's audio entry the sample songs and the
// page bar reach the panel; a keyword of one blank lists every song; a tap
// on a row plays it through the decoder and the player shows its name; a
// host's mount nobody agreed to leaves it playing, the storage exported
// after the user's yes stops it; "<quit>" leaves no decoder behind.
#include "devicetest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <linux/input.h>
#include <unistd.h>

namespace {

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
// The link-to-computer question in the middle of the panel, and its Yes.
const QRect Question(110, 288, 380, 224);
const QPoint Yes(305, 441);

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
    void songsOnThePanel();
    void blankKeywordListsAll();
    void tapPlays();
    void usbMountUnansweredKeepsPlaying();
    void usbMountExportedStops();
    void quitLeavesNoDecoder();

private:
    bool shows(const std::function<bool(const QImage &)> &condition) { return m_device.waitForPanel(condition); }
    bool tap(int x, int y) { return m_device.tap(x, y); }
    bool key(int code) { return m_device.key(code); }
    bool send(const QByteArray &token) { return m_device.command(token); }
    // Processes started for this device (the decoder among them), other
    // than this test and the program.
    QList<int> deviceProcesses();
    // The decoder standing for the playing song: the simulated decoder
    // first decodes the song once and then becomes a waiting process
    // ("sleep"); 0 while there is none or its first decode still runs.
    int playingDecoder();
    // Waits for that state and gives the decoder.
    int waitForPlayingDecoder();
    int madplayRuns() const { return m_root.programLog().filter(QRegularExpression("^madplay ")).size(); }

    DeviceTest m_device;
    TestRoot &m_root = m_device.root();
    QImage m_list;
};

QList<int> TestMusicScreenDevice::deviceProcesses()
{
    const QByteArray mark = "VELA_ROOT=" + QFile::encodeName(m_root.path());
    QList<int> found;
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        const int n = pid.toInt(&number);
        if (!number || n == int(::getpid()) || n == int(m_device.process().processId()))
            continue;
        QFile environ("/proc/" + pid + "/environ");
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        if (environ.readAll().split('\0').contains(mark))
            found << n;
    }
    return found;
}

int TestMusicScreenDevice::playingDecoder()
{
    int found = 0;
    for (int pid : deviceProcesses()) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "sleep")
            continue;
        if (found)
            return 0;   // two songs at once is no steady state
        found = pid;
    }
    return found;
}

int TestMusicScreenDevice::waitForPlayingDecoder()
{
    int pid = 0;
    // The first decode of a ten-minute song: generous on a busy machine.
    m_device.waitFor([&] { return (pid = playingDecoder()) != 0; }, 120000);
    return pid;
}

void TestMusicScreenDevice::initTestCase()
{
    QVERIFY(m_device.makeDevice());
    QCOMPARE(QDir(m_root.host("/home/audio")).entryList({"*.mp3"}).size(), 3);
    // A song long enough to be still playing whatever the machine's speed.
    QProcess gen;
    gen.start(VELA_BUILD_DIR "/tools/velamp3gen",
              {m_root.host("/home/audio/Morning Walk.mp3"), "600", "Morning Walk", "The Sample Band", "Simulated Songs"});
    QVERIFY(gen.waitForFinished(VelaTestTime::scaled(60000)) && gen.exitCode() == 0);

    QVERIFY(m_device.start());
}

void TestMusicScreenDevice::songsOnThePanel()
{
    QVERIFY(tap(440, 130));   // the home screen's audio entry
    QVERIFY(m_device.waitForOutput("[QMusicBrowser::activateForm]"));
    // Three rows with three different names, none below; the page bar under
    // the list; the player shows the first song, the service's current one.
    QVERIFY(shows([](const QImage &p) {
        bool rows = true;
        for (int row = 0; row < 3; ++row)
            rows = rows && ink(p, rowName(row)) > 15;
        return rows && ink(p, rowName(3)) == 0 && !sameText(p, rowName(0), rowName(1))
            && !sameText(p, rowName(1), rowName(2)) && ink(p, PageBar) > 10 && playerShows(p) == 0;
    }));
    m_list = m_device.shown();
}

void TestMusicScreenDevice::blankKeywordListsAll()
{
    QVERIFY(key(KEY_SEARCH));
    // The whole keyboard is on the panel: its lowest row ("space") too.
    const QRect lowestKeys(0, 744, 600, 52);
    QVERIFY(shows([&](const QImage &p) { return !same(p, m_list, lowestKeys) && ink(p, lowestKeys) > 100; }));
    const QImage dialog = m_device.shown();

    // An empty keyword is refused with a notice for a while; the dialog
    // stays.
    const QRect notice(140, 280, 300, 160);
    QVERIFY(tap(443, 375));   // OK
    QVERIFY(shows([&](const QImage &p) { return p.copy(notice) != dialog.copy(notice); }));
    QVERIFY(shows([&](const QImage &p) { return p.copy(notice) == dialog.copy(notice); }));

    // One blank: every song, in rows of 85 pixels below the title bar.
    QVERIFY(tap(210, 770));   // space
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
    const int decoder = waitForPlayingDecoder();
    QVERIFY(decoder != 0);
    const int from = m_device.mark();
    QVERIFY(send("<usb.mount.on>"));
    QVERIFY(m_device.waitForOutput("QMusicBrowser::usbMountStateChanged", from));
    QVERIFY(send("<usb.mount.off>"));
    QVERIFY(m_device.waitFor([&] { return m_device.output().mid(from).count("QMusicBrowser::usbMountStateChanged") == 2; }));
    QCOMPARE(playingDecoder(), decoder);
    QCOMPARE(madplayRuns(), 1);
}

// The cable, the question answered yes with the pen, the host's mount: the
// song stops, its decoder ends and the player's title clears. The host
// gives the storage back and the cable goes; nothing plays again.
void TestMusicScreenDevice::usbMountExportedStops()
{
    QVERIFY(waitForPlayingDecoder() != 0);
    QVERIFY(ink(m_device.panel(), PlayerTitle) > 20);
    const QImage before = m_device.panel();
    int from = m_device.mark();
    QVERIFY(send("<usb.on>"));
    QVERIFY(m_device.waitForOutput("QSettingLinkPc::linkToPc", from));
    QVERIFY(shows([&](const QImage &p) { return !same(p, before, Question) && ink(p, Question) > 200; }));
    const QImage question = m_device.shown();
    QVERIFY(tap(Yes.x(), Yes.y()));
    QVERIFY(m_device.waitForOutput("QSettingDialogSync::QSettingDialogSync", from));
    // "Sync in progress" where the question was; the song still plays.
    QVERIFY(shows([&](const QImage &p) { return !same(p, question, Question) && ink(p, Question) > 200; }));
    QVERIFY(playingDecoder() != 0);

    from = m_device.mark();
    QVERIFY(send("<usb.mount.on>"));
    QVERIFY(m_device.waitForOutput("QMusicBrowser::usbMountStateChanged", from));
    QVERIFY(m_device.waitFor([this] { return deviceProcesses().isEmpty(); }));
    QVERIFY(shows([](const QImage &p) { return ink(p, PlayerTitle) == 0; }));

    // The storage back: the dialog closes and the libraries are read again.
    from = m_device.mark();
    QVERIFY(send("<usb.mount.off>"));
    QVERIFY(m_device.waitForOutput("QSettingDialogSync::handleUsbMountChanged state = false", from));
    QVERIFY(m_device.waitForOutput("finishReload", from, 60000));
    QVERIFY(send("<usb.off>"));
    QVERIFY(m_device.waitForOutput("VelaApp::handleUsbStateChanged: false", from));
    QVERIFY(shows([&](const QImage &p) { return same(p, before, Question); }));
    QCOMPARE(madplayRuns(), 1);
    QVERIFY(deviceProcesses().isEmpty());
    QVERIFY(m_device.running());
}

void TestMusicScreenDevice::quitLeavesNoDecoder()
{
    // A song plays again when the program is told to end.
    QVERIFY(tap(300, 118 + 85 + 42));   // "Morning Walk"
    QTRY_VERIFY_WITH_TIMEOUT(madplayRuns() == 2, 20000);
    QVERIFY(!deviceProcesses().isEmpty());
    QVERIFY(send("<quit>"));
    QVERIFY(m_device.waitForFinished());
    QCOMPARE(m_device.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_device.process().exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(deviceProcesses().isEmpty(), 10000);
}

QTEST_GUILESS_MAIN(TestMusicScreenDevice)
#include "tst_musicscreendevice.moc"
