// Song tags: the text form read back from generated ID3v1 and
// ID3v2.2/2.3/2.4 files (genre forms among them), the announced tag size,
// a reader after a failed open, and files tagged by lame.
#include "music/qmusictag.h"
#include "mp3fixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Mp3Fixtures;

// Builds small tagged files in a temporary directory, reads them back through QMusicTagReader and
// compares the result with exact bytes. Qt Test pairs a slot with the one of the same name ending
// in _data, which fills a table and has the slot run once for each row. Files are generated from
// fixtures, or encoded by an external lame program where one is installed. The slots share only
// the directory, so none depends on another having run, but their file names must stay distinct.
class TestMusicTag : public QObject
{
    Q_OBJECT

private slots:
    void textForm_data();
    void textForm();
    void tagSize_data();
    void tagSize();
    void failedReopenHoldsNothing();
    void readOnlyAlways();
    void lameTags_data();
    void lameTags();

private:
    // A new reader for each call keeps one row's state from reaching the next. The path goes
    // through QFile::encodeName because the reader takes bytes, and the same encoding is used to
    // build the expected File line.
    QByteArray textOf(const QString &path)
    {
        QMusicTagReader reader;
        return reader.readTag(QFile::encodeName(path), true).toText();
    }
    // Removed with its contents when the test object is destroyed, so the tests do no cleanup of
    // their own.
    QTemporaryDir m_dir;
};

