/*
 * Keeps the web favourites in memory as one list of records and stores them in an SQLite table.
 * getModel() empties the list and fills it from the table; the delete methods and addFavorite()
 * change only the table, so a new getModel() call is needed before the list shows their effect.
 * All of them use one named connection, opened at the start of each operation and closed at its
 * end. The model is a single shared object, made on demand and destroyed with the application
 * object.
 */
#include "browser/velawebfavomodel.h"
#include "device/vela.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>
#include <QUrl>
#include <QSqlDatabase>
#include <QSqlQuery>

int VelaWebFavoModel::webFavoCount = 0;
QString VelaWebFavoModel::webFavoDbPath;

namespace {

// SQLite gives id its number when an insert leaves it out, as addFavorite() does.
const char CreateTable[] = "create table webfavo(id INTEGER PRIMARY KEY, label varchar, url varchar)";

QAtomicPointer<VelaWebFavoModel> theInstance;
// Set once the instance is destroyed at exit; without it a late instance() call would make a new
// model that nothing deletes.
bool instanceGone = false;

void deleteInstance()
{
    delete theInstance.fetchAndStoreOrdered(nullptr);
    instanceGone = true;
}

// Opens the favourites' own connection on path. Other parts of the program
// keep their connections, the default one included.
QSqlDatabase openFavoDb(const QString &path)
{
    const QString name = VelaWebFavoModel::connectionName();
    // Passing false fetches the known connection without opening it, since the path has yet to be
    // set.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                    : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // A new database name takes effect only on opening, so a connection still open on another path
    // is closed first.
    if (db.isOpen())
        db.close();
    db.setDatabaseName(path);
    if (!db.open())
        qDebug() << "VelaWebFavoModel: cannot open" << path;
    // The handle is returned even when opening failed; callers test isOpen().
    return db;
}

// Run before each load and insert. On an existing table the statement fails and changes nothing,
// so its result is not looked at.
void createTable(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.exec(QLatin1String(CreateTable));
}

} // namespace

VelaWebFavoModel::VelaWebFavoModel(QObject *parent)
    : QStringListModel(parent)
    , m_list(new QList<VelaWebFavoInfo>)
{
    qRegisterMetaType<VelaWebFavoInfo>("VelaWebFavoInfo");
    // The count and the path are static: constructing any further model sets both again.
    webFavoCount = 0;
    webFavoDbPath = Vela::dataPath() + QStringLiteral("/webfavo.sqlite");
}

VelaWebFavoModel::~VelaWebFavoModel()
{
    delete m_list;
}

QString VelaWebFavoModel::connectionName()
{
    return QStringLiteral("velawebfavo");
}

VelaWebFavoModel *VelaWebFavoModel::instance()
{
    if (instanceGone)
        return nullptr;
    VelaWebFavoModel *model = theInstance.loadAcquire();
    if (model)
        return model;
    auto *made = new VelaWebFavoModel(nullptr);
    // If another thread has stored its instance in the meantime, that one wins and the one made
    // here is dropped.
    if (!theInstance.testAndSetOrdered(nullptr, made)) {
        delete made;
        return theInstance.loadAcquire();
    }
    // Registered only by the call that stored the instance, so the cleanup is added once.
    qAddPostRoutine(deleteInstance);
    return made;
}

VelaWebFavoModel *VelaWebFavoModel::getModel()
{
    VelaWebFavoModel *model = instance();
    if (!model)
        return nullptr;
    // Emptied before the database is opened: when opening or reading fails, the caller gets an
    // empty model, not the old rows.
    model->clearList();
    webFavoCount = 0;
    {
        QSqlDatabase db = openFavoDb(webFavoDbPath);
        if (db.isOpen()) {
            createTable(db);
            QSqlQuery query(db);
            // The rows are read once from first to last, so the driver need not keep them for
            // going back.
            query.setForwardOnly(true);
            if (query.exec(QStringLiteral("select * from webfavo order by id"))) {
                while (query.next()) {
                    VelaWebFavoInfo info;
                    // Columns are read by position and follow the order in CreateTable: id, label,
                    // url. A change there must be made here too.
                    info.id = query.value(0).toInt();
                    info.label = query.value(1).toString();
                    info.url = query.value(2).toString();
                    info.checked = false;
                    qDebug() << "  ******getModel*********  " << webFavoCount << info.label << info.url;
                    ++webFavoCount;
                    model->appendInfo(info);
                }
            }
        }
        db.close();
    }
    return model;
}

