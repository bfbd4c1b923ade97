/*
 * Keeps the books in m_books and the visible rows in m_shown, a list of positions in m_books;
 * filtering, searching and sorting change m_shown alone, so the records stay in place. A load
 * clears the lists, walks the folders, then runs setFilter, which rebuilds and sorts the rows, and
 * ends with loadFinished. m_index maps lower-case paths to positions in m_books and is built by
 * the first lookup after a load. Because it holds positions and not rows, a new sort order leaves
 * it valid.
 */
#include "library/velalistmodel.h"
#include "library/bookinfoscan.h"
#include "library/folderrecord.h"
#include "device/vela.h"
#include "device/velafilescan.h"
#include "docview/qdocview.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QVector>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>

namespace {

// The index of the books' lower-case paths is made when first asked for,
// not during a scan; an empty index beside books is one not made yet.
void buildIndex(const QList<BookInfo> &books, QHash<QString, int> &index)
{
    if (!index.isEmpty() || books.isEmpty())
        return;
    index.reserve(books.size());
    // Two books with the same lower-case path share one entry, and the later position wins because
    // insert replaces.
    for (int i = 0; i < books.size(); ++i)
        index.insert(books.at(i).filePath.toLower(), i);
}

UCollator *titleCollator()
{
    // Runs once: a failed open is remembered as null too, so the warning appears once and callers
    // take their fallback from then on.
    static UCollator *collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *c = ucol_open("zh_PINYIN", &status);
        if (U_FAILURE(status)) {
            qWarning("VelaListModel: no pinyin collation (%s); using the locale's order", u_errorName(status));
            if (c)
                ucol_close(c);
            c = nullptr;
        }
        return c;
    }();
    return collator;
}

} // namespace

VelaListModel::VelaListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int VelaListModel::compareTitles(const QString &a, const QString &b)
{
    UCollator *c = titleCollator();
    if (!c)
        return QString::localeAwareCompare(a, b);
    return ucol_strcoll(c, reinterpret_cast<const UChar *>(a.utf16()), a.size(),
                        reinterpret_cast<const UChar *>(b.utf16()), b.size());
}

int VelaListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown.size();
}

QVariant VelaListModel::data(const QModelIndex &index, int role) const
{
    // Rows count in m_shown, so with m_shown {4, 0, 2} row 1 gives the record m_books[0].
    if (index.isValid() && index.row() >= 0 && index.row() < m_shown.size()
        && (role == Qt::DisplayRole || role == Qt::EditRole))
        return QVariant::fromValue(m_books.at(m_shown.at(index.row())));
    return QVariant();
}

bool VelaListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_shown.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole)
        || value.userType() != qMetaTypeId<BookInfo>())
        return false;
    m_books[m_shown.at(index.row())] = value.value<BookInfo>();
    emit dataChanged(index, index);
    return true;
}

void VelaListModel::clearBooks()
{
    m_shown.clear();
    m_index.clear();
    m_books.clear();
}

void VelaListModel::loadPath(const QString &folder)
{
    m_index.clear();   // made again when next asked for
    // Each folder's record of its info files spares reading those of the
    // books that did not change.
    FolderScan scan;
    velaWalkFiles(
        folder, QDocView::nameFilters(),
        [&scan](const QString &dir) {
            const QString name = QFileInfo(dir).fileName();
            if (name == QLatin1String(".info") || name == QLatin1String("atutil"))
                return false;
            qDebug("BookModel::loadPath =\"%s\"", qPrintable(dir));
            BookInfoFile::removeWriteLeftovers(dir);
            scan.enter(dir);
            return true;
        },
        [this, &scan](const VelaWalkFile &file) {
            m_shown << m_books.size();
            m_books.append(BookInfo());
            scan.book(file, &m_books.last());
        });
    scan.finish();
}

void VelaListModel::load(QString path)
{
    qDebug("[Dorvi] start load book");
    QElapsedTimer timer;
    timer.start();
    clearBooks();
    if (!path.isEmpty()) {
        loadPath(path);
    } else {
        // Each loadPath call appends, so both places end up in one list; the rows are filtered and
        // sorted once, after the last of them.
        loadPath(Vela::booksPath());
        loadPath(Vela::mmcPath());
    }
    setFilter(m_filter);
    emit loadFinished();
    qDebug("[Dorvi] end load book, elapsed time = %lldms", static_cast<long long>(timer.elapsed()));
}

