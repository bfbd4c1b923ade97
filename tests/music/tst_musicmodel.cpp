// The music library: scan order and what is left out, names, suffixes,
// titles and artists from the tags, search, sorting, look-ups, and the
// two loads.
#include "music/qmusicmodel.h"
#include "device/vela.h"
#include "mp3fixtures.h"
#include "testroot.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using namespace Mp3Fixtures;

// Builds small folder trees, loads them into the shared QMusicModel instance and compares rows,
// tags, search results and order with tables. The instance outlives each slot, so slots that load
// a tree call unload() first and then loadDir() on a fresh folder. loads() instead uses the two
// device folders, which stay empty until then because the trees lie elsewhere under the root.
class TestMusicModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scan_data();
    void scan();
    void titleAndArtist_data();
    void titleAndArtist();
    void search_data();
    void search();
    void sorting_data();
    void sorting();
    void lookups();
    void loads();

private:
    // Builds a tree under a fresh folder from entries: "a/b.mp3" a song
    // file, "d/" a folder, "l->target" a symbolic link.
    QString makeTree(const QStringList &entries);
    // Gives one "number path" string a row, so a wrong order and a wrong load number both show up
    // in one comparison.
    QStringList scanned(const QString &root) const;

    TestRoot m_root;
    // Numbers the trees t0, t1 and so on, so no test finds files of an earlier one.
    int m_trees = 0;
};

void TestMusicModel::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The settings file lives in the device root, not beside the test.
    QVERIFY(m_root.writeFile("/home/settings/" + QCoreApplication::applicationName() + ".ini", QByteArray()));
    QVERIFY(QDir().mkpath(m_root.host("/home/audio")));
    QVERIFY(QDir().mkpath(m_root.host("/mnt/mmc")));
    // Canonical paths are compared, so a symbolic link in the temporary folder's path makes no
    // difference.
    QCOMPARE(QDir(Vela::audioPath()).canonicalPath(), QDir(m_root.host("/home/audio")).canonicalPath());
}

QString TestMusicModel::makeTree(const QStringList &entries)
{
    const QString root = m_root.host(QStringLiteral("/trees/t%1").arg(m_trees++));
    QDir().mkpath(root);
    for (const QString &e : entries) {
        // An entry without an arrow comes back whole; "in/link->../out" gives "in/link" here and
        // "../out" as the target.
        const QString path = root + "/" + e.section("->", 0, 0);
        if (e.contains("->")) {
            // The link's folder has to exist first. A relative target counts from that folder, so
            // "../out" in "in" means the "out" beside it.
            QDir().mkpath(QFileInfo(path).path());
            const QString target = e.section("->", 1);
            QFile::link(target.startsWith('/') ? target : target, path);
        } else if (e.endsWith('/')) {
            QDir().mkpath(path);
        } else {
            write(path, QByteArray(), 1);
        }
    }
    return root;
}

QStringList TestMusicModel::scanned(const QString &root) const
{
    QMusicModel *m = QMusicModel::getInstance();
    QStringList out;
    for (int row = 0; row < m->rowCount(); ++row) {
        const QMusicInfo info = m->recordAt(row);
        // Cuts off the root and the slash after it.
        out << QStringLiteral("%1 %2").arg(info.number).arg(info.path.mid(root.size() + 1));
    }
    return out;
}

