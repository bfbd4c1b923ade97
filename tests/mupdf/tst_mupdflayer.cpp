// The MuPDF layer's own work: the size bounds of what it opens, MuPDF's
// errors and warnings turned into our result codes and log lines (nothing
// of MuPDF's own on the standard error), and documents drawn from several
// threads at once over the shared, locked caches.
#include "docview/mupdf/mupdfcore.h"
#include "docview/mupdf/mupdfguard.h"
#include "docview/mupdf/mupdfimage.h"

#include "fb2fixtures.h"
#include "kitfixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer by a macro, clang through __has_feature, which is asked in a
// nested condition because a compiler without it could not parse the call. Both ways end in this
// one name, which refusalForgotten() tests before it lowers the data limit.
#define LAYER_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LAYER_TEST_ASAN 1
#endif
#endif
#include <unistd.h>

namespace {

// Guards g_log, because a message handler runs on whichever thread logs, and threads() and
// chaptersLetGo() have the layer work on several.
std::mutex g_logLock;
QStringList g_log;

// Keeps the bare text of each message and passes nothing on to the handler installed before it.
// Log lines therefore do not reach the standard error through Qt, and StderrCatcher is left with
// what was written there directly.
void keepLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard<std::mutex> hold(g_logLock);
    g_log.append(message);
}

// Copies and empties the list under one hold of the lock, so a message logged meanwhile lands
// either in this answer or in the next. Tests also call it just to drop older lines before the
// step whose log they check.
QStringList takeLog()
{
    std::lock_guard<std::mutex> hold(g_logLock);
    const QStringList out = g_log;
    g_log.clear();
    return out;
}

// What the process writes on its standard error while it runs.
class StderrCatcher
{
public:
    // Swaps descriptor 2 itself for a temporary file, which also catches C code that writes to
    // stderr without going through Qt. The flush comes first so that text buffered earlier still
    // goes to the real standard error, and the dup keeps that target for take() to put back.
    StderrCatcher()
    {
        std::fflush(stderr);
        m_saved = dup(2);
        m_file = std::tmpfile();
        dup2(fileno(m_file), 2);
    }
    ~StderrCatcher() { take(); }
    // Puts the standard error back and answers what was caught. A negative m_saved marks that this
    // was done, so a second call, such as the one from the destructor, answers the same text
    // without touching the descriptors. Through the destructor the real standard error also comes
    // back when a failed check leaves the test early.
    QByteArray take()
    {
        if (m_saved < 0)
            return m_text;
        // What stderr still buffers has to go out while descriptor 2 is the temporary file;
        // flushed after the dup2 it would miss the catch.
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
        // The duplicated descriptor shares its file offset with m_file, so after the writes the
        // offset stands at the end, and reading without going back would find nothing.
        std::rewind(m_file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0)
            m_text.append(buffer, int(n));
        std::fclose(m_file);
        return m_text;
    }

private:
    // The real standard error's descriptor while the catch is on, -1 before and after it.
    int m_saved = -1;
    std::FILE *m_file = nullptr;
    QByteArray m_text;
};

// The pointer leads into the array's own buffer and holds only while that array lives unchanged.
const unsigned char *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// The options of a document opened over a copy of data.
mk_open_options dataOptions(const char *magic, const QByteArray &data, int contextKind = MK_CONTEXT_PROCESS)
{
    // The options hold the bare pointers magic and data, not copies, so both must live at least
    // until mk_open() has been called with them.
    mk_open_options o;
    o.magic = magic;
    o.data = bytesOf(data);
    o.length = size_t(data.size());
    o.contextKind = contextKind;
    return o;
}

// Makes a stored entry of a ZIP archive claim an inflated size of claimed
// bytes, in its local header and its central directory record; answers the
// number of fields changed.
int claimEntrySize(QByteArray *zip, const QByteArray &name, quint32 claimed)
{
    int patched = 0;
    // The name can stand in the archive more than twice, for example inside some entry's data. An
    // occurrence counts only when a record signature sits exactly one fixed header length before
    // it: 46 bytes for a central directory record, 30 for a local header. The position is compared
    // first because a name near the start has no room for a header before it.
    for (int at = zip->indexOf(name); at >= 0; at = zip->indexOf(name, at + 1)) {
        const bool central = at >= 46 && zip->mid(at - 46, 4) == QByteArray("PK\x01\x02", 4);
        const bool local = at >= 30 && zip->mid(at - 30, 4) == QByteArray("PK\x03\x04", 4);
        if (!central && !local)
            continue;
        // The size field lies 24 bytes into a central record and 22 into a local header. For a
        // name found at 1000 that gives 978 in the first case and 992 in the second.
        const int field = central ? at - 46 + 24 : at - 30 + 22;   // the uncompressed size
        // ZIP numbers are little-endian: a claim of 1 << 30 is written as 00 00 00 40. The bytes
        // are overwritten in place, so the archive keeps its length and its other offsets stay
        // right.
        for (int i = 0; i < 4; ++i)
            (*zip)[field + i] = char((claimed >> (8 * i)) & 0xff);
        ++patched;
    }
    // Callers expect 2 for one entry, its local header and its central record; another number
    // would mean that the fixture is not what the test takes it for.
    return patched;
}

// The page drawn whole at a small scale.
QImage pageImage(mk_doc *doc, int page)
{
    // A page that cannot be drawn gives a null image, with the cause in mk_last_error();
    // claimedSize() relies on both.
    return mk_page_image(doc, page, 0.5f);
}

} // namespace

// Each test builds its documents in memory, hands them to the mk_ functions or straight to the
// mkguard checks, and compares the result code, the log and often the drawn pages. initTestCase()
// has to run first, since it sets up the layer and the handler that fills g_log. The log, the last
// error and the layer's message list outlive a single call, so tests empty the log before the step
// they judge and read the error right after it.
class TestMuPdfLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void packageBounds_data();
    void packageBounds();
    void documentBounds_data();
    void documentBounds();
    void bookInZip_data();
    void bookInZip();
    void damaged_data();
    void damaged();
    void claimedSize();
    void refusalForgotten();
    void hugePicture_data();
    void hugePicture();
    void pictureHeader_data();
    void pictureHeader();
    void xpsGeometry_data();
    void xpsGeometry();
    void xpsPart_data();
    void xpsPart();
    void emptyEndTag_data();
    void emptyEndTag();
    void markupDepth_data();
    void markupDepth();
    void deepPackage();
    void repairedWarnings();
    void threads();
    void chaptersLetGo();
};

void TestMuPdfLayer::initTestCase()
{
    QVERIFY(mk_init());
    // damaged() and repairedWarnings() demand an empty standard error, so the layer's log lines
    // have to go to g_log from here on.
    qInstallMessageHandler(keepLog);
}