void VelaListModel::loadMultiPaths(QList<QString> vPaths, QList<QString> vMmcPaths)
{
    qDebug("VelaListModel::loadMultiPaths");
    QElapsedTimer timer;
    timer.start();
    clearBooks();
    const auto scan = [this](const QList<QString> &paths, const char *what) {
        for (int i = 0; i < paths.size(); ++i) {
            qDebug("%s [%d]=%s", what, i, qPrintable(paths.at(i)));
            if (paths.at(i).isEmpty())
                qDebug("path is empty,do nothing");
            else
                loadPath(paths.at(i));
        }
    };
    scan(vPaths, "path");
    qDebug("readMmcFiles");
    scan(vMmcPaths, "mmc path");
    setFilter(m_filter);
    emit loadFinished();
    qDebug("end load book, elapsed time = %lldms", static_cast<long long>(timer.elapsed()));
}

void VelaListModel::loadBooks()
{
    load(QString());
}

void VelaListModel::loadInfo(QString path)
{
    BookInfo info;
    BookInfoFile(path).load(&info, nullptr);
    updateInfo(info, true);
}

// Mode 0 shows the annotated books alone; any other value shows all. It starts from m_books, so it
// also undoes the narrowing of an earlier search.
void VelaListModel::setFilter(int mode)
{
    m_filter = mode;
    beginResetModel();
    m_shown.clear();
    m_shown.reserve(m_books.size());
    for (int i = 0; i < m_books.size(); ++i) {
        if (mode != 0 || m_books.at(i).annotated())
            m_shown << i;
    }
    sortShown();
    endResetModel();
}

void VelaListModel::sortBy(int sortType)
{
    m_sort = sortType;
    sortShown();
    emit layoutChanged();
}

// Narrows the rows now shown, so a second search looks only within the first one's result;
// setFilter brings the others back. Empty text keeps the rows as they are.
void VelaListModel::search(const QString &text)
{
    beginResetModel();
    if (!text.isEmpty()) {
        QList<int> kept;
        for (int i : qAsConst(m_shown)) {
            if (m_books.at(i).title.contains(text, Qt::CaseInsensitive))
                kept << i;
        }
        m_shown = kept;
    }
    // A later setFilter(m_filter), as loadFrom and the loads do, then shows all books, even if the
    // mode was 0 before.
    m_filter = 1;
    sortShown();
    endResetModel();
}