void TestMusicModel::scan_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("songs");   // "number relative-path"
    // The suffix is matched in either case, and a folder's own songs come before those of its
    // sub-folders, whatever the names.
    QTest::newRow("own songs in name order, then sub-folders")
        << QStringList{"b.mp3", "A.mp3", "a.MP3", "Z/c.mp3"} << QStringList{"0 A.mp3", "1 a.MP3", "2 b.mp3", "3 Z/c.mp3"};
    // A is finished, its sub-folder D included, before B begins; the numbers run on across
    // folders.
    QTest::newRow("depth first, folder by folder")
        << QStringList{"B/x.mp3", "A/D/y.mp3", "A/z.mp3", "top.mp3"}
        << QStringList{"0 top.mp3", "1 A/z.mp3", "2 A/D/y.mp3", "3 B/x.mp3"};
    QTest::newRow("a folder named x.mp3 is no song")
        << QStringList{"x.mp3/in.mp3", "y.mp3"} << QStringList{"0 y.mp3", "1 x.mp3/in.mp3"};
    QTest::newRow("hidden entries and .bookidxs are skipped")
        << QStringList{".bookidxs/h.mp3", ".hidden/h.mp3", ".h.mp3", "v.mp3"} << QStringList{"0 v.mp3"};
    QTest::newRow("other suffixes are skipped") << QStringList{"a.mp3.txt", "b.wav", "c.mp3"} << QStringList{"0 c.mp3"};
    QTest::newRow("a link to a song is not listed") << QStringList{"real.mp3", "link.mp3->real.mp3"}
                                                    << QStringList{"0 real.mp3"};
    // Following the link would list o.mp3 a second time, under in/link.
    QTest::newRow("a link to a folder is not followed")
        << QStringList{"out/o.mp3", "in/link->../out", "in/i.mp3"} << QStringList{"0 in/i.mp3", "1 out/o.mp3"};
    // "loop" leads back to the tree's root and "self" to d itself, so a walk through either would
    // meet s.mp3 again and again.
    QTest::newRow("a link loop ends") << QStringList{"d/s.mp3", "d/loop->..", "d/self->."} << QStringList{"0 d/s.mp3"};
    QTest::newRow("a link to / is not walked") << QStringList{"root->/", "s.mp3"} << QStringList{"0 s.mp3"};
    QTest::newRow("empty") << QStringList{"e/"} << QStringList();
}

void TestMusicModel::scan()
{
    QFETCH(QStringList, tree);
    const QString root = makeTree(tree);
    QMusicModel *m = QMusicModel::getInstance();
    // Drops the songs of the previous data row; the expected numbers start at 0 again.
    m->unload();
    QMusicModel::loadDir(root);
    QTEST(scanned(root), "songs");
    // Loading a folder that does not exist must neither clear the list nor add to it.
    QMusicModel::loadDir(m_root.host("/no/such/folder"));
    QTEST(scanned(root), "songs");
}

void TestMusicModel::titleAndArtist_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::newRow("no tag") << "plain.mp3" << QByteArray() << "plain" << "mp3" << "plain" << "Unknown";
    // Name and suffix are cut at different dots: the name ends before the last one, the suffix
    // starts after the first, so "set" appears in both.
    QTest::newRow("live.set") << "live.set.mp3" << QByteArray() << "live.set" << "set.mp3" << "live.set" << "Unknown";
    QTest::newRow("artist only") << "a.mp3" << id3v2(4, {textFrame("TPE1", Utf8, {"Band"})}) << "a" << "mp3" << "a"
                                 << "Band";
    // The three bytes are one character in UTF-8 and are written to the tag as UTF-16, so the
    // title has to survive a change of encoding.
    QTest::newRow("title and artist") << "b.mp3"
                                      << id3v2(3, {textFrame("TIT2", Utf16, {QString::fromUtf8("\xe6\x97\xa5")}),
                                                   textFrame("TPE1", Latin1, {"X"})})
                                      << "b" << "mp3" << QString::fromUtf8("\xe6\x97\xa5") << "X";
    // The part after the tab is dropped, not joined on with a blank.
    QTest::newRow("tab in title cuts it") << "c.mp3" << id3v2(4, {textFrame("TIT2", Utf8, {"one\ttwo"})}) << "c" << "mp3"
                                          << "one" << "Unknown";
    QTest::newRow("markup kept as text") << "<b>x.mp3" << id3v2(4, {textFrame("TIT2", Utf8, {"<img src=a>"})})
                                         << "<b>x" << "mp3" << "<img src=a>" << "Unknown";
}

