/*
 * Holds the song records behind the music list and finds them on storage. Two shared models are
 * made on first use: the library, filled by a recursive scan of the audio folder and the card, and
 * the search results, copied from the library. A scan lists a folder, reads each song's tag,
 * appends a record with a running number, then enters the sub-folders. Most changes to the records
 * send no model signals, so the code that shows them must refresh its views.
 */
#include "music/qmusicmodel.h"
#include "music/qmusictag.h"
#include "device/vela.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QVector>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Number of the next song found. It runs on across both storage roots, so after a full scan it
// equals the number of songs.
int nextNumber = 0;
QMusicModel *library = nullptr;
QMusicModel *results = nullptr;
// Once set, make() creates no more models and returns null, which is why callers test the result
// of getInstance().
bool torndown = false;

void teardown()
{
    delete library;
    delete results;
    library = nullptr;
    results = nullptr;
    torndown = true;
}

// Takes the slot by reference, so one function creates and stores either model. The type
// registration and the clean-up are set up once for both.
QMusicModel *make(QMusicModel *&slot)
{
    if (!slot && !torndown) {
        static bool registered = false;
        if (!registered) {
            registered = true;
            qRegisterMetaType<QMusicInfo>("QMusicInfo");
            // Runs teardown() when the application object is destroyed, so the models do not
            // outlive it.
            qAddPostRoutine(teardown);
        }
        slot = new QMusicModel;
    }
    return slot;
}

// The value of the first line with this label in a tag's text form (the
// third tab-separated part); false when no line has one.
bool tagValue(const QVector<QStringRef> &lines, QLatin1String label, QString *value)
{
    // Starts at 1, so the first line is not searched. For a line of four tab-separated parts A, B,
    // C and D, the label is A and the value is C; with only three parts, the value runs to the end
    // of the line.
    for (int i = 1; i < lines.size(); ++i) {
        const QStringRef &line = lines.at(i);
        const int first = line.indexOf(QLatin1Char('\t'));
        if (first < 0)
            continue;
        const int second = line.indexOf(QLatin1Char('\t'), first + 1);
        // The value is left untouched when no line matches, so the caller supplies its own
        // default.
        if (second < 0 || line.left(first).compare(label, Qt::CaseInsensitive) != 0)
            continue;
        const int third = line.indexOf(QLatin1Char('\t'), second + 1);
        *value = line.mid(second + 1, third < 0 ? -1 : third - second - 1).toString();
        return true;
    }
    return false;
}

// One folder's entries as QDir lists them (hidden entries, broken links,
// devices, pipes and sockets left out), less links: the songs ("*.mp3" in
// any letter case) with their modification times, and the readable
// sub-folders other than ".bookidxs", each in name order. The entries are
// looked at from the open folder, not along the whole path.
struct Listing
{
    struct Song
    {
        QString name;
        qint64 modified;   // milliseconds since the epoch, as QFileInfo keeps it
        bool operator<(const Song &other) const { return name < other.name; }
    };
    QVector<Song> songs;
    QStringList folders;
};