void TestMusicTag::textForm_data()
{
    // Tag bytes for the two ends of the file: ID3v2 rows fill this column, while ID3v1 belongs at
    // the end and goes into the next one.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("expected");   // without the File line

    // Each of the four bytes becomes one Latin-1 character, U+00C4 U+00E3 U+00BA U+00C3, so
    // toUtf8() later yields eight bytes. The row using it pins that the reader trusts the declared
    // encoding and does not guess another.
    const QString gbkTitle = QString::fromLatin1("\xc4\xe3\xba\xc3");   // GBK bytes of a two-character word
    QTest::newRow("v2.3 latin1 title artist album")
        << id3v2(3, {textFrame("TIT2", Latin1, {"Caf\u00e9"}), textFrame("TPE1", Latin1, {"Ann"}),
                     textFrame("TALB", Latin1, {"First"})})
        << QByteArray() << QByteArray("Title\t:\tCaf\xc3\xa9\nArtist\t:\tAnn\nAlbum\t:\tFirst\n");
    QTest::newRow("v2.3 utf16 with bom")
        << id3v2(3, {textFrame("TIT2", Utf16, {QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac")}),
                     textFrame("TRCK", Utf16, {"3/12"})})
        << QByteArray() << QByteArray("Title\t:\t\xe6\x97\xa5\xe6\x9c\xac\nTrack\t:\t3/12\n");
    QTest::newRow("v2.4 utf16be")
        << id3v2(4, {textFrame("TPE1", Utf16BE, {QString::fromUtf8("\xc3\x85sa")})})
        << QByteArray() << QByteArray("Artist\t:\t\xc3\x85sa\n");
    QTest::newRow("v2.4 utf8 year")
        << id3v2(4, {textFrame("TIT2", Utf8, {QString::fromUtf8("\xe2\x82\xac uro")}), textFrame("TDRC", Utf8, {"1999"})})
        << QByteArray() << QByteArray("Title\t:\t\xe2\x82\xac uro\nYear\t:\t1999\n");
    QTest::newRow("gbk bytes read as latin1")
        << id3v2(3, {rawTextFrame("TIT2", Latin1, "\xc4\xe3\xba\xc3")}) << QByteArray()
        << ("Title\t:\t" + gbkTitle.toUtf8() + "\n");
    QTest::newRow("comment text only")
        << id3v2(3, {commentFrame(Latin1, "eng", "", "Great")}) << QByteArray() << QByteArray("Comment\t:\tGreat\n");
    QTest::newRow("comment with description")
        << id3v2(4, {commentFrame(Utf8, "deu", "note", "Gut")}) << QByteArray() << QByteArray("Comment\t:\tGut\n");
    // The number is an index into the ID3v1 genre list, where 13 is Pop and 17 is Rock.
    QTest::newRow("genre (13)") << id3v2(3, {textFrame("TCON", Latin1, {"(13)"})}) << QByteArray()
                                << QByteArray("Genre\t:\tPop\n");
    QTest::newRow("genre 13") << id3v2(4, {textFrame("TCON", Utf8, {"13"})}) << QByteArray()
                              << QByteArray("Genre\t:\tPop\n");
    QTest::newRow("genre Trip-Hop") << id3v2(4, {textFrame("TCON", Utf8, {"Trip-Hop"})}) << QByteArray()
                                    << QByteArray("Genre\t:\tTrip-Hop\n");
    // The older reference forms, as taggers still write them into v2.4
    // tags, read as the older tags do.
    QTest::newRow("v2.4 genre (13)") << id3v2(4, {textFrame("TCON", Latin1, {"(13)"})}) << QByteArray()
                                     << QByteArray("Genre\t:\tPop\n");
    QTest::newRow("v2.4 genre (13) utf16") << id3v2(4, {textFrame("TCON", Utf16, {"(13)"})}) << QByteArray()
                                           << QByteArray("Genre\t:\tPop\n");
    // Text after the closing parenthesis is dropped when the reference resolves: "(13)Britpop"
    // gives Pop, not Britpop.
    QTest::newRow("v2.4 genre (13) with a refinement")
        << id3v2(4, {textFrame("TCON", Utf8, {"(13)Britpop"})}) << QByteArray() << QByteArray("Genre\t:\tPop\n");
    QTest::newRow("v2.3 genre (13) with a refinement")
        << id3v2(3, {textFrame("TCON", Latin1, {"(13)Britpop"})}) << QByteArray() << QByteArray("Genre\t:\tPop\n");
    // With several references the first one wins, so 17 gives Rock and 13 is ignored.
    QTest::newRow("v2.4 genre (17)(13)") << id3v2(4, {textFrame("TCON", Utf8, {"(17)(13)"})}) << QByteArray()
                                         << QByteArray("Genre\t:\tRock\n");
    QTest::newRow("v2.4 genre (RX)") << id3v2(4, {textFrame("TCON", Utf8, {"(RX)"})}) << QByteArray()
                                     << QByteArray("Genre\t:\tRemix\n");
    // A number without a name comes out as the bare digits, with the parentheses removed.
    QTest::newRow("v2.4 genre (200), not in the list") << id3v2(4, {textFrame("TCON", Utf8, {"(200)"})})
                                                       << QByteArray() << QByteArray("Genre\t:\t200\n");
    // A doubled opening parenthesis stands for a literal one, so "((Live)" loses one character and
    // is not looked up as a reference.
    QTest::newRow("v2.4 genre ((escaped)") << id3v2(4, {textFrame("TCON", Utf8, {"((Live)"})}) << QByteArray()
                                           << QByteArray("Genre\t:\t(Live)\n");
    // Without a closing parenthesis this is no reference, and the text passes through unchanged.
    QTest::newRow("v2.4 genre (13 unclosed") << id3v2(4, {textFrame("TCON", Utf8, {"(13"})}) << QByteArray()
                                             << QByteArray("Genre\t:\t(13\n");
    // The second string would resolve to Pop if it were looked at; Indie shows that the first
    // string alone counts.
    QTest::newRow("v2.4 genre in a second string only")
        << id3v2(4, {textFrame("TCON", Utf8, {"Indie", "13"})}) << QByteArray() << QByteArray("Genre\t:\tIndie\n");
    QTest::newRow("v2.2 title and genre (13)")
        << id3v2(2, {textFrame("TIT2", Latin1, {"Old"}), textFrame("TCON", Latin1, {"(13)"})}) << QByteArray()
        << QByteArray("Title\t:\tOld\nGenre\t:\tPop\n");
    // A tab inside a value is not escaped, so whoever parses a line has to split at the first
    // separator only.
    QTest::newRow("tab in title") << id3v2(4, {textFrame("TIT2", Utf8, {"a\tb"})}) << QByteArray()
                                  << QByteArray("Title\t:\ta\tb\n");
    QTest::newRow("multi-string: first only")
        << id3v2(4, {textFrame("TPE1", Utf8, {"One", "Two"})}) << QByteArray() << QByteArray("Artist\t:\tOne\n");
    QTest::newRow("only the first frame of an id")
        << id3v2(3, {textFrame("TIT2", Latin1, {"First"}), textFrame("TIT2", Latin1, {"Second"})}) << QByteArray()
        << QByteArray("Title\t:\tFirst\n");
    // The frames are stored in a different order from the expected lines, which shows that the
    // text form sets the order and not the file.
    QTest::newRow("fields in fixed order")
        << id3v2(4, {textFrame("TRCK", Utf8, {"7"}), commentFrame(Utf8, "eng", "", "c"), textFrame("TDRC", Utf8, {"2001"}),
                     textFrame("TCON", Utf8, {"Jazz"}), textFrame("TALB", Utf8, {"Al"}), textFrame("TPE1", Utf8, {"Ar"}),
                     textFrame("TIT2", Utf8, {"Ti"})})
        << QByteArray()
        << QByteArray("Title\t:\tTi\nArtist\t:\tAr\nAlbum\t:\tAl\nGenre\t:\tJazz\nYear\t:\t2001\nTrack\t:\t7\nComment\t:\tc\n");
    QTest::newRow("id3v1 only") << QByteArray() << id3v1("Song", "Band", "Record", "1987", "Nice", 4, 13)
                                << QByteArray("Title\t:\tSong\nArtist\t:\tBand\nAlbum\t:\tRecord\nGenre\t:\tPop\n"
                                              "Year\t:\t1987\nTrack\t:\t4\nComment\t:\tNice\n");
    QTest::newRow("no tag") << QByteArray() << QByteArray() << QByteArray();
    // The last argument overrides the announced size, which is far more than the single frame
    // holds. The expected column is not compared for this row.
    QTest::newRow("header announcing 1000 bytes")
        << id3v2(3, {textFrame("TIT2", Latin1, {"Short"})}, 1000) << QByteArray() << QByteArray();
}

void TestMusicTag::textForm()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, expected);
    // A slash in a row name would otherwise be taken as a directory separator.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace('/', '_') + ".mp3");
    QVERIFY(write(path, before, 4, after));
    const QByteArray text = textOf(path);
    const QByteArray fileLine = "File\t:\t" + QFile::encodeName(path) + "\n";
    // Matched by row name: if the row is renamed, this branch no longer applies and the exact
    // comparison below runs instead.
    if (QByteArray(QTest::currentDataTag()) == "header announcing 1000 bytes") {
        // Whatever the library makes of the damaged tag, the File line
        // leads and nothing crashes.
        QVERIFY(text.startsWith(fileLine));
        return;
    }
    QCOMPARE(text, fileLine + expected);
}

