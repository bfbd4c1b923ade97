// The widget kit on the simulated panel: the menu bar and the title bar of
// a main window, a prompt over them, the battery icon pushed as drawn and
// the text-entry dialog's full-quality update, as the panel shows them and
// with the update modes they ask for.
#include "tests/drivers/drivertest.h"

#include "device/vela.h"
#include "drivers/velascreen.h"
#include "widgets/velabutton.h"
#include "widgets/velainfodialog.h"
#include "widgets/velamenu.h"
#include "widgets/velasearch.h"
#include "widgets/velatimeouts.h"
#include "widgets/velatitlebar.h"

#include <QPushButton>
#include <QResource>
#include <QSignalSpy>
#include <QSettings>

#include <functional>

using namespace DriverTest;

namespace {

// The panel keeps 16 bits a pixel: compare pictures as it stores them.
QImage asStored(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB16).convertToFormat(QImage::Format_RGB32);
}

// Pixels of rect (screen coordinates) where the panel differs clearly from
// the expected picture of that area (the window draws into a 16-bit store,
// a grab into a 32-bit one: smoothed edges may differ slightly).
int differences(const QImage &expected, const QRect &rect)
{
    const QImage panel = asStored(panelPicture());
    const QImage want = asStored(expected);
    if (panel.isNull() || want.size() != rect.size())
        return -1;
    int count = 0;
    for (int y = 0; y < rect.height(); ++y) {
        for (int x = 0; x < rect.width(); ++x) {
            const QRgb a = panel.pixel(rect.x() + x, rect.y() + y);
            const QRgb b = want.pixel(x, y);
            const int d = qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
            if (d > 64)
                ++count;
        }
    }
    return count;
}

bool covers(const Update &u, const QRect &r)
{
    return u.size() == 5 && QRect(u[1], u[2], u[3], u[4]).contains(r);
}

} // namespace

class TestPanelWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void menuBarOnPanel();
    void promptOnPanel();
    void batteryIconGoesOutAsDrawn();
    void textEntryAsksFullQuality();

private:
    QList<Update> updatesOf(const std::function<void()> &change);
    QWidget *window = nullptr;
    VelaTitleBar *bar = nullptr;
    VelaMenu *menu = nullptr;
};

void TestPanelWidgets::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("vela"))
        QSKIP("the vela platform is not available: the panel cannot be checked");
    QVERIFY(screenInstance);
    QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));
    root().writeFile(QStringLiteral("/home/settings/tst_panelwidgets.ini"), "[setting]\n");
    Vela::settings()->setValue(QStringLiteral("setting/wifi/WebViewExist"), false);

    window = new QWidget;
    window->setStyleSheet(QStringLiteral("QWidget#main { background: white; }"));
    window->setObjectName(QStringLiteral("main"));
    bar = new VelaTitleBar(window);
    bar->setGeometry(0, 0, 600, 40);
    menu = new VelaMenu(window);
    menu->setGeometry(0, 708, 600, 92);
    window->showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->geometry(), QRect(0, 0, 600, 800));
    QVERIFY(waitForIdle());
}

void TestPanelWidgets::init()
{
    ghostControl = 0;   // no widened updates in between
    oneShotUpdateMode = -2;
    defaultUpdateMode = -2;
    VelaTimeouts::setScale(100);
    QVERIFY(waitForIdle());
}

void TestPanelWidgets::cleanupTestCase()
{
    delete window;
    ghostControl = 1;
}

QList<Update> TestPanelWidgets::updatesOf(const std::function<void()> &change)
{
    const int before = panelUpdates().size();
    change();
    if (!waitForIdle())
        qWarning("the screen did not become idle");
    return panelUpdates().mid(before);
}

