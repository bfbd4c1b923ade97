// The Chinese input kit on the real Pinyin decoder, the traditional
// conversion and the generated stroke table, driven through the engine.
#include "input/xt9/xt9chinesekit.h"
#include "input/xt9/xt9pinyinengine.h"
#include "input/xt9/xt9stroketable.h"
#include "input/xt9/xt9tonetable.h"

#include "device/vela.h"
#include "chewingreadings.h"
#include "testroot.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <pinyinime.h>

class TestXT9Kit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void typing_data();
    void typing();
    void deleteBringsBack();
    void zhuyinTraditionalOnly();
    void strokes();
    void strokeWeights_data();
    void strokeWeights();
    void strokeScript_data();
    void strokeScript();
    void pinyinScript_data();
    void pinyinScript();
    void zhuyinTones_data();
    void zhuyinTones();
    void zhuyinShownForm_data();
    void zhuyinShownForm();
    void zhuyinReadingUse_data();
    void zhuyinReadingUse();
    void zhuyinToneReadings();
    void zhuyinTableAgainstDecoder();
    void zhuyinIrregular_data();
    void zhuyinIrregular();
    void missingDictionary();

private:
    // Types the keys one by one; the results joined by ",".
    QString type(const QStringList &keys);
    QVector<QString> words();
    // Zhuyin keys typed one by one in the Zhuyin mode; false when one is
    // refused.
    bool typeZhuyin(const QString &zhuyin);

    std::unique_ptr<TestRoot> root;
    QTemporaryDir dir;
    XT9ChineseKit *kit = nullptr;
    XT9PinyinEngine engine;
};

void TestXT9Kit::initTestCase()
{
    root.reset(new TestRoot);
    QVERIFY(root->isValid());
    QVERIFY(root->makeSimulatedDevice());
    QVERIFY(Vela::settings());
    QVERIFY(dir.isValid());
    kit = new XT9ChineseKit(QString(), dir.filePath(QStringLiteral("user.dat")));
    XT9PinyinEngine::installKit(kit);
    QCOMPARE(engine.init(), 0);
}

void TestXT9Kit::cleanupTestCase()
{
    XT9PinyinEngine::installKit(nullptr);
    delete kit;
}

QString TestXT9Kit::type(const QStringList &keys)
{
    QStringList results;
    for (const QString &k : keys)
        results.append(QString::number(engine.addKey(k)));
    return results.join(QLatin1Char(','));
}

QVector<QString> TestXT9Kit::words()
{
    QVector<QString> w;
    engine.candidates(w);
    return w;
}

bool TestXT9Kit::typeZhuyin(const QString &zhuyin)
{
    if (engine.setLanguage(224) != 0 || engine.setMode(0) != 0)
        return false;
    for (QChar c : zhuyin)
        if (engine.addKey(QString(c)) != 0)
            return false;
    return true;
}

static QStringList chars(const QString &s)
{
    QStringList l;
    for (QChar c : s)
        l.append(QString(c));
    return l;
}

