// The per-book info file: its format, recovery from damage, refresh and
// where it is written.
#include "library/bookinfo.h"
#include "library/bookinfoscan.h"
#include "library/folderrecord.h"
#include "library/velalistmodel.h"
#include "library/velamarkmodel.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include <cstdio>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

const char sampleTemplate[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<book>\n"
    "\t<info>\n"
    "\t\t<title>A Novel &amp; &lt;Friends&gt;</title>\n"
    "\t\t<author>Jane Doe</author>\n"
    "\t\t<publish-time>2009-03-01T00:00:00</publish-time>\n"
    "\t\t<download-time>%DOWNLOAD%</download-time>\n"
    "\t\t<mark-count>1</mark-count>\n"
    "\t\t<note-count>1</note-count>\n"
    "\t\t<hili-count>1</hili-count>\n"
    "\t\t<page-count>312</page-count>\n"
    "\t\t<last-read-link>pos=1234</last-read-link>\n"
    "\t\t<last-read-page>17</last-read-page>\n"
    "\t\t<next-note-id>2</next-note-id>\n"
    "\t\t<font-size>1.5</font-size>\n"
    "\t\t<page-mode>0</page-mode>\n"
    "\t\t<cepub-icon>0</cepub-icon>\n"
    "\t</info>\n"
    "\t<marks>\n"
    "\t\t<mark type=\"mark\">\n"
    "\t\t\t<text>It was a dark night</text>\n"
    "\t\t\t<url>%BOOK%</url>\n"
    "\t\t\t<bookmark>pos=1234</bookmark>\n"
    "\t\t\t<page>17</page>\n"
    "\t\t\t<pos>0.2500000</pos>\n"
    "\t\t\t<rank>0</rank>\n"
    "\t\t</mark>\n"
    "\t\t<mark type=\"note\" id=\"1\">\n"
    "\t\t\t<text>Remember this</text>\n"
    "\t\t\t<url>%BOOK%</url>\n"
    "\t\t\t<bookmark>pos=2000</bookmark>\n"
    "\t\t\t<page>20</page>\n"
    "\t\t\t<pos>0.3333340</pos>\n"
    "\t\t\t<rank>0</rank>\n"
    "\t\t</mark>\n"
    "\t\t<mark type=\"hili\">\n"
    "\t\t\t<text>the highlighted words</text>\n"
    "\t\t\t<url>%BOOK%</url>\n"
    "\t\t\t<bookmark>#HL|10|20</bookmark>\n"
    "\t\t\t<page>1</page>\n"
    "\t\t\t<pos>0.1234570</pos>\n"
    "\t\t\t<rank>0</rank>\n"
    "\t\t</mark>\n"
    "\t</marks>\n"
    "</book>\n";

const QDateTime bookTime(QDate(2010, 6, 12), QTime(9, 30, 15));

QByteArray sample(const QString &book)
{
    QByteArray s(sampleTemplate);
    s.replace("%DOWNLOAD%", bookTime.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toUtf8());
    s.replace("%BOOK%", book.toUtf8());
    return s;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

// The child's side of the interrupted-save test: saves two different
// versions of one book's file in turn for ever, one line out per save.
int saveLoop(const QString &book)
{
    for (quint64 n = 0;; ++n) {
        BookInfo info;
        info.title = (n % 2) ? QStringLiteral("New") : QStringLiteral("Old");
        info.downloadTime = bookTime;
        QList<BookLocation> marks;
        for (int i = 0; i < ((n % 2) ? 200 : 3); ++i) {
            BookLocation m;
            m.text = QStringLiteral("mark %1 ").arg(i).repeated(20);
            m.url = book;
            marks << m;
        }
        BookInfoFile(book).save(&info, &marks);
        std::printf("%llu\n", static_cast<unsigned long long>(n));
        std::fflush(stdout);
    }
}

// The kill trials of a test: VELA_KILL_TRIALS of them (200 by default), or
// where they take longer than the time set aside for them (a busy
// machine), those that fit, at least a tenth of them.
struct KillTrials
{
    KillTrials() { spent.start(); }
    bool more(int trial) const
    {
        return trial < planned && (trial < qMax(1, planned / 10) || spent.elapsed() < VelaTestTime::scaled(40000));
    }

    const int planned = qEnvironmentVariableIsSet("VELA_KILL_TRIALS") ? qEnvironmentVariableIntValue("VELA_KILL_TRIALS")
                                                                       : 200;
    int done = 0;
    QElapsedTimer spent;
};

// The child's side of the first-save trials: the reader opens the book,
// whose annotations are in its fallback file, says so, and adds a bookmark
// (the first save into the book's own folder); then it waits to be killed.
int firstSave(const QString &book)
{
    VelaMarkModel model;
    model.load(book);
    std::printf("loaded %d\n", model.rowCount());
    std::fflush(stdout);
    BookLocation added;
    added.text = QStringLiteral("added by the reader");
    added.url = book;
    added.bookmark = QStringLiteral("pos=added");
    added.pos = 0.99;
    model.addBookmark(added);
    std::printf("saved\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// A book's annotations for the damage tests: count marks of each kind,
// every one told apart by its text and bookmark.
QList<BookLocation> numberedMarks(const QString &book, int count)
{
    QList<BookLocation> marks;
    for (int i = 1; i <= count; ++i) {
        BookLocation m;
        m.type = i % 3;
        m.id = m.type == BookLocation::Note ? i : 0;
        m.text = QStringLiteral("mark %1").arg(i);
        m.url = book;
        m.bookmark = QStringLiteral("pos=%1").arg(i);
        m.page = i;
        marks << m;
    }
    return marks;
}

// The offset of the n-th (from 1) mark's start tag, and the end of its end tag.
int markStart(const QByteArray &data, int n)
{
    int at = -1;
    for (int i = 0; i < n; ++i)
        at = data.indexOf("<mark type=", at + 1);
    return at;
}

int markEnd(const QByteArray &data, int n)
{
    const int end = data.indexOf("</mark>", markStart(data, n));
    return end < 0 ? -1 : end + 7;
}

// Empty when the book's info file gives back every mark of all, in order;
// otherwise what it lost.
QString marksLost(const QString &book, const QList<BookLocation> &all)
{
    BookInfo info;
    QList<BookLocation> back;
    BookInfoFile(book).load(&info, &back);
    if (back.size() != all.size())
        return QStringLiteral("%1 of %2 annotations left").arg(back.size()).arg(all.size());
    for (int i = 0; i < all.size(); ++i) {
        if (back.at(i).bookmark != all.at(i).bookmark)
            return QStringLiteral("annotation %1 is %2").arg(i).arg(back.at(i).bookmark);
    }
    return QString();
}

// Warnings of the code under test, counted while a test needs them.
QStringList *caughtWarnings = nullptr;
QtMessageHandler previousHandler = nullptr;

void catchWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (caughtWarnings && type == QtWarningMsg)
        caughtWarnings->append(text);
    previousHandler(type, context, text);
}

// The child's side of the killed-scan trials: the library scans the folder
// again and again, the book's time moved at each so that every scan
// rewrites its info file; it says so once it starts.
int scanLoop(const QString &folder, const QString &book)
{
    std::printf("scanning\n");
    std::fflush(stdout);
    for (quint64 n = 0;; ++n) {
        setModified(book, bookTime.addSecs(qint64(n % 2 ? 60 : 120)));
        VelaListModel model;
        model.load(folder);
    }
}

// The child's side of the killed record-write trials: the library scans
// the folder again and again; every other scan the book's time moves (the
// scan rewrites its info file and leaves it out of the folder's record),
// and after it the info file's time goes back an hour (the next scan reads
// it and takes it into the record), so that every scan writes the record.
int recordLoop(const QString &folder, const QString &book)
{
    const QString infoPath = BookInfoFile::primaryPath(QFileInfo(book));
    std::printf("scanning\n");
    std::fflush(stdout);
    for (quint64 n = 0;; ++n) {
        if (n % 2 == 0)
            setModified(book, bookTime.addSecs(qint64(n % 4 ? 60 : 120)));
        VelaListModel model;
        model.load(folder);
        if (n % 2 == 0)
            setModified(infoPath, QDateTime::currentDateTime().addSecs(-3600));
    }
}

// Every value of a book's record, to compare two of them whole.
QString describe(const BookInfo &b)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13|%14|%15")
        .arg(b.title, b.filePath, b.author, b.publishTime.toString(Qt::ISODateWithMs),
             b.downloadTime.toString(Qt::ISODateWithMs))
        .arg(b.markCount)
        .arg(b.noteCount)
        .arg(b.hiliCount)
        .arg(b.pageCount)
        .arg(b.lastReadLink)
        .arg(b.lastReadPage)
        .arg(b.nextNoteId)
        .arg(b.fontSize)
        .arg(b.pageMode)
        .arg(b.cepubIcon);
}

// The library's records of a folder's books, in the walk's order.
QStringList scanned(const QString &folder, quint64 *infoReads = nullptr)
{
    const quint64 before = velaInfoFileReads;
    VelaListModel model;
    model.load(folder);
    if (infoReads)
        *infoReads = velaInfoFileReads - before;
    QStringList books;
    for (int r = 0; r < model.rowCount(); ++r)
        books << describe(model.index(r, 0).data().value<BookInfo>());
    books.sort();
    return books;
}

// What the info files of the books say, read as a scan without a record
// reads them.
QStringList fromInfoFiles(const QStringList &books)
{
    QStringList all;
    for (const QString &book : books) {
        BookInfo info;
        BookInfoFile::readInfo(BookInfoFile::primaryPath(QFileInfo(book)), &info, nullptr);
        info.filePath = book;
        all << describe(info);
    }
    all.sort();
    return all;
}

} // namespace

class TestBookInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void sampleRoundTripsByteForByte();
    void firstScanWritesInfoOnly();
    void damagedFileIsMadeAgain_data();
    void damagedFileIsMadeAgain();
    void refreshAfterBookChanges_data();
    void refreshAfterBookChanges();
    void valuesAreWrittenAndRead_data();
    void valuesAreWrittenAndRead();
    void markAttributes_data();
    void markAttributes();
    void saveWithoutListKeepsAndRecountsMarks();
    void unwritableFolderUsesDataFolder();
    void scanFindsInfoFilesInDataFolder();
    void nothingWritableReportsFailure();
    void localDatesReadBackUnchanged();
    void variantOfOtherTypeGivesDefault();
    void interruptedSaveLeavesOldOrNew();
    void killedFirstSaveKeepsEveryMark();
    void oversizedFileCountsAsDamaged_data();
    void oversizedFileCountsAsDamaged();
    void damageCostsOnlyWhatItHits_data();
    void damageCostsOnlyWhatItHits();
    void killedScanKeepsEveryMark();
    void charactersXmlCannotHoldAreLeftOut();
    void rescanReadsOnlyChangedInfoFiles_data();
    void rescanReadsOnlyChangedInfoFiles();
    void damagedRecordIsMadeAgain_data();
    void damagedRecordIsMadeAgain();
    void killedRecordWriteLosesNothing();

private:
    QString bookFile(const QString &name, const QByteArray &content = "text");
    QStringList recordedShelf();

    TestRoot m_root;
    QString m_books;
};

