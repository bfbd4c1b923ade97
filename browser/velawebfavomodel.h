#ifndef VELAWEBFAVOMODEL_H
#define VELAWEBFAVOMODEL_H

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringListModel>

// One web favourite. The tick lives in memory only.
struct VelaWebFavoInfo
{
    QString label;
    QString url;
    bool checked = false;
    int id = 0;
};
Q_DECLARE_METATYPE(VelaWebFavoInfo)

// The web favourites as stored in "webfavo.sqlite" in the data folder, one
// record per row (the display data is the row's VelaWebFavoInfo). One
// instance per process; reload it with getModel(). The database is reached
// through a connection of its own, so a default connection opened by
// another part of the program is never touched.
class VelaWebFavoModel : public QStringListModel
{
    Q_OBJECT

public:
    explicit VelaWebFavoModel(QObject *parent = nullptr);
    ~VelaWebFavoModel() override;

    // The one instance, made on first use; null once the process has
    // destroyed it at exit.
    static VelaWebFavoModel *instance();
    // Reloads the one instance from the database and returns it.
    static VelaWebFavoModel *getModel();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    int count() const;
    VelaWebFavoInfo infoAt(int row) const;
    void setInfo(int row, const VelaWebFavoInfo &info);
    void appendInfo(const VelaWebFavoInfo &info);
    void clearList();
    void clear();

    // Removes the ticked favourites from the database; the records stay
    // until the next load.
    void deleteChecked();
    // Removes every favourite from the database.
    void deleteAll();

    // Stores one favourite in the database at dbPath (the table is made on
    // first use). label and url are stored as given; an empty label is
    // stored as "Favorite". False when the database could not be opened or
    // the row was not written.
    static bool addFavorite(const QString &dbPath, const QString &label, const QString &url);
    // The URL line's text without the progress suffix it shows while a page
    // loads (" (45%)").
    // Whether an address names a page: a network address with its host, or
    // another scheme's address with its path. "http://" before the first
    // load names none.
    static bool isPageAddress(const QString &address);
    static QString stripProgress(const QString &text);
    // Name of the database connection the favourites use.
    static QString connectionName();

    // Records added by the last load.
    static int webFavoCount;
    // The database file of the model.
    static QString webFavoDbPath;

private:
    QList<VelaWebFavoInfo> *m_list;
};

#endif
