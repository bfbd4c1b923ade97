#ifndef DICTTESTSUPPORT_H
#define DICTTESTSUPPORT_H

#include "stardictfixtures.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// Entries whose data is one text section ("m" without a type sequence
// given in the dictionary: the letter is written).
inline StarDictFixtures::Entry plainEntry(const QByteArray &key, const QByteArray &meaning)
{
    return {key, StarDictFixtures::typed('m', StarDictFixtures::text(meaning))};
}

// A dictionary with a type sequence "m": each entry's data is its meaning.
inline StarDictFixtures::Dictionary meaningDictionary(const QByteArray &bookname,
                                                      const QList<QPair<QByteArray, QByteArray>> &words)
{
    StarDictFixtures::Dictionary d;
    d.bookname = bookname;
    d.sametypesequence = "m";
    for (const auto &w : words)
        d.entries.append({w.first, w.second});
    return d;
}

// Keys only; each meaning is "<key> meaning".
inline StarDictFixtures::Dictionary keyDictionary(const QByteArray &bookname, const QList<QByteArray> &keys)
{
    QList<QPair<QByteArray, QByteArray>> words;
    for (const QByteArray &k : keys)
        words.append({k, k + " meaning"});
    return meaningDictionary(bookname, words);
}

#endif
