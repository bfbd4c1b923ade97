/*
 * Turns character shapes into pen input for the model generator, and ranks characters by how much
 * they are used. Shapes come from two sources, JSON medians on disk and a built-in table of
 * outline texts, and both end as strokes in one box of about 1024 units, y downward, centred on
 * 512. synthesise distorts such a shape, places it on a 380 by 250 canvas and samples pen points
 * along it, which appendCanvasStroke thins and packs into the word stream. The ranking is separate
 * from this path: it sums word weights per character and folds traditional forms into simplified
 * ones through OpenCC. Apart from the random generator the caller passes in, no state is kept
 * between calls.
 */
#include "hwrsynth.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <opencc.h>

#include <algorithm>
#include <cmath>

// Files that can't be opened or hold no medians are skipped silently; only an entirely empty
// result sets the error text. Listing by name matters because the generator draws all its samples
// from one random sequence in glyph order, so another order would give another model.
QVector<Glyph> loadMedians(const QString &dir, QString *error)
{
    QVector<Glyph> out;
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        const QString base = name.left(name.size() - 5);
        // A glyph's code is one UTF-16 unit, so a name of any other length, or a lone surrogate,
        // can't be represented and is passed over.
        if (base.size() != 1 || base.at(0).isSurrogate())
            continue;
        QFile f(dir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Malformed JSON gives an empty object here, hence empty medians, and the file is skipped
        // by the test below.
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        const QJsonArray medians = o.value(QStringLiteral("medians")).toArray();
        if (medians.isEmpty())
            continue;
        Glyph g;
        g.code = base.at(0).unicode();
        for (const QJsonValue &s : medians) {
            QVector<QPointF> stroke;
            for (const QJsonValue &p : s.toArray()) {
                // 900 becomes 0 and -124 becomes 1024, so the flipped box runs from 0 to 1024, as
                // synthesise expects.
                const QJsonArray xy = p.toArray();
                // The data's y grows upward from a base line 124 units
                // above the box's bottom.
                stroke.append(QPointF(xy.at(0).toDouble(), 900.0 - xy.at(1).toDouble()));
            }
            if (!stroke.isEmpty())
                g.strokes.append(stroke);
        }
        if (!g.strokes.isEmpty())
            out.append(g);
    }
    if (out.isEmpty() && error)
        *error = QStringLiteral("no character data in %1").arg(dir);
    return out;
}

