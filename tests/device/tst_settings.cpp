// The settings file, its reset and the folder search lists.
#include "device/vela.h"
#include "device/velahelper.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

// In a child that stands for a device losing power: the file-system steps
// (writes, syncs, closes, renames, removals) it may still take before it
// dies; -1 in the test itself.
static int stepsLeft = -1;
const int diedMidway = 77;

static void step()
{
    if (stepsLeft >= 0 && stepsLeft-- == 0)
        _exit(diedMidway);
}

extern "C" int fdatasync(int fd)
{
    step();
    noteSynced(fd);
    static auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return next ? next(fd) : 0;
}

extern "C" int fsync(int fd)
{
    step();
    noteSynced(fd);
    static auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return next ? next(fd) : 0;
}

extern "C" ssize_t write(int fd, const void *buf, size_t count)
{
    step();
    static auto next = reinterpret_cast<ssize_t (*)(int, const void *, size_t)>(dlsym(RTLD_NEXT, "write"));
    return next(fd, buf, count);
}

extern "C" int close(int fd)
{
    step();
    static auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
    return next(fd);
}

extern "C" int rename(const char *from, const char *to)
{
    step();
    static auto next = reinterpret_cast<int (*)(const char *, const char *)>(dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}

extern "C" int unlink(const char *path)
{
    step();
    static auto next = reinterpret_cast<int (*)(const char *)>(dlsym(RTLD_NEXT, "unlink"));
    return next(path);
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
    void resetCutShortAtEveryStep();
    void missingFileTakesItsBackupBack();
    void damagedFileKeptBeforeRewrite();
    void leftOverLockTakenOver_data();
    void leftOverLockTakenOver();
    void heldLockNeverHangs();

private:
    void dropSettings();
    QString programDir() const { return QCoreApplication::applicationDirPath(); }
    QString baseName() const { return QFileInfo(QCoreApplication::applicationFilePath()).baseName(); }
    QString fallbackSettings() const { return programDir() + "/" + baseName() + ".ini"; }
    // The program's folder as the device has it, inside the root: where
    // relative entries of the search lists start in the PC build.
    static QString deviceProgramDir(const TestRoot &root) { return root.host("/usr/local/astrel/bin"); }
    QString rootFallbackSettings(const TestRoot &root) const
    {
        return deviceProgramDir(root) + "/" + baseName() + ".ini";
    }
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
    QTest::addColumn<QString>("expected");       // "@root..." or "@prog..." (the program's folder in the root)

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
    QTest::newRow("relative entry found inside the root")
        << QStringList{"/usr/local/astrel/books/"} << "./books:../books" << "" << "@root/usr/local/astrel/books";
    QTest::newRow("relative entry never climbs out of the root")
        << QStringList{"/x/"} << "../../../../../../../../x" << "" << "@root/x";
    QTest::newRow("relative fallback never climbs out of the root")
        << QStringList{} << "/a" << "../../../../../../../../y" << "@root/y";
}

void TestSettings::findPath()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, list);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    TestRoot root;
    // The program's own folder exists, as it does on the device.
    QVERIFY(QDir().mkpath(deviceProgramDir(root)));
    for (const QString &p : existing) {
        if (p.endsWith('/'))
            QDir().mkpath(root.host(p));
        else
            QVERIFY(root.writeFile(p, "x"));
    }
    expected.replace("@root", root.path());
    expected.replace("@prog", deviceProgramDir(root));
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
    QCOMPARE(Vela::audioPath(), deviceProgramDir(root) + "/audio");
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
    QCOMPARE(s->fileName(), rootFallbackSettings(root));
    QVERIFY(QFile::exists(rootFallbackSettings(root)));
    QVERIFY(!QFile::exists(fallbackSettings()));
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
    QVERIFY(reset.wait(VelaTestTime::scaled(10000)));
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

// A restore cut short by a power loss after any of its file-system steps
// (a child process that dies there) leaves a whole settings file in its
// place: the old settings or the defaults. The next start reads it there.
void TestSettings::resetCutShortAtEveryStep()
{
    TestRoot root;
    const QString file = "/home/settings/" + baseName() + ".ini";
    const QByteArray old = "[setting]\nlanguage=de\nzoneregion=10\n";
    const QByteArray defaults = "[setting]\nlanguage=en\n";
    QVERIFY(root.writeFile("/etc/" + baseName() + ".default.ini", defaults));
    int completedAt = -1;
    for (int steps = 0; steps < 200 && completedAt < 0; ++steps) {
        dropSettings();
        QVERIFY(root.writeFile(file, old));
        QFile::remove(root.host(file + ".bak"));
        QCOMPARE(Vela::settings()->value("setting/language").toString(), QStringLiteral("de"));
        fflush(nullptr);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            stepsLeft = steps;
            Vela::resetSettings();
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 0)
            completedAt = steps;
        else
            QCOMPARE(WEXITSTATUS(status), diedMidway);

        const QByteArray left = root.readFile(file);
        QVERIFY2(left == old || left == defaults, qPrintable(QString("after %1 steps: \"%2\"").arg(steps).arg(QString::fromLatin1(left))));
        dropSettings();
        QCOMPARE(Vela::settings()->fileName(), root.host(file));
        QCOMPARE(Vela::settings()->value("setting/language").toString(),
                 QString::fromLatin1(left == old ? "de" : "en"));
        QVERIFY(!QFile::exists(fallbackSettings()));
        // Whatever was kept aside is the old settings, whole.
        if (QFile::exists(root.host(file + ".bak")))
            QCOMPARE(root.readFile(file + ".bak"), old);
    }
    // The restore has enough steps to be cut at several of them, and it ends.
    QVERIFY2(completedAt > 4, qPrintable(QString::number(completedAt)));
    QCOMPARE(root.readFile(file), defaults);
    QCOMPARE(root.readFile(file + ".bak"), old);
}

