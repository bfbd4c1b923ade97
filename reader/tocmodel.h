#ifndef TOCMODEL_H
#define TOCMODEL_H

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringListModel>

// One entry of a book's contents.
struct TOCInfo
{
    QString title;
    QString location;      // the view's location string of the entry
    int page = 0;          // 1-based page
    int level = 0;         // 1 directly under the root, one more per level
    int index = 0;         // place in the model's entry list
    int childCount = 0;    // sub-entries; 0: nothing to fold
    bool unfolded = false; // the sub-entries are listed
};
Q_DECLARE_METATYPE(TOCInfo)

// The contents as a foldable list. Entries arrive depth first, each before
// its sub-entries, all folded; the rows are the entries whose ancestors are
// all unfolded.
class TOCModel : public QStringListModel
{
    Q_OBJECT

public:
    explicit TOCModel(QObject *parent = nullptr);
    ~TOCModel() override;

    // Appends the TOCInfo in value (a default one when it holds none).
    void append(const QVariant &value);
    // Shows or hides the sub-entries of entry index; false when the entry
    // does not exist or has none.
    bool toggleFolding(int index);

    int entryCount() const { return m_entries->size(); }
    TOCInfo entry(int index) const { return m_entries->value(index); }

    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    static int tocInfoType();

private:
    bool isVisible(int index) const;

    QList<TOCInfo> *m_entries;
    QList<int> *m_visible;
};

#endif
