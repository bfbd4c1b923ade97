// The handwriting panel and its canvas: the form, the stroke buffer written
// by pen events, the character end, the recognition modes, the keys, the
// op-mode hold, the touch-panel tool and the panel requests.
#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velahwrpanel.h"
#include "input/hwr/velapainter.h"
#include "device/velahooks.h"
#include "tests/fixtures/testroot.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Follows handwriting from pen events to recognized words without a device. pen and play send
// mouse events to a canvas, which gathers strokes in a WORD buffer and hands them over through
// sendStrokes once its character delay has run out; in a panel the engine then answers with
// HWRPredict and sendHWRRefresh. For the whole run the global power hooks are replaced by the two
// counters here, which init sets to zero before each test. TestRoot records the programs started
// and the device requests made, so these can be compared as text.
int pushes = 0;
int pops = 0;

// The tests compare style sheets as text, so this must match the panel's string to the last
// character.
QString picture(const QString &name)
{
    return QStringLiteral("border-image: url(:/key/%1);").arg(name);
}

// Sends one pen event to the canvas. Moves carry the held buttons.
void pen(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton,
         Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Qt reports the buttons as they are after the event: none on a release. A move has no button
    // of its own, just the held ones, which is how the canvas can tell a right-button move from a
    // pen move.
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
    // sendEvent delivers at once, so the canvas has handled the event when pen returns, without
    // any turn of the event loop.
    QCoreApplication::sendEvent(w, &e);
}

// Plays a script of pen events: "p x,y" press, "m x,y" move, "r x,y"
// release, "s x,y" a swipe move (the pen driver's swipe bit), "R x,y" a move
// with the right button held.
void play(QWidget *w, const QString &script)
{
    // Steps are split at spaces, so the letter and its numbers must be written together: "p10,20"
    // presses at (10, 20). A missing number counts as 0.
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = step.mid(1).split(QLatin1Char(','));
        const QPoint p(xy.value(0).toInt(), xy.value(1).toInt());
        switch (step.at(0).toLatin1()) {
        case 'p': pen(w, QEvent::MouseButtonPress, p); break;
        case 'm': pen(w, QEvent::MouseMove, p); break;
        case 'r': pen(w, QEvent::MouseButtonRelease, p); break;
        case 's': pen(w, QEvent::MouseMove, p, Qt::LeftButton, Qt::MetaModifier); break;
        case 'R': pen(w, QEvent::MouseMove, p, Qt::RightButton); break;
        }
    }
}

// The words of a handed-over buffer up to its closing count word.
QVector<int> layout(const WORD *b)
{
    // Word 0 is the number of strokes. Each stroke follows as its number of points n and then n
    // pairs of x and y, and a count of 0 closes the buffer.
    QVector<int> words{b[0]};
    int i = 1;
    for (int s = 0; s < b[0] && i < VelaPainter::BufferWords; ++s) {
        const int n = b[i];
        // Copies the count word and the 2 * n coordinates, hence <=. For {1, 2, 7, 7, 7, 7, 0}
        // that is five words, and the closing 0 is added after the loops. The limit on i keeps a
        // wrong count from reading past the buffer.
        for (int k = 0; k <= 2 * n && i < VelaPainter::BufferWords; ++k)
            words.append(b[i++]);
    }
    if (i < VelaPainter::BufferWords)
        words.append(b[i]);
    return words;
}

// Collects the characters a canvas hands over (the buffer is valid only
// during the emission).
struct Characters : QObject
{
    QVector<QVector<int>> got;
    explicit Characters(VelaPainter *c)
    {
        connect(c, &VelaPainter::sendStrokes, this, [this](WORD *b) { got.append(layout(b)); });
    }
};

bool allWhite(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != 0xFFFFFFFF)
                return false;
    return true;
}

} // namespace

class TestHWRPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void form();
    void capture_data();
    void capture();
    void nextCharacter();
    void clearCanvasKeepsStrokes();
    void fullBuffer();
    void modes_data();
    void modes();
    void keys();
    void backAndOpMode();
    void panelTool();
    void panelRequests_data();
    void panelRequests();
    void engineNoCandidates();
    void engineCandidates();
    void modelReadyWithPanel();

