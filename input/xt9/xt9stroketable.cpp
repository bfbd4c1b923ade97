/*
 * Finds characters by the beginning of their stroke sequence and answers questions about single
 * characters, all from one constant table. Pattern searches walk the whole table through match(),
 * while the script, weight and count queries each build a hash on their first call and keep it for
 * the life of the process.
 */
#include "input/xt9/xt9stroketable.h"

#include <QHash>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace {

// 0 when the entry does not begin with pattern, 1 when it does, 2 when the
// pattern is its whole sequence.
int match(const char *strokes, const char *pattern)
{
    // "16" against "1234" gives 1 and "1264" gives 2; "12345" gives 0, because the sequence ends
    // before the pattern does.
    for (; *pattern; ++pattern, ++strokes) {
        if (!*strokes)
            return 0;
        if (*pattern != '6' && *pattern != *strokes)
            return 0;
    }
    return *strokes ? 1 : 2;
}

} // namespace

int xt9StrokeScriptOf(quint16 character)
{
    static const QHash<quint16, quint8> scripts = [] {
        QHash<quint16, quint8> h;
        h.reserve(xt9StrokeTableSize);
        // insert() replaces, so the last entry of a character with several decides its script.
        for (int i = 0; i < xt9StrokeTableSize; ++i)
            h.insert(xt9StrokeTable[i].character, xt9StrokeTable[i].script);
        return h;
    }();
    return scripts.value(character, XT9StrokeShared);
}

quint32 xt9StrokeWeightOf(quint16 character)
{
    static const QHash<quint16, quint32> weights = [] {
        QHash<quint16, quint32> h;
        h.reserve(xt9StrokeTableSize);
        for (int i = 0; i < xt9StrokeTableSize; ++i) {
            // A new key starts at 0, so the first weight always gets in and later ones only raise
            // it.
            quint32 &w = h[xt9StrokeTable[i].character];
            w = qMax(w, xt9StrokeTable[i].weight);
        }
        return h;
    }();
    return weights.value(character, 0);
}

int xt9StrokeCountOf(quint16 character)
{
    static const QHash<quint16, int> counts = [] {
        QHash<quint16, int> h;
        h.reserve(xt9StrokeTableSize);
        for (int i = 0; i < xt9StrokeTableSize; ++i)
            if (!h.contains(xt9StrokeTable[i].character))
                h.insert(xt9StrokeTable[i].character, int(std::strlen(xt9StrokeTable[i].strokes)));
        return h;
    }();
    return counts.value(character, 0);
}

int xt9StrokeMatchCount(const char *pattern, int limit)
{
    if (!pattern || !*pattern)
        return 0;
    int n = 0;
    // Counts entries, not characters: one with two matching sequences counts twice. The walk stops
    // as soon as limit is reached.
    for (int i = 0; i < xt9StrokeTableSize && n < limit; ++i) {
        if (match(xt9StrokeTable[i].strokes, pattern))
            ++n;
    }
    return n;
}

int xt9StrokeLookup(const char *pattern, quint16 *out, int max, bool traditional)
{
    if (!pattern || !*pattern || max <= 0)
        return 0;
    struct Hit
    {
        int whole;
        int script;   // 1 the wanted script's forms and shared ones, 0 the other script's
        quint32 weight;
        quint16 character;
    };
    QVector<Hit> hits;
    // Maps a character to its place in hits, so that it is offered once however many of its
    // sequences match.
    QHash<quint16, int> seen;
    for (int i = 0; i < xt9StrokeTableSize; ++i) {
        const XT9StrokeEntry &e = xt9StrokeTable[i];
        const int m = match(e.strokes, pattern);
        if (!m)
            continue;
        const int other = traditional ? XT9StrokeSimplified : XT9StrokeTraditional;
        const Hit hit = {m == 2 ? 1 : 0, e.script == other ? 0 : 1, e.weight, e.character};
        const auto it = seen.constFind(e.character);
        if (it == seen.constEnd()) {
            seen.insert(e.character, hits.size());
            // A later entry replaces the stored one only if it is a whole match and that one was
            // not.
            hits.append(hit);
        } else if (hit.whole > hits[*it].whole) {
            hits[*it] = hit;
        }
    }
    const auto better = [](const Hit &a, const Hit &b) {
        if (a.whole != b.whole)
            return a.whole > b.whole;
        if (a.script != b.script)
            return a.script > b.script;
        if (a.weight != b.weight)
            return a.weight > b.weight;
        // The code settles ties, which keeps the order fixed although partial_sort is not stable.
        return a.character < b.character;
    };
    // Only the first n hits are put in order, and out needs room for max characters.
    const int n = std::min(max, int(hits.size()));
    std::partial_sort(hits.begin(), hits.begin() + n, hits.end(), better);
    for (int i = 0; i < n; ++i)
        out[i] = hits.at(i).character;
    return n;
}
