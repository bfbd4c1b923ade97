#include "input/hwr/velahandwritingengine.h"

#include "device/vela.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

VelaHandWritingEngine::VelaHandWritingEngine()
    : QWidget(nullptr)
{
    clearStrokes();
}

void VelaHandWritingEngine::clearStrokes()
{
    m_strokeCount = 0;
    m_writeIndex = 1;
}

void VelaHandWritingEngine::HWRRefresh()
{
    emit sendHWRRefresh();
}

int VelaHandWritingEngine::lookupPhrases(const QString &prefix, QVector<QString> &words)
{
    const QString name = QStringLiteral("penlore");
    QSqlDatabase db;
    if (QSqlDatabase::contains(name)) {
        db = QSqlDatabase::database(name);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Vela::resPath() + QLatin1String("/penlore.db"));
        // The database comes with the device: never create or change it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }
    words.clear();
    if (!db.isOpen())
        return 1;   // no database file: nothing to look up, nothing logged
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "SELECT phrase FROM cn_phrases WHERE prefix = :prefix ORDER BY use_count DESC LIMIT 10")))
        return 1;
    q.bindValue(QStringLiteral(":prefix"), prefix);
    if (q.exec()) {
        while (q.next())
            words.append(q.value(0).toString());
    }
    return words.isEmpty() ? 1 : 0;
}
