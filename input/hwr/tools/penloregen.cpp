// Makes the handwriting phrase database "penlore.db" from the Pinyin
// decoder's predictions:
//   penloregen <decoder dictionary> <s2tw.json> <out.db>
// The common characters are the decoder's first candidates for every
// syllable it knows; each gets the phrases the decoder predicts after it,
// and so does each two-character word among those phrases. use_count falls
// with the prediction's rank. Every row is also stored in traditional
// characters when the conversion changes it.

#include <opencc.h>
#include <pinyinime.h>

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>

namespace {

const int charactersPerSyllable = 6;
const int phrasesPerPrefix = 10;

QString fromUnits(const ime_pinyin::char16 *units, int max)
{
    QString s;
    for (int i = 0; i < max && units[i]; ++i)
        s.append(QChar(units[i]));
    return s;
}

// Accepts code units from 4E00 to 9FFF, both ends included. An empty string is refused, and so are
// surrogate halves, which lie above that range.
bool ideographs(const QString &s)
{
    for (QChar c : s) {
        if (c.unicode() < 0x4E00 || c.unicode() > 0x9FFF)
            return false;
    }
    return !s.isEmpty();
}

// Asks the decoder what follows prefix and keeps its order, which add() later turns into
// use_count. Duplicates and phrases with anything but ideographs are skipped without using up one
// of the ten places.
QVector<QString> predictions(const QString &prefix)
{
    QVector<ime_pinyin::char16> history;
    for (QChar c : prefix)
        history.append(c.unicode());
    history.append(0);
    ime_pinyin::char16(*buffer)[ime_pinyin::kMaxPredictSize + 1] = nullptr;
    const size_t n = ime_pinyin::im_get_predicts(history.constData(), buffer);
    QVector<QString> out;
    for (size_t i = 0; i < n && buffer && out.size() < phrasesPerPrefix; ++i) {
        const QString p = fromUnits(buffer[i], ime_pinyin::kMaxPredictSize);
        if (ideographs(p) && !out.contains(p))
            out.append(p);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: penloregen dict_pinyin.dat s2tw.json out.db\n");
        return 2;
    }
    // The decoder also wants a user dictionary file. A path in a fresh temporary directory keeps
    // words learned elsewhere out of the result, and the directory goes when main() returns.
    QTemporaryDir scratch;
    if (!ime_pinyin::im_open_decoder(argv[1], QFile::encodeName(scratch.filePath(QStringLiteral("user.dat"))).constData())) {
        std::fprintf(stderr, "penloregen: cannot open the decoder dictionary %s\n", argv[1]);
        return 1;
    }
    opencc_t od = opencc_open(argv[2]);
    // opencc_open() reports failure with the value -1, so a null test would miss it.
    if (od == reinterpret_cast<opencc_t>(-1)) {
        std::fprintf(stderr, "penloregen: cannot open %s\n", argv[2]);
        return 1;
    }
    // A failed conversion yields s unchanged, which add() then treats as having no traditional
    // form. The text from OpenCC is copied into t before it is freed.
    auto traditional = [od](const QString &s) {
        const QByteArray in = s.toUtf8();
        char *out = opencc_convert_utf8(od, in.constData(), size_t(in.size()));
        QString t = out ? QString::fromUtf8(out) : s;
        if (out)
            opencc_convert_utf8_free(out);
        return t;
    };

    // The common characters: the first candidates of every whole syllable.
    const char *initials[] = {"", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q",
                              "x", "zh", "ch", "sh", "r", "z", "c", "s", "y", "w"};
    const char *finals[] = {"a", "o", "e", "ai", "ei", "ao", "ou", "an", "en", "ang", "eng", "er", "ong",
                            "i", "ia", "ie", "iao", "iu", "ian", "in", "iang", "ing", "iong",
                            "u", "ua", "uo", "uai", "ui", "uan", "un", "uang", "ue", "v"};
    QVector<QString> characters;
    QSet<QString> seen;
    for (const char *i : initials) {
        for (const char *f : finals) {
            const QByteArray s = QByteArray(i) + f;
            ime_pinyin::im_reset_search();
            const size_t count = ime_pinyin::im_search(s.constData(), size_t(s.size()));
            size_t decoded = 0;
            ime_pinyin::im_get_sps_str(&decoded);
            const ime_pinyin::uint16 *starts = nullptr;
            // Goes on only when the decoder used the whole string and saw one syllable in it. A
            // string read as two, such as "bi" + "a", would yield candidates for the pair.
            if (int(decoded) != s.size() || ime_pinyin::im_get_spl_start_pos(starts) != 1)
                continue;
            ime_pinyin::char16 buffer[16];
            int taken = 0;
            for (size_t k = 0; k < count && taken < charactersPerSyllable; ++k) {
                if (!ime_pinyin::im_get_candidate(k, buffer, 15))
                    continue;
                const QString c = fromUnits(buffer, 15);
                if (c.size() != 1 || !ideographs(c))
                    continue;
                // Counted before the duplicate test: a character already found under another
                // syllable still takes one of the six places, so the loop does not reach further
                // down the list to replace it.
                ++taken;
                if (!seen.contains(c)) {
                    seen.insert(c);
                    characters.append(c);
                }
            }
        }
    }

    QFile::remove(QString::fromLocal8Bit(argv[3]));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[3]));
    if (!db.open()) {
        std::fprintf(stderr, "penloregen: cannot create %s\n", argv[3]);
        return 1;
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE cn_phrases (prefix TEXT, phrase TEXT, use_count INTEGER)"));
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO cn_phrases (prefix, phrase, use_count) VALUES (?, ?, ?)"));
    QSet<QString> rows;
    int written = 0;
    auto insert = [&](const QString &prefix, const QString &phrase, int count) {
        // The tab keeps prefix AB with phrase C apart from prefix A with phrase BC. The first row
        // for a pair wins, along with its use_count.
        const QString key = prefix + QLatin1Char('\t') + phrase;
        if (rows.contains(key))
            return;
        rows.insert(key);
        q.addBindValue(prefix);
        q.addBindValue(phrase);
        q.addBindValue(count);
        if (!q.exec()) {
            std::fprintf(stderr, "penloregen: %s\n", qPrintable(q.lastError().text()));
            return;
        }
        ++written;
    };
    // Stores the phrases for prefix and returns the words made of prefix plus a one-character
    // phrase, best first. With base 100 and ten phrases the counts run from 100 down to 91; with
    // base 50, from 50 down to 41.
    auto add = [&](const QString &prefix, int base) {
        const QVector<QString> phrases = predictions(prefix);
        QVector<QString> words;
        for (int r = 0; r < phrases.size(); ++r) {
            const int count = base - r;
            insert(prefix, phrases.at(r), count);
            const QString tp = traditional(prefix);
            const QString tf = traditional(phrases.at(r));
            if (tp != prefix)
                insert(tp, tf, count);
            if (phrases.at(r).size() == 1)
                words.append(prefix + phrases.at(r));
        }
        return words;
    };
    // Only the three best words of a character are followed, and the words that come back from
    // them are dropped, so the search ends at the second level. A character gives at most 10 + 3 ×
    // 10 = 40 rows before the traditional ones.
    for (const QString &c : qAsConst(characters)) {
        const QVector<QString> words = add(c, 100);
        for (int i = 0; i < words.size() && i < 3; ++i)
            add(words.at(i), 50);
    }
    db.commit();
    q.exec(QStringLiteral("CREATE INDEX cn_phrases_prefix ON cn_phrases (prefix)"));
    q.exec(QStringLiteral("CREATE INDEX cn_phrases_use_count ON cn_phrases (use_count)"));
    db.close();
    opencc_close(od);
    ime_pinyin::im_close_decoder();
    std::printf("penloregen: %d characters, %d rows\n", int(characters.size()), written);
    // A failed insert only leaves written lower; the exit status becomes 1 when no row at all went
    // in.
    return written > 0 ? 0 : 1;
}
