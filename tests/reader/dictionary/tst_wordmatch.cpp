// Word matching: case variants, English suffix rules, wildcard patterns,
// the fuzzy search and its edit distance.
#include "reader/dictionary/stardict.h"
#include "dicttestsupport.h"
#include "testroot.h"

#include <QFile>
#include <QtTest>

using namespace StarDictFixtures;

namespace {

// Gives the text as zero-terminated code points, the form DistanceTable takes, since distance() is
// passed no lengths. An empty string becomes a single 0.
QVector<gunichar> codePoints(const QString &s)
{
    QVector<gunichar> out;
    for (uint c : s.toUcs4())
        out.append(c);
    out.append(0);
    return out;
}

} // namespace

// The data functions name the input and the expected result of each row. Rows that need
// dictionaries build them from scratch through loadShelf(), so no key from one row can turn up in
// the next.
class TestWordMatch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after the last test; it frees the root left by the last loadShelf().
    void cleanupTestCase()
    {
        delete m_root;
        m_root = nullptr;
    }
    void distances_data();
    void distances();
    void distanceStopsAtTheLimit();
    void similarWords_data();
    void similarWords();
    void patterns_data();
    void patterns();
    void patternKeepsHundredPerBook();
    void fuzzy_data();
    void fuzzy();

private:
    // Writes the books below a fresh device root and loads them.
    void loadShelf(DictShelf *shelf, const QList<QList<QByteArray>> &books);
    // Owned here and null until the first loadShelf(), which replaces it on each call. The
    // distance tests never need it.
    TestRoot *m_root = nullptr;
};

void TestWordMatch::loadShelf(DictShelf *shelf, const QList<QList<QByteArray>> &books)
{
    // The old root goes before the new one is made, so two never exist at once. On the first call
    // this deletes null, which does nothing.
    delete m_root;
    m_root = new TestRoot;
    QVERIFY(m_root->isValid());
    const QString res = m_root->host("/usr/local/astrel/res");
    for (int i = 0; i < books.size(); ++i) {
        // One folder per book, so the walk meets them in this order.
        QVERIFY(!write(QStringLiteral("%1/%2").arg(res).arg(i), QStringLiteral("book%1").arg(i),
                       keyDictionary("Book " + QByteArray::number(i), books[i]))
                     .isEmpty());
    }
    shelf->loadAll(QFile::encodeName(res).constData());
    if (books.size() <= 1)
        QCOMPARE(shelf->count(), books.size());
}

void TestWordMatch::distances_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("t");
    // distances() checks each pair in both directions, so a row's number has to hold for s to t
    // and for t to s.
    QTest::addColumn<int>("distance");
    QTest::newRow("equal") << "word" << "word" << 0;
    QTest::newRow("exchange counts once") << "ca" << "ac" << 1;
    // Exchanging to "ac" and then putting b between the two would take 2 edits, but an exchanged
    // pair may not be edited again. That leaves 3.
    QTest::newRow("no edit of an exchanged pair") << "ca" << "abc" << 3;
    // k to s, e to i, and a g added.
    QTest::newRow("kitten") << "kitten" << "sitting" << 3;
    QTest::newRow("insertion") << "helo" << "hello" << 1;
    QTest::newRow("empty") << "" << "abc" << 3;
    QTest::newRow("both empty") << "" << "" << 0;
    QTest::newRow("substitution") << "abcd" << "abxd" << 1;
    // Two separate neighbouring pairs are exchanged, ab and cd, at 1 each.
    QTest::newRow("two exchanges") << "abcd" << "badc" << 2;
    // Four accented letters are replaced, each counting once. Compared as UTF-8 bytes they would
    // cost more, as each takes two bytes.
    QTest::newRow("non-ASCII") << QString::fromUtf8("žluťoučký") << QString::fromUtf8("zlutoucky") << 4;
    QTest::newRow("longer than the first table") << QString(60, 'a') << QString(60, 'b') << 60;
}

void TestWordMatch::distances()
{
    QFETCH(QString, s);
    QFETCH(QString, t);
    QFETCH(int, distance);
    DistanceTable table;
    const QVector<gunichar> a = codePoints(s), b = codePoints(t);
    // The limit of 1000 is far above every distance in the rows, so the early stop plays no part
    // here.
    QCOMPARE(table.distance(a.constData(), b.constData(), 1000), distance);
    // The same table is used again, so values left over from the first call must not leak into
    // this result.
    QCOMPARE(table.distance(b.constData(), a.constData(), 1000), distance);
}