void TestMusicModel::titleAndArtist()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, tag);
    // A tree without entries is an empty folder, so the song written next is the single row
    // checked below.
    const QString root = makeTree({});
    QVERIFY(write(root + "/" + file, tag, 1));
    QMusicModel *m = QMusicModel::getInstance();
    m->unload();
    QMusicModel::loadDir(root);
    QCOMPARE(m->rowCount(), 1);
    // The display role carries the whole record, not a string, which is how the fields can be read
    // from one call.
    const QMusicInfo info = m->data(m->index(0), Qt::DisplayRole).value<QMusicInfo>();
    QTEST(info.name, "name");
    QTEST(info.suffix, "suffix");
    QTEST(info.title, "title");
    QTEST(info.artist, "artist");
    QCOMPARE(info.path, root + "/" + file);
    QCOMPARE(info.lastModified, QFileInfo(info.path).lastModified());
    QVERIFY(!info.playing);
}

void TestMusicModel::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // Matching ignores case and finds the text anywhere in a name; the results come in name order,
    // not in the order the files were made.
    QTest::newRow("BEAT") << "BEAT" << QStringList{"Beat It", "heartbeat"};
    QTest::newRow("empty finds all") << "" << QStringList{"Beat It", "Calm", "heartbeat"};
    QTest::newRow("none") << "zzz" << QStringList();
}

void TestMusicModel::search()
{
    QFETCH(QString, text);
    const QString root = makeTree({"heartbeat.mp3", "Calm.mp3", "Beat It.mp3"});
    QMusicModel *m = QMusicModel::getInstance();
    m->unload();
    QMusicModel::loadDir(root);
    // A playing mark in the library is not copied.
    QMusicInfo first = m->recordAt(0);
    first.playing = true;
    // recordAt gave a copy, so the mark reaches the library when the record is written back.
    m->replaceAt(0, first);
    // Results go into the second instance; the library keeps its rows.
    QMusicModel::search(text);
    QMusicModel *r = QMusicModel::getSearchInstance();
    QStringList names;
    for (int row = 0; row < r->rowCount(); ++row) {
        names << r->getName(row);
        QVERIFY(!r->recordAt(row).playing);
        // The load number finds the same song in the library.
        QCOMPARE(m->getPath(m->getIndexByNumber(r->getNumber(row))), r->getPath(row));
    }
    QTEST(names, "found");
}

void TestMusicModel::sorting_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("order");
    // Times: b oldest, then a and c at the same second.
    QTest::newRow("by time, ties by name") << 0 << QStringList{"b", "a", "c"};
    QTest::newRow("by name") << 1 << QStringList{"a", "b", "c"};
    QTest::newRow("2 is by name") << 2 << QStringList{"a", "b", "c"};
}

