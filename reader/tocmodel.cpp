/*
 * Turns a depth-first table of contents into a flat, foldable list of rows. m_entries holds the
 * full contents and m_visible the entry indexes now listed, so data() goes from row to index to
 * entry. append() tests one new entry with isVisible(), while toggleFolding() flips one flag and
 * builds m_visible anew.
 */
#include "reader/tocmodel.h"

int TOCModel::tocInfoType()
{
    static const int id = qRegisterMetaType<TOCInfo>("TOCInfo");
    return id;
}

TOCModel::TOCModel(QObject *parent)
    : QStringListModel(parent)
    , m_entries(new QList<TOCInfo>)
    , m_visible(new QList<int>)
{
    tocInfoType();
}

TOCModel::~TOCModel()
{
    delete m_entries;
    delete m_visible;
}

// An entry is listed when every ancestor up to a level-1 one is unfolded.
// The scan walks back only as far as the first folded or level-1 ancestor.
bool TOCModel::isVisible(int index) const
{
    if (index == 0)
        return true;
    // With levels 1, 2, 2, 3 and index 3, the scan checks entry 2, lowers the threshold to 2,
    // skips entry 1 as no ancestor and ends at entry 0.
    int threshold = m_entries->at(index).level;
    for (int i = index - 1; i >= 0; --i) {
        const TOCInfo &e = m_entries->at(i);
        if (e.level >= threshold)
            continue;
        if (!e.unfolded)
            return false;
        if (e.level == 1)
            return true;
        threshold = e.level;
    }
    return true;
}

void TOCModel::append(const QVariant &value)
{
    TOCInfo info = value.userType() == tocInfoType() ? value.value<TOCInfo>() : TOCInfo();
    // The model numbers the entry itself, whatever the caller put there: m_visible relies on index
    // being the place in m_entries.
    info.index = m_entries->size();
    m_entries->append(info);
    if (isVisible(info.index))
        m_visible->append(info.index);
}

bool TOCModel::toggleFolding(int index)
{
    if (index < 0 || index >= m_entries->size() || m_entries->at(index).childCount <= 0)
        return false;
    // The rows change in number: the views start again from the new list.
    beginResetModel();
    TOCInfo &e = (*m_entries)[index];
    e.unfolded = !e.unfolded;
    m_visible->clear();
    // A folded entry hides the deeper ones after it, up to the next entry of its own level or
    // less. With levels 1, 2, 3, 1 and only entry 0 unfolded, the rows are entries 0, 1 and 3.
    // Flags inside a hidden part are kept, so it comes back folded as it was.
    bool limited = false;
    int limit = 0;
    for (const TOCInfo &entry : qAsConst(*m_entries)) {
        if (limited && entry.level > limit)
            continue;
        m_visible->append(entry.index);
        limited = !entry.unfolded;
        limit = entry.level;
    }
    endResetModel();
    return true;
}

QModelIndex TOCModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid())
        return QModelIndex();
    return createIndex(row, column);
}

int TOCModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_visible->size();
}

QVariant TOCModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.model() != this || index.row() >= m_visible->size())
        return QVariant();
    return QVariant::fromValue(m_entries->at(m_visible->at(index.row())));
}

bool TOCModel::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}
