// The settings file, its reset and the folder search lists.
#include "device/vela.h"
#include "device/velahelper.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

// Files whose data were forced to the disk: the folder of the descriptor
// and what it held when it was synced. The program's own calls reach these
// first.
static QList<QPair<QString, QByteArray>> syncedFiles;

static void noteSynced(int fd)
{
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
    QByteArray data(4096, 0);
    const ssize_t n = ::pread(fd, data.data(), size_t(data.size()), 0);
    data.resize(n > 0 ? int(n) : 0);
    syncedFiles.append({QFileInfo(path).path(), data});
}

extern "C" int fdatasync(int fd)
{
    noteSynced(fd);
    static auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return next ? next(fd) : 0;
}

extern "C" int fsync(int fd)
{
    noteSynced(fd);
    static auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return next ? next(fd) : 0;
}

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void findPath_data();
    void findPath();
    void folderGettersAreCached();
    void buildTreeHoldsNoDeviceFolders_data();
    void buildTreeHoldsNoDeviceFolders();

    void firstUseCopiesTemplateSilently();
    void settingsFileFoundUnderRoot();
    void resetKeepsBackup();
    void resetTwiceReplacesBackup();
    void resetWithoutTemplateChangesNothing();
    void failedCopyPutsBackupBack();
    void resetIsOnDiskBeforeItReplaces();

private:
    void dropSettings();
    QString programDir() const { return QCoreApplication::applicationDirPath(); }
    QString baseName() const { return QFileInfo(QCoreApplication::applicationFilePath()).baseName(); }
    QString fallbackSettings() const { return programDir() + "/" + baseName() + ".ini"; }
};

// Forget the settings object so that each case starts from its own root.
void TestSettings::dropSettings()
{
    VelaHelper *h = VelaHelper::instance();
    delete h->settings;
    h->settings = nullptr;
    h->timer_reset.stop();
}

void TestSettings::init()
{
    dropSettings();
    QFile::remove(fallbackSettings());
    QFile::remove(fallbackSettings() + ".bak");
}

void TestSettings::cleanup()
{
    dropSettings();
    QFile::remove(fallbackSettings());
    QFile::remove(fallbackSettings() + ".bak");
}

void TestSettings::findPath_data()
{
    QTest::addColumn<QStringList>("existing");   // device paths made under the root
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");       // "@root..." or "@prog..."

    QTest::newRow("first existing entry wins")
        << QStringList{"/home/settings/prog.ini", "/home/prog.ini"}
        << "/home/settings/:/home/:./" << "prog.ini" << "@root/home/settings/prog.ini";
    QTest::newRow("later absolute entry")
        << QStringList{"/home/prog.ini"} << "/home/settings/:/home/:./" << "prog.ini" << "@root/home/prog.ini";
    QTest::newRow("slash entry looks at the root's top")
        << QStringList{"/prog.ini"} << "/home/:/" << "prog.ini" << "@root/prog.ini";
    QTest::newRow("dot entry with empty name is the program folder")
        << QStringList{} << "/nowhere:./" << "" << "@prog";
    QTest::newRow("relative parent entry")
        << QStringList{} << "/nowhere:../" << "" << "@prog/..";
    QTest::newRow("empty entries never exist")
        << QStringList{} << "::/nothing" << "" << "@prog/fallback";
    QTest::newRow("folder without trailing slash")
        << QStringList{"/home/books/"} << "./books_none:/home/books" << "" << "@root/home/books";
    QTest::newRow("nothing found gives the fallback")
        << QStringList{} << "/a:/b" << "x.ini" << "@prog/fallback/x.ini";
}

void TestSettings::findPath()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, list);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    TestRoot root;
    for (const QString &p : existing) {
        if (p.endsWith('/'))
            QDir().mkpath(root.host(p));
        else
            QVERIFY(root.writeFile(p, "x"));
    }
    expected.replace("@root", root.path());
    expected.replace("@prog", programDir());
    expected = QDir::cleanPath(expected);
    QCOMPARE(Vela::findPath(list, name, "./fallback/"), expected);
}

