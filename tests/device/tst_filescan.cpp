// Finding files below the storage folders.
#include "device/velafilescan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFileScan : public QObject
{
    Q_OBJECT

private slots:
    void findsByPatternWithoutFollowingLinks();
};

void TestFileScan::findsByPatternWithoutFollowingLinks()
{
    QTemporaryDir dir, outside;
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

    QStringList found = velaFindFiles({dir.filePath("a"), QString(), dir.filePath("missing")}, {"*.mp3"});
    found.sort();
    QCOMPARE(found, QStringList({dir.filePath("a/deep/B.MP3"), dir.filePath("a/song.mp3")}));
}

QTEST_GUILESS_MAIN(TestFileScan)
#include "tst_filescan.moc"
