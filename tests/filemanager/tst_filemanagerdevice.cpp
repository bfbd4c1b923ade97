// The file manager on the simulated device: reached from the home screen
// through the menu bar, folders entered and left, a file deleted through
// the mode menu, the memory card's root shown and taken away, the file
// search from its Search key, and a song opened in the music screen.
#include "devicetest.h"
#include "dialogframe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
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
const QRect PageBar(250, 660, 100, 26);
// The search screen: the name field (its left edge inside the frame, then
// the name), the result rows with a name and a size each, the page bar and
// Find; the name's keyboard dialog: its OK, its edit and two keys.
const QRect SearchLabel(10, 60, 60, 24);
const QRect NameField(158, 52, 430, 38);
const QRect NameFieldEdge(160, 58, 4, 26);
const QRect NameFieldText(164, 58, 200, 26);
const QRect SearchRows(0, 100, 590, 480);
const QRect SearchPageBar(250, 615, 100, 26);
const QRect FindButton(470, 658, 118, 38);
QRect searchName(int row) { return QRect(15, 99 + 80 * row + 20, 300, 40); }
QRect searchSize(int row) { return QRect(450, 99 + 80 * row + 20, 130, 40); }
const QRect NameDialogOk(404, 262, 80, 40);
const QRect NameDialogEdit(18, 324, 564, 28);
const QPoint NameKeyT(272, 547);
const QPoint NameKeyX(163, 639);

// Two parts of the panel show about as much text ("1 of 1" against
// "1/1": a third less).
bool sameAmount(const QImage &a, const QRect &ra, const QImage &b, const QRect &rb)
{
    const int x = ink(a, ra, 1), y = ink(b, rb, 1);
    return x > 10 && qAbs(x - y) * 10 <= y;
}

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
    void searchFromFileManager();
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
    // The question keeps its sign, its text and its buttons inside its frame
    // (looked for below the list's upper rows).
    const QString fault = dialogFrameFault(m_device.shown(), nullptr, 250);
    QVERIFY2(fault.isEmpty(), qPrintable("Are you sure?: " + fault));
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
    // The lists reloaded: the busy pop-up is gone.
    QVERIFY(waitForOutput("finishReload", from));
    QVERIFY(m_device.running());
}

void TestFilemanagerDevice::searchFromFileManager()
{
    int from = m_device.mark();
    QVERIFY(key(KEY_SEARCH));
    QVERIFY(waitForOutput("[File Manager] deactivateForm", from));
    // The search screen: its label, an empty list counted "1 of 1"
    // (as the file manager counts its one page), Find.
    QVERIFY(shows([this](const QImage &p) {
        return ink(p, SearchLabel) > 10 && ink(p, SearchRows) == 0 && ink(p, FindButton) > 20
            && sameAmount(p, SearchPageBar, m_root, PageBar);
    }));
    from = m_device.mark();
    QVERIFY(command("<mmc.on>"));
    QVERIFY(waitForOutput("mmcChanged!!! inserted = true", from));
    QVERIFY(waitForOutput("finishReload", from));

    // "txt" typed into the name field's keyboard dialog.
    QVERIFY(tap(NameField.center().x(), NameField.center().y()));
    QVERIFY(shows([](const QImage &p) { return ink(p, NameDialogOk) > 500; }));
    const QImage dialog = m_device.shown();
    for (const QPoint &key : {NameKeyT, NameKeyX, NameKeyT})
        QVERIFY(tap(key.x(), key.y()));
    QVERIFY(shows([&](const QImage &p) { return ink(p, NameDialogEdit) > ink(dialog, NameDialogEdit) + 15; }));
    QVERIFY(tap(NameDialogOk.center().x(), NameDialogOk.center().y()));
    // The name in the field, clear of its left edge.
    QVERIFY(shows([](const QImage &p) {
        return ink(p, NameDialogOk) < 50 && ink(p, NameFieldText) > 10 && ink(p, NameFieldEdge) == 0;
    }));

    // Find: every text file of the memory and the card, a row each with its
    // name and size, in the order of the walk.
    QStringList expected;
    QSet<QString> seen;
    for (const QString &root : {storage("mmc0p2"), m_device.root().host("/home/books"), storage("mmc1p1")}) {
        QDirIterator it(root, {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            if (!file.canonicalFilePath().contains("/.") && !seen.contains(file.canonicalFilePath())) {
                seen.insert(file.canonicalFilePath());
                expected << file.absoluteFilePath();
            }
        }
    }
    QVERIFY(expected.size() >= 4);
    from = m_device.mark();
    QVERIFY(tap(FindButton.center().x(), FindButton.center().y()));
    QVERIFY(waitForOutput("[VelaSearchFile] loadDir " + storage("mmc1p1"), from));
    const int shown = qMin(int(expected.size()), 6);
    QVERIFY(shows([&](const QImage &p) {
        for (int row = 0; row < shown; ++row)
            if (ink(p, searchName(row)) <= 20 || ink(p, searchSize(row)) <= 5)
                return false;
        return shown == 6 || ink(p, searchName(shown)) == 0;
    }));
    const QImage found = m_device.shown();

    // A text result opens in the reader; Back comes back to the results.
    from = m_device.mark();
    QVERIFY(tap(300, searchName(0).center().y()));
    QVERIFY(waitForOutput("CMD_BOOKS, url = ", from));
    const QRegularExpressionMatch opened =
        QRegularExpression("CMD_BOOKS, url = \"([^\"]+)\"").match(m_device.output().mid(from));
    QVERIFY(opened.hasMatch());
    QVERIFY2(expected.contains(opened.captured(1)), qPrintable(opened.captured(1)));
    QVERIFY(waitForOutput("VelaReader::finishDialog", from));
    QVERIFY(shows([&](const QImage &p) { return !same(p, found, SearchRows); }));
    QVERIFY(key(KEY_BACK));
    QVERIFY(shows([&](const QImage &p) { return same(p, found, QRect(0, 40, 600, 660)); }));

    // The card goes: the list empties.
    from = m_device.mark();
    QVERIFY(command("<mmc.off>"));
    QVERIFY(waitForOutput("mmcChanged!!! inserted = false", from));
    QVERIFY(waitForOutput("finishReload", from));
    QVERIFY(shows([](const QImage &p) { return ink(p, SearchRows) == 0 && ink(p, FindButton) > 20; }));

    // Back returns to the file manager.
    from = m_device.mark();
    QVERIFY(key(KEY_BACK));
    QVERIFY(waitForOutput("[File Manager] activateForm", from));
    QVERIFY(shows([](const QImage &p) { return ink(p, QRect(150, rowY(0) - 20, 300, 40)) > 20 && ink(p, FindButton) == 0; }));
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
