// The text-entry screens on the simulated device in each input mode of
// their keyboard, read from the panel's picture: the library's keyword
// dialog, the reading screen's note editor and keyword box (upright and
// turned), the password prompt of a locked book and the browser's address
// entry. In each mode the dialog's frame lines are whole
// with nothing inside touching them (its OK and Cancel, the text row, the
// candidate row), and every row of keys below is whole: each row's top
// and bottom edges both on the panel, the top row not cut by the frame or
// the keyboard's own edge.
#include "readerdevice.h"

#include "dialogframe.h"
#include "kitfixtures.h"
#include "../browser/simulatedlink.h"

#include <QFile>
#include <QtTest>

namespace {

const char secret[] = "vqzkj";

// The keyboard along the bottom of the panel: the mode key, the digits key
// and shift (left of "z"); the handwriting panel's keyboard key.
const QPoint ModeKey(495, 777);
const QPoint DigitsKey(40, 777);
const QPoint ShiftKey(47, 731);
const QPoint PanelKeyboard(499, 744);

// A step of the walk through the input modes: the key that leads to the
// mode (none: the mode the screen opens in) and whether the keyboard's keys
// show in it (not under the handwriting panel).
struct Step
{
    const char *mode;
    QPoint key;
    bool keys;
};

// The keyboard's layers and the predictive and handwriting modes, in the
// order the keys lead through them.
const Step AllModes[] = {
    {"English", QPoint(), true},
    {"digits", DigitsKey, true},
    {"symbols", ShiftKey, true},
    {"English again", DigitsKey, true},
    {"shift", ShiftKey, true},
    {"English after shift", ShiftKey, true},
    {"handwriting, simplified", ModeKey, false},
    {"Pinyin", PanelKeyboard, true},
    {"strokes", ModeKey, true},
    {"handwriting, traditional", ModeKey, false},
    {"Zhuyin", PanelKeyboard, true},
    {"English after Zhuyin", ModeKey, true},
};
// The password prompt's keyboard has no mode key.
const Step PasswordModes[] = {
    {"English", QPoint(), true},
    {"digits", DigitsKey, true},
    {"symbols", ShiftKey, true},
    {"English again", DigitsKey, true},
    {"shift", ShiftKey, true},
    {"English after shift", ShiftKey, true},
};

// The browser's address entry: its keyboard, with no mode key, stands on
// the panel's bottom edge under the numeric keypad; its digits key and
// shift (left of "z") a row lower than the dialogs' keys.
const QPoint InternetEntry(440, 310);   // the home screen's "Internet"
const QPoint UrlLine(320, 102);         // the browser's address line
const QPoint AddressDigitsKey(40, 748);
const QPoint AddressShiftKey(47, 703);
const Step AddressModes[] = {
    {"English", QPoint(), true},
    {"digits", AddressDigitsKey, true},
    {"symbols", AddressShiftKey, true},
    {"English again", AddressDigitsKey, true},
    {"shift", AddressShiftKey, true},
    {"English after shift", AddressShiftKey, true},
};
// The numeric keypad between the address strip and the keyboard.
const int NumericKeypadHeight = 70;

// The panel's picture of the screen turned a quarter (the rotate key), as
// the screen shows it: 800 x 600.
QImage upright(const QImage &panel)
{
    return panel.transformed(QTransform().rotate(90));
}

// Pure white pixels in a part of a picture (the page's paper; the
// keyboard's ground is grey), every second one in each direction.
int paper(const QImage &p, const QRect &r)
{
    const QRect area = r & p.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            n += qGray(p.pixel(x, y)) == 255;
    return n;
}

// The turned screen's page showing left or right of what lies under the
// frame (its inside given): empty, or what is wrong.
QString pageBeside(const QImage &p, const QRect &inside, const QString &what)
{
    const QRect below(0, inside.bottom() + 12, 800, 600 - inside.bottom() - 24);
    const int left = paper(p, QRect(below.left(), below.top(), 90, below.height()));
    const int right = paper(p, QRect(below.right() - 89, below.top(), 90, below.height()));
    if (left + right == 0)
        return QString();
    return QStringLiteral("the page shows beside %1 (%2 and %3 points of paper)").arg(what).arg(left).arg(right);
}

// The first row where two pictures differ: the top of what was put over
// the screen.
int firstChangedRow(const QImage &before, const QImage &after)
{
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (y >= before.height() || x >= before.width() || before.pixel(x, y) != after.pixel(x, y))
                return y;
    return after.height();
}

// The bands of rows that hold the top or bottom edges of a row of keys: at
// least five runs of a key cap's width darker than the keyboard's grey (a
// key's edge is a thin grey line), as (first, last) rows. One row of keys
// standing on another makes one band of the lower edge and the upper one.
QVector<QPair<int, int>> keyEdges(const QImage &p, int from)
{
    QVector<QPair<int, int>> bands;
    for (int y = qMax(0, from); y < p.height(); ++y) {
        int caps = 0;
        for (int x = 0; x < p.width(); ++x) {
            if (qGray(p.pixel(x, y)) >= 180)
                continue;
            const int first = x;
            while (x + 1 < p.width() && qGray(p.pixel(x + 1, y)) < 180)
                ++x;
            if (x - first >= 30 && x - first <= 90)
                ++caps;
        }
        if (caps < 5)
            continue;
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    return bands;
}

// Every row of keys below `from` whole: the first band of edges is a top
// edge alone, the last a bottom edge alone, and the bands lie a key's
// height apart.
QString keysCut(const QImage &p, int from)
{
    const QVector<QPair<int, int>> e = keyEdges(p, from);
    if (e.size() < 2)
        return QStringLiteral("no row of keys below %1").arg(from);
    if (e.first().second - e.first().first > 3)
        return QStringLiteral("the top row of keys is cut: key edges at %1 to %2").arg(e.first().first).arg(e.first().second);
    if (e.last().second - e.last().first > 3)
        return QStringLiteral("the bottom row of keys is cut: key edges at %1 to %2").arg(e.last().first).arg(e.last().second);
    for (int i = 1; i < e.size(); ++i) {
        const int h = e[i].first - e[i - 1].first;
        if (h < 36 || h > 52)
            return QStringLiteral("a row of keys is cut: key edges at %1 and %2").arg(e[i - 1].first).arg(e[i].first);
    }
    return QString();
}

} // namespace

class TestTextEntryDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void libraryKeyword();
    void noteEditor();
    void readerKeyword();
    void readerKeywordTurned();
    void passwordPrompt();
    void browserAddress();

private:
    // Walks the steps on the screen up now, whose frame is the first below
    // `top`, or, given the screen `under` it, the first below the top of
    // what covers that screen in each picture (a dialog may stand higher
    // in one mode than in another): after each key, waits for the panel to
    // show the screen whole. Names the first step that never does, with
    // what is wrong in its picture.
    void walk(const QString &screen, int top, const Step *steps, int count, const QImage &under = QImage());
    // The first row of what was put over `under` in `now`
    // (past a rule of the screen below that it covers in part).
    static int topOver(const QImage &under, const QImage &now) { return firstChangedRow(under, now) + 3; }
    QString fault(const QImage &p, int top, bool keys) const;