void TestSettings::folderGettersAreCached()
{
    TestRoot root;
    QDir().mkpath(root.host("/home/books"));
    const QString books = Vela::booksPath();
    QCOMPARE(books, root.path() + "/home/books");
    // A folder that appears later, earlier in the list, changes nothing.
    QDir().mkpath(root.host("/books"));
    QCOMPARE(Vela::booksPath(), books);
    // Nothing exists: the fallback beside the program, absolute and clean.
    QCOMPARE(Vela::audioPath(), QDir::cleanPath(programDir() + "/audio"));
    QVERIFY(!Vela::mmcPath().endsWith('/'));
}

// The folders are looked up beside the program and one level up before the
// device's own: a build tree with such names there would stand in for the
// device's storage.
void TestSettings::buildTreeHoldsNoDeviceFolders_data()
{
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<bool>("resources");   // the build puts the program's own res folder beside it
    QTest::newRow("program") << QStringLiteral(VELA_BIN_DIR) << true;
    QTest::newRow("test programs") << QCoreApplication::applicationDirPath() << false;
}

void TestSettings::buildTreeHoldsNoDeviceFolders()
{
    QFETCH(QString, programDir);
    QFETCH(bool, resources);
    const QDir dir(programDir);
    QVERIFY(!QFileInfo::exists(dir.filePath("../res")));
    if (!resources)
        QVERIFY(!QFileInfo::exists(dir.filePath("res")));
    for (const char *name : {"books", "data", "audio", "image", "mmc", "Ombrin", "Debug"}) {
        QVERIFY2(!QFileInfo::exists(dir.filePath(QLatin1String(name))), name);
        QVERIFY2(!QFileInfo::exists(dir.filePath(QLatin1String("../") + QLatin1String(name))), name);
    }
    QVERIFY(!QFileInfo::exists(dir.filePath("../etc")));
    QVERIFY(!QFileInfo::exists(dir.filePath("../langs")));
}

void TestSettings::firstUseCopiesTemplateSilently()
{
    TestRoot root;
    QVERIFY(root.writeFile("/etc/" + baseName() + ".default.ini", "[setting]\nlanguage=zh_TW\n"));
    QSignalSpy reset(Vela::device(), &Vela::settingsReseted);
    QSettings *s = Vela::settings();
    QVERIFY(s);
    // No settings file anywhere: the template lands at the fallback beside the program.
    QCOMPARE(s->fileName(), fallbackSettings());
    QVERIFY(QFile::exists(fallbackSettings()));
    QCOMPARE(s->value("setting/language").toString(), QStringLiteral("zh_TW"));
    QCoreApplication::processEvents();
    QTest::qWait(20);
    QCOMPARE(reset.count(), 0);
}

void TestSettings::settingsFileFoundUnderRoot()
{
    TestRoot root;
    QVERIFY(root.writeFile("/home/settings/" + baseName() + ".ini", "[font]\ndefault=A\n"));
    QVERIFY(root.writeFile("/home/" + baseName() + ".ini", "[font]\ndefault=B\n"));
    QSettings *s = Vela::settings();
    QCOMPARE(s->fileName(), root.host("/home/settings/" + baseName() + ".ini"));
    QCOMPARE(s->value("font/default").toString(), QStringLiteral("A"));
    // Written back as UTF-8.
    s->setValue("setting/name", QString::fromUtf8("中文"));
    s->sync();
    QVERIFY(root.readFile("/home/settings/" + baseName() + ".ini").contains("中文"));
}

