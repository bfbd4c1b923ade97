// Start-up: message levels and line formats, translations and resource
// bundles chosen by language, fonts.
#include "device/vela.h"
#include "device/velahelper.h"
#include "testroot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

#include <syslog.h>

// Checks how the device layer sets itself up at start: which message levels get printed, which
// translation and resource files a language picks, and what the settings file changes in the
// application. Message levels are watched from outside, in a child process, because a fatal
// message ends the process that writes it. The language tests fill a langs folder in a test root,
// call loadTranslations() and read the lists kept by the VelaHelper singleton. That singleton
// outlives a single test, so a load has to replace what the one before it installed.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void messageLevels_data();
    void messageLevels();
    void debugTokensSetLevel_data();
    void debugTokensSetLevel();

    void translations_data();
    void translations();
    void bundles_data();
    void bundles();
    void secondLoadReplacesEverything();
    void missingFolderRemovesAll();

    void initAppliesSettings();

private:
    void placeTranslations(const TestRoot &root, const QStringList &names);
    void placeBundles(const TestRoot &root, const QStringList &names);
};

// A level prints its own kind of message and the graver ones: 1 starts at debug, 2 at warning, 3
// at critical. Values outside 1 to 3, no variable and text that is no number print none of the
// three lines.
void TestStartup::messageLevels_data()
{
    QTest::addColumn<QByteArray>("level");   // "unset" for no variable
    QTest::addColumn<QStringList>("lines");
    const QStringList none;
    QTest::newRow("unset") << QByteArray("unset") << none;
    QTest::newRow("0") << QByteArray("0") << none;
    QTest::newRow("not a number") << QByteArray("abc") << none;
    QTest::newRow("negative") << QByteArray("-1") << none;
    QTest::newRow("4") << QByteArray("4") << none;
    QTest::newRow("7") << QByteArray("7") << none;
    QTest::newRow("1") << QByteArray("1") << QStringList{"Debug: d-line", "Warning: w-line", "Critical: c-line"};
    QTest::newRow("2") << QByteArray("2") << QStringList{"Warning: w-line", "Critical: c-line"};
    QTest::newRow("3") << QByteArray("3") << QStringList{"Critical: c-line"};
}

void TestStartup::messageLevels()
{
    QFETCH(QByteArray, level);
    QFETCH(QStringList, lines);
    TestRoot root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable may be set in the shell that runs the tests; without removing it the unset row
    // would test that value instead.
    env.remove("VELA_DEBUG");
    if (level != "unset")
        env.insert("VELA_DEBUG", QString::fromLatin1(level));
    env.insert("QT_QPA_PLATFORM", "offscreen");

    for (bool fatal : {false, true}) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(VELA_LOGCHILD, fatal ? QStringList{"fatal"} : QStringList());
        QVERIFY(child.waitForFinished(VelaTestTime::scaled(20000)));
        const QStringList err = QString::fromLocal8Bit(child.readAllStandardError())
                                    .split('\n', Qt::SkipEmptyParts)
                                    .filter(QRegularExpression("^(Debug|Warning|Critical|Fatal): "));
        QStringList expected = lines;
        if (fatal) {
            // Written at every level, then the process aborts.
            expected << "Fatal: f-line";
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        } else {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        }
        QCOMPARE(err, expected);
        // The same lines reach the system log, all at one priority: debug
        // of the facility syslog.
        QStringList logged;
        for (const QString &line : QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            QVERIFY2(line.startsWith(QStringLiteral("syslog %1 ").arg(LOG_SYSLOG | LOG_DEBUG)), qPrintable(line));
            // A line reads syslog, priority, text. Fields are counted from 0, so section 2 onwards
            // is the text with its own blanks kept: "syslog 47 Debug: d-line" gives "Debug:
            // d-line".
            logged << line.section(' ', 2);
        }
        QCOMPARE(logged, expected);
    }
}