    ReaderDevice m_device;
    QImage m_library;   // the library as first shown
    QImage m_page;      // the reading screen's page the note editor was over
    // Rows below a frame's lower line that are not the keyboard's (the
    // address entry's numeric keypad).
    int m_keysBelow = 4;
};

void TestTextEntryDevice::initTestCase()
{
    QVERIFY(registerPictureBundle());
    using namespace KitFixtures;
    const QMap<QString, QByteArray> books{
        {QStringLiteral("/home/books/Zebra.pdf"), encryptedPdf(pdf(pdfPages(2)), secret, "owner")}};
    // The browser online, its start page its own home page (no address on
    // the card); the screen turns with the rotate keys.
    QVERIFY(m_device.makeDevice());
    QVERIFY(setSimulatedLink(m_device.root(), true));
    QFile::remove(m_device.root().host(QStringLiteral("/mnt/mmc/connectInfo.txt")));
    QVERIFY2(m_device.start(QStringLiteral("setting/inputmethod/stroke=true;setting/inputmethod/bopomofo=true;"
                                           "setting/orientation=auto"),
                            books),
             qPrintable(m_device.output().right(3000)));
}

QString TestTextEntryDevice::fault(const QImage &p, int top, bool keys) const
{
    QRect inside;
    const QString frame = dialogFrameFault(p, &inside, top);
    if (!frame.isEmpty())
        return frame;
    return keys ? keysCut(p, inside.bottom() + m_keysBelow) : QString();
}

