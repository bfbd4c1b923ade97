// The browser on the simulated device: opened online from the home screen's
// "Internet" entry it shows its title and the home page; the zoom-in button
// enlarges the page and zoom-out brings it back; a local page typed on the
// address pop-up is longer and wider than the panel, shows the screen's own
// scroll bars, and a pen stroke moves the page and its bar; offline, a new
// browser gets the Wi-Fi list over it and, when that is left, says
// "Internet not connected".
#include "devicetest.h"
#include "dialogframe.h"
#include "simulatedlink.h"

#include <QFile>
#include <QtTest>

namespace {

// Places on the panel (600 x 800, the title bar on top).
const QPoint InternetEntry(440, 310);      // the home screen's "Internet"
const QRect TitleWord(38, 4, 84, 32);      // "Internet", left in the title bar
const QRect TitleRest(124, 4, 250, 32);    // where " not connected" goes on
const QRect ButtonBar(44, 42, 476, 38);
// The sampled dark pixels of the bar's buttons with their captions (about
// 300: "Forward" and "Zoom +" are drawn smaller to fit their buttons).
const int ButtonBarInk = 250;
const QRect HomeRoof(2, 42, 26, 22);       // the top of the home button's house
const QPoint ZoomIn(401, 61);
const QPoint ZoomOut(481, 61);
const QPoint UrlLine(320, 102);
const QRect Page(0, 126, 556, 630);        // the web view, left of the vertical frame
// The address pop-up: its text field, its dark OK button, and its keys.
const QRect PopupField(74, 448, 338, 36);
const QRect PopupOk(430, 446, 70, 38);
const QPoint PopupOkCentre(464, 463);
// The vertical frame's bar between its buttons, and the corner of the two
// frames.
const int BarX = 579;
const int BarTop = 166;
const int BarBottom = 716;
const QRect HLeftButton(2, 760, 36, 36);
const QRect VUpButton(560, 126, 36, 36);
// The question before leaving the browser, and its OK button.
const QRect ExitQuestion(260, 340, 200, 50);
const QRect ExitOk(246, 436, 100, 52);
const QPoint ExitOkCentre(297, 462);
// The Wi-Fi list: its status line and the box of its switch.
const QRect WifiStatus(28, 64, 130, 34);
const QRect WifiSwitch(412, 50, 84, 60);

// The keys of the address pop-up's letter board.
QPoint key(QChar c)
{
    static const struct
    {
        const char *keys;
        int x0;
        int y;
    } rows[] = {{"qwertyuiop", 47, 610}, {"asdfghjkl", 75, 657}, {"\001zxcvbnm/:", 47, 703}};
    for (const auto &row : rows) {
        const int i = QByteArray(row.keys).indexOf(char(c.toLatin1()));
        if (i >= 0)
            return QPoint(row.x0 + 56 * i + (row.keys[0] == '\001' && i > 0 ? 5 : 0), row.y);
    }
    if (c == QLatin1Char('.'))
        return QPoint(156, 748);
    return QPoint();
}

// The rule under the home page's heading: the first row of the page whose
// middle is dark all along, and how many rows it is thick.
struct Rule
{
    int y = -1;
    int thickness = 0;
    bool operator==(const Rule &o) const { return y == o.y && thickness == o.thickness; }
};

Rule rule(const QImage &p)
{
    auto dark = [&p](int y) {
        for (int x = 60; x < 340; ++x)
            if (qGray(p.pixel(x, y)) >= 128)
                return false;
        return true;
    };
    Rule r;
    for (int y = Page.top(); y <= Page.bottom(); ++y) {
        if (dark(y)) {
            if (r.y < 0)
                r.y = y;
            ++r.thickness;
        } else if (r.y >= 0) {
            break;
        }
    }
    return r;
}

// The top of the vertical bar's handle (the dark block in the bar), or -1.
int handleTop(const QImage &p)
{
    for (int y = BarTop; y <= BarBottom; ++y)
        if (qGray(p.pixel(BarX, y)) < 128)
            return y;
    return -1;
}

bool titleOnline(const QImage &p)
{
    return ink(p, TitleWord, 1) > 40 && ink(p, TitleRest, 1) == 0;
}

} // namespace

class TestBrowserDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void homePageOnline();
    void zoomInEnlarges();
    void strokeMovesLongPage();
    void offlineShowsWifiList();

private:
    void setOnline(bool online);

    DeviceTest m_device;
    QImage m_online;   // the browser online, on its home page
};

void TestBrowserDevice::setOnline(bool online)
{
    QVERIFY(setSimulatedLink(m_device.root(), online));
}

void TestBrowserDevice::initTestCase()
{
    QVERIFY(m_device.makeDevice());
    setOnline(true);
    // No start address on the card: the home page is the start page.
    QFile::remove(m_device.root().host(QStringLiteral("/mnt/mmc/connectInfo.txt")));
    QVERIFY(m_device.start());
}