namespace {

// Outline text: strokes separated by '|'; a stroke is a list of points
// "x,y" and arcs "a(cx,cy,rx,ry,from,to)" (degrees, 0 right, 90 down), in a
// box of 10 units (descenders to 13).
Glyph parseOutline(const QString &text)
{
    Glyph g;
    // The arc alternative consumes its whole bracket, so the numbers inside it aren't read again
    // as points. Whatever lies between matches, such as spaces, is ignored.
    const QRegularExpression item(QStringLiteral("a\\(([^)]*)\\)|(-?[0-9.]+),(-?[0-9.]+)"));
    for (const QString &part : text.split(QLatin1Char('|'))) {
        QVector<QPointF> stroke;
        auto it = item.globalMatch(part);
        while (it.hasNext()) {
            const auto m = it.next();
            if (!m.captured(1).isEmpty()) {
                // An arc must carry six numbers, as v[5] is read directly.
                const QStringList v = m.captured(1).split(QLatin1Char(','));
                const double cx = v[0].toDouble(), cy = v[1].toDouble(), rx = v[2].toDouble(),
                             ry = v[3].toDouble(), a0 = v[4].toDouble(), a1 = v[5].toDouble();
                // One step per 15 degrees, but at least 4: from -90 to 90 gives 12 steps and 13
                // points. When the end angle is below the start, the arc is walked the other way
                // round, which is how the table sets the drawing direction.
                const int steps = std::max(4, int(std::abs(a1 - a0) / 15));
                for (int i = 0; i <= steps; ++i) {
                    const double a = (a0 + (a1 - a0) * i / steps) * M_PI / 180.0;
                    stroke.append(QPointF(cx + rx * std::cos(a), cy + ry * std::sin(a)));
                }
            } else {
                stroke.append(QPointF(m.captured(2).toDouble(), m.captured(3).toDouble()));
            }
        }
        // Maps the 10-unit box into the medians' box: x 0 to 10 becomes 112 to 912, centred on
        // 512, and y 0 to 10 becomes 40 to 700. A descender at 13 lands on 898, still inside.
        for (QPointF &p : stroke)
            p = QPointF(p.x() * 80 + 112, p.y() * 66 + 40);
        if (!stroke.isEmpty())
            g.strokes.append(stroke);
    }
    return g;
}

// One row yields as many Outline entries as it has variants, all with the same code and mask.
struct OutlineText
{
    const char *chars;   // one code per variant list
    // 0x10 for digits, 0x20 for letters, 0x40 for symbols. The generator tests 0x70 to tell these
    // from Chinese characters, and for them takes a template's stroke count from the samples
    // instead of the glyph.
    int mask;
    const char *variants; // variants separated by ';'
};

// Variants differ in stroke count, stroke order or drawing direction: the two for O have the same
// shape but run opposite ways. The generator makes each variant a class with its own templates, so
// a new way of writing a character needs a new variant, not a change to an existing one.
const OutlineText outlineTexts[] = {
    // Capitals.
    {"A", 0x20, "0,10 5,0 10,10 | 2.5,5.5 7.5,5.5; 5,0 0,10 | 5,0 10,10 | 2.5,5.5 7.5,5.5"},
    {"B", 0x20, "1,0 1,10 | 1,0 a(1,2.5,6,2.5,-90,90) a(1,7.5,7,2.5,-90,90); 1,10 1,0 a(1,2.5,6,2.5,-90,90) a(1,7.5,7,2.5,-90,90)"},
    {"C", 0x20, "a(5.5,5,4.5,5,-45,-315)"},
    {"D", 0x20, "1,0 1,10 | 1,0 a(1,5,8,5,-90,90); 1,10 1,0 a(1,5,8,5,-90,90)"},
    {"E", 0x20, "9,0 1,0 1,10 9,10 | 1,5 8,5; 1,0 1,10 | 1,0 9,0 | 1,5 8,5 | 1,10 9,10"},
    {"F", 0x20, "9,0 1,0 1,10 | 1,5 8,5; 1,0 1,10 | 1,0 9,0 | 1,5 8,5"},
    {"G", 0x20, "a(5.5,5,4.5,5,-45,-360) 6,5; a(5.5,5,4.5,5,-45,-360) | 10,5 6,5"},
    {"H", 0x20, "1,0 1,10 | 9,0 9,10 | 1,5 9,5; 1,0 1,10 | 1,5 9,5 | 9,0 9,10"},
    {"I", 0x20, "5,0 5,10; 2,0 8,0 | 5,0 5,10 | 2,10 8,10"},
    {"J", 0x20, "7,0 7,7 a(4.5,7,2.5,3,0,180); 4,0 10,0 | 7,0 7,7 a(4.5,7,2.5,3,0,180)"},
    {"K", 0x20, "1,0 1,10 | 9,0 1,5.5 9,10; 1,0 1,10 | 9,0 1,5.5 | 3.5,4 9,10"},
    {"L", 0x20, "1,0 1,10 9,10; 1,0 1,10 | 1,10 9,10"},
    {"M", 0x20, "0,10 1,0 5,8 9,0 10,10; 1,0 0,10 | 1,0 5,8 9,0 10,10; 1,0 0,10 | 1,0 5,8 | 5,8 9,0 | 9,0 10,10"},
    {"N", 0x20, "1,10 1,0 9,10 9,0; 1,0 1,10 | 1,0 9,10 9,0; 1,0 1,10 | 1,0 9,10 | 9,10 9,0"},
    {"O", 0x20, "a(5,5,4.5,5,-90,-450); a(5,5,4.5,5,-90,270)"},
    {"P", 0x20, "1,10 1,0 a(1,2.75,7,2.75,-90,90); 1,0 1,10 | 1,0 a(1,2.75,7,2.75,-90,90)"},
    {"Q", 0x20, "a(5,5,4.5,5,-90,-450) | 6,7 10,10"},
    {"R", 0x20, "1,10 1,0 a(1,2.75,7,2.75,-90,90) 9,10; 1,0 1,10 | 1,0 a(1,2.75,7,2.75,-90,90) 9,10"},
    {"S", 0x20, "a(5,2.5,4,2.5,-20,-270) a(5,7.5,4,2.5,-90,160)"},
    {"T", 0x20, "0,0 10,0 | 5,0 5,10"},
    {"U", 0x20, "1,0 1,6 a(5,6,4,4,180,0) 9,0; 1,0 1,6 a(5,6,4,4,180,0) 9,0 9,10"},
    {"V", 0x20, "0,0 5,10 10,0; 0,0 5,10 | 5,10 10,0"},
    {"W", 0x20, "0,0 2.5,10 5,3 7.5,10 10,0"},
    {"X", 0x20, "0,0 10,10 | 10,0 0,10"},
    {"Y", 0x20, "0,0 5,5 | 10,0 5,5 5,10; 0,0 5,5 10,0 | 5,5 5,10; 0,0 5,5 | 10,0 5,5 | 5,5 5,10"},
    {"Z", 0x20, "0,0 10,0 0,10 10,10; 0,0 10,0 0,10 10,10 | 2,5 8,5"},
    // Small letters.
    {"a", 0x20, "a(5,7,3.5,3,0,-360) | 8.5,4 8.5,10; a(5,7,3.5,3,-10,-360) 8.5,4 8.5,10"},
    {"b", 0x20, "1.5,0 1.5,10 | a(5,7,3.5,3,180,-180); 1.5,0 1.5,10 1.5,7 a(5,7,3.5,3,180,-180)"},
    {"c", 0x20, "a(5,7,3.5,3,-40,-320)"},
    {"d", 0x20, "a(5,7,3.5,3,0,-360) | 8.5,0 8.5,10; a(5,7,3.5,3,-10,-360) 8.5,0 8.5,10"},
    {"e", 0x20, "1.5,7 8.5,7 a(5,7,3.5,3,0,-320)"},
    {"f", 0x20, "a(7,2,2,2,-20,-180) 5,10 | 3,4.5 8,4.5"},
    {"g", 0x20, "a(5,6.5,3.5,2.5,0,-360) | 8.5,4 8.5,11 a(5,11,3.5,2,0,150); a(5,6.5,3.5,2.5,-10,-360) 8.5,4 8.5,11 a(5,11,3.5,2,0,150)"},
    {"h", 0x20, "1.5,0 1.5,10 | 1.5,6 4,4 7,4 8.5,6 8.5,10; 1.5,0 1.5,10 1.5,6 4,4 7,4 8.5,6 8.5,10"},
    {"i", 0x20, "5,4 5,10 | 5,1.4 5.2,1.8"},
    {"j", 0x20, "6,4 6,11 a(4,11,2,2,0,160) | 6,1.4 6.2,1.8"},
    {"k", 0x20, "1.5,0 1.5,10 | 8,4 1.5,7.5 8,10; 1.5,0 1.5,10 | 8,4 1.5,7.5 | 3.5,6.5 8,10"},
    {"l", 0x20, "5,0 5,10; 4,0 4,9 a(5.5,9,1.5,1,180,0)"},
    {"m", 0x20, "1,4 1,10 | 1,5.5 2.5,4 4,4 5,5.5 5,10 | 5,5.5 6.5,4 8,4 9,5.5 9,10; 1,4 1,10 1,5.5 2.5,4 4,4 5,5.5 5,10 5,5.5 6.5,4 8,4 9,5.5 9,10"},
    {"n", 0x20, "1.5,4 1.5,10 | 1.5,6 4,4 7,4 8.5,6 8.5,10; 1.5,4 1.5,10 1.5,6 4,4 7,4 8.5,6 8.5,10"},
    {"o", 0x20, "a(5,7,3.5,3,-90,-450)"},
    {"p", 0x20, "1.5,4 1.5,13 | 1.5,5 a(5,7,3.5,3,-150,150); 1.5,4 1.5,13 1.5,5 a(5,7,3.5,3,-150,150)"},
    {"q", 0x20, "a(5,7,3.5,3,0,-360) | 8.5,4 8.5,13; a(5,7,3.5,3,-10,-360) 8.5,4 8.5,13"},
    {"r", 0x20, "2,4 2,10 | 2,6.5 4,4.5 8,4.5; 2,4 2,10 2,6.5 4,4.5 8,4.5"},
    {"s", 0x20, "a(5,5.5,3,1.5,-20,-270) a(5,8.5,3,1.5,-90,160)"},
    {"t", 0x20, "4,1 4,9 a(6,9,2,1,180,0) | 1.5,4 8,4; 1.5,4 8,4 | 4,1 4,9 a(6,9,2,1,180,0)"},
    {"u", 0x20, "1.5,4 1.5,7.5 a(5,7.5,3.5,2.5,180,0) | 8.5,4 8.5,10; 1.5,4 1.5,7.5 a(5,7.5,3.5,2.5,180,0) 8.5,4 8.5,10"},
    {"v", 0x20, "1,4 5,10 9,4"},
    {"w", 0x20, "0,4 2.5,10 5,5 7.5,10 10,4"},
    {"x", 0x20, "1,4 9,10 | 9,4 1,10"},
    {"y", 0x20, "1,4 5,10 | 9,4 3,13; 1,4 1,8 a(4.5,8,3.5,2,180,0) | 8,4 8,11 a(5,11,3,2,0,160)"},
    {"z", 0x20, "1,4 9,4 1,10 9,10"},
    // Digits.
    {"0", 0x10, "a(5,5,4,5,-90,-450); a(5,5,4,5,-90,270)"},
    {"1", 0x10, "5,0 5,10; 3,2 5,0 5,10; 3,2 5,0 5,10 | 3,10 7,10"},
    {"2", 0x10, "a(5,3,4,3,-160,30) 1,10 9,10"},
    {"3", 0x10, "a(5,2.5,4,2.5,-160,90) a(5,7.5,4,2.5,-90,160)"},
    {"4", 0x10, "6,0 0,7 10,7 | 7,3 7,10; 1,0 1,6 9,6 | 7,0 7,10"},
    {"5", 0x10, "8,0 2,0 2,4.5 a(5,7,4,3,-130,150); 2,0 2,4.5 a(5,7,4,3,-130,150) | 2,0 8,0"},
    {"6", 0x10, "8,0 3,4 a(5,7,4,3,-150,210)"},
    {"7", 0x10, "0,0 10,0 4,10; 0,0 10,0 4,10 | 3,5 8,5"},
    {"8", 0x10, "a(5,2.5,3.5,2.5,90,-270) a(5,7.5,4,2.5,-90,270)"},
    {"9", 0x10, "a(5,3,4,3,0,-360) 9,10; a(5,3,4,3,0,-360) | 9,3 9,10"},
    // Symbols.
    {"?", 0x40, "a(5,3,3.5,3,-160,60) 5,7 | 5,9.4 5.2,9.8"},
    {"!", 0x40, "5,0 5,7 | 5,9.4 5.2,9.8"},
    {"+", 0x40, "1,5 9,5 | 5,1 5,9; 5,1 5,9 | 1,5 9,5"},
    {"=", 0x40, "1,3.5 9,3.5 | 1,6.5 9,6.5"},
    {"-", 0x40, "1,5 9,5"},
    {"/", 0x40, "8,0 2,10"},
    {"(", 0x40, "a(9,5,5,6,-120,-240)"},
    {")", 0x40, "a(1,5,5,6,-60,60)"},
    {"#", 0x40, "3.5,0 2.5,10 | 7.5,0 6.5,10 | 0,3.5 10,3.5 | 0,6.5 10,6.5; 0,3.5 10,3.5 | 0,6.5 10,6.5 | 3.5,0 2.5,10 | 7.5,0 6.5,10"},
    {"@", 0x40, "a(5.5,5.5,2,2,0,-360) 7.5,7.5 a(5.5,5.5,4.5,4.5,40,-300)"},
    {"*", 0x40, "5,1 5,9 | 1,3 9,7 | 9,3 1,7"},
    {":", 0x40, "5,3 5.2,3.4 | 5,8 5.2,8.4"},
    {"%", 0x40, "9,0 1,10 | a(2.5,2,1.5,1.5,0,-360) | a(7.5,8,1.5,1.5,0,-360); a(2.5,2,1.5,1.5,0,-360) | 9,0 1,10 | a(7.5,8,1.5,1.5,0,-360)"},
    {",", 0x40, "5.5,8 5,10 4,11.5"},
};

} // namespace

