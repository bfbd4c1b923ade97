// What a library rescan asks of the file system, counted at the C library's
// door: this program puts its own stat, open, mkdir, access and rename in
// front of the C library's (it exports them, so the shared libraries' calls
// reach them too) and counts the calls made while a scan runs. The counts
// are set against the number of books: two scans of the same folders, one
// with more books in each, give what one more book costs, whatever each
// folder costs. The C library's own inner calls (its time-zone file
// checks, the open inside opendir) are not counted.
#include "library/velalistmodel.h"
#include "library/folderrecord.h"
#include "library/bookinfoscan.h"
#include "testroot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <atomic>
#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Kind { Stat, Open, MakeDir, Access, Rename, Kinds };
std::atomic<bool> counting{false};
std::atomic<quint64> calls[Kinds];

void count(Kind kind)
{
    if (counting.load(std::memory_order_relaxed))
        calls[kind].fetch_add(1, std::memory_order_relaxed);
}

template<typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// The C library's entry points, counted and passed on.
extern "C" {

#define VELA_COUNTED(kind, ret, name, params, args)                                                                   \
    ret name params noexcept                                                                                          \
    {                                                                                                                 \
        static const auto real = next<ret(*) params>(#name);                                                          \
        count(kind);                                                                                                  \
        return real args;                                                                                             \
    }

VELA_COUNTED(Stat, int, stat, (const char *p, struct stat *s), (p, s))
VELA_COUNTED(Stat, int, stat64, (const char *p, struct stat64 *s), (p, s))
VELA_COUNTED(Stat, int, lstat, (const char *p, struct stat *s), (p, s))
VELA_COUNTED(Stat, int, lstat64, (const char *p, struct stat64 *s), (p, s))
VELA_COUNTED(Stat, int, fstat, (int fd, struct stat *s), (fd, s))
VELA_COUNTED(Stat, int, fstat64, (int fd, struct stat64 *s), (fd, s))
VELA_COUNTED(Stat, int, fstatat, (int d, const char *p, struct stat *s, int f), (d, p, s, f))
VELA_COUNTED(Stat, int, fstatat64, (int d, const char *p, struct stat64 *s, int f), (d, p, s, f))
VELA_COUNTED(Stat, int, statx, (int d, const char *p, int f, unsigned m, struct statx *s), (d, p, f, m, s))
VELA_COUNTED(MakeDir, int, mkdir, (const char *p, mode_t m), (p, m))
VELA_COUNTED(MakeDir, int, mkdirat, (int d, const char *p, mode_t m), (d, p, m))
VELA_COUNTED(Access, int, access, (const char *p, int m), (p, m))
VELA_COUNTED(Access, int, faccessat, (int d, const char *p, int m, int f), (d, p, m, f))
VELA_COUNTED(Rename, int, rename, (const char *a, const char *b), (a, b))
VELA_COUNTED(Rename, int, renameat, (int d, const char *a, int e, const char *b), (d, a, e, b))

#undef VELA_COUNTED

#define VELA_COUNTED_OPEN(name, params, args)                                                                         \
    int name params                                                                                                   \
    {                                                                                                                 \
        static const auto real = next<int (*)(VELA_OPEN_TYPES, ...)>(#name);                                          \
        mode_t mode = 0;                                                                                              \
        if (flags & (O_CREAT | O_TMPFILE)) {                                                                          \
            va_list ap;                                                                                               \
            va_start(ap, flags);                                                                                      \
            mode = mode_t(va_arg(ap, int));                                                                           \
            va_end(ap);                                                                                               \
        }                                                                                                             \
        count(Open);                                                                                                  \
        return real args;                                                                                             \
    }

#define VELA_OPEN_TYPES const char *, int
VELA_COUNTED_OPEN(open, (const char *p, int flags, ...), (p, flags, mode))
VELA_COUNTED_OPEN(open64, (const char *p, int flags, ...), (p, flags, mode))
#undef VELA_OPEN_TYPES
#define VELA_OPEN_TYPES int, const char *, int
VELA_COUNTED_OPEN(openat, (int d, const char *p, int flags, ...), (d, p, flags, mode))
VELA_COUNTED_OPEN(openat64, (int d, const char *p, int flags, ...), (d, p, flags, mode))
#undef VELA_OPEN_TYPES

#undef VELA_COUNTED_OPEN

} // extern "C"

namespace {

struct Counts
{
    quint64 of[Kinds] = {};
};

// Counts one scan of the folder.
Counts scan(const QString &folder, int *rows)
{
    VelaListModel model;
    for (auto &c : calls)
        c.store(0);
    counting = true;
    model.load(folder);
    counting = false;
    *rows = model.rowCount();
    Counts counts;
    for (int k = 0; k < Kinds; ++k)
        counts.of[k] = calls[k].load();
    return counts;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

bool setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

class TestLibraryScanCount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rescanLooksOnceAtEachFile();
    void firstScanMakesNoFolderPerBook();

private:
    // Counts a scan of each of two shelves of the same folders, the second
    // with more books in each; checks what each more book cost.
    void compareByBook(const QString &few, const QString &many, int added, const quint64 (&perBook)[Kinds]);
    QString newShelf(const QString &name, int perFolder, QStringList *books = nullptr);

    // A shelf of folders with the given number of books in each, scanned
    // once (info files written), then again with the info files settled
    // (records made): ready for a rescan.
    QString recordedShelf(const QString &name, int perFolder);

    TestRoot m_root;
};

void TestLibraryScanCount::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QDir().mkpath(m_root.host("/home/data")));
    // The counting reaches the calls made from the shared libraries.
    int rows = 0;
    const QString probe = m_root.host("/home/probe");
    QVERIFY(QDir().mkpath(probe));
    const Counts counts = scan(probe, &rows);
    QVERIFY2(counts.of[Stat] > 0 && counts.of[Open] > 0, "the file system calls are not seen");
}

QString TestLibraryScanCount::newShelf(const QString &name, int perFolder, QStringList *books)
{
    const QString shelf = m_root.host(QLatin1String("/home/") + name);
    const QDateTime bookTime = QDateTime::currentDateTime().addDays(-2);
    for (const char *folder : {"", "/a", "/a/b", "/c"}) {
        for (int i = 0; i < perFolder; ++i) {
            const QString book = shelf + QLatin1String(folder) + QStringLiteral("/book%1.%2").arg(i).arg(i % 2 ? "html" : "txt");
            writeFile(book, "text");
            setModified(book, bookTime);
            if (books)
                *books << book;
        }
    }
    return shelf;
}

QString TestLibraryScanCount::recordedShelf(const QString &name, int perFolder)
{
    QStringList books;
    const QString shelf = newShelf(name, perFolder, &books);
    int rows = 0;
    scan(shelf, &rows);   // writes the info files
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &book : qAsConst(books))
        setModified(BookInfoFile::primaryPath(QFileInfo(book)), hourAgo);
    scan(shelf, &rows);   // reads them and makes the records
    return shelf;
}

