// The program's INI reader and writer: the same text as Qt's INI format both
// ways, and a blob value of a type the program does not store (or whose
// sizes do not fit its bytes) kept as text instead of decoded, without
// costing any other value.
#include "device/vela.h"
#include "device/velahelper.h"
#include "device/velaini.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QMetaType>
#include <QRect>
#include <QSettings>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, reinterpret_cast<uchar *>(b.data()));
    return b;
}

// A blob value as it may stand in a file: every byte escaped.
QByteArray escaped(const QByteArray &bytes)
{
    QByteArray out;
    for (const char c : bytes)
        out += "\\x" + QByteArray::number(uchar(c), 16);
    return out;
}

// Every type number QVariant knows, and one past the last of each range.
QList<int> everyType()
{
    QList<int> types;
    for (int t = QMetaType::UnknownType; t <= QMetaType::LastCoreType + 1; ++t)
        types << t;
    for (int t = QMetaType::FirstGuiType; t <= QMetaType::LastGuiType + 1; ++t)
        types << t;
    for (int t = QMetaType::FirstWidgetsType; t <= QMetaType::LastWidgetsType + 1; ++t)
        types << t;
    types << QMetaType::User << 0x7fffffff << -1;
    return types;
}

QString typeRow(int t)
{
    const char *name = QMetaType::typeName(t);
    return QStringLiteral("%1 %2").arg(t).arg(name ? QLatin1String(name) : QLatin1String("(none)"));
}

} // namespace

class TestSettingsIni : public QObject
{
    Q_OBJECT

private slots:
    void sameTextAsQt_data();
    void sameTextAsQt();
    void damagedBlobs_data();
    void damagedBlobs();
    void storedTypesFromBlobs_data();
    void storedTypesFromBlobs();
    void settingsFileWithDamagedValue();

private:
    static QVariant readByQt(const QByteArray &text, const QString &key);
};

QVariant TestSettingsIni::readByQt(const QByteArray &text, const QString &key)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("qt.ini");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return QStringLiteral("(not written)");
    f.close();
    QSettings s(path, QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    return s.value(key);
}

void TestSettingsIni::sameTextAsQt_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("qtKeepsIt");   // Qt's own writer keeps the value
    QTest::newRow("plain") << "setting/language" << QVariant("zh_TW") << true;
    QTest::newRow("general section") << "top" << QVariant("x") << true;
    QTest::newRow("section named general") << "General/x" << QVariant("y") << true;
    // Qt's writer turns the section "general" into "General".
    QTest::newRow("section named general in lower case") << "general/x" << QVariant("y") << false;
    QTest::newRow("deep key") << "wifi/Office%2A00/security" << QVariant("WPA2;AES") << true;
    QTest::newRow("key with spaces and CJK") << "setting/my key \u4e2d" << QVariant("v") << true;
    QTest::newRow("empty") << "a/b" << QVariant(QString("")) << true;
    QTest::newRow("spaces around") << "a/b" << QVariant("  padded  ") << true;
    QTest::newRow("quotes and backslashes") << "a/b" << QVariant("say \"hi\" \\ there") << true;
    QTest::newRow("comma semicolon equals") << "a/b" << QVariant("a,b;c=d") << true;
    QTest::newRow("control characters") << "a/b" << QVariant(QString("a\tb\nc\r\x01" "1f")) << true;
    QTest::newRow("nul then digit") << "a/b" << QVariant(QString::fromLatin1("x\0" "7y", 4)) << true;
    QTest::newRow("unicode") << "a/b" << QVariant(QString::fromUtf8("\u4e2d\u6587 caf\u00e9")) << true;
    // Qt's writer loses a character outside the Basic Multilingual Plane;
    // this one keeps it, and Qt reads it back.
    QTest::newRow("outside the BMP") << "a/b" << QVariant(QString::fromUtf8("x \xf0\x9f\x98\x80 y")) << false;
    QTest::newRow("leading at") << "a/b" << QVariant("@Variant(not a blob)") << true;
    QTest::newRow("double at") << "a/b" << QVariant("@@x") << true;
    QTest::newRow("int") << "a/b" << QVariant(42) << true;
    QTest::newRow("negative long") << "a/b" << QVariant(qint64(-5000000000LL)) << true;
    QTest::newRow("bool") << "a/b" << QVariant(true) << true;
    QTest::newRow("double") << "a/b" << QVariant(0.1) << true;
    QTest::newRow("byte array") << "a/b" << QVariant(QByteArray("\x00\x01\xff,\"x", 6)) << true;
    QTest::newRow("string list") << "a/b" << QVariant(QStringList{"a", " b ", "c,d", "@e", ""}) << true;
    QTest::newRow("empty list") << "a/b" << QVariant(QStringList{}) << true;
    QTest::newRow("one-element list") << "a/b" << QVariant(QStringList{"only"}) << true;
    QTest::newRow("mixed list") << "a/b" << QVariant(QVariantList{1, QByteArray("x"), QString("@y")}) << true;
    QTest::newRow("rect") << "a/b" << QVariant(QRect(1, -2, 30, 40)) << true;
    QTest::newRow("size") << "a/b" << QVariant(QSize(600, 800)) << true;
    QTest::newRow("point") << "a/b" << QVariant(QPoint(-3, 4)) << true;
    QTest::newRow("invalid") << "a/b" << QVariant() << true;
}

