// The file manager's file operations: the free-space check, copies into the
// backup folder, removal (also of the song that plays) and renaming, and
// what they do with symbolic links.
#include "fmfixture.h"

#include "filemanager/qfilemanagerlistwidget.h"
#include "services/qmusicutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Runs a real QFilemanagerListWidget on a scratch storage tree and judges each operation by its
// return value and by what is then on disk. init empties the tree, resets the free space and
// builds a new widget; cleanup puts back the static set of file operations that a test may have
// swapped, then deletes the widget. Tests lay out files with paths relative to the storage folder,
// then call copyPath, removePath or renamePath with full paths. copyPath answers 1 for copied, 0
// for refused or failed, and 2 when there is no room or no usable backup folder.
class TestFileOperations : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase()
    {
        delete m_storage;
        m_storage = nullptr;
    }
    void initTestCase();
    void init();
    void cleanup();
    void freeSpace_data();
    void freeSpace();
    void copyFile();
    void copyFolderTwice();
    void copyEmptyFolderAndHidden();
    void copyNoRoom();
    void backupIsAFile();
    void copySkipsLinks();
    void failedReplacementKeepsBackup();
    void copyIntoItselfRefused_data();
    void copyIntoItselfRefused();
    void removeFolderWithHiddenAndLinks();
    void removeFailureStops();
    void removeStopsPlayingSong_data();
    void removeStopsPlayingSong();
    void rename_data();
    void rename();

private:
    StorageRoot *m_storage = nullptr;
    // Owned by the fixture and made anew for each test, so no selection or list state passes from
    // one test to the next.
    QFilemanagerListWidget *m_list = nullptr;
    // The file operations as they stood before the first test. cleanup writes them back, and
    // removeFailureStops still reaches the real remove through them.
    QFilemanagerListWidget::FileOps m_ops;
};

void TestFileOperations::initTestCase()
{
    m_storage = new StorageRoot;
    // Stored by value: a later assignment through fileOps() changes the shared set but not this
    // one.
    m_ops = QFilemanagerListWidget::fileOps();
}

void TestFileOperations::init()
{
    m_storage->clear();
    // Counted in KiB, so this is close to 1 GB and room decides no result unless a test lowers it.
    // It also undoes the small values that freeSpace and copyNoRoom leave behind.
    m_storage->setInternalFree(1000000);
    m_list = new QFilemanagerListWidget;
    // The tests create their files after this load, which is why they name them by full path.
    m_list->loadModel();
}

void TestFileOperations::cleanup()
{
    // Restored here and not in the tests, because a failing QVERIFY leaves the test function at
    // once while Qt Test still runs cleanup.
    QFilemanagerListWidget::fileOps() = m_ops;
    delete m_list;
    m_list = nullptr;
}

void TestFileOperations::freeSpace_data()
{
    QTest::addColumn<qint64>("freeKb");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("fits");

    // The limit is inclusive: 4 KiB are 4096 bytes, so a file of 4096 fits and one of 4097 does
    // not.
    QTest::newRow("exactly the free space") << qint64(4) << qint64(4096) << true;
    QTest::newRow("one byte more") << qint64(4) << qint64(4097) << false;
    QTest::newRow("nothing free") << qint64(0) << qint64(1) << false;
    // 3 * 1024 * 1024 KiB are 3221225472 bytes, more than a signed 32-bit int holds. Computed in
    // such an int the free space would wrap to a negative number and the 100 MB file would be
    // refused.
    QTest::newRow("100 MB with over 2 GiB free") << qint64(3) * 1024 * 1024 << qint64(100) * 1000 * 1000 << true;
}

void TestFileOperations::freeSpace()
{
    QFETCH(qint64, freeKb);
    QFETCH(qint64, size);
    QFETCH(bool, fits);

    m_storage->setInternalFree(freeKb);
    const QString path = m_storage->card() + "/big.pdf";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size));   // sparse: no real room taken
    f.close();
    // Only the path is passed, so the file has to exist at its full length before the check runs.
    QCOMPARE(m_list->CheckMemoryforFile(path), fits);
}

