// The predictive engine over a recording kit: what each operation asks of
// the kit, in order, and how it reads the kit's answers.
#include "input/xt9/xt9kit.h"
#include "input/xt9/xt9pinyinengine.h"

#include <QtTest>

#include <cstring>

namespace {

// Records every call; answers from what the test set.
class RecordingKit : public XT9::Kit
{
public:
    // One entry per kit call, in call order: the operation's name, then some of its arguments. The
    // tests compare these strings literally, so a changed log format breaks the expected lists.
    QStringList calls;
    // Only operations that ask st() look here: startContext, loadLanguage, setInputMode,
    // selectKeyboard, processKey and buildSelectionList. An entry for another name has no effect.
    QMap<QString, int> statusOf;   // operation -> status (default 0)
    int mode = 0;
    bool flag = false;
    int kind = 1;
    int active = 0;
    // A countdown: readSpelling takes one off for each read it answers with StatusRebuild, and a
    // build does not reset it.
    int rebuildOnce = 0;           // how many reads answer 34 before a build
    QVector<QVector<quint16>> spellings{{'n', 'i'}};
    QVector<QString> phrases;
    XT9::SymbolArea *area = nullptr;

    // Writes straight into the symbol area handed over by startContext, so nothing is logged. The
    // engine must have been initialised first, or area is still null. "ni" leaves 0x6E and 0x69 in
    // the area and a count of 2.
    void setSymbols(const QString &s)
    {
        // The count must be zero before the loop, because the loop uses it as the write index.
        std::memset(area, 0, sizeof *area);
        for (QChar c : s)
            area->symbols[area->count++] = c.unicode();
    }

    int st(const QString &op) const { return statusOf.value(op, 0); }
    // Gives slots stable names for the log in place of pointers: the first slot seen after
    // startContext is "1", any other is "2". The numbers therefore follow the order in which the
    // engine first uses its slots.
    QString slot(XT9::KeyboardSlot *s)
    {
        if (!m_slot1)
            m_slot1 = s;
        return s == m_slot1 ? QStringLiteral("1") : QStringLiteral("2");
    }
    void log(const QString &c) { calls.append(c); }

