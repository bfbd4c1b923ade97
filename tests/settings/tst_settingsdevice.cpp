// The settings menu on the simulated device, driven by pen and keys: from
// the home screen's entry to the menu and its second page, a screen-saver
// switch, every page opened and closed, every kind of dialog checked against
// its frame, an orientation chosen and a language chosen, which ends the
// program for its restart.
#include "devicetest.h"
#include "dialogframe.h"

#include <QSettings>
#include <QtTest>

#include <linux/input.h>

namespace {

// The menu's rows are 75 pixels high below the 40-pixel title bar; the
// text column starts at 105. A selected row is white on black.
const int MenuTop = 40;
const int MenuRow = 75;
QRect menuText(int row) { return QRect(100, MenuTop + row * MenuRow + 22, 300, 30); }
QRect menuRow(int row) { return QRect(0, MenuTop + row * MenuRow + 4, 600, MenuRow - 8); }
const QRect PageBar(200, 650, 200, 36);
const QRect Title(0, 0, 300, 38);

} // namespace

class TestSettingsDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menuFromHome();
    void secondPage();
    void screenSaverSwitch();
    void everyPageAndDialog();
    void orientationStored();
    void languageRestarts();

private:
    bool shows(const std::function<bool(const QImage &)> &condition) { return m_device.waitForPanel(condition); }
    QImage panel() const { return m_device.panel(); }
    bool tap(int x, int y) { return m_device.tap(x, y); }
    bool key(int code) { return m_device.key(code); }
    QVariant stored(const QString &key) const
    {
        return QSettings(m_device.root().host("/home/settings/velaapp.ini"), QSettings::IniFormat).value(key);
    }

    DeviceTest m_device;
    QImage m_home;
    QImage m_menu;
};

void TestSettingsDevice::initTestCase()
{
    QVERIFY(m_device.start());
    m_home = panel();
    QCOMPARE(m_home.size(), QSize(600, 800));
    QCOMPARE(stored("setting/orientation").toString(), QStringLiteral("portrait"));
    QCOMPARE(stored("setting/screensaver/on").toBool(), false);
}

void TestSettingsDevice::menuFromHome()
{
    QVERIFY(tap(440, 495));   // the home screen's Settings entry
    // The title changed; eight rows with their names, the page bar below
    // them and nothing selected yet.
    QVERIFY(shows([this](const QImage &p) {
        bool rows = true;
        for (int row = 0; row < 8; ++row)
            rows = rows && ink(p, menuText(row)) > 20 && ink(p, menuRow(row)) < 600;
        return rows && p.copy(Title) != m_home.copy(Title) && ink(p, Title) > 20 && ink(p, PageBar) > 20;
    }));
    m_menu = m_device.shown();
}

void TestSettingsDevice::secondPage()
{
    QVERIFY(key(KEY_PAGEDOWN));
    // "Screen Saver", the rest of the page empty; the page bar counts on,
    // the title stays.
    QVERIFY(shows([this](const QImage &p) {
        bool empty = true;
        for (int row = 1; row < 8; ++row)
            empty = empty && ink(p, menuText(row)) == 0;
        return empty && ink(p, menuText(0)) > 20 && ink(p, PageBar) > 20
            && p.copy(PageBar) != m_menu.copy(PageBar) && p.copy(Title) == m_menu.copy(Title);
    }));
    const QImage second = m_device.shown();

    // Page Up gives the first page back as it was, Page Down the second.
    const QRect page(0, 0, 600, 700);
    QVERIFY(key(KEY_PAGEUP));
    QVERIFY(shows([&](const QImage &p) { return p.copy(page) == m_menu.copy(page); }));
    QVERIFY(key(KEY_PAGEDOWN));
    QVERIFY(shows([&](const QImage &p) { return p.copy(page) == second.copy(page); }));
}