void TestFileOperations::copyFile()
{
    QVERIFY(m_storage->put("mmc1p1/a.pdf", "new"));
    QCOMPARE(m_list->copyPath(m_storage->card() + "/a.pdf"), 1);
    QCOMPARE(m_storage->read("mmc0p2/backup/a.pdf"), QByteArray("new"));
    // Already in the backup: refused, the old copy stays.
    QVERIFY(m_storage->put("mmc1p1/a.pdf", "newer"));
    QCOMPARE(m_list->copyPath(m_storage->card() + "/a.pdf"), 0);
    QCOMPARE(m_storage->read("mmc0p2/backup/a.pdf"), QByteArray("new"));
}

// Unlike a single file, a folder that is already in the backup is merged: files of the same name
// are replaced, and files found only in the backup stay.
void TestFileOperations::copyFolderTwice()
{
    QVERIFY(m_storage->put("mmc1p1/Books/a.pdf", "one"));
    QVERIFY(m_storage->put("mmc1p1/Books/sub/b.txt", "two"));
    QCOMPARE(m_list->copyPath(m_storage->card() + "/Books"), 1);
    // Exists in the backup alone. A second copy that cleared the target folder first would lose
    // it.
    QVERIFY(m_storage->put("mmc0p2/backup/Books/kept.txt", "kept"));
    QVERIFY(m_storage->put("mmc1p1/Books/a.pdf", "one again"));
    QCOMPARE(m_list->copyPath(m_storage->card() + "/Books"), 1);
    QCOMPARE(m_storage->read("mmc0p2/backup/Books/a.pdf"), QByteArray("one again"));
    QCOMPARE(m_storage->read("mmc0p2/backup/Books/sub/b.txt"), QByteArray("two"));
    QCOMPARE(m_storage->read("mmc0p2/backup/Books/kept.txt"), QByteArray("kept"));
    // No temporary file is left behind.
    QCOMPARE(QDir(m_storage->backup() + "/Books").entryList(QDir::Files | QDir::Hidden),
             (QStringList{"a.pdf", "kept.txt"}));
}

void TestFileOperations::copyEmptyFolderAndHidden()
{
    QVERIFY(m_storage->putDir("mmc1p1/Empty"));
    QCOMPARE(m_list->copyPath(m_storage->card() + "/Empty"), 1);
    // No file inside would cause the folder to be made, so it has to be created for its own sake.
    QVERIFY(QFileInfo(m_storage->backup() + "/Empty").isDir());

    QVERIFY(m_storage->put("mmc1p1/Mixed/.hidden", "h"));
    QVERIFY(m_storage->put("mmc1p1/Mixed/shown.txt", "s"));
    // Leaving out the hidden file does not count as a failure: the result is still 1.
    QCOMPARE(m_list->copyPath(m_storage->card() + "/Mixed"), 1);
    QVERIFY(m_storage->exists("mmc0p2/backup/Mixed/shown.txt"));
    QVERIFY(!m_storage->exists("mmc0p2/backup/Mixed/.hidden"));
}

void TestFileOperations::copyNoRoom()
{
    QVERIFY(m_storage->put("mmc1p1/a.pdf", QByteArray(5000, 'a')));
    QVERIFY(m_storage->put("mmc1p1/Books/b.pdf", QByteArray(5000, 'b')));
    // 4 KiB are 4096 bytes, less than the 5000 of either file, so the single file and the folder
    // both end with 2.
    m_storage->setInternalFree(4);
    QCOMPARE(m_list->copyPath(m_storage->card() + "/a.pdf"), 2);
    QCOMPARE(m_list->copyPath(m_storage->card() + "/Books"), 2);
    QVERIFY(!m_storage->exists("mmc0p2/backup/a.pdf"));
    // Only the file is checked; whether an empty Books folder was made before the refusal is left
    // open.
    QVERIFY(!m_storage->exists("mmc0p2/backup/Books/b.pdf"));
}