    int startContext(XT9::SymbolArea *a, int options) override
    {
        area = a;
        // Forgetting the slot restarts the numbering, so a second init logs the same names as the
        // first.
        m_slot1 = nullptr;
        log(QStringLiteral("startContext %1").arg(options));
        return st(QStringLiteral("startContext"));
    }
    int enableFeature(int f) override { log(QStringLiteral("enableFeature %1").arg(f)); return 0; }
    int loadLanguage(int l) override { log(QStringLiteral("loadLanguage %1").arg(l)); return st(QStringLiteral("loadLanguage")); }
    int setInputMode(int m) override
    {
        log(QStringLiteral("setInputMode %1").arg(m));
        // The mode is kept even when the status set for setInputMode is a failure; inputMode then
        // reports the new one.
        mode = m;
        return st(QStringLiteral("setInputMode"));
    }
    // The interface makes this a const method, but logging changes the list, hence the cast. It is
    // valid because the kit object itself is not const.
    int inputMode() const override { const_cast<RecordingKit *>(this)->log(QStringLiteral("inputMode")); return mode; }
    int loadKeyboard(XT9::KeyboardSlot *s, int db) override
    {
        // The database number is logged in hexadecimal without a prefix, so 0xA04 appears as "a04"
        // in the expected lists.
        log(QStringLiteral("loadKeyboard %1 %2").arg(slot(s)).arg(db, 0, 16));
        s->loaded = quint16(db);
        return 0;
    }
    int selectKeyboard(XT9::KeyboardSlot *s, int db) override
    {
        log(QStringLiteral("selectKeyboard %1 %2").arg(slot(s)).arg(db, 0, 16));
        // Keeps the high byte only: 0xD04 gives page 0xD00 and 0xE04 gives 0xE00. pageId hands
        // this value back later, so the engine sees the page of the keyboard it last selected.
        s->pageId = quint16(db & 0xFF00);
        return st(QStringLiteral("selectKeyboard"));
    }
    int setSlotOption(XT9::KeyboardSlot *s, int f, int, XT9::SymbolArea *) override
    {
        log(QStringLiteral("setSlotOption %1 %2").arg(slot(s)).arg(f));
        return 0;
    }
    int pageId(XT9::KeyboardSlot *s, quint16 *p, int) override
    {
        log(QStringLiteral("pageId %1").arg(slot(s)));
        *p = s->pageId;
        return 0;
    }
    int processKey(XT9::KeyboardSlot *s, XT9::SymbolArea *a, int key, int shift, quint16 *) override
    {
        // Logged before the key is judged, so a refused key still shows up, as in "processKey 2
        // 65535 255" for a digit.
        log(QStringLiteral("processKey %1 %2 %3").arg(slot(s)).arg(key).arg(shift));
        if (key == 0xFFFF)
            return XT9::StatusNoKey;
        // The symbol goes in before the status is answered, so a failure set for processKey still
        // leaves it in the area. What is stored is the key number, 24 for "n", and not the letter.
        a->symbols[a->count++] = quint16(key);
        return st(QStringLiteral("processKey"));
    }
    int addSymbol(XT9::SymbolArea *a, quint16 c, int, int) override
    {
        // Symbols are logged in hexadecimal (ㄋ is "310b") while addTone logs its tones in decimal
        // ("addTone 28"). Expected strings have to follow the same split.
        log(QStringLiteral("addSymbol %1").arg(c, 0, 16));
        a->symbols[a->count++] = c;
        return 0;
    }
    int addTone(XT9::SymbolArea *a, XT9::Spelling *, quint16 t) override
    {
        log(QStringLiteral("addTone %1").arg(t));
        a->symbols[a->count++] = t;
        return 0;
    }
    int removeLastSymbol(XT9::SymbolArea *a) override
    {
        log(QStringLiteral("removeLastSymbol"));
        // Lowering the count is enough to drop the symbol; the old value stays in the array until
        // the next one overwrites it.
        --a->count;
        return 0;
    }
    int clearSymbols(XT9::SymbolArea *a) override
    {
        log(QStringLiteral("clearSymbols"));
        a->count = 0;
        return 0;
    }
    int symbols(XT9::SymbolArea *a, quint16 *out, int, int) override
    {
        log(QStringLiteral("symbols"));
        // The count goes to out[0], the symbols start at out[2], and out[1] is left as it was. For
        // "ni" that is out[0] = 2, out[2] = 'n', out[3] = 'i'.
        out[0] = a->count;
        for (int i = 0; i < a->count; ++i)
            out[i + 2] = a->symbols[i];
        return 0;
    }
    int buildSelectionList(quint16 *count) override
    {
        // The count is filled in even when the status is a failure, so a test of a failed build
        // depends on the engine reading the status.
        log(QStringLiteral("buildSelectionList"));
        *count = quint16(phrases.size());
        return st(QStringLiteral("buildSelectionList"));
    }
    int resetSelection(int, int) override { log(QStringLiteral("resetSelection")); return 0; }
    int readSpelling(int i, XT9::Spelling *s) override
    {
        log(QStringLiteral("readSpelling %1").arg(i));
        // Checked before the range, so a pending rebuild is answered for any index, even one past
        // the end. With rebuildOnce at 1 the first read fails this way and the following ones are
        // answered normally.
        if (rebuildOnce > 0) {
            --rebuildOnce;
            return XT9::StatusRebuild;
        }
        if (i < 0 || i >= spellings.size())
            return XT9::StatusNotFound;
        // Clears the whole entry first, so units beyond the length read as zero and nothing from
        // an earlier read remains.
        std::memset(s, 0, sizeof *s);
        for (int k = 0; k < spellings.at(i).size(); ++k)
            s->units[k] = spellings.at(i).at(k);
        s->length = quint8(spellings.at(i).size());
        return 0;
    }
    // The same kind is answered for every index; a row of edgeCases sets it to choose how the
    // engine judges the syllable.
    int spellingKind(int i) override { log(QStringLiteral("spellingKind %1").arg(i)); return kind; }
    int activeSpelling(quint8 *i) override { log(QStringLiteral("activeSpelling")); *i = quint8(active); return 0; }
    int selectSpelling(int i) override { log(QStringLiteral("selectSpelling %1").arg(i)); return 0; }
    int readPhrase(int i, quint16 *buf) override
    {
        log(QStringLiteral("readPhrase %1").arg(i));
        // An index past the last phrase is how the engine learns that the list has ended. With
        // three phrases, index 3 is the first to get this answer.
        if (i < 0 || i >= phrases.size())
            return XT9::StatusNotFound;
        // Only the phrase's own characters are written, with no closing zero and no length.
        for (int k = 0; k < phrases.at(i).size(); ++k)
            buf[k] = phrases.at(i).at(k).unicode();
        return 0;
    }
    bool contextFlag() const override { const_cast<RecordingKit *>(this)->log(QStringLiteral("contextFlag")); return flag; }
    void setContextFlag(bool on) override { log(QStringLiteral("setContextFlag %1").arg(on)); flag = on; }

private:
    XT9::KeyboardSlot *m_slot1 = nullptr;
};

// Makes n different two-character phrases: number i is U+4E00 + i followed by U+4E01 + i. Each
// begins with an ideograph, so the engine's check of the first character keeps them all.
QStringList words(int n)
{
    QStringList w;
    for (int i = 0; i < n; ++i)
        w.append(QString(QChar(0x4E00 + i)) + QChar(0x4E01 + i));
    return w;
}

} // namespace