void TestBookInfo::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QDir().mkpath(m_root.host("/home/data")));
    QVERIFY(QDir().mkpath(m_root.host("/home/books")));
}

void TestBookInfo::init()
{
    m_books = QDir(m_root.host("/home/books")).absoluteFilePath(QString::fromLatin1(QTest::currentTestFunction()));
    if (QTest::currentDataTag())
        m_books += QLatin1Char('_') + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    QDir(m_books).removeRecursively();
    QVERIFY(QDir().mkpath(m_books));
}

QString TestBookInfo::bookFile(const QString &name, const QByteArray &content)
{
    const QString path = m_books + QLatin1Char('/') + name;
    writeFile(path, content);
    setModified(path, bookTime);
    return path;
}

void TestBookInfo::sampleRoundTripsByteForByte()
{
    const QString book = bookFile(QStringLiteral("novel.txt"));
    const QString infoPath = BookInfoFile::primaryPath(QFileInfo(book));
    QCOMPARE(infoPath, m_books + QStringLiteral("/.info/novel.txt.info"));
    QVERIFY(writeFile(infoPath, sample(book)));

    BookInfo info;
    QList<BookLocation> marks;
    QVERIFY(BookInfoFile(book).load(&info, &marks));
    QCOMPARE(info.title, QStringLiteral("A Novel & <Friends>"));
    QCOMPARE(info.pageCount, 312);
    QCOMPARE(info.lastReadPage, 17);
    QCOMPARE(info.fontSize, 1.5);
    QCOMPARE(marks.size(), 3);
    QCOMPARE(marks.at(1).type, 1);
    QCOMPARE(marks.at(1).id, 1);
    QCOMPARE(marks.at(2).type, 2);
    QCOMPARE(readFile(infoPath), sample(book));   // loading alone writes nothing

    QVERIFY(writeFile(infoPath, "x"));
    QVERIFY(BookInfoFile(book, infoPath).save(&info, &marks));
    QCOMPARE(readFile(infoPath), sample(book));

    // A save without a list keeps the stored annotations as they are.
    BookInfo again;
    QVERIFY(BookInfoFile(book).load(&again, nullptr));
    QVERIFY(BookInfoFile(book).save(&again, nullptr));
    QCOMPARE(readFile(infoPath), sample(book));
}

void TestBookInfo::firstScanWritesInfoOnly()
{
    const QString book = bookFile(QStringLiteral("plain.txt"));
    BookInfo info;
    QVERIFY(!BookInfoFile(book).load(&info, nullptr));
    const QByteArray file = readFile(BookInfoFile::primaryPath(QFileInfo(book)));
    QVERIFY(!file.isEmpty());
    QVERIFY(!file.contains("<marks"));
    for (const char *line : {"<title>plain.txt</title>", "<author></author>", "<mark-count>0</mark-count>",
                             "<page-count>1</page-count>", "<last-read-page>-1</last-read-page>",
                             "<next-note-id>1</next-note-id>", "<font-size>0</font-size>",
                             "<page-mode>0</page-mode>", "<cepub-icon>0</cepub-icon>"})
        QVERIFY2(file.contains(line), line);
    QVERIFY(file.endsWith("</book>\n"));
    QCOMPARE(info.downloadTime, bookTime);
    // Loaded again, the file is found and is current.
    BookInfo second;
    QVERIFY(BookInfoFile(book).load(&second, nullptr));
    QCOMPARE(second.title, QStringLiteral("plain.txt"));
}