// Packages (EPUB, CBZ, XPS) are checked entry by entry before MuPDF lays
// them out; the names say what each bound holds.
void TestMuPdfLayer::packageBounds_data()
{
    // Entries "name=size in bytes" after the mimetype; the archive is made
    // in the test (it takes as much memory as its entries).
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("named");

    const qint64 MiB = 1024 * 1024;
    const auto entry = [](const QString &name, qint64 size) { return name + QLatin1Char('=') + QString::number(size); };
    // The bound itself is still allowed: 8 MiB passes and one byte more is refused. The entries
    // are filled with the letter a and hold no tags, so nesting cannot be what refuses them.
    QTest::newRow("chapter at the markup bound")
        << QStringList{entry(QStringLiteral("OEBPS/ch1.xhtml"), 8 * MiB)} << int(MK_OK) << QString();
    QTest::newRow("chapter over the markup bound")
        << QStringList{entry(QStringLiteral("OEBPS/ch1.xhtml"), 8 * MiB + 1)} << int(MK_E_TOO_LARGE)
        << QStringLiteral("OEBPS/ch1.xhtml");
    QTest::newRow("style sheet over the markup bound")
        << QStringList{entry(QStringLiteral("OEBPS/style.css"), 9 * MiB)} << int(MK_E_TOO_LARGE)
        << QStringLiteral("OEBPS/style.css");
    // 20 MiB lies between the 8 MiB for markup and the 32 MiB for an entry, so this passes only if
    // the entry is taken for a picture, here by an extension in capitals.
    QTest::newRow("picture over the markup bound, under the entry bound")
        << QStringList{entry(QStringLiteral("OEBPS/cover.PNG"), 20 * MiB)} << int(MK_OK) << QString();
    QTest::newRow("picture over the entry bound")
        << QStringList{entry(QStringLiteral("OEBPS/cover.jpg"), 32 * MiB + 1)} << int(MK_E_TOO_LARGE)
        << QStringLiteral("OEBPS/cover.jpg");
    // Nine pictures of 30 MiB: the ninth brings the package over 256 MiB.
    QStringList many;
    // Each picture is below the 32 MiB entry bound, so only the sum can refuse: eight make 240
    // MiB, the ninth 270. The entry named is the one that crosses the bound, p8.png; without it
    // the same list passes.
    for (int i = 0; i < 9; ++i)
        many.append(entry(QStringLiteral("p%1.png").arg(i), 30 * MiB));
    QTest::newRow("package over its bound") << many << int(MK_E_TOO_LARGE) << QStringLiteral("p8.png");
    many.removeLast();
    QTest::newRow("package under its bound") << many << int(MK_OK) << QString();
}