// QtTest runs init and cleanup around every data row, so each row gets a fresh kit with default
// answers. The engine object is shared by all rows and is brought back to a known state by its own
// init.
class TestXT9Engine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void callOrder_data();
    void callOrder();
    void edgeCases_data();
    void edgeCases();
    void failingKit();
    void strokeStub();

private:
    RecordingKit *kit = nullptr;
    XT9PinyinEngine engine;
};

void TestXT9Engine::init()
{
    kit = new RecordingKit;
    // The kit has to be installed before engine.init, which already makes calls on it.
    XT9PinyinEngine::installKit(kit);
    QCOMPARE(engine.init(), 0);
}

void TestXT9Engine::cleanup()
{
    // The engine lets go of the kit before it is deleted, so no dangling pointer is left between
    // rows.
    XT9PinyinEngine::installKit(nullptr);
    delete kit;
    kit = nullptr;
}

// Each operation's kit calls, one by one.
void TestXT9Engine::callOrder_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("expected");

    // The calls common to every switch to Pinyin. Engine and kit number the modes differently: the
    // engine's mode 1 is the kit's input mode 0, and the engine's mode 0 (Zhuyin) is the kit's 1.
    const QStringList pinyinMode = {
        "setInputMode 0", "clearSymbols", "loadKeyboard 1 a04", "selectKeyboard 1 a04",
        "setSlotOption 1 0", "loadKeyboard 2 d04", "selectKeyboard 2 d04", "resetSelection"};
    // The + binds tighter than <<, so both lists are joined before they go into the column. The
    // tail is the Pinyin one because a fresh kit answers inputMode with 0.
    QTest::newRow("init") << "init"
                          << QStringList{"startContext 0", "enableFeature 7", "enableFeature 6", "enableFeature 8",
                                         "enableFeature 9", "enableFeature 10", "setContextFlag 0",
                                         "loadLanguage 225", "inputMode"} + pinyinMode;
    QTest::newRow("setLanguage 224") << "lang224"
                                     << QStringList{"setContextFlag 0", "loadLanguage 224", "inputMode"} + pinyinMode;
    QTest::newRow("setMode 0 Zhuyin")
        << "mode0" << QStringList{"setInputMode 1", "clearSymbols", "loadKeyboard 1 a04", "selectKeyboard 1 a04",
                                  "setSlotOption 1 0", "loadKeyboard 2 e04", "selectKeyboard 2 e04", "resetSelection"};
    QTest::newRow("setMode 1 Pinyin") << "mode1" << pinyinMode;
    // Strokes use the first slot alone, so no second keyboard is loaded or selected.
    QTest::newRow("setMode 2 strokes")
        << "mode2" << QStringList{"setInputMode 2", "clearSymbols", "loadKeyboard 1 a04", "selectKeyboard 1 a04",
                                  "setSlotOption 1 0", "resetSelection"};
    // These two modes load the Pinyin keyboards but pass slot option 1 where the others pass 0.
    for (int m : {3, 4})
        QTest::newRow(qPrintable(QStringLiteral("setMode %1").arg(m)))
            << QStringLiteral("mode%1").arg(m)
            << QStringList{QStringLiteral("setInputMode %1").arg(m), "clearSymbols", "loadKeyboard 1 a04",
                           "selectKeyboard 1 a04", "setSlotOption 1 1", "loadKeyboard 2 d04",
                           "selectKeyboard 2 d04", "resetSelection"};
    QTest::newRow("setMode 5") << "mode5" << QStringList();
    // "n" in Pinyin; the first spelling read asks for a rebuild.
    QTest::newRow("addKey with a rebuild")
        << "addN" << QStringList{"pageId 2", "inputMode", "processKey 2 24 255", "buildSelectionList",
                                 "contextFlag", "readSpelling 0", "buildSelectionList", "activeSpelling",
                                 "readSpelling 1", "readSpelling 0", "readSpelling 1", "setContextFlag 0",
                                 "readSpelling 1", "selectSpelling 1"};
}