void TestPanelWidgets::menuBarOnPanel()
{
    // The bar as the window draws it is what the panel shows.
    const QRect bottom(0, 708, 600, 92);
    QCOMPARE(menu->panel()->geometry(), bottom);
    QCOMPARE(differences(window->grab(bottom).toImage(), bottom), 0);
    const QRect top(0, 0, 600, 40);
    QCOMPARE(differences(window->grab(top).toImage(), top), 0);

    // Unfolded: the second row goes to the panel in the automatic mode
    // (a small area: mode 1).
    const QList<Update> unfold = updatesOf([this] { menu->expand(); });
    QVERIFY(!unfold.isEmpty());
    QCOMPARE(unfold.last()[0], 1);
    QVERIFY(unfold.last()[2] >= 800 - 184 - 1);
    const QRect two(0, 800 - 184, 600, 184);
    QCOMPARE(differences(window->grab(two).toImage(), two), 0);

    // A press on a tab of the lower row folds the bar with that row on top.
    QSignalSpy commands(menu, &VelaMenu::commandTriggerred);
    updatesOf([this] {
        QTest::mousePress(menu->tab(QStringLiteral("settingTab")), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    });
    QCOMPARE(commands.count(), 1);
    QCOMPARE(commands.at(0).at(0).toInt(), 7);
    QCOMPARE(differences(window->grab(two).toImage(), two), 0);
}

void TestPanelWidgets::promptOnPanel()
{
    VelaInfoDialog prompt(window);
    QRect place;
    int fromPrompt = -1;
    QList<Update> shown;
    const int before = panelUpdates().size();
    QTimer::singleShot(0, &prompt, [&]() {
        QVERIFY(waitForIdle());
        shown = panelUpdates().mid(before);
        place = prompt.geometry();
        fromPrompt = differences(prompt.grab().toImage(), place);
        QTest::mousePress(&prompt, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    });
    // The battery-full prompt: no time-out, pushed to the panel at once.
    QCOMPARE(prompt.showBatteryFull(), int(QDialog::Accepted));
    // Placed by the dialog framework over its window (which allows for a
    // window frame the panel does not have), drawn on the panel as it is.
    QCOMPARE(place.size(), QSize(368, 160));
    QVERIFY(window->geometry().contains(place));
    QVERIFY((place.center() - window->geometry().center()).manhattanLength() <= 50);
    QCOMPARE(fromPrompt, 0);
    bool sent = false;
    for (const Update &u : shown)
        sent = sent || (covers(u, place) && u[0] == 1);
    const QScopedArrayPointer<char> list(QTest::toString(shown));
    QVERIFY2(sent, list.data());

    // Gone: the window is on the panel again.
    QVERIFY(waitForIdle());
    QCOMPARE(differences(window->grab(place).toImage(), place), 0);

    // A timed prompt closes by itself and leaves the window as it was.
    VelaTimeouts::setScale(5);
    VelaInfoDialog warning(window);
    QCOMPARE(warning.showWarning(QStringLiteral("Memory full")), int(QDialog::Accepted));
    QVERIFY(waitForIdle());
    QCOMPARE(differences(window->grab(place).toImage(), place), 0);
}

void TestPanelWidgets::batteryIconGoesOutAsDrawn()
{
    const QRect area = VelaTitleBar::batteryArea();
    for (int level : {1, 2}) {
        const QList<Update> updates = updatesOf([this, level] { bar->updateBatteryLevel(level); });
        // Mode -3: the drawn area as it is, refreshed in mode 0.
        bool sent = false;
        for (const Update &u : updates)
            sent = sent || (u[0] == 0 && covers(u, area));
        const QScopedArrayPointer<char> list(QTest::toString(updates));
    QVERIFY2(sent, list.data());
        QCOMPARE(differences(window->grab(area).toImage(), area), 0);
    }

    // The busy indicator asks for mode 1.
    const QList<Update> busy = updatesOf([this] { bar->showBusy(); });
    QVERIFY(!busy.isEmpty());
    QCOMPARE(busy.first()[0], 1);
    updatesOf([this] { bar->hideBusy(); });
}

void TestPanelWidgets::textEntryAsksFullQuality()
{
    VelaSearch search(window);
    search.move(0, 800 - 450);
    QList<Update> shown;
    const int before = panelUpdates().size();
    QTimer::singleShot(0, &search, [&]() {
        QVERIFY(waitForIdle());
        shown = panelUpdates().mid(before);
        // Cancel asks for automatic updates and one in mode 0 again.
        QTest::mouseClick(search.findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    });
    search.exec();
    // Made in plain-key mode: the first update after it is a mode-0 one.
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first()[0], 0);
    QVERIFY(covers(shown.first(), QRect(0, 350, 600, 450).adjusted(0, 0, 0, -1)));
    QCOMPARE(defaultUpdateMode, -2);
    const QList<Update> closed = updatesOf([] {});
    Q_UNUSED(closed);
    QCOMPARE(differences(window->grab(QRect(0, 350, 600, 450)).toImage(), QRect(0, 350, 600, 450)), 0);
}

VELA_DRIVER_TEST_MAIN(TestPanelWidgets)
#include "tst_panelwidgets.moc"
