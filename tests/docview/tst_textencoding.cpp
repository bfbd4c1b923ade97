// Encoding detection of plain-text files and the loading limits of the
// plain-text view, on generated fixtures.
#include "docview/text/qtextdocview.h"
#include "device/vela.h"
#include "docfixtures.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

using namespace DocFixtures;

class TestTextEncoding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void decoding_data();
    void decoding();
    void isValidUtf8_data();
    void isValidUtf8();
    void scanUtf8_data();
    void scanUtf8();
    void statisticsReadSettingsOnlyWhenNeeded();
    void choiceFromTheStart_data();
    void choiceFromTheStart();

    void viewDecodesAndDropsMark_data();
    void viewDecodesAndDropsMark();
    void sizeLimit_data();
    void sizeLimit();
    void missingFileIsAnError();
    void wholeFileCorrectsTheChoiceFromItsStart_data();
    void wholeFileCorrectsTheChoiceFromItsStart();

private:
    void setLanguages(const QString &reader, const QString &device);
    TestRoot root;
};

void TestTextEncoding::initTestCase()
{
    QVERIFY(root.isValid());
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    QVERIFY(root.writeFile(QStringLiteral("/home/settings/") + name + QStringLiteral(".ini"),
                           "[setting]\nlanguage=en\n"));
    QVERIFY(Vela::settings());
    QCOMPARE(Vela::settings()->value(QStringLiteral("setting/language")).toString(), QStringLiteral("en"));
}

void TestTextEncoding::init()
{
    setLanguages(QString(), QStringLiteral("en"));
}

// An empty value removes the key, so its default applies.
void TestTextEncoding::setLanguages(const QString &reader, const QString &device)
{
    QSettings *s = Vela::settings();
    if (reader.isEmpty())
        s->remove(QStringLiteral("reader/text-language"));
    else
        s->setValue(QStringLiteral("reader/text-language"), reader);
    if (device.isEmpty())
        s->remove(QStringLiteral("setting/language"));
    else
        s->setValue(QStringLiteral("setting/language"), device);
}

void TestTextEncoding::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reader");    // "reader/text-language", empty: default
    QTest::addColumn<QString>("device");    // "setting/language", empty: default
    QTest::addColumn<QByteArray>("codec");  // the codec the decision must choose
    QTest::addColumn<QString>("text");      // the text it must give

    const QString mixed = englishText() + traditionalChineseText();
    for (const char *name : {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
        QTest::newRow(qPrintable(QStringLiteral("BOM %1").arg(QLatin1String(name))))
            << encoded(mixed, name, true) << QString() << "en" << QByteArray(name) << mixed;
    }
    // FF FE 00 00 starts both UTF-32LE and UTF-16LE; the longer mark wins.
    QTest::newRow("UTF-32LE before UTF-16LE") << encoded(QString::fromUtf8("\0ab", 3), "UTF-32LE", true)
                                              << QString() << "en" << QByteArray("UTF-32LE")
                                              << QString::fromUtf8("\0ab", 3);
    // Four bytes are not enough for UTF-32 by its mark: the statistics see
    // one invalid pair (no double-byte encoding has it), so the detector
    // decides.
    QTest::newRow("short UTF-32 mark") << QByteArray("\x00\x00\xFE\xFF", 4) << QString() << "en"
                                       << QByteArray("UTF-32BE") << QString();
    QTest::newRow("UTF-8 without mark") << mixed.toUtf8() << QString() << "en" << QByteArray("UTF-8") << mixed;
    QTest::newRow("ASCII") << englishText().toLatin1() << QString() << "en" << QByteArray("UTF-8") << englishText();
    QTest::newRow("empty") << QByteArray() << QString() << "en" << QByteArray("UTF-8") << QString();

    // Default settings: the reader language "zh_TW" decides by statistics.
    QTest::newRow("GB2312 text, zh_TW") << encoded(simplifiedChineseText(), "GBK") << QString() << "en"
                                        << QByteArray("GBK") << simplifiedChineseText();
    QTest::newRow("GBK trails 0x80-0xA0, zh_TW") << encoded(traditionalChineseText(), "GBK") << QString() << "en"
                                                 << QByteArray("GBK") << traditionalChineseText();
    QTest::newRow("Big5, zh_TW") << encoded(traditionalChineseText(), "Big5") << QString() << "en"
                                 << QByteArray("Big5-HKSCS") << traditionalChineseText();
    QTest::newRow("Big5-HKSCS, zh_TW") << encoded(cantoneseText(), "Big5-HKSCS") << QString() << "en"
                                       << QByteArray("Big5-HKSCS") << cantoneseText();
    // The device language wins when it is a Chinese one.
    QTest::newRow("device zh_TW over reader en") << encoded(simplifiedChineseText(), "GBK") << "en" << "zh_TW"
                                                 << QByteArray("GBK") << simplifiedChineseText();

    // ICU decides for every other language, zh_CN included: it names GBK
    // text GB18030 and Big5 text Big5, which the statistics never choose.
    QTest::newRow("GBK, device zh_CN") << encoded(simplifiedChineseText(), "GBK") << QString() << "zh_CN"
                                       << QByteArray("GB18030") << simplifiedChineseText();
    QTest::newRow("GBK, reader en") << encoded(traditionalChineseText(), "GBK") << "en" << "en"
                                    << QByteArray("GB18030") << traditionalChineseText();
    QTest::newRow("Big5, reader zh_CN") << encoded(traditionalChineseText(), "Big5") << "zh_CN" << ""
                                        << QByteArray("Big5") << traditionalChineseText();
    // Latin-1 letters before spaces and stops are pairs no double-byte
    // encoding has: under zh_TW it is not taken for Big5 either.
    QTest::newRow("Latin-1, zh_TW") << encoded(latin1Text(), "ISO-8859-1") << QString() << "en"
                                    << QByteArray("ISO-8859-1") << latin1Text();
    QTest::newRow("Latin-1, reader en") << encoded(latin1Text(), "ISO-8859-1") << "en" << "en"
                                        << QByteArray("ISO-8859-1") << latin1Text();

    // Undecidable: UTF-8 with replacement characters.
    QByteArray lone = encoded(simplifiedChineseText(), "GBK") + char(0xB0);
    QTest::newRow("lone lead byte at end") << lone << QString() << "en" << QByteArray("UTF-8")
                                           << QString::fromUtf8(lone);
    QByteArray mostlyAscii = englishText().toLatin1().repeated(4);
    mostlyAscii[10] = char(0xE9);
    mostlyAscii[200] = char(0xE8);
    // The ASCII share's boundary, in byte pairs GB2312 would take under zh_TW.
    const QByteArray pair("\xB0\xA1");
    QTest::newRow("exactly 98 percent ASCII") << QByteArray(98, 'a') + pair << QString() << "en"
                                              << QByteArray("UTF-8") << QString::fromUtf8(QByteArray(98, 'a') + pair);
    QTest::newRow("just below 98 percent ASCII") << QByteArray(97, 'a') + pair << QString() << "en"
                                                 << QByteArray("GBK")
                                                 << QString(97, QLatin1Char('a')) + QTextCodec::codecForName("GBK")->toUnicode(pair);
    QTest::newRow("98 percent ASCII") << mostlyAscii << QString() << "en" << QByteArray("UTF-8")
                                      << QString::fromUtf8(mostlyAscii);
}

