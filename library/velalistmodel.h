#ifndef VELALISTMODEL_H
#define VELALISTMODEL_H

#include "library/bookinfo.h"

#include <QAbstractListModel>
#include <QList>
#include <QSharedPointer>

// The list of books of the internal storage and the memory card.
class VelaListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit VelaListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Rescans the given folders (blocking); emits loadFinished().
    void load(const QStringList &folders);
    void setFilter(int mode);
    const BookInfo *findBook(const QString &path) const;

signals:
    void loadFinished();

public slots:
    void updateInfo(const BookInfo &info);
    void syncData();
    void loadFrom(const VelaListModel *other);

private:
    void rebuild();

    QSharedPointer<QList<BookInfo>> m_books;
    QList<int> m_visible;
    int m_filter = 1;
};

#endif
