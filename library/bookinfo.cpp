#include "library/bookinfo.h"
#include "library/bookinfoscan.h"
#include "device/vela.h"
#include "device/velafilescan.h"
#include "device/velaleftovers.h"
#include "docview/qdocview.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QScopedPointer>
#include <QUrl>
#include <QXmlStreamReader>

#include <cmath>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

qint64 velaInfoFileLimit = 4 * 1024 * 1024;
quint64 velaInfoFileReads = 0;

namespace {

const char dateFormat[] = "yyyy-MM-dd'T'HH:mm:ss";

// Dates are written without a zone, so they are written in local time and
// read back as the same moment.
QString dateText(const QDateTime &dt)
{
    return dt.isValid() ? dt.toLocalTime().toString(QLatin1String(dateFormat)) : QString();
}

QString posText(double pos)
{
    // Rounded up to the millionth. The small allowance keeps a value that was
    // read back from the file from climbing one millionth on every save.
    const double up = std::ceil(pos * 1000000.0 - 1e-6) / 1000000.0;
    return QString::number(up, 'f', 7);
}

const char *typeName(int type)
{
    switch (type) {
    case BookLocation::Bookmark:
        return "mark";
    case BookLocation::Note:
        return "note";
    default:
        return "hili";
    }
}

// Counts of each kind, and the next note id above every note's.
void recount(BookInfo *info, const QList<BookLocation> &marks)
{
    int marksOf[3] = {0, 0, 0};
    int highestId = 0;
    bool anyNote = false;
    for (const BookLocation &m : marks) {
        if (m.type >= 0 && m.type <= 2)
            ++marksOf[m.type];
        if (m.type == BookLocation::Note) {
            highestId = anyNote ? qMax(highestId, m.id) : m.id;
            anyNote = true;
        }
    }
    info->markCount = marksOf[0];
    info->noteCount = marksOf[1];
    info->hiliCount = marksOf[2];
    if (anyNote && info->nextNoteId <= highestId)
        info->nextNoteId = highestId + 1;
}

VelaFileRead readWhole(const QString &path, QByteArray *data);

QList<BookLocation> readStoredMarks(const QString &path);

// Text as XML 1.0 can hold it: the characters it has no place for (most
// control characters, U+FFFE, U+FFFF, halves of surrogate pairs) are left
// out, so a title with a stray control byte never makes a damaged file.
QString xmlText(const QString &text)
{
    const auto allowed = [](const QChar *c, const QChar *end) -> int {
        const ushort u = c->unicode();
        if (u >= 0x20 && u < 0xd800)
            return 1;
        if (u == 0x9 || u == 0xa || u == 0xd)
            return 1;
        if (c->isHighSurrogate())
            return c + 1 < end && c[1].isLowSurrogate() ? 2 : 0;
        if (c->isLowSurrogate() || u == 0xfffe || u == 0xffff || u < 0x20)
            return 0;
        return 1;
    };
    const QChar *begin = text.constData(), *end = begin + text.size();
    const QChar *c = begin;
    int n;
    while (c < end && (n = allowed(c, end)) > 0)
        c += n;
    if (c == end)
        return text;
    QString clean;
    clean.reserve(text.size());
    clean.append(begin, int(c - begin));
    while (c < end) {
        n = allowed(c, end);
        if (n > 0)
            clean.append(c, n);
        c += qMax(n, 1);
    }
    return clean;
}

// The info document, written out by hand as QXmlStreamWriter writes it
// (auto-formatted, tabs, UTF-8, <, >, & and " escaped in text): a scan writes
// thousands of these, and the writer's own work for each element cost
// more than the rest of the write. Texts come through xmlText, so they
// hold nothing XML has no place for.
class InfoDocument
{
public:
    InfoDocument() { m_text.reserve(1024); }

