// The slideshow on the simulated device, from the home screen's image
// entry: the settings page, the background-music picker with the sample
// songs and the chosen name, the slideshow stepping the pictures with the
// fake decoder playing the song, the bar on a pen tap, its leave button back
// to the thumbnail list with the decoder gone, and the Search key listing
// the matching pictures.
#include "devicetest.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

namespace {

const int KeyBack = 158;
const int KeySearch = 217;

// Places on the panel (600 x 800, the title bar's 40 pixels on top).
const QRect SettingsButton(500, 45, 52, 60);
const QRect SlideshowButton(398, 45, 72, 60);
const QRect FirstThumbnailName(250, 205, 220, 30);
const QRect IntervalLeft(333, 60, 40, 40);
const QRect IntervalText(380, 42, 137, 76);
const QRect MusicBox(36, 218, 46, 46);
const QRect SelectMusic(48, 294, 234, 58);
const QRect SongName(290, 300, 300, 50);
const QRect PickerRow0(60, 55, 300, 35);
const QRect SlideshowBar(115, 707, 370, 80);
const QPoint LeaveButton(437, 745);

// No busy pop-up (centred, 368 x 160) over the screen: its left edge is not
// drawn. Taps reach the screen only once it is gone.
bool noBusy(const QImage &p)
{
    return ink(p, QRect(110, 330, 14, 140), 1) < 30;
}

QRect pickerRow(int row)
{
    return PickerRow0.translated(0, 75 * row);
}

} // namespace

class TestImageDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsPage();
    void pickSong();
    void slideshow();
    void leaveEndsTheSong();
    void search();

private:
    // The fake decoders of this device still running.
    int decoders();

    DeviceTest m_device;
    TestRoot &m_root = m_device.root();
    QImage m_settings;
};

void TestImageDevice::initTestCase()
{
    QVERIFY(m_device.makeDevice());
    QVERIFY(QDir(m_root.host("/home/image")).entryList({"*.png"}).size() >= 2);
    QVERIFY(QDir(m_root.host("/home/audio")).entryList({"*.mp3"}).size() == 3);
    QVERIFY(m_device.start());
}

int TestImageDevice::decoders()
{
    const QByteArray mark = "VELA_ROOT=" + QFile::encodeName(m_root.path());
    int found = 0;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int n = pid.toInt(&number);
        if (!number || n == int(::getpid()) || n == int(m_device.process().processId()))
            continue;
        QFile environ("/proc/" + pid + "/environ");
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (!environ.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
            continue;
        // The fake decoder stands for a repeating song as "sleep infinity".
        if (environ.readAll().split('\0').contains(mark) && cmdline.readAll().contains("infinity"))
            ++found;
    }
    return found;
}

void TestImageDevice::settingsPage()
{
    QVERIFY(m_device.tap(160, 500));   // the home screen's image entry
    QVERIFY(m_device.waitForOutput("[QImageBrowser::activateForm]"));
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return ink(p, SettingsButton) > 50 && ink(p, SlideshowButton) > 50 && ink(p, FirstThumbnailName) > 20
            && noBusy(p);
    }));
    QVERIFY(m_device.tap(SettingsButton.center()));
    QVERIFY(m_device.waitForOutput("[QImageBrowser::showSettings]"));
    // The interval, both check boxes, the song button and "None".
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return ink(p, IntervalText) > 30 && ink(p, MusicBox) > 20 && ink(p, SelectMusic) > 40 && ink(p, SongName) > 10
            && ink(p, QRect(0, 400, 600, 400)) < 20;
    }));
    m_settings = m_device.shown();
    // Two seconds a picture, and background music on.
    QVERIFY(m_device.tap(IntervalLeft.center()));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) { return !sameInk(p, IntervalText, m_settings, IntervalText); }));
    QVERIFY(m_device.tap(MusicBox.center()));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) { return ink(p, MusicBox, 1) > ink(m_settings, MusicBox, 1) + 10; }));
}