void TestBookInfo::damagedFileIsMadeAgain_data()
{
    QTest::addColumn<QByteArray>("cutAt");     // the sample up to this text; empty: content
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("marksKept");

    QTest::newRow("empty") << QByteArray() << QByteArray() << 0;
    QTest::newRow("garbage") << QByteArray() << QByteArray("\x01\x02 not xml at all <<<>>>") << 0;
    QTest::newRow("binary") << QByteArray() << QByteArray(300, '\xff') << 0;
    QTest::newRow("unclosed info") << QByteArray() << QByteArray("<?xml version=\"1.0\"?><book><info><title>T") << 0;
    QTest::newRow("cut in the info") << QByteArray("<page-count>") << QByteArray() << 0;
    QTest::newRow("cut in the second mark") << QByteArray("<text>Remember") << QByteArray() << 1;
    QTest::newRow("cut after the second mark") << QByteArray("<mark type=\"hili\"") << QByteArray() << 2;
}

void TestBookInfo::damagedFileIsMadeAgain()
{
    QFETCH(QByteArray, cutAt);
    QFETCH(QByteArray, content);
    QFETCH(int, marksKept);
    const QString book = bookFile(QStringLiteral("novel.txt"));
    const QString infoPath = BookInfoFile::primaryPath(QFileInfo(book));
    const QByteArray whole = sample(book);
    QVERIFY(writeFile(infoPath, cutAt.isEmpty() ? content : whole.left(whole.indexOf(cutAt))));

    BookInfo info;
    QList<BookLocation> marks;
    marks << BookLocation();
    QVERIFY(!BookInfoFile(book).load(&info, &marks));
    // The caller gets the annotations read before the damage, so that its
    // next save keeps them.
    QCOMPARE(marks.size(), marksKept);
    if (marksKept)
        QCOMPARE(marks.first().text, QStringLiteral("It was a dark night"));
    QCOMPARE(info.markCount + info.noteCount + info.hiliCount, marksKept);
    QCOMPARE(info.filePath, book);

    // The file is whole again and keeps the annotations read before the damage.
    BookInfo reread;
    QList<BookLocation> stored;
    QVERIFY(!BookInfoFile::readInfo(infoPath, &reread, &stored));
    QCOMPARE(stored.size(), marksKept);
    QCOMPARE(reread.markCount + reread.noteCount + reread.hiliCount, marksKept);
    if (marksKept)
        QCOMPARE(stored.first().text, QStringLiteral("It was a dark night"));
    QCOMPARE(reread.title, QStringLiteral("novel.txt"));
}

void TestBookInfo::refreshAfterBookChanges_data()
{
    QTest::addColumn<int>("shiftMs");
    QTest::addColumn<bool>("refreshed");
    QTest::newRow("same time") << 0 << false;
    QTest::newRow("exactly 2 s later") << 2000 << false;
    QTest::newRow("exactly 2 s earlier") << -2000 << false;
    QTest::newRow("3 s later") << 3000 << true;
    QTest::newRow("3 s earlier") << -3000 << true;
}

void TestBookInfo::refreshAfterBookChanges()
{
    QFETCH(int, shiftMs);
    QFETCH(bool, refreshed);
    const QString book = bookFile(QStringLiteral("novel.txt"));
    const QString infoPath = BookInfoFile::primaryPath(QFileInfo(book));
    QVERIFY(writeFile(infoPath, sample(book)));
    QVERIFY(setModified(book, bookTime.addMSecs(shiftMs)));

    BookInfo info;
    QList<BookLocation> marks;
    QVERIFY(BookInfoFile(book).load(&info, &marks));
    QCOMPARE(readFile(infoPath) == sample(book), !refreshed);
    BookInfo stored;
    QList<BookLocation> storedMarks;
    QVERIFY(!BookInfoFile::readInfo(infoPath, &stored, &storedMarks));
    // The annotations, counts and next note id survive either way.
    QCOMPARE(storedMarks.size(), 3);
    QCOMPARE(stored.markCount, 1);
    QCOMPARE(stored.noteCount, 1);
    QCOMPARE(stored.hiliCount, 1);
    QCOMPARE(stored.nextNoteId, 2);
    QCOMPARE(stored.lastReadLink, QStringLiteral("pos=1234"));
    QCOMPARE(stored.fontSize, 1.5);
    QCOMPARE(stored.lastReadPage, refreshed ? -1 : 17);
    QCOMPARE(stored.pageCount, refreshed ? 1 : 312);
    QCOMPARE(stored.title, refreshed ? QStringLiteral("novel.txt") : QStringLiteral("A Novel & <Friends>"));
    QCOMPARE(stored.downloadTime, bookTime.addMSecs(refreshed ? shiftMs : 0));
}

void TestBookInfo::valuesAreWrittenAndRead_data()
{
    QTest::addColumn<double>("pos");
    QTest::addColumn<QByteArray>("posText");
    QTest::addColumn<double>("posBack");
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<QByteArray>("fontText");
    QTest::newRow("half") << 0.5 << QByteArray("0.5000000") << 0.5 << 1.5 << QByteArray("1.5");
    QTest::newRow("rounded up") << 0.1234561 << QByteArray("0.1234570") << 0.123457 << 18.0 << QByteArray("18");
    QTest::newRow("third") << 1.0 / 3 << QByteArray("0.3333340") << 0.333334 << 0.0 << QByteArray("0");
    QTest::newRow("to one") << 0.9999991 << QByteArray("1.0000000") << 1.0 << 1.2345678 << QByteArray("1.23457");
    QTest::newRow("stable") << 0.123457 << QByteArray("0.1234570") << 0.123457 << 2.25 << QByteArray("2.25");
}

void TestBookInfo::valuesAreWrittenAndRead()
{
    QFETCH(double, pos);
    QFETCH(QByteArray, posText);
    QFETCH(double, posBack);
    QFETCH(double, fontSize);
    QFETCH(QByteArray, fontText);
    const QString book = bookFile(QStringLiteral("values.txt"));
    BookInfo info;
    info.title = QStringLiteral("Fish & <Chips> \"quoted\" 'single' \u4e2d\u6587");
    info.fontSize = fontSize;
    info.downloadTime = bookTime;
    BookLocation mark;
    mark.pos = pos;
    mark.text = QStringLiteral("a < b && c > d");
    QList<BookLocation> marks{mark};
    BookInfoFile file(book);
    QVERIFY(file.save(&info, &marks));
    const QByteArray written = readFile(file.infoPath);
    QVERIFY(written.contains("<pos>" + posText + "</pos>"));
    QVERIFY(written.contains("<font-size>" + fontText + "</font-size>"));

    BookInfo back;
    QList<BookLocation> backMarks;
    QVERIFY(!BookInfoFile::readInfo(file.infoPath, &back, &backMarks));
    QCOMPARE(back.title, info.title);
    QCOMPARE(back.fontSize, fontText.toDouble());
    QCOMPARE(backMarks.size(), 1);
    QCOMPARE(backMarks.first().pos, posBack);
    QCOMPARE(backMarks.first().text, mark.text);

    // Saving what was read gives the same file again.
    QVERIFY(BookInfoFile(book, file.infoPath).save(&back, &backMarks));
    QCOMPARE(readFile(file.infoPath), written);
}

