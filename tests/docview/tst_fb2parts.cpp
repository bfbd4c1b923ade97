// Cutting a large FB2 book into parts: every part a book of its own with
// the head, the pictures it shows and its share of the text; books the
// cutter does not understand stay whole.
#include "docview/fb2/fb2parts.h"
#include "docview/mupdf/mupdfcore.h"
#include "fb2fixtures.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Fb2Fixtures;

namespace {

// What a reader sees of a book: headings with their section depth, the
// paragraphs in order, the pictures shown and the pictures carried.
struct Reading
{
    bool ok = false;
    QStringList headings;       // "depth:title"
    QStringList paragraphs;
    QSet<QString> shown;        // ids the text points at
    QSet<QString> carried;      // binary ids
    int descriptions = 0;
    int covers = 0;
    QString bookTitle;
};

Reading read(const QByteArray &xml)
{
    Reading r;
    QXmlStreamReader reader(xml);
    int depth = -1;
    bool inBody = false;
    bool inTitle = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringRef name = reader.name();
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                if (a.name() == QLatin1String("href") && a.value().startsWith(QLatin1Char('#')))
                    r.shown.insert(a.value().mid(1).toString());
            }
            if (name == QLatin1String("description")) {
                ++r.descriptions;
            } else if (name == QLatin1String("coverpage")) {
                ++r.covers;
            } else if (name == QLatin1String("book-title")) {
                r.bookTitle = reader.readElementText();
            } else if (name == QLatin1String("binary")) {
                r.carried.insert(reader.attributes().value(QLatin1String("id")).toString());
            } else if (name == QLatin1String("body")) {
                inBody = true;
                depth = -1;
            } else if (inBody && name == QLatin1String("section")) {
                ++depth;
            } else if (inBody && name == QLatin1String("title")) {
                inTitle = true;
            } else if (inBody && name == QLatin1String("p")) {
                const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
                if (inTitle)
                    r.headings << QStringLiteral("%1:%2").arg(depth).arg(text);
                else
                    r.paragraphs << text;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringRef name = reader.name();
            if (name == QLatin1String("body"))
                inBody = false;
            else if (inBody && name == QLatin1String("section"))
                --depth;
            else if (name == QLatin1String("title"))
                inTitle = false;
        }
    }
    r.ok = !reader.hasError();
    return r;
}

QString chapterText(int chapter, int paragraph)
{
    return QStringLiteral("Paragraph %1.%2 of a chapter made only of sections, long enough to weigh.").arg(chapter).arg(paragraph);
}

// One top-level section of 36 sections (the middle one with 12 of its
// own), each about 4 KB.
Book nestedBook()
{
    Book b;
    b.title = QStringLiteral("Nested");
    b.authors = QStringList{QStringLiteral("Deep Writer")};
    Section whole;
    whole.title = QStringLiteral("The Whole Story");
    whole.paragraphs << QStringLiteral("An opening paragraph of the whole story.");
    for (int c = 1; c <= 36; ++c) {
        Section s;
        s.title = QStringLiteral("Section %1").arg(c);
        for (int p = 1; p <= 50; ++p)
            s.paragraphs << chapterText(c, p);
        if (c == 18) {
            for (int k = 1; k <= 12; ++k) {
                Section inner;
                inner.title = QStringLiteral("Inner %1").arg(k);
                for (int p = 1; p <= 40; ++p)
                    inner.paragraphs << chapterText(100 + k, p);
                inner.image = k == 7;
                s.children.push_back(inner);
            }
        }
        whole.children.push_back(s);
    }
    b.sections.push_back(whole);
    Section after;
    after.title = QStringLiteral("Afterword");
    after.paragraphs << QStringLiteral("The end.");
    b.sections.push_back(after);
    b.notes << QStringLiteral("A note.");
    return b;
}

QByteArray replaced(QByteArray xml, const QByteArray &from, const QByteArray &to)
{
    return xml.replace(from, to);
}

} // namespace

class TestFb2Parts : public QObject
{
    Q_OBJECT

private slots:
    void cut_data();
    void cut();
    void staysWhole_data();
    void staysWhole();
    void tooDeep_data();
    void tooDeep();
    void deepPartsWeighTheirWrappers();
};

void TestFb2Parts::cut_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("partSize");
    QTest::addColumn<int>("minParts");

    const QByteArray large = write(largeBook());
    QTest::newRow("large book") << large << int(Fb2Parts::DefaultPartSize) << 3;
    QTest::newRow("large book, small parts") << large << 32 * 1024 << 15;
    QTest::newRow("sections within one section") << write(nestedBook()) << 24 * 1024 << 5;
    QByteArray prefixed = replaced(replaced(write(nestedBook()), "<section", "<fb:section"), "</section", "</fb:section");
    prefixed.replace("xmlns:l=", "xmlns:fb=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=");
    QTest::newRow("prefixed names") << prefixed << 24 * 1024 << 5;
    // Markup in comments and character data is no markup.
    QByteArray hidden = large;
    hidden.replace("<p>Paragraph 7.7 ", "<!-- </section><section> --><p><![CDATA[</section>]]>Paragraph 7.7 ");
    hidden.replace("<p>Paragraph 30.9 ", "<?fixture <section>?><p>Paragraph 30.9 ");
    QTest::newRow("markup in comments and CDATA") << hidden << 64 * 1024 << 10;
    QByteArray single = large;
    single.replace("<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version='1.0' encoding='utf-8'?>\n<!DOCTYPE FictionBook>");
    QTest::newRow("doctype and single quotes") << single << int(Fb2Parts::DefaultPartSize) << 3;
    // Each part opens the sections its text lies in again.
    QTest::newRow("sections nested 900 deep") << nestedSections(900, 120) << 32 * 1024 << 4;
}