void TestXT9Engine::callOrder()
{
    QFETCH(QString, op);
    QFETCH(QStringList, expected);
    // The fixture's init has already logged a full start, which must not count towards the row.
    kit->calls.clear();
    if (op == QLatin1String("init")) {
        QCOMPARE(engine.init(), 0);
    } else if (op == QLatin1String("lang224")) {
        QCOMPARE(engine.setLanguage(224), 0);
    } else if (op.startsWith(QLatin1String("mode"))) {
        QCOMPARE(engine.setMode(op.mid(4).toInt()), 0);
    } else if (op == QLatin1String("addN")) {
        // Two spellings with the second one active, so the engine has to end on "selectSpelling
        // 1"; index 0 would be the "m" spelling.
        kit->spellings = {{'m'}, {'n'}};
        kit->active = 1;
        kit->rebuildOnce = 1;
        kit->statusOf[QStringLiteral("buildSelectionList")] = 0;
        // The first build answers at once; the rebuild comes from the read.
        kit->calls.clear();
        QCOMPARE(engine.addKey(QStringLiteral("n")), 0);
    }
    // Compares the whole list, so an extra, missing or reordered call fails the row.
    QCOMPARE(kit->calls, expected);
}

void TestXT9Engine::edgeCases_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("symbols");   // tones as U+001B..U+001F
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("phrases");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<int>("result");        // -1: any non-zero
    QTest::addColumn<int>("words");         // candidates only
    QTest::addColumn<QString>("called");
    QTest::addColumn<QString>("notCalled");

    const QString ni = QStringLiteral("ni");
    const QString zhuyinNi = QString::fromUtf8("ㄋㄧ");
    // Tones are held as symbols from 27 up: 27 is the first tone, 28 the second and 29 the third.
    const QString zhuyinNiTone3 = zhuyinNi + QChar(29);
    for (int m : {3, 4, 5})
        QTest::newRow(qPrintable(QStringLiteral("mode %1 refuses").arg(m)))
            << m << QString() << 1 << QStringList() << "add" << "a" << -1 << 0 << "" << "processKey";
    QTest::newRow("zhuyin tone first") << 0 << QString() << 1 << QStringList() << "add" << QString::fromUtf8("ˇ")
                                       << 48 << 0 << "" << "addTone";
    QTest::newRow("zhuyin letter after a tone") << 0 << zhuyinNiTone3 << 2 << QStringList() << "add"
                                                << QString::fromUtf8("ㄋ") << 48 << 0 << "" << "addSymbol";
    // A tone after a tone is accepted, unlike a letter after a tone in the row above.
    QTest::newRow("zhuyin second tone") << 0 << zhuyinNiTone3 << 2 << QStringList() << "add"
                                        << QString::fromUtf8("ˊ") << 0 << 0 << "addTone 28" << "";
    QTest::newRow("zhuyin space is the first tone") << 0 << zhuyinNi << 1 << QStringList() << "add" << " " << 0
                                                    << 0 << "addTone 27" << "addSymbol";
    QTest::newRow("zhuyin tone on an incomplete syllable")
        << 0 << QString::fromUtf8("ㄋ") << 3 << QStringList() << "add" << QString::fromUtf8("ˋ") << 48 << 0 << ""
        << "addTone";
    // Kind 0 is refused with 1, while the incomplete syllable of kind 3 gets 48, so the two
    // refusals can be told apart.
    QTest::newRow("zhuyin tone, unknown kind") << 0 << zhuyinNi << 0 << QStringList() << "add"
                                               << QString::fromUtf8("ˋ") << 1 << 0 << "" << "addTone";
    QTest::newRow("zhuyin letter") << 0 << QString() << 1 << QStringList() << "add" << QString::fromUtf8("ㄋ") << 0
                                   << 0 << "addSymbol 310b" << "";
    QTest::newRow("capital as its small letter") << 1 << QString() << 1 << QStringList() << "add" << "N" << 0 << 0
                                                 << "processKey 2 24 255" << "";
    QTest::newRow("digit is no key") << 1 << QString() << 1 << QStringList() << "add" << "5" << -1 << 0
                                     << "processKey 2 65535 255" << "buildSelectionList";
    QTest::newRow("stroke key") << 2 << QString() << 1 << QStringList() << "add" << QString::fromUtf8("丶") << 0
                                << 0 << "processKey 1 3 255" << "";
    QTest::newRow("any-stroke key") << 2 << QString() << 1 << QStringList() << "add" << QString::fromUtf8("？")
                                    << 0 << 0 << "processKey 1 5 255" << "";
    QTest::newRow("no symbols, no candidates") << 1 << QString() << 1 << words(3) << "cand" << "" << 1 << 0 << ""
                                               << "readPhrase";
    // Of 60 phrases the first 50, at indexes 0 to 49, are returned. Index 50 is still read before
    // the engine stops; 51 is not.
    QTest::newRow("at most fifty phrases") << 1 << ni << 1 << words(60) << "cand" << "" << 1 << 50
                                           << "readPhrase 50" << "readPhrase 51";
    QStringList mixed = words(3);
    // The middle phrase now begins with a Latin letter and is skipped, leaving two candidates.
    // Skipping does not end the reading: index 3, past the last phrase, is still asked for.
    mixed[1] = QStringLiteral("a") + mixed[1];
    QTest::newRow("phrase without an ideograph first") << 1 << ni << 1 << mixed << "cand" << "" << 1 << 2
                                                       << "readPhrase 3" << "";
    QTest::newRow("deleteKey with an empty last character") << 1 << ni << 1 << QStringList() << "del" << "" << 1
                                                            << 0 << "" << "removeLastSymbol";
    QTest::newRow("deleteKey not matching") << 1 << ni << 1 << QStringList() << "del" << "x" << 0 << 0 << ""
                                            << "removeLastSymbol";
    QTest::newRow("deleteKey matching") << 1 << ni << 1 << QStringList() << "del" << "i" << 1 << 0
                                        << "removeLastSymbol" << "";
    QTest::newRow("deleteKey with no symbols") << 1 << QString() << 1 << QStringList() << "del" << "i" << 0 << 0
                                               << "" << "removeLastSymbol";
    QTest::newRow("deleteKey of a tone") << 0 << zhuyinNiTone3 << 2 << QStringList() << "del"
                                         << QString::fromUtf8("ˇ") << 1 << 0 << "removeLastSymbol" << "";
    // Stroke symbols are the digits '1', '2' and so on, so 丨 matches the last symbol '2' and
    // removes it.
    QTest::newRow("deleteKey of a stroke") << 2 << QStringLiteral("12") << 1 << QStringList() << "del"
                                           << QString::fromUtf8("丨") << 1 << 0 << "removeLastSymbol" << "";
    QTest::newRow("setLanguage 223") << 1 << QString() << 1 << QStringList() << "lang" << "223" << 14 << 0 << ""
                                     << "loadLanguage";
    QTest::newRow("setMode 6") << 1 << QString() << 1 << QStringList() << "mode" << "6" << 1 << 0 << ""
                               << "setInputMode";
    QTest::newRow("setMode 5 makes no kit call") << 1 << QString() << 1 << QStringList() << "mode" << "5" << 0 << 0
                                                 << "" << "*";
    QTest::newRow("reset") << 1 << ni << 1 << QStringList() << "reset" << "" << 1 << 0 << "clearSymbols" << "";
}