private:
    // The hooks are global to the process, so those found at the start are kept here and put back
    // at the end.
    VelaPowerHooks m_saved;
    TestRoot m_root;   // no program of the host is ever started
};

void TestHWRPanel::initTestCase()
{
    registerPictureBundle();
    m_saved = velaPowerHooks;
    velaPowerHooks.pushPM = [] { ++pushes; };
    velaPowerHooks.popPM = [] { ++pops; };
}

void TestHWRPanel::init()
{
    // Runs before each data row too. A panel left on the stack of the previous test is already
    // destroyed by then, so its last pop cannot leak into these counts.
    pushes = pops = 0;
}

void TestHWRPanel::cleanupTestCase()
{
    velaPowerHooks = m_saved;
}

void TestHWRPanel::form()
{
    VelaHWRPanel p;
    QCOMPARE(p.objectName(), QStringLiteral("VelaHWRPanel"));
    QCOMPARE(p.size(), QSize(600, 300));
    // The hint differs from the real height: the equal minimum and maximum below hold the panel at
    // 300, whatever a layout makes of the 240.
    QCOMPARE(p.sizeHint(), QSize(600, 240));
    QCOMPARE(p.minimumHeight(), 300);
    QCOMPARE(p.maximumHeight(), 300);
    QVERIFY(p.windowFlags() & Qt::SplashScreen);
    QCOMPARE(p.styleSheet(), QStringLiteral("background-image: url(:/key/keyboard-bg);"));
    QCOMPARE(p.language(), 0);
    QVERIFY(p.engine());
    // Without a QObject parent the engine is not deleted along with the panel's children.
    QCOMPARE(p.engine()->parent(), nullptr);

    struct Geo { const char *name; QRect rect; };
    // geometry() counts from the parent widget, so a key moved to another container needs new
    // numbers here even if it stays at the same place on the panel.
    const Geo geos[] = {
        {"rightFuncPanel", QRect(470, 22, 120, 252)}, {"toucharea", QRect(20, 20, 448, 252)},
        {"write_area", QRect(66, 1, 380, 250)},      {"langSwitch", QRect(1, 1, 63, 62)},
        {"abcSwitch", QRect(1, 64, 63, 62)},          {"numSwitch", QRect(1, 127, 63, 62)},
        {"symbSwitch", QRect(1, 190, 63, 61)},        {"IMESwitch", QRect(0, 16, 60, 60)},
        {"return_key", QRect(60, 16, 60, 60)},
    };
    for (const Geo &g : geos) {
        QWidget *w = p.findChild<QWidget *>(QLatin1String(g.name));
        // findChild gives null for an unknown name; the check leaves the test before the pointer
        // is used and prints which name it was.
        QVERIFY2(w, g.name);
        QCOMPARE(w->geometry(), g.rect);
    }
    QCOMPARE(p.canvas()->objectName(), QStringLiteral("write_area"));
    QCOMPARE(p.canvas()->styleSheet(), QStringLiteral("background-image: url(:/key/touch_bg_blank);"));
    QVERIFY(p.canvas()->testAttribute(Qt::WA_StaticContents));

    // Every key: empty text, no focus, its picture in the bundle.
    const QStringList keys = {"space", "backspace", "IMESwitch", "return_key",
                              "langSwitch", "abcSwitch", "numSwitch", "symbSwitch"};
    for (const QString &k : keys) {
        auto *b = p.findChild<QPushButton *>(k);
        QVERIFY2(b, qPrintable(k));
        QVERIFY(b->text().isEmpty());
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(p.findChild<QPushButton *>("space")->styleSheet(), picture("key-touch-space-nor"));
    QCOMPARE(p.findChild<QPushButton *>("IMESwitch")->styleSheet(), picture("key-mode"));
    const QStringList pictures = {
        "key-touch-C-nor", "key-touch-C-hl", "key-touch-TC-nor", "key-touch-TC-hl", "key-touch-abc-nor",
        "key-touch-abc-hl", "key-touch-123-nor", "key-touch-123-hl", "key-touch-sym-nor", "key-touch-sym-hl",
        "key-touch-space-nor", "key-touch-back-nor", "key-touch-touch-bg", "key-bg-noborder",
        "touch_bg_blank", "key-mode", "key-return"};
    // A style sheet compares equal whether or not its picture exists, so the pictures are loaded
    // here on their own.
    for (const QString &name : pictures)
        QVERIFY2(!QPixmap(":/key/" + name).isNull(), qPrintable(name));
}

void TestHWRPanel::capture_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QVector<int>>("words");
    // Reads as 2 strokes; 3 points (10,10), (20,10), (30,10); 2 points, both (5,40); then the
    // closing 0.
    QTest::newRow("two strokes, one character")
        << "p10,10 m20,10 r30,10 p5,40 r5,40"
        << QVector<int>{2, 3, 10, 10, 20, 10, 30, 10, 2, 5, 40, 5, 40, 0};
    // Press and release are both stored even at the same place, so a tap still makes a stroke of
    // two points.
    QTest::newRow("tap") << "p7,7 r7,7" << QVector<int>{1, 2, 7, 7, 7, 7, 0};
    // (14,13) is 4 and 3 pixels from the last kept point and is dropped, while (15,10), 5 away
    // along x, is kept. The straight distance is 5 in both cases, so the larger step along one
    // axis decides. The release is only 1 and 2 pixels further and is stored all the same.
    QTest::newRow("close moves thinned, release kept")
        << "p10,10 m12,11 m14,13 m15,10 r16,12" << QVector<int>{1, 3, 10, 10, 15, 10, 16, 12, 0};
    // (50,50) is far enough to pass the thinning, so its absence shows that the swipe bit alone
    // rules it out.
    QTest::newRow("swipe move") << "p10,10 s50,50 r11,10" << QVector<int>{1, 2, 10, 10, 11, 10, 0};
    QTest::newRow("right-button move") << "p10,10 R50,50 r11,10" << QVector<int>{1, 2, 10, 10, 11, 10, 0};
    // With no press before it, the move must neither open a stroke nor put a point into the next
    // one.
    QTest::newRow("move without press") << "m40,40 p10,10 r10,10" << QVector<int>{1, 2, 10, 10, 10, 10, 0};
}

