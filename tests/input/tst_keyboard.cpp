// The on-screen keyboard: every key of every layer pressed at its centre
// against the layers as a user sees them, the mode-key cycles by language
// and switched-off input methods, the layer keys, hidden keys, pixel edges,
// the handwriting panel's show, hide and placing, and the mode hint.
#include "device/vela.h"
#include "device/velahooks.h"
#include "input/hwr/velahwrpanel.h"
#include "input/velakeyboard.h"
#include "tests/fixtures/testroot.h"

#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Filled through the power hook by recordDelay() and emptied by init(), so a test sees the delays
// asked for since its own start.
QList<int> g_delays;
void recordDelay(int ms)
{
    g_delays.append(ms);
}

// One key as the user sees it: its picture and what a press does, either
// a report (code and label) or a new layer.
struct SeenKey
{
    QString picture;
    int code = 0;
    QString label;
    // Decides which half of the struct counts: -1 means a press must report code and label, 0 or
    // more means it must switch to that layer, and then code and label are not looked at.
    int layer = -1;
};
// Keys from left to right. A row with no keys has no height in the layout.
typedef QVector<SeenKey> SeenRow;

SeenKey rep(const QString &picture, int code, const QString &label)
{
    return SeenKey{QStringLiteral(":/key/") + picture, code, label, -1};
}
SeenKey to(const QString &picture, int layer)
{
    return SeenKey{QStringLiteral(":/key/") + picture, 0, QString(), layer};
}
// Characters on blank keys; codes gives each key's code as a character.
SeenRow chars(const QString &labels, const QString &codes)
{
    // labels and codes run in step, so codes must be at least as long as labels. In layer 0, "q"
    // with "Q" gives a blank key labelled q that reports 0x51.
    SeenRow row;
    for (int i = 0; i < labels.size(); ++i)
        row.append(rep(QStringLiteral("key-blank"), codes.at(i).unicode(), labels.mid(i, 1)));
    return row;
}
SeenRow operator+(SeenRow a, const SeenRow &b)
{
    a += b;
    return a;
}
SeenRow one(const SeenKey &k)
{
    return SeenRow{k};
}

// The values of Qt::Key_Return and Qt::Key_Backspace.
const int Ret = 0x01000004, Del = 0x01000003;

// Row 5 of layers 0 to 5: the first key and where the mode key leads.
SeenRow bottomRow(const SeenKey &first, int modeTarget)
{
    return one(first) + chars(QStringLiteral("@."), QStringLiteral("@."))
           + one(rep(QStringLiteral("key-space"), 0x20, QStringLiteral(" ")))
           + chars(QStringLiteral(","), QStringLiteral(","))
           + one(rep(QStringLiteral("key-return"), Ret, QStringLiteral("\n")))
           + one(to(QStringLiteral("key-mode"), modeTarget)) + one(rep(QStringLiteral("key-del"), Del, QString()));
}

} // namespace

// Lets Qt Test carry the rows in a table column; it must stand outside the unnamed namespace and
// before the first addColumn() or QFETCH of the type.
Q_DECLARE_METATYPE(QVector<SeenRow>)

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyKey_data();
    void everyKey();
    void modeCycle_data();
    void modeCycle();
    void layerKeys_data();
    void layerKeys();
    void numberLayerReturns();
    void hiddenKeysKeepTheirRoom();
    void pixelEdges_data();
    void pixelEdges();
    void fiveRowsRecentred();
    void hideEmitsByPanelKind();
    void rotationMovesThePanel();
    void modeHint();

private:
    VelaKeyboard *make();
    void press(const QRect &r);
    // The mode key has another place in layer 6, so its rectangle is asked for at each press.
    void pressMode() { press(kb->keyRect(Qt::Key_Meta)); }

    TestRoot root;
    // Parent and owner of kb: deleting it deletes the keyboard too, so kb must not be used
    // afterwards.
    QWidget *host = nullptr;
    VelaKeyboard *kb = nullptr;
};

void TestKeyboard::initTestCase()
{
    // The keyboard's layout follows the sizes of these pictures, so they must be there before the
    // first make().
    QVERIFY(registerPictureBundle());
    velaPowerHooks.delayOpMode = recordDelay;
}