void TestSettingsDevice::screenSaverSwitch()
{
    // The first row of the second page is the screen saver's: its page
    // opens with the switch OFF and the delays greyed.
    QVERIFY(tap(300, MenuTop + MenuRow / 2));
    const QRect delays(100, 130, 300, 220);
    QVERIFY(shows([&](const QImage &p) { return grey(p, delays) > 50 && ink(p, delays) < 60; }));
    // ON: stored, and the delays in black (the stored one white on black).
    QVERIFY(tap(462, 70));
    QTRY_VERIFY_WITH_TIMEOUT(stored("setting/screensaver/on").toBool(), 15000);
    QVERIFY(shows([&](const QImage &p) { return ink(p, delays) > 200; }));
    // Back to the menu's second page, the tapped row white on black.
    QVERIFY(key(KEY_BACK));
    QVERIFY(shows([this](const QImage &p) {
        return same(p, m_menu, Title) && ink(p, menuRow(0)) > 2000 && ink(p, menuRow(1)) < 600;
    }));
    QVERIFY(key(KEY_PAGEUP));
    QVERIFY(shows([](const QImage &p) { return ink(p, menuText(6)) > 20; }));
}

void TestSettingsDevice::orientationStored()
{
    const QRect rows[] = {QRect(0, 46, 600, 76), QRect(0, 130, 600, 76), QRect(0, 214, 600, 76)};
    // The page (its own title) with the row of the stored value white on
    // black.
    const auto current = [this, &rows](int row) {
        return [this, &rows, row](const QImage &p) {
            if (same(p, m_menu, Title))
                return false;
            for (int r = 0; r < 3; ++r)
                if ((r == row) != (ink(p, rows[r]) > 2000) || (r != row && ink(p, rows[r]) >= 600))
                    return false;
            return true;
        };
    };
    QVERIFY(tap(300, MenuTop + MenuRow / 2));   // "Orientation"
    QVERIFY(shows(current(1)));   // "Portrait"

    QVERIFY(tap(300, 250));   // "Landscape"
    QTRY_COMPARE_WITH_TIMEOUT(stored("setting/orientation").toString(), QStringLiteral("landscape"), 15000);
    // The page closed: the menu with "Orientation" white on black.
    const QRect below(0, MenuTop + MenuRow, 600, 600);
    QVERIFY(shows([&](const QImage &p) {
        return p.copy(Title) == m_menu.copy(Title) && ink(p, menuRow(0)) > 2000 && p.copy(below) == m_menu.copy(below);
    }));
    const QImage menu = m_device.shown();

    // Opened again it shows "Landscape"; Back returns to the menu.
    QVERIFY(tap(300, MenuTop + MenuRow / 2));
    QVERIFY(shows(current(2)));
    QVERIFY(key(KEY_BACK));
    const QRect page(0, 0, 600, 700);
    QVERIFY(shows([&](const QImage &p) { return p.copy(page) == menu.copy(page); }));
    QCOMPARE(stored("setting/orientation").toString(), QStringLiteral("landscape"));
}

