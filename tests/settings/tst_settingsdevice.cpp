// The settings menu on the simulated device, driven by pen and keys: from
// the home screen's entry to the menu and its second page, a screen-saver
// switch, an orientation chosen and a language chosen, which ends the
// program for its restart.
#include "testroot.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <functional>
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

// Pixels darker than mid-grey in a part of the panel, every other pixel.
int ink(const QImage &panel, const QRect &r)
{
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            dark += qGray(panel.pixel(x, y)) < 128;
    return dark;
}

// Pixels of a part of the panel in mid-grey (greyed text), every other pixel.
int grey(const QImage &panel, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            const int g = qGray(panel.pixel(x, y));
            n += g >= 96 && g <= 176;
        }
    return n;
}

// The menu's rows are 80 pixels high below the 40-pixel title bar; the
// text column starts at 105. A selected row is white on black.
const int MenuTop = 40;
const int MenuRow = 80;
QRect menuText(int row) { return QRect(100, MenuTop + row * MenuRow + 25, 300, 30); }
QRect menuRow(int row) { return QRect(0, MenuTop + row * MenuRow + 4, 600, MenuRow - 8); }
const QRect PageBar(200, 650, 200, 36);
const QRect Title(0, 0, 300, 38);

} // namespace

class TestSettingsDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menuFromHome();
    void secondPage();
    void screenSaverSwitch();
    void orientationStored();
    void languageRestarts();

private:
    bool tap(int x, int y);
    bool key(int code);
    int panelUpdates() const { return m_root.nodeLog("/dev/fb0").size(); }
    // Waits for a panel update after `before` and for the panel to settle.
    bool waitForPanel(int before);
    // Waits until the panel's picture meets a condition.
    bool shows(const std::function<bool(const QImage &)> &condition) const;
    QImage panel() const;
    QVariant stored(const QString &key) const
    {
        return QSettings(m_root.host("/home/settings/velaapp.ini"), QSettings::IniFormat).value(key);
    }

    TestRoot m_root;
    QProcess m_app;
    QString m_output;
    QImage m_home;
    QImage m_menu;
};

bool TestSettingsDevice::tap(int x, int y)
{
    const QString pen = m_root.host("/dev/input/event1");
    return writeRecords(pen, {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y), record(EV_KEY, BTN_TOUCH, 1),
                              record(EV_SYN, SYN_REPORT, 0)})
        && writeRecords(pen, {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y), record(EV_KEY, BTN_TOUCH, 0),
                              record(EV_SYN, SYN_REPORT, 0)});
}

bool TestSettingsDevice::key(int code)
{
    return writeRecords(m_root.host("/dev/input/event0"), {record(EV_KEY, code, 1), record(EV_SYN, SYN_REPORT, 0),
                                                           record(EV_KEY, code, 0), record(EV_SYN, SYN_REPORT, 0)});
}

// The panel's picture follows its update log: the first one may not be
// there yet.
QImage TestSettingsDevice::panel() const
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

bool TestSettingsDevice::waitForPanel(int before)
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
    while (quiet.elapsed() < 500 && t.elapsed() < 30000) {
        QTest::qWait(20);
        if (panelUpdates() != seen) {
            seen = panelUpdates();
            quiet.restart();
        }
    }
    return true;
}

bool TestSettingsDevice::shows(const std::function<bool(const QImage &)> &condition) const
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

void TestSettingsDevice::initTestCase()
{
    QVERIFY(m_root.makeSimulatedDevice());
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
    m_home = panel();
    QCOMPARE(m_home.size(), QSize(600, 800));
    QCOMPARE(stored("setting/orientation").toString(), QStringLiteral("portrait"));
    QCOMPARE(stored("setting/screensaver/on").toBool(), false);
}

void TestSettingsDevice::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

void TestSettingsDevice::menuFromHome()
{
    const int before = panelUpdates();
    QVERIFY(tap(440, 495));   // the home screen's Settings entry
    QVERIFY(waitForPanel(before));
    // The title changed; seven rows with their names, the page bar below
    // them and nothing selected yet.
    QVERIFY(shows([this](const QImage &p) {
        bool rows = true;
        for (int row = 0; row < 7; ++row)
            rows = rows && ink(p, menuText(row)) > 20 && ink(p, menuRow(row)) < 600;
        return rows && p.copy(Title) != m_home.copy(Title) && ink(p, Title) > 20 && ink(p, PageBar) > 20;
    }));
    m_menu = panel();
}

void TestSettingsDevice::secondPage()
{
    int before = panelUpdates();
    QVERIFY(key(KEY_PAGEDOWN));
    QVERIFY(waitForPanel(before));
    // "Power Saving" and "Screen Saver", the rest of the page empty; the
    // page bar counts on, the title stays.
    QVERIFY(shows([this](const QImage &p) {
        bool empty = true;
        for (int row = 2; row < 7; ++row)
            empty = empty && ink(p, menuText(row)) == 0;
        return empty && ink(p, menuText(0)) > 20 && ink(p, menuText(1)) > 20 && ink(p, PageBar) > 20
            && p.copy(PageBar) != m_menu.copy(PageBar) && p.copy(Title) == m_menu.copy(Title);
    }));
    const QImage second = panel();

    // Page Up gives the first page back as it was, Page Down the second.
    const QRect page(0, 0, 600, 700);
    before = panelUpdates();
    QVERIFY(key(KEY_PAGEUP));
    QVERIFY(waitForPanel(before));
    QVERIFY(shows([&](const QImage &p) { return p.copy(page) == m_menu.copy(page); }));
    before = panelUpdates();
    QVERIFY(key(KEY_PAGEDOWN));
    QVERIFY(waitForPanel(before));
    QVERIFY(shows([&](const QImage &p) { return p.copy(page) == second.copy(page); }));
}