void TestKeyboard::init()
{
    // Rows of modeCycle() store a language and switched-off methods, which would otherwise carry
    // over into the next row.
    Vela::settings()->clear();
    // A minute keeps the hint from ending by itself in the middle of a test; modeHint() sets a
    // short time of its own.
    VelaKeyboard::setHintTime(60000);
    g_delays.clear();
}

void TestKeyboard::cleanup()
{
    // Takes kb with it as its child. Both pointers are then nulled, or the delete in make() would
    // free the host twice.
    delete host;
    host = nullptr;
    kb = nullptr;
}

// Settings a test depends on are written before this call, as modeCycle() does. The keyboard fills
// the lower 240 of the host's 400 pixels, from y 160, and is shown because the tests ask about
// visible widgets and the panel's place on the screen. Construction already raises the mode hint,
// so a test that watches for a new hint turns this one off first.
VelaKeyboard *TestKeyboard::make()
{
    delete host;
    host = new QWidget;
    host->resize(600, 400);
    kb = new VelaKeyboard(host);
    kb->setGeometry(0, 160, 600, 240);
    host->show();
    return kb;
}

// Keys act on the press, so no release is sent. A null rectangle fails the test, but QVERIFY
// returns only from this helper and the caller goes on.
void TestKeyboard::press(const QRect &r)
{
    QVERIFY(!r.isNull());
    QTest::mousePress(kb, Qt::LeftButton, Qt::NoModifier, r.center());
}