void TestTextEncoding::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reader);
    QFETCH(QString, device);
    QFETCH(QByteArray, codec);
    QFETCH(QString, text);
    setLanguages(reader, device);

    QTextCodec *chosen = QTextDocView::codecForBytes(bytes);
    QVERIFY(chosen);
    QCOMPARE(chosen->name(), codec);
    // The mark stays in the bytes; the view drops it after decoding.
    QString decoded = chosen->toUnicode(bytes);
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    QCOMPARE(decoded, text);
}

void TestTextEncoding::isValidUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ascii") << QByteArray("plain") << true;
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
    QTest::newRow("overlong passes") << QByteArray("\xC0\x80", 2) << true;
    QTest::newRow("surrogate passes") << QByteArray("\xED\xA0\x80") << true;
    QTest::newRow("above U+10FFFF passes") << QByteArray("\xF4\x90\x80\x80") << true;
    QTest::newRow("stray continuation") << QByteArray("a\x80z") << false;
    QTest::newRow("F8 lead") << QByteArray("\xF8\x88\x80\x80\x80") << false;
    QTest::newRow("cut at end") << QByteArray("ab\xE4\xB8") << false;
    QTest::newRow("bad continuation") << QByteArray("\xE4\x41\x80") << false;
}

void TestTextEncoding::isValidUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(QTextDocView::isValidUtf8(bytes), valid);
}

// The strict scan answers the decoded length before decoding: for every
// input it accepts, the decoder must give exactly that many units.
void TestTextEncoding::scanUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("marks");

    QTest::newRow("empty") << QByteArray() << true << false;
    QTest::newRow("ascii run") << QByteArray("a plain line of text\n") << true << false;
    QTest::newRow("two bytes") << QByteArray("caf\xC3\xA9") << true << false;
    QTest::newRow("three bytes") << QByteArray("\xE4\xB8\xAD\xE6\x96\x87") << true << false;
    QTest::newRow("four bytes") << QByteArray("x\xF0\x9F\x98\x80y") << true << false;
    QTest::newRow("non-character") << QByteArray("\xEF\xBF\xBE") << true << false;
    QTest::newRow("combining acute") << QByteArray("e\xCC\x81") << true << true;
    QTest::newRow("Thai vowel mark") << QByteArray("\xE0\xB8\x81\xE0\xB8\xB4") << true << true;
    QTest::newRow("mark outside the BMP") << QByteArray("\xF0\x9D\x85\xA7") << true << false;
    QTest::newRow("overlong two") << QByteArray("\xC0\x80", 2) << false << false;
    QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << false << false;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << false;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << false;
    QTest::newRow("stray continuation") << QByteArray("a\x80z") << false << false;
    QTest::newRow("cut at end") << QByteArray("ab\xE4\xB8") << false << false;
}

