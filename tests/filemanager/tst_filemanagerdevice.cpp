// The file manager on the simulated device: reached from the home screen
// through the menu bar, folders entered and left, a file deleted through
// the mode menu, the memory card's root shown and taken away, and a song
// opened in the music screen.
#include "devicetest.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <linux/input.h>

namespace {

// The list's rows on the panel: below the title bar, the storage buttons
// and the path strip; 80 pixels each.
const int listTop = 157;
int rowY(int row)
{
    return listTop + 80 * row + 40;
}
const QRect PathStrip(100, 105, 480, 45);
// The menu bar at the bottom; its first row raised over the list when
// unfolded.
const QRect MenuBar(0, 712, 540, 84);
const QRect RaisedBooksTab(4, 625, 96, 70);
// The mode menu's first entry, the delete mode's OK on its bar and the
// OK of "Are you sure?".
const QRect DeleteModeEntry(230, 278, 120, 24);
const QRect DeleteBarOk(390, 660, 40, 26);
const QRect ConfirmOk(260, 420, 90, 36);

} // namespace

class TestFilemanagerDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fromHome();
    void folderAndBack();
    void deleteThroughModeMenu();
    void cardRoot();
    void songOpensMusic();

private:
    bool tap(int x, int y) { return m_device.tap(x, y); }
    bool key(int code) { return m_device.key(code); }
    bool command(const QByteArray &token) { return m_device.command(token); }
    bool waitForOutput(const QString &text, int from) { return m_device.waitForOutput(text, from); }
    bool shows(const std::function<bool(const QImage &)> &condition) { return m_device.waitForPanel(condition); }
    // Taps until the text shows in the output: a busy pop-up of the main
    // window (the lists reloading after a card change) takes taps while up.
    bool tapUntil(int x, int y, const QString &text);
    QString storage(const QString &relative) const { return m_device.root().host("/mnt/mmc/" + relative); }

    DeviceTest m_device;
    QImage m_root;
};

bool TestFilemanagerDevice::tapUntil(int x, int y, const QString &text)
{
    const int from = m_device.mark();
    for (int i = 0; i < 20; ++i) {
        if (!tap(x, y))
            return false;
        if (m_device.waitFor([&] { return m_device.output().indexOf(text, from) >= 0; }, 3000))
            return true;
    }
    return false;
}

void TestFilemanagerDevice::initTestCase()
{
    qputenv("VELA_SIM_STORAGE", "1");   // sample files in the storage partitions
    QVERIFY(m_device.makeDevice());
    QVERIFY(QFile::exists(storage("mmc0p2/Notes.txt")));
    QVERIFY(!QDir(storage("mmc0p2/Music")).entryList({"*.mp3"}).isEmpty());
    QVERIFY(m_device.start());
    QVERIFY(m_device.waitFor([this] { return QFile::exists(m_device.root().host("/tmp/mmi")); }));
}

void TestFilemanagerDevice::fromHome()
{
    const QImage home = m_device.panel();
    QVERIFY(tap(160, 130));   // the home screen's book list: the menu bar shows
    QVERIFY(shows([&](const QImage &p) { return !same(p, home, QRect(0, 130, 600, 480)) && ink(p, MenuBar) > 500; }));
    QVERIFY(tap(570, 754));   // the menu bar's unfold button: its first row raised
    QVERIFY(shows([](const QImage &p) { return ink(p, RaisedBooksTab) > 500; }));
    const int from = m_device.mark();
    QVERIFY(tap(162, 754));   // the file manager tab in the second row
    QVERIFY(waitForOutput("[File Manager] loadModel()", from));
    // Five rows: backup, [Books], [Music], [Pictures], Notes.txt.
    QVERIFY(shows([](const QImage &p) {
        for (int row = 0; row < 5; ++row)
            if (ink(p, QRect(150, rowY(row) - 20, 300, 40)) <= 20)
                return false;
        return ink(p, RaisedBooksTab) < 50;
    }));
    m_root = m_device.shown();
}

void TestFilemanagerDevice::folderAndBack()
{
    int from = m_device.mark();
    QVERIFY(tap(300, rowY(1)));   // [Books]
    QVERIFY(waitForOutput("dir path = " + storage("mmc0p2/Books") + "\n", from));
    // The path strip names the folder now.
    QVERIFY(shows([this](const QImage &p) { return ink(p, PathStrip) > ink(m_root, PathStrip); }));
    from = m_device.mark();
    QVERIFY(key(KEY_BACK));
    QVERIFY(waitForOutput("handleBack", from));
    QVERIFY(shows([this](const QImage &p) { return same(p, m_root, QRect(0, 100, 600, 500)); }));
}

void TestFilemanagerDevice::deleteThroughModeMenu()
{
    int from = m_device.mark();
    QVERIFY(key(KEY_MENU));
    QVERIFY(shows([](const QImage &p) { return ink(p, DeleteModeEntry) > 20; }));
    QVERIFY(tap(290, 289));   // DeleteMode, the menu's first entry in normal mode
    QVERIFY(waitForOutput("enterDeleteMode", from));
    // The mode's bar under the list, the menu gone.
    QVERIFY(shows([](const QImage &p) { return ink(p, DeleteBarOk) > 5 && ink(p, DeleteModeEntry) == 0; }));
    from = m_device.mark();
    QVERIFY(tap(300, rowY(4)));   // Notes.txt
    QVERIFY(waitForOutput("value = true to MAP", from));
    QVERIFY(tap(408, 673));   // OK on the bar
    QVERIFY(shows([](const QImage &p) { return ink(p, ConfirmOk) > 400; }));
    QVERIFY(QFile::exists(storage("mmc0p2/Notes.txt")));
    QVERIFY(tap(305, 438));   // OK in "Are you sure?"
    QVERIFY(m_device.waitFor([this] { return !QFile::exists(storage("mmc0p2/Notes.txt")); }));
    QVERIFY(QFile::exists(storage("mmc0p2/Books/Welcome.txt")));
    QVERIFY(shows([](const QImage &p) { return ink(p, ConfirmOk) < 50 && ink(p, QRect(150, rowY(4) - 20, 300, 40)) == 0; }));
}

void TestFilemanagerDevice::cardRoot()
{
    int from = m_device.mark();
    QVERIFY(command("<mmc.on>"));
    QVERIFY(waitForOutput("mmcChanged!!! inserted = true", from));
    QVERIFY(tapUntil(385, 68, "Click sd root button"));   // SD Card
    QVERIFY(shows([](const QImage &p) { return ink(p, QRect(150, rowY(0) - 20, 300, 40)) > 20; }));   // [Card Books]
    from = m_device.mark();
    QVERIFY(command("<mmc.off>"));
    QVERIFY(waitForOutput("Click nand root button", from));
    QVERIFY(m_device.running());
}

void TestFilemanagerDevice::songOpensMusic()
{
    QVERIFY(tapUntil(300, rowY(2), "dir path = " + storage("mmc0p2/Music") + "\n"));   // [Music]
    const QStringList songs =
        QDir(storage("mmc0p2/Music")).entryList({"*.mp3"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    QVERIFY(tapUntil(300, rowY(0), "CMD_AUDIO"));
    QVERIFY(m_device.waitFor([&] { return !m_device.root().programLog().filter("madplay").filter(songs.first()).isEmpty(); }));
}

QTEST_GUILESS_MAIN(TestFilemanagerDevice)
#include "tst_filemanagerdevice.moc"
