/*
 * Keeps search hits in one flat list and offers them to views through Qt's model interface. A hit
 * travels as a SearchInfo inside a QVariant: setData() unpacks and inserts it, data() packs it
 * again. index() does not compare the row with the count, which lets an append name the row past
 * the end.
 */
#include "reader/searchmodel.h"

int SearchModel::searchInfoType()
{
    static const int id = qRegisterMetaType<SearchInfo>("SearchInfo");
    return id;
}

SearchModel::SearchModel(QObject *parent)
    : QStringListModel(parent)
    , m_hits(new QList<SearchInfo>)
{
    searchInfoType();
}

SearchModel::~SearchModel()
{
    delete m_hits;
}

QModelIndex SearchModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid())
        return QModelIndex();
    return createIndex(row, column);
}

int SearchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_hits->size();
}

QVariant SearchModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.model() != this || index.row() < 0
        || index.column() < 0 || index.row() >= m_hits->size())
        return QVariant();
    return QVariant::fromValue(m_hits->at(index.row()));
}

bool SearchModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0)
        return false;
    // A value of another type still adds a row, holding a default SearchInfo.
    const SearchInfo info = value.userType() == searchInfoType() ? value.value<SearchInfo>() : SearchInfo();
    // With 3 hits, rows 3 and 9 both append at 3, while row 1 moves the old hits 1 and 2 down one
    // place.
    const int row = qMin(index.row(), m_hits->size());
    beginInsertRows(QModelIndex(), row, row);
    m_hits->insert(row, info);
    endInsertRows();
    const QModelIndex changed = createIndex(row, 0);
    emit dataChanged(changed, changed);
    return true;
}