void TestBookInfo::markAttributes_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("id");
    QTest::newRow("mark") << QByteArray("<mark type=\"mark\">") << 0 << 0;
    QTest::newRow("note") << QByteArray("<mark type=\"note\" id=\"4\">") << 1 << 4;
    QTest::newRow("note without id") << QByteArray("<mark type=\"note\">") << 1 << 0;
    QTest::newRow("capital Note") << QByteArray("<mark type=\"Note\" id=\"4\">") << 0 << 0;
    QTest::newRow("hili with id") << QByteArray("<mark type=\"hili\" id=\"4\">") << 2 << 0;
    QTest::newRow("no type") << QByteArray("<mark>") << 0 << 0;
    QTest::newRow("unknown type") << QByteArray("<mark type=\"xyz\">") << 0 << 0;
}

void TestBookInfo::markAttributes()
{
    QFETCH(QByteArray, element);
    QFETCH(int, type);
    QFETCH(int, id);
    const QString path = m_books + QStringLiteral("/one.info");
    QVERIFY(writeFile(path, "<book><other><page-count>7</page-count></other><marks>" + element
                                + "<page>3</page><unknown>x</unknown><rank>2</rank><pos>abc</pos></mark></marks></book>"));
    BookInfo info;
    QList<BookLocation> marks;
    QVERIFY(!BookInfoFile::readInfo(path, &info, &marks));
    QCOMPARE(info.pageCount, 7);   // elements are found at any depth
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.first().type, type);
    QCOMPARE(marks.first().id, id);
    QCOMPARE(marks.first().page, 3);
    QCOMPARE(marks.first().rank, 2);
    QCOMPARE(marks.first().pos, 0.0);
}

void TestBookInfo::saveWithoutListKeepsAndRecountsMarks()
{
    const QString book = bookFile(QStringLiteral("notes.txt"));
    BookInfo info;
    info.downloadTime = bookTime;
    QList<BookLocation> marks;
    for (int id : {1, 4, 7}) {
        BookLocation note;
        note.type = BookLocation::Note;
        note.id = id;
        marks << note;
    }
    BookLocation odd;
    odd.type = 5;   // written as a highlight
    marks << odd;
    QVERIFY(BookInfoFile(book).save(&info, &marks));

    BookInfo fresh;
    fresh.downloadTime = bookTime;
    QVERIFY(BookInfoFile(book).save(&fresh, nullptr));
    QCOMPARE(fresh.noteCount, 3);
    QCOMPARE(fresh.hiliCount, 1);
    QCOMPARE(fresh.markCount, 0);
    QVERIFY(fresh.nextNoteId >= 8);
    QList<BookLocation> back;
    BookInfo read;
    QVERIFY(!BookInfoFile::readInfo(BookInfoFile::primaryPath(QFileInfo(book)), &read, &back));
    QCOMPARE(back.size(), 4);
    QCOMPARE(back.last().type, 2);
}

void TestBookInfo::unwritableFolderUsesDataFolder()
{
    const QString book = bookFile(QStringLiteral("card.txt"));
    // The book's ".info" cannot be made a folder: its folder is as good as
    // read-only for info files.
    QVERIFY(writeFile(m_books + QStringLiteral("/.info"), "not a folder"));
    BookInfo info;
    QVERIFY(!BookInfoFile(book).load(&info, nullptr));
    const QString fallback = BookInfoFile::fallbackPath(QFileInfo(book));
    QString folder = m_books;
    folder.replace(QLatin1Char('/'), QLatin1Char('_'));
    QCOMPARE(fallback, QDir(m_root.host("/home/data")).absolutePath() + QStringLiteral("/.info/") + folder
                           + QStringLiteral("/card.txt.info"));
    QVERIFY(QFileInfo(fallback).isFile());
    BookInfo again;
    QVERIFY(BookInfoFile(book).load(&again, nullptr));
    QCOMPARE(again.title, QStringLiteral("card.txt"));
}

// A scan finds the info files kept under the data folder for a folder of
// books, also when the first book it comes to has none there, and looks
// there for no book of a folder that has no place there.
void TestBookInfo::scanFindsInfoFilesInDataFolder()
{
    const QString first = bookFile(QStringLiteral("a_first.txt"));
    const QString kept = bookFile(QStringLiteral("b_kept.txt"));
    const QString fallback = BookInfoFile::fallbackPath(QFileInfo(kept));
    QVERIFY(writeFile(fallback, sample(kept)));
    const QString elsewhere = m_books + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString plain = elsewhere + QStringLiteral("/plain.txt");
    QVERIFY(writeFile(plain, "text"));

    VelaListModel model;
    model.load(m_books);
    QCOMPARE(model.rowCount(), 3);
    QHash<QString, BookInfo> byPath;
    for (int r = 0; r < model.rowCount(); ++r) {
        const BookInfo b = model.index(r, 0).data().value<BookInfo>();
        byPath.insert(b.filePath, b);
    }
    QCOMPARE(byPath.value(kept).title, QStringLiteral("A Novel & <Friends>"));
    QCOMPARE(byPath.value(kept).markCount, 1);
    QCOMPARE(byPath.value(first).title, QStringLiteral("a_first.txt"));
    QCOMPARE(byPath.value(plain).title, QStringLiteral("plain.txt"));
    // The fallback file is read where it is, not replaced by a new one
    // beside the book.
    QCOMPARE(readFile(fallback), sample(kept));
    QVERIFY(!QFileInfo::exists(BookInfoFile::primaryPath(QFileInfo(kept))));
    QVERIFY(QFileInfo::exists(BookInfoFile::primaryPath(QFileInfo(plain))));
    QVERIFY(!QFileInfo::exists(QFileInfo(BookInfoFile::fallbackPath(QFileInfo(plain))).absolutePath()));
}

void TestBookInfo::nothingWritableReportsFailure()
{
    const QString book = bookFile(QStringLiteral("nowhere.txt"));
    QVERIFY(writeFile(m_books + QStringLiteral("/.info"), "not a folder"));
    const QString fallbackFolder = QFileInfo(BookInfoFile::fallbackPath(QFileInfo(book))).absolutePath();
    QVERIFY(writeFile(fallbackFolder, "not a folder either"));
    BookInfo info;
    info.title = QStringLiteral("kept");
    QVERIFY(!BookInfoFile(book).save(&info, nullptr));
    QCOMPARE(info.title, QStringLiteral("kept"));
    BookInfo loaded;
    QVERIFY(!BookInfoFile(book).load(&loaded, nullptr));   // listed with what was derived
    QCOMPARE(loaded.title, QStringLiteral("nowhere.txt"));
    QFile::remove(fallbackFolder);
}

void TestBookInfo::localDatesReadBackUnchanged()
{
    const QString book = bookFile(QStringLiteral("dates.txt"));
    BookInfo info;
    info.publishTime = QDateTime(QDate(2009, 3, 1), QTime(23, 30, 0), Qt::UTC);
    info.downloadTime = bookTime;
    BookInfoFile file(book);
    QVERIFY(file.save(&info, nullptr));
    BookInfo back;
    QVERIFY(!BookInfoFile::readInfo(file.infoPath, &back, nullptr));
    QCOMPARE(back.publishTime.toUTC(), info.publishTime);
    QCOMPARE(back.downloadTime, bookTime);
}

