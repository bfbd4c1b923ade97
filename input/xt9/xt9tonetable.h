#ifndef XT9TONETABLE_H
#define XT9TONETABLE_H

#include <QByteArray>

// The toned readings of the characters: each a Pinyin syllable as the
// decoder spells it followed by its tone digit ("guo2"; "5" the neutral
// tone) and the reading's share of the character's use in percent (1 to
// 100) and how much the character is used in that reading (a count of
// its uses in a body of text: larger, more used; 0 when it was not seen).
// Generated at build time, sorted by character and reading; a character
// may have several readings. Readings nobody uses are left out.
struct XT9ToneEntry
{
    quint16 character;
    const char *reading;
    quint8 share;
    quint32 use;
};

extern const XT9ToneEntry xt9ToneTable[];
extern const int xt9ToneTableSize;

// Whether the character is read as the syllable in the tone (1 to 5).
bool xt9HasReading(quint16 character, const QByteArray &syllable, int tone);

// The share in percent of the character's use read as the syllable in the
// tone; 0 when it is not read so.
int xt9ReadingShare(quint16 character, const QByteArray &syllable, int tone);

// How much the character is used read as the syllable in the tone (the
// table's count); 0 when it is not read so or was not seen so.
quint32 xt9ReadingUse(quint16 character, const QByteArray &syllable, int tone);

#endif