void TestXT9Kit::typing_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("results");   // addKey's answers; 0 taken
    QTest::addColumn<int>("symbols");
    QTest::addColumn<QString>("first");     // the first candidate, or "" for none

    QTest::newRow("ni") << 225 << 1 << chars("ni") << "0,0" << 2 << QString::fromUtf8("你");
    QTest::newRow("zhongguo") << 225 << 1 << chars("zhongguo") << "0,0,0,0,0,0,0,0" << 8 << QString::fromUtf8("中国");
    QTest::newRow("capitals") << 225 << 1 << chars("NI") << "0,0" << 2 << QString::fromUtf8("你");
    QTest::newRow("letter that continues no spelling") << 225 << 1 << chars("niv") << "0,0,5" << 2
                                                       << QString::fromUtf8("你");
    QTest::newRow("no spelling begins with it") << 225 << 1 << chars("i") << "5" << 0 << QString();
    QTest::newRow("zhuyin ni3") << 224 << 0 << QStringList{QString::fromUtf8("ㄋ"), QString::fromUtf8("ㄧ"), QString::fromUtf8("ˇ")}
                                << "0,0,0" << 3 << QString::fromUtf8("你");
    QTest::newRow("zhuyin tone first") << 224 << 0 << QStringList{QString::fromUtf8("ˇ")} << "48" << 0 << QString();
    QTest::newRow("zhuyin letter after a tone")
        << 224 << 0 << QStringList{QString::fromUtf8("ㄋ"), QString::fromUtf8("ㄧ"), QString::fromUtf8("ˇ"), QString::fromUtf8("ㄏ")}
        << "0,0,0,48" << 3 << QString::fromUtf8("你");
    QTest::newRow("zhuyin tone on an initial") << 224 << 0 << QStringList{QString::fromUtf8("ㄐ"), QString::fromUtf8("ˊ")}
                                               << "0,48" << 1 << QStringLiteral("*");
    QTest::newRow("zhuyin space closes a syllable")
        << 224 << 0 << QStringList{QString::fromUtf8("ㄓ"), QString::fromUtf8("ㄨ"), QString::fromUtf8("ㄥ"), QStringLiteral(" ")}
        << "0,0,0,0" << 4 << QString::fromUtf8("中");
    QTest::newRow("strokes 1 2") << 225 << 2 << QStringList{QString::fromUtf8("一"), QString::fromUtf8("丨")} << "0,0"
                                 << 2 << QString::fromUtf8("十");
    QTest::newRow("stroke that is not a key") << 225 << 2 << QStringList{QString::fromUtf8("口")} << "2" << 0 << QString();
}

void TestXT9Kit::typing()
{
    QFETCH(int, language);
    QFETCH(int, mode);
    QFETCH(QStringList, keys);
    QFETCH(QString, results);
    QFETCH(int, symbols);
    QFETCH(QString, first);

    QCOMPARE(engine.setLanguage(language), 0);
    QCOMPARE(engine.setMode(mode), 0);
    QCOMPARE(type(keys), results);
    QCOMPARE(XT9PinyinEngine::enteredSymbolCount(), symbols);
    const QVector<QString> w = words();
    if (first.isEmpty()) {
        QVERIFY(w.isEmpty());
    } else if (first != QLatin1String("*")) {
        QVERIFY(!w.isEmpty());
        QCOMPARE(w.first(), first);
    }
    QVERIFY(w.size() <= 50);
}

void TestXT9Kit::deleteBringsBack()
{
    QCOMPARE(engine.setLanguage(225), 0);
    QCOMPARE(engine.setMode(1), 0);
    QCOMPARE(type(chars("zhon")), QStringLiteral("0,0,0,0"));
    const QVector<QString> before = words();
    QCOMPARE(engine.addKey(QStringLiteral("g")), 0);
    QVERIFY(words() != before);
    QCOMPARE(engine.deleteKey(QStringLiteral("g")), 1);
    QCOMPARE(words(), before);
    // A character that is not the last symbol changes nothing.
    QCOMPARE(engine.deleteKey(QStringLiteral("z")), 0);
    QCOMPARE(words(), before);
    QCOMPARE(engine.reset(), 1);
    QVERIFY(words().isEmpty());
}

void TestXT9Kit::zhuyinTraditionalOnly()
{
    QCOMPARE(engine.setLanguage(224), 0);
    QCOMPARE(engine.setMode(0), 0);
    QCOMPARE(type({QString::fromUtf8("ㄓ"), QString::fromUtf8("ㄨ"), QString::fromUtf8("ㄥ")}), QStringLiteral("0,0,0"));
    const QVector<QString> w = words();
    QVERIFY(w.contains(QString::fromUtf8("鐘")));
    QVERIFY(!w.contains(QString::fromUtf8("钟")));
    QVERIFY(!w.contains(QString::fromUtf8("种")));
    QCOMPARE(QSet<QString>(w.begin(), w.end()).size(), w.size());   // no duplicates
}

