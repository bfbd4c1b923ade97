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

#include <algorithm>

namespace {

int nextNumber = 0;
QMusicModel *library = nullptr;
QMusicModel *results = nullptr;
bool torndown = false;

void teardown()
{
    delete library;
    delete results;
    library = nullptr;
    results = nullptr;
    torndown = true;
}

QMusicModel *make(QMusicModel *&slot)
{
    if (!slot && !torndown) {
        static bool registered = false;
        if (!registered) {
            registered = true;
            qRegisterMetaType<QMusicInfo>("QMusicInfo");
            qAddPostRoutine(teardown);
        }
        slot = new QMusicModel;
    }
    return slot;
}

// The value of the first line with this label in a tag's text form (the
// third tab-separated part); false when no line has one.
bool tagValue(const QStringList &lines, const QString &label, QString *value)
{
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList parts = lines.at(i).split(QLatin1Char('\t'));
        if (parts.size() >= 3 && parts.at(0).compare(label, Qt::CaseInsensitive) == 0) {
            *value = parts.at(2);
            return true;
        }
    }
    return false;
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
    QSet<QString> visited;
    scanFolder(path, visited);
}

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
    const QDir dir(path);
    // A folder reached twice (through a hard-linked or bind-mounted
    // folder) is scanned once.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);

    // One listing gives both the sub-folders (scanned after the folder's own
    // songs; links to folders are never followed) and the songs ("*.mp3" in
    // any letter case, links left out), each in name order.
    QStringList folders;
    QFileInfoList songs;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot,
                                                    QDir::DirsFirst | QDir::Name);
    for (const QFileInfo &fi : entries) {
        if (fi.isSymLink())
            continue;
        if (fi.isDir()) {
            if (fi.isReadable() && fi.fileName() != QLatin1String(".bookidxs"))
                folders.append(fi.absoluteFilePath());
        } else if (fi.fileName().endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) {
            songs.append(fi);
        }
    }
    for (const QFileInfo &fi : qAsConst(songs)) {
        if (trace)
            qDebug() << "[QMusicModel::loadDir] loadDir, filepath =" << fi.filePath();
        QMusicInfo info;
        info.name = fi.completeBaseName();
        info.path = fi.filePath();
        info.suffix = fi.completeSuffix();
        info.lastModified = fi.lastModified();
        info.number = nextNumber;
        info.playing = false;
        step("[QMusicModel::loadDir] 1");

        step("[QMusicModel::loadDir] 1.1");
        QMusicTagReader reader;
        step("[QMusicModel::loadDir] 1.2");
        const QMusicTag tag = reader.readTag(QFile::encodeName(fi.absoluteFilePath()), true);
        step("[QMusicModel::loadDir] 1.3");
        const QStringList lines = QString::fromUtf8(tag.toText()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        step("[QMusicModel::loadDir] 2");
        if (!tagValue(lines, QStringLiteral("Title"), &info.title))
            info.title = info.name;
        step("[QMusicModel::loadDir] 3");
        if (!tagValue(lines, QStringLiteral("Artist"), &info.artist))
            info.artist = QStringLiteral("Unknown");
        step("[QMusicModel::loadDir] 4");
        ++nextNumber;
        model->append(info);
        reader.close();
    }

    for (const QString &folder : qAsConst(folders))
        scanFolder(folder, visited);
}

void QMusicModel::search(const QString &text)
{
    QMusicModel *lib = getInstance();
    QMusicModel *found = getSearchInstance();
    if (!lib || !found)
        return;
    const int n = lib->rowCount();
    found->clear();
    for (int row = 0; row < n; ++row)
        found->addIfMatches(lib->recordAt(row), text);
}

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
    if (row < 0 || row >= m_records.size())
        return QMusicInfo();
    return m_records.at(row);
}

void QMusicModel::replaceAt(int row, const QMusicInfo &info)
{
    if (row < 0 || row >= m_records.size())
        return;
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
    info.playing = false;
    m_records.append(info);
}

void QMusicModel::clear()
{
    m_records.clear();
}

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
    return createIndex(row, column);
}

int QMusicModel::rowCount(const QModelIndex &) const
{
    return m_records.size();
}

QVariant QMusicModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model() || index.row() >= m_records.size())
        return QVariant();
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
    m_records[index.row()] = value.canConvert<QMusicInfo>() ? value.value<QMusicInfo>() : QMusicInfo();
    emit dataChanged(index, index);
    return true;
}