// Reads the folder in one pass and uses the entry type from readdir() where it can, which saves a
// stat call for each sub-folder. A folder that cannot be opened gives an empty listing.
Listing listFolder(const QByteArray &path)
{
    Listing listing;
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return listing;
    // This descriptor belongs to dir and is closed with it; it must not be closed separately.
    const int fd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;   // hidden (".bookidxs" among them), "." and ".."
        if (e->d_type == DT_LNK)
            continue;   // links, to songs or to folders, are never taken
        struct stat st;
        bool isDir = e->d_type == DT_DIR;
        bool isFile = e->d_type == DT_REG;
        bool seen = false;
        // Some file systems do not report a type here. The stat call then decides, and because it
        // does not follow links, a link counts as neither folder nor file and is dropped below.
        if (e->d_type == DT_UNKNOWN) {
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            isDir = S_ISDIR(st.st_mode);
            isFile = S_ISREG(st.st_mode);
            seen = true;
        }
        if (isDir) {
            if (::faccessat(fd, e->d_name, R_OK, 0) == 0)
                listing.folders << QFile::decodeName(e->d_name);
            continue;
        }
        if (!isFile)
            continue;
        QString name = QFile::decodeName(e->d_name);
        if (!name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
            continue;
        // A song gone since the listing keeps no time, as QFileInfo would.
        if (!seen && ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            st = {};
        // Seconds and nanoseconds become milliseconds: 12 s and 345678901 ns give 12000 + 345 =
        // 12345.
        listing.songs.append({std::move(name), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
    }
    ::closedir(dir);
    // readdir() promises no order. Sorting makes the song numbers come out the same for the same
    // files.
    std::sort(listing.songs.begin(), listing.songs.end());
    std::sort(listing.folders.begin(), listing.folders.end());
    return listing;
}

} // namespace

QMusicModel::QMusicModel(QObject *parent)
    : QStringListModel(parent)
{
    nextNumber = 0;
}

QMusicModel::~QMusicModel() = default;

QMusicModel *QMusicModel::getInstance()
{
    return make(library);
}

QMusicModel *QMusicModel::getSearchInstance()
{
    return make(results);
}

// Reloads the library and announces it. The signal comes last, because a connected list reads the
// row count and sorts as soon as it arrives.
void QMusicModel::loadMusics()
{
    QElapsedTimer timer;
    timer.start();
    QMusicModel *model = getInstance();
    if (!model)
        return;
    model->unload();
    loadDir(Vela::audioPath());
    loadDir(Vela::mmcPath());
    model->setLoaded(true);
    emit model->reloadFinished();
    qDebug("[QMusicModel::loadMusics] elapsed: %d ms", int(timer.elapsed()));
}

// Refills the library without emitting reloadFinished or touching the loaded flag, then stores the
// number of songs found.
void QMusicModel::reloadMusics()
{
    QMusicModel *model = getInstance();
    if (!model)
        return;
    nextNumber = 0;
    model->m_records.clear();
    loadDir(Vela::audioPath());
    loadDir(Vela::mmcPath());
    Vela::settings()->setValue(QStringLiteral("music/size"), nextNumber);
}

void QMusicModel::loadDir(const QString &path)
{
    // The set lasts for one root, so folders are recognised as already visited only within the
    // same loadDir() call.
    QSet<QString> visited;
    scanFolder(path, visited);
}

// Appends the folder's own songs in name order, then goes into its sub-folders in name order. A
// song's number is therefore its place in this walk, whatever the rows are sorted by later.
void QMusicModel::scanFolder(const QString &path, QSet<QString> &visited)
{
    // Nine lines per song: built only when they are written somewhere.
    const bool trace = velaDebugEnabled();
    const auto step = [trace](const char *line) {
        if (trace)
            qDebug() << line;
    };
    if (trace)
        qDebug() << "[QMusicModel::loadDir] loadDir, path =" << path;
    QMusicModel *model = getInstance();
    if (!model)
        return;
    // A folder reached twice (through a hard-linked or bind-mounted
    // folder) is scanned once.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty for a folder that does not exist, so a missing root adds no
    // songs.
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);

    // The folder's path as QDir gives its entries' paths.
    QString base = path;
    // Leaves one slash to join names with: "/a/b" and "/a/b/" both become "/a/b/", and the root
    // "/" stays as it is.
    if (base.endsWith(QLatin1Char('/')) && base.size() > 1)
        base.chop(1);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const Listing listing = listFolder(QFile::encodeName(base));
    for (const Listing::Song &song : listing.songs) {
        const QFileInfo fi(base + song.name);
        if (trace)
            qDebug() << "[QMusicModel::loadDir] loadDir, filepath =" << fi.filePath();
        QMusicInfo info;
        // Only the last extension is cut from the name, while the suffix starts at the first dot:
        // "a.b.mp3" gives the name "a.b" and the suffix "b.mp3".
        info.name = fi.completeBaseName();
        info.path = fi.filePath();
        info.suffix = fi.completeSuffix();
        // A time of 0 stands for unknown and becomes an invalid date rather than 1 January 1970.
        info.lastModified = song.modified ? QDateTime::fromMSecsSinceEpoch(song.modified) : QDateTime();
        info.number = nextNumber;
        info.playing = false;
        step("[QMusicModel::loadDir] 1");

        step("[QMusicModel::loadDir] 1.1");
        QMusicTagReader reader;
        step("[QMusicModel::loadDir] 1.2");
        const QMusicTag tag = reader.readTag(QFile::encodeName(fi.absoluteFilePath()), true);
        step("[QMusicModel::loadDir] 1.3");
        const QString text = QString::fromUtf8(tag.toText());
        const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'), Qt::SkipEmptyParts);
        step("[QMusicModel::loadDir] 2");
        // The file name stands in only when the tag has no title line; a title line with an empty
        // value is kept as an empty title.
        if (!tagValue(lines, QLatin1String("Title"), &info.title))
            info.title = info.name;
        step("[QMusicModel::loadDir] 3");
        if (!tagValue(lines, QLatin1String("Artist"), &info.artist))
            info.artist = QStringLiteral("Unknown");
        step("[QMusicModel::loadDir] 4");
        ++nextNumber;
        model->append(info);
        reader.close();
    }

    // The visited set is shared down the recursion, which is what ends it if a folder leads back
    // to one above it.
    for (const QString &folder : listing.folders)
        scanFolder(QFileInfo(base + folder).absoluteFilePath(), visited);
}

void QMusicModel::search(const QString &text)
{
    QMusicModel *lib = getInstance();
    QMusicModel *found = getSearchInstance();
    if (!lib || !found)
        return;
    const int n = lib->rowCount();
    // Earlier results are dropped first. Matches are added in the library's current order and keep
    // their library numbers, but no signal is sent.
    found->clear();
    for (int row = 0; row < n; ++row)
        found->addIfMatches(lib->recordAt(row), text);
}

// Type 0 puts the oldest file first and settles equal times by name; every other type sorts by
// name. The records are moved in place without a model signal, so a row may afterwards hold
// another song and its number need not equal its row.
void QMusicModel::sortByType(int sortType)
{
    if (sortType == 0) {
        std::sort(m_records.begin(), m_records.end(), [](const QMusicInfo &a, const QMusicInfo &b) {
            if (a.lastModified != b.lastModified)
                return a.lastModified < b.lastModified;
            return a.name < b.name;
        });
    } else {
        std::sort(m_records.begin(), m_records.end(),
                  [](const QMusicInfo &a, const QMusicInfo &b) { return a.name < b.name; });
    }
}

QMusicInfo QMusicModel::recordAt(int row) const
{
    // A row out of range gives a default record, so callers need no check of their own before
    // reading.
    if (row < 0 || row >= m_records.size())
        return QMusicInfo();
    return m_records.at(row);
}

void QMusicModel::replaceAt(int row, const QMusicInfo &info)
{
    if (row < 0 || row >= m_records.size())
        return;
    // Unlike setData(), this emits no dataChanged; the caller repaints the row.
    m_records[row] = info;
}

void QMusicModel::append(const QMusicInfo &info)
{
    m_records.append(info);
}

void QMusicModel::addIfMatches(QMusicInfo info, const QString &text)
{
    if (!info.name.contains(text, Qt::CaseInsensitive))
        return;
    // The record was passed by value, so clearing the mark here leaves the library's own record
    // alone.
    info.playing = false;
    m_records.append(info);
}

void QMusicModel::clear()
{
    m_records.clear();
}

// Does more than clear(): it also marks the library as not loaded and restarts the numbering for
// the scan that follows.
void QMusicModel::unload()
{
    m_records.clear();
    m_loaded = false;
    nextNumber = 0;
}

QString QMusicModel::getName(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row).name : QString();
}