void TestXT9Kit::strokes()
{
    QCOMPARE(engine.setLanguage(225), 0);
    QCOMPARE(engine.setMode(2), 0);
    QCOMPARE(type({QString::fromUtf8("一"), QString::fromUtf8("丨")}), QStringLiteral("0,0"));
    QCOMPARE(words().first(), QString::fromUtf8("十"));

    // The characters written with exactly these strokes come first.
    QCOMPARE(engine.addKey(QString::fromUtf8("一")), 0);
    QSet<QString> whole;
    for (int k = 0; k < xt9StrokeTableSize; ++k) {
        if (qstrcmp(xt9StrokeTable[k].strokes, "121") == 0)
            whole.insert(QString(QChar(xt9StrokeTable[k].character)));
    }
    QVERIFY(whole.contains(QString::fromUtf8("土")) && whole.contains(QString::fromUtf8("工")));
    const QVector<QString> exact = words();
    QCOMPARE(exact.size(), 50);
    QCOMPARE(QSet<QString>(exact.begin(), exact.begin() + whole.size()), whole);

    // The any-stroke key stands for any stroke.
    QCOMPARE(engine.reset(), 1);
    QCOMPARE(type({QString::fromUtf8("？"), QString::fromUtf8("丨")}), QStringLiteral("0,0"));
    const QVector<QString> any = words();
    QVERIFY(any.contains(QString::fromUtf8("十")));
    QVERIFY(any.size() == 50);
    quint16 found[60];
    const int n = xt9StrokeLookup("62", found, 60);
    QVERIFY(n > 0);
    for (int i = 0; i < n; ++i) {
        // Every match has a vertical second stroke in one of its sequences.
        bool ok = false;
        for (int k = 0; k < xt9StrokeTableSize && !ok; ++k) {
            const XT9StrokeEntry &e = xt9StrokeTable[k];
            ok = e.character == found[i] && e.strokes[0] && e.strokes[1] == '2';
        }
        QVERIFY(ok);
    }
    QCOMPARE(engine.deleteKey(QString::fromUtf8("丨")), 1);
    QCOMPARE(XT9PinyinEngine::enteredSymbolCount(), 1);
}

void TestXT9Kit::strokeWeights_data()
{
    QTest::addColumn<QString>("character");
    // The most used characters, whose weights the table writes in exponent form.
    for (const char *c : {"的", "了", "我", "是", "不", "人", "在", "有"})
        QTest::newRow(c) << QString::fromUtf8(c);
}

// Every stroke sequence of a most used character brings it first: no rare
// character written the same way comes before it.
void TestXT9Kit::strokeWeights()
{
    QFETCH(QString, character);
    const quint16 code = character.at(0).unicode();
    int sequences = 0;
    for (int k = 0; k < xt9StrokeTableSize; ++k) {
        const XT9StrokeEntry &e = xt9StrokeTable[k];
        if (e.character != code)
            continue;
        ++sequences;
        QVERIFY2(e.weight > 100000, e.strokes);
        quint16 found[50];
        const int n = xt9StrokeLookup(e.strokes, found, 50);
        QVERIFY(n > 0);
        QVERIFY2(found[0] == code, qPrintable(QStringLiteral("%1: %2 first").arg(QLatin1String(e.strokes), QChar(found[0]))));
    }
    QVERIFY(sequences > 0);

    // Through the engine: the whole strokes of the character.
    QCOMPARE(engine.setLanguage(225), 0);
    QCOMPARE(engine.setMode(2), 0);
    const char *strokes = nullptr;
    for (int k = 0; k < xt9StrokeTableSize && !strokes; ++k) {
        if (xt9StrokeTable[k].character == code)
            strokes = xt9StrokeTable[k].strokes;
    }
    const QString keys = QString::fromUtf8("一丨丿丶乛");
    for (const char *p = strokes; *p; ++p)
        QCOMPARE(engine.addKey(QString(keys.at(*p - '1'))), 0);
    QCOMPARE(words().value(0), character);
    QCOMPARE(engine.reset(), 1);
}

