#ifndef SEARCHMODEL_H
#define SEARCHMODEL_H

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringListModel>

// One hit of the reading screen's text search.
struct SearchInfo
{
    int page = 0;        // 0-based page of the hit
    QString location;    // the view's location string of the hit
    QString text;        // excerpt as rich text, the hit framed in markup
};
Q_DECLARE_METATYPE(SearchInfo)

// The hits of one search, in the order they were found. The model only
// grows: a hit is appended (or inserted) through setData in the edit role.
class SearchModel : public QStringListModel
{
    Q_OBJECT

public:
    explicit SearchModel(QObject *parent = nullptr);
    ~SearchModel() override;

    // Any row and column, also the one past the end that appending uses.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The row's SearchInfo in the display role; nothing outside the rows.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Inserts the SearchInfo in value before index's row (at the end when
    // the row is at or past the count); never replaces a hit.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    static int searchInfoType();

private:
    QList<SearchInfo> *m_hits;
};

#endif