// Writes the layers down as rows of pictures, codes and labels. In layers 0 to 5 the letter codes
// stay with the place on the keyboard while the label changes: the first key of the third row
// reports 'A', labelled a in layer 0 and ? in layer 2.
void TestKeyboard::everyKey_data()
{
    QTest::addColumn<int>("layer");
    QTest::addColumn<QVector<SeenRow>>("rows");
    const QString top = QStringLiteral("QWERTYUIOP"), mid = QStringLiteral("ASDFGHJKL"),
                  low = QStringLiteral("ZXCVBNM/:");
    const SeenRow noRow;
    const SeenRow punct3 = chars(QStringLiteral("?<>'\";{}\\"), mid);
    const SeenRow punct4 = chars(QStringLiteral("_+-=*[]/:"), low);
    QTest::newRow("0 English") << 0
        << QVector<SeenRow>{chars(QStringLiteral("qwertyuiop"), top), noRow, chars(QStringLiteral("asdfghjkl"), mid),
                            one(to(QStringLiteral("key-shift"), 1)) + chars(QStringLiteral("zxcvbnm/:"), low),
                            bottomRow(to(QStringLiteral("key-num"), 2), 4)};
    QTest::newRow("1 Shift") << 1
        << QVector<SeenRow>{chars(top, top), noRow, chars(mid, mid),
                            one(to(QStringLiteral("key-shift"), 0)) + chars(QStringLiteral("ZXCVBNM/:"), low),
                            bottomRow(to(QStringLiteral("key-num"), 2), 4)};
    // The mode key leads to 0 here because everyKey() enters the layer from English;
    // numberLayerReturns() covers the way in from Pinyin and Zhuyin.
    QTest::newRow("2 Number") << 2
        << QVector<SeenRow>{chars(QStringLiteral("1234567890"), top), noRow, punct3,
                            one(to(QStringLiteral("key-sym"), 3)) + punct4,
                            bottomRow(to(QStringLiteral("key-abc"), 0), 0)};
    QTest::newRow("3 Symbol") << 3
        << QVector<SeenRow>{chars(QStringLiteral("~`!#$%^&()"), top), noRow, punct3,
                            one(to(QStringLiteral("key-num"), 2)) + punct4,
                            bottomRow(to(QStringLiteral("key-abc"), 0), 0)};
    QTest::newRow("4 Pinyin") << 4
        << QVector<SeenRow>{chars(QStringLiteral("qwertyuiop"), top), noRow, chars(QStringLiteral("asdfghjkl"), mid),
                            one(to(QStringLiteral("key-abc"), 0)) + chars(QStringLiteral("zxcvbnm/:"), low),
                            bottomRow(to(QStringLiteral("key-num"), 2), 5)};
    QTest::newRow("5 Stroke") << 5
        << QVector<SeenRow>{SeenRow{rep(QStringLiteral("key-strokeCHN1"), 'Q', QStringLiteral("\u4e00")),
                                    rep(QStringLiteral("key-stroke1"), 'W', QStringLiteral("\u4e28")),
                                    rep(QStringLiteral("key-stroke1TailLeft"), 'E', QStringLiteral("\u4e3f")),
                                    rep(QStringLiteral("key-strokeDot"), 'R', QStringLiteral("\u4e36")),
                                    rep(QStringLiteral("key-strokeCHN1TailDown"), 'T', QStringLiteral("\u4e5b")),
                                    rep(QStringLiteral("key-strokeUnknown"), 'Y', QStringLiteral("\uff1f"))},
                            noRow, punct3, one(to(QStringLiteral("key-abc"), 0)) + punct4,
                            bottomRow(to(QStringLiteral("key-num"), 2), 6)};
    // Keys without a letter code of their own share 0x01, so the label alone tells them apart.
    const QString x01 = QString(10, QChar(0x01));
    QTest::newRow("6 Zhuyin") << 6
        << QVector<SeenRow>{
               chars(QStringLiteral("\u3105\u3109"), QStringLiteral("QW"))
                   + SeenRow{rep(QStringLiteral("key-bopomofo-tone3"), 'E', QStringLiteral("\u02c7")),
                             rep(QStringLiteral("key-bopomofo-tone4"), 'R', QStringLiteral("\u02cb"))}
                   + chars(QStringLiteral("\u3113"), QStringLiteral("T"))
                   + SeenRow{rep(QStringLiteral("key-bopomofo-tone2"), 'Y', QStringLiteral("\u02ca")),
                             rep(QStringLiteral("key-bopomofo-tone5"), 'U', QStringLiteral("\u02d9"))}
                   + chars(QStringLiteral("\u311a\u311e\u3122"), QStringLiteral("IOP")),
               chars(QStringLiteral("\u3106\u310a\u310d\u3110\u3114\u3117\u3127\u311b\u311f\u3123"), x01),
               chars(QStringLiteral("\u3107\u310b\u310e\u3111\u3115\u3118\u3128\u311c\u3120\u3124"),
                     mid + QChar(0x01)),
               chars(QStringLiteral("\u3108\u310c\u310f\u3112\u3116\u3119\u3129\u311d\u3121\u3125"),
                     QChar(0x01) + QStringLiteral("ZXCVBNM/") + QChar(0x01)),
               SeenRow{to(QStringLiteral("key-abc"), 0), to(QStringLiteral("key-num"), 2),
                       rep(QStringLiteral("key-space-half"), 0x20, QStringLiteral(" ")),
                       rep(QStringLiteral("key-blank"), 0x01, QStringLiteral("\uff0c")),
                       to(QStringLiteral("key-sym"), 3), rep(QStringLiteral("key-return"), Ret, QStringLiteral("\n")),
                       rep(QStringLiteral("key-del"), Del, QString()), to(QStringLiteral("key-mode"), 0),
                       rep(QStringLiteral("key-blank"), 0x01, QStringLiteral("\u3126"))}};
}