void TestStartup::debugTokensSetLevel_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("level");
    QTest::newRow("on") << "<debug.on>" << 1;
    QTest::newRow("off") << "<debug.off>" << 0;
    QTest::newRow("level 3") << "<debug.level.3>" << 3;
    QTest::newRow("level 9") << "<debug.level.9>" << 9;
    QTest::newRow("only the first digit counts") << "<debug.level.23>" << 2;
    QTest::newRow("letter gives -1") << "<debug.level.x>" << -1;
}

void TestStartup::debugTokensSetLevel()
{
    QFETCH(QString, token);
    QFETCH(int, level);
    // Start from a value that no row expects. A token that was ignored would leave -5 and fail, in
    // the -1 row too.
    velaSetMessageLevel(-5);
    Vela::runCommand(token);
    QCOMPARE(velaMessageLevel(), level);
    velaSetMessageLevel(0);
}

// Copies one real translation file under the given names, so the name alone decides what gets
// loaded. QFile::copy() does not overwrite, so a name may appear only once per root.
void TestStartup::placeTranslations(const TestRoot &root, const QStringList &names)
{
    QDir().mkpath(root.host("/langs"));
    for (const QString &n : names)
        QVERIFY(QFile::copy(VELA_BIN_DIR "/langs/velaapp_zh_TW.qm", root.host("/langs/" + n)));
}

void TestStartup::placeBundles(const TestRoot &root, const QStringList &names)
{
    QDir().mkpath(root.host("/langs"));
    for (const QString &n : names)
        QVERIFY(QFile::copy(QStringLiteral(VELA_TEST_BUNDLES "/") + n, root.host("/langs/" + n)));
}

// A name is split into base and language, and one file per base is chosen. It fits with the full
// language, with the language without its country, or with no language at all. In the first row
// app and qt give 2, and app_en.qm is left out. my_app_zh_TW.qm has the base my, so the rest is
// app_zh_TW, which does not match zh_TW.
void TestStartup::translations_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("installed");
    QTest::newRow("one per base") << QStringList{"app_zh_TW.qm", "app_en.qm", "qt_zh_TW.qm"} << "zh_TW" << 2;
    QTest::newRow("falls back to the language") << QStringList{"app_zh.qm"} << "zh_TW" << 1;
    QTest::newRow("bare base file") << QStringList{"app.qm", "app_de.qm"} << "zh_TW" << 1;
    QTest::newRow("base before first underscore") << QStringList{"my_app_zh_TW.qm"} << "zh_TW" << 0;
    QTest::newRow("other language only") << QStringList{"app_en.qm"} << "zh_TW" << 0;
}

void TestStartup::translations()
{
    QFETCH(QStringList, files);
    QFETCH(QString, language);
    QFETCH(int, installed);
    TestRoot root;
    placeTranslations(root, files);
    VelaHelper::instance()->loadTranslations(language);
    QCOMPARE(VelaHelper::instance()->translators.size(), installed);
}

void TestStartup::bundles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("registered");
    QTest::addColumn<QString>("who");
    // The registered order differs from this one: it goes from the closest match to the bare base.
    // Unlike translations, several files of one base are registered together, so zh_CN gets
    // app_zh.rcc and app.rcc.
    const QStringList all{"app_en.rcc", "app.rcc", "app_zh.rcc", "app_zh_TW.rcc"};
    QTest::newRow("zh_TW") << all << "zh_TW" << QStringList{"app_zh_TW.rcc", "app_zh.rcc", "app.rcc"} << "app_zh_TW";
    QTest::newRow("zh_CN") << all << "zh_CN" << QStringList{"app_zh.rcc", "app.rcc"} << "app_zh";
    QTest::newRow("en") << all << "en" << QStringList{"app_en.rcc", "app.rcc"} << "app_en";
    QTest::newRow("de") << all << "de" << QStringList{"app.rcc"} << "app";
}