void TestXT9Kit::strokeScript_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("strokes");
    // Pairs: the first of each is shown, the second after it or not at all.
    QTest::addColumn<QString>("before");
    QTest::newRow("simplified 12") << "zh_CN" << "12" << QString::fromUtf8("与與带帶");
    QTest::newRow("simplified 1") << "zh_CN" << "1" << QString::fromUtf8("来來还還");
    QTest::newRow("english 1") << "en" << "1" << QString::fromUtf8("来來");
    QTest::newRow("traditional 12") << "zh_TW" << "12" << QString::fromUtf8("與与帶带");
    QTest::newRow("traditional 1") << "zh_TW" << "1" << QString::fromUtf8("來来");
}

// Stroke input ranks the forms of the device's script first: simplified
// and shared forms before traditional-only ones in simplified Chinese (and
// any language that is not traditional Chinese), and the other way round.
void TestXT9Kit::strokeScript()
{
    QFETCH(QString, language);
    QFETCH(QString, strokes);
    QFETCH(QString, before);
    Vela::settings()->setValue(QStringLiteral("setting/language"), language);
    const bool traditional = language == QLatin1String("zh_TW");
    QCOMPARE(engine.setLanguage(225), 0);
    QCOMPARE(engine.setMode(2), 0);
    const QString keys = QString::fromUtf8("一丨丿丶乛");
    for (QChar s : strokes)
        QCOMPARE(engine.addKey(QString(keys.at(s.unicode() - '1'))), 0);
    const QVector<QString> w = words();
    QCOMPARE(w.size(), 50);

    // Of the characters not written with exactly these strokes, none of the
    // other script comes before one of the wanted script or a shared one.
    QHash<quint16, int> script;
    QSet<quint16> whole;
    for (int k = 0; k < xt9StrokeTableSize; ++k) {
        script.insert(xt9StrokeTable[k].character, xt9StrokeTable[k].script);
        if (strokes == QLatin1String(xt9StrokeTable[k].strokes))
            whole.insert(xt9StrokeTable[k].character);
    }
    const int other = traditional ? XT9StrokeSimplified : XT9StrokeTraditional;
    bool otherSeen = false;
    for (const QString &c : w) {
        const quint16 code = c.at(0).unicode();
        if (whole.contains(code))
            continue;
        if (script.value(code) == other)
            otherSeen = true;
        else
            QVERIFY2(!otherSeen, qPrintable(c + QStringLiteral(" comes after a form of the other script")));
    }

    for (int i = 0; i + 1 < before.size(); i += 2) {
        const int first = w.indexOf(before.mid(i, 1));
        const int second = w.indexOf(before.mid(i + 1, 1));
        QVERIFY2(first >= 0 && (second < 0 || second > first), qPrintable(before.mid(i, 2)));
    }
    QCOMPARE(engine.reset(), 1);
    Vela::settings()->remove(QStringLiteral("setting/language"));
}

void TestXT9Kit::pinyinScript_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("pinyin");
    QTest::addColumn<QString>("shown");     // each of these is among the candidates
    QTest::addColumn<QString>("hidden");    // none of these is
    QTest::newRow("xuexi") << "zh_CN" << "xuexi" << QString::fromUtf8("学") << QString::fromUtf8("學");
    QTest::newRow("duibuqi") << "zh_CN" << "duibuqi" << QString::fromUtf8("对")
                             << QString::fromUtf8("對兌隊");
    QTest::newRow("english duibuqi") << "en" << "duibuqi" << QString::fromUtf8("对") << QString::fromUtf8("對兌隊");
    QTest::newRow("one letter") << "zh_CN" << "x" << QString::fromUtf8("下") << QString();
}

// Pinyin in a simplified script offers no traditional-only form: the
// decoder's few traditional characters are left out.
void TestXT9Kit::pinyinScript()
{
    QFETCH(QString, language);
    QFETCH(QString, pinyin);
    QFETCH(QString, shown);
    QFETCH(QString, hidden);
    Vela::settings()->setValue(QStringLiteral("setting/language"), language);
    QCOMPARE(engine.setLanguage(225), 0);
    QCOMPARE(engine.setMode(1), 0);
    for (QChar c : pinyin)
        QCOMPARE(engine.addKey(QString(c)), 0);
    const QVector<QString> w = words();
    QVERIFY(w.size() >= 10);
    for (const QString &phrase : w) {
        for (QChar c : phrase)
            QVERIFY2(xt9StrokeScriptOf(c.unicode()) != XT9StrokeTraditional, qPrintable(phrase));
    }
    for (QChar c : shown)
        QVERIFY2(w.contains(QString(c)), qPrintable(QString(c)));
    for (QChar c : hidden)
        QVERIFY2(!w.contains(QString(c)), qPrintable(QString(c)));
    QCOMPARE(engine.reset(), 1);
    Vela::settings()->remove(QStringLiteral("setting/language"));
}