// The test lays every layer out itself from the pictures' sizes (rows
// centred, the block centred) and presses each key's centre.
void TestKeyboard::everyKey()
{
    QFETCH(int, layer);
    QFETCH(QVector<SeenRow>, rows);
    make();
    QSignalSpy keys(kb, &VelaKeyboard::keyPressed);

    // A row is as high as its tallest picture and the block as high as its rows together; an empty
    // row adds 0.
    int blockHeight = 0;
    QVector<int> rowHeight;
    for (const SeenRow &row : rows) {
        int h = 0;
        for (const SeenKey &k : row)
            h = qMax(h, QPixmap(k.picture).height());
        rowHeight.append(h);
        blockHeight += h;
    }
    int y = (kb->height() - blockHeight) / 2;
    for (int r = 0; r < rows.size(); ++r) {
        int rowWidth = 0;
        for (const SeenKey &k : rows[r])
            rowWidth += QPixmap(k.picture).width();
        // At least 8 pixels of the width stay free, so the 600 pixel keyboard takes rows of up to
        // 592.
        QVERIFY2(rowWidth <= kb->width() - 8, qPrintable(QStringLiteral("row %1 too wide").arg(r + 1)));
        int x = (kb->width() - rowWidth) / 2;
        for (int i = 0; i < rows[r].size(); ++i) {
            const SeenKey &k = rows[r][i];
            const QSize s = QPixmap(k.picture).size();
            QVERIFY2(!s.isEmpty(), qPrintable(k.picture));
            const QPoint centre(x + s.width() / 2, y + s.height() / 2);
            const QString where = QStringLiteral("row %1 key %2").arg(r + 1).arg(i + 1);
            // The key before may have changed the layer, so the way in through English is taken
            // anew for each key.
            kb->switchMode(0);
            kb->switchMode(layer);
            // Layers 4 and 6 raise the handwriting panel; hiding it gives all layers the same
            // start. The spy is emptied last, so it holds the reports of one press.
            kb->hideHWRPanel();
            keys.clear();
            QTest::mousePress(kb, Qt::LeftButton, Qt::NoModifier, centre);
            if (k.layer >= 0) {
                QVERIFY2(keys.isEmpty(), qPrintable(where));
                QVERIFY2(kb->mode() == k.layer, qPrintable(where + QStringLiteral(": layer %1").arg(kb->mode())));
            } else {
                QVERIFY2(keys.size() == 1, qPrintable(where));
                QVERIFY2(keys.at(0).at(0).toInt() == k.code,
                         qPrintable(where + QStringLiteral(": code %1").arg(keys.at(0).at(0).toInt(), 0, 16)));
                QVERIFY2(keys.at(0).at(1).toString() == k.label, qPrintable(where));
                QCOMPARE(kb->mode(), layer);
            }
            x += s.width();
        }
        y += rowHeight[r];
    }
    // The last press may have left the layer, and sizeHint() answers for the current one.
    kb->switchMode(0);
    kb->switchMode(layer);
    QCOMPARE(kb->sizeHint().height(), blockHeight);
}

void TestKeyboard::modeCycle_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("switchedOff");
    QTest::addColumn<QList<int>>("layers");    // the layers the mode key visits from English
    // Layers 4 and 6 give two numbers, one as the panel comes up and one as it is hidden: in "en"
    // layer 4 gives 5 then 1, layer 5 gives 2, layer 6 gives 6 then 3, and the return to English
    // gives 0.
    QTest::addColumn<QList<int>>("emitted");   // modeSwitched, with the panel hidden where it came up
    QTest::newRow("en") << QStringLiteral("en") << QStringList() << QList<int>{4, 5, 6, 0}
                        << QList<int>{5, 1, 2, 6, 3, 0};
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN") << QStringList() << QList<int>{4, 5, 6, 0}
                           << QList<int>{5, 1, 2, 6, 3, 0};
    QTest::newRow("zh_TW") << QStringLiteral("zh_TW") << QStringList() << QList<int>{6, 4, 5, 0}
                           << QList<int>{6, 3, 5, 1, 2, 0};
    // A switched-off method is skipped, here from 4 straight to 6.
    QTest::newRow("stroke off") << QStringLiteral("en") << QStringList{QStringLiteral("stroke")}
                                << QList<int>{4, 6, 0} << QList<int>{5, 1, 6, 3, 0};
    QTest::newRow("pinyin off") << QStringLiteral("en") << QStringList{QStringLiteral("pinyin")}
                                << QList<int>{5, 6, 0} << QList<int>{2, 6, 3, 0};
    QTest::newRow("zh_TW bopomofo off") << QStringLiteral("zh_TW") << QStringList{QStringLiteral("bopomofo")}
                                        << QList<int>{4, 5, 0} << QList<int>{5, 1, 2, 0};
    QTest::newRow("pinyin and bopomofo off")
        << QStringLiteral("en") << QStringList{QStringLiteral("pinyin"), QStringLiteral("bopomofo")}
        << QList<int>{5, 0} << QList<int>{2, 0};
    // With no other layer to go to, the mode key stays in English and emits nothing.
    QTest::newRow("all off") << QStringLiteral("en")
                             << QStringList{QStringLiteral("pinyin"), QStringLiteral("stroke"), QStringLiteral("bopomofo")}
                             << QList<int>{} << QList<int>{};
}

