#include "device/velafilescan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QVector>

#include <algorithm>
#include <vector>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QStringList velaFindFiles(const QStringList &folders, const QStringList &patterns)
{
    QStringList files;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    return files;
}

namespace {

// Name patterns as QDir takes them (wildcards, case ignored). The usual
// "*.ext" is matched as a suffix, without a regular expression per name;
// a suffix of plain ASCII (every usual one) is compared unit by unit from
// its end, as QString::endsWith ignoring case would, without its general
// case folding for each name and pattern.
class NameMatcher
{
public:
    explicit NameMatcher(const QStringList &patterns)
    {
        for (const QString &p : patterns) {
            const QStringRef rest = p.midRef(2);
            if (p.startsWith(QLatin1String("*.")) && !rest.contains(QLatin1Char('*'))
                && !rest.contains(QLatin1Char('?')) && !rest.contains(QLatin1Char('['))) {
                const QString suffix = p.mid(1);
                bool ascii = true;
                for (const QChar c : suffix)
                    ascii = ascii && c.unicode() < 0x80;
                if (ascii)
                    m_ascii << suffix.toLower();
                else
                    m_suffixes << suffix;
            } else {
                m_others << QRegExp(p, Qt::CaseInsensitive, QRegExp::Wildcard);
            }
        }
    }

    bool matches(const QString &name) const
    {
        if (m_ascii.isEmpty() && m_suffixes.isEmpty() && m_others.isEmpty())
            return true;
        for (const QString &suffix : m_ascii) {
            if (endsWithAscii(name, suffix))
                return true;
        }
        for (const QString &suffix : m_suffixes) {
            if (name.endsWith(suffix, Qt::CaseInsensitive))
                return true;
        }
        for (const QRegExp &re : m_others) {
            if (re.exactMatch(name))
                return true;
        }
        return false;
    }

private:
    // suffix: ASCII, lower case. A unit of the name outside ASCII matches
    // when it folds to the suffix's (the Kelvin sign to 'k').
    static bool endsWithAscii(const QString &name, const QString &suffix)
    {
        const int size = suffix.size();
        if (name.size() < size)
            return false;
        const QChar *tail = name.constData() + name.size() - size;
        const QChar *want = suffix.constData();
        for (int i = size - 1; i >= 0; --i) {
            ushort c = tail[i].unicode();
            if (c >= 'A' && c <= 'Z')
                c = ushort(c + ('a' - 'A'));
            else if (c >= 0x80)
                c = tail[i].toCaseFolded().unicode();
            if (c != want[i].unicode())
                return false;
        }
        return true;
    }

    QStringList m_ascii;
    QStringList m_suffixes;
    QVector<QRegExp> m_others;
};

struct Walk
{
    const NameMatcher &names;
    const std::function<bool(const QString &folder)> &enter;
    const std::function<void(const VelaWalkFile &file)> &file;
    bool times;   // the files' modification times are wanted
    // Where a folder's entries are read, one buffer for the whole walk: a
    // folder is listed whole and closed before the walk goes on, and a
    // buffer made and freed for each folder costs the scan more than the
    // listing itself.
    std::vector<char> &entries;
};

// Reads the next entries of an open folder into the walk's buffer; the
// bytes read, 0 at the end, -1 on an error.
ssize_t readEntries(int fd, std::vector<char> &buffer)
{
    ssize_t n;
    do {
        n = ::getdents64(fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    return n;
}

// As large as the C library's own folder buffer.
constexpr size_t entryBufferSize = 32 * 1024;

qint64 msecs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

void walk(const QString &folder, const Walk &w)
{
    if (folder.isEmpty() || (w.enter && !w.enter(folder)))
        return;
    QString base = QDir(folder).absolutePath();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    int fd;
    do {
        fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    // The entry types come with the listing; only links (and file systems
    // that do not give types) need a look at the entry itself, and that
    // look, like the readability check, is made from the open folder
    // rather than along the whole path.
    const uid_t uid = ::getuid();
    struct Found
    {
        QString name;
        qint64 modified;
        qint64 size;
        bool operator<(const Found &other) const { return name < other.name; }
    };
    QVector<Found> files;
    QStringList folders;
    ssize_t listed;
    while ((listed = readEntries(fd, w.entries)) > 0) {
        for (ssize_t at = 0; at < listed;) {
            const auto *e = reinterpret_cast<const dirent64 *>(w.entries.data() + at);
            at += e->d_reclen;
            if (e->d_name[0] == '.')
                continue;   // hidden, "." and ".."
            bool isDir = e->d_type == DT_DIR;
            bool isFile = e->d_type == DT_REG;
            struct stat st;
            bool statted = false;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                bool link = e->d_type == DT_LNK;
                if (!link) {
                    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                        continue;
                    link = S_ISLNK(st.st_mode);
                }
                if (link && ::fstatat(fd, e->d_name, &st, 0) != 0)
                    continue;   // a broken link
                // Links to folders are never followed.
                isDir = S_ISDIR(st.st_mode) && !link;
                isFile = S_ISREG(st.st_mode);
                statted = true;
            }
            if (!isDir && !isFile)
                continue;   // devices, pipes, sockets
            QString name = QFile::decodeName(e->d_name);
            if (isFile && !w.names.matches(name))
                continue;
            if (isDir) {
                if (::faccessat(fd, e->d_name, R_OK, 0) == 0)
                    folders << name;
                continue;
            }
            qint64 modified = VelaWalkFile::unseen;
            qint64 size = -1;
            if (w.times && (statted || ::fstatat(fd, e->d_name, &st, 0) == 0)) {
                modified = msecs(st);
                size = qint64(st.st_size);
                statted = true;
            }
            // A file its owner may read is readable to the owner (the permission
            // bits are the owner's entry of any access list); for anyone else
            // the system is asked.
            const bool ownerReads = statted && st.st_uid == uid && (st.st_mode & S_IRUSR);
            if (!ownerReads && ::faccessat(fd, e->d_name, R_OK, 0) != 0)
                continue;
            files.append({std::move(name), modified, size});
        }
    }
    ::close(fd);
    // Name order as QDir gives it: by UTF-16 code units, case counts.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    if (w.file) {
        VelaWalkFile found;
        for (const Found &f : qAsConst(files)) {
            found.path = base + f.name;
            found.name = f.name;
            found.modified = f.modified;
            found.size = f.size;
            w.file(found);
        }
    }
    for (const QString &name : qAsConst(folders))
        walk(base + name, w);
}

} // namespace

void velaWalkFolder(const QString &folder, const QStringList &patterns,
                    const std::function<bool(const QString &folder)> &enter,
                    const std::function<void(const QFileInfo &file)> &file)
{
    const std::function<void(const VelaWalkFile &)> each = [&file](const VelaWalkFile &found) {
        if (file)
            file(QFileInfo(found.path));
    };
    std::vector<char> entries(entryBufferSize);
    walk(folder, Walk{NameMatcher(patterns), enter, each, false, entries});
}

void velaWalkFiles(const QString &folder, const QStringList &patterns,
                   const std::function<bool(const QString &folder)> &enter,
                   const std::function<void(const VelaWalkFile &file)> &file)
{
    std::vector<char> entries(entryBufferSize);
    walk(folder, Walk{NameMatcher(patterns), enter, file, true, entries});
}

bool velaWriteAll(int fd, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
