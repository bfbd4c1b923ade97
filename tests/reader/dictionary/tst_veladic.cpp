// The look-up the reading screen uses: strategies, hits of several
// dictionaries, the no-result texts of each language.
#include "reader/dictionary/stardict.h"
#include "reader/dictionary/veladic.h"
#include "dicttestsupport.h"
#include "testroot.h"
#include "device/vela.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

#include <clocale>

using namespace StarDictFixtures;

// Qt Test runs the slots in the order declared, so nothingInstalled() comes after the look-ups and
// can put a second, empty root in place while m_root still exists.
class TestVelaDic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookup_data();
    void lookup();
    void nothingInstalled();

private:
    TestRoot m_root;
};

void TestVelaDic::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Words are taken as UTF-8 whatever the locale says.
    std::setlocale(LC_ALL, "C");
    // The path comes from DictShelf itself, so the test writes to the folder the shelf calls home.
    const QString home = QString::fromStdString(DictShelf::homeFolder());
    const QString res = m_root.host("/usr/local/astrel/res");
    // "hello" is also in the English dictionary below; the row with two dictionaries expects this
    // meaning first.
    QVERIFY(!write(home + "/.stardict/dic", "home",
                   meaningDictionary("Home", {{"hello", "hi there"}, {"mundo", "world (pt)"}}))
                 .isEmpty());
    QVERIFY(!write(res + "/english", "english",
                   meaningDictionary("English", {{"hello", "greeting"},
                                                 {"help", "aid"},
                                                 {"world", "planet"},
                                                 {"word", "unit of language"},
                                                 {"walk", "move on foot"},
                                                 {"monde", "world (fr)"},
                                                 {"zebra", "striped horse"},
                                                 {"ship", "vessel"},
                                                 {"\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd", "yellowish"}}))
                 .isEmpty());
    // With sametypesequence "tm" an entry is a transcription followed by a plain meaning, with no
    // type letters in the data. The output is expected to put the first part in square brackets on
    // its own line.
    Dictionary phonetic = meaningDictionary("Phonetic", {{"cat", text("k\xc3\xa6t") + "a small animal"}});
    phonetic.sametypesequence = "tm";
    QVERIFY(!write(res + "/phonetic", "phonetic", phonetic).isEmpty());
    QVERIFY(Vela::settings());
}

void TestVelaDic::lookup_data()
{
    QTest::addColumn<QString>("language"); // empty: the key is missing
    QTest::addColumn<QString>("word");
    // A hit starts with a newline. When the key differs from the word by more than case, a line
    // with "-->" and the key comes before the meaning.
    QTest::addColumn<QString>("output");
    const QString en("en");
    QTest::newRow("one dictionary") << en << "help" << "\naid";
    QTest::newRow("two dictionaries in load order") << en << "hello" << "\nhi there\ngreeting";
    QTest::newRow("capitals") << en << "HELP" << "\naid";
    // In lower case the two words are two substitutions apart: t to s, and s to p.
    QTest::newRow("near word: its key above") << en << "This" << "\n-->ship\nvessel";
    QTest::newRow("suffix rule") << en << "walked" << "\n-->walk\nmove on foot";
    QTest::newRow("transcription and meaning") << en << "cat" << QString::fromUtf8("\n[k\xc3\xa6t]\na small animal");
    // The word is the key in capitals. Its accented letters must be folded as Unicode, since the C
    // locale only knows ASCII letters.
    QTest::newRow("non-ASCII under the C locale") << en << QString::fromUtf8("\xc5\xbdLU\xc5\xa4OU\xc4\x8cK\xc3\x9d")
                                                  << "\nyellowish";
    QTest::newRow("wildcard, one word") << en << "h?lp" << "\n-->help\naid";
    // The hits come in key order, not load order: the home dictionary with "mundo" is loaded
    // first, yet "monde" leads.
    QTest::newRow("wildcard, one word in each of two") << en << "m?nd?" << "\n-->monde\nworld (fr)\n-->mundo\nworld (pt)";
    QTest::newRow("wildcard, two words of one dictionary") << en << "wor*" << "\n-->word\nunit of language\n-->world\nplanet";
    // "zebar" becomes "zebra" by exchanging the last two letters.
    QTest::newRow("fuzzy by slash") << en << "/zebar" << "\n-->zebra\nstriped horse";
    QTest::newRow("fuzzy by slash, nothing") << en << "/xqzv" << " Nothing found for \"/xqzv\"";
    QTest::newRow("misspelled: fuzzy") << en << "zebre" << "\n-->zebra\nstriped horse";
    // Both keys are one edit away: p to o gives "hello", dropping an l gives "help". "hello" is
    // printed once for each dictionary that has it.
    QTest::newRow("misspelled: two of one dictionary") << en << "hellp" << "\n-->hello\nhi there\n-->hello\ngreeting\n-->help\naid";
    QTest::newRow("empty word") << en << "" << " Nothing found for \"\"";
    // A null string makes lookup() remove the language key.
    QTest::newRow("Portuguese when no language is set") << QString() << "qqqq"
                                                        << " Nenhum resultado encontrado \"qqqq\"";
    QTest::newRow("Portuguese") << "pt" << "qqqq" << " Nenhum resultado encontrado \"qqqq\"";
    QTest::newRow("Dutch") << "nl" << "qqqq" << " Niets gevonden voor \"qqqq\"";
    QTest::newRow("another language: no prefix") << "de" << "qqqq" << "qqqq\"";
}

void TestVelaDic::lookup()
{
    QFETCH(QString, language);
    QFETCH(QString, word);
    QFETCH(QString, output);
    QSettings *settings = Vela::settings();
    // The settings outlive a row, so a row without a language must remove the key or it would
    // inherit the one before.
    if (language.isEmpty())
        settings->remove("setting/language");
    else
        settings->setValue("setting/language", language);
    VelaDic dic;
    QCOMPARE(dic.getOutput(), QString());
    dic.lookup(word);
    QCOMPARE(dic.getOutput(), output);
}

void TestVelaDic::nothingInstalled()
{
    TestRoot empty;
    // The last row of lookup() leaves "de" behind, so the language is set again.
    Vela::settings()->setValue("setting/language", "en");
    VelaDic dic;
    dic.lookup("hello");
    QCOMPARE(dic.getOutput(), QStringLiteral(" Nothing found for \"hello\""));
}

QTEST_MAIN(TestVelaDic)
#include "tst_veladic.moc"
