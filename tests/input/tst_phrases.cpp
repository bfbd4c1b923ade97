// Follow-on phrases of the handwriting engine: the phrase database read
// only, the most used phrases first, and the database the build makes.
#include "device/vela.h"
#include "input/hwr/velahandwritingengine.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Runs lookupPhrases() against no database, a small one made here and the one the build produces.
// The engine is not handed a file: useDatabase() registers the connection under a fixed name, and
// the engine made afterwards reads through it. Qt Test runs the slots in declaration order, so in
// a full run the missing-file test comes before that connection exists. A result of 0 goes with
// phrases found, 1 with an empty list.
class TestPhrases : public QObject
{
    Q_OBJECT

private slots:
    void missingDatabaseCreatesNothing();
    void lookup_data();
    void lookup();
    void builtDatabase();

private:
    static void useDatabase(const QString &file);
    QTemporaryDir dir;
};

// The engine's connection, pointed at file.
void TestPhrases::useDatabase(const QString &file)
{
    const QString name = QStringLiteral("penlore");
    // lookup() comes here once per data row, so the name may still be registered from the row
    // before.
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    // The option has to be set before open(). Opened read only, SQLite reports a missing file as
    // an error instead of creating an empty database.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QVERIFY(db.open());
}

void TestPhrases::missingDatabaseCreatesNothing()
{
    const QString file = Vela::resPath() + QStringLiteral("/penlore.db");
    QVERIFY(!QFileInfo::exists(file));
    VelaHandWritingEngine engine;
    // The leftover entry shows that a failed lookup still empties the caller's list.
    QVector<QString> words{QStringLiteral("stale")};
    // A message handler is a plain function pointer, so the lambda cannot capture; it can reach
    // this list because the list is static.
    static QStringList logged;
    logged.clear();
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        logged.append(m);
    });
    const int result = engine.lookupPhrases(QString::fromUtf8("你"), words);
    // Put back before the checks, since a failing check leaves the function at once.
    qInstallMessageHandler(previous);
    QCOMPARE(result, 1);
    QVERIFY2(logged.isEmpty(), qPrintable(logged.join(QLatin1Char('\n'))));
    QVERIFY(words.isEmpty());
    QVERIFY(!QFileInfo::exists(file));
}

void TestPhrases::lookup_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("phrases");
    // The phrase number is also its use count, so the ten most used run from p11 down to p2, and
    // p1 and p0 fall outside the limit.
    QStringList top;
    for (int i = 11; i >= 2; --i)
        top.append(QStringLiteral("p%1").arg(i));
    QTest::newRow("twelve rows, the ten most used") << QString::fromUtf8("国") << 0 << top;
    QTest::newRow("one row") << QString::fromUtf8("中") << 0 << QStringList{QString::fromUtf8("国")};
    QTest::newRow("no rows") << QString::fromUtf8("好") << 1 << QStringList();
    QTest::newRow("empty prefix") << QString() << 1 << QStringList();
    // Pasted into the statement's text, this prefix could close the quoted value and match other
    // rows; an empty result shows it was compared as plain text.
    QTest::newRow("quote in the prefix stays a value") << QStringLiteral("' OR 1=1 --") << 1 << QStringList();
}

void TestPhrases::lookup()
{
    QFETCH(QString, prefix);
    QFETCH(int, result);
    QFETCH(QStringList, phrases);

    const QString file = dir.filePath(QStringLiteral("phrases.db"));
    // The directory belongs to the test object, so the first row makes the file and the later rows
    // reuse it.
    if (!QFileInfo::exists(file)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE cn_phrases (prefix TEXT, phrase TEXT, use_count INTEGER)")));
        const auto add = [&q](const QString &p, const QString &f, int c) {
            q.prepare(QStringLiteral("INSERT INTO cn_phrases VALUES (?, ?, ?)"));
            q.addBindValue(p);
            q.addBindValue(f);
            q.addBindValue(c);
            return q.exec();
        };
        // Inserted out of order, so that rows returned in insertion order would not pass for rows
        // sorted by use count.
        for (int i : {3, 0, 11, 5, 1, 7, 9, 2, 10, 4, 8, 6})
            QVERIFY(add(QString::fromUtf8("国"), QStringLiteral("p%1").arg(i), i));
        QVERIFY(add(QString::fromUtf8("中"), QString::fromUtf8("国"), 5));
        db.close();
        // Drops this handle to the connection first, because Qt warns when a connection is removed
        // while a QSqlDatabase still refers to it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("make"));
    }
    useDatabase(file);
    VelaHandWritingEngine engine;
    QVector<QString> words;
    QCOMPARE(engine.lookupPhrases(prefix, words), result);
    QCOMPARE(QStringList(words.toList()), phrases);
}

// The database the build puts beside the program.
void TestPhrases::builtDatabase()
{
    const QString file = QStringLiteral(VELA_BIN_DIR "/res/penlore.db");
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    useDatabase(file);
    VelaHandWritingEngine engine;
    QVector<QString> words;
    for (const char *c : {"你", "中", "國", "我"}) {
        QCOMPARE(engine.lookupPhrases(QString::fromUtf8(c), words), 0);
        // The same list serves every round, so a size of 10 also shows that each lookup replaces
        // the earlier phrases instead of adding to them.
        QCOMPARE(words.size(), 10);
    }
    QCOMPARE(engine.lookupPhrases(QString::fromUtf8("中"), words), 0);
    QVERIFY(words.contains(QString::fromUtf8("国")));
    // A prefix of two characters must find phrases as well.
    QCOMPARE(engine.lookupPhrases(QString::fromUtf8("中國"), words), 0);
}

QTEST_MAIN(TestPhrases)
#include "tst_phrases.moc"