void TestBookInfo::variantOfOtherTypeGivesDefault()
{
    BookInfo info;
    QCOMPARE(info.pageCount, 1);
    QCOMPARE(info.lastReadPage, -1);
    QCOMPARE(info.nextNoteId, 1);
    QVERIFY(!info.publishTime.isValid());
    info.title = QStringLiteral("first");
    BookInfo copy = info;
    copy.title = QStringLiteral("second");
    QCOMPARE(info.title, QStringLiteral("first"));
    const QVariant v = QVariant::fromValue(info);
    QCOMPARE(v.value<BookInfo>().title, QStringLiteral("first"));
    QCOMPARE(QVariant(QStringLiteral("x")).value<BookInfo>().pageCount, 1);
    QCOMPARE(QVariant(QStringLiteral("x")).value<BookLocation>().type, 0);
    QCOMPARE(QMetaType::type("BookInfo"), qMetaTypeId<BookInfo>());
    QCOMPARE(QMetaType::type("BookLocation"), qMetaTypeId<BookLocation>());
}

void TestBookInfo::interruptedSaveLeavesOldOrNew()
{
    const QString book = bookFile(QStringLiteral("killed.txt"));
    const QString infoPath = BookInfoFile::primaryPath(QFileInfo(book));
    QRandomGenerator random(4711);
    int checked = 0;
    for (int round = 0; round < 16; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-loop"), book});
        QVERIFY(child.waitForStarted(VelaTestTime::scaled(30000)));
        // Kill it after a random number of whole saves, somewhere inside the next.
        const int saves = 1 + int(random.bounded(40));
        int seen = 0;
        while (seen < saves) {
            QVERIFY2(child.waitForReadyRead(VelaTestTime::scaled(30000)), "the saving child stopped");
            while (child.canReadLine() && seen < saves) {
                child.readLine();
                ++seen;
            }
        }
        child.kill();
        QVERIFY(child.waitForFinished(VelaTestTime::scaled(30000)));

        BookInfo info;
        QList<BookLocation> marks;
        QVERIFY2(!BookInfoFile::readInfo(infoPath, &info, &marks), "a broken info file was left behind");
        QVERIFY(info.title == QLatin1String("Old") || info.title == QLatin1String("New"));
        QCOMPARE(marks.size(), info.title == QLatin1String("New") ? 200 : 3);
        ++checked;
    }
    QCOMPARE(checked, 16);
}

// A book whose annotations live in its fallback file (its folder was
// read-only) is opened once the folder can be written: the reader's first
// save creates the book's own info file, which is found before the
// fallback from then on. Killed at any moment of that save, every
// annotation must stay readable. VELA_KILL_TRIALS sets the number of
// trials (200 by default); where they take longer than the time set aside
// for them (a busy machine), the test stops after the trials that fit, at
// least a tenth of them.
void TestBookInfo::killedFirstSaveKeepsEveryMark()
{
    KillTrials trials;
    const int count = 1500;
    const QString book = bookFile(QStringLiteral("moved.txt"));
    const QString primary = BookInfoFile::primaryPath(QFileInfo(book));
    BookInfo stored;
    stored.title = QStringLiteral("moved.txt");
    stored.filePath = book;
    stored.downloadTime = bookTime;
    QList<BookLocation> marks;
    for (int i = 0; i < count; ++i) {
        BookLocation m;
        m.text = QStringLiteral("annotation %1 ").arg(i).repeated(4);
        m.url = book;
        m.bookmark = QStringLiteral("pos=%1").arg(i);
        m.pos = double(i) / count;
        marks << m;
    }
    stored.markCount = count;
    BookInfoFile fallback(book, BookInfoFile::fallbackPath(QFileInfo(book)));
    QVERIFY(fallback.save(&stored, &marks));

    QRandomGenerator random(1848);
    int torn = 0, before = 0, after = 0;
    for (int trial = 0; trials.more(trial); ++trial, ++trials.done) {
        // The book's own folder as it was: writable, without its file (nor
        // what a killed save left of its temporary file).
        QDir(QFileInfo(primary).path()).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(primary).path()));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-save"), book});
        QVERIFY(child.waitForStarted(VelaTestTime::scaled(30000)));
        while (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(VelaTestTime::scaled(30000)), "the reading child stopped");
        QCOMPARE(child.readLine().trimmed(), QByteArray("loaded ") + QByteArray::number(count));
        // Somewhere in the save: the kill point is drawn at random, the
        // check below does not depend on where it falls.
        ::usleep(random.bounded(20000));
        child.kill();
        QVERIFY(child.waitForFinished(VelaTestTime::scaled(30000)));
        (child.readAll().contains("saved") ? after : before) += 1;

        BookInfo info;
        QList<BookLocation> back;
        if (!BookInfoFile(book).load(&info, &back))
            ++torn;
        QVERIFY2(back.size() >= count, qPrintable(QStringLiteral("trial %1: %2 of %3 annotations left")
                                                       .arg(trial).arg(back.size()).arg(count)));
        for (int i = 0; i < count; ++i)
            QCOMPARE(back.at(i).bookmark, marks.at(i).bookmark);
    }
    qInfo("%d of %d trials: killed before the save ended %d, after %d; damaged files found %d", trials.done, trials.planned, before, after,
          torn);
}

void TestBookInfo::oversizedFileCountsAsDamaged_data()
{
    QTest::addColumn<bool>("withList");
    QTest::newRow("the reader's load") << true;
    QTest::newRow("the scan's load") << false;
}

// An info file larger than an info file can sanely be is not held whole:
// it counts as damaged, the one mark too large is dropped and the
// annotations around it are kept.
void TestBookInfo::oversizedFileCountsAsDamaged()
{
    QFETCH(bool, withList);
    QVERIFY(velaInfoFileLimit >= 1024 * 1024 && velaInfoFileLimit <= 16 * 1024 * 1024);
    const qint64 limit = velaInfoFileLimit;
    velaInfoFileLimit = 64 * 1024;
    const QString book = bookFile(QStringLiteral("huge.txt"));
    const QString infoPath = BookInfoFile::primaryPath(QFileInfo(book));
    // Well-formed, but with a note of 200 kB after the first bookmark.
    QByteArray data = sample(book);
    data.replace("<text>Remember this</text>", "<text>" + QByteArray(200 * 1024, 'x') + "</text>");
    QVERIFY(writeFile(infoPath, data));

    BookInfo info;
    QList<BookLocation> marks;
    const bool read = BookInfoFile(book).load(&info, withList ? &marks : nullptr);
    velaInfoFileLimit = limit;
    QVERIFY(!read);
    if (withList) {
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks.first().text, QStringLiteral("It was a dark night"));
        QCOMPARE(marks.last().text, QStringLiteral("the highlighted words"));
    }
    QVERIFY(QFileInfo(infoPath).size() < 4096);
    BookInfo reread;
    QList<BookLocation> stored;
    QVERIFY(!BookInfoFile::readInfo(infoPath, &reread, &stored));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(reread.markCount, 1);
    QCOMPARE(reread.noteCount, 0);
    QCOMPARE(reread.hiliCount, 1);
    // The whole of it is kept beside.
    QCOMPARE(QFileInfo(infoPath + QStringLiteral(".damaged")).size(), qint64(data.size()));
}

