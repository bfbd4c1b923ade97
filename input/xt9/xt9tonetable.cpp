/*
 * Looks up how a character is used in one toned reading, with entryOf() finding the table entry
 * for the three queries.
 */
#include "input/xt9/xt9tonetable.h"

#include <QByteArray>

#include <algorithm>

namespace {

// The table's entry of the character read as the syllable in the tone, or
// none.
const XT9ToneEntry *entryOf(quint16 character, const QByteArray &syllable, int tone)
{
    // "guo" and tone 2 make "guo2", so the tone must be a single digit.
    const QByteArray wanted = syllable + char('0' + tone);
    const XT9ToneEntry *end = xt9ToneTable + xt9ToneTableSize;
    // Lands on the character's first entry, which relies on the table being sorted by character;
    // the loop then tries each of its readings.
    const XT9ToneEntry *it = std::lower_bound(xt9ToneTable, end, character,
                                              [](const XT9ToneEntry &e, quint16 c) { return e.character < c; });
    for (; it != end && it->character == character; ++it) {
        if (wanted == it->reading)
            return it;
    }
    return nullptr;
}

} // namespace

int xt9ReadingShare(quint16 character, const QByteArray &syllable, int tone)
{
    const XT9ToneEntry *e = entryOf(character, syllable, tone);
    return e ? e->share : 0;
}

quint32 xt9ReadingUse(quint16 character, const QByteArray &syllable, int tone)
{
    const XT9ToneEntry *e = entryOf(character, syllable, tone);
    return e ? e->use : 0;
}

bool xt9HasReading(quint16 character, const QByteArray &syllable, int tone)
{
    // Listed shares are at least 1, so 0 can only mean no entry.
    return xt9ReadingShare(character, syllable, tone) > 0;
}