void VelaListModel::sortShown()
{
    const QList<BookInfo> &b = m_books;
    switch (m_sort) {
    case ByDownload:
        // The operands are swapped, which puts the latest download time first; publish times below
        // run upwards.
        std::sort(m_shown.begin(), m_shown.end(),
                  [&b](int x, int y) { return b.at(y).downloadTime < b.at(x).downloadTime; });
        return;
    case ByPublish:
        std::sort(m_shown.begin(), m_shown.end(),
                  [&b](int x, int y) { return b.at(x).publishTime < b.at(y).publishTime; });
        return;
    default:
        break;
    }
    const bool byAuthor = m_sort == ByAuthor;
    const bool descending = m_sort == ByTitleDescending;
    UCollator *c = titleCollator();
    if (!c) {
        std::sort(m_shown.begin(), m_shown.end(), [&b, byAuthor, descending](int x, int y) {
            // Swapping both sides reverses the order while equal titles still compare as equal,
            // which std::sort needs.
            const BookInfo &p = b.at(descending ? y : x), &q = b.at(descending ? x : y);
            return byAuthor ? compareTitles(p.author, q.author) < 0 : compareTitles(p.title, q.title) < 0;
        });
        return;
    }
    // Each text's collation key once: byte for byte the keys order as the
    // collator's comparison does, so the order is the same, for far fewer
    // collator calls. The keys lie one after another in one buffer.
    struct Key
    {
        // An offset and not a pointer, because resize can move the buffer while keys are still
        // being added.
        int at = 0;
        int size = 0;
    };
    // One slot for each book, not each row: the comparison receives positions in m_books, so the
    // keys are looked up by them.
    QVector<Key> keys(b.size());
    QByteArray buffer;
    for (int i : qAsConst(m_shown)) {
        const QString &text = byAuthor ? b.at(i).author : b.at(i).title;
        const auto source = reinterpret_cast<const UChar *>(text.constData());
        const int at = buffer.size();
        // A first estimate of the key's length: 5 characters get 32 bytes, 20 get 80. ICU returns
        // the full length needed even when the room is too small, so one retry with that length is
        // enough.
        int room = qMax(32, text.size() * 4);
        buffer.resize(at + room);
        int length = ucol_getSortKey(c, source, text.size(), reinterpret_cast<uint8_t *>(buffer.data() + at), room);
        if (length > room) {
            room = length;
            buffer.resize(at + room);
            length = ucol_getSortKey(c, source, text.size(), reinterpret_cast<uint8_t *>(buffer.data() + at), room);
        }
        // A returned 0 stays 0 and does not become -1, giving an empty key, which orders before
        // the others.
        length = qMax(0, length - 1);   // the terminating zero left out
        buffer.resize(at + length);
        keys[i] = Key{at, length};
    }
    const char *const data = buffer.constData();
    // As QByteArray orders: byte by byte, unsigned, a prefix first.
    const auto less = [data](const Key &x, const Key &y) {
        const int common = qMin(x.size, y.size);
        const int byBytes = common > 0 ? std::memcmp(data + x.at, data + y.at, size_t(common)) : 0;
        return byBytes != 0 ? byBytes < 0 : x.size < y.size;
    };
    std::sort(m_shown.begin(), m_shown.end(), [&keys, &less, descending](int x, int y) {
        return descending ? less(keys.at(y), keys.at(x)) : less(keys.at(x), keys.at(y));
    });
}

BookInfo *VelaListModel::findBook(const QString &path)
{
    buildIndex(m_books, m_index);
    const auto it = m_index.constFind(path.toLower());
    if (it == m_index.constEnd() || it.value() < 0 || it.value() >= m_books.size())
        return nullptr;
    return &m_books[it.value()];
}

// A known path has its record replaced in place; its row is removed only if the mode is 0 and the
// book is no longer annotated. finishUpdateInfo follows in every case, also when the path is
// unknown and create is false.
void VelaListModel::updateInfo(BookInfo info, bool create)
{
    buildIndex(m_books, m_index);
    const auto it = m_index.constFind(info.filePath.toLower());
    if (it != m_index.constEnd()) {
        const int i = it.value();
        m_books[i] = info;
        const int row = m_shown.indexOf(i);
        if (row >= 0) {
            if (m_filter != 0 || info.annotated()) {
                emit dataChanged(index(row), index(row));
            } else {
                beginRemoveRows(QModelIndex(), row, row);
                m_shown.removeAt(row);
                endRemoveRows();
            }
        }
    } else if (create) {
        // The new row goes to the end whatever the sort order and stays there until the rows are
        // next sorted.
        beginInsertRows(QModelIndex(), m_shown.size(), m_shown.size());
        m_index.insert(info.filePath.toLower(), m_books.size());
        m_shown << m_books.size();
        m_books << info;
        endInsertRows();
    }
    emit finishUpdateInfo();
}

void VelaListModel::updateInfo(BookInfo info)
{
    updateInfo(info, false);
}

void VelaListModel::loadFrom(const VelaListModel *other)
{
    // Null or this model itself copies nothing; the rows are still rebuilt and loadFinished is
    // sent.
    if (other && other != this) {
        // The lists share their data until one side changes it, and the index stays right because
        // the positions are the same. Filter and sort order remain this model's own.
        m_books = other->m_books;
        m_index = other->m_index;
    }
    setFilter(m_filter);
    emit loadFinished();
}

void VelaListModel::syncData()
{
    // Meant to run as a slot of another model: called directly, sender() is null and only
    // finishUpdateInfo goes out.
    if (auto *other = qobject_cast<VelaListModel *>(sender()))
        loadFrom(other);
    emit finishUpdateInfo();
}
