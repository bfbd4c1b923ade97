/*
 * Keeps one book's record and its annotations, and offers a filtered, ordered view of them to Qt's
 * item views. m_marks holds all annotations, while m_shown lists the indexes of those visible, one
 * per row, so a row is always looked up through m_shown. setFilter() rebuilds that list, search()
 * narrows it, and append() and removeAt() keep both lists in step. Edits to notes and bookmarks
 * are written to the info file at once; highlight edits stay in memory until something calls
 * save().
 */
#include "library/velamarkmodel.h"

#include <algorithm>

VelaMarkModel::VelaMarkModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// The path is taken by value, so it stays intact even if the caller passes info().filePath, which
// the load overwrites.
void VelaMarkModel::load(QString path)
{
    BookInfoFile(path).load(&m_info, &m_marks);
    // The new marks need a new row list; after a search, the Searched filter shows all of them
    // again.
    setFilter(m_filter);
    emit infoChanged(m_info);
}

void VelaMarkModel::save()
{
    // Derived afresh at each save from the end of the path; the comparison is case-sensitive.
    m_info.cepubIcon = m_info.filePath.endsWith(QLatin1String("cepub"));
    BookInfoFile(m_info.filePath).save(&m_info, &m_marks);
}

// Copies the visible rows too, so a later search() looks only through what the source was showing.
// A null source or the model itself changes no data, but the reset and the signal still happen.
void VelaMarkModel::loadFrom(const VelaMarkModel *other)
{
    beginResetModel();
    if (other && other != this) {
        m_filter = other->m_filter;
        m_info = other->m_info;
        m_marks = other->m_marks;
        m_shown = other->m_shown;
    }
    endResetModel();
    emit infoChanged(m_info);
}

// Empties the memory only; the info file is not written.
void VelaMarkModel::clear()
{
    beginResetModel();
    m_filter = All;
    m_info = BookInfo();
    m_marks.clear();
    m_shown.clear();
    endResetModel();
    emit infoChanged(m_info);
}

void VelaMarkModel::setLastRead(int lastReadPage, int pageCount, const QString &lastReadLink)
{
    m_info.lastReadPage = lastReadPage;
    m_info.pageCount = pageCount;
    m_info.lastReadLink = lastReadLink;
    save();
    emit infoChanged(m_info);
}

void VelaMarkModel::commit()
{
    save();
    emit infoChanged(m_info);
}

void VelaMarkModel::countChange(int type, int delta)
{
    switch (type) {
    case BookLocation::Bookmark:
        m_info.markCount += delta;
        break;
    case BookLocation::Note:
        m_info.noteCount += delta;
        break;
    case BookLocation::Highlight:
        m_info.hiliCount += delta;
        break;
    default:
        break;
    }
}

void VelaMarkModel::append(const BookLocation &mark)
{
    beginInsertRows(QModelIndex(), m_shown.size(), m_shown.size());
    // The index must be taken before the mark is added: with 4 marks the new one gets index 4.
    m_shown << m_marks.size();
    m_marks << mark;
    countChange(mark.type, 1);
    endInsertRows();
}

// Takes an index into m_marks, not a row, and leaves the counters in m_info to the caller. A mark
// that is filtered out goes without row signals.
void VelaMarkModel::removeAt(int i)
{
    const int row = m_shown.indexOf(i);
    if (row >= 0)
        beginRemoveRows(QModelIndex(), row, row);
    m_marks.removeAt(i);
    if (row >= 0)
        m_shown.removeAt(row);
    // Later marks have moved down by one. Removing mark 2 from rows 0, 2, 3 first leaves 0, 3 and
    // then 0, 2.
    for (int &s : m_shown) {
        if (s > i)
            --s;
    }
    if (row >= 0)
        endRemoveRows();
}

void VelaMarkModel::saveNote(const BookLocation &note)
{
    // Keeps nextNoteId above every id saved here: a note with id 7 raises a value of 5 to 8. This
    // precedes save(), so the file gets the new value.
    const bool raised = note.id >= m_info.nextNoteId;
    if (raised)
        m_info.nextNoteId = note.id + 1;
    const int i = indexOfId(BookLocation::Note, note.id);
    if (i >= 0) {
        // A known id is replaced in place, so the count stays and infoChanged is sent only when
        // nextNoteId rose.
        m_marks[i] = note;
        const int row = m_shown.indexOf(i);
        if (row >= 0)
            emit dataChanged(index(row), index(row));
        save();
        if (raised)
            emit infoChanged(m_info);
        return;
    }
    append(note);
    save();
    emit infoChanged(m_info);
}

void VelaMarkModel::removeNote(int id)
{
    const int i = indexOfId(BookLocation::Note, id);
    if (i < 0)
        return;
    removeAt(i);
    --m_info.noteCount;
    save();
    emit infoChanged(m_info);
}

// The pointer leads into m_marks and is good only until that list changes. Edits through it send
// no signal and are not saved by themselves.
BookLocation *VelaMarkModel::findNote(int id)
{
    const int i = indexOfId(BookLocation::Note, id);
    return i >= 0 ? &m_marks[i] : nullptr;
}