void TestXT9Engine::edgeCases()
{
    QFETCH(int, mode);
    QFETCH(QString, symbols);
    QFETCH(int, kind);
    QFETCH(QStringList, phrases);
    QFETCH(QString, op);
    QFETCH(QString, arg);
    QFETCH(int, result);
    QFETCH(int, words);
    QFETCH(QString, called);
    QFETCH(QString, notCalled);

    // The mode comes first because switching it calls clearSymbols, which would wipe the symbols
    // set below.
    QCOMPARE(engine.setMode(mode), 0);
    QString s = symbols;
    for (QChar &c : s) {
        if (c.unicode() >= 0x1B && c.unicode() <= 0x1F)
            c = QChar(c.unicode() - 0x1B + 27);
    }
    kit->setSymbols(s);
    kit->kind = kind;
    kit->phrases = phrases.toVector();
    // Drops the calls made by setMode, so the checks see the tested operation alone.
    kit->calls.clear();
    const int before = kit->area->count;

    int r = 0;
    QVector<QString> got;
    if (op == QLatin1String("add"))
        r = engine.addKey(arg);
    else if (op == QLatin1String("del"))
        r = engine.deleteKey(arg);
    else if (op == QLatin1String("cand"))
        r = engine.candidates(got);
    else if (op == QLatin1String("lang"))
        r = engine.setLanguage(arg.toInt());
    else if (op == QLatin1String("mode"))
        r = engine.setMode(arg.toInt());
    else if (op == QLatin1String("reset"))
        r = engine.reset();

    if (result == -1)
        QVERIFY(r != 0);
    else
        QCOMPARE(r, result);
    QCOMPARE(got.size(), words);
    if (op == QLatin1String("cand") && words > 0)
        QCOMPARE(got.first(), phrases.first());
    // "called" must equal a whole log entry, arguments included. "notCalled" is searched for
    // anywhere in the joined log, so a bare name such as "addTone" rules out the operation with
    // any argument.
    if (!called.isEmpty())
        QVERIFY2(kit->calls.contains(called), qPrintable(kit->calls.join(", ")));
    if (notCalled == QLatin1String("*"))
        QVERIFY2(kit->calls.isEmpty(), qPrintable(kit->calls.join(", ")));
    else if (!notCalled.isEmpty())
        QVERIFY2(!kit->calls.join(QLatin1Char(',')).contains(notCalled), qPrintable(kit->calls.join(", ")));
    // A refused key leaves the entered symbols as they were.
    if (op == QLatin1String("add") && r != 0)
        QCOMPARE(int(kit->area->count), before);
}