void TestXT9Kit::zhuyinTones_data()
{
    QTest::addColumn<QString>("zhuyin");
    QTest::addColumn<QString>("syllable");
    QTest::addColumn<int>("tone");
    QTest::addColumn<QString>("first");    // comes before
    QTest::addColumn<QString>("second");
    QTest::newRow("guo2") << QString::fromUtf8("ㄍㄨㄛˊ") << "guo" << 2 << QString::fromUtf8("國") << QString::fromUtf8("過");
    QTest::newRow("guo4") << QString::fromUtf8("ㄍㄨㄛˋ") << "guo" << 4 << QString::fromUtf8("過") << QString::fromUtf8("國");
    QTest::newRow("xie4") << QString::fromUtf8("ㄒㄧㄝˋ") << "xie" << 4 << QString::fromUtf8("謝") << QString::fromUtf8("寫");
    QTest::newRow("xie3") << QString::fromUtf8("ㄒㄧㄝˇ") << "xie" << 3 << QString::fromUtf8("寫") << QString::fromUtf8("謝");
    QTest::newRow("ma3") << QString::fromUtf8("ㄇㄚˇ") << "ma" << 3 << QString::fromUtf8("馬") << QString::fromUtf8("媽");
    QTest::newRow("ma5") << QString::fromUtf8("ㄇㄚ˙") << "ma" << 5 << QString::fromUtf8("嗎") << QString::fromUtf8("馬");
    QTest::newRow("zhong1 by space") << QString::fromUtf8("ㄓㄨㄥ ") << "zhong" << 1 << QString::fromUtf8("中")
                                     << QString::fromUtf8("重");
}

// A typed Zhuyin tone ranks the characters read in that tone first.
void TestXT9Kit::zhuyinTones()
{
    QFETCH(QString, zhuyin);
    QFETCH(QString, syllable);
    QFETCH(int, tone);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(typeZhuyin(zhuyin));
    const QVector<QString> w = words();
    QVERIFY(w.contains(first));
    QVERIFY(w.contains(second));
    QVERIFY(w.indexOf(first) < w.indexOf(second));
    QCOMPARE(w.first().size(), 1);
    QVERIFY(xt9HasReading(w.first().at(0).unicode(), syllable.toLatin1(), tone));
    QCOMPARE(engine.reset(), 1);
}

void TestXT9Kit::zhuyinShownForm_data()
{
    QTest::addColumn<QString>("zhuyin");
    QTest::addColumn<QString>("first");    // shown, and before
    QTest::addColumn<QString>("later");    // after it, or not shown
    QTest::newRow("you4") << QString::fromUtf8("ㄧㄡˋ") << QString::fromUtf8("又") << QString::fromUtf8("憂");
    QTest::newRow("yong4") << QString::fromUtf8("ㄩㄥˋ") << QString::fromUtf8("用") << QString::fromUtf8("傭");
    QTest::newRow("yu2") << QString::fromUtf8("ㄩˊ") << QString::fromUtf8("魚") << QString::fromUtf8("與");
}

// The shown (traditional) form's own readings rank it: a simplified form
// read in the tone does not lift a traditional one that is not, nor does a
// reading nobody uses.
void TestXT9Kit::zhuyinShownForm()
{
    QFETCH(QString, zhuyin);
    QFETCH(QString, first);
    QFETCH(QString, later);
    QVERIFY(typeZhuyin(zhuyin));
    const QVector<QString> w = words();
    const int at = w.indexOf(first);
    QVERIFY(at >= 0);
    const int laterAt = w.indexOf(later);
    QVERIFY2(laterAt < 0 || laterAt > at, qPrintable(QString::number(laterAt)));
    QCOMPARE(engine.reset(), 1);
}