void TestSettingsDevice::screenSaverSwitch()
{
    // The second row of the second page is the screen saver's: its page
    // opens with the switch OFF and the delays greyed.
    int before = panelUpdates();
    QVERIFY(tap(300, MenuTop + MenuRow + MenuRow / 2));
    QVERIFY(waitForPanel(before));
    const QRect delays(100, 130, 300, 220);
    QVERIFY(shows([&](const QImage &p) { return grey(p, delays) > 50 && ink(p, delays) < 60; }));
    // ON: stored, and the delays in black (the stored one white on black).
    before = panelUpdates();
    QVERIFY(tap(462, 70));
    QTRY_VERIFY_WITH_TIMEOUT(stored("setting/screensaver/on").toBool(), 15000);
    QVERIFY(waitForPanel(before));
    QVERIFY(shows([&](const QImage &p) { return ink(p, delays) > 200; }));
    // Back to the menu's second page, the tapped row white on black.
    before = panelUpdates();
    QVERIFY(key(KEY_BACK));
    QVERIFY(waitForPanel(before));
    QVERIFY(shows([](const QImage &p) { return ink(p, menuRow(1)) > 2000 && ink(p, menuRow(0)) < 600; }));
    before = panelUpdates();
    QVERIFY(key(KEY_PAGEUP));
    QVERIFY(waitForPanel(before));
    QVERIFY(shows([](const QImage &p) { return ink(p, menuText(6)) > 20; }));
}

void TestSettingsDevice::orientationStored()
{
    const QRect rows[] = {QRect(0, 46, 600, 76), QRect(0, 130, 600, 76), QRect(0, 214, 600, 76)};
    // The page with the row of the stored value white on black.
    const auto current = [&rows](int row) {
        return [&rows, row](const QImage &p) {
            for (int r = 0; r < 3; ++r)
                if ((r == row) != (ink(p, rows[r]) > 2000) || (r != row && ink(p, rows[r]) >= 600))
                    return false;
            return true;
        };
    };
    int before = panelUpdates();
    QVERIFY(tap(300, MenuTop + MenuRow / 2));   // "Orientation"
    QVERIFY(waitForPanel(before));
    QVERIFY(shows(current(1)));   // "Portrait"

    before = panelUpdates();
    QVERIFY(tap(300, 250));   // "Landscape"
    QTRY_COMPARE_WITH_TIMEOUT(stored("setting/orientation").toString(), QStringLiteral("landscape"), 15000);
    QVERIFY(waitForPanel(before));
    // The page closed: the menu with "Orientation" white on black.
    const QRect below(0, MenuTop + MenuRow, 600, 600);
    QVERIFY(shows([&](const QImage &p) {
        return p.copy(Title) == m_menu.copy(Title) && ink(p, menuRow(0)) > 2000 && p.copy(below) == m_menu.copy(below);
    }));
    const QImage menu = panel();

    // Opened again it shows "Landscape"; Back returns to the menu.
    before = panelUpdates();
    QVERIFY(tap(300, MenuTop + MenuRow / 2));
    QVERIFY(waitForPanel(before));
    QVERIFY(shows(current(2)));
    before = panelUpdates();
    QVERIFY(key(KEY_BACK));
    QVERIFY(waitForPanel(before));
    const QRect page(0, 0, 600, 700);
    QVERIFY(shows([&](const QImage &p) { return p.copy(page) == menu.copy(page); }));
    QCOMPARE(stored("setting/orientation").toString(), QStringLiteral("landscape"));
}

void TestSettingsDevice::languageRestarts()
{
    int before = panelUpdates();
    QVERIFY(tap(300, MenuTop + 2 * MenuRow + MenuRow / 2));   // "Language"
    QVERIFY(waitForPanel(before));
    // Rows of 68 pixels: "English", the current language, white on black;
    // "German" is the tenth.
    QVERIFY(shows([](const QImage &p) {
        return ink(p, QRect(0, 44, 600, 60)) > 2000 && ink(p, QRect(0, 656, 600, 56)) < 600
            && ink(p, QRect(100, 672, 200, 26)) > 20;
    }));
    const QImage list = panel();

    QVERIFY(tap(300, MenuTop + 9 * 68 + 34));
    QTRY_COMPARE_WITH_TIMEOUT(stored("setting/language").toString(), QStringLiteral("de"), 15000);
    // The wait message over the list, then the program ends for its restart.
    const QRect dialog(110, 284, 360, 150);
    QVERIFY(shows([&](const QImage &p) { return ink(p, dialog) > ink(list, dialog) + 500; }));
    QVERIFY(m_app.waitForFinished(30000));
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    QVERIFY(m_output.contains("QApplication::exit = 0"));
}

QTEST_GUILESS_MAIN(TestSettingsDevice)
#include "tst_settingsdevice.moc"