// What Qt writes, this reader reads as Qt does; what this writer writes,
// Qt reads as the value written.
void TestSettingsIni::sameTextAsQt()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, qtKeepsIt);
    QTemporaryDir dir;
    QByteArray qtText;
    {
        QSettings s(dir.filePath("w.ini"), QSettings::IniFormat);
        s.setIniCodec("UTF-8");
        s.setValue("other/kept", "yes");
        s.setValue(key, value);
        s.sync();
        QFile f(s.fileName());
        QVERIFY(f.open(QIODevice::ReadOnly));
        qtText = f.readAll();
    }
    const QVariant byQt = readByQt(qtText, key);

    QSettings::SettingsMap map;
    const VelaIni::ReadResult r = VelaIni::read(qtText, &map);
    QVERIFY(!r.damaged());
    QCOMPARE(map.value(key), byQt);
    QCOMPARE(map.value("other/kept"), QVariant("yes"));

    QSettings::SettingsMap mine{{key, value}, {"other/kept", "yes"}};
    const QByteArray text = VelaIni::write(mine);
    const QVariant expected = qtKeepsIt ? byQt : value;
    QCOMPARE(readByQt(text, key), expected);
    QSettings::SettingsMap again;
    QVERIFY(!VelaIni::read(text, &again).damaged());
    QCOMPARE(again.value(key), expected);
}

void TestSettingsIni::damagedBlobs_data()
{
    QTest::addColumn<QByteArray>("line");
    for (const int t : everyType()) {
        // A value that claims 2^31 elements, characters or bytes after its
        // type, whole and as a list element; and one cut short.
        const QByteArray huge = escaped(be32(quint32(t)) + be32(0x7fffffff) + QByteArray(3, '\x7f'));
        const QByteArray row = typeRow(t).toLatin1();
        QTest::newRow(row + " huge") << "x=@Variant(" + huge + ")";
        QTest::newRow(row + " in a list") << "x=a, @Variant(" + huge + "), b";
        QTest::newRow(row + " cut") << "x=@Variant(" + escaped(be32(quint32(t)).left(3)) + ")";
    }
    QTest::newRow("date-time blob") << QByteArray("x=@DateTime(\\0\\0\\0\\x10\\0\\x7f\\xff\\xff\\xff)");
    QTest::newRow("string too long") << "x=@Variant(" + escaped(be32(10) + be32(0x7ffffffe) + "ab") + ")";
    QTest::newRow("string odd length") << "x=@Variant(" + escaped(be32(10) + be32(3) + "abc") + ")";
    QTest::newRow("int too long") << "x=@Variant(" + escaped(be32(2) + be32(1) + "z") + ")";
    QTest::newRow("blob with wide characters") << QByteArray("x=@Variant(\\0\\0\\0\\x2\\x4e2d\\0\\0\\0)");
}