void TestBookInfo::damageCostsOnlyWhatItHits_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QList<int>>("hit");   // the marks (from 1) the damage lies in; "cut": found by the test
    QTest::newRow("cut at half") << QStringLiteral("cut") << QList<int>();
    QTest::newRow("garbage before a mark") << QStringLiteral("garbage") << QList<int>();
    QTest::newRow("misspelt closing tag") << QStringLiteral("misspelt") << QList<int>{51};
    QTest::newRow("bare ampersand") << QStringLiteral("ampersand") << QList<int>{60};
    QTest::newRow("control byte in the title") << QStringLiteral("control") << QList<int>();
    QTest::newRow("5 MB note") << QStringLiteral("huge") << QList<int>{51};
}

// One kind of damage in a file of 102 marks: every mark it does not lie in
// survives a load, a save and a library scan, and the damaged file is kept
// beside the mended one, with one warning.
void TestBookInfo::damageCostsOnlyWhatItHits()
{
    QFETCH(QString, damage);
    QFETCH(QList<int>, hit);
    const QString book = bookFile(QStringLiteral("novel.txt"));
    const QString infoPath = BookInfoFile::primaryPath(QFileInfo(book));
    const QList<BookLocation> all = numberedMarks(book, 102);
    {
        BookInfo info;
        info.title = QStringLiteral("Damaged");
        info.downloadTime = bookTime;
        info.lastReadLink = QStringLiteral("pos=777");
        QList<BookLocation> marks = all;
        QVERIFY(BookInfoFile(book).save(&info, &marks));
    }
    const QByteArray whole = readFile(infoPath);
    QByteArray damaged = whole;
    if (damage == QLatin1String("cut")) {
        damaged = whole.left(whole.size() / 2);
        for (int n = 1; n <= all.size(); ++n) {
            if (markEnd(whole, n) > damaged.size())
                hit << n;
        }
    } else if (damage == QLatin1String("garbage")) {
        damaged.insert(markStart(whole, 51), QByteArray("\x01\xff<<&;!>junk", 12));
    } else if (damage == QLatin1String("misspelt")) {
        damaged.replace(markEnd(whole, 51) - 7, 7, "</mrak>");
    } else if (damage == QLatin1String("ampersand")) {
        damaged.replace(damaged.indexOf("<text>mark 60<"), 13, "<text>mark & 60");
    } else if (damage == QLatin1String("control")) {
        damaged.replace("<title>Damaged</title>", "<title>Dam\x01" "aged</title>");
    } else if (damage == QLatin1String("huge")) {
        damaged.replace(damaged.indexOf("<text>mark 51<"), 13, "<text>" + QByteArray(5 * 1024 * 1024, 'n'));
    }
    QVERIFY(damaged != whole);
    QList<BookLocation> intact;
    for (int n = 1; n <= all.size(); ++n) {
        if (!hit.contains(n))
            intact << all.at(n - 1);
    }
    QVERIFY(intact.size() >= 48);
    const auto sameMarks = [&intact](const QList<BookLocation> &marks) {
        if (marks.size() != intact.size())
            return QStringLiteral("%1 marks, %2 expected").arg(marks.size()).arg(intact.size());
        for (int i = 0; i < marks.size(); ++i) {
            const BookLocation &a = marks.at(i), &b = intact.at(i);
            if (a.text != b.text || a.bookmark != b.bookmark || a.type != b.type || a.id != b.id || a.page != b.page)
                return QStringLiteral("mark %1 differs: %2").arg(i).arg(a.text.left(40));
        }
        return QString();
    };

    QStringList warnings;
    caughtWarnings = &warnings;
    previousHandler = qInstallMessageHandler(catchWarnings);
    const auto stopCatching = qScopeGuard([] {
        qInstallMessageHandler(previousHandler);
        caughtWarnings = nullptr;
    });

    // A load by the reader.
    QVERIFY(writeFile(infoPath, damaged));
    BookInfo info;
    QList<BookLocation> marks;
    QVERIFY(!BookInfoFile(book).load(&info, &marks));
    QCOMPARE(sameMarks(marks), QString());
    QCOMPARE(info.markCount + info.noteCount + info.hiliCount, intact.size());
    QCOMPARE(info.lastReadLink, QStringLiteral("pos=777"));
    QVERIFY(readFile(infoPath + QStringLiteral(".damaged")) == damaged);
    QCOMPARE(warnings.filter(infoPath).size(), 1);
    {
        BookInfo stored;
        QList<BookLocation> storedMarks;
        QVERIFY(!BookInfoFile::readInfo(infoPath, &stored, &storedMarks));
        QCOMPARE(sameMarks(storedMarks), QString());
    }

    // The reader's next save, and a load after it.
    QVERIFY(BookInfoFile(book).save(&info, &marks));
    BookInfo again;
    QList<BookLocation> againMarks;
    QVERIFY(BookInfoFile(book).load(&again, &againMarks));
    QCOMPARE(sameMarks(againMarks), QString());

    // A library scan that comes upon the damage (it reads the marks only
    // when it writes the file), then the reader's load.
    warnings.clear();
    QVERIFY(QFile::remove(infoPath + QStringLiteral(".damaged")));
    QVERIFY(writeFile(infoPath, damaged));
    VelaListModel library;
    library.load(m_books);
    QCOMPARE(library.rowCount(), 1);
    BookInfo afterScan;
    QList<BookLocation> afterScanMarks;
    BookInfoFile(book).load(&afterScan, &afterScanMarks);
    QCOMPARE(sameMarks(afterScanMarks), QString());
    QCOMPARE(afterScan.lastReadLink, QStringLiteral("pos=777"));
    QVERIFY(readFile(infoPath + QStringLiteral(".damaged")) == damaged);
    QCOMPARE(warnings.filter(infoPath).size(), 1);
    // The scan after that counts what the file holds.
    library.load(m_books);
    const BookInfo scanned = library.index(0, 0).data().value<BookInfo>();
    QCOMPARE(scanned.markCount + scanned.noteCount + scanned.hiliCount, intact.size());
    // Only the one copy of the damaged file lies beside it.
    QCOMPARE(QDir(QFileInfo(infoPath).path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A library scan killed at any moment while it mends a damaged file of
// 1,500 marks, or rewrites it after the book changed, leaves every mark
// readable. VELA_KILL_TRIALS sets the number of trials (200 by default);
// as above, a busy machine runs those that fit in the time set aside, at
// least a tenth of them.
void TestBookInfo::killedScanKeepsEveryMark()
{
    KillTrials trials;
    const int count = 1500;
    const QString book = bookFile(QStringLiteral("scanned.txt"));
    const QString infoPath = BookInfoFile::primaryPath(QFileInfo(book));
    const QList<BookLocation> all = numberedMarks(book, count);
    {
        BookInfo info;
        info.downloadTime = bookTime;
        QList<BookLocation> marks = all;
        QVERIFY(BookInfoFile(book).save(&info, &marks));
    }
    QByteArray damaged = readFile(infoPath);
    damaged.insert(markStart(damaged, 700), QByteArray("\x01 junk &;<<"));

    QRandomGenerator random(2718);
    for (int trial = 0; trials.more(trial); ++trial, ++trials.done) {
        QVERIFY(writeFile(infoPath, damaged));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scan-loop"), m_books, book});
        QVERIFY(child.waitForStarted(VelaTestTime::scaled(30000)));
        while (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(VelaTestTime::scaled(30000)), "the scanning child stopped");
        ::usleep(random.bounded(60000));
        child.kill();
        QVERIFY(child.waitForFinished(VelaTestTime::scaled(30000)));

        const QString lost = marksLost(book, all);
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("trial %1: %2").arg(trial).arg(lost)));
    }
    qInfo("%d of %d trials", trials.done, trials.planned);
}

// A title or note with characters XML has no place for (a stray control
// byte in a book's metadata) is written without them, not as a file that
// every later load finds damaged.
void TestBookInfo::charactersXmlCannotHoldAreLeftOut()
{
    const QString book = bookFile(QStringLiteral("control.txt"));
    BookInfo info;
    info.title = QString::fromUtf8("Con\x01trol\x1f \xe4\xb8\xad") + QChar(0xfffe) + QChar(0xd800) + QStringLiteral("!");
    info.downloadTime = bookTime;
    BookLocation note;
    note.text = QStringLiteral("tab\tand\nline\x02") + QString::fromUtf8("\xf0\x9f\x93\x96");
    QList<BookLocation> marks{note};
    BookInfoFile file(book);
    QVERIFY(file.save(&info, &marks));
    BookInfo back;
    QList<BookLocation> backMarks;
    QVERIFY(!BookInfoFile::readInfo(file.infoPath, &back, &backMarks));
    QCOMPARE(back.title, QString::fromUtf8("Control \xe4\xb8\xad!"));
    QCOMPARE(backMarks.size(), 1);
    QCOMPARE(backMarks.first().text, QString::fromUtf8("tab\tand\nline\xf0\x9f\x93\x96"));
}

// A shelf of books whose info files were written an hour ago (so that the
// folder's record takes them), and scanned once to make the record: four
// books, one of them with annotations and read to a page, one in a
// sub-folder.
QStringList TestBookInfo::recordedShelf()
{
    QStringList books;
    for (const char *name : {"alpha.txt", "beta.txt", "gamma.html", "sub/delta.txt"})
        books << bookFile(QString::fromLatin1(name), QByteArray("text of ") + name);
    const QString annotated = books.at(1);
    writeFile(BookInfoFile::primaryPath(QFileInfo(annotated)), sample(annotated));
    scanned(m_books);   // writes the other info files
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &book : qAsConst(books))
        setModified(BookInfoFile::primaryPath(QFileInfo(book)), hourAgo);
    scanned(m_books);   // reads them and makes the records
    return books;
}

