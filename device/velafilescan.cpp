#include "device/velafilescan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QVector>

#include <algorithm>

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
// "*.ext" is matched as a suffix, without a regular expression per name.
class NameMatcher
{
public:
    explicit NameMatcher(const QStringList &patterns)
    {
        for (const QString &p : patterns) {
            const QStringRef rest = p.midRef(2);
            if (p.startsWith(QLatin1String("*.")) && !rest.contains(QLatin1Char('*'))
                && !rest.contains(QLatin1Char('?')) && !rest.contains(QLatin1Char('[')))
                m_suffixes << p.mid(1);
            else
                m_others << QRegExp(p, Qt::CaseInsensitive, QRegExp::Wildcard);
        }
    }

    bool matches(const QString &name) const
    {
        if (m_suffixes.isEmpty() && m_others.isEmpty())
            return true;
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
    QStringList m_suffixes;
    QVector<QRegExp> m_others;
};

struct Walk
{
    const NameMatcher &names;
    const std::function<bool(const QString &folder)> &enter;
    const std::function<void(const VelaWalkFile &file)> &file;
    bool times;   // the files' modification times are wanted
};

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
    DIR *dir = ::opendir(QFile::encodeName(base).constData());
    if (!dir)
        return;
    // The entry types come with the listing; only links (and file systems
    // that do not give types) need a look at the entry itself, and that
    // look, like the readability check, is made from the open folder
    // rather than along the whole path.
    const int fd = ::dirfd(dir);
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
    while (const dirent *e = ::readdir(dir)) {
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
    ::closedir(dir);
    // Name order as QDir gives it: by UTF-16 code units, case counts.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    if (w.file) {
        VelaWalkFile found;
        for (const Found &f : qAsConst(files)) {
            found.path = base + f.name;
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
    walk(folder, Walk{NameMatcher(patterns), enter, each, false});
}

void velaWalkFiles(const QString &folder, const QStringList &patterns,
                   const std::function<bool(const QString &folder)> &enter,
                   const std::function<void(const VelaWalkFile &file)> &file)
{
    walk(folder, Walk{NameMatcher(patterns), enter, file, true});
}