void TestWordMatch::distanceStopsAtTheLimit()
{
    DistanceTable table;
    const QVector<gunichar> a = codePoints("abcdefgh"), b = codePoints("hgfedcba");
    // Below the limit the result is exact; otherwise at least the limit.
    QVERIFY(table.distance(a.constData(), b.constData(), 3) >= 3);
    const QVector<gunichar> c = codePoints("abcdefgh"), d = codePoints("abcdexgh");
    // Only e to x differs, so the result is below the limit and must be exact.
    QCOMPARE(table.distance(c.constData(), d.constData(), 3), 1);
    const QVector<gunichar> e = codePoints("ab"), f = codePoints("abcdefg");
    // Five letters are missing from the shorter word. The result expected is that difference of 5,
    // not the limit of 3.
    QCOMPARE(table.distance(e.constData(), f.constData(), 3), 5);
}

void TestWordMatch::similarWords_data()
{
    QTest::addColumn<QList<QByteArray>>("keys");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("found"); // empty: nothing
    using K = QList<QByteArray>;
    // findInBook() already accepts another spelling in capitals or small letters, before a suffix
    // is cut.
    QTest::newRow("case alone: exact search") << K{"Paris"} << QByteArray("PARIS") << QByteArray("Paris");
    QTest::newRow("1: -s") << K{"cat"} << QByteArray("cats") << QByteArray("cat");
    // Cutting only the d gives "live" and cutting -ed gives "liv". Both are keys, so the row fixes
    // that the shorter cut is tried first.
    QTest::newRow("1: lived is live") << K{"live", "liv"} << QByteArray("lived") << QByteArray("live");
    // Without -ly the word is "bigg". Both forms are keys, and the one with the doubled letter
    // reduced must win.
    QTest::newRow("2a: doubled before -ly") << K{"bigg", "big"} << QByteArray("biggly") << QByteArray("big");
    QTest::newRow("2b: -ly") << K{"quick"} << QByteArray("quickly") << QByteArray("quick");
    // Cutting -ly leaves "happi", and the i is not turned into y. The next row shows that "happi"
    // itself would be found.
    QTest::newRow("happily finds nothing") << K{"happy"} << QByteArray("happily") << QByteArray();
    QTest::newRow("happily finds happi") << K{"happi"} << QByteArray("happily") << QByteArray("happi");
    // -ing leaves "runn"; the form with a single n is preferred even though "runn" is a key too.
    QTest::newRow("3a: running") << K{"run", "runn"} << QByteArray("running") << QByteArray("run");
    // The bare stem comes before the stem with an e added, so "hope" is reached only when "hop" is
    // absent, as in the next row.
    QTest::newRow("3b: hoping finds hop") << K{"hop", "hope"} << QByteArray("hoping") << QByteArray("hop");
    QTest::newRow("3c: hoping finds hope") << K{"hope"} << QByteArray("hoping") << QByteArray("hope");
    QTest::newRow("3c in capitals") << K{"hope"} << QByteArray("HOPING") << QByteArray("hope");
    QTest::newRow("4: boxes") << K{"box"} << QByteArray("boxes") << QByteArray("box");
    QTest::newRow("4: wishes") << K{"wish"} << QByteArray("wishes") << QByteArray("wish");
    // -es is cut after endings such as x and sh, but not after m. Cutting -s alone gives "time",
    // which is not a key.
    QTest::newRow("4: not after other letters") << K{"tim"} << QByteArray("times") << QByteArray();
    QTest::newRow("5a: stopped") << K{"stop"} << QByteArray("stopped") << QByteArray("stop");
    QTest::newRow("5b: WALKED") << K{"walk"} << QByteArray("WALKED") << QByteArray("walk");
    // -ied is replaced by y; the -ies rows below work the same way.
    QTest::newRow("6: cried") << K{"cry"} << QByteArray("cried") << QByteArray("cry");
    QTest::newRow("7: flies") << K{"fly"} << QByteArray("flies") << QByteArray("fly");
    QTest::newRow("7: FLIES") << K{"fly"} << QByteArray("FLIES") << QByteArray("fly");
    QTest::newRow("8: -er") << K{"fast"} << QByteArray("faster") << QByteArray("fast");
    QTest::newRow("9: -est") << K{"fast"} << QByteArray("fastest") << QByteArray("fast");
    QTest::newRow("capital word: lower-case retry") << K{"walk"} << QByteArray("Walking") << QByteArray("walk");
    // The key is the word without its s, but a word with a non-ASCII letter gets no suffix rules.
    QTest::newRow("no suffix rules for non-ASCII") << K{"caf\xc3\xa9"} << QByteArray("caf\xc3\xa9s") << QByteArray();
    // The sharp s becomes SS in capitals, which is how the key is met. The literal is split
    // because the e would otherwise be read as another digit of the hex escape.
    QTest::newRow("case variant of a non-ASCII word") << K{"STRASSE"} << QByteArray("stra\xc3\x9f" "e") << QByteArray("STRASSE");
    QTest::newRow("nothing matches") << K{"alpha"} << QByteArray("zzz") << QByteArray();
}