void TestMuPdfLayer::packageBounds()
{
    QFETCH(QStringList, entries);
    QFETCH(int, result);
    QFETCH(QString, named);

    QList<KitFixtures::Entry> files{{QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip")}};
    QByteArray filler;
    for (const QString &e : qAsConst(entries)) {
        const int size = e.section(QLatin1Char('='), 1).toInt();
        if (filler.size() != size)
            filler = QByteArray(size, 'a');   // shared by entries of one size
        files.append({e.section(QLatin1Char('='), 0, 0), filler});
    }
    filler.clear();
    // (MuPDF's ZIP writer stores its entries: the archive is as large as
    // its entries, read in place.)
    QByteArray zip = KitFixtures::zipArchive(files);
    // The archive now holds its own copy of the entries. Letting the list go frees the filler
    // buffers, 30 MiB for the rows of many pictures, before the check runs.
    files.clear();
    QVERIFY(!zip.isEmpty());
    // Both the source and zip are locals that outlive the archive, which reads through them until
    // mk_close_archive().
    mk_source source;
    source.opaque = &zip;
    source.length = zip.size();
    source.read = [](void *opaque, int64_t offset, unsigned char *buffer, size_t length) -> int64_t {
        const QByteArray &bytes = *static_cast<const QByteArray *>(opaque);
        // The count is cut to what is left and never falls below 0. With 100 bytes in the archive,
        // a read of 64 at offset 90 gives 10, and a read at offset 120 gives 0 instead of a
        // negative size for memcpy.
        const int64_t n = qBound<int64_t>(0, bytes.size() - offset, int64_t(length));
        memcpy(buffer, bytes.constData() + offset, size_t(n));
        return n;
    };
    // Nothing to release, since the test owns zip; xpsGeometry() shows a source that owns its
    // bytes.
    source.drop = nullptr;
    char err[256];
    mk_archive *archive = mk_open_zip(&source, err, sizeof(err));
    QVERIFY2(archive, err);
    takeLog();
    char what[256];
    QCOMPARE(mk_archive_check_sizes(archive, what, sizeof(what)), result);
    mk_close_archive(archive);
    // The buffer is not set beforehand, so a package that passes must also leave an empty name in
    // it.
    QCOMPARE(QString::fromUtf8(what), named);
    const QStringList log = takeLog();
    if (result == MK_OK) {
        QVERIFY2(log.isEmpty(), qPrintable(log.join('\n')));
    } else {
        // Read after the archive was closed: closing must not overwrite the last error.
        QCOMPARE(mk_last_error(), result);
        QVERIFY2(log.join('\n').contains(QStringLiteral("(E_MUPDF_TOO_LARGE): ") + named), qPrintable(log.join('\n')));
    }
}

// Documents laid out whole are refused above their bound, from memory and
// from a file alike; the same size in another kind is no matter.
void TestMuPdfLayer::documentBounds_data()
{
    QTest::addColumn<QString>("magic");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("result");

    const int MiB = 1024 * 1024;
    const QByteArray head("<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Text</p><!--");
    // The padding sits inside a comment, so the document is large but has hardly any text to lay
    // out. 20 bytes are kept back for a tail of 17, and leftJustified() fills the last 3 with
    // blanks to reach exactly 8 MiB.
    QByteArray xhtml = head + QByteArray(8 * MiB - head.size() - 20, ' ') + "--></body></html>";
    xhtml = xhtml.leftJustified(8 * MiB, ' ');
    QTest::newRow("XHTML at its bound") << QStringLiteral("application/xhtml+xml") << xhtml << int(MK_OK);
    // One blank after the end tag leaves the markup valid, so the size alone makes the difference
    // from the row above.
    QTest::newRow("XHTML over its bound") << QStringLiteral("application/xhtml+xml") << xhtml + ' ' << int(MK_E_TOO_LARGE);
    QTest::newRow("SVG over its bound, by name")
        << QStringLiteral("picture.svg") << KitFixtures::svg().leftJustified(8 * MiB + 1, ' ') << int(MK_E_TOO_LARGE);
    QTest::newRow("FB2 at its bound") << QStringLiteral("application/x-fictionbook") << Fb2Fixtures::ofSize(16 * MiB)
                                      << int(MK_OK);
    QTest::newRow("FB2 over its bound") << QStringLiteral("application/x-fictionbook")
                                        << Fb2Fixtures::ofSize(16 * MiB + 1) << int(MK_E_TOO_LARGE);
    // The kind is given as a file name here, with the extension in capitals; the bound must hold
    // as it does for the MIME type.
    QTest::newRow("FB2 over its bound, by name")
        << QStringLiteral("book.FB2") << Fb2Fixtures::ofSize(16 * MiB + 1) << int(MK_E_TOO_LARGE);
}

void TestMuPdfLayer::documentBounds()
{
    QFETCH(QString, magic);
    QFETCH(QByteArray, data);
    QFETCH(int, result);

    const QByteArray kind = magic.toUtf8();
    // FB2 books are opened in a context of their own, from a file and from memory alike; the other
    // kinds use the process-wide one.
    const bool separate = mk_is_fb2_type(kind.constData());
    for (const bool fromFile : {false, true}) {
        takeLog();
        char err[256] = "";
        mk_doc *doc = nullptr;
        if (fromFile) {
            // The directory and the file in it go at the end of this block, while the document is
            // still counted below. By then the layer must have read the file or hold it open.
            QTemporaryDir dir;
            // A magic with a dot is itself a file name and is used as such. A MIME type holds a
            // slash and cannot be one, so that file gets a name without an extension and the magic
            // alone tells its kind.
            QFile file(dir.filePath(magic.contains('.') ? magic : QStringLiteral("document")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(data), qint64(data.size()));
            file.close();
            const QByteArray path = QFile::encodeName(file.fileName());
            mk_open_options o;
            o.magic = kind.constData();
            o.path = path.constData();
            o.contextKind = separate ? MK_CONTEXT_SEPARATE : MK_CONTEXT_PROCESS;
            doc = mk_open(o, err, sizeof(err));
        } else if (separate) {
            doc = mk_open(dataOptions(kind.constData(), data, MK_CONTEXT_SEPARATE), err, sizeof(err));
        } else {
            doc = mk_open(dataOptions(kind.constData(), data), err, sizeof(err));
        }
        if (result == MK_OK) {
            QVERIFY2(doc, err);
            QVERIFY(mk_count_pages(doc) > 0);
        } else {
            QVERIFY(!doc);
            QCOMPARE(mk_last_error(), result);
            QVERIFY2(takeLog().join('\n').contains(QStringLiteral("[MuPDF] open refused (E_MUPDF_TOO_LARGE)")), err);
        }
        // Reached with a null document too, in the refused rows.
        mk_close(doc);
    }
}

// An FB2 book inside a ZIP is read up to its bound, and no further.
void TestMuPdfLayer::bookInZip_data()
{
    QTest::addColumn<QList<KitFixtures::Entry>>("entries");
    QTest::addColumn<int>("result");
    QTest::addColumn<qint64>("length");

    const qint64 MiB = 1024 * 1024;
    const QByteArray small = Fb2Fixtures::write(Fb2Fixtures::sample());
    // The book is found behind another entry, in a folder and with mixed case in its extension. It
    // has to be the last entry of the row, because bookInZip() compares the bytes with
    // entries.last().
    QTest::newRow("book after another file")
        << QList<KitFixtures::Entry>{{QStringLiteral("read.me"), "x"}, {QStringLiteral("dir/Book.Fb2"), small}}
        << int(MK_OK) << qint64(small.size());
    QTest::newRow("book at its bound")
        << QList<KitFixtures::Entry>{{QStringLiteral("book.fb2"), Fb2Fixtures::ofSize(16 * MiB)}} << int(MK_OK)
        << 16 * MiB;
    QTest::newRow("book over its bound")
        << QList<KitFixtures::Entry>{{QStringLiteral("book.fb2"), Fb2Fixtures::ofSize(16 * MiB + 1)}}
        << int(MK_E_TOO_LARGE) << qint64(0);
    QTest::newRow("no book") << QList<KitFixtures::Entry>{{QStringLiteral("book.txt"), small}} << int(MK_E_DAMAGED)
                             << qint64(0);
}

void TestMuPdfLayer::bookInZip()
{
    QFETCH(QList<KitFixtures::Entry>, entries);
    QFETCH(int, result);
    QFETCH(qint64, length);

    // The true asks for deflated entries, so the bound has to hold for the size a book unpacks to
    // and not for its size in the archive.
    const QByteArray zip = KitFixtures::zipArchive(entries, true);
    unsigned char *book = nullptr;
    size_t got = 0;
    // A refusal must leave the length at 0 and the pointer null, as the checks below demand, so a
    // caller cannot mistake a part of the book for the whole.
    QCOMPARE(mk_unzip_first(bytesOf(zip), size_t(zip.size()), ".fb2", mk_max_fb2_book, &book, &got), result);
    QCOMPARE(qint64(got), length);
    if (result == MK_OK)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(book), int(got)), entries.last().second);
    else
        QVERIFY(!book);
    // The caller owns the buffer. It is freed before the same pointer is passed in again below,
    // where half an archive lacks the central directory that a ZIP keeps at its end.
    mk_free(book);
    // A damaged archive is one too.
    QCOMPARE(mk_unzip_first(bytesOf(zip), size_t(zip.size()) / 2, ".fb2", mk_max_fb2_book, &book, &got),
             int(MK_E_DAMAGED));
}

// A document MuPDF cannot read gives our code and one log line, in every
// kind of context, and MuPDF writes nothing of its own.
void TestMuPdfLayer::damaged_data()
{
    QTest::addColumn<QString>("magic");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("PDF of no objects") << QStringLiteral("application/pdf") << QByteArray("%PDF-1.4\nnot a PDF at all\n");
    QTest::newRow("empty PDF") << QStringLiteral("application/pdf") << QByteArray();
    const QByteArray epub = KitFixtures::epub2(KitFixtures::chapters(2, 50));
    // A third of the archive has lost the central directory at its end, so the entries cannot be
    // listed from it.
    QTest::newRow("EPUB cut short") << QStringLiteral("application/epub+zip") << epub.left(epub.size() / 3);
    QTest::newRow("FB2 cut short") << QStringLiteral("application/x-fictionbook")
                                   << QByteArray("<?xml version=\"1.0\"?><FictionBook><body><p>Text<");
}

void TestMuPdfLayer::damaged()
{
    QFETCH(QString, magic);
    QFETCH(QByteArray, data);

    const QByteArray kind = magic.toUtf8();
    for (const int context : {int(MK_CONTEXT_PROCESS), int(MK_CONTEXT_CLONED), int(MK_CONTEXT_SEPARATE)}) {
        takeLog();
        char messages[4096];
        mk_take_messages(messages, sizeof(messages));
        char err[256] = "";
        // Made anew for each context, so that text written in one round is not blamed on the next.
        StderrCatcher catcher;
        mk_doc *doc = mk_open(dataOptions(kind.constData(), data, context), err, sizeof(err));
        // Stays -1 when the document does not open, and counts as a failure to read just as 0
        // pages does. Only a document that opens and has pages fails the test.
        int pages = -1;
        if (doc) {
            // Some damage shows only when the pages are counted.
            pages = mk_count_pages(doc);
            mk_close(doc);
        }
        // Taken before the checks, so that the real standard error is back when one of them
        // reports a failure.
        const QByteArray written = catcher.take();
        QVERIFY2(written.isEmpty(), written.constData());
        if (doc && pages > 0)
            QFAIL(qPrintable(QStringLiteral("read %1 pages in context %2").arg(pages).arg(context)));
        // For a document that opened and failed only at the count, this is read after mk_close(),
        // which must leave the error in place.
        QCOMPARE(mk_last_error(), int(MK_E_DAMAGED));
        const QString log = takeLog().join('\n');
        QVERIFY2(log.contains(QStringLiteral("failed (E_MUPDF_DAMAGED)")), qPrintable(log));
        if (!doc)
            QVERIFY2(log.contains(QStringLiteral("[MuPDF] open failed (E_MUPDF_DAMAGED): ") + QString::fromUtf8(err)),
                     qPrintable(log));
    }
}

// Pictures whose header (or PDF dictionary) claims an enormous size, in
// files of a few hundred bytes, are drawn as the broken-picture mark: no
// decoder is given them (it would allocate by the header, whatever
// MuPDF's own bound says), and the page is drawn.
void TestMuPdfLayer::hugePicture_data()
{
    using KitFixtures::PictureKind;
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("magic");
    QTest::addColumn<bool>("marked");

    const struct
    {
        PictureKind kind;
        const char *name;
        const char *extension;
    } kinds[] = {{PictureKind::Png, "PNG", "png"},   {PictureKind::Jpeg, "JPEG", "jpg"},
                 {PictureKind::ProgressiveJpeg, "progressive JPEG", "jpg"},
                 {PictureKind::Gif, "GIF", "gif"},   {PictureKind::Bmp, "BMP", "bmp"},
                 {PictureKind::Tiff, "TIFF", "tif"}};
    // (MuPDF refuses to read headers of much larger pictures, each kind at
    // its own size.)
    for (const auto &k : kinds) {
        // 20000 x 20000 makes 400 million pixels, in a file that holds little more than the header
        // claiming them. Each kind is tried both as a comic page, where the picture is the page,
        // and inside a laid out book.
        const QByteArray picture = KitFixtures::claimedPicture(k.kind, 20000, 20000);
        const QString file = QStringLiteral("001.") + k.extension;
        QTest::addRow("CBZ, %s of 20000 x 20000", k.name)
            << KitFixtures::zipArchive({{file, picture}}) << QStringLiteral("application/x-cbz") << true;
        QTest::addRow("EPUB, %s of 20000 x 20000", k.name)
            << KitFixtures::epubWithPicture(picture, file) << QStringLiteral("application/epub+zip") << true;
    }
    QTest::newRow("CBZ, PNG strip of 100000 x 20000")
        << KitFixtures::zipArchive({{QStringLiteral("001.png"),
                                     KitFixtures::claimedPicture(PictureKind::Png, 100000, 20000)}})
        << QStringLiteral("application/x-cbz") << true;
    // A progressive JPEG is sent in several passes, and a decoder has to keep the coefficients of
    // the whole picture between them. About 67 million pixels are therefore marked as well, a
    // sixth of what the rows above claim.
    QTest::newRow("CBZ, progressive JPEG of 8192 x 8192")
        << KitFixtures::zipArchive({{QStringLiteral("001.jpg"),
                                     KitFixtures::claimedPicture(PictureKind::ProgressiveJpeg, 8192, 8192)}})
        << QStringLiteral("application/x-cbz") << true;
    // qCompress() puts four bytes of length before its zlib stream; mid(4) drops them, as
    // FlateDecode expects the bare stream.
    QTest::newRow("PDF, dictionary of 60000 x 60000")
        << KitFixtures::pdfWithPicture(60000, 60000, "FlateDecode", qCompress(QByteArray(4096, '\0')).mid(4))
        << QStringLiteral("application/pdf") << true;
    // The dictionary's 100 x 100 looks harmless, so the size must also be read from the header of
    // the JPEG stream itself.
    QTest::newRow("PDF, JPEG stream of 60000 x 60000 in a small dictionary")
        << KitFixtures::pdfWithPicture(100, 100, "DCTDecode",
                                       KitFixtures::claimedPicture(PictureKind::ProgressiveJpeg, 60000, 60000))
        << QStringLiteral("application/pdf") << true;
    QTest::newRow("PDF, picture of 100 x 100")
        << KitFixtures::pdfWithPicture(100, 100, QByteArray(), QByteArray(10000, '\0'))
        << QStringLiteral("application/pdf") << false;
    QTest::newRow("CBZ, honest picture") << KitFixtures::cbz(1) << QStringLiteral("application/x-cbz") << false;
}

void TestMuPdfLayer::hugePicture()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, magic);
    QFETCH(bool, marked);

    const QByteArray kind = magic.toUtf8();
    char err[256] = "";
    mk_doc *doc = mk_open(dataOptions(kind.constData(), document), err, sizeof(err));
    QVERIFY2(doc, err);
    // A reflowable document has no pages until it is laid out for a size, so this comes before the
    // count.
    if (mk_is_reflowable(doc))
        QCOMPARE(mk_layout(doc, 300, 400, 12, err, sizeof(err)), 0);
    const int pages = mk_count_pages(doc);
    QVERIFY(pages >= 1);
    takeLog();
    // The mark's light grey fill, on any page.
    int light = 0;
    for (int page = 0; page < qMin(pages, 3); ++page) {
        float x0, y0, x1, y1;
        QVERIFY2(mk_page_bounds(doc, page, &x0, &y0, &x1, &y1) == 0, qPrintable(takeLog().join('\n')));
        // The scale brings the page's longer side to 400 pixels: a page of 600 x 800 is drawn at
        // 0.5. The drawing thus stays small whatever the page claims, and the bounds must be known
        // first.
        const QImage image = mk_page_image(doc, page, 400.0f / qMax(x1 - x0, y1 - y0));
        QVERIFY2(!image.isNull(), mk_result_name(mk_last_error()));
        // Adds 1 for each pixel whose grey lies between 227 and 231, close to the mark's 229. A
        // marked picture must give more than 20 of them over the pages drawn, an ordinary one none
        // at all.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                light += qAbs(qGray(image.pixel(x, y)) - 229) <= 2;
    }
    mk_close(doc);
    if (marked)
        QVERIFY2(light > 20, qPrintable(QString::number(light)));
    else
        QCOMPARE(light, 0);
}

