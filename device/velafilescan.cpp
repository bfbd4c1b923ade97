#include "device/velafilescan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QVector>

#include <algorithm>

#include <dirent.h>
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

void walk(const QString &folder, const NameMatcher &names, const std::function<bool(const QString &folder)> &enter,
          const std::function<void(const QFileInfo &file)> &file)
{
    if (folder.isEmpty() || (enter && !enter(folder)))
        return;
    QString base = QDir(folder).absolutePath();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QByteArray native = QFile::encodeName(base);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return;
    // The entry types come with the listing; only links (and file systems
    // that do not give types) need a look at the entry itself.
    QStringList files, folders;
    QByteArray path = native;
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;   // hidden, "." and ".."
        path.truncate(native.size());
        path += e->d_name;
        bool isDir = e->d_type == DT_DIR;
        bool isFile = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            bool link = e->d_type == DT_LNK;
            if (!link) {
                if (::lstat(path.constData(), &st) != 0)
                    continue;
                link = S_ISLNK(st.st_mode);
            }
            if (link && ::stat(path.constData(), &st) != 0)
                continue;   // a broken link
            // Links to folders are never followed.
            isDir = S_ISDIR(st.st_mode) && !link;
            isFile = S_ISREG(st.st_mode);
        }
        if (!isDir && !isFile)
            continue;   // devices, pipes, sockets
        const QString name = QFile::decodeName(e->d_name);
        if (isFile && !names.matches(name))
            continue;
        if (::access(path.constData(), R_OK) != 0)
            continue;
        (isDir ? folders : files) << name;
    }
    ::closedir(dir);
    // Name order as QDir gives it: by UTF-16 code units, case counts.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    if (file) {
        for (const QString &name : qAsConst(files))
            file(QFileInfo(base + name));
    }
    for (const QString &name : qAsConst(folders))
        walk(base + name, names, enter, file);
}

} // namespace

void velaWalkFolder(const QString &folder, const QStringList &patterns,
                    const std::function<bool(const QString &folder)> &enter,
                    const std::function<void(const QFileInfo &file)> &file)
{
    walk(folder, NameMatcher(patterns), enter, file);
}