void TestWordMatch::similarWords()
{
    QFETCH(QList<QByteArray>, keys);
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, found);
    DictShelf shelf;
    loadShelf(&shelf, {keys});
    // Starts at a value no key can have. The index is looked at only after a hit; for a miss the
    // test asks nothing of it.
    int index = -7;
    const bool ok = shelf.findInBook(word.constData(), &index, 0);
    QCOMPARE(ok, !found.isEmpty());
    if (ok)
        QCOMPARE(QByteArray(shelf.book(0)->key(index)), found);
}

void TestWordMatch::patterns_data()
{
    QTest::addColumn<QList<QList<QByteArray>>>("books");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QList<QByteArray>>("keys");
    using K = QList<QByteArray>;
    using B = QList<K>;
    QTest::newRow("star") << B{{"hello", "hallo", "help", "Hero"}} << QByteArray("hel*o") << K{"hello"};
    // "help" is out because ? stands for exactly one character and the pattern needs five.
    QTest::newRow("question mark") << B{{"hello", "hallo", "hullo", "help"}} << QByteArray("h?llo")
                                   << K{"hallo", "hello", "hullo"};
    // The pattern has to cover the key to its end: "hello" fits, but "hello world" ends in d.
    QTest::newRow("whole key") << B{{"hello world"}} << QByteArray("hel*o") << K{};
    // A key found in several books is returned once.
    QTest::newRow("one key from two books") << B{{"hello"}, {"hello", "hullo"}} << QByteArray("h?llo")
                                            << K{"hello", "hullo"};
    // "Hit" is left out because the h of the pattern does not match a capital H, while ? takes the
    // capital A of "hAt".
    QTest::newRow("folded order") << B{{"hAt", "Hit"}, {"hot"}} << QByteArray("h?t") << K{"hAt", "hot"};
    // ? takes a whole character: the last letter of the key is two bytes in UTF-8.
    QTest::newRow("non-ASCII letter for ?") << B{{"caf\xc3\xa9"}} << QByteArray("caf?") << K{"caf\xc3\xa9"};
    QTest::newRow("nothing") << B{{"alpha"}} << QByteArray("b*") << K{};
}

void TestWordMatch::patterns()
{
    QFETCH(QList<QList<QByteArray>>, books);
    QFETCH(QByteArray, pattern);
    QFETCH(QList<QByteArray>, keys);
    DictShelf shelf;
    loadShelf(&shelf, books);
    // The caller provides the space, 100 entries for each book, which is as many as one book may
    // contribute.
    QVector<char *> results(100 * shelf.count());
    const int count = shelf.matchPattern(pattern.constData(), results.data());
    QList<QByteArray> got;
    for (int i = 0; i < count; ++i) {
        // The list takes a copy of the text, so the string can be freed on the next line. The
        // strings returned belong to the caller.
        got.append(results[i]);
        g_free(results[i]);
    }
    QCOMPARE(got, keys);
}

