#ifndef XT9STROKETABLE_H
#define XT9STROKETABLE_H

#include <QtGlobal>

// The characters of stroke input: each with its stroke sequence (the digits
// "1" horizontal, "2" vertical, "3" left-falling, "4" dot, "5" turning) and
// its frequency weight. Generated at build time; a character may have more
// than one sequence.
struct XT9StrokeEntry
{
    quint16 character;
    quint32 weight;
    const char *strokes;
};

extern const XT9StrokeEntry xt9StrokeTable[];
extern const int xt9StrokeTableSize;

// How many entries (up to limit) begin with pattern; "6" matches any stroke.
int xt9StrokeMatchCount(const char *pattern, int limit);

// The characters whose stroke sequence begins with pattern, at most max:
// those whose whole sequence was typed first, then by weight.
int xt9StrokeLookup(const char *pattern, quint16 *out, int max);

#endif