void TestFileOperations::backupIsAFile()
{
    // The folder has to go first, or no file could take its name.
    QVERIFY(QDir(m_storage->backup()).removeRecursively());
    QVERIFY(m_storage->put("mmc0p2/backup", "not a folder"));
    QVERIFY(m_storage->put("mmc1p1/a.pdf"));
    // Gives 2 like a full storage, not 0, and must not replace the file that is in the way.
    QCOMPARE(m_list->copyPath(m_storage->card() + "/a.pdf"), 2);
    QCOMPARE(m_storage->read("mmc0p2/backup"), QByteArray("not a folder"));
}

void TestFileOperations::copySkipsLinks()
{
    QVERIFY(m_storage->put("outside/secret.txt", "secret"));
    QVERIFY(m_storage->put("mmc1p1/Books/a.pdf", "a"));
    const QString books = m_storage->card() + "/Books";
    // Four kinds of link: to the root, to a folder outside, to a file outside and back to the
    // folder being copied. Following the first would copy the whole system, and following the last
    // would never end.
    QVERIFY(QFile::link("/", books + "/root"));
    QVERIFY(QFile::link(m_storage->mmc() + "/outside", books + "/outdir"));
    QVERIFY(QFile::link(m_storage->mmc() + "/outside/secret.txt", books + "/secret.txt"));
    QVERIFY(QFile::link(books, books + "/loop"));
    // Skipped links inside a folder leave the result at 1, while a link given directly, further
    // down, gives 0.
    QCOMPARE(m_list->copyPath(books), 1);
    // QDir::System makes the list include broken links as well, so a link copied as a link would
    // show even if its target were missing.
    QCOMPARE(QDir(m_storage->backup() + "/Books").entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot),
             QStringList{"a.pdf"});
    // A marked link is not followed either.
    QCOMPARE(m_list->copyPath(books + "/secret.txt"), 0);
    QVERIFY(!m_storage->exists("mmc0p2/backup/secret.txt"));
    // Nor is a link that stands in the backup folder in place of a folder.
    QVERIFY(m_storage->put("mmc1p1/Out/x.txt", "x"));
    QVERIFY(QFile::link(m_storage->mmc() + "/outside", m_storage->backup() + "/Out"));
    QCOMPARE(m_list->copyPath(m_storage->card() + "/Out"), 0);
    // Writing through the Out link would have put x.txt here, outside both storages.
    QVERIFY(!m_storage->exists("outside/x.txt"));
}

// The old backup may be given up only once the new copy is complete, so a copy that breaks off
// must leave it whole.
void TestFileOperations::failedReplacementKeepsBackup()
{
    const QByteArray old(3000, 'o');
    QVERIFY(m_storage->put("mmc0p2/backup/Books/a.pdf", old));
    QVERIFY(m_storage->put("mmc1p1/Books/a.pdf", QByteArray(6000, 'n')));
    // The copy writes half of the file, then fails.
    QFilemanagerListWidget::fileOps().copy = [](const QString &from, const QString &to) {
        QFile in(from), out(to);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        // Half of 6000 is 3000 bytes, the same length as the old backup. Sizes could not tell the
        // two apart; the letters o and n do.
        out.write(in.read(in.size() / 2));
        return false;
    };
    QCOMPARE(m_list->copyPath(m_storage->card() + "/Books"), 0);
    QCOMPARE(m_storage->read("mmc0p2/backup/Books/a.pdf"), old);
    // Hidden names are listed too, so a partial file left under a dot name would be noticed.
    QCOMPARE(QDir(m_storage->backup() + "/Books").entryList(QDir::Files | QDir::Hidden), QStringList{"a.pdf"});
}

void TestFileOperations::copyIntoItselfRefused_data()
{
    QTest::addColumn<QString>("source");   // under the storage folder
    // The rows place the source around the backup folder, as its parent, as the folder itself and
    // as a folder within it. The last one would be copied onto itself, since a copy keeps its
    // name.
    QTest::newRow("internal storage") << "mmc0p2";
    QTest::newRow("backup folder") << "mmc0p2/backup";
    QTest::newRow("backup sub-folder") << "mmc0p2/backup/Books";
}

