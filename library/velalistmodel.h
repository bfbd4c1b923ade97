#ifndef VELALISTMODEL_H
#define VELALISTMODEL_H

#include "library/bookinfo.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

// The library: every book of the books folder and the memory card, each
// with the record of its info file, shown through a filter, a title search
// and a sort order. Other instances copy a scanning one with loadFrom.
class VelaListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // Sort codes shared with the sort pop-up and the list tool bar.
    enum SortType { ByDownload = 0, ByTitle = 1, ByAuthor = 2, ByPublish = 3, ByTitleDescending = 4 };

    explicit VelaListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A value that holds no BookInfo is refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void setFilter(int mode);
    int filterMode() const { return m_filter; }
    void sortBy(int sortType);
    int sortType() const { return m_sort; }
    void search(const QString &text);
    // The record held for the path (case is ignored), valid until the
    // model's books change; null when the book is not in the library.
    BookInfo *findBook(const QString &path);
    int bookCount() const { return m_books.size(); }

    // Orders two strings by the Chinese pinyin collation (the locale's
    // order when that collation is not available).
    static int compareTitles(const QString &a, const QString &b);

signals:
    void loadFinished();
    void finishUpdateInfo();

public slots:
    void load(QString path);
    void loadMultiPaths(QList<QString> vPaths, QList<QString> vMmcPaths);
    void loadBooks();
    void loadInfo(QString path);
    void updateInfo(BookInfo info, bool create);
    void updateInfo(BookInfo info);
    void loadFrom(const VelaListModel *other);
    void syncData();

private:
    void clearBooks();
    void loadPath(const QString &folder);
    void sortShown();

    int m_filter = 2;
    int m_sort = ByTitle;
    QList<BookInfo> m_books;
    QHash<QString, int> m_index;
    QList<int> m_shown;
};

#endif