void TestTextEncoding::scanUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(bool, marks);
    int length = -1;
    bool hasMarks = !marks;
    QCOMPARE(QTextDocView::scanUtf8(bytes, &length, &hasMarks), valid);
    if (!valid)
        return;
    QCOMPARE(length, QString::fromUtf8(bytes).size());
    QCOMPARE(hasMarks, marks);
}

// Mostly ASCII decides before any setting is read: even a reader language
// that would send GBK text to ICU does not matter then.
void TestTextEncoding::statisticsReadSettingsOnlyWhenNeeded()
{
    setLanguages(QStringLiteral("en"), QStringLiteral("en"));
    QByteArray bytes = englishText().toLatin1().repeated(10);
    bytes[5] = char(0xB0);
    bytes[6] = char(0xA1);
    QCOMPARE(QTextDocView::detectCodec(bytes), nullptr);
    QCOMPARE(QTextDocView::detectCodec(QByteArray()), nullptr);
}

// The start of a longer file may end inside a character or a byte pair:
// the choice is made as if it ended before it.
void TestTextEncoding::choiceFromTheStart_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("codec");

    const QByteArray chinese = encoded(simplifiedChineseText(), "UTF-8");
    const QByteArray gbk = encoded(simplifiedChineseText(), "GBK");
    QByteArray gbkOnly = gbk;
    gbkOnly.replace('\n', "\xA1\xA3");   // no ASCII byte at all
    QByteArray utf8Only = chinese;
    utf8Only.replace('\n', "\xE3\x80\x82");
    QTest::newRow("UTF-8 cut inside a character") << chinese.left(chinese.size() - 2) << QByteArray("UTF-8");
    QTest::newRow("UTF-8 without ASCII, cut inside a character")
        << utf8Only.repeated(3).left(utf8Only.size() * 3 - 1) << QByteArray("UTF-8");
    QTest::newRow("GBK cut after a lead byte") << gbk.left(gbk.size() - 2) << QByteArray("GBK");
    QTest::newRow("GBK without ASCII, cut after a lead byte")
        << gbkOnly.repeated(3).left(gbkOnly.size() * 3 - 1) << QByteArray("GBK");
    QTest::newRow("UTF-16LE mark") << encoded(englishText(), "UTF-16LE", true).left(101) << QByteArray("UTF-16LE");
    QTest::newRow("UTF-32BE mark") << encoded(englishText(), "UTF-32BE", true).left(101) << QByteArray("UTF-32BE");
    QTest::newRow("ASCII") << englishText().toLatin1() << QByteArray("UTF-8");
}

void TestTextEncoding::choiceFromTheStart()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, codec);
    QCOMPARE(QTextDocView::codecForStart(start)->name(), codec);
}

void TestTextEncoding::viewDecodesAndDropsMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTF-16LE mark") << encoded(traditionalChineseText(), "UTF-16LE", true) << traditionalChineseText();
    QTest::newRow("UTF-8 mark") << encoded(englishText(), "UTF-8", true) << englishText();
    QTest::newRow("Big5") << encoded(traditionalChineseText(), "Big5") << traditionalChineseText();
    QTest::newRow("empty") << QByteArray() << QString();

    // UTF-8 is decoded piece by piece as the view needs it; the text must
    // come out as one decode of the whole file did (a leading mark dropped).
    const auto whole = [](const QByteArray &bytes) {
        QString text = QString::fromUtf8(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    };
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray mixed = QByteArray("plain caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 e\xCC\x81\n");
    const QList<QByteArray> rows[] = {
        {"two marks", bom + bom + "ab"},
        {"three marks", bom + bom + bom + "ab"},
        {"mark after text", "ab" + bom + "c"},
        {"large mixed text", mixed.repeated(20000)},
        {"large, characters across piece ends", QByteArray("ab") + QByteArray("\xE4\xB8\xAD").repeated(300000)},
        {"large, marks inside", (QByteArray(4095, 'a') + bom).repeated(200)},
        {"large, mark at a quarter mebibyte", QByteArray(256 * 1024, 'a') + bom + "b"},
        {"overlong form, decoded whole", "a\xC0\xAFz"},
        {"surrogate, decoded whole", "a\xED\xA0\x80z"},
    };
    for (const QList<QByteArray> &row : rows)
        QTest::newRow(row.at(0).constData()) << row.at(1) << whole(row.at(1));
}

