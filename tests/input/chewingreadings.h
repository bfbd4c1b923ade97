#ifndef CHEWINGREADINGS_H
#define CHEWINGREADINGS_H

// An independent reading list for the Zhuyin tests: the single characters
// of Debian's libchewing data, by toned Zhuyin syllable, in the order of
// their use in that reading (the most used first).
//
// The data is a tree of 8-byte nodes: a 16-bit syllable code, then two
// 24-bit numbers (all little-endian). Node 0 is the root; a node's numbers
// are the first and one past the last of its children. A child with code 0
// is a phrase of the syllables on its path: its first number is the offset
// of the phrase's NUL-ended UTF-8 text in the dictionary file. A syllable
// code is initial * 512 + medial * 128 + final * 8 + tone, the tone 0 for
// the first and 1 for the neutral one.

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

struct ChewingReadings
{
    // Toned syllable ("ㄋㄧˇ", the first tone as a space) -> characters.
    QHash<QString, QVector<QChar>> characters;
    // Every phrase of two characters or more with the syllables it is read
    // in, one a character.
    struct Phrase
    {
        QString text;
        QStringList syllables;
    };
    QVector<Phrase> phrases;

    bool load(const QString &folder = QStringLiteral("/usr/share/libchewing"))
    {
        QFile treeFile(folder + QStringLiteral("/index_tree.dat"));
        QFile dictFile(folder + QStringLiteral("/dictionary.dat"));
        if (!treeFile.open(QIODevice::ReadOnly) || !dictFile.open(QIODevice::ReadOnly))
            return false;
        const QByteArray tree = treeFile.readAll();
        const QByteArray dict = dictFile.readAll();
        const int nodes = tree.size() / 8;
        if (nodes < 2)
            return false;
        const auto u8 = [&](int at) { return uint(uchar(tree.at(at))); };
        const auto code = [&](int n) { return u8(n * 8) | u8(n * 8 + 1) << 8; };
        const auto first = [&](int n) { return int(u8(n * 8 + 2) | u8(n * 8 + 3) << 8 | u8(n * 8 + 4) << 16); };
        const auto last = [&](int n) { return int(u8(n * 8 + 5) | u8(n * 8 + 6) << 8 | u8(n * 8 + 7) << 16); };
        // Depth first from the root's children, with the syllables above.
        struct Step
        {
            int node;
            QStringList path;
        };
        QVector<Step> todo;
        for (int s = qMin(last(0), nodes) - 1; s >= first(0); --s)
            todo.append(Step{s, QStringList()});
        while (!todo.isEmpty()) {
            const Step step = todo.takeLast();
            const QString syllable = spell(code(step.node));
            if (syllable.isEmpty() || step.path.size() > 16)
                continue;
            const QStringList path = step.path + QStringList{syllable};
            const int end = qMin(last(step.node), nodes);
            for (int c = first(step.node); c < end; ++c) {
                if (code(c) != 0) {
                    if (c > step.node)
                        todo.append(Step{c, path});
                    continue;
                }
                const int at = first(c);
                const int stop = at >= 0 && at < dict.size() ? dict.indexOf('\0', at) : -1;
                if (stop < 0)
                    continue;
                const QString text = QString::fromUtf8(dict.constData() + at, stop - at);
                if (text.size() != path.size())
                    continue;
                if (text.size() == 1)
                    characters[syllable].append(text.at(0));
                else
                    phrases.append(Phrase{text, path});
            }
        }
        return !characters.isEmpty();
    }

    static QString spell(uint code)
    {
        static const char16_t initials[] = u"ㄅㄆㄇㄈㄉㄊㄋㄌㄍㄎㄏㄐㄑㄒㄓㄔㄕㄖㄗㄘㄙ";
        static const char16_t medials[] = u"ㄧㄨㄩ";
        static const char16_t finals[] = u"ㄚㄛㄜㄝㄞㄟㄠㄡㄢㄣㄤㄥㄦ";
        static const char16_t tones[] = u" ˙ˊˇˋ";
        const uint i = code >> 9, m = (code >> 7) & 3, f = (code >> 3) & 15, t = code & 7;
        if (i > 21 || f > 13 || t > 4 || (i == 0 && m == 0 && f == 0))
            return QString();
        QString s;
        if (i)
            s.append(QChar(initials[i - 1]));
        if (m)
            s.append(QChar(medials[m - 1]));
        if (f)
            s.append(QChar(finals[f - 1]));
        s.append(QChar(tones[t]));
        return s;
    }
};

#endif