void TestHWRPanel::capture()
{
    QFETCH(QString, script);
    QFETCH(QVector<int>, words);
    VelaPainter c;
    c.resize(380, 250);
    // Even 1 ms cannot split the two strokes into two characters: play sends its events without
    // returning to the event loop, and the delay can run out only when the QTRY macro runs that
    // loop.
    c.setCharacterDelay(1);
    Characters chars(&c);
    play(&c, script);
    QVERIFY(c.isWaiting());
    QTRY_COMPARE_WITH_TIMEOUT(chars.got.size(), 1, 10000);
    QCOMPARE(chars.got.first(), words);
    // Handed over: the buffer is empty again.
    QCOMPARE(c.strokeBuffer()[0], WORD(0));
    QCOMPARE(c.strokeBuffer()[1], WORD(0));
    // Word 0 is the stroke count, so both indexes return to 1, the place of the first stroke's
    // point count.
    QCOMPARE(c.writeIndex(), 1);
    QCOMPARE(c.countIndex(), 1);
}

void TestHWRPanel::nextCharacter()
{
    VelaPainter c;
    c.resize(380, 250);
    c.setCharacterDelay(1);
    Characters chars(&c);
    QSignalSpy added(&c, &VelaPainter::addStroke);
    play(&c, "p10,10 m20,20 r30,30");
    // The first character must be handed over before the next press, or both strokes would land in
    // one buffer.
    QTRY_COMPARE_WITH_TIMEOUT(chars.got.size(), 1, 10000);
    play(&c, "p50,50 r50,50");
    QTRY_COMPARE_WITH_TIMEOUT(chars.got.size(), 2, 10000);
    // The stroke count is back to 1 and no point of the first character is left in front.
    QCOMPARE(chars.got.at(1), (QVector<int>{1, 2, 50, 50, 50, 50, 0}));
    // Checked over both characters: neither drawing nor handing over emits addStroke.
    QCOMPARE(added.count(), 0);
}