void TestMusicTag::tagSize_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("size");
    // The size in an ID3v2 header leaves out the header's own 10 bytes, so 1000 announced gives
    // 1010.
    QTest::newRow("v2 header of 1000") << id3v2(3, {}, 1000) + QByteArray(1000, '\0') << 1010;
    // The explicit length of 16 is needed because the literal contains null bytes, at which the
    // constructor would otherwise stop.
    QTest::newRow("riff") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << 0;
    // 3 + 125 = 128 bytes, the fixed size of an ID3v1 tag.
    QTest::newRow("bare TAG") << QByteArray("TAG") + QByteArray(125, ' ') << 128;
    QTest::newRow("short file") << QByteArray("ID3") << 0;
    // Empty content means that tagSize() creates no file, so the path does not exist.
    QTest::newRow("missing") << QByteArray() << 0;
}

void TestMusicTag::tagSize()
{
    QFETCH(QByteArray, content);
    QFETCH(int, size);
    const QString path = m_dir.filePath(QStringLiteral("size-%1").arg(QTest::currentDataTag()));
    if (!content.isEmpty()) {
        // The file object goes out of scope before the size is read, which flushes the buffered
        // bytes to disk.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QCOMPARE(QMusicTagReader::tagSize(QFile::encodeName(path)), size);
}

void TestMusicTag::failedReopenHoldsNothing()
{
    const QString path = m_dir.filePath("reopen.mp3");
    QVERIFY(write(path, id3v2(4, {textFrame("TIT2", Utf8, {"Kept"})})));
    QMusicTagReader reader;
    QVERIFY(reader.open(QFile::encodeName(path), true));
    QCOMPARE(reader.title(), QByteArray("Kept"));
    // Reopened without a close in between, so the reader still holds the first file's title when
    // this open fails.
    QVERIFY(!reader.open(QFile::encodeName(m_dir.filePath("gone.mp3")), true));
    QVERIFY(!reader.isOpen());
    QCOMPARE(reader.title(), QByteArray());
    // The path is empty too: neither the earlier file nor the one that failed to open is reported.
    QCOMPARE(reader.fillTag().toText(), QByteArray("File\t:\t\n"));
    // Destroyed at the end of the scope: nothing is closed twice.
}

void TestMusicTag::readOnlyAlways()
{
    // Asking for read-write still only reads: the file stays byte for byte.
    const QString path = m_dir.filePath("rw.mp3");
    QVERIFY(write(path, id3v2(4, {textFrame("TIT2", Utf8, {"Same"})})));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    {
        // The inner scope destroys the reader before the file is compared, so a write made on
        // closing would also be caught.
        QMusicTagReader reader;
        QCOMPARE(reader.readTag(QFile::encodeName(path), false).title, QByteArray("Same"));
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestMusicTag::lameTags_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("id3v1 only") << "--id3v1-only";
    QTest::newRow("id3v2 latin1") << "--id3v2-latin1";
    QTest::newRow("id3v2 utf16") << "--id3v2-utf16";
}

void TestMusicTag::lameTags()
{
    QFETCH(QString, mode);
    // Searches the PATH; without lame the rows are skipped, not failed.
    const QString lame = QStandardPaths::findExecutable("lame");
    if (lame.isEmpty())
        QSKIP("lame is not installed");
    // A second of raw silence encoded and tagged by lame itself.
    const QString raw = m_dir.filePath("silence.raw");
    {
        QFile f(raw);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // This comes to 44100 bytes, a quarter of a second when taken as 16-bit stereo at 44.1
        // kHz.
        f.write(QByteArray(44100 * 2 * 2 / 4, '\0'));
    }
    // mid(2) drops the leading dashes, giving for example lame-id3v1-only.mp3, a separate file for
    // each mode.
    const QString out = m_dir.filePath("lame-" + mode.mid(2) + ".mp3");
    // The Japanese title cannot be written in Latin-1, so only the UTF-16 mode gets it; the others
    // use an accented letter that Latin-1 does have.
    const bool latin = mode != "--id3v2-utf16";
    const QString title = latin ? QString::fromUtf8("Caf\xc3\xa9 Song") : QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac");
    // Raw input has no header, so sample rate, width, sign and byte order must all be given here.
    QStringList args{"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", mode,
                     "--tt", title, "--ta", "Band", "--tl", "Album", "--ty", "2003", "--tn", "5",
                     "--tg", "Rock", "--tc", "Note", raw, out};
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Gives lame a UTF-8 locale for the non-ASCII title whatever the caller's settings; only the
    // child process is affected.
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.start(lame, args);
    // Also false if lame could not be started, so the exit code below is read only after a
    // finished run.
    QVERIFY(p.waitForFinished(VelaTestTime::scaled(60000)));
    QCOMPARE(p.exitCode(), 0);
    QMusicTagReader reader;
    const QMusicTag tag = reader.readTag(QFile::encodeName(out), true);
    QCOMPARE(QString::fromUtf8(tag.title), title);
    QCOMPARE(tag.artist, QByteArray("Band"));
    QCOMPARE(tag.album, QByteArray("Album"));
    QCOMPARE(tag.year, QByteArray("2003"));
    QCOMPARE(tag.track, QByteArray("5"));
    QCOMPARE(tag.genre, QByteArray("Rock"));
    QCOMPARE(tag.comment, QByteArray("Note"));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMusicTag)
#include "tst_musictag.moc"