// The headers read as the decoders read them.
void TestMuPdfLayer::pictureHeader_data()
{
    using KitFixtures::PictureKind;
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("read");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<bool>("progressive");

    // PNG stores its sides in 32 bits, so 70000 must not be cut to 16 bits, where it would read as
    // 4464.
    QTest::newRow("PNG") << KitFixtures::claimedPicture(PictureKind::Png, 70000, 3) << true << qint64(70000) << qint64(3)
                         << false;
    QTest::newRow("JPEG") << KitFixtures::claimedPicture(PictureKind::Jpeg, 640, 480) << true << qint64(640)
                          << qint64(480) << false;
    // 65535 is the largest side a JPEG frame header can state, in its 16-bit field.
    QTest::newRow("progressive JPEG") << KitFixtures::claimedPicture(PictureKind::ProgressiveJpeg, 65535, 2) << true
                                      << qint64(65535) << qint64(2) << true;
    // 60000 needs an unsigned 16-bit field; read as signed it would be negative.
    QTest::newRow("GIF") << KitFixtures::claimedPicture(PictureKind::Gif, 300, 60000) << true << qint64(300)
                         << qint64(60000) << false;
    QTest::newRow("BMP") << KitFixtures::claimedPicture(PictureKind::Bmp, 100000, 100000) << true << qint64(100000)
                         << qint64(100000) << false;
    QTest::newRow("TIFF") << KitFixtures::claimedPicture(PictureKind::Tiff, 12, 90000) << true << qint64(12)
                          << qint64(90000) << false;
    // The bytes go in right after the two of the start marker. ff 00 is no marker, so the reader
    // has to move on to the next real one instead of giving up or taking 01 01 for a length.
    QByteArray stuffed = KitFixtures::claimedPicture(PictureKind::ProgressiveJpeg, 20000, 20000);
    stuffed.insert(2, QByteArray("\xff\x00\x01\x01", 4));
    QTest::newRow("JPEG with bytes that are no marker before its segments") << stuffed << true << qint64(20000)
                                                                             << qint64(20000) << true;
    QTest::newRow("JPEG cut before its frame header")
        << KitFixtures::claimedPicture(PictureKind::Jpeg, 640, 480).left(24) << false << qint64(0) << qint64(0) << false;
    // A segment's length counts its own two bytes, so 0 is impossible. Trusting it would leave the
    // reader in place or lead it into the ff c0 behind it as if a frame header followed.
    QTest::newRow("JPEG segment of length 0") << QByteArray("\xff\xd8\xff\xe0\x00\x00\xff\xc0", 8) << false << qint64(0)
                                              << qint64(0) << false;
    // II means little-endian, so ff ff 00 00 puts the directory at 65535 in a file of 8 bytes; the
    // reader must refuse instead of reading there.
    QTest::newRow("TIFF whose directory is past its end") << QByteArray("II*\0\xff\xff\x00\x00", 8) << false
                                                          << qint64(0) << qint64(0) << false;
    QTest::newRow("not a picture") << QByteArray("plain words") << false << qint64(0) << qint64(0) << false;
}