    template<typename Text>   // QLatin1String or QString
    void line(int depth, const Text &tag)
    {
        indent(depth);
        m_text += tag;
        m_text += QLatin1Char('\n');
    }
    void element(int depth, QLatin1String name, const QString &value)
    {
        indent(depth);
        m_text += QLatin1Char('<');
        m_text += name;
        m_text += QLatin1Char('>');
        escaped(value);
        m_text += QLatin1String("</");
        m_text += name;
        m_text += QLatin1String(">\n");
    }
    QString &text() { return m_text; }

private:
    void indent(int depth)
    {
        for (int i = 0; i < depth; ++i)
            m_text += QLatin1Char('\t');
    }
    void escaped(const QString &value)
    {
        const QChar *c = value.constData(), *end = c + value.size();
        const QChar *plain = c;
        for (; c < end; ++c) {
            const char *entity = nullptr;
            switch (c->unicode()) {
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '&': entity = "&amp;"; break;
            case '"': entity = "&quot;"; break;
            default: continue;
            }
            m_text.append(plain, int(c - plain));
            m_text += QLatin1String(entity);
            plain = c + 1;
        }
        m_text.append(plain, int(end - plain));
    }

    QString m_text;
};

void writeDocument(QIODevice *out, const BookInfo &info, const QList<BookLocation> *marks)
{
    InfoDocument d;
    d.line(0, QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    d.line(0, QLatin1String("<book>"));
    d.line(1, QLatin1String("<info>"));
    d.element(2, QLatin1String("title"), xmlText(info.title));
    d.element(2, QLatin1String("author"), xmlText(info.author));
    d.element(2, QLatin1String("publish-time"), dateText(info.publishTime));
    d.element(2, QLatin1String("download-time"), dateText(info.downloadTime));
    d.element(2, QLatin1String("mark-count"), QString::number(info.markCount));
    d.element(2, QLatin1String("note-count"), QString::number(info.noteCount));
    d.element(2, QLatin1String("hili-count"), QString::number(info.hiliCount));
    d.element(2, QLatin1String("page-count"), QString::number(info.pageCount));
    d.element(2, QLatin1String("last-read-link"), xmlText(info.lastReadLink));
    d.element(2, QLatin1String("last-read-page"), QString::number(info.lastReadPage));
    d.element(2, QLatin1String("next-note-id"), QString::number(info.nextNoteId));
    d.element(2, QLatin1String("font-size"), QString::number(info.fontSize, 'g', 6));
    d.element(2, QLatin1String("page-mode"), QString::number(info.pageMode));
    d.element(2, QLatin1String("cepub-icon"), info.cepubIcon ? QStringLiteral("1") : QStringLiteral("0"));
    d.line(1, QLatin1String("</info>"));
    if (marks) {
        if (marks->isEmpty()) {
            d.line(1, QLatin1String("<marks/>"));
        } else {
            d.line(1, QLatin1String("<marks>"));
            for (const BookLocation &m : *marks) {
                QString start = QLatin1String("<mark type=\"") + QLatin1String(typeName(m.type)) + QLatin1Char('"');
                if (m.type == BookLocation::Note)
                    start += QLatin1String(" id=\"") + QString::number(m.id) + QLatin1Char('"');
                start += QLatin1Char('>');
                d.line(2, start);
                d.element(3, QLatin1String("text"), xmlText(m.text));
                d.element(3, QLatin1String("url"), xmlText(m.url));
                d.element(3, QLatin1String("bookmark"), xmlText(m.bookmark));
                d.element(3, QLatin1String("page"), QString::number(m.page));
                d.element(3, QLatin1String("pos"), posText(m.pos));
                d.element(3, QLatin1String("rank"), QString::number(m.rank));
                d.line(2, QLatin1String("</mark>"));
            }
            d.line(1, QLatin1String("</marks>"));
        }
    }
    d.line(0, QLatin1String("</book>"));
    out->write(d.text().toUtf8());
}

// Writes an info file. A file that exists, or one that takes annotations,
// is written through a temporary file synced to the medium and renamed into
// place, so it is always the old file (or none) or the new one. A new file
// without annotations is written in place without the sync: it holds only
// what is derived again from the book, and a file cut short is found
// damaged and made again at the next load (a library scan creates
// thousands of them).
class InfoWriter
{
public:
    InfoWriter(const QString &path, bool safely) { setTarget(path, safely); }
    ~InfoWriter() { closeFile(); }
    InfoWriter(const InfoWriter &) = delete;
    InfoWriter &operator=(const InfoWriter &) = delete;

    void setTarget(const QString &path, bool safely)
    {
        closeFile();
        m_replace = safely;
        m_path = path;
        m_save.setFileName(path);
    }
    // A new file is made as QFile makes one (permissions 0666 less the
    // umask), but only where no file is, and its bytes gathered to be
    // written at once: a scan writes thousands, and QFile's own looks at
    // each cost more than the write.
    bool open()
    {
        m_alreadyThere = false;
        if (m_replace)
            return m_save.open(QIODevice::WriteOnly);
        closeFile();
        do {
            m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (m_fd < 0 && errno == EINTR);
        m_alreadyThere = m_fd < 0 && errno == EEXIST;
        if (m_fd < 0)
            return false;
        if (m_buffer.isOpen())
            m_buffer.close();
        m_bytes.clear();
        m_bytes.reserve(2048);   // a file without annotations fits
        m_buffer.setBuffer(&m_bytes);
        return m_buffer.open(QIODevice::WriteOnly);
    }
    // Whether the last open of a new file found one there.
    bool alreadyThere() const { return m_alreadyThere; }
    QIODevice *device() { return m_replace ? static_cast<QIODevice *>(&m_save) : &m_buffer; }
    bool commit()
    {
        if (m_replace)
            return m_save.commit();
        m_buffer.close();
        bool ok = m_fd >= 0 && velaWriteAll(m_fd, m_bytes);
        ok = closeFile() && ok;
        if (!ok)
            ::unlink(QFile::encodeName(m_path).constData());
        return ok;
    }

private:
    bool closeFile()
    {
        if (m_fd < 0)
            return true;
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

    bool m_replace = false;
    QString m_path;
    QSaveFile m_save;
    int m_fd = -1;
    bool m_alreadyThere = false;
    QByteArray m_bytes;
    QBuffer m_buffer;
};

QDateTime readDate(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

} // namespace

// BookInfo

void BookInfo::loadInfo(const QFileInfo &file)
{
    qDebug("BookInfo::loadInfo = \"%s\"", qPrintable(file.absoluteFilePath()));
    QScopedPointer<DocMetaData> meta(QDocView::readMetaData(QUrl::fromLocalFile(file.absoluteFilePath()),
                                                            QString()));
    title = meta && !meta->title.isEmpty() ? meta->title : file.fileName();
    author = meta && !meta->creator.isEmpty() ? meta->creator : QString(QLatin1String(""));
    filePath = file.filePath();
    publishTime = meta && !meta->date.isEmpty() ? readDate(meta->date) : file.metadataChangeTime();
    downloadTime = file.lastModified();
    markCount = noteCount = hiliCount = 0;
    pageCount = 1;
    lastReadPage = -1;
    nextNoteId = 1;
    cepubIcon = file.suffix() == QLatin1String("cepub");
}

void BookInfo::createInfo(const QString &bookPath)
{
    loadInfo(QFileInfo(bookPath));
    BookInfoFile(filePath).save(this, nullptr);
}

// BookInfoFile

QString BookInfoFile::primaryPath(const QFileInfo &book)
{
    return book.absolutePath() + QLatin1String("/.info/") + book.fileName() + QLatin1String(".info");
}

QString BookInfoFile::fallbackPath(const QFileInfo &book)
{
    QString folder = book.absolutePath();
    folder.replace(QLatin1Char(':'), QLatin1Char('_'))
        .replace(QLatin1Char('/'), QLatin1Char('_'))
        .replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QDir base(QDir(Vela::dataPath() + QLatin1String("/.info")).absolutePath());
    return base.absoluteFilePath(folder) + QLatin1Char('/') + book.fileName() + QLatin1String(".info");
}

void BookInfoFile::removeWriteLeftovers(const QString &bookFolder)
{
    static QSet<QString> cleaned;
    const QString folder = QDir(bookFolder).absolutePath();
    if (cleaned.contains(folder))
        return;
    cleaned.insert(folder);
    const QString suffix = QStringLiteral(".info");
    VelaLeftovers::removeTemporariesIn(folder + QLatin1String("/.info"), suffix);
    VelaLeftovers::removeTemporariesIn(QFileInfo(fallbackPath(QFileInfo(folder + QLatin1String("/book")))).absolutePath(),
                                       suffix);
}

namespace {

bool modificationTime(const QString &path, qint64 *msecs)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *msecs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return true;
}

// The primary info path. A clean absolute book path, as the library's walk
// gives them, is cut at its last slash; any other goes through QFileInfo.
QString primaryPathOf(const QString &bookPath)
{
    const QChar *text = bookPath.constData();
    const int size = bookPath.size();
    int slash = -1;
    bool clean = size > 1 && text[0] == QLatin1Char('/');
    for (int i = 0; clean && i < size; ++i) {
        if (text[i] != QLatin1Char('/'))
            continue;
        if (i + 1 == size || text[i + 1] == QLatin1Char('/') || text[i + 1] == QLatin1Char('.'))
            clean = false;
        slash = i;
    }
    if (!clean || slash <= 0)
        return BookInfoFile::primaryPath(QFileInfo(bookPath));
    QString path;
    path.reserve(size + 12);
    path.append(text, slash).append(QLatin1String("/.info/")).append(text + slash + 1, size - slash - 1)
        .append(QLatin1String(".info"));
    return path;
}

using FileRead = VelaFileRead;

FileRead readWhole(const QString &path, QByteArray *data)
{
    ++velaInfoFileReads;
    return velaReadBounded(path, data, velaInfoFileLimit);
}

// Whether the book's time (milliseconds since the epoch) is more than 2 s
// away from the stored download time. A stored time without a zone is a
// local one: the two are compared as local wall-clock times, the book's
// taking the zone's offset at its own moment, which spares the time-zone
// file check a local QDateTime makes at every conversion.
bool timesDiffer(qint64 book, const QDateTime &stored)
{
    if (stored.timeSpec() == Qt::LocalTime) {
        const time_t secs = time_t(book >= 0 ? book / 1000 : -((-book + 999) / 1000));
        struct tm local;
        if (::localtime_r(&secs, &local)) {
            const qint64 bookLocal = book + qint64(local.tm_gmtoff) * 1000;
            const qint64 storedLocal = (stored.date().toJulianDay() - 2440588) * qint64(86400000)
                + stored.time().msecsSinceStartOfDay();
            return qAbs(bookLocal - storedLocal) > 2000;
        }
    }
    return qAbs(book - stored.toMSecsSinceEpoch()) > 2000;
}

enum Field { None, Title, Author, Publish, Download, Marks, Notes, Hilis, Pages, Link, LastPage, NextNote, Font,
             Mode, Cepub };
const struct { const char *name; Field field; } infoFields[] = {
    {"title", Title}, {"author", Author}, {"publish-time", Publish}, {"download-time", Download},
    {"mark-count", Marks}, {"note-count", Notes}, {"hili-count", Hilis}, {"page-count", Pages},
    {"last-read-link", Link}, {"last-read-page", LastPage}, {"next-note-id", NextNote},
    {"font-size", Font}, {"page-mode", Mode}, {"cepub-icon", Cepub}};

void setField(BookInfo *info, Field field, const QString &text)
{
    switch (field) {
    case Title: info->title = text; break;
    case Author: info->author = text; break;
    case Publish: info->publishTime = readDate(text); break;
    case Download: info->downloadTime = readDate(text); break;
    case Marks: info->markCount = text.toInt(); break;
    case Notes: info->noteCount = text.toInt(); break;
    case Hilis: info->hiliCount = text.toInt(); break;
    case Pages: info->pageCount = text.toInt(); break;
    case Link: info->lastReadLink = text; break;
    case LastPage: info->lastReadPage = text.toInt(); break;
    case NextNote: info->nextNoteId = text.toInt(); break;
    case Font: info->fontSize = text.toDouble(); break;
    case Mode: info->pageMode = text.toInt(); break;
    case Cepub: info->cepubIcon = text.toInt() != 0; break;
    case None: break;
    }
}

// The info file's XML; true exactly when it is damaged.
bool parseInfo(const QByteArray &data, BookInfo *info, QList<BookLocation> *marks)
{
    QXmlStreamReader r(data);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QStringRef name = r.name();
        if (name == QLatin1String("marks")) {
            if (!marks)
                break;
            while (!r.atEnd()) {
                r.readNext();
                if (r.isEndElement() && r.name() == QLatin1String("marks"))
                    break;
                if (r.isStartElement() && r.name() == QLatin1String("mark")) {
                    BookLocation mark;
                    BookInfoFile::readMark(r, &mark);
                    if (!r.hasError())
                        marks->append(mark);
                }
            }
            continue;
        }
        Field field = None;
        for (const auto &f : infoFields) {
            if (name == QLatin1String(f.name)) {
                field = f.field;
                break;
            }
        }
        if (field == None)
            continue;
        setField(info, field, r.readElementText(QXmlStreamReader::SkipChildElements));
    }
    return r.hasError();
}

// Reading a damaged file. The file is cut into pieces: what comes before
// the first mark's start tag, then each mark from its start tag to the
// next one's. Each piece is read on its own, so damage costs the piece it
// lies in and nothing after it: every info element is looked for by its
// own tags in the first piece, and a mark counts when its piece holds it
// whole and well-formed. A piece larger than an info file can sanely be is
// passed over without being held, so the memory stays bounded whatever the
// file's size; the scan stops after this many bytes.
constexpr qint64 salvageScanLimit = qint64(256) * 1024 * 1024;

// The offset of the next mark start tag ("<mark" then a space, '>' or '/')
// at or after from; -1 when none lies wholly in data.
int nextMarkStart(const QByteArray &data, int from)
{
    for (int at = from; (at = data.indexOf("<mark", at)) >= 0; ++at) {
        if (at + 5 >= data.size())
            return -1;
        const char next = data.at(at + 5);
        if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' || next == '/')
            return at;
    }
    return -1;
}

void salvageHead(const QByteArray &head, BookInfo *info)
{
    if (!info)
        return;
    for (const auto &f : infoFields) {
        const QByteArray open = QByteArray("<") + f.name + '>';
        const QByteArray close = QByteArray("</") + f.name + '>';
        const int start = head.indexOf(open);
        const int end = start < 0 ? -1 : head.indexOf(close, start + open.size());
        if (end < 0)
            continue;
        QXmlStreamReader r(head.mid(start, end + close.size() - start));
        r.readNextStartElement();
        const QString text = r.readElementText();
        if (!r.hasError())
            setField(info, f.field, text);
    }
}

bool salvageMark(const QByteArray &piece, QList<BookLocation> *marks)
{
    // What follows the mark's end tag (the marks' own end, or garbage) is
    // none of its business.
    const int end = piece.lastIndexOf("</mark>");
    if (end < 0)
        return false;
    QXmlStreamReader r(QByteArray::fromRawData(piece.constData(), end + 7));
    if (!r.readNextStartElement() || r.name() != QLatin1String("mark"))
        return false;
    BookLocation mark;
    BookInfoFile::readMark(r, &mark);
    if (r.hasError() || !r.isEndElement())
        return false;
    marks->append(mark);
    return true;
}

struct Salvage
{
    bool opened = false;
    int marksLost = 0;
};

// Reads what is whole in a damaged file: info fields into info, marks
// (when a list is given) appended to marks.
Salvage salvageFile(const QString &path, BookInfo *info, QList<BookLocation> *marks)
{
    Salvage result;
    int fd;
    ++velaInfoFileReads;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return result;
    result.opened = true;
    const int pieceLimit = int(qBound<qint64>(4096, velaInfoFileLimit, 64 * 1024 * 1024));
    // Head: before the first mark; Mark: a mark held whole; Oversized: a
    // mark too large to hold; Junk: what follows a head too large to hold.
    enum { Head, Mark, Oversized, Junk } state = Head;
    QByteArray piece;
    int searched = 0;   // the bytes of piece already searched for a start tag
    qint64 scanned = 0;
    bool done = false;
    const auto finish = [&](const QByteArray &whole) {
        switch (state) {
        case Head:
            salvageHead(whole, info);
            done = !marks;
            break;
        case Mark:
            if (!salvageMark(whole, marks))
                ++result.marksLost;
            break;
        case Oversized:
            ++result.marksLost;
            break;
        case Junk:
            break;
        }
    };
    QByteArray block(64 * 1024, Qt::Uninitialized);
    while (!done && scanned < salvageScanLimit) {
        const ssize_t n = ::read(fd, block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        piece.append(block.constData(), int(n));
        scanned += n;
        for (int at; !done && (at = nextMarkStart(piece, qMax(searched, state == Head ? 0 : 1))) >= 0;) {
            finish(piece.left(at));
            state = Mark;
            piece.remove(0, at);
            searched = 1;
        }
        // A start tag may be split between two reads.
        searched = qMax(searched, piece.size() - 5);
        if (!done && piece.size() > pieceLimit) {
            if (state == Head)
                finish(piece.left(pieceLimit));
            state = state == Head || state == Junk ? Junk : Oversized;
            piece = piece.right(5);
            searched = 0;
        }
    }
    ::close(fd);
    if (!done)
        finish(piece);
    return result;
}

// Keeps a damaged info file beside its place as NAME.damaged (one
// generation), before anything is written over it.
void keepDamaged(const QString &infoPath, const Salvage &salvage, int marksKept)
{
    const QString kept = infoPath + QLatin1String(".damaged");
    qWarning("BookInfoFile: damaged info file \"%s\": %d annotations kept, %d lost; the damaged file is kept as "
             "\"%s\"",
             qPrintable(infoPath), marksKept, salvage.marksLost, qPrintable(kept));
    // A hard link keeps it without a copy where the file system has them;
    // else the bytes are copied. Either way the old copy is replaced whole.
    const QByteArray from = QFile::encodeName(infoPath);
    const QByteArray temporary = QFile::encodeName(kept + QLatin1String(".new"));
    ::unlink(temporary.constData());
    if (::link(from.constData(), temporary.constData()) == 0
        && ::rename(temporary.constData(), QFile::encodeName(kept).constData()) == 0)
        return;
    ::unlink(temporary.constData());
    QFile in(infoPath);
    QSaveFile out(kept);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return;
    QByteArray block;
    qint64 copied = 0;
    while (!(block = in.read(64 * 1024)).isEmpty() && copied < salvageScanLimit) {
        out.write(block);
        copied += block.size();
    }
    if (!out.commit())
        qWarning("BookInfoFile: the damaged info file \"%s\" could not be kept", qPrintable(infoPath));
}

// The annotations stored in a file. A damaged file gives every mark it
// holds whole and is kept beside its place, as what follows writes over it.
QList<BookLocation> readStoredMarks(const QString &path)
{
    QList<BookLocation> marks;
    QByteArray data;
    const FileRead read = readWhole(path, &data);
    if (read == FileRead::Read) {
        BookInfo ignored;
        if (!parseInfo(data, &ignored, &marks))
            return marks;
    } else if (read != FileRead::TooLarge) {
        return marks;
    }
    marks.clear();
    const Salvage salvage = salvageFile(path, nullptr, &marks);
    keepDamaged(path, salvage, marks.size());
    return marks;
}

// The book's modification time is looked at when needed.
constexpr qint64 unknownTime = velaBookNotSeen + 1;

bool infoCurrent(const BookInfo &info, bool seen, qint64 modified)
{
    return info.downloadTime.isValid() && !(seen && timesDiffer(modified, info.downloadTime));
}

bool loadRecord(BookInfoFile &file, BookInfo *info, QList<BookLocation> *marks, qint64 bookModified,
                bool noFallbackFolder = false, bool newInfoFolder = false)
{
    const QString &bookPath = file.bookPath;
    QString &infoPath = file.infoPath;
    info->filePath = bookPath;
    if (marks)
        marks->clear();
    QByteArray data;
    FileRead read;
    if (infoPath.isEmpty()) {
        infoPath = primaryPathOf(bookPath);
        read = newInfoFolder ? FileRead::Missing : readWhole(infoPath, &data);
        if (read == FileRead::Missing) {
            if (!noFallbackFolder) {
                infoPath = BookInfoFile::fallbackPath(QFileInfo(bookPath));
                read = readWhole(infoPath, &data);
            }
            if (read == FileRead::Missing) {
                infoPath.clear();
                info->createInfo(bookPath);
                return false;
            }
        }
    } else {
        read = readWhole(infoPath, &data);
    }
    const bool damaged = (read == FileRead::Read || read == FileRead::TooLarge) && parseInfo(data, info, marks);
    if (damaged || read == FileRead::TooLarge) {
        // Every mark held whole goes back into the file and to the caller,
        // whose next save writes what it holds; the damaged file is kept.
        QList<BookLocation> salvaged;
        const Salvage salvage = salvageFile(infoPath, info, &salvaged);
        keepDamaged(infoPath, salvage, salvaged.size());
        info->loadInfo(QFileInfo(bookPath));
        recount(info, salvaged);
        file.save(info, &salvaged);
        if (marks)
            *marks = salvaged;
        return false;
    }
    // The book's time straight from the file system, in milliseconds: a
    // local date and time made for each book only to be compared costs the
    // scan more than the rest of this check. A book that cannot be seen
    // counts as unchanged, as an invalid time did.
    qint64 modified = bookModified;
    const bool seen = modified != unknownTime ? modified != velaBookNotSeen : modificationTime(bookPath, &modified);
    if (!infoCurrent(*info, seen, modified)) {
        if (QFileInfo(infoPath).absoluteDir().dirName() == QLatin1String(".info"))
            info->loadInfo(QFileInfo(bookPath));
        if (marks)
            recount(info, *marks);
        file.save(info, marks);
    }
    return true;
}

} // namespace

// Reads a small file whole. Missing exactly when QFileInfo::exists would
// have said false; Unreadable for a file that is there but cannot be read
// (a folder among them); TooLarge for a file above the limit, of which only
// that much is read.
VelaFileRead velaReadBounded(const QString &path, QByteArray *data, qint64 limit)
{
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || !QFileInfo::exists(path))
            return VelaFileRead::Missing;
        return VelaFileRead::Unreadable;
    }
    // A buffer that held a file before is read into whole (a folder
    // record fits the last one's as a rule), else 4 KiB to start.
    data->resize(int(qMin<qint64>(qMax(4096, data->capacity()), limit + 1)));
    qint64 got = 0;
    bool ok = true;
    for (;;) {
        if (got == data->size()) {
            if (got > limit)
                break;
            data->resize(int(qMin<qint64>(data->size() * 2, limit + 1)));
        }
        const ssize_t n = ::read(fd, data->data() + got, size_t(data->size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (!ok) {
        data->clear();
        return VelaFileRead::Unreadable;
    }
    if (got > limit) {
        data->resize(int(limit));
        return VelaFileRead::TooLarge;
    }
    data->resize(int(got));
    return VelaFileRead::Read;
}

bool BookInfoFile::load(BookInfo *info, QList<BookLocation> *marks)
{
    return loadRecord(*this, info, marks, unknownTime);
}

bool velaLoadScannedBook(BookInfoFile &file, BookInfo *info, qint64 bookModified, bool noFallbackFolder,
                         bool newInfoFolder)
{
    return loadRecord(file, info, nullptr, bookModified, noFallbackFolder, newInfoFolder);
}

bool velaScannedInfoCurrent(const BookInfo &info, qint64 bookModified)
{
    return infoCurrent(info, bookModified != velaBookNotSeen, bookModified);
}

QString velaPrimaryInfoPath(const QString &bookPath)
{
    return primaryPathOf(bookPath);
}

bool BookInfoFile::save(BookInfo *info, QList<BookLocation> *marks)
{
    const QFileInfo book(bookPath);
    if (infoPath.isEmpty())
        infoPath = primaryPath(book);
    // A file that takes annotations is written safely even when it is new:
    // the first one at the book's own folder may be all that is left of
    // annotations kept elsewhere until then.
    const bool holdsMarks = marks && !marks->isEmpty();
    bool existed = false;
    InfoWriter out(infoPath, holdsMarks);
    // Opens the file at path for the write. A file without annotations is
    // made new only where none is, which its making checks (no look
    // first: a scan makes thousands); one that is there is replaced
    // safely, its annotations kept.
    const auto openAt = [&out, &existed, holdsMarks](const QString &path) {
        if (holdsMarks) {
            existed = QFileInfo::exists(path);
            out.setTarget(path, true);
            return out.open();
        }
        out.setTarget(path, false);
        existed = false;
        if (out.open())
            return true;
        existed = out.alreadyThere() || QFileInfo::exists(path);
        if (!existed)
            return false;
        out.setTarget(path, true);
        return out.open();
    };
    // The info folder is made when the file cannot be opened without it:
    // a scan writes thousands of files into folders that are there.
    bool opened = openAt(infoPath);
    if (!opened && !existed && QDir().mkpath(QFileInfo(infoPath).absolutePath()))
        opened = openAt(infoPath);
    if (!opened) {
        infoPath = fallbackPath(book);
        QDir().mkpath(QFileInfo(infoPath).absolutePath());
        if (!openAt(infoPath)) {
            qWarning("BookInfoFile::save: cannot write an info file for \"%s\"", qPrintable(bookPath));
            return false;
        }
    }
    QList<BookLocation> stored;
    const QList<BookLocation> *toWrite = marks;
    if (!marks && existed) {
        stored = readStoredMarks(infoPath);
        recount(info, stored);
        toWrite = &stored;
    }
    info->filePath = bookPath;
    writeDocument(out.device(), *info, toWrite);
    if (!out.commit()) {
        qWarning("BookInfoFile::save: writing \"%s\" failed", qPrintable(infoPath));
        return false;
    }
    return true;
}

bool BookInfoFile::readInfo(const QString &path, BookInfo *info, QList<BookLocation> *marks)
{
    QByteArray data;
    const FileRead read = readWhole(path, &data);
    if (read != FileRead::Read && read != FileRead::TooLarge)
        return false;
    return parseInfo(data, info, marks) || read == FileRead::TooLarge;
}

void BookInfoFile::readMark(QXmlStreamReader &r, BookLocation *mark)
{
    const QStringRef type = r.attributes().value(QLatin1String("type"));
    if (type == QLatin1String("note")) {
        mark->type = BookLocation::Note;
        mark->id = r.attributes().value(QLatin1String("id")).toInt();
    } else if (type == QLatin1String("hili")) {
        mark->type = BookLocation::Highlight;
    } else {
        mark->type = BookLocation::Bookmark;
    }
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement() && r.name() == QLatin1String("mark"))
            break;
        if (!r.isStartElement())
            continue;
        const QStringRef name = r.name();
        if (name == QLatin1String("text"))
            mark->text = r.readElementText(QXmlStreamReader::SkipChildElements);
        else if (name == QLatin1String("url"))
            mark->url = r.readElementText(QXmlStreamReader::SkipChildElements);
        else if (name == QLatin1String("bookmark"))
            mark->bookmark = r.readElementText(QXmlStreamReader::SkipChildElements);
        else if (name == QLatin1String("pos"))
            mark->pos = r.readElementText(QXmlStreamReader::SkipChildElements).toDouble();
        else if (name == QLatin1String("page"))
            mark->page = r.readElementText(QXmlStreamReader::SkipChildElements).toInt();
        else if (name == QLatin1String("rank"))
            mark->rank = r.readElementText(QXmlStreamReader::SkipChildElements).toInt();
    }
}
