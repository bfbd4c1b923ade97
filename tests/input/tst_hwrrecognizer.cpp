// The handwriting recognizer: stroke preparation, features on small worked
// cases, group selection and matching on the unit tests' mini model (一二三十
// in the first group, 口人大中 in the second, digits 1 and 7, letters L, T, O,
// symbols + and -), the commands, the low-memory mode and the built-in model.
#include "input/hwr/hwrrecognizer.h"
#include "input/hwr/velahandwritingengine.h"

#include <QFile>
#include <QHash>
#include <QPoint>
#include <QSet>
#include <QtTest>

#include <cstring>

namespace {

using Stroke = QVector<QPoint>;

alignas(16) uint8_t work[36864];

QVector<WORD> buffer(const QVector<Stroke> &strokes)
{
    QVector<WORD> b{WORD(strokes.size())};
    for (const Stroke &s : strokes) {
        b.append(WORD(s.size()));
        for (const QPoint &p : s) {
            b.append(WORD(p.x()));
            b.append(WORD(p.y()));
        }
    }
    b.append(0);
    return b;
}

// A stroke through the given corners, with points every 6 units as a pen
// gives them.
Stroke pen(const QVector<QPoint> &corners)
{
    Stroke s{corners.first()};
    for (int i = 1; i < corners.size(); ++i) {
        const QPoint a = corners[i - 1], b = corners[i];
        const int steps = qMax(1, qMax(qAbs(b.x() - a.x()), qAbs(b.y() - a.y())) / 6);
        for (int k = 1; k <= steps; ++k)
            s.append(a + (b - a) * k / steps);
    }
    return s;
}

// Characters as written on the canvas.
QVector<Stroke> character(const QString &name)
{
    if (name == "一")
        return {pen({{80, 125}, {300, 120}})};
    if (name == "二")
        return {pen({{120, 70}, {260, 68}}), pen({{70, 180}, {310, 176}})};
    if (name == "十")
        return {pen({{70, 110}, {310, 106}}), pen({{190, 20}, {192, 230}})};
    if (name == "中")
        return {pen({{110, 70}, {112, 170}}), pen({{112, 70}, {280, 68}, {276, 168}}), pen({{114, 164}, {274, 162}}),
                pen({{195, 15}, {197, 240}})};
    if (name == "人")
        return {pen({{190, 20}, {180, 120}, {90, 230}}), pen({{185, 110}, {300, 230}})};
    if (name == "1")
        return {pen({{190, 20}, {192, 230}})};
    if (name == "L")
        return {pen({{120, 20}, {120, 230}, {280, 230}})};
    return {};
}

QByteArray &mini()
{
    static QByteArray m = [] {
        QFile f(QStringLiteral(VELA_SOURCE_DIR "/tools/hwrmodel/data/hwrmini.bin"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return m;
}

const uint8_t *miniModel()
{
    return reinterpret_cast<const uint8_t *>(mini().constData());
}

// Recognizes on the current model with the record's flags; the codes.
QString codesOf(QVector<WORD> strokes, int filter, int flags = 0)
{
    WORD result[1 + 2 * 10] = {};
    HwrCommandRecord *r = hwr_record();
    r->flags = uint8_t(flags);
    if (!hwr_set_workspace(work) || hwr_check_strokes(strokes.data()) != 0)
        return QString();
    const int n = hwr_recognize(strokes.data(), filter, 10, result);
    r->flags = 0;
    QString codes;
    for (int k = 0; k < n; ++k)
        codes += QChar(result[1 + 2 * k]);
    return codes;
}

// Extracts the features only: command 4 with no candidates wanted.
int features(QVector<WORD> strokes)
{
    WORD result[1 + 2 * 10] = {};
    hwr_set_workspace(work);
    HwrCommandRecord *r = hwr_record();
    r->flags = 0;
    r->strokes = strokes.data();
    r->filter = 755;
    r->count = 0;
    r->result = result;
    r->command = HWR_CMD_RECOGNIZE;
    return hwr_command();
}

int raw(int counter)
{
    return work[7168 + counter];
}

int rawSum(int from, int count, int stride = 1)
{
    int s = 0;
    for (int i = 0; i < count; ++i)
        s += raw(from + i * stride);
    return s;
}

} // namespace

Q_DECLARE_METATYPE(QVector<Stroke>)

class TestHWRRecognizer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void entryPoints();
    void normalize_data();
    void normalize();
    void reduce_data();
    void reduce();
    void conversion();
    void horizontalStroke();
    void penUpOfCross();
    void complexity_data();
    void complexity();
    void recognize_data();
    void recognize();
    void digitsByStrokeCount();
    void duplicates();
    void extraStrokeDistance();
    void joinedStrokes_data();
    void joinedStrokes();
    void repeatWithFilter2();
    void userList();
    void selfTest();
    void builtinModel();
    void builtinSimpleForms_data();
    void builtinSimpleForms();
    void lowMemoryRanksLikeNormal();
    void rankByUse_data();
    void rankByUse();
};

void TestHWRRecognizer::initTestCase()
{
    QVERIFY2(mini().size() > 1024, "the mini model is missing");
    QCOMPARE(hwr_init_builtin(), 0);
    QVERIFY(hwr_ready());
}

void TestHWRRecognizer::init()
{
    QVERIFY(hwr_init(miniModel()) > 0);
    QVERIFY(hwr_set_workspace(work));
}

void TestHWRRecognizer::entryPoints()
{
    QCOMPARE(hwr_init(nullptr), 0);
    QCOMPARE(hwr_init(miniModel()), 29022);
    QCOMPARE(hwr_record()->work, nullptr);
    QCOMPARE(hwr_record()->check, 0);
    QCOMPARE(hwr_set_workspace(nullptr), 0);
    QCOMPARE(hwr_set_workspace(work), 1);
    hwr_record()->flags = HWR_FLAG_SMALL;
    hwr_record()->command = HWR_CMD_INIT;
    QCOMPARE(hwr_command(), 10054);
    hwr_record()->flags = 0;
    hwr_record()->command = 9;
    QCOMPARE(hwr_command(), 9);

    // Nothing runs, the result stays as it was.
    QVector<WORD> s = buffer(character("一"));
    WORD result[1 + 2 * 10] = {77};
    QCOMPARE(hwr_recognize(s.data(), 0, 10, result), 0);
    QCOMPARE(hwr_recognize(s.data(), 515, 0, result), 0);
    QCOMPARE(hwr_recognize(nullptr, 515, 10, result), 0);
    QCOMPARE(hwr_recognize(s.data(), 515, 10, nullptr), 0);
    QVector<WORD> none{0, 0};
    QCOMPARE(hwr_recognize(none.data(), 515, 10, result), 0);
    QCOMPARE(result[0], WORD(77));

    // The engine's entry: a null work area or no strokes give nothing.
    QCOMPARE(int(hwr_recognize_strokes(nullptr, s.data(), result, 515)), 0);
    QCOMPARE(result[0], WORD(0));
    QVector<WORD> dot = buffer({{QPoint(5, 5)}});
    QCOMPARE(int(hwr_recognize_strokes(work, dot.data(), result, 755)), 0);
    QCOMPARE(features(buffer({{QPoint(5, 5)}})), 0xFC);
    QCOMPARE(features(buffer({{QPoint(5, 5), QPoint(7, 7)}})), 0xFC);      // within 3 x 3
    QCOMPARE(features(buffer({{QPoint(5, 5), QPoint(9, 5)}})), 256 + 96);  // 5 wide: no dot
    QCOMPARE(features(buffer({{QPoint(2000, 5)}, {}})), 0xFC);             // nothing left
}

void TestHWRRecognizer::normalize_data()
{
    QTest::addColumn<QVector<WORD>>("in");
    QTest::addColumn<QVector<WORD>>("out");
    QTest::newRow("below 1024: untouched") << QVector<WORD>{1, 2, 3, 4, 1023, 1023, 0}
                                           << QVector<WORD>{1, 2, 3, 4, 1023, 1023, 0};
    QTest::newRow("a coordinate of 1024: moved to 0") << QVector<WORD>{1, 2, 10, 20, 1024, 500, 0}
                                                      << QVector<WORD>{1, 2, 0, 0, 1014, 480, 0};
    QTest::newRow("3000 wide: shifted by 2") << QVector<WORD>{2, 1, 0, 100, 1, 3000, 104, 0}
                                             << QVector<WORD>{2, 1, 0, 0, 1, 750, 1, 0};
    QTest::newRow("no strokes") << QVector<WORD>{0, 5000} << QVector<WORD>{0, 5000};
}

void TestHWRRecognizer::normalize()
{
    QFETCH(QVector<WORD>, in);
    QFETCH(QVector<WORD>, out);
    hwr_normalize(in.data());
    QCOMPARE(in, out);
}

void TestHWRRecognizer::reduce_data()
{
    QTest::addColumn<QVector<Stroke>>("strokes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QVector<int>>("counts");   // point counts afterwards

    auto line = [](int n, QPoint from, QPoint step) {
        Stroke s;
        for (int i = 0; i < n; ++i)
            s.append(from + step * i);
        return s;
    };
    // 2 + 2 + 4 x 511 = 2048 bytes: under the limit.
    QTest::newRow("2048 bytes") << QVector<Stroke>{line(511, {0, 0}, {1, 0})} << 0 << QVector<int>{511};
    // 2 + 2 x 2 + 4 x 511 = 2050 bytes: every other point goes at threshold 2.
    QTest::newRow("2050 bytes") << QVector<Stroke>{line(256, {0, 0}, {1, 1}), line(255, {0, 300}, {1, 1})} << 0
                                << QVector<int>{129, 128};
    QTest::newRow("moving left or up: dropped")
        << QVector<Stroke>{line(600, {700, 700}, {-1, 0}), line(10, {0, 0}, {0, 0})} << 0 << QVector<int>{2, 2};
    // 2 + 2 x 2 + 4 x 8191 = 32770 bytes: rejected untouched.
    QTest::newRow("32770 bytes") << QVector<Stroke>{line(8191, {0, 0}, {0, 0}), line(1, {0, 0}, {0, 0})} << 2
                                 << QVector<int>{8191, 1};
    QVector<Stroke> many;
    for (int i = 0; i < 300; ++i)
        many.append(line(2, {i, 0}, {1, 1}));
    QTest::newRow("eight rounds not enough") << many << 1 << QVector<int>(300, 2);
}

void TestHWRRecognizer::reduce()
{
    QFETCH(QVector<Stroke>, strokes);
    QFETCH(int, result);
    QFETCH(QVector<int>, counts);
    QVector<WORD> b = buffer(strokes);
    QCOMPARE(hwr_reduce(b.data()), result);
    QVector<int> got;
    int i = 1;
    for (int k = 0; k < b[0]; ++k) {
        got.append(b[i]);
        i += 1 + 2 * b[i];
    }
    QCOMPARE(got, counts);
    if (result == 0)
        QVERIFY(2 * i < 2050);
}

void TestHWRRecognizer::conversion()
{
    // 65 strokes: the 65th does not take part.
    QVector<Stroke> strokes;
    for (int k = 0; k < 65; ++k)
        strokes.append(Stroke{QPoint(10 * k, 0), QPoint(10 * k, 300)});
    QCOMPARE(features(buffer(strokes)), 64 * 256 + 96);
    // Points out of range and repeated points are left out; a stroke left
    // with none is dropped, one left with one point is kept.
    QCOMPARE(features(buffer({Stroke{QPoint(1024, 0)}, pen({{10, 10}, {300, 10}}), Stroke{QPoint(20, 200), QPoint(20, 200)}})),
             2 * 256 + 96);
    // Byte mode: stroke count, point counts and coordinates one byte each.
    uint8_t bytes[] = {1, 2, 10, 10, 200, 10};
    WORD result[1 + 2 * 10];
    HwrCommandRecord *r = hwr_record();
    r->flags = HWR_FLAG_BYTES;
    r->strokes = reinterpret_cast<WORD *>(bytes);
    r->filter = 755;
    r->count = 0;
    r->result = result;
    r->command = HWR_CMD_RECOGNIZE;
    QCOMPARE(hwr_command(), 256 + 96);
    r->flags = 0;
}

void TestHWRRecognizer::horizontalStroke()
{
    // From (100, 200) to (300, 200): its ink centre x = 200 maps to the
    // middle, so the stroke spans the grid's columns 0 to 39 on row 19 (a
    // line has its one y on 19), every cell with the code "right".
    QCOMPARE(features(buffer({{QPoint(100, 200), QPoint(300, 200)}})), 256 + 96);
    QCOMPARE(int(work[829]), 2);   // one piece
    // Columns scanned downward from row 0 meet it as their first layer,
    // in all four bands; upward from row 39 they never reach row 19.
    for (int band = 0; band < 4; ++band) {
        QCOMPARE(raw(16 * 0 + 4 * 1 + band), 10);
        QCOMPARE(raw(16 * 0 + 4 * 3 + band), 0);
    }
    // Row 19 scanned from either side: one first-layer count in band 1 and
    // the direction "right" among the distinct ones.
    QCOMPARE(raw(16 * 0 + 4 * 0 + 1), 1);
    QCOMPARE(raw(16 * 0 + 4 * 2 + 1), 1);
    QCOMPARE(raw(512 + 32 * 0 + 8 * 0 + 2 * 1 + 1), 1);
    QCOMPARE(raw(512 + 32 * 0 + 8 * 2 + 2 * 1 + 1), 1);
    // No other direction anywhere.
    for (int d = 1; d < 8; ++d) {
        QCOMPARE(rawSum(16 * d, 16) + rawSum(128 + 16 * d, 16), 0);
        QCOMPARE(rawSum(512 + 32 * d, 32), 0);
    }
    // Drawn the other way round it is a stroke to the left.
    QCOMPARE(features(buffer({{QPoint(300, 200), QPoint(100, 200)}})), 256 + 96);
    QCOMPARE(rawSum(16 * 4 + 4, 4), 40);
    QCOMPARE(rawSum(4, 4), 0);
}

void TestHWRRecognizer::penUpOfCross()
{
    // A cross written right to left: the pen goes up and to the left from
    // the end of the horizontal stroke to the top of the vertical one. Only
    // the pen-up connection has that direction (5) or "up" (6); it counts
    // among the distinct directions, never as a layer.
    QCOMPARE(features(buffer({{QPoint(100, 200), QPoint(300, 200)}, {QPoint(200, 100), QPoint(200, 300)}})),
             2 * 256 + 96);
    const int upLeft = rawSum(512 + 32 * 5, 32) + rawSum(768 + 32 * 5, 32);
    const int up = rawSum(512 + 32 * 6, 32) + rawSum(768 + 32 * 6, 32);
    QVERIFY(upLeft + up > 0);
    for (int d = 5; d <= 6; ++d)
        QCOMPARE(rawSum(16 * d, 16) + rawSum(128 + 16 * d, 16) + rawSum(256 + 16 * d, 16) + rawSum(384 + 16 * d, 16), 0);
    // The same strokes apart: no such direction at all.
    QCOMPARE(features(buffer({{QPoint(100, 200), QPoint(300, 200)}})), 256 + 96);
    QCOMPARE(rawSum(512 + 32 * 5, 32) + rawSum(768 + 32 * 5, 32), 0);
}

void TestHWRRecognizer::complexity_data()
{
    QTest::addColumn<QVector<Stroke>>("strokes");
    QTest::addColumn<int>("complexity");
    QTest::newRow("straight") << QVector<Stroke>{{QPoint(100, 100), QPoint(200, 100), QPoint(300, 102)}} << 2;
    QTest::newRow("L") << QVector<Stroke>{{QPoint(100, 100), QPoint(100, 300), QPoint(300, 300)}} << 3;
    QTest::newRow("U: the way up turns less than 90 degrees from the base")
        << QVector<Stroke>{{QPoint(100, 100), QPoint(100, 300), QPoint(300, 300), QPoint(300, 100)}} << 3;
    QTest::newRow("Z") << QVector<Stroke>{{QPoint(100, 100), QPoint(300, 100), QPoint(100, 300), QPoint(300, 300)}} << 4;
    QTest::newRow("two strokes") << QVector<Stroke>{{QPoint(100, 100), QPoint(300, 100)}, {QPoint(200, 50), QPoint(200, 300)}}
                                 << 3;
}

void TestHWRRecognizer::complexity()
{
    QFETCH(QVector<Stroke>, strokes);
    QFETCH(int, complexity);
    QVERIFY(features(buffer(strokes)) >= 256);
    QCOMPARE(int(work[829]), complexity);
    QCOMPARE(int(work[828]), strokes.size());
}

void TestHWRRecognizer::recognize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("best");   // empty: no candidate
    QTest::newRow("一, Chinese") << "一" << 515 << "一";
    QTest::newRow("十, Chinese") << "十" << 515 << "十";
    QTest::newRow("中, Chinese") << "中" << 515 << "中";
    QTest::newRow("人, everything") << "人" << 755 << "人";
    QTest::newRow("1, digits") << "1" << 16 << "1";
    QTest::newRow("L, letters") << "L" << 32 << "L";
    QTest::newRow("一, symbols") << "一" << 64 << "-";
    QTest::newRow("filter without a group") << "一" << 4 << "";
    QTest::newRow("中 among the digits: no 4-stroke digit") << "中" << 16 << "";
}

void TestHWRRecognizer::recognize()
{
    QFETCH(QString, name);
    QFETCH(int, filter);
    QFETCH(QString, best);
    const QString got = codesOf(buffer(character(name)), filter);
    QCOMPARE(got.left(1), best);
}

void TestHWRRecognizer::digitsByStrokeCount()
{
    // Two strokes with the digit filter: only the two-stroke digit groups
    // (a 1 with its base, a 7 with its bar) are looked at.
    const QString got = codesOf(buffer(character("十")), 16);
    QVERIFY(!got.isEmpty());
    for (QChar c : got)
        QVERIFY(c == '1' || c == '7');
    QCOMPARE(int(hwr_record()->check), 4);   // two templates each
}

void TestHWRRecognizer::duplicates()
{
    // Two templates a character: with duplicates kept the list is full,
    // without them each character once.
    const QString kept = codesOf(buffer(character("十")), 755, HWR_FLAG_KEEPDUPS);
    const QString plain = codesOf(buffer(character("十")), 755);
    QCOMPARE(kept.size(), 10);
    QVERIFY(plain.size() < 10);
    QCOMPARE(QSet<QChar>(plain.begin(), plain.end()).size(), plain.size());
    QCOMPARE(QSet<QChar>(kept.begin(), kept.end()), QSet<QChar>(plain.begin(), plain.end()));
    QCOMPARE(plain.at(0), kept.at(0));
    // Template indexes instead of codes, then command 7 turns them to codes.
    WORD result[1 + 2 * 10];
    QVector<WORD> s = buffer(character("十"));
    hwr_record()->flags = HWR_FLAG_INDEXES;
    QCOMPARE(hwr_recognize(s.data(), 755, 10, result), 10);
    QVERIFY(result[1] < 64);
    hwr_record()->flags = 0;
    hwr_record()->command = HWR_CMD_CODES;
    QCOMPARE(hwr_command(), plain.size());
    QCOMPARE(QChar(result[1]), plain.at(0));
}

// A model may add a distance per stroke that a Chinese template has beyond
// those written: 二 written with two strokes keeps its distance, 三 (three
// strokes) gets the model's 16ths once more, 中 (four) twice.
void TestHWRRecognizer::extraStrokeDistance()
{
    auto distances = [](const QByteArray &model) {
        QHash<QChar, int> d;
        if (hwr_init(reinterpret_cast<const uint8_t *>(model.constData())) == 0)
            return d;
        QVector<WORD> s = buffer(character("二"));
        WORD result[1 + 2 * 10] = {};
        hwr_record()->flags = 0;
        if (!hwr_set_workspace(work) || hwr_check_strokes(s.data()) != 0)
            return d;
        const int n = hwr_recognize(s.data(), 515, 10, result);
        for (int k = 0; k < n; ++k)
            d.insert(QChar(result[1 + 2 * k]), result[2 + 2 * k]);
        return d;
    };
    QByteArray model = mini();
    QCOMPARE(int(uchar(model.at(228))), 0);
    const QHash<QChar, int> plain = distances(model);
    model[228] = char(10);
    const QHash<QChar, int> more = distances(model);
    for (const char *c : {"二", "三"})
        QVERIFY2(plain.contains(QString::fromUtf8(c).at(0)) && more.contains(QString::fromUtf8(c).at(0)), c);
    QCOMPARE(more.value(QString::fromUtf8("二").at(0)), plain.value(QString::fromUtf8("二").at(0)));
    QCOMPARE(more.value(QString::fromUtf8("三").at(0)), plain.value(QString::fromUtf8("三").at(0)) + 160);
    if (plain.contains(QString::fromUtf8("中").at(0)) && more.contains(QString::fromUtf8("中").at(0)))
        QCOMPARE(more.value(QString::fromUtf8("中").at(0)), plain.value(QString::fromUtf8("中").at(0)) + 320);
    QVERIFY(hwr_init(miniModel()) > 0);
}

void TestHWRRecognizer::joinedStrokes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVector<Stroke>>("joined");    // as written, strokes joined in one pen-down
    QTest::addColumn<QVector<Stroke>>("apart");     // the same strokes written apart
    const QVector<Stroke> two = character("二"), ten = character("十"), person = character("人"),
                          middle = character("中");
    QTest::newRow("二, the pen's way down-left") << QString("二") << QVector<Stroke>{two[0] + two[1]} << two;
    QTest::newRow("十, the pen's way up-left") << QString("十") << QVector<Stroke>{ten[0] + ten[1]} << ten;
    QTest::newRow("人, the pen's way up") << QString("人") << QVector<Stroke>{person[0] + person[1]} << person;
    QTest::newRow("中, back up its first stroke")
        << QString("中") << QVector<Stroke>{middle[0] + middle[1], middle[2], middle[3]} << middle;
    QTest::newRow("中, its last two") << QString("中") << QVector<Stroke>{middle[0], middle[1], middle[2] + middle[3]}
                                    << middle;
}

// Two strokes joined in one pen-down: with a model that asks for it, the
// written stroke is also read as the two it joins (the straight piece
// between them left out as the pen's way up), and the character found so
// comes first at its distance written apart plus the model's join distance.
void TestHWRRecognizer::joinedStrokes()
{
    QFETCH(QString, name);
    QFETCH(QVector<Stroke>, joined);
    QFETCH(QVector<Stroke>, apart);
    const auto best = [](const QVector<Stroke> &strokes, int *distance) {
        QVector<WORD> s = buffer(strokes);
        WORD result[1 + 2 * 10] = {};
        hwr_record()->flags = 0;
        if (!hwr_set_workspace(work) || hwr_check_strokes(s.data()) != 0)
            return QChar();
        if (hwr_recognize(s.data(), 515, 10, result) == 0)
            return QChar();
        *distance = result[2];
        return QChar(result[1]);
    };
    QByteArray model = mini();
    QCOMPARE(int(uchar(model.at(229))), 0);
    model[229] = char(5);
    QVERIFY(hwr_init(reinterpret_cast<const uint8_t *>(model.constData())) > 0);
    int d = -1, dApart = -1;
    const QChar first = best(joined, &d);
    QCOMPARE(best(apart, &dApart), name.at(0));
    QCOMPARE(first, name.at(0));
    QCOMPARE(d, dApart + 5 * 16);
    // Written apart nothing is joined: the same as without the join.
    model[229] = char(0);
    int dPlain = -1;
    QCOMPARE(best(apart, &dPlain), name.at(0));
    QCOMPARE(dPlain, dApart);
    QVERIFY(hwr_init(miniModel()) > 0);
}

void TestHWRRecognizer::repeatWithFilter2()
{
    QCOMPARE(codesOf(buffer(character("中")), 755).left(1), QString("中"));
    // Matched again with the group mask 2 (口人大中); the strokes are not read.
    QVector<WORD> garbage{1, 1, 60000, 60000, 0};
    WORD result[1 + 2 * 10];
    const int n = hwr_recognize(garbage.data(), 2, 10, result);
    QVERIFY(n > 0);
    QCOMPARE(QChar(result[1]), QChar(u'中'));
    for (int k = 0; k < n; ++k)
        QVERIFY(QString("口人大中").contains(QChar(result[1 + 2 * k])));
    QCOMPARE(garbage, (QVector<WORD>{1, 1, 60000, 60000, 0}));
}

void TestHWRRecognizer::userList()
{
    alignas(4) uint8_t list[54 * 4] = {};
    HwrCommandRecord *r = hwr_record();
    auto user = [r](int sub, int index = 0) {
        r->command = HWR_CMD_USER;
        r->count = uint16_t(sub);
        r->index = uint16_t(index);
        r->check = 0;
        r->userIndex = 0;
        return hwr_command();
    };
    r->user = list;
    QCOMPARE(user(4), 54);
    QCOMPARE(user(5), 0xFFFF);   // no header yet
    QCOMPARE(int(r->userIndex), 0xFFFF);
    QCOMPARE(user(3, 3), 0);
    QCOMPARE(list[0], uint8_t('A'));
    QCOMPARE(list[2] | (list[3] << 8), 3);
    QCOMPARE(list[6] | (list[7] << 8), 48);

    // Samples from the last recognition, the code from the index field.
    r->user = nullptr;
    codesOf(buffer(character("一")), 755);
    r->user = list;
    QCOMPARE(user(0, 'a'), 0);
    QCOMPARE(list[4], uint8_t(1));
    QCOMPARE(list[54 + 1], uint8_t(1));   // its stroke count
    QCOMPARE(user(0, 'b'), 0);
    QCOMPARE(user(0, 'c'), 0);
    QCOMPARE(user(0, 'd'), 0);            // full: the oldest goes
    QCOMPARE(list[4], uint8_t(3));
    QCOMPARE(user(6, 0), 0);
    QCOMPARE(int(r->index), int('b'));
    QCOMPARE(user(2, 0), 0);              // remove 'b'
    QCOMPARE(list[4], uint8_t(2));
    QCOMPARE(user(6, 0), 0);
    QCOMPARE(int(r->index), int('c'));
    QCOMPARE(user(2, 7), 0xFFFF);         // no such entry

    // The search finds the same features at distance 0.
    r->filter = 755;
    QCOMPARE(user(5), 0);
    QCOMPARE(int(r->check), 0);
    QCOMPARE(int(r->userIndex), 0);
    r->filter = 0x40;
    QCOMPARE(user(5), 0);                 // the entries' mask is the recognition's filter: 755 shares 0x40
    QCOMPARE(int(r->userIndex), 0);

    // With the list given, a recognition puts the best sample first.
    const QString got = codesOf(buffer(character("一")), 755);
    QCOMPARE(got.left(1), QString("c"));
    QVERIFY(got.contains(QChar(u'一')));
    // A two-stroke character finds no one-stroke sample.
    QCOMPARE(codesOf(buffer(character("十")), 755).left(1), QString("十"));
    r->user = nullptr;
}

void TestHWRRecognizer::selfTest()
{
    hwr_record()->command = HWR_CMD_SELFTEST;
    QCOMPARE(hwr_command(), 0);
    hwr_record()->flags = HWR_FLAG_CHECKSUM;
    hwr_record()->command = HWR_CMD_BIND;
    const int sum = hwr_command();
    uint8_t expected = 0;
    for (int i = 0; i < mini().size(); ++i)
        expected = uint8_t(expected + uint8_t(mini().at(i)));
    QCOMPARE(sum, int(expected));
    hwr_record()->flags = 0;
}

void TestHWRRecognizer::builtinModel()
{
    QVERIFY(hwr_builtin_model_size > 100000);
    QCOMPARE(hwr_init_builtin(), 0);
    QVERIFY(hwr_set_workspace(work));
    hwr_record()->command = HWR_CMD_SELFTEST;
    QCOMPARE(hwr_command(), 0);
    // The engine's entry on the built-in model.
    for (const char *name : {"一", "十", "中", "人"}) {
        QVector<WORD> s = buffer(character(QString::fromUtf8(name)));
        WORD result[1 + 2 * 10];
        const int n = hwr_recognize_strokes(work, s.data(), result, 515);
        QVERIFY(n >= 1 && n <= 10);
        QString codes;
        for (int k = 0; k < n; ++k)
            codes += QChar(result[1 + 2 * k]);
        QVERIFY2(codes.contains(QString::fromUtf8(name)), qPrintable(QString::fromUtf8(name) + ": " + codes));
        for (int k = 1; k < n; ++k)
            QVERIFY(result[2 + 2 * k] >= result[2 * k]);   // ascending distances
    }
}

void TestHWRRecognizer::builtinSimpleForms_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVector<QVector<QPoint>>>("corners");   // per stroke, in a 100-unit box
    const QVector<QPair<const char *, QVector<QVector<QPoint>>>> forms = {
        {"二", {{{20, 30}, {80, 30}}, {{5, 75}, {95, 75}}}},
        {"二", {{{10, 30}, {90, 30}}, {{10, 70}, {90, 70}}}},
        {"三", {{{15, 15}, {85, 15}}, {{25, 50}, {75, 50}}, {{5, 85}, {95, 85}}}},
        {"三", {{{10, 20}, {90, 20}}, {{10, 50}, {90, 50}}, {{10, 80}, {90, 80}}}},
        {"十", {{{5, 45}, {95, 45}}, {{50, 5}, {50, 95}}}},
        {"十", {{{10, 50}, {90, 50}}, {{50, 10}, {50, 90}}}},
        {"人", {{{50, 5}, {50, 40}, {10, 95}}, {{50, 40}, {90, 95}}}},
        {"人", {{{50, 5}, {10, 95}}, {{45, 30}, {90, 95}}}},
        {"口", {{{15, 15}, {15, 85}}, {{15, 15}, {85, 15}, {85, 85}}, {{15, 85}, {85, 85}}}},
        {"口", {{{10, 10}, {10, 90}}, {{10, 10}, {90, 10}, {90, 90}}, {{10, 90}, {90, 90}}}},
        {"日", {{{25, 5}, {25, 95}}, {{25, 5}, {75, 5}, {75, 95}}, {{25, 50}, {75, 50}}, {{25, 95}, {75, 95}}}},
        {"日", {{{20, 10}, {20, 90}}, {{20, 10}, {80, 10}, {80, 90}}, {{20, 50}, {80, 50}}, {{20, 90}, {80, 90}}}},
    };
    // Written large in the middle, small at the top left, and wide at the bottom right.
    const struct { const char *where; QRect box; } places[] = {
        {"large", QRect(100, 20, 200, 210)}, {"small", QRect(30, 20, 90, 90)}, {"wide", QRect(180, 120, 180, 110)}};
    int variant = 0;
    for (const auto &f : forms) {
        for (const auto &p : places) {
            QVector<QVector<QPoint>> strokes;
            for (const QVector<QPoint> &s : f.second) {
                QVector<QPoint> c;
                for (const QPoint &q : s)
                    c.append(QPoint(p.box.x() + q.x() * p.box.width() / 100, p.box.y() + q.y() * p.box.height() / 100));
                strokes.append(c);
            }
            QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(f.first)).arg(variant % 2).arg(QLatin1String(p.where))))
                << QString::fromUtf8(f.first) << strokes;
        }
        ++variant;
    }
}