void TestSettings::resetKeepsBackup()
{
    TestRoot root;
    const QString file = "/home/settings/" + baseName() + ".ini";
    QVERIFY(root.writeFile(file, "[setting]\nlanguage=de\n"));
    QVERIFY(root.writeFile("/etc/" + baseName() + ".default.ini", "[setting]\nlanguage=en\n"));
    QSettings *s = Vela::settings();
    s->setValue("setting/pending", 1);   // written before the file is kept
    QSignalSpy reset(Vela::device(), &Vela::settingsReseted);
    QVERIFY(Vela::resetSettings());
    QCOMPARE(reset.count(), 0);          // only from the event loop
    QVERIFY(reset.wait(10000));
    QCOMPARE(reset.count(), 1);
    QVERIFY(root.readFile(file + ".bak").contains("language=de"));
    QVERIFY(root.readFile(file + ".bak").contains("pending=1"));
    QCOMPARE(Vela::settings()->value("setting/language").toString(), QStringLiteral("en"));
    QCOMPARE(Vela::settings()->fileName(), root.host(file));
}

void TestSettings::resetTwiceReplacesBackup()
{
    TestRoot root;
    const QString file = "/home/settings/" + baseName() + ".ini";
    QVERIFY(root.writeFile(file, "[setting]\nlanguage=de\n"));
    QVERIFY(root.writeFile("/etc/" + baseName() + ".default.ini", "[setting]\nlanguage=en\n"));
    Vela::settings()->setValue("setting/language", "fr");
    QVERIFY(Vela::resetSettings());
    QVERIFY(root.readFile(file + ".bak").contains("language=fr"));
    QVERIFY(Vela::resetSettings());
    QVERIFY(root.readFile(file + ".bak").contains("language=en"));
}

void TestSettings::resetWithoutTemplateChangesNothing()
{
    TestRoot root;
    const QString file = "/home/settings/" + baseName() + ".ini";
    QVERIFY(root.writeFile(file, "[setting]\nlanguage=de\n"));
    QSettings *s = Vela::settings();
    QVERIFY(!Vela::resetSettings());
    QCOMPARE(Vela::settings(), s);
    QVERIFY(!QFile::exists(root.host(file + ".bak")));
    QCOMPARE(s->value("setting/language").toString(), QStringLiteral("de"));
}

void TestSettings::failedCopyPutsBackupBack()
{
    TestRoot root;
    const QString file = "/home/settings/" + baseName() + ".ini";
    QVERIFY(root.writeFile(file, "[setting]\nlanguage=de\n"));
    QVERIFY(root.writeFile("/etc/" + baseName() + ".default.ini", QByteArray(4096, '#')));
    Vela::settings();
    QSignalSpy reset(Vela::device(), &Vela::settingsReseted);
    // The copy runs out of room: no file may grow past 100 bytes.
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool result = Vela::resetSettings();
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(!result);
    QTest::qWait(20);
    QCOMPARE(reset.count(), 0);
    QVERIFY(root.readFile(file).contains("language=de"));
    QVERIFY(!QFile::exists(root.host(file + ".bak")));
    QCOMPARE(Vela::settings()->value("setting/language").toString(), QStringLiteral("de"));
}

// A power cut right after the reset must find the whole template: its
// contents reach the disk beside the settings file before they take its
// place.
void TestSettings::resetIsOnDiskBeforeItReplaces()
{
    TestRoot root;
    const QString file = "/home/settings/" + baseName() + ".ini";
    QVERIFY(root.writeFile(file, "[setting]\nlanguage=de\n"));
    QVERIFY(root.writeFile("/etc/" + baseName() + ".default.ini", "[setting]\nlanguage=en\n"));
    Vela::settings();
    syncedFiles.clear();
    QVERIFY(Vela::resetSettings());
    const QString folder = QFileInfo(root.host(file)).canonicalPath();
    bool templateSynced = false;
    for (const auto &synced : qAsConst(syncedFiles))
        templateSynced = templateSynced || (synced.first == folder && synced.second == "[setting]\nlanguage=en\n");
    QVERIFY(templateSynced);
    QVERIFY(root.readFile(file).contains("language=en"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