void TestKeyboard::modeCycle()
{
    QFETCH(QString, language);
    QFETCH(QStringList, switchedOff);
    QFETCH(QList<int>, layers);
    QFETCH(QList<int>, emitted);
    Vela::settings()->setValue(QStringLiteral("setting/language"), language);
    for (const QString &m : switchedOff)
        Vela::settings()->setValue(QStringLiteral("setting/inputmethod/") + m, false);
    make();
    QCOMPARE(kb->mode(), 0);
    QSignalSpy modes(kb, &VelaKeyboard::modeSwitched);
    QList<int> got;
    for (int expected : layers) {
        pressMode();
        QCOMPARE(kb->mode(), expected);
        const bool panel = expected == 4 || expected == 6;
        QCOMPARE(kb->hwrPanel()->isVisible(), panel);
        QCOMPARE(kb->isPanelShown(), panel);
        if (panel) {
            QCOMPARE(kb->hwrPanel()->language(), expected == 4 ? 1 : 2);
            // Acts as a hide request from the panel itself: the panel goes, the layer stays, and
            // the second number of the pair is emitted.
            emit kb->hwrPanel()->hideHWRPanel();
            QVERIFY(!kb->hwrPanel()->isVisible());
            QCOMPARE(kb->mode(), expected);
        }
    }
    if (layers.isEmpty()) {
        pressMode();
        QCOMPARE(kb->mode(), 0);
    }
    for (const QList<QVariant> &s : modes)
        got.append(s.at(0).toInt());
    QCOMPARE(got, emitted);
}

void TestKeyboard::layerKeys_data()
{
    QTest::addColumn<int>("from");
    // Names a place rather than a label: Key_Shift is the key left of z or, in layer 6, the sym
    // key; Key_NumLock is the 123 key, which reads abc in layer 2.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    // In these rows leaving layer 4, 5 or 6 emits 0, while moves among layers 0 to 3 emit nothing.
    QTest::addColumn<QList<int>>("emitted");
    // True where a key leads back to English from 2, 4, 5 or 6, but not from the shifted layer 1.
    QTest::addColumn<bool>("hint");
    QTest::newRow("shift 0 -> 1") << 0 << int(Qt::Key_Shift) << 1 << QList<int>{} << false;
    QTest::newRow("shift 1 -> 0") << 1 << int(Qt::Key_Shift) << 0 << QList<int>{} << false;
    QTest::newRow("sym 2 -> 3") << 2 << int(Qt::Key_Shift) << 3 << QList<int>{} << false;
    QTest::newRow("num 3 -> 2") << 3 << int(Qt::Key_Shift) << 2 << QList<int>{} << false;
    QTest::newRow("abc 4 -> 0") << 4 << int(Qt::Key_Shift) << 0 << QList<int>{0} << true;
    QTest::newRow("abc 5 -> 0") << 5 << int(Qt::Key_Shift) << 0 << QList<int>{0} << true;
    QTest::newRow("123 0 -> 2") << 0 << int(Qt::Key_NumLock) << 2 << QList<int>{} << false;
    QTest::newRow("abc 2 -> 0") << 2 << int(Qt::Key_NumLock) << 0 << QList<int>{} << true;
    QTest::newRow("123 4 -> 2") << 4 << int(Qt::Key_NumLock) << 2 << QList<int>{0} << false;
    QTest::newRow("layer 6 sym -> 3") << 6 << int(Qt::Key_Shift) << 3 << QList<int>{0} << false;
    QTest::newRow("layer 6 abc -> 0") << 6 << int(Qt::Key_Alt) << 0 << QList<int>{0} << true;
    QTest::newRow("layer 6 123 -> 2") << 6 << int(Qt::Key_NumLock) << 2 << QList<int>{0} << false;
}