void TestBookInfo::rescanReadsOnlyChangedInfoFiles_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("reads");   // info files read by the scan after the change
    QTest::newRow("nothing") << QString() << 0;
    QTest::newRow("book time, within the 2 s a copy may shift") << QStringLiteral("book time") << 1;
    QTest::newRow("book size") << QStringLiteral("book size") << 1;
    QTest::newRow("info time") << QStringLiteral("info time") << 1;
    QTest::newRow("info size, same time") << QStringLiteral("info size") << 1;
    QTest::newRow("info text, same size") << QStringLiteral("info text") << 1;
    QTest::newRow("book removed") << QStringLiteral("book removed") << 0;
    QTest::newRow("record removed") << QStringLiteral("record removed") << 3;
}

// A rescan reads no info file of a book that did not change, and reads
// again the info file of a book whose file or info file changed in size or
// time: what it gives is what the info files say, each time.
void TestBookInfo::rescanReadsOnlyChangedInfoFiles()
{
    QFETCH(QString, change);
    QFETCH(int, reads);
    QStringList books = recordedShelf();
    const QString book = books.at(1);   // the annotated one
    const QString infoPath = BookInfoFile::primaryPath(QFileInfo(book));
    const QDateTime infoTime = QFileInfo(infoPath).lastModified();
    QByteArray info = readFile(infoPath);
    quint64 read = 0;
    QCOMPARE(scanned(m_books, &read), fromInfoFiles(books));
    QCOMPARE(read, quint64(0));

    if (change == QLatin1String("book time")) {
        QVERIFY(setModified(book, bookTime.addSecs(1)));
    } else if (change == QLatin1String("book size")) {
        QVERIFY(writeFile(book, "text of beta.txt, and more"));
        QVERIFY(setModified(book, bookTime));
    } else if (change == QLatin1String("info time")) {
        QVERIFY(setModified(infoPath, infoTime.addSecs(-60)));
    } else if (change == QLatin1String("info size")) {
        QVERIFY(writeFile(infoPath, info.replace("A Novel", "A Longer Novel")));
        QVERIFY(setModified(infoPath, infoTime));
    } else if (change == QLatin1String("info text")) {
        QVERIFY(writeFile(infoPath, info.replace("A Novel", "A Story")));
        QVERIFY(setModified(infoPath, infoTime.addSecs(-60)));
    } else if (change == QLatin1String("book removed")) {
        QVERIFY(QFile::remove(book));
        books.removeAt(1);
    } else if (change == QLatin1String("record removed")) {
        QVERIFY(QFile::remove(m_books + QStringLiteral("/.info/") + FolderRecord::fileName()));
    }
    const QStringList expected = fromInfoFiles(books);
    QCOMPARE(scanned(m_books, &read), expected);
    QCOMPARE(read, quint64(reads));
    if (change == QLatin1String("info size") || change == QLatin1String("info text"))
        QVERIFY(expected.join(QString()).contains(change == QLatin1String("info size") ? "A Longer Novel" : "A Story"));
    // What was read is in the record again.
    QCOMPARE(scanned(m_books, &read), expected);
    QCOMPARE(read, quint64(0));
}

void TestBookInfo::damagedRecordIsMadeAgain_data()
{
    QTest::addColumn<QString>("damage");
    for (const char *damage : {"empty", "cut", "flipped byte", "garbage", "binary blob", "huge count",
                               "huge text", "other version", "folder", "oversized"})
        QTest::newRow(damage) << QString::fromLatin1(damage);
}