QString QMusicModel::getPath(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row).path : QString();
}

int QMusicModel::getNumber(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row).number : -1;
}

int QMusicModel::getIndexByNumber(int number) const
{
    if (number < 0)
        return -1;
    // Numbers stay with their records through sorting, so the row has to be searched for: after
    // sorting, number 0 may sit in row 7.
    for (int row = 0; row < m_records.size(); ++row) {
        if (m_records.at(row).number == number)
            return row;
    }
    return -1;
}

QString QMusicModel::getNameByPath(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    // Looks in the library even when called on the search model. The path must match exactly,
    // letter case included.
    QMusicModel *lib = getInstance();
    if (!lib)
        return QString();
    for (const QMusicInfo &info : qAsConst(lib->m_records)) {
        if (info.path == path)
            return info.name;
    }
    return QString();
}

QModelIndex QMusicModel::index(int row, int column, const QModelIndex &) const
{
    // Makes an index without checking the range, so an index past the end can exist; data() and
    // setData() test the row against the records.
    return createIndex(row, column);
}

int QMusicModel::rowCount(const QModelIndex &) const
{
    // The rows come from m_records, not from the string list of the base class. The parent is
    // ignored, as the list is flat.
    return m_records.size();
}

QVariant QMusicModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model() || index.row() >= m_records.size())
        return QVariant();
    // The whole record is handed over as one value, and the delegate unpacks it.
    if (role == Qt::DisplayRole)
        return QVariant::fromValue(m_records.at(index.row()));
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

bool QMusicModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.row() < 0 || index.column() < 0 || !index.model()
        || index.row() >= m_records.size())
        return false;
    // A value of another type is not refused: it replaces the record with a default one, and the
    // call still returns true.
    m_records[index.row()] = value.canConvert<QMusicInfo>() ? value.value<QMusicInfo>() : QMusicInfo();
    emit dataChanged(index, index);
    return true;
}
