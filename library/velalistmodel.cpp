#include "library/velalistmodel.h"
#include "device/velafilescan.h"

#include <QFileInfo>

VelaListModel::VelaListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_books(new QList<BookInfo>)
{
}

int VelaListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_visible.size();
}

QVariant VelaListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QVariant::fromValue(m_books->at(m_visible.at(index.row())));
    return QVariant();
}

void VelaListModel::load(const QStringList &folders)
{
    QList<BookInfo> books;
    const QStringList files = velaFindFiles(folders, {"*.epub", "*.pdf", "*.fb2", "*.txt", "*.htm", "*.html",
                                                      "*.doc", "*.xls", "*.ppt"});
    for (const QString &file : files) {
        const QFileInfo fi(file);
        BookInfo info;
        info.title = fi.fileName();
        info.filePath = fi.absoluteFilePath();
        books << info;
    }
    beginResetModel();
    m_books.reset(new QList<BookInfo>(books));
    rebuild();
    endResetModel();
    emit loadFinished();
}

void VelaListModel::setFilter(int mode)
{
    beginResetModel();
    m_filter = mode;
    rebuild();
    endResetModel();
}

void VelaListModel::rebuild()
{
    m_visible.clear();
    for (int i = 0; i < m_books->size(); ++i) {
        const BookInfo &b = m_books->at(i);
        if (m_filter != 0 || b.markCount + b.noteCount + b.hiliCount > 0)
            m_visible << i;
    }
}

const BookInfo *VelaListModel::findBook(const QString &path) const
{
    for (const BookInfo &b : qAsConst(*m_books)) {
        if (b.filePath.compare(path, Qt::CaseInsensitive) == 0)
            return &b;
    }
    return nullptr;
}

void VelaListModel::updateInfo(const BookInfo &info)
{
    for (int i = 0; i < m_books->size(); ++i) {
        if ((*m_books)[i].filePath.compare(info.filePath, Qt::CaseInsensitive) == 0) {
            (*m_books)[i] = info;
            const int row = m_visible.indexOf(i);
            if (row >= 0)
                emit dataChanged(index(row), index(row));
            return;
        }
    }
}

void VelaListModel::syncData()
{
    if (auto *other = qobject_cast<VelaListModel *>(sender()))
        loadFrom(other);
}

void VelaListModel::loadFrom(const VelaListModel *other)
{
    if (!other)
        return;
    beginResetModel();
    m_books = other->m_books;
    rebuild();
    endResetModel();
    emit loadFinished();
}