void TestXT9Kit::zhuyinReadingUse_data()
{
    QTest::addColumn<QString>("zhuyin");
    QTest::addColumn<QString>("first");
    // Tone changes in speech: 一 in 一樣 and 一個, 不 in 不是.
    QTest::newRow("yi4 一") << QString::fromUtf8("ㄧˋ") << QString::fromUtf8("一");
    QTest::newRow("yi2 一") << QString::fromUtf8("ㄧˊ") << QString::fromUtf8("一");
    QTest::newRow("bu2 不") << QString::fromUtf8("ㄅㄨˊ") << QString::fromUtf8("不");
    // The most used in the reading, not the decoder's toneless order.
    QTest::newRow("dian4 電") << QString::fromUtf8("ㄉㄧㄢˋ") << QString::fromUtf8("電");
    QTest::newRow("zi4 自") << QString::fromUtf8("ㄗˋ") << QString::fromUtf8("自");
    QTest::newRow("ming2 明") << QString::fromUtf8("ㄇㄧㄥˊ") << QString::fromUtf8("明");
    QTest::newRow("qian2 前") << QString::fromUtf8("ㄑㄧㄢˊ") << QString::fromUtf8("前");
    QTest::newRow("xin1 心") << QString::fromUtf8("ㄒㄧㄣ ") << QString::fromUtf8("心");
    QTest::newRow("hua4 化") << QString::fromUtf8("ㄏㄨㄚˋ") << QString::fromUtf8("化");
    // 期 is read qi1 and qi2 with no shares given: each has half its use.
    QTest::newRow("qi2 其") << QString::fromUtf8("ㄑㄧˊ") << QString::fromUtf8("其");
}

// One toned syllable brings first the character used most in that reading,
// counted over the words it is read so in.
void TestXT9Kit::zhuyinReadingUse()
{
    QFETCH(QString, zhuyin);
    QFETCH(QString, first);
    QVERIFY(typeZhuyin(zhuyin));
    const QVector<QString> w = words();
    QVERIFY(!w.isEmpty());
    QCOMPARE(w.first(), first);
    QCOMPARE(engine.reset(), 1);
}