// The backup folder lies inside the internal storage: a copy of a folder
// that holds it must not copy its own copy again and again.
void TestFileOperations::copyIntoItselfRefused()
{
    QFETCH(QString, source);
    QVERIFY(m_storage->put("mmc0p2/a.txt", "a"));
    QVERIFY(m_storage->put("mmc0p2/backup/Books/b.txt", "b"));
    // Read after the files are in place, so it holds Books. A copy begun from the internal storage
    // would add an mmc0p2 entry to it.
    const QStringList before = QDir(m_storage->backup()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(m_list->copyPath(m_storage->mmc() + QLatin1Char('/') + source), 0);
    // Nothing was added to the backup folder or below it.
    QCOMPARE(QDir(m_storage->backup()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QCOMPARE(QDir(m_storage->backup() + "/Books").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"b.txt"});
}

void TestFileOperations::removeFolderWithHiddenAndLinks()
{
    QVERIFY(m_storage->put("outside/keep.txt", "keep"));
    QVERIFY(m_storage->put("mmc0p2/Old/.hidden", "h"));
    QVERIFY(m_storage->put("mmc0p2/Old/sub/a.txt", "a"));
    const QString old = m_storage->internal() + "/Old";
    QVERIFY(QFile::link(m_storage->mmc() + "/outside", old + "/dirlink"));
    QVERIFY(QFile::link(m_storage->mmc() + "/outside/keep.txt", old + "/filelink"));
    // QFileInfo::exists follows links and says no for this one. Removal that relied on it would
    // leave the link, and the folder could not be deleted.
    QVERIFY(QFile::link(m_storage->mmc() + "/gone", old + "/broken"));
    QVERIFY(m_list->removePath(old));
    QVERIFY(!m_storage->exists("mmc0p2/Old"));
    QCOMPARE(m_storage->read("outside/keep.txt"), QByteArray("keep"));
    // A marked link to a folder goes as a link.
    QVERIFY(QFile::link(m_storage->mmc() + "/outside", m_storage->internal() + "/toplink"));
    // Treating the link as a folder would empty the target; the read of keep.txt below would show
    // that.
    QVERIFY(m_list->removePath(m_storage->internal() + "/toplink"));
    QVERIFY(!m_storage->exists("mmc0p2/toplink"));
    QCOMPARE(m_storage->read("outside/keep.txt"), QByteArray("keep"));
}

void TestFileOperations::removeFailureStops()
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QVERIFY(m_storage->put(QStringLiteral("mmc0p2/Old/%1").arg(name)));
    // Copied into the lambda, so the replacement calls the real remove and not itself.
    auto remove = m_ops.remove;
    QFilemanagerListWidget::fileOps().remove = [remove](const QString &path) {
        return path.endsWith(QLatin1String("/b.txt")) ? false : remove(path);
    };
    QVERIFY(!m_list->removePath(m_storage->internal() + "/Old"));
    // Entries go in name order and nothing is rolled back: a.txt is already gone when b.txt fails,
    // and c.txt is never reached.
    QVERIFY(!m_storage->exists("mmc0p2/Old/a.txt"));
    QVERIFY(m_storage->exists("mmc0p2/Old/b.txt"));
    QVERIFY(m_storage->exists("mmc0p2/Old/c.txt"));
}

void TestFileOperations::removeStopsPlayingSong_data()
{
    QTest::addColumn<QString>("playing");   // below the internal storage
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<bool>("songThereAtStop");

    // The player holds SONG.MP3 while the disk has Song.mp3, so the comparison must ignore case.
    // Removing the song itself stops the player before the file goes; for its folder the stop
    // comes after.
    QTest::newRow("the song, in other letter case") << "/Music/SONG.MP3" << "/Music/Song.mp3" << true << true;
    QTest::newRow("its folder") << "/Music/Song.mp3" << "/Music" << true << false;
    // Nothing stops here, so the last column is not compared.
    QTest::newRow("another song") << "/Music/Song.mp3" << "/other.mp3" << false << true;
}

void TestFileOperations::removeStopsPlayingSong()
{
    QFETCH(QString, playing);
    QFETCH(QString, removed);
    QFETCH(bool, stops);
    QFETCH(bool, songThereAtStop);

    // A decoder that plays until it is killed.
    m_storage->root.addProgram("/usr/local/astrel/bin/madplay", "exec sleep 600");
    m_storage->root.addProgram("/vexa/bin/amixer");
    QMusicUtil::environment().pauseAfterMixer = [] {};
    QVERIFY(m_storage->put("mmc0p2/Music/Song.mp3", "ID3"));
    QVERIFY(m_storage->put("mmc0p2/other.mp3", "ID3"));
    const QString song = m_storage->internal() + "/Music/Song.mp3";
    QMusicUtil *music = QMusicUtil::getInstance();
    music->SetPlayList({m_storage->internal() + playing});
    music->play(0);
    // The decoder needs time to start. Until a playing file is reported, removePath would have
    // nothing to compare with.
    QTRY_VERIFY_WITH_TIMEOUT(!music->getPlayingFile().isEmpty(), 20000);
    bool stopped = false;
    bool there = false;
    // The result is read straight after removePath with no event loop in between, so the signal
    // must arrive during that call, and there shows the disk at that very moment.
    const QMetaObject::Connection watch = connect(music, &QMusicUtil::signalStop, this, [&] {
        stopped = true;
        there = QFileInfo::exists(song);
    });
    QVERIFY(m_list->removePath(m_storage->internal() + removed));
    // The lambda refers to local variables while the player is a shared instance that outlives
    // this function, so the connection has to end first.
    disconnect(watch);
    QCOMPARE(stopped, stops);
    if (stops)
        QCOMPARE(there, songThereAtStop);
    // In the row with another song the decoder is still running and must not reach into the next
    // test.
    music->stop();
}

void TestFileOperations::rename_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("done");

    QTest::newRow("file") << "Notes.txt" << "Diary.txt" << true;
    QTest::newRow("folder") << "Books" << "Novels" << true;
    QTest::newRow("onto an existing file") << "Notes.txt" << "Other.txt" << false;
    // The target is empty on purpose: a plain POSIX rename replaces an empty folder without an
    // error, so this has to be refused beforehand.
    QTest::newRow("onto an existing folder") << "Books" << "Empty" << false;
    // A slash would turn the rename into a move to another folder.
    QTest::newRow("slash") << "Notes.txt" << "a/b.txt" << false;
    QTest::newRow("dot dot") << "Notes.txt" << ".." << false;
    QTest::newRow("leading dot") << "Notes.txt" << ".x" << false;
    QTest::newRow("empty") << "Notes.txt" << "" << false;
    // 296 letters and the 4 of .txt make 300 bytes, over the usual limit of 255 for a name. The
    // next row has 251 + 4 = 255 and just fits.
    QTest::newRow("300 bytes") << "Notes.txt" << QString(296, 'n') + ".txt" << false;
    QTest::newRow("255 bytes") << "Notes.txt" << QString(251, 'n') + ".txt" << true;
}

void TestFileOperations::rename()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, done);

    QVERIFY(m_storage->put("mmc0p2/Notes.txt", "notes"));
    QVERIFY(m_storage->put("mmc0p2/Other.txt", "other"));
    QVERIFY(m_storage->put("mmc0p2/Books/a.pdf"));
    QVERIFY(m_storage->putDir("mmc0p2/Empty"));
    const QStringList before = QDir(m_storage->internal()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(m_list->renamePath(m_storage->internal() + "/" + from, to), done);
    if (done) {
        QVERIFY(!m_storage->exists("mmc0p2/" + from));
        QVERIFY(m_storage->exists("mmc0p2/" + to));
    } else {
        // Hidden names are not listed, so a rename to .x would show as a missing Notes.txt.
        QCOMPARE(QDir(m_storage->internal()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // The list of names would not reveal new contents under an old name.
        QCOMPARE(m_storage->read("mmc0p2/Other.txt"), QByteArray("other"));
    }
}

QTEST_MAIN(TestFileOperations)
#include "tst_fileoperations.moc"