// Simple forms written with straight strokes, as a pen writes them on the
// panel, come first on the built-in model.
void TestHWRRecognizer::builtinSimpleForms()
{
    QFETCH(QString, name);
    QFETCH(QVector<QVector<QPoint>>, corners);
    QCOMPARE(hwr_init_builtin(), 0);
    QVector<Stroke> strokes;
    for (const QVector<QPoint> &c : corners)
        strokes.append(pen(c));
    QVector<WORD> s = buffer(strokes);
    WORD result[1 + 2 * 10];
    // As the engine recognizes: 日 and its wide look-alike 曰 differ mostly
    // in their proportions, which the features leave out (each axis is
    // spread over the grid unless one side is three times the other); the
    // more used 日 goes first.
    const int n = VelaHandWritingEngine::recognize(work, s.data(), result, 515);
    QString codes;
    for (int k = 0; k < n; ++k)
        codes += QChar(result[1 + 2 * k]);
    QVERIFY2(codes.contains(name.at(0)), qPrintable(name + QStringLiteral(": ") + codes));
    QVERIFY2(n >= 1 && codes.at(0) == name.at(0), qPrintable(name + QStringLiteral(": ") + codes));
}

void TestHWRRecognizer::lowMemoryRanksLikeNormal()
{
    // With the small work size the whole model does not fit: the stage-0
    // candidates are pruned range by range. The ranking stays the same.
    QCOMPARE(hwr_init_builtin(), 0);
    for (const char *name : {"中"}) {
        const QString normal = codesOf(buffer(character(QString::fromUtf8(name))), 755);
        const int considered = hwr_record()->check;
        QVERIFY(considered > 4000);   // more than the small work area holds
        const QString low = codesOf(buffer(character(QString::fromUtf8(name))), 755, HWR_FLAG_SMALL);
        QCOMPARE(low, normal);
    }
}

