// The library on the simulated device: from the home screen to the book
// list on the panel, a page turn, a book opened, the all-marks screen and a
// card change.
#include "testroot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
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

} // namespace

class TestLibraryDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void libraryFromHome();
    void pageDownTurns();
    void tapOpensTheBook();
    void allMarksListsAnnotatedBook();
    void cardChange();

private:
    bool tap(int x, int y);
    bool key(int code);
    int panelUpdates() const { return m_root.nodeLog("/dev/fb0").size(); }
    // Waits for a panel update after `before` and for the panel to settle.
    bool waitForPanel(int before);
    QImage panel() const { return QImage(m_root.host("/dev/fb0.png")); }

    TestRoot m_root;
    QProcess m_app;
    QString m_output;
};

bool TestLibraryDevice::tap(int x, int y)
{
    const QString pen = m_root.host("/dev/input/event1");
    return writeRecords(pen, {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y), record(EV_KEY, BTN_TOUCH, 1),
                              record(EV_SYN, SYN_REPORT, 0)})
        && writeRecords(pen, {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y), record(EV_KEY, BTN_TOUCH, 0),
                              record(EV_SYN, SYN_REPORT, 0)});
}

bool TestLibraryDevice::key(int code)
{
    return writeRecords(m_root.host("/dev/input/event0"), {record(EV_KEY, code, 1), record(EV_SYN, SYN_REPORT, 0),
                                                           record(EV_KEY, code, 0), record(EV_SYN, SYN_REPORT, 0)});
}

bool TestLibraryDevice::waitForPanel(int before)
{
    QElapsedTimer t;
    t.start();
    while (panelUpdates() <= before && t.elapsed() < 20000)
        QTest::qWait(20);
    if (panelUpdates() <= before)
        return false;
    // Settled: no further update for a while.
    int seen = panelUpdates();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 400 && t.elapsed() < 30000) {
        QTest::qWait(20);
        if (panelUpdates() != seen) {
            seen = panelUpdates();
            quiet.restart();
        }
    }
    return true;
}

void TestLibraryDevice::initTestCase()
{
    QVERIFY(m_root.makeSimulatedDevice());
    // A bookmark in the info file of the generated text book; the scan
    // finds the book changed since and keeps the bookmark.
    const QString books = m_root.host("/home/books");
    const QStringList found = QDir(books).entryList({"*.txt"}, QDir::Files);
    QVERIFY(!found.isEmpty());
    const QString book = QDir(books).absoluteFilePath(found.first());
    QVERIFY(m_root.writeFile("/home/books/.info/" + found.first() + ".info",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<book>\n\t<info>\n\t\t<title>"
                                 + found.first().toUtf8() + "</title>\n\t</info>\n\t<marks>\n\t\t<mark type=\"mark\">\n"
                                 "\t\t\t<text>A marked page</text>\n\t\t\t<url>" + book.toUtf8()
                                 + "</url>\n\t\t\t<bookmark>pos=10</bookmark>\n\t\t\t<page>0</page>\n"
                                   "\t\t\t<pos>0.0100000</pos>\n\t\t\t<rank>0</rank>\n\t\t</mark>\n\t</marks>\n</book>\n"));
    // More books than one page holds.
    for (int i = 1; i <= 12; ++i)
        QVERIFY(m_root.writeFile(QStringLiteral("/home/books/shelf/Story %1.txt").arg(i, 2, 10, QLatin1Char('0')),
                                 "Once upon a time.\n"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("VELA_ROOT", m_root.path());
    env.insert("VELA_DEBUG", "1");
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_app, &QProcess::readyRead, this, [this] { m_output += QString::fromLocal8Bit(m_app.readAll()); });
    m_app.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
    QVERIFY(m_app.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(m_output.contains("[Dorvi] end init"), 30000);
    QVERIFY(waitForPanel(0));
}

void TestLibraryDevice::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

void TestLibraryDevice::libraryFromHome()
{
    const QImage home = panel();
    const int before = panelUpdates();
    QVERIFY(tap(160, 120));   // the home screen's book list entry
    QVERIFY(waitForPanel(before));
    const QImage library = panel();
    QVERIFY(library != home);
    // Rows with their titles below the tool bar, the page bar at the bottom.
    QVERIFY(ink(library, QRect(110, 130, 400, 160)) > 50);
    QVERIFY(ink(library, QRect(200, 640, 200, 50)) > 10);
}

void TestLibraryDevice::pageDownTurns()
{
    const QImage first = panel();
    const int before = panelUpdates();
    QVERIFY(key(KEY_PAGEDOWN));
    QVERIFY(waitForPanel(before));
    QVERIFY(panel() != first);
    // Back to the first page: the same picture again.
    const int second = panelUpdates();
    QVERIFY(key(KEY_PAGEUP));
    QVERIFY(waitForPanel(second));
    const QRect rows(0, 130, 600, 480);
    QCOMPARE(panel().copy(rows), first.copy(rows));
}

void TestLibraryDevice::tapOpensTheBook()
{
    const QString settings = m_root.host("/home/settings/velaapp.ini");
    const int before = panelUpdates();
    QVERIFY(tap(300, 40 + 85 + 40));   // the first row
    QVERIFY(waitForPanel(before));
    // The reading screen took the book; the library made it its current book.
    QTRY_VERIFY_WITH_TIMEOUT(QSettings(settings, QSettings::IniFormat).value("book/lastView").toString()
                                 .startsWith(m_root.host("/home/books")), 10000);
    const int back = panelUpdates();
    QVERIFY(key(KEY_BACK));
    QVERIFY(waitForPanel(back));
    // The continue-reading panel now shows the book above the tool bar.
    QVERIFY(ink(panel(), QRect(100, 45, 300, 40)) > 20);
}

void TestLibraryDevice::allMarksListsAnnotatedBook()
{
    const int before = panelUpdates();
    QVERIFY(tap(160, 754));   // the menu bar's marks tab
    QVERIFY(waitForPanel(before));
    // One row: the title and its counts under the tool bar.
    const QImage marks = panel();
    QVERIFY(ink(marks, QRect(100, 125, 450, 120)) > 50);
    QVERIFY(ink(marks, QRect(100, 260, 450, 120)) < 5);   // no second row
}

void TestLibraryDevice::cardChange()
{
    const QString mmi = m_root.host("/tmp/mmi");
    const int before = panelUpdates();
    const int fd = ::open(QFile::encodeName(mmi).constData(), O_WRONLY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    QVERIFY(::write(fd, "<mmc.off>", 9) == 9);
    ::close(fd);
    QTRY_VERIFY_WITH_TIMEOUT(m_output.contains("reloadModel"), 20000);
    QVERIFY(waitForPanel(before));
    // The book lies in the internal memory: the all-marks screen lists it still.
    QVERIFY(ink(panel(), QRect(100, 125, 450, 120)) > 50);
    QCOMPARE(m_app.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestLibraryDevice)
#include "tst_librarydevice.moc"