void TestMuPdfLayer::pictureHeader()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, read);
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(bool, progressive);
    // Refused data must leave both sides at 0 and progressive false, so the same comparisons serve
    // the rows that cannot be read.
    mkguard::PictureHeader header;
    QCOMPARE(mkguard::readPictureHeader(bytesOf(data), size_t(data.size()), &header), read);
    QCOMPARE(qint64(header.width), width);
    QCOMPARE(qint64(header.height), height);
    QCOMPARE(header.progressive, progressive);
}

// Path data on which MuPDF's reader never ends, as MuPDF 1.21 was seen to
// behave on each (mutool draw of a page holding it).
void TestMuPdfLayer::xpsGeometry_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("loops");

    QTest::newRow("whole line") << QByteArray("M 0 0 L 10 10") << false;
    // A line takes two numbers and here the data ends after the first.
    QTest::newRow("line short of a number") << QByteArray("M 0 0 L 10") << true;
    QTest::newRow("arc short of numbers") << QByteArray("M 0 0 A 1 2 3") << true;
    QTest::newRow("arc glued to its number") << QByteArray("M 0 0 a10") << true;
    QTest::newRow("arc short before a close") << QByteArray("M 0 0 a10 Z") << true;
    QTest::newRow("curve short of numbers") << QByteArray("M 0 0 C 1 2 3") << true;
    QTest::newRow("quadratic short") << QByteArray("M 0 0 Q 1 2 3") << true;
    QTest::newRow("smooth curve short") << QByteArray("M 0 0 S 1 2 3") << true;
    QTest::newRow("move short") << QByteArray("M 10") << true;
    // The Z is used up in the place of the second number, so nothing is left over and the reader
    // gets to the end. An arc in the same position, two rows after the plain short one, still
    // lacks five numbers and loops.
    QTest::newRow("line whose second number is a close") << QByteArray("M 0 0 L 10 Z") << false;
    // An arc takes seven numbers. The eighth starts a repeat of the command that has no numbers
    // left to finish it.
    QTest::newRow("arc with a number too many") << QByteArray("M 0 0 A 1 2 3 4 5 6 7 8") << true;
    QTest::newRow("line with a number too many") << QByteArray("M 0 0 L 1 2 3") << true;
    // Numbers beyond the first pair repeat the command, so four make two whole lines, while the
    // three of the row above leave half a line.
    QTest::newRow("lines repeated") << QByteArray("M 0 0 L 5 5 10 20") << false;
    // Z takes no numbers, so a number after it is not used up by any command and the reader stays
    // on it. Before a first command or after an unknown one, as in the next two rows, it does no
    // harm.
    QTest::newRow("number after a close") << QByteArray("Z 10") << true;
    QTest::newRow("number alone") << QByteArray("10") << false;
    QTest::newRow("number after an unknown command") << QByteArray("X 10") << false;
    QTest::newRow("horizontal line without its number") << QByteArray("M 0 0 H") << false;
    QTest::newRow("horizontal lines repeated") << QByteArray("M 0 0 H 5 6") << false;
    QTest::newRow("fill rule without its number") << QByteArray("M 0 0 F") << false;
    QTest::newRow("fill rule first") << QByteArray("F1 M 0 0 L 5 5") << false;
    QTest::newRow("exponent") << QByteArray("M 0 0 L 1e5 5") << false;
    // A curve takes six numbers; the seventh begins another one that is short.
    QTest::newRow("closed curve") << QByteArray("M 0 0 c 1 2 3 4 5 6 7") << true;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestMuPdfLayer::xpsGeometry()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, loops);
    QCOMPARE(mkguard::xpsGeometryLoops(data), loops);

    // A document with such a page is refused before MuPDF draws it, from
    // memory and from the host's bytes alike.
    const QByteArray xps = KitFixtures::xps(data);
    takeLog();
    char err[256] = "";
    mk_doc *doc = mk_open(dataOptions("application/vnd.ms-xpsdocument", xps, MK_CONTEXT_PROCESS), err, sizeof(err));
    QCOMPARE(doc == nullptr, loops);
    mk_close(doc);
    // The source owns this heap copy and frees it in its drop callback, so the test must not
    // delete it, whether the document opens or is refused.
    auto *copy = new QByteArray(xps);
    mk_source source;
    source.opaque = copy;
    source.length = copy->size();
    source.read = [](void *opaque, int64_t offset, unsigned char *buffer, size_t length) -> int64_t {
        const QByteArray *bytes = static_cast<QByteArray *>(opaque);
        // Negative for an offset past the end. Both the copy and the answer raise it to 0, so such
        // a read reports the end and copies nothing.
        const int64_t n = qMin<int64_t>(int64_t(length), bytes->size() - offset);
        memcpy(buffer, bytes->constData() + offset, size_t(qMax<int64_t>(0, n)));
        return qMax<int64_t>(0, n);
    };
    source.drop = [](void *opaque) { delete static_cast<QByteArray *>(opaque); };
    mk_open_options o;
    o.magic = "application/vnd.ms-xpsdocument";
    o.source = &source;
    doc = mk_open(o, err, sizeof(err));
    QCOMPARE(doc == nullptr, loops);
    if (loops) {
        QCOMPARE(mk_last_error(), int(MK_E_DAMAGED));
        QVERIFY(takeLog().join('\n').contains(QStringLiteral("(E_MUPDF_DAMAGED): XPS path data that cannot be read")));
    }
    mk_close(doc);
}

// Geometry is found in a page as MuPDF reads it: also in markup an XML
// reader refuses, in single quotes, and written with character references.
void TestMuPdfLayer::xpsPart_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("loops");
    QTest::newRow("well-formed") << QByteArray("<FixedPage><Path Data=\"M 0 0 L 10\"/></FixedPage>") << true;
    // The raw less-than in the attribute and the missing end tag make an XML reader stop before or
    // after the path, yet its data must still be found.
    QTest::newRow("not well-formed") << QByteArray("<FixedPage xmlns=\"a<b\"><Path Data=\"M 0 0 L 10\"/>") << true;
    QTest::newRow("single quotes, a clip") << QByteArray("<Canvas Clip='M 0 0 L 10'/>") << true;
    QTest::newRow("figures") << QByteArray("<PathGeometry Figures=\"M 0 0 C 1 2 3\"/>") << true;
    // &#77; is M and &#x4c; is L, so the value decodes to M 0 0 L 10, the short line of the first
    // row. A check of the raw text would miss it.
    QTest::newRow("character references") << QByteArray("<Path Data=\"&#77; 0 0 &#x4c; 10\"/>") << true;
    QTest::newRow("whole path") << QByteArray("<Path Data=\"M 0 0 L 10 10 Z\"/>") << false;
    // The same short line does no harm in an attribute that is not read as geometry.
    QTest::newRow("other attribute") << QByteArray("<Path Name=\"M 0 0 L 10\"/>") << false;
}

