/*
 * Checks the Chinese translations at two stages: the .ts files in the source tree, and what the
 * build makes of them. For the first, inStepWithSources() runs the update script on copies, and
 * read() turns the XML into Message records that are checked one by one. The other tests load .qm
 * files and .rcc bundles from the langs folder and read the picture generator's report, so they
 * need a finished build. pictureBundles() registers its bundles with the process-wide resource
 * system and takes them out again at the end.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QResource>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

// The Chinese translation files against the program's sources and forms:
// every text the code shows has a finished translation in both languages,
// and the build puts the compiled files where the program loads them.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void inStepWithSources_data();
    void inStepWithSources();
    void compiled_data();
    void compiled();
    void pictureBundles_data();
    void pictureBundles();
    // Borrows the two language rows, so both picture tests run for the same languages.
    void captionsReadable_data() { pictureBundles_data(); }
    void captionsReadable();

private:
    // One entry of a .ts file. An empty type means a finished translation; otherwise it holds the
    // file's own mark, such as "unfinished".
    struct Message
    {
        QString context, source, translation, type;
    };
    static QList<Message> read(const QString &path, QString *error);
    static QSet<QString> arguments(const QString &text);
};

// Returns the messages in file order. *error is written only on failure, so the caller must pass
// it in empty. After a parse error the list holds what was read up to that point.
QList<TestTranslations::Message> TestTranslations::read(const QString &path, QString *error)
{
    QList<Message> list;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + path;
        return list;
    }
    QXmlStreamReader xml(&f);
    QString context;
    Message m;
    // atEnd() is also true after a parse error, so broken XML ends the loop and is reported below.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // A context's name comes before its messages, so it is kept here and copied into each
        // message that follows.
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Starts from an empty record, so nothing of the previous message is carried over.
            m = Message();
            m.context = context;
        } else if (xml.name() == QLatin1String("source")) {
            m.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute must be read first: readElementText() moves the reader on to the
            // closing tag, where there are no attributes.
            m.type = xml.attributes().value(QLatin1String("type")).toString();
            // Plural forms are <numerusform> children; their texts are joined.
            m.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // The message is stored at its translation element, so its source must have come
            // before, which is the order in .ts files.
            list << m;
        }
    }
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return list;
}

// Collects the place markers of a text as a set, so their order and repetition do not count. "%1
// of %2" and "%2: %1, %1" both give {%1, %2}, while a translation that loses %2 gives a different
// set.
QSet<QString> TestTranslations::arguments(const QString &text)
{
    QSet<QString> set;
    static const QRegularExpression re(QStringLiteral("%(\\d+|n)"));
    auto it = re.globalMatch(text);
    while (it.hasNext())
        set << it.next().captured(0);
    return set;
}

void TestTranslations::inStepWithSources_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("zh_TW") << QStringLiteral("zh_TW");
}

// lupdate over the sources, run into copies of the files: a text added to
// the code shows up as unfinished, a text gone from it would be dropped.
void TestTranslations::inStepWithSources()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QStringLiteral("velaapp_%1.ts").arg(language);
    const QString original = QStringLiteral(VELA_SOURCE_DIR "/resources/translations/") + name;
    for (const QString &lang : {QStringLiteral("zh_CN"), QStringLiteral("zh_TW")}) {
        const QString n = QStringLiteral("velaapp_%1.ts").arg(lang);
        // Both languages are copied for each row, though the row then reads only its own file.
        QVERIFY(QFile::copy(QStringLiteral(VELA_SOURCE_DIR "/resources/translations/") + n, dir.filePath(n)));
        // A copy inherits the permissions of its source. If the source tree is read-only, the
        // update could not write to the files without this.
        QFile::setPermissions(dir.filePath(n), QFile::ReadOwner | QFile::WriteOwner);
    }

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Tells the script to work on the copies instead of the files in the source tree.
    env.insert(QStringLiteral("TS_DIR"), dir.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {QStringLiteral(VELA_SOURCE_DIR "/scripts/update-translations"),
                                     QStringLiteral(VELA_LUPDATE)});
    // -1 waits without a time limit. The result is still false if bash cannot be started.
    QVERIFY(p.waitForFinished(-1));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAll().constData());

    QString error;
    const QList<Message> before = read(original, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<Message> after = read(dir.filePath(name), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // An empty list would pass the loop below without checking anything.
    QVERIFY(!after.isEmpty());

    QStringList problems;
    // Problems are gathered, not failed on at once, so one run names them all. A message gets at
    // most one entry, from the first test that it fails.
    for (const Message &m : after) {
        const QString where = m.context + QStringLiteral(" \"") + m.source + QStringLiteral("\"");
        // A translation without text counts as missing even if the file marks it as finished.
        if (m.type == QLatin1String("unfinished") || m.translation.isEmpty())
            problems << QStringLiteral("untranslated: ") + where;
        else if (!m.type.isEmpty())
            problems << m.type + QStringLiteral(": ") + where;
        else if (arguments(m.source) != arguments(m.translation))
            problems << QStringLiteral("arguments differ: ") + where;
    }
    // A text the code no longer has was dropped by the update.
    if (before.size() != after.size())
        problems << QStringLiteral("%1 messages in the file, %2 in the code (run scripts/update-translations)")
                        .arg(before.size()).arg(after.size());
    // Even with each text translated, 500 messages before and 498 after the update give one
    // problem, because the file then holds texts the code no longer has.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestTranslations::compiled_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("home, zh_CN") << "velaapp_zh_CN" << "VelaHome" << "Home" << QStringLiteral("首页");
    QTest::newRow("home, zh_TW") << "velaapp_zh_TW" << "VelaHome" << "Home" << QStringLiteral("首頁");
    QTest::newRow("settings row, zh_TW") << "velaapp_zh_TW" << "QSettingList" << "Language" << QStringLiteral("語言");
    // Qt's own texts come from a separate qtbase file, which must lie in the same folder as the
    // program's.
    QTest::newRow("Qt's buttons, zh_CN") << "qtbase_zh_CN" << "QPlatformTheme" << "Cancel" << QStringLiteral("取消");
    QTest::newRow("Qt's buttons, zh_TW") << "qtbase_zh_TW" << "QPlatformTheme" << "Cancel" << QStringLiteral("取消");
}

void TestTranslations::compiled()
{
    QFETCH(QString, file);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QTranslator t;
    // The file is asked directly and not installed in the application, so the system's language
    // has no influence.
    QVERIFY2(t.load(file + QStringLiteral(".qm"), QStringLiteral(VELA_BIN_DIR "/langs")), qPrintable(file));
    // translate() returns an empty string for an unknown text, so a missing entry fails here as
    // well.
    QCOMPARE(t.translate(context.toUtf8().constData(), source.toUtf8().constData()), expected);
}

void TestTranslations::pictureBundles_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("zh_TW") << QStringLiteral("zh_TW");
}

// A language's bundle holds the pictures whose captions are words, drawn
// anew; pictures without words (a grey fill, an icon) come from the general
// bundle only.
void TestTranslations::pictureBundles()
{
    QFETCH(QString, language);
    const QString general = QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc");
    const QString own = QStringLiteral(VELA_BIN_DIR "/langs/velaapp_%1.rcc").arg(language);
    // Both bundles use the same paths inside. Separate roots keep them apart: /reader/menu-note
    // becomes :/en/reader/menu-note and :/lang/reader/menu-note.
    QVERIFY(QResource::registerResource(general, QStringLiteral("/en")));
    QVERIFY(QResource::registerResource(own, QStringLiteral("/lang")));
    for (const char *path : {"/reader/menu-note", "/reader/menu-addmark", "/reader/bg-menu", "/reader/menu-handler"}) {
        const QImage english(QStringLiteral(":/en") + QLatin1String(path));
        const QImage translated(QStringLiteral(":/lang") + QLatin1String(path));
        // An image is null if it is absent or cannot be decoded, so this covers both cases before
        // the images are compared.
        QVERIFY2(!english.isNull() && !translated.isNull(), path);
        QCOMPARE(translated.size(), english.size());
        // The pixels must differ, so an English picture copied unchanged into the language's
        // bundle fails.
        QVERIFY2(translated != english, path);
    }
    QVERIFY(QFile::exists(QStringLiteral(":/en/reader/bg-fontsize1")));
    QVERIFY(!QFile::exists(QStringLiteral(":/lang/reader/bg-fontsize1")));
    // The file and root must match those of the registration. The images above are gone by now;
    // unregistering reports failure while a bundle is still in use. The next row puts another
    // bundle at /lang.
    QVERIFY(QResource::unregisterResource(own, QStringLiteral("/lang")));
    QVERIFY(QResource::unregisterResource(general, QStringLiteral("/en")));
}

// Every caption a language's bundle draws into a button is readable: no
// smaller than 16 pixels (a caption that would shrink further goes on two
// lines), and the buttons shown side by side carry one size.
void TestTranslations::captionsReadable()
{
    QFETCH(QString, language);
    // The picture generator leaves its report beside the pictures it drew.
    QFile f(QDir::cleanPath(QStringLiteral(VELA_BIN_DIR "/../../resources/pictures_%1/caption-sizes.txt").arg(language)));
    QVERIFY2(f.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(f.fileName()));
    QHash<QString, int> pixels;
    QHash<QString, QString> captions;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        // A line holds name, pixel size and caption, separated by tabs. Others are skipped, among
        // them the empty piece after the last line break.
        if (fields.size() != 3)
            continue;
        // A size that is not a number becomes 0 and so fails the limit of 16 below.
        pixels.insert(fields.at(0), fields.at(1).toInt());
        captions.insert(fields.at(0), fields.at(2));
    }
    // Guards the checks below: with an empty or differently laid out report, the loop over the
    // sizes would find nothing to complain about.
    QVERIFY(pixels.size() > 50);
    QStringList small;
    for (auto it = pixels.constBegin(); it != pixels.constEnd(); ++it) {
        // 16 passes and 15 is listed, with the picture's name and caption.
        if (it.value() < 16)
            small << QStringLiteral("%1 (%2): %3 px").arg(it.key(), captions.value(it.key())).arg(it.value());
    }
    QVERIFY2(small.isEmpty(), qPrintable(small.join(QLatin1Char('\n'))));
    // The names must match the report letter for letter, including the blank in "btn_music_Stop
    // _nor.png" and the spelling "zoon". Sizes must agree within a row; the two rows may differ
    // from each other.
    const QList<QStringList> sideBySide = {
        {":/VelaMusic/res/btn_music_vol-_hl.png", ":/VelaMusic/res/btn_music_vol+_hl.png",
         ":/VelaMusic/res/btn_music_repeat_one_nor.png", ":/VelaMusic/res/btn_music_Stop _nor.png"},
        {":/reader/full-page", ":/reader/fit-page", ":/reader/zoon-in", ":/reader/zoon-out"},
    };
    for (const QStringList &row : sideBySide) {
        for (const QString &name : row) {
            // Must come before the comparison: value() gives 0 for an unknown name, so two missing
            // pictures would look equal.
            QVERIFY2(pixels.contains(name), qPrintable(name));
            QCOMPARE(pixels.value(name), pixels.value(row.first()));
        }
    }
    // Ties the report to its language, since the two captions are written with different
    // characters.
    QCOMPARE(captions.value(":/reader/fit-page"),
             language == QLatin1String("zh_CN") ? QStringLiteral("适合页面") : QStringLiteral("適合頁面"));
}

// Runs without a GUI application, so no display is needed; QImage works without one.
QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