// Every row of the first page opens its page, with its own title, and Back
// brings the menu back. Every kind of dialog the settings show (the yes/no
// questions of the advanced page and of the USB link, the message of a
// failed firmware update, the power key's prompt) keeps its text and
// buttons inside its frame.
void TestSettingsDevice::everyPageAndDialog()
{
    for (int row = 1; row < 8; ++row) {
        const QImage menu = m_device.shown();
        QVERIFY(tap(300, MenuTop + row * MenuRow + MenuRow / 2));
        QVERIFY2(shows([&](const QImage &p) { return !same(p, menu, Title) && ink(p, Title) > 20; }),
                 qPrintable(QString("row %1").arg(row)));
        QVERIFY(key(KEY_BACK));
        QVERIFY2(shows([&](const QImage &p) { return same(p, m_menu, Title) && ink(p, menuText(row)) > 20; }),
                 qPrintable(QString("back from row %1").arg(row)));
    }

    // The advanced page's three questions; Back answers no.
    QVERIFY(tap(300, MenuTop + 5 * MenuRow + MenuRow / 2));
    QVERIFY(shows([this](const QImage &p) { return !same(p, m_menu, Title); }));
    const QImage advanced = m_device.shown();
    const QRect middle(0, 300, 600, 200);
    for (int row = 0; row < 3; ++row) {
        QVERIFY(tap(300, 40 + row * 84 + 42));
        QVERIFY(shows([&](const QImage &p) { return dialogFrameFault(p) != QLatin1String("no dialog frame"); }));
        const QString fault = dialogFrameFault(m_device.shown());
        QVERIFY2(fault.isEmpty(), qPrintable(QString("question %1: %2").arg(row).arg(fault)));
        if (row == 0) {
            // Yes to the firmware update: no card, so a message says so.
            QRect inside;
            dialogFrameFault(m_device.shown(), &inside);
            const QImage question = m_device.shown();
            // Below the buttons' words.
            const int buttons = inside.bottom() - 12;
            // Its buttons, side by side, OK first: the first run of 100
            // pixels or more inside the frame.
            int ok = -1;
            for (const auto &run : panelDarkRuns(question, buttons))
                if (ok < 0 && run.first > inside.left() && run.second < inside.right() && run.second - run.first >= 99)
                    ok = run.first + 40;
            QVERIFY(ok > 0);
            QVERIFY(tap(ok, buttons));
            QVERIFY(shows([&](const QImage &p) {
                return !same(p, question, middle) && dialogFrameFault(p) != QLatin1String("no dialog frame");
            }));
            const QString message = dialogFrameFault(m_device.shown());
            QVERIFY2(message.isEmpty(), qPrintable("message: " + message));
        }
        QVERIFY(key(KEY_BACK));
        QVERIFY(shows([&](const QImage &p) { return same(p, advanced, middle); }));
    }

    // The power key's prompt, over the same page.
    QVERIFY(key(KEY_WAKEUP));
    QVERIFY(shows([&](const QImage &p) { return !same(p, advanced, middle); }));
    QString fault = dialogFrameFault(m_device.shown());
    QVERIFY2(fault.isEmpty(), qPrintable("power prompt: " + fault));
    QVERIFY(key(KEY_BACK));
    QVERIFY(shows([&](const QImage &p) { return same(p, advanced, middle); }));

    // A PC attached: the mass-storage question.
    QVERIFY(m_device.command("<usb.on>"));
    QVERIFY(shows([&](const QImage &p) { return !same(p, advanced, middle); }));
    fault = dialogFrameFault(m_device.shown());
    QVERIFY2(fault.isEmpty(), qPrintable("mass-storage question: " + fault));
    QVERIFY(key(KEY_BACK));
    QVERIFY(shows([&](const QImage &p) { return same(p, advanced, middle); }));
    QVERIFY(m_device.command("<usb.off>"));

    QVERIFY(key(KEY_BACK));
    QVERIFY(shows([this](const QImage &p) { return same(p, m_menu, Title); }));
}

void TestSettingsDevice::languageRestarts()
{
    QVERIFY(tap(300, MenuTop + 2 * MenuRow + MenuRow / 2));   // "Language"
    // Rows of 68 pixels: "English", the current language, white on black;
    // "German" is the tenth.
    QVERIFY(shows([this](const QImage &p) {
        return !same(p, m_menu, Title) && ink(p, QRect(0, 44, 600, 60)) > 2000 && ink(p, QRect(0, 656, 600, 56)) < 600
            && ink(p, QRect(100, 672, 200, 26)) > 20;
    }));
    const QImage list = m_device.shown();

    QVERIFY(tap(300, MenuTop + 9 * 68 + 34));
    QTRY_COMPARE_WITH_TIMEOUT(stored("setting/language").toString(), QStringLiteral("de"), 15000);
    // The wait message over the list, then the program ends for its restart.
    const QRect dialog(110, 284, 360, 150);
    QVERIFY(shows([&](const QImage &p) { return ink(p, dialog) > ink(list, dialog) + 500; }));
    QVERIFY(m_device.waitForFinished());
    QCOMPARE(m_device.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_device.process().exitCode(), 0);
    QVERIFY(m_device.output().contains("QApplication::exit = 0"));
}

QTEST_GUILESS_MAIN(TestSettingsDevice)
#include "tst_settingsdevice.moc"