void TestMuPdfLayer::xpsPart()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, loops);
    QCOMPARE(mkguard::xpsPartLoops(page), loops);
}

// Markup with an empty end tag right before a tag: MuPDF's HTML5 parser
// crashes on it; mended, it opens and shows its text.
// The nesting of markup as a lenient HTML parser builds it.
void TestMuPdfLayer::markupDepth_data()
{
    QTest::addColumn<QByteArray>("markup");
    QTest::addColumn<int>("depth");

    QTest::newRow("none") << QByteArray("just text") << 0;
    QTest::newRow("one") << QByteArray("<p>x</p>") << 1;
    QTest::newRow("siblings") << QByteArray("<body><p>a</p><p>b</p></body>") << 2;
    QTest::newRow("empty-element tags") << QByteArray("<div><br/><img src=\"a.png\" /></div>") << 1;
    QTest::newRow("void elements") << QByteArray("<div>a<br>b<hr><img src=a.png></div>") << 1;
    QTest::newRow("comment, declaration, instruction")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE html><!-- <div><div> --><p>x</p>") << 1;
    // The tags inside CDATA are text, which leaves the paragraph alone.
    QTest::newRow("CDATA") << QByteArray("<p><![CDATA[<div><div><div>]]></p>") << 1;
    QTest::newRow("script text") << QByteArray("<head><script>if (a<b) x = '<div><div>';</script></head>") << 2;
    QTest::newRow("tag in a quoted value") << QByteArray("<a title=\"<b><b><b>\">x</a>") << 1;
    // An apostrophe opens a quoted value only after an equals sign. Taken for an opening quote
    // here, it would swallow the rest and hide two levels.
    QTest::newRow("quote not after =") << QByteArray("<div '><div><div>") << 3;
    // The end tag matches nothing that is open and is ignored. If it closed the div, the inner one
    // would count as level 1 and the answer would be 1, not 2.
    QTest::newRow("stray end tag") << QByteArray("<div></span><div></div></div>") << 2;
    // The outer end tag closes i, b and div together. Were the inner two left open, the second div
    // would come to a higher level than 3.
    QTest::newRow("unclosed inner closed by outer") << QByteArray("<div><b><i></div><div>x</div>") << 3;
    // A new p closes the one before it, and a new li likewise, so the deepest point is body, p,
    // li. Counting each as nested would give 6.
    QTest::newRow("paragraphs left open") << QByteArray("<body><p>a<p>b<p>c<li>d<li>e</body>") << 3;
    QTest::newRow("case") << QByteArray("<DIV><div></DIV></div>") << 2;
    // The tag cut off at the end still counts as opened, which errs towards the greater depth.
    QTest::newRow("cut short") << QByteArray("<div><div><di") << 3;
    QTest::newRow("text with a less-than") << QByteArray("<p>1 < 2 and 3 <4</p>") << 1;
    const QByteArray deep = KitFixtures::nestedChapter(12000);
    // Counting stops one level past the bound, so the answer says that the markup is too deep and
    // not how deep it really is.
    QTest::newRow("12000 divs, counted up to the bound") << deep << mk_max_markup_depth + 1;
    // The bound is inclusive. The chapter's own wrapping adds the two levels taken off here.
    QTest::newRow("at the bound")
        << KitFixtures::nestedChapter(mk_max_markup_depth - 2, "span") << mk_max_markup_depth;
}

void TestMuPdfLayer::markupDepth()
{
    QFETCH(QByteArray, markup);
    QFETCH(int, depth);
    QCOMPARE(mkguard::markupDepth(markup.constData(), size_t(markup.size()), mk_max_markup_depth), depth);
}

// A package whose chapter nests deeper than the bound is refused, with the
// entry named; markup documents and FB2 books alike.
void TestMuPdfLayer::deepPackage()
{
    // 12000 spans with their end tags come to about 156000 bytes, far below the 8 MiB for markup,
    // so depth alone refuses this package.
    const QByteArray epub = KitFixtures::epubWithNestedChapter(12000, "span");
    mk_archive *archive = mk_open_zip_memory(bytesOf(epub), size_t(epub.size()), nullptr, 0);
    QVERIFY(archive);
    takeLog();
    char what[256];
    QCOMPARE(mk_archive_check_sizes(archive, what, sizeof(what)), int(MK_E_TOO_DEEP));
    mk_close_archive(archive);
    QCOMPARE(QByteArray(what), QByteArray("OEBPS/ch1.xhtml"));
    QVERIFY(takeLog().join('\n').contains(QStringLiteral("(E_MUPDF_TOO_DEEP): OEBPS/ch1.xhtml")));

    const QByteArray fine = KitFixtures::epubWithNestedChapter(200);
    archive = mk_open_zip_memory(bytesOf(fine), size_t(fine.size()), nullptr, 0);
    QVERIFY(archive);
    QCOMPARE(mk_archive_check_sizes(archive, what, sizeof(what)), int(MK_OK));
    mk_close_archive(archive);

    const QByteArray xhtml = KitFixtures::nestedChapter(12000);
    char err[256];
    QVERIFY(!mk_open(dataOptions("application/xhtml+xml", xhtml), err, sizeof(err)));
    QCOMPARE(mk_last_error(), int(MK_E_TOO_DEEP));
    // Each run of nine x becomes one section tag, which is nine characters as well, giving 12000
    // tags that are opened and never closed. Start tags alone must be enough for the refusal.
    const QByteArray fb2 = "<?xml version=\"1.0\"?><FictionBook><body>" + QByteArray(12000 * 9, 'x').replace(
                               QByteArray(9, 'x'), "<section>") + "</body></FictionBook>";
    QVERIFY(!mk_open(dataOptions("application/x-fictionbook", fb2, MK_CONTEXT_SEPARATE), err, sizeof(err)));
    QCOMPARE(mk_last_error(), int(MK_E_TOO_DEEP));
}

void TestMuPdfLayer::emptyEndTag_data()
{
    QTest::addColumn<QByteArray>("markup");
    QTest::addColumn<bool>("found");
    QTest::newRow("before an unknown tag") << QByteArray("<html><body></><x>trapped words</x></body></html>") << true;
    QTest::newRow("at the start") << QByteArray("</><custom-el>trapped words</custom-el>") << true;
    // The blank keeps the empty end tag from standing right before the next tag, the only
    // arrangement the check looks for.
    QTest::newRow("with a blank between") << QByteArray("<html><body></> <x>trapped words</x></body></html>") << false;
    QTest::newRow("well-formed") << QByteArray("<html><body><p>trapped words</p></body></html>") << false;
}