void TestStartup::bundles()
{
    QFETCH(QStringList, files);
    QFETCH(QString, language);
    QFETCH(QStringList, registered);
    QFETCH(QString, who);
    TestRoot root;
    placeBundles(root, files);
    VelaHelper *h = VelaHelper::instance();
    h->loadTranslations(language);
    QStringList names;
    for (const QString &p : qAsConst(h->resources))
        names << QFileInfo(p).fileName();
    QCOMPARE(names, registered);
    // The first registered bundle answers for a path they all hold.
    QFile f(":/who");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLatin1(f.readAll()), who);
    f.close();
    h->loadTranslations("xx");   // unregisters them before the root goes
}

void TestStartup::secondLoadReplacesEverything()
{
    TestRoot root;
    placeTranslations(root, {"app_zh_TW.qm", "qt_zh_TW.qm"});
    placeBundles(root, {"app_zh_TW.rcc", "app.rcc"});
    VelaHelper *h = VelaHelper::instance();
    h->loadTranslations("zh_TW");
    QCOMPARE(h->translators.size(), 2);
    QCOMPARE(h->resources.size(), 2);
    QCOMPARE(QCoreApplication::translate("VelaHome", "Home"), QString::fromUtf8("首頁"));
    // For en there is no app_en.qm and no bare app.qm, so no translator remains and translate()
    // returns its source text. Of the bundles only app.rcc fits, and it now answers for /who.
    h->loadTranslations("en");
    QCOMPARE(h->translators.size(), 0);
    QCOMPARE(h->resources.size(), 1);
    QCOMPARE(QCoreApplication::translate("VelaHome", "Home"), QStringLiteral("Home"));
    QFile f(":/who");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("app"));
    f.close();
    h->loadTranslations("xx");
}

void TestStartup::missingFolderRemovesAll()
{
    VelaHelper *h = VelaHelper::instance();
    {
        TestRoot root;
        placeTranslations(root, {"app_zh_TW.qm"});
        h->loadTranslations("zh_TW");
        QCOMPARE(h->translators.size(), 1);
    }
    // This root has no langs folder. The language is the same as before, so the load must not be
    // skipped as a repeat, and it must clear the lists although there is nothing to read.
    TestRoot empty;
    h->loadTranslations("zh_TW");
    QVERIFY(h->translators.isEmpty());
    QVERIFY(h->resources.isEmpty());
}

void TestStartup::initAppliesSettings()
{
    TestRoot root;
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    QVERIFY(root.writeFile("/home/settings/" + base + ".ini",
                           "[font]\ndefault=DejaVu Serif\n"
                           "[font.substitutions]\nNoSuchFamily=DejaVu Sans, DejaVu Serif\n"
                           "[setting]\nlanguage=zh_TW\n"));
    placeTranslations(root, {"velaapp_zh_TW.qm"});
    qputenv("VELA_DEBUG", "2");
    // Settings file, translation and VELA_DEBUG must be in place by now, because this one call
    // applies them.
    Vela::init();
    // Null puts Qt's default handler back, so messages from here on do not pass through one that
    // init() may have installed.
    qInstallMessageHandler(nullptr);
    QCOMPARE(velaMessageLevel(), 2);
    QCOMPARE(QApplication::font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(QFont::substitutes("NoSuchFamily"), QStringList({"dejavu sans", "dejavu serif"}));
    QCOMPARE(QLocale().name(), QStringLiteral("zh_TW"));
    QCOMPARE(QApplication::cursorFlashTime(), 0);
    QCOMPARE(QApplication::doubleClickInterval(), 800);
    QCOMPARE(QCoreApplication::translate("VelaHome", "Home"), QString::fromUtf8("首頁"));
    QCOMPARE(QTextCodec::codecForLocale()->name(), QByteArray("UTF-8"));
    VelaHelper::instance()->loadTranslations("xx");
    // The settings belong to a file in this root, so they go while the root still exists; the null
    // keeps the singleton from holding a deleted pointer.
    delete VelaHelper::instance()->settings;
    VelaHelper::instance()->settings = nullptr;
    velaSetMessageLevel(0);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