void TestWordMatch::patternKeepsHundredPerBook()
{
    QList<QByteArray> keys;
    // Counting from 1000 keeps the numbers four digits long, so the order of the text is the order
    // of the numbers: key1000 to key1149.
    for (int i = 0; i < 150; ++i)
        keys.append("key" + QByteArray::number(1000 + i));
    DictShelf shelf;
    loadShelf(&shelf, {keys, {"key9999", "key1000"}});
    QVector<char *> results(100 * shelf.count());
    const int count = shelf.matchPattern("key*", results.data());
    // 100 keys from the first book and 2 from the second, less key1000, which both have. key1100
    // to key1149 fall beyond the first book's hundred.
    QCOMPARE(count, 101);
    QCOMPARE(QByteArray(results[0]), QByteArray("key1000"));
    QCOMPARE(QByteArray(results[99]), QByteArray("key1099"));
    QCOMPARE(QByteArray(results[100]), QByteArray("key9999"));
    for (int i = 0; i < count; ++i)
        g_free(results[i]);
}

void TestWordMatch::fuzzy_data()
{
    QTest::addColumn<QList<QList<QByteArray>>>("books");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QList<QByteArray>>("keys");
    // Runs parallel to keys: the distance at a position belongs to the key at that position.
    QTest::addColumn<QList<int>>("distances");
    using K = QList<QByteArray>;
    using B = QList<K>;
    using D = QList<int>;
    // All three are one edit from "helo": an l added, o to p, l to r. Equal distances come in key
    // order.
    QTest::newRow("closest first") << B{{"hello", "help", "hero", "world"}} << QByteArray("helo")
                                   << K{"hello", "help", "hero"} << D{1, 1, 1};
    // A longer key is compared by its beginning: "abcdef" starts with the word and counts 0,
    // "abcx" differs in one letter and counts 1. "aaa" sorts before the word, which so lies within
    // the book's range of keys.
    QTest::newRow("prefix counts as distance 0") << B{{"aaa", "abcdef", "abcxyz"}} << QByteArray("abcd")
                                                 << K{"abcdef", "abcxyz"} << D{0, 1};
    // "b" is one edit away, but for a word of one letter that would let in every other letter.
    QTest::newRow("one letter: distance 0 only") << B{{"a", "ab", "b"}} << QByteArray("a") << K{"a", "ab"} << D{0, 0};
    QTest::newRow("same key in two books once") << B{{"aaa", "hello"}, {"aaa", "hello"}} << QByteArray("hallo")
                                                << K{"hello"} << D{1};
    // "tesx" at distance 1 is not among the results: the four keys at distance 0 take all four
    // places.
    QTest::newRow("four at distance 0 close the search") << B{{"test", "testa", "testb", "testc", "tesx"}}
                                                         << QByteArray("test") << K{"test", "testa", "testb", "testc"}
                                                         << D{0, 0, 0, 0};
    QTest::newRow("upper case word") << B{{"hello", "help"}} << QByteArray("HELO") << K{"hello", "help"} << D{1, 1};
    QTest::newRow("outside the key range") << B{{"mmm", "mmn"}} << QByteArray("aaa") << K{} << D{};
    // The word lies between the two keys in order, but "omega" is already three edits away and
    // "alpha" further.
    QTest::newRow("too far") << B{{"alpha", "omega"}} << QByteArray("beta") << K{} << D{};
    QTest::newRow("empty word") << B{{"alpha"}} << QByteArray() << K{} << D{};
}

void TestWordMatch::fuzzy()
{
    QFETCH(QList<QList<QByteArray>>, books);
    QFETCH(QByteArray, word);
    QFETCH(QList<QByteArray>, keys);
    QFETCH(QList<int>, distances);
    DictShelf shelf;
    loadShelf(&shelf, books);
    // The size must agree with the number passed to findFuzzy().
    DictShelf::FuzzyCandidate candidates[4];
    const bool found = shelf.findFuzzy(word.constData(), candidates, 4);
    QCOMPARE(found, !keys.isEmpty());
    QList<QByteArray> gotKeys;
    QList<int> gotDistances;
    // After a hit, places that were not needed have a null key, which g_free() accepts. After a
    // miss the entries are not read or freed at all.
    for (DictShelf::FuzzyCandidate &c : candidates) {
        if (found && c.key) {
            gotKeys.append(c.key);
            gotDistances.append(c.distance);
        }
        if (found)
            g_free(c.key);
    }
    QCOMPARE(gotKeys, keys);
    QCOMPARE(gotDistances, distances);
}

QTEST_GUILESS_MAIN(TestWordMatch)
#include "tst_wordmatch.moc"