void TestKeyboard::layerKeys()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    QFETCH(QList<int>, emitted);
    QFETCH(bool, hint);
    make();
    kb->switchMode(from);
    kb->hideHWRPanel();
    // Order matters: the switch and hiding the panel can both raise the hint, so it is turned off
    // after them, and the delays they caused are dropped before the key is pressed.
    kb->DisableModeHint();
    g_delays.clear();
    QSignalSpy modes(kb, &VelaKeyboard::modeSwitched);
    QSignalSpy keys(kb, &VelaKeyboard::keyPressed);
    press(kb->keyRect(key));
    QCOMPARE(kb->mode(), to);
    QVERIFY(keys.isEmpty());
    QList<int> got;
    for (const QList<QVariant> &s : modes)
        got.append(s.at(0).toInt());
    QCOMPARE(got, emitted);
    QCOMPARE(kb->isHintShown(), hint);
    // A raised hint asks for one delay of 2001; without a hint none is asked for.
    QCOMPARE(g_delays, hint ? QList<int>{2001} : QList<int>{});
}

// From Pinyin the 123 key goes to Number, and the mode key there back to
// Pinyin without the panel; the return is remembered for Symbol as well.
void TestKeyboard::numberLayerReturns()
{
    make();
    // -1 means that no layer is remembered to return to.
    QCOMPARE(kb->nextMode(2), -1);
    pressMode();
    QCOMPARE(kb->mode(), 4);
    emit kb->hwrPanel()->hideHWRPanel();
    kb->DisableModeHint();
    QSignalSpy modes(kb, &VelaKeyboard::modeSwitched);
    press(kb->keyRect(Qt::Key_NumLock));
    QCOMPARE(kb->mode(), 2);
    QVERIFY(!kb->isHintShown());
    press(kb->keyRect(Qt::Key_Shift));   // sym
    QCOMPARE(kb->mode(), 3);
    // 4 was remembered on leaving Pinyin and survived the step from Number to Symbol.
    QCOMPARE(kb->nextMode(3), 4);
    pressMode();
    QCOMPARE(kb->mode(), 4);
    QVERIFY(!kb->hwrPanel()->isVisible());
    QVERIFY(kb->isHintShown());
    // 0 came when the 123 key left Pinyin, 1 when the mode key returned to it without the panel;
    // the sym key emitted nothing.
    QCOMPARE(modes.size(), 2);
    QCOMPARE(modes.at(0).at(0).toInt(), 0);
    QCOMPARE(modes.at(1).at(0).toInt(), 1);

    // The same for Zhuyin.
    kb->switchMode(6);
    kb->hideHWRPanel();
    // Zhuyin is left by a direct switch here, not by a key, and is remembered all the same.
    kb->switchMode(2);
    modes.clear();
    pressMode();
    QCOMPARE(kb->mode(), 6);
    QVERIFY(!kb->hwrPanel()->isVisible());
    QCOMPARE(modes.size(), 1);
    QCOMPARE(modes.at(0).at(0).toInt(), 3);
}

void TestKeyboard::hiddenKeysKeepTheirRoom()
{
    make();
    kb->DisableModeHint();
    const QRect mode = kb->keyRect(Qt::Key_Meta);
    const QRect ret = kb->keyRect(Qt::Key_Return);
    const QRect del = kb->keyRect(Qt::Key_Backspace);
    const QImage before = kb->grab().toImage();
    kb->hideModeBtn(true);
    kb->hideEnterBtn(true);
    QVERIFY(kb->isEnterHidden());
    // Hiding a key does not move its neighbours: backspace stands after both hidden keys and keeps
    // its place.
    QCOMPARE(kb->keyRect(Qt::Key_Backspace), del);
    QCOMPARE(kb->keyRect(Qt::Key_Meta), mode);

    QSignalSpy keys(kb, &VelaKeyboard::keyPressed);
    press(mode);
    press(ret);
    QCOMPARE(kb->mode(), 0);
    QVERIFY(keys.isEmpty());

    // The places are left empty: background there, the other keys as before.
    const QImage after = kb->grab().toImage();
    const QImage empty = kb->grab(QRect()).toImage();
    QVERIFY(after.copy(mode) != before.copy(mode));
    QVERIFY(after.copy(ret) != before.copy(ret));
    QCOMPARE(after.copy(del), before.copy(del));
    // Two points of the key's place, its centre and one near the corner, must have the same
    // colour, which is taken as the background.
    const QColor bg = after.pixelColor(mode.center());
    QCOMPARE(after.pixelColor(mode.topLeft() + QPoint(2, 2)), bg);
    Q_UNUSED(empty);

    kb->hideEnterBtn(false);
    press(ret);
    QCOMPARE(keys.size(), 1);
    QCOMPARE(keys.at(0).at(0).toInt(), int(Qt::Key_Return));
    QCOMPARE(keys.at(0).at(1).toString(), QStringLiteral("\n"));
}