int VelaWebFavoModel::rowCount(const QModelIndex &) const
{
    return m_list->size();
}

int VelaWebFavoModel::count() const
{
    return m_list->size();
}

QVariant VelaWebFavoModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_list->size())
        return QVariant();
    // The whole record is handed out as the display data; the list's delegate unpacks it.
    if (role == Qt::DisplayRole)
        return QVariant::fromValue(m_list->at(index.row()));
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

bool VelaWebFavoModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() < 0 || index.row() >= m_list->size())
        return false;
    (*m_list)[index.row()] = value.value<VelaWebFavoInfo>();
    // Unlike setInfo(), this tells attached views that the row changed.
    emit dataChanged(index, index);
    return true;
}

VelaWebFavoInfo VelaWebFavoModel::infoAt(int row) const
{
    // A row out of range gives an empty record.
    return m_list->value(row);
}

// A row out of range is ignored. No signal is sent, so the caller has to see to the redrawing.
void VelaWebFavoModel::setInfo(int row, const VelaWebFavoInfo &info)
{
    if (row >= 0 && row < m_list->size())
        (*m_list)[row] = info;
}

void VelaWebFavoModel::appendInfo(const VelaWebFavoInfo &info)
{
    m_list->append(info);
}

void VelaWebFavoModel::clearList()
{
    m_list->clear();
}

void VelaWebFavoModel::clear()
{
    webFavoCount = 0;
    m_list->clear();
}

// Deletes by the record's id, not by its row, so gaps in the ids do not matter: with ids 1, 4, 9
// and the second row ticked, id 4 goes.
void VelaWebFavoModel::deleteChecked()
{
    {
        QSqlDatabase db = openFavoDb(webFavoDbPath);
        if (db.isOpen()) {
            const int n = rowCount();
            for (int i = 0; i < n; ++i) {
                if (!m_list->at(i).checked)
                    continue;
                QSqlQuery query(db);
                query.prepare(QStringLiteral("delete from webfavo where id = (?)"));
                query.addBindValue(m_list->at(i).id);
                query.exec();
            }
        }
        db.close();
    }
}

void VelaWebFavoModel::deleteAll()
{
    QSqlDatabase db = openFavoDb(webFavoDbPath);
    if (db.isOpen()) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("delete from webfavo"));
        query.exec();
    }
    db.close();
}

bool VelaWebFavoModel::addFavorite(const QString &dbPath, const QString &label, const QString &url)
{
    bool stored = false;
    {
        QSqlDatabase db = openFavoDb(dbPath);
        if (db.isOpen()) {
            createTable(db);
            QSqlQuery query(db);
            stored = query.prepare(QStringLiteral("insert into webfavo (label, url) values (?, ?)"));
            if (stored) {
                // Label and address are bound as values, so a quote in a page's label cannot end
                // the statement.
                query.addBindValue(label.isEmpty() ? QStringLiteral("Favorite") : label);
                query.addBindValue(url);
                stored = query.exec();
            }
        }
        db.close();
    }
    return stored;
}

// "about:blank" and a text without a scheme name no page. QUrl puts the scheme in lower case, so
// these comparisons also hold for an address typed in capitals.
bool VelaWebFavoModel::isPageAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.scheme() == QLatin1String("about"))
        return false;
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    return !url.path().isEmpty();
}

QString VelaWebFavoModel::stripProgress(const QString &text)
{
    // Tied to the end of the text: "News (45%)" becomes "News", while "(45%)" further forward
    // stays. It matches the form VelaWebView::adjustTitle() writes.
    static const QRegularExpression suffix(QStringLiteral(" \\([0-9]+%\\)\\z"));
    QString result = text;
    return result.remove(suffix);
}