void TestTextEntryDevice::walk(const QString &screen, int top, const Step *steps, int count, const QImage &under)
{
    const auto topIn = [&](const QImage &p) { return under.isNull() ? top : topOver(under, p); };
    // Where the frame and the bottom edge of the keys stand in the mode
    // the screen opens in: the English keys bring the frame back there and
    // every mode with keys the keys, whatever modes came before.
    int opened = -1;
    int keysBottom = -1;
    const auto lowestKeyEdge = [this](const QImage &p, const QRect &inside) {
        const QVector<QPair<int, int>> e = keyEdges(p, inside.bottom() + m_keysBelow);
        return e.isEmpty() ? -1 : e.last().second;
    };
    const auto faultIn = [&](const QImage &p, const Step &s) {
        QRect inside;
        if (!dialogFrameFault(p, &inside, topIn(p)).isEmpty() || !s.keys)
            return fault(p, topIn(p), s.keys);
        if (opened >= 0 && qstrncmp(s.mode, "English", 7) == 0 && inside.top() != opened)
            return QStringLiteral("the frame stands at %1, not at %2 where it opened").arg(inside.top()).arg(opened);
        const int bottom = lowestKeyEdge(p, inside);
        if (keysBottom >= 0 && bottom != keysBottom)
            return QStringLiteral("the keys end at %1, not at %2 where they opened").arg(bottom).arg(keysBottom);
        return fault(p, topIn(p), s.keys);
    };
    for (int i = 0; i < count; ++i) {
        const Step &s = steps[i];
        const QImage before = m_device.panel();
        if (!s.key.isNull())
            QVERIFY(m_device.tap(s.key));
        const QRect keyboard(0, 520, 600, 280);
        const bool ok = m_device.waitForPanel([&](const QImage &p) {
            return (s.key.isNull() || !same(p, before, keyboard)) && faultIn(p, s).isEmpty();
        });
        const QImage now = m_device.panel();
        QVERIFY2(ok, qPrintable(QStringLiteral("%1, %2: %3").arg(screen, QLatin1String(s.mode),
                                                                  same(now, before, keyboard) && !s.key.isNull()
                                                                      ? QStringLiteral("the keyboard did not change")
                                                                      : faultIn(now, s))));
        if (ok && i == 0) {
            QRect inside;
            dialogFrameFault(now, &inside, topIn(now));
            opened = inside.top();
            keysBottom = lowestKeyEdge(now, inside);
        }
    }
}

void TestTextEntryDevice::libraryKeyword()
{
    QVERIFY(m_device.tap(160, 120));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return !same(p, m_device.home(), ReaderDevice::libraryRows()) && ink(p, QRect(110, 130, 400, 160)) > 50;
    }));
    const QImage library = m_device.shown();
    m_library = library;
    QVERIFY(m_device.key(KEY_SEARCH));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return !same(p, library, QRect(0, 560, 600, 240)); }));
    walk(QStringLiteral("library keyword"), 0, AllModes, int(sizeof AllModes / sizeof *AllModes), library);
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return same(p, library, QRect(0, 40, 600, 700)); }));
}

void TestTextEntryDevice::passwordPrompt()
{
    // Back from the reading screen to the library, which now has the book
    // to go on reading above its rows.
    const QRect title(0, 0, 600, 40);
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return same(p, m_library, title) && ink(p, QRect(110, 130, 400, 160)) > 50;
    }));
    const QImage library = m_device.shown();
    const int from = m_device.mark();
    QVERIFY(m_device.tap(300, ReaderDevice::FirstRowY
                                  + (1 + ReaderDevice::rowOf(QStringLiteral("Zebra.pdf"))) * ReaderDevice::RowHeight));
    QVERIFY(m_device.waitForOutput("nHeight=", from));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return !same(p, library, QRect(0, 560, 600, 240)); }));
    // Over the book's "Opening..." notice, along the bottom.
    walk(QStringLiteral("password prompt"), 480, PasswordModes, int(sizeof PasswordModes / sizeof *PasswordModes));
    // Cancel gives the password up: the prompt and its keyboard go.
    QVERIFY(m_device.tap(543, 574));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, QRect(0, 540, 600, 260)) == 0; }));
    QVERIFY(m_device.running());
}

void TestTextEntryDevice::noteEditor()
{
    QVERIFY(m_device.openRow(ReaderDevice::rowOf(QStringLiteral("Welcome.txt"))));
    const QImage page = m_device.shown();
    QVERIFY(m_device.key(KEY_MENU));
    const QRect menuStrip(131, 442, 338, 34);
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return ink(p, menuStrip) > 1500; }));
    QVERIFY(m_device.tap(187, 518));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return ink(p, menuStrip) < 1000 && !same(p, page, QRect(0, 620, 600, 180));
    }));
    walk(QStringLiteral("note editor"), 0, AllModes, int(sizeof AllModes / sizeof *AllModes), page);
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return same(p, page, QRect(0, 45, 600, 670)); }));
    m_page = m_device.shown();
}

void TestTextEntryDevice::readerKeyword()
{
    // The search key on the page: the keyword box on the bottom edge, as
    // tall as its field (and candidate row) and the keys.
    QVERIFY(!m_page.isNull());
    const QImage page = m_page;
    QVERIFY(m_device.key(KEY_SEARCH));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return !same(p, page, QRect(0, 560, 600, 240)); }));
    walk(QStringLiteral("reader keyword"), 0, AllModes, int(sizeof AllModes / sizeof *AllModes), page);
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return same(p, page, QRect(0, 45, 600, 670)); }));
}

