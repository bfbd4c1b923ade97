// Finding files below the storage folders.
#include "device/velafilescan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Lays out small trees in temporary folders and checks which files velaFindFiles() and
// velaWalkFolder() report. The first test searches several start folders for one pattern. The
// second sends a table of patterns through one fixed tree and records what the walk hands to its
// two callbacks, the folder one and the file one. Both folder and file lists are compared in the
// order of the calls there, so order is part of the result.
class TestFileScan : public QObject
{
    Q_OBJECT

private slots:
    void findsByPatternWithoutFollowingLinks();
    void walkOrderAndEntriesLeftOut_data();
    void walkOrderAndEntriesLeftOut();
};

void TestFileScan::findsByPatternWithoutFollowingLinks()
{
    QTemporaryDir dir, outside;
    // B.MP3 shows that the pattern ignores case; c/x.mp3 matches but lies outside the start folder
    // "a".
    for (const char *f : {"a/song.mp3", "a/deep/B.MP3", "a/notes.txt", "c/x.mp3"}) {
        const QString p = dir.filePath(QLatin1String(f));
        QDir().mkpath(QFileInfo(p).path());
        QFile file(p);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QFile out(outside.filePath("linked.mp3"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    // A link to a folder elsewhere is not walked into.
    QVERIFY(QFile::link(outside.path(), dir.filePath("a/link")));

    // An empty and a missing start folder add nothing and do not stop the search.
    QStringList found = velaFindFiles({dir.filePath("a"), QString(), dir.filePath("missing")}, {"*.mp3"});
    found.sort();
    QCOMPARE(found, QStringList({dir.filePath("a/deep/B.MP3"), dir.filePath("a/song.mp3")}));
}

void TestFileScan::walkOrderAndEntriesLeftOut_data()
{
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QString>("skipped");   // a folder enter() refuses
    QTest::addColumn<QStringList>("entered");
    QTest::addColumn<QStringList>("files");

    // Upper case sorts first: "S" (83) before "d" (100) and "s" (115). The folder dir.txt is
    // entered, not reported as a file.
    const QStringList all{".", "Sub2", "dir.txt", "sub"};
    QTest::newRow("suffixes") << QStringList{"*.txt", "*.HTML"} << QString() << all
                              << QStringList{"A.TXT", "a.html", "b.txt", "l.txt", "Sub2/y.txt", "dir.txt/in.txt",
                                             "sub/x.txt"};
    // "?" stands for exactly one character, so in.txt and a.html drop out.
    QTest::newRow("wildcards") << QStringList{"?.t*"} << QString() << all
                               << QStringList{"A.TXT", "b.txt", "l.txt", "Sub2/y.txt", "sub/x.txt"};
    QTest::newRow("no patterns") << QStringList() << QString() << all
                                 << QStringList{"A.TXT", "a.html", "b.txt", "l.txt", "skip.doc", "Sub2/y.txt",
                                                "dir.txt/in.txt", "sub/x.txt"};
    // The refused folder is still in the entered list, because the callback is asked before the
    // walk goes in.
    QTest::newRow("folder refused") << QStringList{"*.txt"} << QStringLiteral("sub") << all
                                    << QStringList{"A.TXT", "b.txt", "l.txt", "Sub2/y.txt", "dir.txt/in.txt"};
}

// Files of a folder first, then its sub-folders, each in the code-unit name
// order; hidden entries, pipes, broken links and links to folders left out,
// links to files kept.
void TestFileScan::walkOrderAndEntriesLeftOut()
{
    QFETCH(QStringList, patterns);
    QFETCH(QString, skipped);
    QFETCH(QStringList, entered);
    QFETCH(QStringList, files);

    QTemporaryDir dir;
    const QString top = dir.filePath("top");
    for (const char *f : {"b.txt", "A.TXT", "a.html", ".hidden.txt", "skip.doc", "sub/x.txt", "sub/.info/x.txt",
                          "Sub2/y.txt", "dir.txt/in.txt"}) {
        const QString p = top + QLatin1Char('/') + QLatin1String(f);
        QDir().mkpath(QFileInfo(p).path());
        QFile file(p);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(top + "/sub/x.txt", top + "/l.txt"));
    QVERIFY(QFile::link(top + "/none.txt", top + "/broken.txt"));
    // The name matches *.txt, so only the link's target, a folder, can keep it out.
    QVERIFY(QFile::link(top + "/sub", top + "/lnk.txt"));
    QVERIFY(QFile::link(top + "/sub", top + "/lnk"));
    QCOMPARE(::mkfifo(QFile::encodeName(top + "/pipe.txt").constData(), 0600), 0);

    QStringList seenFolders, seenFiles;
    velaWalkFolder(
        top, patterns,
        [&](const QString &folder) {
            seenFolders << QDir(top).relativeFilePath(folder);
            // An empty skipped equals no folder name here, so the walk goes into each folder.
            return QFileInfo(folder).fileName() != skipped;
        },
        [&](const QFileInfo &file) {
            QVERIFY(file.isAbsolute());
            seenFiles << QDir(top).relativeFilePath(file.filePath());
        });
    QCOMPARE(seenFolders, entered);
    QCOMPARE(seenFiles, files);
}

QTEST_GUILESS_MAIN(TestFileScan)
#include "tst_filescan.moc"