// A start that finds the settings file missing beside its backup puts the
// backup back, rather than looking in the next folder or starting from the
// defaults.
void TestSettings::missingFileTakesItsBackupBack()
{
    TestRoot root;
    const QString file = "/home/settings/" + baseName() + ".ini";
    QVERIFY(root.writeFile(file + ".bak", "[setting]\nlanguage=de\n"));
    QVERIFY(root.writeFile("/home/" + baseName() + ".ini", "[setting]\nlanguage=fr\n"));
    QVERIFY(root.writeFile("/etc/" + baseName() + ".default.ini", "[setting]\nlanguage=en\n"));
    QSignalSpy reset(Vela::device(), &Vela::settingsReseted);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("was missing; its backup .* is put back"));
    QSettings *s = Vela::settings();
    QCOMPARE(s->fileName(), root.host(file));
    QCOMPARE(s->value("setting/language").toString(), QStringLiteral("de"));
    QCOMPARE(root.readFile(file), QByteArray("[setting]\nlanguage=de\n"));
    QVERIFY(QFile::exists(root.host(file + ".bak")));
    QVERIFY(!QFile::exists(fallbackSettings()));
    QVERIFY(!QFile::exists(rootFallbackSettings(root)));
    QCoreApplication::processEvents();
    QCOMPARE(reset.count(), 0);
}

// A settings file cut in the middle of a line: what can be read is read,
// the damage is logged, and the file as it was stays beside it before the
// next write rewrites it.
void TestSettings::damagedFileKeptBeforeRewrite()
{
    TestRoot root;
    const QString file = "/home/settings/" + baseName() + ".ini";
    const QByteArray damaged = "[setting]\nlanguage=de\nwifi\\Office%2A00%3A1A%3A2B%3A3C%3A4D%3A5E\\securi";
    QVERIFY(root.writeFile(file, damaged));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is damaged; read what could be read, the file is kept as .*\\.bak"));
    QSettings *s = Vela::settings();
    QCOMPARE(s->fileName(), root.host(file));
    QCOMPARE(s->value("setting/language").toString(), QStringLiteral("de"));
    QCOMPARE(root.readFile(file + ".bak"), damaged);
    s->setValue("setting/orientation", "landscape");
    s->sync();
    QVERIFY(root.readFile(file).contains("orientation=landscape"));
    QCOMPARE(root.readFile(file + ".bak"), damaged);
}

void TestSettings::leftOverLockTakenOver_data()
{
    QTest::addColumn<bool>("ownNumber");
    // A write killed between making the lock and filling it.
    QTest::newRow("empty") << false;
    // A program killed while it wrote, whose process number this program
    // has after a new start.
    QTest::newRow("this program's number") << true;
}

// A lock that a program which is gone left beside the settings file does
// not stop the settings from being written.
void TestSettings::leftOverLockTakenOver()
{
    QFETCH(bool, ownNumber);
    TestRoot root;
    const QString file = "/home/settings/" + baseName() + ".ini";
    QVERIFY(root.writeFile(file, "[setting]\nlanguage=de\n"));
    const QByteArray lock = ownNumber ? QByteArray::number(qint64(::getpid())) + '\n'
                                            + QCoreApplication::applicationName().toUtf8() + '\n'
                                            + QSysInfo::machineHostName().toUtf8() + '\n'
                                      : QByteArray();
    QVERIFY(root.writeFile(file + ".lock", lock));
    Vela::settings()->setValue("setting/language", "fr");
    QVERIFY(Vela::syncSettings());
    QVERIFY(root.readFile(file).contains("language=fr"));
    QVERIFY(!QFile::exists(root.host(file + ".lock")));
}

// A lock another running program holds: the settings' deferred write gives
// up after the limit with a logged error instead of waiting for it, and
// writes once the lock is free.
void TestSettings::heldLockNeverHangs()
{
    TestRoot root;
    const QString file = "/home/settings/" + baseName() + ".ini";
    QVERIFY(root.writeFile(file, "[setting]\nlanguage=de\n"));
    Vela::settings();
    // The lock of the system that QLockFile keeps on the file while a
    // program writes, here taken through a descriptor of this test.
    QVERIFY(root.writeFile(file + ".lock", "1\nother\n\n"));
    int held = ::open(QFile::encodeName(root.host(file + ".lock")).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(held >= 0);
    const auto release = [&held] {
        if (held >= 0)
            ::close(held);
        held = -1;
    };
    // Given back however the case ends, before the settings are dropped.
    const std::unique_ptr<void, std::function<void(void *)>> guard(&held, [&release](void *) {
        release();
        Vela::setSettingsLockLimit(10000);
    });
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    Vela::setSettingsLockLimit(1500);
    const QRegularExpression error("^Vela::syncSettings: .*\\.lock is held by process 1 \\(other\\) for more than "
                                   "1500 ms; the settings are not written now$");
    QTest::ignoreMessage(QtWarningMsg, error);
    QTest::ignoreMessage(QtWarningMsg, error);
    Vela::settings()->setValue("setting/language", "fr");
    QCoreApplication::processEvents();   // the settings' deferred write
    QVERIFY(root.readFile(file).contains("language=de"));
    QVERIFY(!Vela::syncSettings());
    release();
    // The deferred write is tried again a limit later.
    QTRY_VERIFY_WITH_TIMEOUT(root.readFile(file).contains("language=fr"), 60000);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