QList<int> VelaMarkModel::noteIds(double start, double end) const
{
    QList<int> ids;
    for (const BookLocation &m : m_marks) {
        // The range takes in start but not end, so a note at 20 belongs to 20–30 and not to 10–20.
        // Adjoining ranges thus never share a note.
        if (m.type == BookLocation::Note && m.pos >= start && m.pos < end)
            ids << m.id;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void VelaMarkModel::addBookmark(const BookLocation &bookmark)
{
    // Bookmarks are told apart by their bookmark string, so adding the same one again replaces it
    // and leaves the count alone.
    const int i = indexOfBookmark(BookLocation::Bookmark, bookmark.bookmark);
    if (i >= 0) {
        m_marks[i] = bookmark;
        const int row = m_shown.indexOf(i);
        if (row >= 0)
            emit dataChanged(index(row), index(row));
        save();
        return;
    }
    append(bookmark);
    save();
    emit infoChanged(m_info);
}

bool VelaMarkModel::hasBookmark(double start, double end) const
{
    for (const BookLocation &m : m_marks) {
        if (m.type == BookLocation::Bookmark && m.pos >= start && m.pos < end)
            return true;
    }
    return false;
}

void VelaMarkModel::removeBookmarks(double start, double end)
{
    bool any = false;
    // Runs backwards, because removeAt() shifts only the marks after i, which have been visited
    // already.
    for (int i = m_marks.size() - 1; i >= 0; --i) {
        const BookLocation &m = m_marks.at(i);
        if (m.type == BookLocation::Bookmark && m.pos >= start && m.pos < end) {
            removeAt(i);
            --m_info.markCount;
            any = true;
        }
    }
    if (!any)
        return;
    save();
    emit infoChanged(m_info);
}

void VelaMarkModel::addHighlight(const BookLocation &highlight)
{
    BookLocation h = highlight;
    // Set here whatever the caller passed, so that append() raises hiliCount and clearHighlights()
    // finds the mark.
    h.type = BookLocation::Highlight;
    append(h);
}

void VelaMarkModel::clearHighlights()
{
    for (int i = m_marks.size() - 1; i >= 0; --i) {
        if (m_marks.at(i).type == BookLocation::Highlight)
            removeAt(i);
    }
    // Set outright, as removeAt() does not count; neither a save nor infoChanged follows.
    m_info.hiliCount = 0;
}

QStringList VelaMarkModel::highlightBookmarks() const
{
    QStringList list;
    for (const BookLocation &m : m_marks) {
        if (m.type == BookLocation::Highlight)
            list << m.bookmark;
    }
    return list;
}

void VelaMarkModel::setFilter(int type)
{
    m_filter = type;
    beginResetModel();
    m_shown.clear();
    for (int i = 0; i < m_marks.size(); ++i) {
        const int t = m_marks.at(i).type;
        bool take;
        switch (type) {
        // Both bookmark filters take the same marks and differ only in the sort below.
        case BookmarksByRank:
        case Bookmarks:
            take = t == BookLocation::Bookmark;
            break;
        case Notes:
            take = t == BookLocation::Note;
            break;
        case Highlights:
            take = t == BookLocation::Highlight;
            break;
        default:
            take = true;
            break;
        }
        if (take)
            m_shown << i;
    }
    const QList<BookLocation> &m = m_marks;
    // The sort is stable, so marks with equal rank or page keep their order in m_marks.
    if (type == BookmarksByRank)
        std::stable_sort(m_shown.begin(), m_shown.end(), [&m](int a, int b) { return m.at(a).rank < m.at(b).rank; });
    else
        std::stable_sort(m_shown.begin(), m_shown.end(), [&m](int a, int b) { return m.at(a).page < m.at(b).page; });
    endResetModel();
}

// Narrows the rows already shown and keeps their order, so a second search looks within the first.
// Empty text keeps every row, yet the filter still becomes Searched.
void VelaMarkModel::search(const QString &text)
{
    beginResetModel();
    if (!text.isEmpty()) {
        QList<int> kept;
        for (int i : qAsConst(m_shown)) {
            if (m_marks.at(i).text.contains(text, Qt::CaseInsensitive))
                kept << i;
        }
        m_shown = kept;
    }
    m_filter = Searched;
    endResetModel();
}

int VelaMarkModel::indexOfId(int type, int id) const
{
    for (int i = 0; i < m_marks.size(); ++i) {
        if (m_marks.at(i).type == type && m_marks.at(i).id == id)
            return i;
    }
    return -1;
}

int VelaMarkModel::indexOfBookmark(int type, const QString &bookmark) const
{
    for (int i = 0; i < m_marks.size(); ++i) {
        if (m_marks.at(i).type == type && m_marks.at(i).bookmark == bookmark)
            return i;
    }
    return -1;
}

int VelaMarkModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : m_shown.size();
}

QVariant VelaMarkModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && index.row() >= 0 && index.row() < m_shown.size()
        && (role == Qt::DisplayRole || role == Qt::EditRole))
        return QVariant::fromValue(m_marks.at(m_shown.at(index.row())));
    return QVariant();
}

bool VelaMarkModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_shown.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole) || value.userType() != qMetaTypeId<BookLocation>())
        return false;
    // Replaces the mark behind the row without saving, recounting or filtering again.
    m_marks[m_shown.at(index.row())] = value.value<BookLocation>();
    emit dataChanged(index, index);
    return true;
}