// A kit that does not start is never reported as started.
void TestXT9Engine::failingKit()
{
    kit->statusOf[QStringLiteral("startContext")] = XT9::StatusNoDatabase;
    // QtTest also fails the test when an expected message does not arrive, so this checks that the
    // warning is given.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not start")));
    QVERIFY(engine.init() != 0);
    kit->statusOf.clear();
    kit->statusOf[QStringLiteral("loadLanguage")] = XT9::StatusNoDatabase;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not loaded")));
    QVERIFY(engine.setLanguage(224) != 0);
    // A failed build after an added symbol takes the symbol away again.
    kit->statusOf.clear();
    // The statuses are cleared first, as this switch must succeed; it also leaves the symbol area
    // empty for the count checked below.
    QCOMPARE(engine.setMode(1), 0);
    kit->statusOf[QStringLiteral("buildSelectionList")] = 9;
    QCOMPARE(engine.addKey(QStringLiteral("n")), 9);
    // processKey had raised the count to 1 before the build failed, so zero here shows that the
    // engine undid it. The build's own status, 9, is passed on by addKey unchanged.
    QCOMPARE(int(kit->area->count), 0);
    QVERIFY(kit->calls.contains(QStringLiteral("removeLastSymbol")));
}

// The stroke engine gives fixed answers: nine numbered words without any key being accepted first,
// and 1 from a delete with an empty string.
void TestXT9Engine::strokeStub()
{
    XT9SimChineseStrokeEngine stub;
    QVector<QString> w;
    QCOMPARE(stub.addKey(QStringLiteral("x")), 0);
    QCOMPARE(stub.deleteKey(QString()), 1);
    QCOMPARE(stub.reset(), 1);
    QCOMPARE(stub.candidates(w), 1);
    QCOMPARE(w.size(), 9);
    QCOMPARE(w.first(), QStringLiteral("7words001"));
    QCOMPARE(w.last(), QStringLiteral("7words009"));
    stub.setFirstValue(3);
    QCOMPARE(stub.firstValue(), 3);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestXT9Engine)
#include "tst_xt9engine.moc"