void TestTextEntryDevice::readerKeywordTurned()
{
    // The rotate key turns the page (the orientation follows the device).
    QVERIFY(!m_page.isNull());
    QVERIFY(m_device.key(KEY_F2));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return !same(p, m_page, QRect(0, 0, 600, 800)) && ink(upright(p), QRect(0, 60, 800, 400)) > 200;
    }));
    // Still, before the search key.
    QImage page;
    QVERIFY(m_device.waitFor([&]() {
        const QImage now = m_device.panel();
        const bool still = !page.isNull() && same(now, page, now.rect());
        page = now;
        return still;
    }));
    const QImage turned = upright(page);
    QCOMPARE(turned.size(), QSize(800, 600));
    QVERIFY(m_device.key(KEY_SEARCH));
    QString fault;
    const bool ok = m_device.waitForPanel([&](const QImage &panel) {
        const QImage p = upright(panel);
        QRect inside;
        fault = dialogFrameFault(p, &inside, topOver(turned, p));
        if (fault.isEmpty())
            fault = keysCut(p, inside.bottom() + 4);
        // The keyboard spans the box: none of the page's paper beside the
        // keys, left or right.
        if (fault.isEmpty())
            fault = pageBeside(p, inside, QStringLiteral("the keys"));
        return fault.isEmpty();
    });
    QVERIFY2(ok, qPrintable(QStringLiteral("turned reader keyword: ") + fault));
    // The handwriting panel, as wide as the upright keys, on the keyboard:
    // the frame whole above it and nothing of the page beside it. The
    // keyboard's keys stand in the middle of the turned screen, 100 pixels
    // right of where they stand upright and 200 pixels higher.
    const auto tapTurned = [this](const QPoint &upright) {
        return m_device.tap(upright.y(), 799 - upright.x());
    };
    const QPoint turnedOffset(100, -200);
    const QImage english = m_device.shown();
    QVERIFY(tapTurned(ModeKey + turnedOffset));
    const bool panelOk = m_device.waitForPanel([&](const QImage &panel) {
        if (same(panel, english, panel.rect()))
            return false;
        const QImage p = upright(panel);
        QRect inside;
        fault = dialogFrameFault(p, &inside, topOver(turned, p));
        if (fault.isEmpty())
            fault = pageBeside(p, inside, QStringLiteral("the handwriting panel"));
        return fault.isEmpty();
    });
    QVERIFY2(panelOk, qPrintable(QStringLiteral("turned reader keyword, handwriting: ") + fault));
    QVERIFY(tapTurned(PanelKeyboard + turnedOffset));
    QVERIFY(m_device.waitForPanel([&](const QImage &panel) {
        const QImage p = upright(panel);
        QRect inside;
        return dialogFrameFault(p, &inside, topOver(turned, p)).isEmpty() && keysCut(p, inside.bottom() + 4).isEmpty();
    }));
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return same(upright(p), turned, QRect(0, 45, 800, 300)); }));
    // The page upright again.
    QVERIFY(m_device.key(KEY_F1));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ReaderDevice::pageShown(p); }));
}

void TestTextEntryDevice::browserAddress()
{
    // Home from wherever the password prompt left the program.
    for (int i = 0; i < 6 && !DeviceTest::homeScreen(m_device.panel()); ++i) {
        const int from = m_device.mark();
        QVERIFY(m_device.key(KEY_BACK));
        m_device.waitForOutput(QStringLiteral("[Dorvi] end home"), from, 5000);
    }
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return DeviceTest::homeScreen(p); }));
    int from = m_device.mark();
    QVERIFY(m_device.tap(InternetEntry));
    QVERIFY(m_device.waitForOutput(QStringLiteral("VelaWebView::recoverTitle Internet"), from));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return !DeviceTest::homeScreen(p) && ink(p, QRect(0, 130, 600, 500)) > 100; }));
    const QImage browser = m_device.shown();
    from = m_device.mark();
    QVERIFY(m_device.tap(UrlLine));
    QVERIFY(m_device.waitForOutput(QStringLiteral("showKeyboard"), from));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return !same(p, browser, QRect(0, 560, 600, 240)); }));
    // The strip of the address entry stands on the numeric keypad, which
    // stands on the keyboard: its frame is looked for above them.
    m_keysBelow = 4 + NumericKeypadHeight;
    walk(QStringLiteral("browser address"), 800 - 240 - NumericKeypadHeight - 100, AddressModes,
         int(sizeof AddressModes / sizeof *AddressModes));
    m_keysBelow = 4;
}

QTEST_GUILESS_MAIN(TestTextEntryDevice)
#include "tst_textentrydevice.moc"