void TestKeyboard::pixelEdges_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("code");   // 0: nothing reported
    QTest::newRow("first column of w") << "first w" << int('W');
    QTest::newRow("last column of q") << "last q" << int('Q');
    QTest::newRow("last column of p") << "last p" << int('P');
    QTest::newRow("right of p") << "right p" << 0;
    QTest::newRow("left of q") << "left q" << 0;
    QTest::newRow("margin above row 1") << "above q" << 0;
    QTest::newRow("last row of pixels of q") << "bottom q" << int('Q');
    QTest::newRow("below the block") << "below" << 0;
    // The empty second row takes no pixels, so the top left pixel of a, right under the first row,
    // already reports 'A'.
    QTest::newRow("row band under a short row") << "empty row 2" << int('A');
}

void TestKeyboard::pixelEdges()
{
    QFETCH(QString, where);
    QFETCH(int, code);
    make();
    const QRect q = kb->keyRect('Q'), w = kb->keyRect('W'), p = kb->keyRect('P'), a = kb->keyRect('A');
    const QRect del = kb->keyRect(Qt::Key_Backspace);
    // QRect's right() and bottom() are the last pixels inside, so a point with 1 added lies just
    // outside. The final branch takes the name that has no test of its own, "empty row 2".
    QPoint pt;
    if (where == QLatin1String("first w"))
        pt = QPoint(w.left(), w.center().y());
    else if (where == QLatin1String("last q"))
        pt = QPoint(q.right(), q.center().y());
    else if (where == QLatin1String("last p"))
        pt = QPoint(p.right(), p.center().y());
    else if (where == QLatin1String("right p"))
        pt = QPoint(p.right() + 1, p.center().y());
    else if (where == QLatin1String("left q"))
        pt = QPoint(q.left() - 1, q.center().y());
    else if (where == QLatin1String("above q"))
        pt = QPoint(q.center().x(), q.top() - 1);
    else if (where == QLatin1String("bottom q"))
        pt = QPoint(q.center().x(), q.bottom());
    else if (where == QLatin1String("below"))
        pt = QPoint(del.center().x(), del.bottom() + 1);
    else
        pt = QPoint(a.left(), a.top());
    QVERIFY(q.left() > 0 && q.top() > 0);
    // Neighbours touch: the column after q's last is w's first, so no press between them is lost.
    QCOMPARE(q.right() + 1, w.left());
    QSignalSpy keys(kb, &VelaKeyboard::keyPressed);
    QTest::mousePress(kb, Qt::LeftButton, Qt::NoModifier, pt);
    QCOMPARE(keys.size(), code ? 1 : 0);
    if (code)
        QCOMPARE(keys.at(0).at(0).toInt(), code);
}

void TestKeyboard::fiveRowsRecentred()
{
    make();
    const QSize four = kb->sizeHint();
    const QRect q4 = kb->keyRect('Q');
    kb->switchMode(6);
    const QSize five = kb->sizeHint();
    // Rows are equally high, so the fifth adds a quarter of the other four: rows of 46 pixels
    // would give 184 and 230.
    QCOMPARE(five.height(), four.height() / 4 * 5);
    QVERIFY(five.height() <= 240 - 8);
    QVERIFY(four.width() <= 600 - 8 && five.width() <= 600 - 8);
    const QRect q5 = kb->keyRect('Q');
    QCOMPARE(q5.top(), (kb->height() - five.height()) / 2);
    QCOMPARE(q4.top(), (kb->height() - four.height()) / 2);
    // A block larger than the widget starts above it.
    kb->setFixedHeight(five.height() - 11);
    // The height left over is -11, and integer division rounds towards zero: -11 / 2 is -5, not
    // -6.
    QCOMPARE(kb->keyRect('Q').top(), -5);
}