void TestMuPdfLayer::emptyEndTag()
{
    QFETCH(QByteArray, markup);
    QFETCH(bool, found);
    QCOMPARE(mkguard::hasEmptyEndTagBeforeTag(markup.constData(), size_t(markup.size())), found);
    QVERIFY(!mkguard::hasEmptyEndTagBeforeTag(mkguard::mendEmptyEndTags(markup).constData(), size_t(markup.size() + 1)));

    char err[256] = "";
    // The markup goes in unmended, so the layer has to mend it by itself while opening.
    mk_doc *doc = mk_open(dataOptions("application/xhtml+xml", markup, MK_CONTEXT_PROCESS), err, sizeof(err));
    QVERIFY2(doc, err);
    QCOMPARE(mk_layout(doc, 600, 800, 16, err, sizeof(err)), 0);
    QVERIFY(mk_count_pages(doc) > 0);
    mk_char *chars = nullptr;
    int count = 0;
    QCOMPARE(mk_page_chars(doc, 0, &chars, &count), 0);
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(chars[i].c);
    // mk_page_chars() hands its array over to the caller, who frees it once the text is copied
    // out.
    mk_free(chars);
    mk_close(doc);
    QVERIFY2(text.contains(QStringLiteral("trapped words")), qPrintable(text));
}

// An archive entry that claims a huge inflated size gets an error, not the
// memory it claims (MuPDF allocates what the entry claims before reading).
void TestMuPdfLayer::claimedSize()
{
    QByteArray cbz = KitFixtures::cbz(2, 40, 50);
    // 1 GiB, written into the local header and the central record, so the claim stands whichever
    // of the two is read.
    QCOMPARE(claimEntrySize(&cbz, "page002.png", 1u << 30), 2);

    mk_doc *doc = mk_open(dataOptions("application/x-cbz", cbz), nullptr, 0);
    QVERIFY(doc);
    QCOMPARE(mk_count_pages(doc), 2);
    // Opening and counting do not fail on the false claim, and the honest page beside it still
    // draws; the error comes only when the claimed entry is needed.
    QVERIFY(!pageImage(doc, 0).isNull());
    takeLog();
    QVERIFY(pageImage(doc, 1).isNull());
    QCOMPARE(mk_last_error(), int(MK_E_TOO_LARGE));
    const QString log = takeLog().join('\n');
    QVERIFY2(log.contains(QStringLiteral("failed (E_MUPDF_TOO_LARGE)")), qPrintable(log));
    mk_close(doc);
}

// A refusal of the allocation bound that MuPDF itself caught (a picture of
// a book that claims 1 GiB is left out of the layout) is not told later as
// the cause of a real shortage of memory in another call.
void TestMuPdfLayer::refusalForgotten()
{
#ifdef LAYER_TEST_ASAN
    QSKIP("the sanitizer's allocator does not run under a data limit");
#endif
    QByteArray epub = KitFixtures::epubWithPicture(KitFixtures::claimedPicture(KitFixtures::PictureKind::Png, 40, 30),
                                                   QStringLiteral("big.png"));
    QCOMPARE(claimEntrySize(&epub, "OEBPS/big.png", 1u << 30), 2);
    char err[256] = "";
    mk_doc *doc = mk_open(dataOptions("application/epub+zip", epub), err, sizeof(err));
    QVERIFY2(doc, err);
    // Succeeds although the picture cannot be loaded: MuPDF handles that error itself. The refusal
    // has thus happened within the layer without any call having failed for it, which is the state
    // the second half needs.
    QCOMPARE(mk_layout(doc, 300, 400, 12, err, sizeof(err)), 0);
    QVERIFY(mk_count_pages(doc) > 0);
    mk_close(doc);

    // 64 MiB of zeros, read whole while the process may not grow its data
    // by more than 16 MiB.
    const QByteArray zip = KitFixtures::zipArchive({{QStringLiteral("zeros"), QByteArray(64 << 20, '\0')}}, true);
    // Zeros deflate to under 1 MiB, so the archive is cheap to hold and the read below is what
    // asks for the 64 MiB.
    QVERIFY(!zip.isEmpty() && zip.size() < (1 << 20));
    mk_archive *archive = mk_open_zip_memory(bytesOf(zip), size_t(zip.size()), nullptr, 0);
    QVERIFY(archive);
    rlimit unlimited = {};
    QCOMPARE(getrlimit(RLIMIT_DATA, &unlimited), 0);
    long dataKb = 0;
    // The limit counts from what the process already uses, and VmData gives that in kB. The line's
    // text after the 7 characters of its name is trimmed and its first word is the number.
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmData:"))
            dataKb = line.mid(7).trimmed().split(' ').value(0).toLong();
    }
    QVERIFY(dataKb > 0);
    rlimit limited = unlimited;
    // For a VmData of 100000 kB this is (100000 + 16384) * 1024 = 119177216 bytes. Only the soft
    // limit changes; the hard one stays, so the old value can be set again afterwards.
    limited.rlim_cur = rlim_t(dataKb + 16 * 1024) * 1024;
    QCOMPARE(setrlimit(RLIMIT_DATA, &limited), 0);
    unsigned char *bytes = nullptr;
    const int64_t read = mk_archive_read(archive, "zeros", 64 << 20, true, &bytes);
    // Kept in a local before the limit is lifted and the archive closed. The checks also wait
    // until then, because a failing one would leave the test with the limit still on and needs
    // memory for its report.
    const int error = mk_last_error();
    QCOMPARE(setrlimit(RLIMIT_DATA, &unlimited), 0);
    mk_free(bytes);
    mk_close_archive(archive);
    QCOMPARE(read, int64_t(-1));
    // Compared by name, so that a failure prints which code came instead.
    QCOMPARE(mk_result_name(error), mk_result_name(MK_E_MEMORY));
}

// A PDF MuPDF repairs opens; the repair's warnings go to the kit's list and
// the log, not to the standard error.
void TestMuPdfLayer::repairedWarnings()
{
    KitFixtures::PdfOptions options;
    options.damageXref = true;
    const QByteArray pdf = KitFixtures::pdf(KitFixtures::pdfPages(3), options);
    char messages[4096];
    // Empties the layer's list, so that the first message read below comes from this document's
    // repair.
    mk_take_messages(messages, sizeof(messages));
    takeLog();
    StderrCatcher catcher;
    char err[256] = "";
    mk_doc *doc = mk_open(dataOptions("application/pdf", pdf), err, sizeof(err));
    QVERIFY2(doc, err);
    QCOMPARE(mk_count_pages(doc), 3);
    QVERIFY(!pageImage(doc, 2).isNull());
    mk_close(doc);
    QCOMPARE(catcher.take(), QByteArray());
    mk_take_messages(messages, sizeof(messages));
    QVERIFY(messages[0]);
    const QString first = QString::fromUtf8(messages).section('\n', 0, 0);
    // contains() on the list wants a whole log line equal to the prefix and the message, not just
    // a part of one.
    QVERIFY2(takeLog().contains(QStringLiteral("[MuPDF] ") + first), messages);
}

