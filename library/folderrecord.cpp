#include "library/folderrecord.h"
#include "library/bookinfoscan.h"
#include "device/velafilescan.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderRecord {

qint64 sizeLimit = 16 * 1024 * 1024;
qint64 settleTime = 3000;

} // namespace FolderRecord

namespace {

// The record: the magic and version, the number of entries, the entries,
// then a check sum of all before it. Numbers are little-endian; texts are
// a count of UTF-16 units and the units.
const char magic[8] = {'V', 'E', 'L', 'A', 'R', 'E', 'C', '\n'};
const quint32 version = 1;
// The fewest bytes an entry takes (every text empty).
const int leastEntry = 4 + 8 + 8 + 1 + 8 + 8 + 4 + 4 + 2 * 17 + 4 * 4 + 4 + 4 + 4 + 8 + 4 + 1;

quint64 checkSum(const char *data, qint64 size)
{
    // FNV-1a, 64 bits.
    quint64 h = 14695981039346656037ULL;
    for (qint64 i = 0; i < size; ++i) {
        h ^= quint8(data[i]);
        h *= 1099511628211ULL;
    }
    return h;
}

class Writer
{
public:
    template<typename T>
    void number(T value)
    {
        const T le = qToLittleEndian(value);
        m_data.append(reinterpret_cast<const char *>(&le), int(sizeof le));
    }
    void real(double value)
    {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        number(bits);
    }
    void text(const QString &s)
    {
        number(quint32(s.size()));
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        m_data.append(reinterpret_cast<const char *>(s.constData()), s.size() * 2);
#else
        for (const QChar c : s)
            number(quint16(c.unicode()));
#endif
    }
    void date(const QDateTime &dt)
    {
        quint8 spec = 0;
        if (dt.isValid()) {
            switch (dt.timeSpec()) {
            case Qt::LocalTime: spec = 1; break;
            case Qt::UTC: spec = 2; break;
            case Qt::OffsetFromUTC: spec = 3; break;
            default: spec = 4; break;   // a named zone: kept as its moment
            }
        }
        number(spec);
        const QDateTime shown = spec == 4 ? dt.toUTC() : dt;
        number(spec ? qint64(shown.date().toJulianDay()) : qint64(0));
        number(spec ? qint32(shown.time().msecsSinceStartOfDay()) : qint32(0));
        number(spec == 3 ? qint32(dt.offsetFromUtc()) : qint32(0));
    }
    QByteArray &data() { return m_data; }

private:
    QByteArray m_data;
};

class Reader
{
public:
    Reader(const char *data, qint64 size) : m_at(data), m_end(data + size) {}

    bool ok() const { return m_ok; }
    qint64 left() const { return m_end - m_at; }