void TestKeyboard::hideEmitsByPanelKind()
{
    make();
    QSignalSpy modes(kb, &VelaKeyboard::modeSwitched);
    kb->hide();
    QVERIFY(modes.isEmpty());   // the panel never had a kind
    kb->show();
    pressMode();                // Pinyin handwriting
    QVERIFY(kb->hwrPanel()->isVisible());
    // Turned off so that the check after the hide shows a hint raised anew.
    kb->DisableModeHint();
    modes.clear();
    kb->hide();
    QVERIFY(!kb->hwrPanel()->isVisible());
    QCOMPARE(modes.size(), 1);
    QCOMPARE(modes.at(0).at(0).toInt(), 1);
    QVERIFY(kb->isHintShown());
    // Later hides emit it again, whatever the layer.
    kb->show();
    // The layer is English now, but the last panel was Pinyin, so the hide still gives 1. The
    // switch may emit a number of its own, hence the clear.
    kb->switchMode(0);
    modes.clear();
    kb->hide();
    QCOMPARE(modes.size(), 1);
    QCOMPARE(modes.at(0).at(0).toInt(), 1);
    // Zhuyin handwriting gives 3.
    kb->show();
    kb->switchMode(6);
    modes.clear();
    kb->hide();
    QCOMPARE(modes.size(), 1);
    QCOMPARE(modes.at(0).at(0).toInt(), 3);
}

void TestKeyboard::rotationMovesThePanel()
{
    make();
    VelaHWRPanel *panel = kb->hwrPanel();
    // Centred over the keyboard, with the panel's maximum height ending at the keyboard's lower
    // edge, in screen coordinates. Computed at each call, because the host moves in between.
    const auto expected = [this, panel]() {
        return kb->mapToGlobal(QPoint((kb->width() - panel->width()) / 2, kb->height() - panel->maximumHeight()));
    };
    pressMode();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->pos(), expected());
    host->move(host->pos() + QPoint(0, 37));
    QTRY_COMPARE(kb->mapToGlobal(QPoint()).y() - host->mapToGlobal(QPoint()).y(), 160);
    // Moving the window does not carry the panel along; the rotation signal does the placing.
    QVERIFY(panel->pos() != expected());
    emit Vela::device()->screenRotated(1);
    QCOMPARE(panel->pos(), expected());
    QVERIFY(panel->isVisible());
    // Hidden, it is placed all the same and stays hidden.
    emit panel->hideHWRPanel();
    // A second move makes the old place wrong again, so the comparison fails unless the hidden
    // panel is really placed anew.
    host->move(host->pos() + QPoint(0, -20));
    emit Vela::device()->screenRotated(0);
    QCOMPARE(panel->pos(), expected());
    QVERIFY(!panel->isVisible());
}

// The hint names the mode on the space key while it is up; its time is
// injected here.
void TestKeyboard::modeHint()
{
    // Must come before make(), as construction raises the hint.
    VelaKeyboard::setHintTime(50);
    make();
    QVERIFY(kb->isHintShown());
    QCOMPARE(g_delays, QList<int>{2001});
    const QRect space = kb->keyRect(Qt::Key_Space);
    const QImage withHint = kb->grab().toImage();
    QTRY_VERIFY_WITH_TIMEOUT(!kb->isHintShown(), 10000);
    const QImage plain = kb->grab().toImage();
    QVERIFY(withHint.copy(space) != plain.copy(space));
    // With the space key painted over in both pictures the rest must be equal, so the hint draws
    // nowhere else.
    QImage a = withHint, b = plain;
    QPainter(&a).fillRect(space, Qt::black);
    QPainter(&b).fillRect(space, Qt::black);
    QCOMPARE(a, b);

    // Raised again by a switch and by hiding a shown panel.
    VelaKeyboard::setHintTime(60000);
    // With the long time set again, the hint does not run out before it is checked.
    kb->switchMode(5);
    QVERIFY(kb->isHintShown());
    kb->DisableModeHint();
    kb->switchMode(4);
    // Lowers any hint the switch raised, so that the one checked at the end can come from hiding
    // the panel alone.
    kb->DisableModeHint();
    kb->hideHWRPanel();
    QVERIFY(kb->isHintShown());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