void TestHWRPanel::clearCanvasKeepsStrokes()
{
    VelaHWRPanel p;
    p.show();
    VelaPainter *c = p.canvas();
    QVERIFY(c->inkImage().width() >= 380 && c->inkImage().height() >= 250);
    c->setCharacterDelay(1);
    Characters chars(c);
    play(c, "p10,10 m40,40 r60,60");
    QVERIFY(!allWhite(c->inkImage()));
    p.clearCanvas();
    // Clearing wipes the ink and stops the wait, but the stroke stays in the buffer. No character
    // follows until another stroke ends, and that character then holds both strokes.
    QVERIFY(!c->isWaiting());
    QVERIFY(allWhite(c->inkImage()));
    play(c, "p5,5 r5,5");
    QTRY_COMPARE_WITH_TIMEOUT(chars.got.size(), 1, 10000);
    QCOMPARE(chars.got.first().value(0), 2);
    // The first stroke has three points, so the second begins at word 8: one stroke count, one
    // point count and six coordinates.
    QCOMPARE(chars.got.first().mid(8), (QVector<int>{2, 5, 5, 5, 5, 0}));
}

void TestHWRPanel::fullBuffer()
{
    VelaPainter c;
    c.resize(380, 250);
    c.setCharacterDelay(1);
    Characters chars(&c);
    // One stroke far longer than the buffer holds, zigzagging by 10 pixels.
    pen(&c, QEvent::MouseButtonPress, QPoint(0, 0));
    for (int i = 1; i < 9000; ++i)
        pen(&c, QEvent::MouseMove, QPoint((i % 2) * 10, (i % 20) * 10));
    QVERIFY(c.writeIndex() < VelaPainter::BufferWords);
    pen(&c, QEvent::MouseButtonRelease, QPoint(300, 200));
    // More strokes on the full buffer: counted, without points.
    play(&c, "p1,1 m100,100 r2,2 p3,3 r3,3 p4,4 r4,4 p5,5 r5,5");
    // Both indexes must stay inside the buffer even when strokes begin and end with no room left.
    QVERIFY(c.countIndex() < VelaPainter::BufferWords);
    QVERIFY(c.writeIndex() < VelaPainter::BufferWords);
    QTRY_COMPARE_WITH_TIMEOUT(chars.got.size(), 1, 10000);
    const QVector<int> &w = chars.got.first();
    const int n = w.at(1);
    // Two count words stand before the points and two words stay free behind them for later
    // counts. A buffer of 100 words would take (100 - 4) / 2 = 48 points, filling words 2 to 97.
    QCOMPARE(n, (VelaPainter::BufferWords - 4) / 2);
    // The layout holds: the closing count word within the buffer.
    QVERIFY(w.size() <= VelaPainter::BufferWords);
    QCOMPARE(w.last(), 0);
    QVERIFY(w.at(0) >= 2);
    // Starts at the first word behind the long stroke. The later strokes have a point count of 0
    // and so take one word each, which keeps the layout readable to its end.
    for (int i = 2 + 2 * n; i < w.size(); ++i)
        QCOMPARE(w.at(i), 0);
}

void TestHWRPanel::modes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QStringList>("pictures");   // abc, 123, sym, C
    QTest::addColumn<int>("filter");
    const QString c = "setChineseMode", a = "setAbcMode", n = "setNumMode", s = "setSymbMode";
    QTest::newRow("Chinese, simplified") << 1 << c
                                         << QStringList{"abc-nor", "123-nor", "sym-nor", "C-hl"} << 515;
    QTest::newRow("Chinese, traditional") << 2 << c
                                          << QStringList{"abc-nor", "123-nor", "sym-nor", "TC-hl"} << 515;
    // With no language the Chinese mode brings no filter of its own: 16 is what setNumMode left
    // behind in modes().
    QTest::newRow("Chinese, no language") << 0 << c
                                          << QStringList{"abc-nor", "123-nor", "sym-nor", "C-hl"} << 16;
    QTest::newRow("abc, simplified") << 1 << a << QStringList{"abc-hl", "123-nor", "sym-nor", "C-nor"} << 32;
    QTest::newRow("abc, traditional") << 2 << a << QStringList{"abc-hl", "123-nor", "sym-nor", "TC-nor"} << 32;
    QTest::newRow("123, simplified") << 1 << n << QStringList{"abc-nor", "123-hl", "sym-nor", "C-nor"} << 16;
    QTest::newRow("symbols, traditional") << 2 << s
                                          << QStringList{"abc-nor", "123-nor", "sym-hl", "TC-nor"} << 64;
    // With no language the language key keeps its highlighted picture in symbol mode too;
    // languages 1 and 2 show it as normal there.
    QTest::newRow("symbols, no language") << 0 << s
                                          << QStringList{"abc-nor", "123-nor", "sym-hl", "C-hl"} << 64;
}