QVector<Outline> outlines()
{
    QVector<Outline> out;
    for (const OutlineText &t : outlineTexts) {
        // Only the first UTF-16 unit of chars is used.
        const ushort code = QString::fromUtf8(t.chars).at(0).unicode();
        for (const QString &v : QString::fromUtf8(t.variants).split(QLatin1Char(';'))) {
            Outline o;
            o.code = code;
            o.mask = t.mask;
            o.glyph = parseOutline(v);
            o.glyph.code = code;
            out.append(o);
        }
    }
    return out;
}

// On failure the simplified list is returned empty, which is what the caller tests before it uses
// the error text.
Ranking rankCharacters(const QString &essayFile, const QString &openccDir, QString *error)
{
    Ranking r;
    QFile f(essayFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(essayFile);
        return r;
    }
    const QByteArray t2s = (openccDir + QStringLiteral("/t2s.json")).toUtf8();
    const QByteArray s2t = (openccDir + QStringLiteral("/s2t.json")).toUtf8();
    opencc_t toS = opencc_open(t2s.constData());
    opencc_t toT = opencc_open(s2t.constData());
    // opencc_open signals failure with -1, not with null.
    if (toS == reinterpret_cast<opencc_t>(-1) || toT == reinterpret_cast<opencc_t>(-1)) {
        if (error)
            *error = QStringLiteral("cannot open the OpenCC configurations in %1").arg(openccDir);
        return r;
    }
    auto convert = [](opencc_t od, const QString &in) {
        const QByteArray u = in.toUtf8();
        char *out = opencc_convert_utf8(od, u.constData(), size_t(u.size()));
        // A failed conversion hands back its input, so each character then simply stands for
        // itself and the line numbers still match.
        if (!out)
            return in;
        const QString s = QString::fromUtf8(out);
        opencc_convert_utf8_free(out);
        return s;
    };
    // Character use: the weights of the words that hold it.
    QHash<ushort, double> use;
    QString text;
    while (!f.atEnd()) {
        // A line is a word, a tab and its weight. Lines without a second column are skipped, and a
        // weight that isn't a number counts as 0.
        const QList<QByteArray> cols = f.readLine().trimmed().split('\t');
        if (cols.size() < 2)
            continue;
        const QString word = QString::fromUtf8(cols[0]);
        const double w = cols[1].toDouble();
        // The weight is added per occurrence, so a word that holds a character twice counts twice
        // for it. Units below 0x3400, such as Latin letters and common punctuation, are left out.
        for (QChar c : word)
            if (c.unicode() >= 0x3400 && !c.isSurrogate())
                use[c.unicode()] += w;
    }
    // Converted in one text: every character on its own line.
    QVector<ushort> chars = use.keys().toVector();
    // The line number is the only link from a converted character back to its source, and the line
    // breaks keep OpenCC from matching neighbours as a phrase.
    for (ushort c : chars) {
        text += QChar(c);
        text += QLatin1Char('\n');
    }
    const QStringList simple = convert(toS, text).split(QLatin1Char('\n'));
    QHash<ushort, double> simplifiedUse;
    for (int i = 0; i < chars.size() && i < simple.size(); ++i) {
        const QString s = simple.at(i);
        // A result that isn't exactly one unit can't serve as a code, so the original character is
        // kept.
        const ushort sc = s.size() == 1 ? s.at(0).unicode() : chars.at(i);
        // Forms that share a simplified character pool their use: 后 with 50 and 後 with 100 give 后
        // 150.
        simplifiedUse[sc] += use.value(chars.at(i));
    }
    r.simplified = simplifiedUse.keys().toVector();
    // Most used first; equal use falls back to the lower code, so ties don't depend on the hash's
    // order.
    std::sort(r.simplified.begin(), r.simplified.end(), [&](ushort a, ushort b) {
        const double ua = simplifiedUse.value(a), ub = simplifiedUse.value(b);
        return ua != ub ? ua > ub : a < b;
    });
    QString stext;
    for (ushort c : r.simplified) {
        stext += QChar(c);
        stext += QLatin1Char('\n');
    }
    // Same line-by-line pairing in the other direction. Only characters whose traditional form
    // differs are entered, so a lookup that finds nothing means there is no separate form.
    const QStringList trad = convert(toT, stext).split(QLatin1Char('\n'));
    for (int i = 0; i < r.simplified.size() && i < trad.size(); ++i)
        if (trad.at(i).size() == 1 && trad.at(i).at(0).unicode() != r.simplified.at(i))
            r.traditional.insert(r.simplified.at(i), trad.at(i).at(0).unicode());
    opencc_close(toS);
    opencc_close(toT);
    return r;
}