void TestMusicModel::sorting()
{
    QFETCH(int, type);
    const QString root = makeTree({"c.mp3", "b.mp3", "a.mp3"});
    const QDateTime t(QDate(2020, 1, 1), QTime(12, 0));
    // Times are set by hand, since files written moments apart could carry nearly equal ones. Each
    // file is open while its time is set.
    for (const auto &[name, time] : {std::pair<QString, QDateTime>{"a", t}, {"b", t.addDays(-1)}, {"c", t}}) {
        QFile f(root + "/" + name + ".mp3");
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    QMusicModel *m = QMusicModel::getInstance();
    m->unload();
    QMusicModel::loadDir(root);
    // Loading numbers a, b, c as 0, 1, 2. Sorted by time, a moves to row 1 and must still be found
    // under number 0.
    m->sortByType(type);
    QStringList names;
    for (int row = 0; row < m->rowCount(); ++row)
        names << m->getName(row);
    QTEST(names, "order");
    // Load numbers move with their records.
    QCOMPARE(m->getName(m->getIndexByNumber(0)), QString("a"));
}

void TestMusicModel::lookups()
{
    const QString root = makeTree({"one.mp3", "two.mp3"});
    QMusicModel *m = QMusicModel::getInstance();
    m->unload();
    QMusicModel::loadDir(root);
    // With two songs, row 2 is the first one out of range; numbers answer -1 there and strings
    // come back empty.
    QCOMPARE(m->getNumber(m->rowCount()), -1);
    QCOMPARE(m->getNumber(-1), -1);
    QCOMPARE(m->getIndexByNumber(7), -1);
    QCOMPARE(m->getIndexByNumber(-1), -1);
    QCOMPARE(m->getName(5), QString());
    QCOMPARE(m->getPath(-1), QString());
    // 130 is 2 + 128, Qt's right and vertically centred alignment flags.
    QCOMPARE(m->data(m->index(0), Qt::TextAlignmentRole).toInt(), 130);
    QVERIFY(!m->data(m->index(0), Qt::EditRole).isValid());
    QVERIFY(!m->data(m->index(2), Qt::DisplayRole).isValid());
    QCOMPARE(m->getNameByPath(root + "/two.mp3"), QString("two"));
    // Unlike the search, the look-up by path minds the case.
    QCOMPARE(m->getNameByPath(root + "/TWO.mp3"), QString());
    QCOMPARE(m->getNameByPath(QString()), QString());
    // Rows out of range are ignored.
    QMusicInfo x;
    x.name = "x";
    m->replaceAt(2, x);
    m->replaceAt(-1, x);
    QCOMPARE(m->rowCount(), 2);
    // A row out of range gives a default record.
    QCOMPARE(m->recordAt(9).number, QMusicInfo().number);
    // Attached after the ignored replaceAt calls, so the one signal counted is that of setData.
    QSignalSpy changed(m, &QMusicModel::dataChanged);
    QVERIFY(m->setData(m->index(1), QVariant::fromValue(x), Qt::EditRole));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m->getName(1), QString("x"));
    QVERIFY(!m->setData(m->index(1), QVariant::fromValue(x), Qt::DisplayRole));
    // A variant holding no song record is accepted too, and the row ends up with an empty name.
    QVERIFY(m->setData(m->index(1), QVariant("text"), Qt::EditRole));
    QCOMPARE(m->getName(1), QString());
}

void TestMusicModel::loads()
{
    QMusicModel *m = QMusicModel::getInstance();
    QSignalSpy finished(m, &QMusicModel::reloadFinished);
    // Nothing anywhere: empty, loaded, announced.
    QMusicModel::loadMusics();
    QCOMPARE(m->rowCount(), 0);
    QVERIFY(m->isLoaded());
    QCOMPARE(finished.count(), 1);
    // Eight songs in the internal folder and four on the card make 12 rows. The internal ones come
    // first, so the card starts at row 8.
    for (int i = 0; i < 8; ++i)
        QVERIFY(write(m_root.host(QStringLiteral("/home/audio/s%1.mp3").arg(i)), QByteArray(), 1));
    for (int i = 0; i < 4; ++i)
        QVERIFY(write(m_root.host(QStringLiteral("/mnt/mmc/mmc1p1/c%1.mp3").arg(i)), QByteArray(), 1));
    QMusicModel::loadMusics();
    QCOMPARE(m->rowCount(), 12);
    QCOMPARE(finished.count(), 2);
    QCOMPARE(m->getName(0), QString("s0"));
    QCOMPARE(m->getName(8), QString("c0"));
    QCOMPARE(m->getNumber(11), 11);
    // Clearing the flag shows how reloadMusics differs from loadMusics: it refreshes the rows but
    // neither sets the flag nor emits reloadFinished, so the count stays at 2.
    m->setLoaded(false);
    QMusicModel::reloadMusics();
    QCOMPARE(m->rowCount(), 12);
    QCOMPARE(finished.count(), 2);
    QVERIFY(!m->isLoaded());
    // The number of songs is also kept in the settings.
    QCOMPARE(Vela::settings()->value("music/size").toInt(), 12);
}

QTEST_GUILESS_MAIN(TestMusicModel)
#include "tst_musicmodel.moc"