// The 118 most used toned syllables, checked against libchewing's readings,
// which the tone table is not made from: the first candidate is always read
// in the typed tone, and it is the syllable's most used character (the
// first libchewing gives for it) for all but a few. How much a syllable is
// used comes from the phrases libchewing reads it in, counted by their use
// in the Rime essay.
void TestXT9Kit::zhuyinToneReadings()
{
    ChewingReadings chewing;
    QVERIFY2(chewing.load(), "libchewing's data (libchewing3-data) is missing");
    QHash<QString, qint64> phraseUse;
    QHash<QChar, qint64> alone;
    QFile essay(QStringLiteral("/usr/share/rime-data/essay.txt"));
    QVERIFY(essay.open(QIODevice::ReadOnly | QIODevice::Text));
    while (!essay.atEnd()) {
        const QList<QByteArray> fields = essay.readLine().trimmed().split('\t');
        const QString text = QString::fromUtf8(fields.value(0));
        if (fields.size() != 2)
            continue;
        if (text.size() > 1)
            phraseUse.insert(text, fields.at(1).toLongLong());
        else if (text.size() == 1)
            alone.insert(text.at(0), fields.at(1).toLongLong());
    }
    QVERIFY(phraseUse.size() > 100000);

    // How much a character is used in a reading: the use of the phrases
    // libchewing reads it so in, and its use alone in its main reading
    // (the one of those phrases used most).
    QHash<QString, QHash<QChar, qint64>> use;
    for (const ChewingReadings::Phrase &phrase : qAsConst(chewing.phrases)) {
        const qint64 n = phraseUse.value(phrase.text);
        for (int k = 0; n > 0 && k < phrase.text.size(); ++k)
            use[phrase.syllables.at(k)][phrase.text.at(k)] += n;
    }
    QHash<QChar, QString> mainReading;
    QHash<QChar, qint64> mainUse;
    for (auto it = use.constBegin(); it != use.constEnd(); ++it) {
        for (auto c = it.value().constBegin(); c != it.value().constEnd(); ++c) {
            if (c.value() > mainUse.value(c.key(), -1)) {
                mainUse.insert(c.key(), c.value());
                mainReading.insert(c.key(), it.key());
            }
        }
    }
    for (auto it = mainReading.constBegin(); it != mainReading.constEnd(); ++it)
        use[it.value()][it.key()] += alone.value(it.key());

    struct Row
    {
        QString syllable;
        QChar top;
        qint64 use;
    };
    QVector<Row> rows;
    for (auto it = use.constBegin(); it != use.constEnd(); ++it) {
        const QString letters = it.key().left(it.key().size() - 1);
        if (XT9ChineseKit::zhuyinSyllable(letters).isEmpty())
            continue;
        Row row{it.key(), QChar(), 0};
        qint64 most = -1;
        for (auto c = it.value().constBegin(); c != it.value().constEnd(); ++c) {
            row.use += c.value();
            if (c.value() > most || (c.value() == most && c.key() < row.top)) {
                most = c.value();
                row.top = c.key();
            }
        }
        rows.append(row);
    }
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.use != b.use ? a.use > b.use : a.syllable < b.syllable;
    });
    QVERIFY(rows.size() >= 118);
    rows.resize(118);

    QCOMPARE(engine.setLanguage(224), 0);
    QCOMPARE(engine.setMode(0), 0);
    int topFirst = 0;
    QStringList wrongReading, notTop;
    for (const Row &row : rows) {
        for (QChar c : row.syllable)
            QCOMPARE(engine.addKey(QString(c)), 0);
        const QVector<QString> w = words();
        QVERIFY2(!w.isEmpty(), qPrintable(row.syllable));
        const QString first = w.first();
        if (first.size() != 1 || !chewing.characters.value(row.syllable).contains(first.at(0)))
            wrongReading.append(row.syllable + first);
        if (first == QString(row.top))
            ++topFirst;
        else
            notTop.append(row.syllable + first + QLatin1Char('/') + row.top);
        QCOMPARE(engine.reset(), 1);
    }
    qInfo("most used character first for %d of %d toned syllables; not first: %s", topFirst, int(rows.size()),
          qPrintable(notTop.join(QLatin1Char(' '))));
    // The two lists differ on a few readings (a tone change in speech one
    // gives and the other leaves out).
    QVERIFY2(wrongReading.size() <= 2, qPrintable(wrongReading.join(QLatin1Char(' '))));
    // The rest differ between the two: libchewing reads 們 ㄇㄣˊ where the
    // table has the neutral tone; libchewing's Taiwan forms (為) miss the
    // essay's words written in the standard ones (爲), so 為 counts nothing
    // here; and the table counts every word of the essay where this counts
    // libchewing's words alone. The essay's words outside libchewing's are
    // names (縣 in some 2,100 county names, 斯 in 俄羅斯 and 卡巴斯基),
    // language names (語), its sources' own words (回覆日期 gives 覆 most
    // of its use, 網遊 遊) and compounds (級, 據): the characters written
    // in many of them come first in the table (縣 現, 斯 司, 語 與, 覆 負,
    // 遊 油, 級 及, 據 具).
    QVERIFY2(topFirst >= 109, qPrintable(QString::number(topFirst)));
}