void TestHWRPanel::modes()
{
    QFETCH(int, kind);
    QFETCH(QString, slot);
    QFETCH(QStringList, pictures);
    QFETCH(int, filter);
    VelaHWRPanel p;
    QCOMPARE(p.engine()->filter(), 755);   // no language yet: the engine's default
    p.setNumMode();                        // a mode with a filter of its own first
    p.setLanguage(kind);
    QCOMPARE(p.language(), kind);
    // Choosing language 1 or 2 replaces the number filter at once, before any mode slot is called.
    // Language 0 leaves the 16 in place.
    QCOMPARE(p.engine()->filter(), kind == 1 || kind == 2 ? 515 : 16);
    // The spies are made after setNumMode and setLanguage, so they count the signals of the tested
    // slot alone.
    QSignalSpy cleared(&p, &VelaHWRPanel::clearWords);
    QSignalSpy switched(&p, &VelaHWRPanel::modeSwitched);
    // The slot is looked up by name at run time, and the call returns false if the panel has no
    // such slot; a renamed slot fails here and not in the build.
    QVERIFY(QMetaObject::invokeMethod(&p, slot.toLatin1().constData()));
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(switched.count(), 0);
    QCOMPARE(p.engine()->filter(), filter);
    const char *names[] = {"abcSwitch", "numSwitch", "symbSwitch", "langSwitch"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(p.findChild<QPushButton *>(names[i])->styleSheet(), picture("key-touch-" + pictures.at(i)));
}

void TestHWRPanel::keys()
{
    VelaHWRPanel p;
    QSignalSpy keys(&p, &VelaHWRPanel::keyPressed);
    QSignalSpy hide(&p, &VelaHWRPanel::hideHWRPanel);
    const char *names[] = {"space", "backspace", "return_key", "IMESwitch"};
    for (const char *n : names)
        QTest::mouseClick(p.findChild<QPushButton *>(n), Qt::LeftButton);
    // Four keys are clicked, but IMESwitch asks to hide the panel instead of reporting a key.
    QCOMPARE(keys.count(), 3);
    QCOMPARE(keys.at(0), (QVariantList{0x01000020, QString(" ")}));
    QCOMPARE(keys.at(1), (QVariantList{int(Qt::Key_Backspace), QString()}));
    QCOMPARE(keys.at(2), (QVariantList{int(Qt::Key_Return), QString("\n")}));
    QCOMPARE(hide.count(), 1);
    // The mode keys act on the press.
    QTest::mousePress(p.findChild<QPushButton *>("abcSwitch"), Qt::LeftButton);
    QCOMPARE(p.engine()->filter(), 32);
    p.show();
    p.hideReturnKey();
    // isHidden() tells that the key itself was hidden; the panel is on show, so its state is not
    // the cause.
    QVERIFY(p.findChild<QPushButton *>("return_key")->isHidden());
}

void TestHWRPanel::backAndOpMode()
{
    VelaHWRPanel p;
    QSignalSpy back(&p, &VelaHWRPanel::backKeyPressed);
    QSignalSpy finished(&p, &QDialog::finished);
    p.show();
    // Each show must push once and each way of leaving the screen must pop once: the back key,
    // close() and destruction are tried in turn.
    QCOMPARE(pushes, 1);
    QTest::keyClick(&p, Qt::Key_Escape);
    // A plain QDialog would be rejected by Escape; this panel has to stay open.
    QVERIFY(p.isVisible());
    QTest::keyClick(&p, Qt::Key_Back);
    QVERIFY(!p.isVisible());
    QCOMPARE(back.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(pops, 1);
    p.close();
    // Closing a panel that is already hidden must not pop a second time, or the pushes and pops
    // would no longer balance.
    QCOMPARE(pops, 1);
    p.show();
    QCOMPARE(pushes, 2);
    p.close();
    QCOMPARE(pops, 2);
    {
        // Destroyed while still on show, so the pop has to come from the destruction.
        VelaHWRPanel shown;
        shown.show();
        QCOMPARE(pushes, 3);
    }
    QCOMPARE(pops, 3);
}

void TestHWRPanel::panelTool()
{
    TestRoot root;
    QVERIFY(root.addProgram("/usr/local/sbin/panelfw"));
    VelaHWRPanel p;
    p.show();
    QCOMPARE(root.programLog(), QStringList{"panelfw 2 50"});
    p.hide();
    // The log is compared as a whole, so an extra call of the tool would fail as well.
    QCOMPARE(root.programLog(), (QStringList{"panelfw 2 50", "panelfw 2 20"}));
    // A missing tool: nothing happens, nothing waits.
    QFile::remove(root.host("/usr/local/sbin/panelfw"));
    p.show();
    p.hide();
    // The second show and hide add nothing to the two entries from before the tool was removed.
    QCOMPARE(root.programLog().size(), 2);
}

void TestHWRPanel::panelRequests_data()
{
    QTest::addColumn<QList<int>>("args");
    QTest::addColumn<QStringList>("log");
    // A full request ignores the rectangle it is given (5, 6, 10, 10) and sends 0 0 1023 767; the
    // third argument, 7, goes out as the first word.
    QTest::newRow("full") << QList<int>{100, 4, 7, 5, 6, 10, 10}
                          << QStringList{"0x40044665 7 0 0 0 1023 767 0"};
    QTest::newRow("partial") << QList<int>{101, 4, 0, 30, 40, 50, 60}
                             << QStringList{"0x40044665 0 4 30 40 50 60 0"};
    // A rectangle that runs off the screen is moved, not cut. x = -5 becomes 0, and y = 760 with a
    // height of 20 becomes 768 - 20 = 748; the size stays. In the next row, x = 1000 with a width
    // of 100 becomes 1024 - 100 = 924.
    QTest::newRow("partial clipped") << QList<int>{101, 4, 0, -5, 760, 100, 20}
                                     << QStringList{"0x40044665 0 4 0 748 100 20 0"};
    QTest::newRow("partial at the right edge") << QList<int>{201, 9, 2, 1000, 0, 100, 20}
                                               << QStringList{"0x40044665 2 0 924 0 100 20 0"};
    QTest::newRow("mode 1") << QList<int>{202, 0, 3, 1, 2, 3, 4} << QStringList{"0x40044665 3 1 1 2 3 4 0"};
    QTest::newRow("flush") << QList<int>{102, 0, 0, 0, 0, 0, 0} << QStringList{"0x4666 -"};
    QTest::newRow("waveform table") << QList<int>{111, 0, 0, 0, 0, 0, 0} << QStringList{"0x40044671 15"};
    // An unknown command must send no request at all, even with the device there.
    QTest::newRow("unknown") << QList<int>{5, 0, 0, 0, 0, 0, 0} << QStringList();
}

void TestHWRPanel::panelRequests()
{
    QFETCH(QList<int>, args);
    QFETCH(QStringList, log);
    TestRoot root;
    update_panel(args[0], args[1], args[2], args[3], args[4], args[5], args[6]);   // no device: nothing
    QVERIFY(root.nodeLog("/dev/fb/0").isEmpty());
    QVERIFY(root.addNode("/dev/fb/0"));
    update_panel(args[0], args[1], args[2], args[3], args[4], args[5], args[6]);
    QCOMPARE(root.nodeLog("/dev/fb/0"), log);
}

void TestHWRPanel::engineNoCandidates()
{
    VelaHWRPanel p;
    QSignalSpy predict(p.engine(), &VelaHandWritingEngine::HWRPredict);
    QSignalSpy refresh(p.engine(), &VelaHandWritingEngine::sendHWRRefresh);
    VelaPainter *c = p.canvas();
    c->setCharacterDelay(1);
    // Stays at -1 if no character arrives, so the later comparison with 0 shows both that
    // sendStrokes was emitted and that no refresh had come by then.
    int refreshedWithin = -1;
    connect(c, &VelaPainter::sendStrokes, this, [&] { refreshedWithin = refresh.count(); });
    play(c, "p5,5 r5,5");   // a dot: no candidate
    // The refresh is due even when no candidate was found and HWRPredict stays silent.
    QTRY_COMPARE_WITH_TIMEOUT(refresh.count(), 1, 10000);
    QCOMPARE(refreshedWithin, 0);   // the refresh follows a 0 ms timer
    QCOMPARE(predict.count(), 0);
    QCOMPARE(p.engine()->candidateCount(), 0);
}

void TestHWRPanel::engineCandidates()
{
    // Three loose strokes that the built-in model reads as ten different
    // characters (a model made again may need another scribble here).
    const QVector<WORD> scribble = {3, 2, 263, 28, 303, 102, 2, 65, 26, 144, 161, 2, 331, 167, 167, 34, 0};
    VelaHandWritingEngine e;
    QCOMPARE(e.filter(), 755);
    QSignalSpy predict(&e, &VelaHandWritingEngine::HWRPredict);
    QSignalSpy refresh(&e, &VelaHandWritingEngine::sendHWRRefresh);
    // The recognizer's order for the same strokes, look-alikes by use.
    QVector<WORD> copy = scribble;
    // static keeps the work area off the stack.
    static uint8_t work[VelaHandWritingEngine::WorkBytes];
    // Room for one leading word and ten pairs, 1 + 2 * 10. The character of candidate k is at 1 +
    // 2 * k, so the first three are at 1, 3 and 5.
    WORD result[21];
    const int n = VelaHandWritingEngine::recognize(work, copy.data(), result, 515);
    QCOMPARE(n, 10);
    QVector<QString> expected;
    for (int k = 0; k < n; ++k)
        expected.append(QString(QChar(result[1 + 2 * k])));

    // Has to be the filter passed to recognize above, or the two lists could not be compared.
    e.setFilter(515);
    copy = scribble;
    e.setStrokes(copy.data());
    QCOMPARE(predict.count(), 1);
    QCOMPARE(predict.at(0).at(0).value<QVector<QString>>(), expected);
    QCOMPARE(e.candidateCount(), 10);
    // setStrokes emits the prediction before it returns, but the refresh needs the event loop, so
    // none can be counted yet.
    QCOMPARE(refresh.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(refresh.count(), 1, 10000);

    // 中 written plainly is among its candidates.
    QVector<WORD> zhong = {4, 2, 110, 70, 112, 170, 3, 112, 70, 280, 68, 276, 168,
                           2, 114, 164, 274, 162, 2, 195, 15, 197, 240, 0};
    e.setStrokes(zhong.data());
    QCOMPARE(predict.count(), 2);
    QVERIFY(predict.at(1).at(0).value<QVector<QString>>().contains(QStringLiteral("\u4e2d")));

    // A new filter applies from the next character on.
    e.setFilter(16);
    QVector<WORD> one = {1, 2, 190, 20, 192, 230, 0};
    e.setStrokes(one.data());
    QCOMPARE(predict.count(), 3);
    const QVector<QString> digits = predict.at(2).at(0).value<QVector<QString>>();
    for (const QString &w : digits)
        QVERIFY2(w.at(0).isDigit(), qPrintable(w));
    // The loop above passes on an empty list too. value(0) then gives an empty string, so this
    // line is what fails if no digit was found.
    QCOMPARE(digits.value(0), QStringLiteral("1"));
}

void TestHWRPanel::modelReadyWithPanel()
{
    if (hwr_builtin_model_size < 512)
        QSKIP("a build without its handwriting model");
    // As in a fresh process: the model installed, no work area bound.
    QVERIFY(hwr_init(hwr_builtin_model) > 0);
    QVERIFY(!hwr_record()->work);
    VelaHWRPanel p;
    // Made ready with the panel, before any stroke: the work area bound,
    // the model read and its self test passed.
    QVERIFY(hwr_record()->work != nullptr);
    QVERIFY(p.engine()->prepared());
}

QTEST_MAIN(TestHWRPanel)
#include "tst_hwrpanel.moc"