void TestBrowserDevice::homePageOnline()
{
    const int from = m_device.mark();
    QVERIFY(m_device.tap(InternetEntry));
    QVERIFY(m_device.waitForOutput(QStringLiteral("VelaWebView::recoverTitle Internet"), from));
    // The title "Internet" alone, the button bar, and the home page: its
    // heading over a rule a few pixels thick.
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        const Rule r = rule(p);
        return titleOnline(p) && ink(p, ButtonBar) > ButtonBarInk && r.y > Page.top() + 40 && r.thickness >= 3
            && r.thickness <= 5 && ink(p, QRect(20, Page.top(), 300, r.y - Page.top())) > 200;
    }));
    m_online = m_device.shown();
    QVERIFY(!m_device.output().mid(from).contains(QLatin1String("VelaApp::pushWifiList")));
}

void TestBrowserDevice::zoomInEnlarges()
{
    QVERIFY(!m_online.isNull());
    const Rule before = rule(m_online);
    // Larger: the rule lies lower and is thicker.
    QVERIFY(m_device.tap(ZoomIn));
    QVERIFY(m_device.waitForPanel([&before](const QImage &p) {
        const Rule r = rule(p);
        return r.y > before.y + 20 && r.thickness > before.thickness;
    }));
    QVERIFY(titleOnline(m_device.shown()));
    // Zoom-out brings the page back as it was.
    QVERIFY(m_device.tap(ZoomOut));
    QVERIFY(m_device.waitForPanel([&before](const QImage &p) { return rule(p) == before; }));
    QVERIFY(same(m_device.shown(), m_online, Page));
}

void TestBrowserDevice::strokeMovesLongPage()
{
    // The address pop-up starts with "http://"; the rest is typed on its keys.
    const int from = m_device.mark();
    QVERIFY(m_device.tap(UrlLine));
    QVERIFY(m_device.waitForOutput(QStringLiteral("showKeyboard"), from));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, PopupOk) > 300; }));
    for (const QChar c : QStringLiteral("local/long.html")) {
        const QImage before = m_device.shown();
        QVERIFY2(!key(c).isNull(), qPrintable(QString(c)));
        QVERIFY(m_device.tap(key(c)));
        QVERIFY2(m_device.waitForPanel([&before](const QImage &p) { return !same(p, before, PopupField); }),
                 qPrintable(QString(c)));
    }
    QVERIFY(m_device.tap(PopupOkCentre));

    // The long page, longer and wider than the panel: its heading (the home
    // page's rule gone), both frames of the screen's own bars and the
    // handle at the top of the vertical bar.
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return ink(p, QRect(20, 140, 300, 60)) > 300 && rule(p).y < 0
            && handleTop(p) >= 0 && handleTop(p) < BarTop + 10 && ink(p, HLeftButton, 1) > 20
            && ink(p, VUpButton, 1) > 20;
    }));
    const QImage top = m_device.shown();
    const int handle = handleTop(top);

    // A stroke down of 300 pixels: the page moves 300 pixels on, and the
    // vertical bar's handle with it.
    QVERIFY(m_device.pen(300, 300, true));
    QVERIFY(m_device.pen(300, 450, true));
    QVERIFY(m_device.pen(300, 600, true));
    QVERIFY(m_device.pen(300, 600, false));
    QVERIFY(m_device.waitForPanel([&top, handle](const QImage &p) {
        return sameInk(p, QRect(0, 130, 550, 300), top, QRect(0, 430, 550, 300)) && handleTop(p) > handle;
    }));
    QVERIFY(!same(m_device.shown(), top, QRect(0, 130, 550, 300)));
}

void TestBrowserDevice::offlineShowsWifiList()
{
    setOnline(false);
    // Back asks before leaving the browser; OK goes home (a page full of
    // text can pass for the home screen: the browser's buttons must be gone).
    QVERIFY(m_device.key(158));
    QVERIFY(m_device.waitForPanel(
        [](const QImage &p) { return ink(p, ExitQuestion) > 50 && ink(p, ExitOk) > 1000; }));
    // Its sign, text and buttons inside its frame (looked for below the
    // page's own heading rule).
    const QString fault = dialogFrameFault(m_device.shown(), nullptr, 230);
    QVERIFY2(fault.isEmpty(), qPrintable("exit question: " + fault));
    const int leaving = m_device.mark();
    QVERIFY(m_device.tap(ExitOkCentre));
    QVERIFY(m_device.waitForOutput(QStringLiteral("[Dorvi] end home"), leaving));
    QVERIFY(m_device.waitForPanel(
        [](const QImage &p) { return DeviceTest::homeScreen(p) && ink(p, HomeRoof, 1) == 0; }));

    // A new browser finds no link: the Wi-Fi list comes over it.
    const int from = m_device.mark();
    QVERIFY(m_device.tap(InternetEntry));
    QVERIFY(m_device.waitForOutput(QStringLiteral("VelaWebView::recoverTitle Internet not connected"), from));
    QVERIFY(m_device.waitForOutput(QStringLiteral("VelaApp::pushWifiList"), from));
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return ink(p, WifiStatus) > 50 && ink(p, WifiSwitch, 1) > 100 && ink(p, HomeRoof, 1) == 0;
    }));

    // Leaving the list shows the browser under it, offline: the title says
    // so, and no page was loaded.
    QVERIFY(m_device.key(158));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return ink(p, ButtonBar) > ButtonBarInk && ink(p, HomeRoof, 1) > 10 && ink(p, TitleRest, 1) > 100
            && sameInk(p, TitleWord, m_online, TitleWord) && ink(p, Page) == 0;
    }));
}

QTEST_MAIN(TestBrowserDevice)
#include "tst_browserdevice.moc"