void TestLibraryScanCount::compareByBook(const QString &few, const QString &many, int added,
                                         const quint64 (&perBook)[Kinds])
{
    int rows = 0;
    const Counts a = scan(few, &rows);
    const int fewRows = rows;
    const Counts b = scan(many, &rows);
    QCOMPARE(rows - fewRows, added);
    const char *names[Kinds] = {"stat", "open", "mkdir", "access", "rename"};
    for (int k = 0; k < Kinds; ++k) {
        QVERIFY2(b.of[k] >= a.of[k], names[k]);
        const quint64 extra = b.of[k] - a.of[k];
        QVERIFY2(extra == perBook[k] * added,
                 qPrintable(QStringLiteral("%1: %2 calls for %3 more books, expected %4 a book")
                                .arg(QLatin1String(names[k]))
                                .arg(extra)
                                .arg(added)
                                .arg(perBook[k])));
    }
}

// A rescan of books that did not change looks at each book once and at its
// info file once (the info file's own size and time, which also tell an
// info file changed in place), and opens, reads, makes and renames nothing
// book by book: the folder records stand for the info files. No folder is
// made and no record written.
void TestLibraryScanCount::rescanLooksOnceAtEachFile()
{
    const int few = 3, many = 13, folders = 4;
    const QString small = recordedShelf(QStringLiteral("small"), few);
    const QString large = recordedShelf(QStringLiteral("large"), many);
    const quint64 readsBefore = velaInfoFileReads;
    compareByBook(small, large, (many - few) * folders, {2, 0, 0, 0, 0});
    QCOMPARE(velaInfoFileReads, readsBefore);
    int rows = 0;
    const Counts again = scan(large, &rows);
    QCOMPARE(again.of[MakeDir], quint64(0));
    QCOMPARE(again.of[Rename], quint64(0));
}

// A first scan writes each book's info file into the folder's info folder,
// made once when the walk enters the folder, not tried again for each
// book. Nor is a book's info file looked for under the data folder when
// its folder has no place there, nor in the info folder the walk has just
// made. Each book costs: the walk's look, the book's own look for its
// record and the new file's open, which is also the check that no info
// file is there.
void TestLibraryScanCount::firstScanMakesNoFolderPerBook()
{
    const int few = 3, many = 13, folders = 4;
    const QString small = newShelf(QStringLiteral("firstsmall"), few);
    const QString large = newShelf(QStringLiteral("firstlarge"), many);
    compareByBook(small, large, (many - few) * folders, {2, 1, 0, 0, 0});
}

QTEST_GUILESS_MAIN(TestLibraryScanCount)
#include "tst_libraryscancount.moc"