void TestFb2Parts::cut()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, partSize);
    QFETCH(int, minParts);
    const Reading book = read(xml);
    QVERIFY(book.ok);
    const QVector<Fb2Parts::Part> parts = Fb2Parts::split(xml, partSize);
    QVERIFY2(parts.size() >= minParts, qPrintable(QString::number(parts.size())));

    QStringList headings, paragraphs;
    QSet<QString> shown;
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray part = parts[i].build(xml);
        const Reading r = read(part);
        QVERIFY2(r.ok, qPrintable(QStringLiteral("part %1").arg(i)));
        // Each part is a book with the head; the cover only in the first.
        QCOMPARE(r.descriptions, 1);
        QCOMPARE(r.bookTitle, book.bookTitle);
        QCOMPARE(r.covers, i == 0 ? book.covers : 0);
        // It carries exactly the pictures it shows.
        QCOMPARE(r.carried, r.shown);
        QVERIFY(parts[i].weight > 0);
        QVERIFY2(part.size() < partSize * 2 + 4096 || i == parts.size() - 1, qPrintable(QString::number(part.size())));
        headings += r.headings;
        paragraphs += r.paragraphs;
        shown += r.shown;
    }
    // Together the parts hold the book's text once, in order, at the same
    // section depths.
    QCOMPARE(headings, book.headings);
    QCOMPARE(paragraphs, book.paragraphs);
    QCOMPARE(shown, book.shown);
}

void TestFb2Parts::staysWhole_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("partSize");

    const QByteArray large = write(largeBook());
    const int size = 32 * 1024;
    QTest::newRow("small book") << write(sample()) << size;
    QTest::newRow("parts larger than any book") << large << (1 << 30);
    QTest::newRow("text at the root") << replaced(large, "</body>\n<body name", "</body>\nloose words\n<body name") << size;
    QTest::newRow("unknown root element") << replaced(large, "</body>\n<body name", "</body>\n<extra/>\n<body name") << size;
    QTest::newRow("description after a body") << replaced(large, "</body>\n<body name", "</body>\n<description/>\n<body name") << size;
    QTest::newRow("unclosed element") << replaced(large, "</FictionBook>", "") << size;
    QTest::newRow("wrong end tag") << replaced(large, "<p>Paragraph 9.9 tells", "<p>Paragraph 9.9 <emphasis>tells</p>") << size;
    QTest::newRow("second root") << large + "<FictionBook/>\n" << size;
    QTest::newRow("unclosed comment") << replaced(large, "<p>Paragraph 9.9 ", "<!-- <p>Paragraph 9.9 ") << size;
    QTest::newRow("no sections") << replaced(replaced(large, "<section>", "<cite>"), "</section>", "</cite>") << size;
    QTest::newRow("not a FictionBook") << replaced(replaced(large, "<FictionBook ", "<Book "), "</FictionBook>", "</Book>") << size;
    QString text = QString::fromUtf8(large);
    QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QTest::newRow("UTF-16") << QByteArray("\xff\xfe") + utf16 << size;
    QTest::newRow("empty") << QByteArray() << size;
}

void TestFb2Parts::staysWhole()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, partSize);
    const QVector<Fb2Parts::Part> parts = Fb2Parts::split(xml, partSize);
    if (xml.isEmpty()) {
        QVERIFY(parts.isEmpty());
        return;
    }
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts[0].build(xml), xml);
}

// A book nested deeper than MuPDF lays out is refused (no parts), also
// when its depth would take a runaway amount of memory to cut.
void TestFb2Parts::tooDeep_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("parts");
    QTest::newRow("within the bound") << mk_max_markup_depth - 10 << 2;
    QTest::newRow("just over the bound") << mk_max_markup_depth << 0;
    QTest::newRow("100000 sections") << 100000 << 0;
}

void TestFb2Parts::tooDeep()
{
    QFETCH(int, depth);
    QFETCH(int, parts);
    const QByteArray xml = nestedSections(depth, 40);
    const QVector<Fb2Parts::Part> cut = Fb2Parts::split(xml, 16 * 1024);
    if (parts == 0)
        QVERIFY(cut.isEmpty());
    else
        QVERIFY2(cut.size() >= parts, qPrintable(QString::number(cut.size())));
}

// Each part opens the sections its text lies in again: deep in nested
// sections a part holds at least as many bytes of its own as those tags
// take, so all the parts together stay near the book's size (cut into
// parts of 1 KB, a book nested 900 deep was laid out nine times over).
void TestFb2Parts::deepPartsWeighTheirWrappers()
{
    const QByteArray xml = nestedSections(900, 40);
    const QVector<Fb2Parts::Part> parts = Fb2Parts::split(xml, 1024);
    QVERIFY(parts.size() >= 2);
    qint64 built = 0;
    for (const Fb2Parts::Part &part : parts)
        built += part.build(xml).size();
    QVERIFY2(built <= 3 * qint64(xml.size()), qPrintable(QStringLiteral("%1 of %2").arg(built).arg(xml.size())));
}

QTEST_MAIN(TestFb2Parts)
#include "tst_fb2parts.moc"