// A damaged, cut or hostile record costs the reads of the info files and
// nothing else: the scan gives what the info files say, no info file
// changes, and the record is whole again afterwards.
void TestBookInfo::damagedRecordIsMadeAgain()
{
    QFETCH(QString, damage);
    const QStringList books = recordedShelf();
    const QString record = m_books + QStringLiteral("/.info/") + FolderRecord::fileName();
    const QByteArray whole = readFile(record);
    QHash<QString, FolderRecordEntry> entries;
    QVERIFY(FolderRecord::read(whole, &entries));
    QCOMPARE(entries.size(), 3);
    QMap<QString, QByteArray> infoFiles;
    for (const QString &book : books)
        infoFiles.insert(book, readFile(BookInfoFile::primaryPath(QFileInfo(book))));

    const qint64 limit = FolderRecord::sizeLimit;
    auto restore = qScopeGuard([limit] { FolderRecord::sizeLimit = limit; });
    QByteArray bad;
    const QByteArray head = whole.left(8);   // the magic
    const auto number = [](quint32 n) {
        const quint32 le = qToLittleEndian(n);
        return QByteArray(reinterpret_cast<const char *>(&le), 4);
    };
    if (damage == QLatin1String("cut")) {
        bad = whole.left(whole.size() / 2);
    } else if (damage == QLatin1String("flipped byte")) {
        bad = whole;
        bad[bad.size() / 2] = char(bad.at(bad.size() / 2) ^ 0x20);
    } else if (damage == QLatin1String("garbage")) {
        bad = "<?xml version=\"1.0\"?><book><info><title>not a record</title>";
    } else if (damage == QLatin1String("binary blob")) {
        QRandomGenerator random(99);
        for (int i = 0; i < 64 * 1024; ++i)
            bad.append(char(random.bounded(256)));
        bad.replace(0, 8, head);
    } else if (damage == QLatin1String("huge count")) {
        bad = FolderRecord::sealed(head + number(1) + number(0xffffffffu) + QByteArray(64, 'x'));
    } else if (damage == QLatin1String("huge text")) {
        bad = FolderRecord::sealed(head + number(1) + number(1) + number(0x7fffffffu) + QByteArray(200, 'x'));
    } else if (damage == QLatin1String("other version")) {
        bad = FolderRecord::sealed(head + number(99) + whole.mid(12, whole.size() - 20));
    } else if (damage == QLatin1String("oversized")) {
        FolderRecord::sizeLimit = whole.size() - 1;
        bad = whole;
    }
    QVERIFY(QFile::remove(record));
    if (damage == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(record));
    else
        QVERIFY(writeFile(record, bad));

    QStringList warnings;
    caughtWarnings = &warnings;
    previousHandler = qInstallMessageHandler(catchWarnings);
    auto uncatch = qScopeGuard([] {
        qInstallMessageHandler(previousHandler);
        caughtWarnings = nullptr;
    });
    quint64 read = 0;
    QCOMPARE(scanned(m_books, &read), fromInfoFiles(books));
    QCOMPARE(read, quint64(3));   // the sub-folder's record was not touched
    if (damage != QLatin1String("folder"))
        QCOMPARE(warnings.filter(record).size(), 1);
    for (const QString &book : books)
        QCOMPARE(readFile(BookInfoFile::primaryPath(QFileInfo(book))), infoFiles.value(book));
    FolderRecord::sizeLimit = limit;
    if (damage == QLatin1String("folder")) {
        // Nothing can take its place: each scan reads the info files.
        QVERIFY(QFileInfo(record).isDir());
        QCOMPARE(scanned(m_books, &read), fromInfoFiles(books));
        QCOMPARE(read, quint64(3));
        return;
    }
    QVERIFY(FolderRecord::read(readFile(record), &entries));
    QCOMPARE(entries.size(), 3);
    QCOMPARE(scanned(m_books, &read), fromInfoFiles(books));
    QCOMPARE(read, quint64(0));
}

// A scan killed at any moment while it writes a folder's record leaves the
// record whole (the old one or the new) or absent, never a torn one that
// is believed, and loses no annotation: the 1,500 marks of the book stay
// readable and the next scan gives what the info files say.
// VELA_KILL_TRIALS sets the number of trials (200 by default); a busy
// machine runs those that fit in the time set aside, at least a tenth.
void TestBookInfo::killedRecordWriteLosesNothing()
{
    KillTrials trials;
    const int count = 1500;
    // Other books, so that the record is more than a few bytes.
    QStringList books;
    for (int i = 0; i < 300; ++i)
        books << bookFile(QStringLiteral("other%1.txt").arg(i, 4, 10, QLatin1Char('0')));
    const QString book = bookFile(QStringLiteral("marked.txt"));
    books << book;
    const QList<BookLocation> all = numberedMarks(book, count);
    {
        BookInfo info;
        info.downloadTime = bookTime;
        info.markCount = info.noteCount = info.hiliCount = count / 3;
        QList<BookLocation> marks = all;
        QVERIFY(BookInfoFile(book).save(&info, &marks));
    }
    // The other books' info files as an earlier scan left them, an hour ago,
    // and in the record.
    scanned(m_books);
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &other : qAsConst(books))
        QVERIFY(setModified(BookInfoFile::primaryPath(QFileInfo(other)), hourAgo));
    quint64 read = 0;
    scanned(m_books);
    scanned(m_books, &read);
    QCOMPARE(read, quint64(0));
    const QString record = m_books + QStringLiteral("/.info/") + FolderRecord::fileName();

    QRandomGenerator random(3141);
    int duringWrite = 0, recordsFound = 0;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    auto unwatch = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(m_books + QStringLiteral("/.info")).constData(), IN_CREATE) >= 0);
    for (int trial = 0; trials.more(trial); ++trial, ++trials.done) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--record-loop"), m_books, book});
        QVERIFY(child.waitForStarted(VelaTestTime::scaled(30000)));
        while (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(VelaTestTime::scaled(30000)), "the scanning child stopped");
        if (trial % 2 && watch >= 0) {
            // Every other trial aims at a record write: the child is killed
            // as soon as it makes the record's temporary file, or a moment
            // later.
            char events[4096];
            while (::read(watch, events, sizeof events) > 0) {
            }
            for (bool made = false; !made;) {
                pollfd ready{watch, POLLIN, 0};
                QVERIFY2(::poll(&ready, 1, VelaTestTime::scaled(30000)) > 0, "no record write seen");
                const ssize_t n = ::read(watch, events, sizeof events);
                for (ssize_t at = 0; at < n;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                    if (event->len && qstrncmp(event->name, ".folder.info.", 13) == 0)
                        made = true;
                    at += qint64(sizeof(inotify_event)) + event->len;
                }
            }
            ::usleep(random.bounded(400));
        } else {
            ::usleep(random.bounded(60000));
        }
        child.kill();
        QVERIFY(child.waitForFinished(VelaTestTime::scaled(30000)));

        const QStringList left = QDir(m_books + QStringLiteral("/.info"))
                                     .entryList({FolderRecord::fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        if (!left.isEmpty()) {
            ++duringWrite;
            for (const QString &name : left)
                QFile::remove(m_books + QStringLiteral("/.info/") + name);
        }
        if (QFileInfo::exists(record)) {
            QHash<QString, FolderRecordEntry> entries;
            QVERIFY2(FolderRecord::read(readFile(record), &entries), qPrintable(QStringLiteral("trial %1").arg(trial)));
            ++recordsFound;
        }
        // The first scan may bring the info file up to date with the book's
        // time (it then gives the times it derived, to the millisecond);
        // from the second on, each gives what the info files say.
        QVERIFY(scanned(m_books).join(QString()).contains(QStringLiteral("|500|500|500|")));
        const QStringList got = scanned(m_books);
        const QStringList expected = fromInfoFiles(books);
        QCOMPARE(got, expected);
        QVERIFY(expected.join(QString()).contains(QStringLiteral("|500|500|500|")));
        const QString lost = marksLost(book, all);
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("trial %1: %2").arg(trial).arg(lost)));
    }
    qInfo("%d of %d trials: killed while a record was being written %d; a whole record found after %d",
          trials.done, trials.planned, duringWrite, recordsFound);
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--save-loop") == 0) {
        QCoreApplication app(argc, argv);
        return saveLoop(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && qstrcmp(argv[1], "--first-save") == 0) {
        QCoreApplication app(argc, argv);
        return firstSave(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--record-loop") == 0) {
        QCoreApplication app(argc, argv);
        return recordLoop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--scan-loop") == 0) {
        QCoreApplication app(argc, argv);
        return scanLoop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestBookInfo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bookinfo.moc"