// Needs at least one report, and an out that already starts with its stroke count. The first and
// last reports are kept whatever their distance, so a stroke of one report is written as two equal
// points.
void appendCanvasStroke(const QVector<QPoint> &reports, QVector<WORD> &out)
{
    QVector<QPoint> kept{reports.first()};
    for (int i = 1; i + 1 < reports.size(); ++i) {
        // Measured from the last kept point, not the previous report, so slow movement adds up: x
        // of 0, 3, 6, 12 keeps 0, 6 and 12.
        const QPoint d = reports.at(i) - kept.last();
        if (std::abs(d.x()) >= 5 || std::abs(d.y()) >= 5)
            kept.append(reports.at(i));
    }
    kept.append(reports.last());
    out.append(WORD(kept.size()));
    for (const QPoint &p : kept) {
        out.append(WORD(p.x()));
        out.append(WORD(p.y()));
    }
    // Word 0 counts the strokes; each stroke is its point count followed by x, y pairs.
    ++out[0];
}

// Works in stages: draw the distortion of the whole glyph, bend each stroke in box units and place
// it, swap or join strokes, then sample pen points. Each random draw shifts the ones after it, and
// a chance of 0 skips its draw, so adding, removing or reordering draws changes all later samples
// of the same generator.
QVector<WORD> synthesise(const Glyph &g, std::mt19937 &rng, const Distortion &d)
{
    std::normal_distribution<double> n01(0.0, 1.0);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    const double height = d.heightMin + (d.heightMax - d.heightMin) * u01(rng);
    const double k = height / 1024.0;
    // The exponential keeps the ratio positive, and multiplying one side while dividing the other
    // leaves the area unchanged: 1.1 makes the glyph 10% wider and about 9% lower.
    const double ratio = std::exp(d.aspect * n01(rng));
    const double sx = k * ratio, sy = k / ratio;
    const double rot = d.rotate * n01(rng);
    const double shear = d.slant * n01(rng);
    const double cr = std::cos(rot), sr = std::sin(rot);
    // Box centre to canvas centre, a little off.
    const double cx = 190 + 15 * n01(rng), cy = 125 + 10 * n01(rng);
    // Slants, then scales, then rotates about the box centre, so the point (512, 512) lands
    // exactly on (cx, cy).
    auto place = [&](QPointF p) {
        const double x = (p.x() - 512) + shear * (p.y() - 512);
        const double y = p.y() - 512;
        const double X = sx * x, Y = sy * y;
        return QPointF(cx + cr * X - sr * Y, cy + sr * X + cr * Y);
    };

    // One wavelength of 300 to 700 box units for the whole glyph; the phase is drawn per stroke.
    const double wobbleF = 2 * M_PI / (300 + 400 * u01(rng));
    QVector<QVector<QPointF>> paths;
    for (const QVector<QPointF> &median : g.strokes) {
        // Drawn through its corners: the points where the direction turns
        // by more than 35 degrees.
        QVector<QPointF> stroke = median;
        if (d.cornerChance > 0 && stroke.size() > 2 && u01(rng) < d.cornerChance) {
            QVector<QPointF> kept{stroke.first()};
            for (int i = 1; i + 1 < stroke.size(); ++i) {
                // The signed angle comes from the cross and dot products. With a = (100, 0), a
                // next step of (0, 50) turns 90 degrees and is a corner, while (100, 50) turns
                // about 27 and is dropped. Points within 30 units of the last kept one are dropped
                // too, whatever their turn.
                const QPointF a = stroke.at(i) - kept.last(), b = stroke.at(i + 1) - stroke.at(i);
                const double turn = std::atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y());
                if (std::fabs(turn) > 35 * M_PI / 180 && std::hypot(a.x(), a.y()) > 30)
                    kept.append(stroke.at(i));
            }
            kept.append(stroke.last());
            // Levelling applies only to strokes already reduced to corners.
            if (d.levelChance > 0 && u01(rng) < d.levelChance) {
                // Goes front to back, so each step is measured from a point that may itself have
                // moved. 0.27 is about the tangent of 15 degrees: a step of (100, 20) becomes
                // level, (100, 30) stays sloped.
                for (int i = 1; i < kept.size(); ++i) {
                    const QPointF step = kept.at(i) - kept.at(i - 1);
                    if (std::fabs(step.y()) < 0.27 * std::fabs(step.x()))
                        kept[i].setY(kept.at(i - 1).y());
                    else if (std::fabs(step.x()) < 0.27 * std::fabs(step.y()))
                        kept[i].setX(kept.at(i - 1).x());
                }
            }
            stroke = kept;
        }
        // The stroke's own shift, length and shape change, in box units.
        const QPointF shift(d.strokeShift * n01(rng), d.strokeShift * n01(rng));
        QPointF centre;
        // The mean of the points that are left, used as the fixed point for scaling. Both shape
        // sources drop empty strokes, so the division has a count of at least 1.
        for (const QPointF &p : stroke)
            centre += p;
        centre /= stroke.size();
        const double grow = 1 + d.strokeLength * n01(rng);
        const double a11 = 1 + d.affine * n01(rng), a12 = d.affine * n01(rng);
        const double a21 = d.affine * n01(rng), a22 = 1 + d.affine * n01(rng);
        const double phase = 2 * M_PI * u01(rng);
        const double kx = d.strokeScale > 0 ? std::exp(d.strokeScale * n01(rng)) : 1.0;
        const double ky = d.strokeScale > 0 ? std::exp(d.strokeScale * n01(rng)) : 1.0;
        QVector<QPointF> path;
        double along = 0;
        for (int i = 0; i < stroke.size(); ++i) {
            QPointF q = stroke.at(i) - centre;
            q = QPointF(kx * q.x(), ky * q.y());
            q = QPointF(a11 * q.x() + a12 * q.y(), a21 * q.x() + a22 * q.y()) * grow;
            // Length is taken on the stroke before scaling, so the wobble's wavelength doesn't
            // stretch with it.
            if (i > 0)
                along += std::hypot(stroke.at(i).x() - stroke.at(i - 1).x(), stroke.at(i).y() - stroke.at(i - 1).y());
            const double wob = d.wobble * std::sin(wobbleF * along + phase);
            q += centre + shift + QPointF(wob, -wob * 0.7);
            path.append(place(q));
        }
        paths.append(path);
    }
    // The upper bound is size - 2 because i + 1 must exist as well.
    if (d.swapChance > 0 && paths.size() > 1 && u01(rng) < d.swapChance) {
        const int i = std::uniform_int_distribution<int>(0, paths.size() - 2)(rng);
        std::swap(paths[i], paths[i + 1]);
    }
    // Runs after the swap, so it may join strokes that have just changed places. The sampling
    // below runs a straight line between the two parts, as a pen that wasn't lifted would, and the
    // sample has one stroke fewer than the glyph.
    if (d.joinChance > 0 && paths.size() > 1 && u01(rng) < d.joinChance) {
        const int i = std::uniform_int_distribution<int>(0, paths.size() - 2)(rng);
        paths[i] += paths[i + 1];
        paths.remove(i + 1);
    }

    QVector<WORD> out{0};
    for (QVector<QPointF> path : paths) {
        // Pen points along the path at varying spacing, with noise.
        QVector<QPoint> pts;
        // A lone point is doubled, giving the loop below one segment of zero length.
        if (path.size() == 1)
            path.append(path.first());
        double carry = 0;
        const double spacing = d.spacingMin + (d.spacingMax - d.spacingMin) * u01(rng);
        auto addPoint = [&](QPointF p) {
            const QPoint ip(qRound(p.x() + d.jitter * n01(rng)), qRound(p.y() + d.jitter * n01(rng)));
            // Clamped after the noise, so points stay within 0 to 379 and 0 to 249 even when the
            // glyph is shifted past the edge.
            pts.append(QPoint(qBound(0, ip.x(), 379), qBound(0, ip.y(), 249)));
        };
        addPoint(path.first());
        for (int i = 1; i < path.size(); ++i) {
            const QPointF a = path.at(i - 1), b = path.at(i);
            const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
            // carry is the distance already covered since the last pen point, so spacing runs on
            // across corners. With spacing 10 and even steps, a segment of 25 gets points at 10
            // and 20 and carries 5, and the next segment's first point comes 5 in.
            double t = spacing - carry;
            while (t < len) {
                addPoint(a + (b - a) * (t / len));
                // Steps vary between 0.7 and 1.3 times the spacing, like uneven pen speed.
                t += spacing * (0.7 + 0.6 * u01(rng));
            }
            carry = len - (t - spacing);
            // A step longer than the spacing can overshoot the segment's end by more than one
            // spacing, which would make carry negative; the next segment then starts afresh.
            if (carry < 0)
                carry = 0;
        }
        // The path's end is always reported, since the spacing rarely falls on it.
        addPoint(path.last());
        appendCanvasStroke(pts, out);
    }
    // The closing 0 is not included in the stroke count in word 0.
    out.append(0);
    return out;
}