    template<typename T>
    T number()
    {
        T value{};
        if (!m_ok || left() < qint64(sizeof value)) {
            m_ok = false;
            return value;
        }
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
        return qFromLittleEndian(value);
    }
    double real()
    {
        const quint64 bits = number<quint64>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QString text()
    {
        const quint32 units = number<quint32>();
        if (!m_ok || qint64(units) * 2 > left()) {
            m_ok = false;
            return QString();
        }
        if (units == 0)
            return QString(QLatin1String(""));   // empty, not null, as any text read
        QString s(int(units), Qt::Uninitialized);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        std::memcpy(s.data(), m_at, size_t(units) * 2);
        m_at += qint64(units) * 2;
#else
        QChar *out = s.data();
        for (quint32 i = 0; i < units; ++i)
            out[i] = QChar(number<quint16>());
#endif
        return s;
    }
    // A date as the record holds it; made into a QDateTime by date().
    struct StoredDate
    {
        quint8 spec = 0;
        qint64 day = 0;
        qint32 msecs = 0;
        qint32 offset = 0;
        bool operator==(const StoredDate &o) const
        {
            return spec == o.spec && day == o.day && msecs == o.msecs && offset == o.offset;
        }
    };
    StoredDate storedDate()
    {
        StoredDate s;
        s.spec = number<quint8>();
        s.day = number<qint64>();
        s.msecs = number<qint32>();
        s.offset = number<qint32>();
        return s;
    }
    QDateTime date(const StoredDate &s)
    {
        if (!m_ok || s.spec == 0)
            return QDateTime();
        const QDate d = QDate::fromJulianDay(s.day);
        const QTime t = QTime::fromMSecsSinceStartOfDay(s.msecs);
        if (s.spec > 4 || !d.isValid() || !t.isValid() || s.msecs < 0 || s.offset < -14 * 3600
            || s.offset > 14 * 3600) {
            m_ok = false;
            return QDateTime();
        }
        switch (s.spec) {
        case 1: return QDateTime(d, t, Qt::LocalTime);
        case 3: return QDateTime(d, t, Qt::OffsetFromUTC, s.offset);
        default: return QDateTime(d, t, Qt::UTC);
        }
    }
    // The same, made once for a run of equal dates: a local date and time
    // costs the C library's conversion each time it is made, and a book's
    // two dates, like books copied together, are often the same.
    QDateTime date()
    {
        const StoredDate s = storedDate();
        if (!m_ok || !(m_hasLast && s == m_lastStored)) {
            m_last = date(s);
            m_lastStored = s;
            m_hasLast = m_ok;
        }
        return m_last;
    }

private:
    const char *m_at;
    const char *m_end;
    bool m_ok = true;
    bool m_hasLast = false;
    StoredDate m_lastStored;
    QDateTime m_last;
};

bool statFile(int folder, const QByteArray &path, qint64 *size, qint64 *modified, int *error)
{
    struct stat st;
    if (::fstatat(folder, path.constData(), &st, 0) != 0) {
        *error = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = EISDIR;
        return false;
    }
    *size = qint64(st.st_size);
    *modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// Writes the record through a temporary file in the same folder renamed
// into place; false when the folder cannot take it. No sync to the medium:
// a record lost or cut by a power loss is found damaged and made again.
bool writeRecordFile(const QString &path, const QByteArray &data)
{
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0644);
    bool ok = velaWriteAll(fd, data);
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

// The folder of a book's fallback info files.
QString fallbackFolder(const QString &folder)
{
    return QFileInfo(BookInfoFile::fallbackPath(QFileInfo(folder + QLatin1String("book")))).absolutePath();
}

} // namespace

namespace FolderRecord {

QString fileName()
{
    // A hidden name no book's info file can have: the walk passes hidden
    // books over. It ends as the info files do, so that the temporary
    // files of a killed write go with theirs.
    return QStringLiteral(".folder.info");
}

bool read(const QByteArray &data, QHash<QString, FolderRecordEntry> *entries)
{
    entries->clear();
    const int head = int(sizeof magic) + 4 + 4;
    if (data.size() < head + 8 || std::memcmp(data.constData(), magic, sizeof magic) != 0)
        return false;
    const qint64 body = data.size() - 8;
    Reader sum(data.constData() + body, 8);
    if (sum.number<quint64>() != checkSum(data.constData(), body))
        return false;
    Reader r(data.constData() + sizeof magic, body - qint64(sizeof magic));
    if (r.number<quint32>() != version)
        return false;
    const quint32 count = r.number<quint32>();
    // A count the bytes cannot hold is not believed.
    if (!r.ok() || qint64(count) > r.left() / leastEntry)
        return false;
    entries->reserve(int(count));
    for (quint32 i = 0; i < count && r.ok(); ++i) {
        const QString name = r.text();
        FolderRecordEntry e;
        e.bookSize = r.number<qint64>();
        e.bookModified = r.number<qint64>();
        e.place = r.number<quint8>();
        e.infoSize = r.number<qint64>();
        e.infoModified = r.number<qint64>();
        BookInfo &b = e.info;
        b.title = r.text();
        b.author = r.text();
        b.publishTime = r.date();
        b.downloadTime = r.date();
        b.markCount = r.number<qint32>();
        b.noteCount = r.number<qint32>();
        b.hiliCount = r.number<qint32>();
        b.pageCount = r.number<qint32>();
        b.lastReadLink = r.text();
        b.lastReadPage = r.number<qint32>();
        b.nextNoteId = r.number<qint32>();
        b.fontSize = r.real();
        b.pageMode = r.number<qint32>();
        b.cepubIcon = r.number<quint8>() != 0;
        if (e.place > FolderRecordEntry::Fallback || name.isEmpty() || name.contains(QLatin1Char('/')))
            break;
        if (r.ok())
            entries->insert(name, e);
    }
    if (!r.ok() || r.left() != 0 || entries->size() != int(count)) {
        entries->clear();
        return false;
    }
    return true;
}

QByteArray write(const Entries &entries)
{
    Writer w;
    w.data().append(magic, int(sizeof magic));
    w.number(version);
    w.number(quint32(entries.size()));
    for (const auto &one : entries) {
        const FolderRecordEntry &e = one.second;
        const BookInfo &b = e.info;
        w.text(one.first);
        w.number(e.bookSize);
        w.number(e.bookModified);
        w.number(e.place);
        w.number(e.infoSize);
        w.number(e.infoModified);
        w.text(b.title);
        w.text(b.author);
        w.date(b.publishTime);
        w.date(b.downloadTime);
        w.number(qint32(b.markCount));
        w.number(qint32(b.noteCount));
        w.number(qint32(b.hiliCount));
        w.number(qint32(b.pageCount));
        w.text(b.lastReadLink);
        w.number(qint32(b.lastReadPage));
        w.number(qint32(b.nextNoteId));
        w.real(b.fontSize);
        w.number(qint32(b.pageMode));
        w.number(quint8(b.cepubIcon ? 1 : 0));
    }
    return sealed(w.data());
}

QByteArray sealed(QByteArray body)
{
    const quint64 sum = qToLittleEndian(checkSum(body.constData(), body.size()));
    return body.append(reinterpret_cast<const char *>(&sum), int(sizeof sum));
}

} // namespace FolderRecord

// FolderScan

void FolderScan::enter(const QString &folder)
{
    finish();
    m_folder = QDir(folder).absolutePath();
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    m_started = QDateTime::currentMSecsSinceEpoch();
    // Every folder of books has its info folder, made when it is first
    // walked; a rescan finds it and makes nothing.
    const QByteArray infoFolder = QFile::encodeName(m_folder + QLatin1String(".info"));
    m_infoFolder = ::open(infoFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_infoFolder < 0 && errno == ENOENT && ::mkdir(infoFolder.constData(), 0777) == 0) {
        // Made now, so empty: neither a record nor an info file is looked
        // for in it.
        m_madeInfoFolder = true;
        m_infoFolder = ::open(infoFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    readRecord();
}

void FolderScan::readRecord()
{
    // One buffer for the records of the whole walk.
    QByteArray &data = m_buffer;
    QString path = m_folder + QLatin1String(".info/") + FolderRecord::fileName();
    VelaFileRead read = m_madeInfoFolder ? VelaFileRead::Missing : velaReadBounded(path, &data, FolderRecord::sizeLimit);
    if (read == VelaFileRead::Missing) {
        path = fallbackFolder(m_folder) + QLatin1Char('/') + FolderRecord::fileName();
        read = velaReadBounded(path, &data, FolderRecord::sizeLimit);
    }
    if (read == VelaFileRead::Missing)
        return;
    const bool whole = read == VelaFileRead::Read && FolderRecord::read(data, &m_old);
    // The buffer of an uncommonly large record is not kept for the rest of
    // the walk.
    if (data.size() > 1024 * 1024)
        data.clear();
    if (!whole) {
        qWarning("FolderScan: the folder record \"%s\" is damaged; it is made again from the info files",
                 qPrintable(path));
        m_changed = true;
    }
}

bool FolderScan::cached(const QString &name, const VelaWalkFile &file, BookInfo *info)
{
    const auto it = m_old.constFind(name);
    if (it == m_old.constEnd())
        return false;
    const FolderRecordEntry &e = it.value();
    if (e.bookSize != file.size || e.bookModified != file.modified)
        return false;
    // The info file is looked at from its open folder, not along its path.
    qint64 size = -1, modified = 0;
    int error = ENOENT;
    bool seen = m_infoFolder >= 0
        && statFile(m_infoFolder, QFile::encodeName(name + QLatin1String(".info")), &size, &modified, &error);
    if (e.place == FolderRecordEntry::Fallback) {
        // The book's own folder's file comes first wherever it appears.
        if (seen || error != ENOENT)
            return false;
        seen = statFile(AT_FDCWD, QFile::encodeName(BookInfoFile::fallbackPath(QFileInfo(file.path))), &size,
                        &modified, &error);
    }
    if (!seen || size != e.infoSize || modified != e.infoModified || !velaScannedInfoCurrent(e.info, file.modified))
        return false;
    *info = e.info;
    info->filePath = file.path;
    m_kept.append(name);
    return true;
}

void FolderScan::book(const VelaWalkFile &file, BookInfo *info)
{
    // The walk gives the name; a file given otherwise is cut from its path.
    const QString name = file.name.isEmpty() ? file.path.mid(file.path.lastIndexOf(QLatin1Char('/')) + 1) : file.name;
    const bool known = !m_folder.isEmpty() && file.size >= 0 && file.modified != VelaWalkFile::unseen
        && file.path.size() == m_folder.size() + name.size() && file.path.startsWith(m_folder)
        && file.path.lastIndexOf(QLatin1Char('/')) + 1 == m_folder.size();
    if (known && cached(name, file, info))
        return;

    // Whether the folder has a place under the data folder is looked at
    // once, when the first of its books has its info file looked for: a
    // library's folders seldom have one, and a first scan would otherwise
    // look for each book's file there too.
    if (m_fallbackFolder < 0 && !m_folder.isEmpty()) {
        struct stat st;
        m_fallbackFolder = ::stat(QFile::encodeName(fallbackFolder(m_folder)).constData(), &st) != 0 && errno == ENOENT ? 0 : 1;
    }
    BookInfoFile infoFile(file.path);
    velaLoadScannedBook(infoFile, info, file.modified == VelaWalkFile::unseen ? velaBookNotSeen : file.modified,
                        known && m_fallbackFolder == 0, known && m_madeInfoFolder);
    if (!known || infoFile.infoPath.isEmpty())
        return;
    FolderRecordEntry e;
    e.bookSize = file.size;
    e.bookModified = file.modified;
    const QString primary = velaPrimaryInfoPath(file.path);
    e.place = infoFile.infoPath == primary ? FolderRecordEntry::Primary : FolderRecordEntry::Fallback;
    int error = 0;
    if (!statFile(AT_FDCWD, QFile::encodeName(infoFile.infoPath), &e.infoSize, &e.infoModified, &error))
        return;
    // A file written during this scan (made, mended, brought up to date) is
    // left to the next one, which reads it as it stands.
    if (e.infoModified / 1000000 >= m_started - FolderRecord::settleTime)
        return;
    e.info = *info;
    e.info.filePath.clear();
    m_new.append(qMakePair(name, e));
    m_changed = true;
}

void FolderScan::finish()
{
    if (m_folder.isEmpty())
        return;
    if (m_infoFolder >= 0)
        ::close(m_infoFolder);
    m_infoFolder = -1;
    if (m_changed || m_kept.size() != m_old.size()) {
        for (const QString &name : qAsConst(m_kept))
            m_new.append(qMakePair(name, m_old.value(name)));
        const QByteArray data = FolderRecord::write(m_new);
        const QString name = QLatin1Char('/') + FolderRecord::fileName();
        if (!writeRecordFile(m_folder + QLatin1String(".info") + name, data)
            && !writeRecordFile(fallbackFolder(m_folder) + name, data))
            qDebug("FolderScan: no folder record could be written for \"%s\"", qPrintable(m_folder));
    }
    m_folder.clear();
    m_fallbackFolder = -1;
    m_madeInfoFolder = false;
    m_changed = false;
    m_kept.clear();
    m_old.clear();
    m_new.clear();
}