// Two threads draw and read the pages of their own documents while the GUI
// thread draws with the process-wide context: the same pictures and text
// as drawn one at a time.
void TestMuPdfLayer::threads()
{
    QList<KitFixtures::PdfPage> pages = KitFixtures::pdfPages(6, 30);
    const QByteArray pdf = KitFixtures::pdf(pages);
    const QByteArray cbz = KitFixtures::cbz(4, 200, 260);
    // One document with what it gives when drawn alone: a picture and a number of characters for
    // each page. The threads only read it, so they need no lock for it.
    struct Reference
    {
        QByteArray data;
        const char *magic;
        QVector<QImage> images;
        QVector<int> chars;
    };
    Reference refs[2] = {{pdf, "application/pdf", {}, {}}, {cbz, "application/x-cbz", {}, {}}};
    for (Reference &r : refs) {
        mk_doc *doc = mk_open(dataOptions(r.magic, r.data), nullptr, 0);
        QVERIFY(doc);
        for (int p = 0; p < mk_count_pages(doc); ++p) {
            r.images.append(pageImage(doc, p));
            QVERIFY(!r.images.last().isNull());
            mk_char *chars = nullptr;
            int n = 0;
            QCOMPARE(mk_page_chars(doc, p, &chars, &n), 0);
            r.chars.append(n);
            mk_free(chars);
        }
        mk_close(doc);
    }
    QCOMPARE(refs[0].images.size(), 6);
    QVERIFY(refs[0].chars.first() > 100);

    // The workers count their mistakes here instead of using QCOMPARE, which on failure would
    // return from the worker only and leave the test running; the main thread judges the sums
    // after the joins.
    std::atomic<int> wrong{0}, drawn{0};
    std::atomic<bool> go{false};
    // Captures the locals by reference, so the threads must be joined before this method returns.
    // Each round opens a document of its own, so no document is shared between threads, only the
    // layer's caches.
    const auto work = [&](const Reference &r, int context) {
        // Holds the threads back until all of them are started; otherwise the first could finish
        // before the last begins and nothing would overlap.
        while (!go)
            std::this_thread::yield();
        for (int round = 0; round < 4; ++round) {
            mk_doc *doc = mk_open(dataOptions(r.magic, r.data, context), nullptr, 0);
            if (!doc) {
                ++wrong;
                return;
            }
            for (int p = 0; p < r.images.size(); ++p) {
                if (pageImage(doc, p) != r.images.at(p))
                    ++wrong;
                mk_char *chars = nullptr;
                int n = 0;
                if (mk_page_chars(doc, p, &chars, &n) != 0 || n != r.chars.at(p))
                    ++wrong;
                mk_free(chars);
                ++drawn;
            }
            mk_close(doc);
        }
    };
    // On other threads, the process-wide kind is a clone as well.
    std::thread one(work, std::cref(refs[0]), int(MK_CONTEXT_CLONED));
    std::thread two(work, std::cref(refs[1]), int(MK_CONTEXT_PROCESS));
    std::thread three(work, std::cref(refs[0]), int(MK_CONTEXT_PROCESS));
    go = true;
    work(refs[0], MK_CONTEXT_PROCESS);
    one.join();
    two.join();
    three.join();
    QCOMPARE(wrong.load(), 0);
    // Four rounds of 6 + 4 + 6 + 6 pages make 88. The sum shows that no worker left early, which
    // an unchanged count of mistakes alone would not.
    QCOMPARE(drawn.load(), 4 * (6 + 4 + 6 + 6));
}

// Above the layout memory bound, the chapters laid out are let go from the
// store after each chapter's layout (on the thread that laid it out), but
// the one a kept page holds: every page draws as before, the shown one and
// the chapters let go (laid out again when drawn) alike.
void TestMuPdfLayer::chaptersLetGo()
{
    const QByteArray epub = KitFixtures::epub2(KitFixtures::chapters(4, 3000));
    // Answers a document that is laid out and ready to count, or null when either step fails, with
    // the half-ready document closed.
    const auto open = [&]() {
        mk_doc *doc = mk_open(dataOptions("application/epub+zip", epub), nullptr, 0);
        if (doc && mk_layout(doc, 600, 800, 16, nullptr, 0) != 0) {
            mk_close(doc);
            doc = nullptr;
        }
        return doc;
    };
    // As drawn with the bound not reached.
    mk_doc *doc = open();
    QVERIFY(doc);
    QCOMPARE(mk_count_chapters(doc), 4);
    QVector<int> pages;
    QVector<QImage> firsts, lasts;
    for (int c = 0; c < 4; ++c) {
        pages.append(mk_count_chapter_pages(doc, c));
        QVERIFY(pages.last() > 1);
    }
    for (int c = 0; c < 4; ++c) {
        // mk_chapter_page() is given no document, so its number cannot depend on the page counts
        // of earlier chapters. The last loop also uses mk_chapter_first_page(), which is given
        // one, to reach the same last pages another way.
        firsts.append(pageImage(doc, mk_chapter_page(c, 0)));
        lasts.append(pageImage(doc, mk_chapter_page(c, pages.at(c) - 1)));
        QVERIFY(!firsts.last().isNull());
    }
    // If the chapters looked alike, a page drawn from the wrong one would pass the comparisons
    // below.
    QVERIFY(firsts.at(0) != firsts.at(1));
    mk_close(doc);

    // Sets the bound to 0, so that any laid out chapter is above it. The destructor restores the
    // normal bound also when a failed check returns early, and the reference pictures above were
    // drawn before it took effect.
    struct Lowered
    {
        Lowered() { mk_set_layout_memory(0); }
        ~Lowered() { mk_set_layout_memory(mk_layout_memory); }
    } lowered;
    for (const bool worker : {false, true}) {
        doc = open();
        QVERIFY(doc);
        // The first chapter counted and its first page shown (kept by the
        // layer); the others counted after it, here or on a worker thread.
        QCOMPARE(mk_count_chapter_pages(doc, 0), pages.at(0));
        QCOMPARE(pageImage(doc, 0), firsts.at(0));
        // -1 is no page count, so a chapter that was skipped fails the comparison.
        QVector<int> counted(4, -1);
        const auto countRest = [&](mk_context *context) {
            for (int c = 1; c < 4; ++c)
                counted[c] = context ? mk_count_chapter_pages_in(context, doc, c) : mk_count_chapter_pages(doc, c);
        };
        if (worker) {
            // The worker gets a cloned context made here. It is dropped only after the join, and
            // the join also keeps this thread from using the document while the worker does.
            mk_context *context = mk_new_context(MK_CONTEXT_CLONED);
            QVERIFY(context);
            std::thread t(countRest, context);
            t.join();
            mk_drop_context(context);
        } else {
            countRest(nullptr);
        }
        for (int c = 1; c < 4; ++c)
            QCOMPARE(counted.at(c), pages.at(c));
        // The total must equal the sum of the reference counts even though chapters were let go in
        // between.
        QCOMPARE(mk_count_pages(doc), pages.at(0) + pages.at(1) + pages.at(2) + pages.at(3));
        // The shown page and its chapter's other pages, then the others.
        QCOMPARE(pageImage(doc, 0), firsts.at(0));
        QCOMPARE(pageImage(doc, pages.at(0) - 1), lasts.at(0));
        // Goes backwards, so the chapters are asked for in another order than the one they were
        // laid out in.
        for (int c = 3; c >= 1; --c) {
            QCOMPARE(pageImage(doc, mk_chapter_page(c, 0)), firsts.at(c));
            QCOMPARE(pageImage(doc, mk_chapter_first_page(doc, c) + pages.at(c) - 1), lasts.at(c));
        }
        mk_close(doc);
    }
}

QTEST_MAIN(TestMuPdfLayer)
#include "tst_mupdflayer.moc"