// The damaged value is text; the values around it are read; written again
// and read back, by this reader and by Qt's, it is the same text.
void TestSettingsIni::damagedBlobs()
{
    QFETCH(QByteArray, line);
    const QByteArray text = "[setting]\nlanguage=zh_TW\n[zz]\n" + line + "\n[zz2]\nafter=1\n";
    QSettings::SettingsMap map;
    const VelaIni::ReadResult r = VelaIni::read(text, &map);
    QVERIFY(r.damaged());
    QCOMPARE(r.keptAsText, QStringList{"zz/x"});
    QCOMPARE(map.value("setting/language"), QVariant("zh_TW"));
    QCOMPARE(map.value("zz2/after"), QVariant("1"));
    const QVariant kept = map.value("zz/x");
    QVERIFY(kept.isValid());

    const QByteArray rewritten = VelaIni::write(map);
    QSettings::SettingsMap again;
    VelaIni::read(rewritten, &again);
    QCOMPARE(again, map);
    // Qt's own reader finds text there now, not a blob.
    const QVariant byQt = readByQt(rewritten, "zz/x");
    if (kept.userType() == QMetaType::QString)
        QCOMPARE(byQt, kept);
    else
        QCOMPARE(byQt.toList().size(), kept.toList().size());
    QCOMPARE(readByQt(rewritten, "setting/language"), QVariant("zh_TW"));
}

void TestSettingsIni::storedTypesFromBlobs_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("int") << QVariant(-7);
    QTest::newRow("uint") << QVariant(7u);
    QTest::newRow("long long") << QVariant(qint64(1) << 40);
    QTest::newRow("unsigned long long") << QVariant(quint64(1) << 63);
    QTest::newRow("double") << QVariant(2.5);
    QTest::newRow("string") << QVariant(QString::fromUtf8("\u4e2d x"));
    QTest::newRow("null string") << QVariant(QString());
}

// Blobs of the types the program stores, as Qt would write them, are read
// as those values.
void TestSettingsIni::storedTypesFromBlobs()
{
    QFETCH(QVariant, value);
    QByteArray blob;
    {
        QDataStream out(&blob, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_0);
        out << value;
    }
    QSettings::SettingsMap map;
    const VelaIni::ReadResult r = VelaIni::read("[a]\nb=@Variant(" + escaped(blob) + ")\n", &map);
    QVERIFY(!r.damaged());
    QCOMPARE(map.value("a/b"), value);
}

// The settings object of the program: a damaged value is logged and kept
// as text, the rest is in use, and the file as it was stays beside it.
void TestSettingsIni::settingsFileWithDamagedValue()
{
    TestRoot root;
    VelaHelper *h = VelaHelper::instance();
    delete h->settings;
    h->settings = nullptr;
    const QString name = "/home/settings/" + QFileInfo(QCoreApplication::applicationFilePath()).baseName() + ".ini";
    const QByteArray text = "[setting]\nlanguage=@Variant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xff)\norientation=landscape\n"
                            "[zz]\nx=@Variant(\\0\\0\\0G\\x7f\\xff\\xff\\xff)\n";
    QVERIFY(root.writeFile(name, text));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"setting/language\" is not of a type this program stores"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"zz/x\" is not of a type this program stores"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is damaged; read what could be read, the file is kept as"));
    QSettings *s = Vela::settings();
    QVERIFY(s);
    QCOMPARE(s->status(), QSettings::NoError);
    QCOMPARE(s->value("setting/orientation").toString(), QStringLiteral("landscape"));
    QVERIFY(s->value("setting/language").toString().startsWith("@Variant("));
    QCOMPARE(root.readFile(name + ".bak"), text);
    s->setValue("setting/orientation", "portrait");
    QVERIFY(Vela::syncSettings());
    const QByteArray written = root.readFile(name);
    QVERIFY(written.contains("orientation=portrait"));
    // Kept as the text it was (it holds NULs: Qt's "@String(...)" form).
    QVERIFY2(written.contains("language=@String(@Variant("), written.constData());
    QVERIFY(written.contains("x=@String(@Variant("));
    const QString language = s->value("setting/language").toString();
    QSettings reread(root.host(name), VelaIni::format());
    QCOMPARE(reread.value("setting/language").toString(), language);
    QSettings byQt(root.host(name), QSettings::IniFormat);
    QCOMPARE(byQt.value("setting/language").toString(), language);
    delete h->settings;
    h->settings = nullptr;
}

QTEST_GUILESS_MAIN(TestSettingsIni)
#include "tst_settingsini.moc"