// Letters for characters: a to e used more and more, all of four strokes;
// x much used but of three; z not known.
static uint32_t letterWeight(WORD code)
{
    return code >= 'a' && code <= 'e' ? uint32_t(code - 'a' + 1) : code == 'x' ? 100 : 0;
}

static int letterStrokes(WORD code)
{
    return code >= 'a' && code <= 'e' ? 4 : code == 'x' ? 3 : 0;
}

void TestHWRRecognizer::rankByUse_data()
{
    QTest::addColumn<QString>("candidates");   // code and distance, best first
    QTest::addColumn<QString>("ranked");
    QTest::newRow("none") << "" << "";
    QTest::newRow("one") << "a100" << "a";
    QTest::newRow("alike: the more used first") << "a100 b300" << "ba";
    QTest::newRow("at the edge of reach") << "a100 b700" << "ba";
    QTest::newRow("out of reach") << "a100 b701" << "ab";
    QTest::newRow("other stroke count") << "a100 x200" << "ax";
    QTest::newRow("not known: stays, stops") << "a100 z150 b200" << "azb";
    QTest::newRow("three alike") << "a100 b200 c300" << "cba";
    QTest::newRow("past the less used only") << "c100 a200 b300" << "cba";
    QTest::newRow("reach from the one passed") << "a100 b600 c1100" << "bac";
}

void TestHWRRecognizer::rankByUse()
{
    QFETCH(QString, candidates);
    QFETCH(QString, ranked);
    WORD result[1 + 2 * 10] = {};
    for (const QString &c : candidates.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int k = result[0]++;
        result[1 + 2 * k] = c.at(0).unicode();
        result[2 + 2 * k] = WORD(c.mid(1).toInt());
    }
    hwr_rank_by_use(result, 600, letterWeight, letterStrokes);
    QString codes;
    for (int k = 0; k < result[0]; ++k)
        codes += QChar(result[1 + 2 * k]);
    QCOMPARE(codes, ranked);
}

QTEST_MAIN(TestHWRRecognizer)
#include "tst_hwrrecognizer.moc"