// Every syllable the decoder knows has a row, and every row is a syllable.
void TestXT9Kit::zhuyinTableAgainstDecoder()
{
    QCOMPARE(engine.setLanguage(225), 0);   // the decoder is open
    const auto whole = [](const QByteArray &s) {
        ime_pinyin::im_reset_search();
        ime_pinyin::im_search(s.constData(), size_t(s.size()));
        size_t decoded = 0;
        ime_pinyin::im_get_sps_str(&decoded);
        const ime_pinyin::uint16 *starts = nullptr;
        return int(decoded) == s.size() && ime_pinyin::im_get_spl_start_pos(starts) == 1;
    };
    QSet<QString> known;
    for (const auto &row : XT9ChineseKit::zhuyinTable()) {
        QVERIFY2(whole(row.second.toLatin1()), qPrintable(row.second));
        QVERIFY2(!known.contains(row.second), qPrintable(row.second));
        known.insert(row.second);
        QCOMPARE(XT9ChineseKit::zhuyinSyllable(row.first), row.second);
    }
    const char *initials[] = {"", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q",
                              "x", "zh", "ch", "sh", "r", "z", "c", "s", "y", "w"};
    const char *finals[] = {"a", "o", "e", "ai", "ei", "ao", "ou", "an", "en", "ang", "eng", "er", "ong",
                            "i", "ia", "io", "ie", "iao", "iu", "ian", "in", "iang", "ing", "iong",
                            "u", "ua", "uo", "uai", "ui", "uan", "un", "uang", "ueng", "ue",
                            "v", "ve", "van", "vn", "m", "n", "ng"};
    int syllables = 0;
    for (const char *i : initials) {
        for (const char *f : finals) {
            const QByteArray s = QByteArray(i) + f;
            if (whole(s)) {
                ++syllables;
                QVERIFY2(known.contains(QString::fromLatin1(s)), s.constData());
            }
        }
    }
    QVERIFY(syllables > 400);
}

void TestXT9Kit::zhuyinIrregular_data()
{
    QTest::addColumn<QString>("zhuyin");
    QTest::addColumn<QString>("pinyin");
    const char *rows[][2] = {
        {"ㄓ", "zhi"}, {"ㄔ", "chi"}, {"ㄕ", "shi"}, {"ㄖ", "ri"}, {"ㄗ", "zi"}, {"ㄘ", "ci"}, {"ㄙ", "si"},
        {"ㄐㄩ", "ju"}, {"ㄑㄩㄢ", "quan"}, {"ㄒㄩㄣ", "xun"}, {"ㄩ", "yu"}, {"ㄩㄝ", "yue"}, {"ㄩㄥ", "yong"},
        {"ㄐㄩㄥ", "jiong"}, {"ㄧ", "yi"}, {"ㄧㄣ", "yin"}, {"ㄧㄡ", "you"}, {"ㄨ", "wu"}, {"ㄨㄥ", "weng"},
        {"ㄨㄟ", "wei"}, {"ㄦ", "er"}, {"ㄌㄩ", "lv"}, {"ㄋㄩㄝ", "nue"}, {"ㄉㄧㄡ", "diu"}, {"ㄍㄨㄟ", "gui"},
        {"ㄉㄨㄣ", "dun"}, {"ㄓㄨㄥ", "zhong"}, {"ㄅㄛ", "bo"}, {"ㄌㄧㄝ", "lie"}};
    for (const auto &r : rows)
        QTest::newRow(r[1]) << QString::fromUtf8(r[0]) << QString::fromLatin1(r[1]);
}

void TestXT9Kit::zhuyinIrregular()
{
    QFETCH(QString, zhuyin);
    QFETCH(QString, pinyin);
    QCOMPARE(XT9ChineseKit::zhuyinSyllable(zhuyin), pinyin);
}

// A kit whose dictionary is missing does not start, and says so.
void TestXT9Kit::missingDictionary()
{
    XT9ChineseKit broken(dir.filePath(QStringLiteral("missing.dat")), dir.filePath(QStringLiteral("user2.dat")));
    XT9PinyinEngine::installKit(&broken);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no Pinyin dictionary")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not start")));
    QVERIFY(engine.init() != 0);
    XT9ChineseKit noConversion(QString(), dir.filePath(QStringLiteral("user.dat")),
                               dir.filePath(QStringLiteral("missing.json")));
    XT9PinyinEngine::installKit(&noConversion);
    QCOMPARE(engine.init(), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no traditional-character conversion")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not loaded")));
    QVERIFY(engine.setLanguage(224) != 0);
    XT9PinyinEngine::installKit(kit);
    QCOMPARE(engine.init(), 0);
}

QTEST_GUILESS_MAIN(TestXT9Kit)
#include "tst_xt9kit.moc"