void TestImageDevice::pickSong()
{
    QVERIFY(m_device.tap(SelectMusic.center()));
    // The sample songs, one a row.
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return ink(p, pickerRow(0)) > 15 && ink(p, pickerRow(1)) > 15 && ink(p, pickerRow(2)) > 15
            && ink(p, SelectMusic) < 10;
    }));
    QVERIFY(m_device.tap(pickerRow(0).center()));
    // Back on the settings page with the song's name in place of "None".
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return ink(p, SelectMusic) > 40 && ink(p, SongName) > 10 && !sameInk(p, SongName, m_settings, SongName);
    }));
}

void TestImageDevice::slideshow()
{
    QVERIFY(m_device.key(KeyBack));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, SlideshowButton) > 50 && noBusy(p); }));
    const int programs = m_device.logLines("/var/log/programs.log");
    int from = m_device.mark();
    QVERIFY(m_device.tap(SlideshowButton.center()));
    // The song plays on repeat through the decoder.
    QVERIFY(m_device.waitForLogLine("/var/log/programs.log", "madplay -r --sample-rate=48000 ", programs));
    QVERIFY(m_device.waitForLogLine("/var/log/programs.log", "Evening Rain.mp3", programs));
    QVERIFY(m_device.waitForOutput("[QImageShow::slideShowOn] interval:  2000", from));
    // Each step of the slide timer is a panel update of its own.
    for (int step = 0; step < 2; ++step) {
        const int before = m_device.panelUpdates();
        from = m_device.mark();
        QVERIFY(m_device.waitForOutput("[QImageShow::nextImage]:", from));
        QVERIFY(m_device.waitForUpdate(before));
    }
    QVERIFY(m_device.waitFor([this] { return decoders() == 1; }));
    // A pen tap pauses and shows the slideshow bar.
    from = m_device.mark();
    QVERIFY(m_device.tap(300, 400));
    QVERIFY(m_device.waitForOutput("[QImageShow::slideShowPause] restore sleep mode", from));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, SlideshowBar) > 200; }));
}

void TestImageDevice::leaveEndsTheSong()
{
    const int from = m_device.mark();
    QVERIFY(m_device.tap(LeaveButton));
    QVERIFY(m_device.waitForOutput("[QImageBrowser::activateForm]", from));
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return ink(p, SlideshowButton) > 50 && ink(p, FirstThumbnailName) > 20 && noBusy(p);
    }));
    QVERIFY(m_device.waitFor([this] { return decoders() == 0; }));
    QCOMPARE(m_root.nodeLog("/dev/audio_cmd").last(), QStringLiteral("0x7 0"));
}

void TestImageDevice::search()
{
    QVERIFY(m_device.key(KeySearch));
    // The keyword dialog over the lower half, told by its black OK button
    // (the list below has rows and thumbnails there too): "sam", then OK.
    const QRect okButton(405, 366, 78, 42);
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return ink(p, okButton, 1) > okButton.width() * okButton.height() / 2 && ink(p, QRect(20, 620, 560, 170)) > 500;
    }));
    const QRect keyword(16, 416, 200, 30);
    const int empty = ink(m_device.shown(), keyword, 1);
    for (const QPoint &k : {QPoint(131, 685), QPoint(75, 685), QPoint(443, 731)})
        QVERIFY(m_device.tap(k));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return ink(p, keyword, 1) > empty + 100; }));
    QVERIFY(m_device.tap(443, 375));
    // Six rows of matching pictures with their names, the page bar below.
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        bool rows = true;
        for (int row = 0; row < 3; ++row)
            rows = rows && ink(p, QRect(250, 50 + 108 * row, 220, 30)) > 20;
        return rows && ink(p, QRect(200, 730, 200, 30)) > 10 && ink(p, QRect(20, 620, 560, 60)) < 400;
    }));
}

QTEST_MAIN(TestImageDevice)
#include "tst_imagedevice.moc"
