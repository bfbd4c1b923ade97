#ifndef XT9STROKETABLE_H
#define XT9STROKETABLE_H

#include <QtGlobal>

// The characters of stroke input: each with its stroke sequence (the digits
// "1" horizontal, "2" vertical, "3" left-falling, "4" dot, "5" turning) and
// its frequency weight. Generated at build time; a character may have more
// than one sequence.
enum XT9StrokeScript {
    XT9StrokeShared = 0,        // written so in both scripts
    XT9StrokeSimplified = 1,    // a simplified form only
    XT9StrokeTraditional = 2,   // a traditional form only
};

struct XT9StrokeEntry
{
    quint16 character;
    quint32 weight;
    quint8 script;   // XT9StrokeScript
    const char *strokes;
};

extern const XT9StrokeEntry xt9StrokeTable[];
extern const int xt9StrokeTableSize;

// The script mark (XT9StrokeScript) of a character; shared for a character
// the table does not hold.
int xt9StrokeScriptOf(quint16 character);

// How much a character is used: the highest weight of its entries, 0 for
// a character the table does not hold.
quint32 xt9StrokeWeightOf(quint16 character);
// How many strokes a character is written with (its first entry's
// sequence), 0 for a character the table does not hold.
int xt9StrokeCountOf(quint16 character);

// How many entries (up to limit) begin with pattern; "6" matches any stroke.
int xt9StrokeMatchCount(const char *pattern, int limit);

// The characters whose stroke sequence begins with pattern, at most max:
// those whose whole sequence was typed first; then the forms of the
// wanted script (simplified and shared forms before traditional-only ones,
// or with traditional set traditional and shared forms before
// simplified-only ones); then by weight.
int xt9StrokeLookup(const char *pattern, quint16 *out, int max, bool traditional = false);

#endif