void TestTextEncoding::viewDecodesAndDropsMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = root.host(QStringLiteral("/books/sample.txt"));
    QVERIFY(writeFile(path, bytes));
    QTextDocView view;
    QSignalSpy states(&view, &QDocView::stateChanged);
    view.setUrl(QUrl::fromLocalFile(path));
    QCOMPARE(view.text(), text);
    QTRY_COMPARE(states.count(), 2);
    QCOMPARE(states.at(0).at(0).toInt(), 1);
    QCOMPARE(states.at(1).at(0).toInt(), 2);
}

void TestTextEncoding::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("state");
    QTest::newRow("at the limit") << qint64(QTextDocView::MaxFileSize) << 2;
    QTest::newRow("one byte over") << qint64(QTextDocView::MaxFileSize) + 1 << 3;
}

void TestTextEncoding::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(int, state);
    QByteArray bytes = longText(size);
    bytes.truncate(int(size));
    const QString path = root.host(QStringLiteral("/books/large.txt"));
    QVERIFY(writeFile(path, bytes));
    bytes.clear();

    QTextDocView view;   // not shown: no layout is needed to load
    QSignalSpy states(&view, &QDocView::stateChanged);
    view.setUrl(QUrl::fromLocalFile(path));
    QTRY_COMPARE(states.count(), 2);
    QCOMPARE(states.at(0).at(0).toInt(), 1);
    QCOMPARE(states.at(1).at(0).toInt(), state);
    QCOMPARE(view.text().size(), state == 2 ? int(size) : 0);
    QFile::remove(path);
}

void TestTextEncoding::missingFileIsAnError()
{
    QTextDocView view;
    QSignalSpy states(&view, &QDocView::stateChanged);
    view.setUrl(QUrl::fromLocalFile(root.host(QStringLiteral("/books/none.txt"))));
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.at(1).at(0).toInt(), 3);
    QTest::qWait(10);
    QCOMPARE(states.count(), 2);   // no "loaded" follows a failure
}

// A long file is first judged by its start; once all of it is read, the
// choice over all of its bytes decodes it, as a choice over the whole file
// made before the first page did.
void TestTextEncoding::wholeFileCorrectsTheChoiceFromItsStart_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("startCodec");
    QTest::addColumn<QByteArray>("codec");

    const QByteArray ascii = englishText().toLatin1().repeated(500);
    const QByteArray utf8 = encoded(simplifiedChineseText(), "UTF-8").repeated(500);
    const QByteArray gbk = encoded(simplifiedChineseText(), "GBK").repeated(1000);
    const QByteArray big5 = encoded(traditionalChineseText(), "Big5").repeated(1000);
    QTest::newRow("ASCII start, GBK after") << ascii + gbk << QByteArray("UTF-8") << QByteArray("GBK");
    // The whole has pairs no double-byte encoding has (UTF-8 trails before
    // ASCII): not Big5; the detector names the Chinese of its GBK half.
    QTest::newRow("UTF-8 start, GBK after") << utf8 + gbk << QByteArray("UTF-8") << QByteArray("GB18030");
    QTest::newRow("GB2312 start, Big5 after") << gbk + big5 << QByteArray("GBK") << QByteArray("Big5-HKSCS");
    QTest::newRow("UTF-8 all through") << utf8 + utf8 << QByteArray("UTF-8") << QByteArray("UTF-8");
}

void TestTextEncoding::wholeFileCorrectsTheChoiceFromItsStart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, startCodec);
    QFETCH(QByteArray, codec);
    QCOMPARE(QTextDocView::codecForStart(bytes.left(64 * 1024))->name(), startCodec);
    QTextCodec *whole = QTextDocView::codecForBytes(bytes);
    QCOMPARE(whole->name(), codec);
    const QString text = whole->toUnicode(bytes);
    const QString path = root.host(QStringLiteral("/books/start.txt"));
    QVERIFY(writeFile(path, bytes));

    QTextDocView view;
    view.resize(600, 800);
    view.show();
    view.setUrl(QUrl::fromLocalFile(path));
    const QString first = view.pageText(-1, -1);
    QVERIFY(!first.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLayoutRunning(), 60000);
    QCOMPARE(view.text(), text);
    QCOMPARE(view.lineStarts().last(), text.size());
    QVERIFY(text.startsWith(view.pageText(-1, -1)));

    // Not shown, nothing is laid out: asking for the text reads it all.
    QTextDocView hidden;
    hidden.setUrl(QUrl::fromLocalFile(path));
    QCOMPARE(hidden.text(), text);
}

QTEST_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"
