// The web favourites: their store, the paged list with its rows and the
// favourites screen.
#include "browser/qcommonwebview.h"
#include "browser/velawebfavo.h"
#include "browser/velawebfavolist.h"
#include "browser/velawebfavomodel.h"
#include "device/vela.h"
#include "browser/velawebview.h"
#include "pagedlistwalk.h"
#include "showcatcher.h"
#include "testroot.h"
#include "ui_velawebview.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/velaform.h"
#include "widgets/velaformmanager.h"
#include "widgets/velalistview.h"
#include "widgets/velapageslider.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QtTest>

namespace {

// A form stack for the screen: pushes, pops and deletes like the main window.
class StackStub : public VelaFormManager
{
public:
    // The menu widget is a child of the stack, so Qt frees it with the stack. The 600 x 800 size
    // leaves room for a form of 600 x 760 placed 40 pixels down, the geometry pushForm() gives.
    StackStub() : m_menu(new QWidget(this)) { resize(600, 800); }
    // The forms go while m_stack still exists. Left to QWidget's destructor, they would be deleted
    // as plain children after this class's members are gone, still holding a pointer to this
    // manager.
    ~StackStub() override { clearForms(); }

    QWidget *menuBar() override { return m_menu; }
    VelaTitleBar *titleBar() override { return nullptr; }
    // Takes the form over: it becomes a child of the stack and is deleted by popForm(). The
    // manager is set first, so the form has it before it is shown or activated. setParent() hides
    // a widget, hence the show() after it.
    void pushForm(VelaForm *form) override
    {
        m_stack << form;
        form->setFormManager(this);
        form->setParent(this);
        form->setGeometry(0, 40, 600, 760);
        form->show();
        form->activateForm();
    }
    // Deletes the form at once, not through the event loop, so a form that closes itself must not
    // call this from inside its own event handling. The entry leaves the list before the delete. A
    // form that is not on the stack is ignored and not counted in pops.
    void popForm(VelaForm *form) override
    {
        // A null form stands for the one on top; on an empty stack it stays null and the call ends
        // below.
        if (!form && !m_stack.isEmpty())
            form = m_stack.last();
        if (!form || !m_stack.contains(form))
            return;
        m_stack.removeAll(form);
        form->setFormManager(nullptr);
        ++pops;
        delete form;
    }
    void clearForms() override
    {
        while (!m_stack.isEmpty())
            popForm(m_stack.last());
    }
    // Counts the forms still alive: an entry whose form was deleted some other way has turned null
    // and is left out.
    int depth() const
    {
        int n = 0;
        for (const auto &f : m_stack)
            n += f ? 1 : 0;
        return n;
    }
    void updateTitleIcon(const QString &) override {}
    void updateTitle(const QString &) override {}
    void openUrl(const QString &, const QString &) override {}
    void home() override {}

    // Counts the forms really removed, so a test can tell a close through the manager from a bare
    // delete.
    int pops = 0;

private:
    QWidget *m_menu;
    // Guarded pointers, the last one on top. A form deleted elsewhere reads as null here and does
    // not dangle.
    QList<QPointer<VelaForm>> m_stack;
};

// The rows of the favourites table, read back by SQLite's own shell.
QStringList sqliteRows(const QString &db, const QString &sql)
{
    // A separate process reads the file, so what it sees has really been written and does not come
    // from the model's memory. The sqlite3 program must be on the path. On a failure the error
    // text comes back as a single row, so the caller's comparison fails and prints the reason.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-separator"), QStringLiteral("|"), db, sql});
    if (!p.waitForFinished(VelaTestTime::scaled(30000)) || p.exitCode() != 0)
        return {QStringLiteral("<sqlite3 failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()))};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The labels in row order as the loaded model holds them. The database is not read, so call
// getModel() first to see a change made on disk.
QStringList labels(VelaWebFavoModel *m)
{
    QStringList out;
    for (int i = 0; i < m->count(); ++i)
        out << m->infoAt(i).label;
    return out;
}

} // namespace

// Each test function and each data row starts with an empty folder and a new database path from
// init(). The model instance and its static path and count live on for the whole process, so a
// test that needs fresh records calls getModel() or opens a list or screen after storing them.
class TestBrowserFavo : public QObject
{
    Q_OBJECT

public:
    TestBrowserFavo();

private slots:
    void initTestCase();
    void init();

    void firstUseCreatesTable();
    void storedAsTyped_data();
    void storedAsTyped();
    void twoAddsTwoIds();
    void progressSuffix_data();
    void progressSuffix();
    void modelData_data();
    void modelData();
    void deleteTicked();
    void defaultConnectionUntouched();
    void unopenableDatabase();

    void paging_data();
    void paging();
    void reloadShowsFirstPage();
    void everyPage_data();
    void everyPage();
    void plainTextRows();
    void rowPresses();

    void selectLabels_data();
    void selectLabels();
    void screenDelete();
    void screenLayout();
    void screenChoosesAndBack();

    void addFromBrowser_data();
    void addFromBrowser();
    void addWithoutAddress_data();
    void addWithoutAddress();
    void browserOpensFavourite_data();
    void browserOpensFavourite();

private:
    void store(const QStringList &labels);
    VelaWebFavoList *shownList(int height);

    // One device tree for the whole run, unlike m_dir, which is replaced before each test.
    TestRoot m_root;
    QScopedPointer<QTemporaryDir> m_dir;
    // The path of the current test's database. The file itself does not exist until something is
    // stored or the model is loaded.
    QString m_db;
};

TestBrowserFavo::TestBrowserFavo()
{
    // The device's folders are looked up once per process: made first.
    QDir().mkpath(m_root.host(QStringLiteral("/etc")));
    QDir().mkpath(m_root.host(QStringLiteral("/mnt/mmc")));
    QDir().mkpath(m_root.host(QStringLiteral("/home/data")));
    QDir().mkpath(m_root.host(QStringLiteral("/home/settings")));
}

void TestBrowserFavo::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
}

void TestBrowserFavo::init()
{
    // Replacing the old QTemporaryDir deletes its folder, and with it the database of the test
    // before.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_db = m_dir->filePath(QStringLiteral("webfavo.sqlite"));
    // The instance has to exist before the path is set: constructing a model points webFavoDbPath
    // at the data folder's file, so the other order would lose the test's path on the first run.
    QVERIFY(VelaWebFavoModel::instance());
    VelaWebFavoModel::webFavoDbPath = m_db;
}

void TestBrowserFavo::store(const QStringList &names)
{
    for (const QString &n : names)
        QVERIFY(VelaWebFavoModel::addFavorite(m_db, n, QStringLiteral("http://127.0.0.1/%1.html").arg(n)));
}

void TestBrowserFavo::firstUseCreatesTable()
{
    QVERIFY(!QFile::exists(m_db));
    // Loading is enough to create the file and its table; nothing has been added yet.
    VelaWebFavoModel *model = VelaWebFavoModel::getModel();
    QCOMPARE(model, VelaWebFavoModel::instance());
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(VelaWebFavoModel::webFavoCount, 0);
    QVERIFY(QFile::exists(m_db));
    // The statement is compared as text, so even a changed blank or column type in the table's
    // definition fails here.
    QCOMPARE(sqliteRows(m_db, QStringLiteral(".schema")),
             QStringList{QStringLiteral("CREATE TABLE webfavo(id INTEGER PRIMARY KEY, label varchar, url varchar);")});

    // A new model names the data folder's file.
    VelaWebFavoModel other;
    // The path is static, so constructing this second model moved it for the shared instance too.
    // The next init() sets it back.
    QCOMPARE(VelaWebFavoModel::webFavoDbPath, Vela::dataPath() + QStringLiteral("/webfavo.sqlite"));
}

void TestBrowserFavo::storedAsTyped_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("stored");

    QTest::newRow("title") << "News" << "http://127.0.0.1/a.html" << "News";
    // An empty title is replaced by a fixed label, so the row has something to show.
    QTest::newRow("no title") << "" << "http://127.0.0.1/b.html" << "Favorite";
    QTest::newRow("quotes") << "It's \"quoted\"" << "http://127.0.0.1/q?a='1'" << "It's \"quoted\"";
    // Both texts would end the statement and drop or empty the table if they were pasted into the
    // SQL. They must come back as plain data.
    QTest::newRow("sql text") << "x'); drop table webfavo; --" << "http://127.0.0.1/'; delete from webfavo"
                              << "x'); drop table webfavo; --";
    QTest::newRow("markup") << "<b>bold</b> &amp;" << "http://127.0.0.1/<i>" << "<b>bold</b> &amp;";
    QTest::newRow("local") << "Help" << "http://local/help.html" << "Help";
}

void TestBrowserFavo::storedAsTyped()
{
    QFETCH(QString, label);
    QFETCH(QString, url);
    QFETCH(QString, stored);

    QVERIFY(VelaWebFavoModel::addFavorite(m_db, label, url));
    // The second row shows that the table survived the first one: had the label or address run as
    // SQL, the count or the ids checked below would differ.
    QVERIFY(VelaWebFavoModel::addFavorite(m_db, QStringLiteral("after"), QStringLiteral("http://127.0.0.1/")));
    VelaWebFavoModel *model = VelaWebFavoModel::getModel();
    QCOMPARE(model->count(), 2);
    QCOMPARE(model->infoAt(0).label, stored);
    QCOMPARE(model->infoAt(0).url, url);
    QVERIFY(!model->infoAt(0).checked);
    // SQLite's own shell sees the Part's table with the same rows.
    const QStringList rows = sqliteRows(m_db, QStringLiteral("select id, label, url from webfavo order by id"));
    QCOMPARE(rows.size(), 2);
    // Both values are filled in by one arg() call, so a percent sign with a digit inside the
    // stored label could not be taken for a place marker.
    QCOMPARE(rows.at(0), QStringLiteral("1|%1|%2").arg(stored, url));
    QCOMPARE(rows.at(1), QStringLiteral("2|after|http://127.0.0.1/"));
}

void TestBrowserFavo::twoAddsTwoIds()
{
    // The same label and address twice: nothing is merged, and the two rows differ by id alone.
    store({QStringLiteral("same"), QStringLiteral("same")});
    VelaWebFavoModel *model = VelaWebFavoModel::getModel();
    QCOMPARE(model->count(), 2);
    QCOMPARE(VelaWebFavoModel::webFavoCount, 2);
    QVERIFY(model->infoAt(0).id < model->infoAt(1).id);
    QCOMPARE(model->infoAt(0).url, model->infoAt(1).url);

    // A second load gives the same instance and records, all unticked.
    VelaWebFavoInfo ticked = model->infoAt(1);
    ticked.checked = true;
    model->setInfo(1, ticked);
    QCOMPARE(VelaWebFavoModel::getModel(), model);
    QCOMPARE(model->count(), 2);
    QVERIFY(!model->infoAt(1).checked);
}

void TestBrowserFavo::progressSuffix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");

    QTest::newRow("loading") << "http://127.0.0.1/a.html (45%)" << "http://127.0.0.1/a.html";
    QTest::newRow("one digit") << "http://x/ (5%)" << "http://x/";
    QTest::newRow("done") << "http://127.0.0.1/a.html" << "http://127.0.0.1/a.html";
    QTest::newRow("no blank") << "http://x/(45%)" << "http://x/(45%)";
    QTest::newRow("no digits") << "http://x/ (%)" << "http://x/ (%)";
    QTest::newRow("not at end") << "http://x/ (45%)/y" << "http://x/ (45%)/y";
    // A dollar sign in a regular expression also matches before a final newline. This row demands
    // the true end of the text, so nothing is cut.
    QTest::newRow("newline after") << "http://x/ (45%)\n" << "http://x/ (45%)\n";
    QTest::newRow("empty") << "" << "";
}

void TestBrowserFavo::progressSuffix()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QCOMPARE(VelaWebFavoModel::stripProgress(text), address);
}

void TestBrowserFavo::modelData_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("alignment") << 0 << int(Qt::TextAlignmentRole) << QVariant(130);
    QTest::newRow("decoration") << 0 << int(Qt::DecorationRole) << QVariant();
    QTest::newRow("edit") << 0 << int(Qt::EditRole) << QVariant();
    // The test stores two rows, 0 and 1, so row 2 is the first one that does not exist.
    QTest::newRow("past the end") << 2 << int(Qt::DisplayRole) << QVariant();
}

void TestBrowserFavo::modelData()
{
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(QVariant, expected);

    store({QStringLiteral("a"), QStringLiteral("b")});
    VelaWebFavoModel *model = VelaWebFavoModel::getModel();
    QCOMPARE(model->data(model->index(row, 0), role), expected);

    // The display role carries the whole record and not a string; a row's widget needs the address
    // and the tick as well as the label.
    const QVariant record = model->data(model->index(1, 0), Qt::DisplayRole);
    QCOMPARE(record.userType(), qMetaTypeId<VelaWebFavoInfo>());
    QCOMPARE(record.value<VelaWebFavoInfo>().label, QStringLiteral("b"));
    // The type must also be found by its name. QMetaType::type() gives 0 for a name that was not
    // registered.
    QCOMPARE(QMetaType::type("VelaWebFavoInfo"), qMetaTypeId<VelaWebFavoInfo>());
}

void TestBrowserFavo::deleteTicked()
{
    store({QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2")});
    VelaWebFavoModel *model = VelaWebFavoModel::getModel();
    // Rows 0 and 2 are ticked around an unticked one, so a delete that goes by shifting row
    // numbers would take the wrong record.
    for (int row : {0, 2}) {
        VelaWebFavoInfo info = model->infoAt(row);
        info.checked = true;
        model->setInfo(row, info);
    }
    // deleteChecked() changes the database but leaves the records in memory. Row numbers therefore
    // stay valid until getModel() loads again, and a caller that wants to show the result has to
    // reload.
    model->deleteChecked();
    QCOMPARE(model->count(), 3); // kept until the next load
    model = VelaWebFavoModel::getModel();
    QCOMPARE(labels(model), QStringList{QStringLiteral("r1")});
    QVERIFY(!model->infoAt(0).checked);

    model->deleteAll();
    QCOMPARE(VelaWebFavoModel::getModel()->count(), 0);
}

void TestBrowserFavo::defaultConnectionUntouched()
{
    const QString other = m_dir->filePath(QStringLiteral("other.sqlite"));
    {
        // The default connection belongs to another user here. The braces matter: QSqlDatabase and
        // QSqlQuery objects must be gone before removeDatabase() is called at the end, or Qt warns
        // that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(other);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table mine(x)")));
    }
    // Storing, loading and deleting in turn, with the default connection open all the while.
    store({QStringLiteral("a")});
    QCOMPARE(VelaWebFavoModel::getModel()->count(), 1);
    VelaWebFavoModel::instance()->deleteChecked();
    {
        // Still open, still on its own file and still able to write: the favourites went through a
        // connection of another name. The missing webfavo table shows that nothing was written to
        // the wrong file.
        QSqlDatabase db = QSqlDatabase::database();
        QVERIFY(db.isOpen());
        QCOMPARE(db.databaseName(), other);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("insert into mine values (1)")));
        QVERIFY(!db.tables().contains(QStringLiteral("webfavo")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

void TestBrowserFavo::unopenableDatabase()
{
    store({QStringLiteral("kept")});
    // SQLite creates a missing file but not missing folders, so this path cannot be opened at all.
    const QString missing = m_dir->filePath(QStringLiteral("no/such/folder/webfavo.sqlite"));
    QVERIFY(!VelaWebFavoModel::addFavorite(missing, QStringLiteral("x"), QStringLiteral("http://x/")));
    VelaWebFavoModel::webFavoDbPath = missing;
    QCOMPARE(VelaWebFavoModel::getModel()->count(), 0);
    QCOMPARE(VelaWebFavoModel::webFavoCount, 0);

    // A file that is not a database: nothing is stored, and it says so.
    const QString junk = m_dir->filePath(QStringLiteral("junk.sqlite"));
    // SQLite looks at a file's header with the first statement and not when opening it. Opening
    // this file may therefore succeed, and the failure has to be caught at the statements that
    // follow.
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    QVERIFY(!VelaWebFavoModel::addFavorite(junk, QStringLiteral("x"), QStringLiteral("http://x/")));
    QCOMPARE(f.size(), 4096);
    // Listed as empty and deleted from: the file stays as it was.
    VelaWebFavoModel::webFavoDbPath = junk;
    QCOMPARE(VelaWebFavoModel::getModel()->count(), 0);
    VelaWebFavoModel::instance()->deleteChecked();
    VelaWebFavoModel::instance()->deleteAll();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(4096, 'x'));
    f.close();

    // Back on the good file, the row stored at the start is still there: the failures did not
    // touch it, and the model recovers with the next load.
    VelaWebFavoModel::webFavoDbPath = m_db;
    QCOMPARE(labels(VelaWebFavoModel::getModel()), QStringList{QStringLiteral("kept")});
}

// The list has no parent, so the caller owns it. The height decides the rows per page: 656 gives
// 656 / 82 = 8. resetUi() is left to the caller, who can connect a spy before the first page
// report.
VelaWebFavoList *TestBrowserFavo::shownList(int height)
{
    auto *list = new VelaWebFavoList;
    list->resize(600, height);
    list->show();
    return list;
}

// A row is 82 pixels high. Seventeen rows at 8 per page make 3 pages, of 8, 8 and 1. A list of 40
// pixels is lower than one row and still gets one per page. A secondTop of -1 means that there is
// no second page.
void TestBrowserFavo::paging_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("secondTop");

    QTest::newRow("none") << 656 << 0 << 8 << 0 << -1;
    QTest::newRow("one page") << 656 << 8 << 8 << 1 << -1;
    QTest::newRow("nine") << 656 << 9 << 8 << 2 << 8;
    QTest::newRow("seventeen") << 656 << 17 << 8 << 3 << 8;
    QTest::newRow("tiny list") << 40 << 3 << 1 << 3 << 1;
}

void TestBrowserFavo::paging()
{
    QFETCH(int, height);
    QFETCH(int, rows);
    QFETCH(int, perPage);
    QFETCH(int, pages);
    QFETCH(int, secondTop);

    QStringList names;
    for (int i = 0; i < rows; ++i)
        names << QStringLiteral("f%1").arg(i);
    store(names);

    QScopedPointer<VelaWebFavoList> list(shownList(height));
    // The spy is in place before resetUi(), so it catches the first report too. The signal carries
    // the page, counted from 0, and the number of pages; an empty list reports 0 of 0.
    QSignalSpy pageSpy(list.data(), &VelaWebFavoList::setPage);
    list->resetUi();
    QTRY_COMPARE(list->rowsPerPage(), perPage);
    QCOMPARE(pageSpy.last(), (QVariantList{0, pages}));

    // Back from the first page: the same page is reported again.
    list->prePage();
    QCOMPARE(pageSpy.last(), (QVariantList{0, pages}));
    QCOMPARE(list->topRow(), 0);

    list->nextPage();
    if (secondTop < 0) {
        QCOMPARE(list->topRow(), 0);
        QCOMPARE(pageSpy.last(), (QVariantList{0, pages}));
        return;
    }
    QCOMPARE(list->topRow(), secondTop);
    QCOMPARE(pageSpy.last(), (QVariantList{1, pages}));
    QTRY_COMPARE(list->view()->indexAt(QPoint(5, 5)).row(), secondTop);

    // On to the last page, then past it: nothing moves.
    for (int i = 2; i < pages; ++i)
        list->nextPage();
    const int lastTop = list->topRow();
    list->nextPage();
    QCOMPARE(list->topRow(), lastTop);
    QCOMPARE(pageSpy.last(), (QVariantList{pages - 1, pages}));
}

// Every page at counts around the page boundaries, a tap on rows of each
// page and a resize on each.
void TestBrowserFavo::everyPage_data()
{
    QTest::addColumn<int>("rows");
    for (int rows : pagedListCounts(4))
        QTest::addRow("%d", rows) << rows;
}

void TestBrowserFavo::everyPage()
{
    QFETCH(int, rows);
    QStringList names;
    // The numbers are padded to two digits, as in "f07", and the tap check below turns such a name
    // back into its row.
    for (int i = 0; i < rows; ++i)
        names << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
    store(names);
    // 4 * 82 + 27 = 355 pixels: four whole rows and a rest too low for a fifth, so the page must
    // hold 4 and not round up.
    QScopedPointer<VelaWebFavoList> list(shownList(4 * 82 + 27));
    QSignalSpy pageSpy(list.data(), &VelaWebFavoList::setPage);
    QSignalSpy chosen(list.data(), &VelaWebFavoList::myfavoclick);
    list->resetUi();
    QVERIFY(QTest::qWaitForWindowExposed(list.data()));
    QCOMPARE(list->model()->rowCount(), rows);

    PagedListWalk w;
    w.follow(list.data(), &VelaWebFavoList::rowsPerPage);
    w.view = list->view();
    w.rows = rows;
    w.rowHeight = 82;
    w.labelFrom(&pageSpy);
    w.tapsTold(&chosen, [&](const QList<QVariant> &told) {
        return names.indexOf(told.at(0).toString().section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0));
    });
    w.walk(4);
}

void TestBrowserFavo::reloadShowsFirstPage()
{
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("f%1").arg(i);
    store(names);
    QScopedPointer<VelaWebFavoList> list(shownList(656));
    list->resetUi();
    list->nextPage();
    QCOMPARE(list->topRow(), 8);

    QSignalSpy pageSpy(list.data(), &VelaWebFavoList::setPage);
    // Row 9 is the last of ten. Nine rows remain after the delete, still two pages, so the second
    // page would still exist: the return to row 0 comes from the reload and not from a page that
    // has vanished.
    VelaWebFavoInfo info = list->model()->infoAt(9);
    info.checked = true;
    list->model()->setInfo(9, info);
    list->deleteFavorites(false);
    QCOMPARE(list->topRow(), 0);
    QCOMPARE(pageSpy.last(), (QVariantList{0, 2}));
    QCOMPARE(list->model()->count(), 9);
    QTRY_COMPARE(list->view()->indexAt(QPoint(5, 5)).row(), 0);
}

void TestBrowserFavo::plainTextRows()
{
    // A QLabel guesses the format by default and would draw this as bold text with a picture.
    // Titles come from web pages, so the row has to show them letter by letter.
    const QString label = QStringLiteral("<b>Bold</b> <img src=x>");
    VelaWebFavoItem item;
    VelaWebFavoInfo info;
    info.label = label;
    info.url = QStringLiteral("http://127.0.0.1/<i>x</i>");
    info.checked = true;
    item.setFavoInfo(info, QModelIndex());
    QCOMPARE(item.labelText(), label);
    QCOMPARE(item.urlText(), info.url);
    QCOMPARE(item.checkStyle(), QStringLiteral("border-image: url(:/QSetting/wifi/check);"));
    const auto shown = item.findChildren<QLabel *>();
    for (QLabel *l : shown) {
        if (l->objectName() == QLatin1String("weekDay") || l->objectName() == QLatin1String("time"))
            QCOMPARE(l->textFormat(), Qt::PlainText);
    }
    // The same row widget is filled a second time, as a list does when it reuses one; the check
    // picture must follow the new record and not keep the old tick.
    info.checked = false;
    item.setFavoInfo(info, QModelIndex());
    QCOMPARE(item.checkStyle(), QStringLiteral("border-image: url(:/QSetting/wifi/uncheck);"));
    QCOMPARE(item.size(), QSize(600, 82));
}

// Presses on a row: on its check square the tick flips, elsewhere the row
// is chosen.
void TestBrowserFavo::rowPresses()
{
    store({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QScopedPointer<VelaWebFavoList> list(shownList(656));
    list->resetUi();
    QVERIFY(QTest::qWaitForWindowExposed(list.data()));
    QSignalSpy checks(list.data(), &VelaWebFavoList::checkitemclick);
    QSignalSpy chosen(list.data(), &VelaWebFavoList::myfavoclick);
    QWidget *viewport = list->view()->viewport();
    // x = 54 lies on the check square, and y = 122 is inside row 1, which covers 82 to 163.
    const QPoint checkSquare(30 + 24, 82 + 40);

    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, checkSquare);
    // Checked before the release: the row acts on the press itself. The release that follows only
    // leaves the mouse ready for the next press.
    QCOMPARE(checks.count(), 1);
    QVERIFY(chosen.isEmpty());
    QVERIFY(list->model()->infoAt(1).checked);
    QVERIFY(!list->model()->infoAt(0).checked);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, checkSquare);

    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, checkSquare);
    QCOMPARE(checks.count(), 2);
    QVERIFY(!list->model()->infoAt(1).checked);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, checkSquare);

    // y = 194 lies in row 2, which starts at 164, and x = 300 is well away from the check square.
    // The favourite stored third must be reported, without another tick.
    const QPoint onLabel(300, 2 * 82 + 30);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, onLabel);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("http://127.0.0.1/c.html"));
    QCOMPARE(checks.count(), 2);

    // Ticks never reach the database.
    QCOMPARE(sqliteRows(m_db, QStringLiteral("select count(*) from webfavo")), QStringList{QStringLiteral("3")});
}

void TestBrowserFavo::selectLabels_data()
{
    QTest::addColumn<int>("rows");
    // The actions in order: a number from 0 up presses that row's check, and -1 presses the
    // button.
    QTest::addColumn<QList<int>>("ticks"); // -1 is the Select button
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("ticked");

    // The button names what its next press will do, so "Deselect" stands there once all rows are
    // ticked, whichever way they got ticked.
    const QString select = QStringLiteral("Select\nAll");
    const QString deselect = QStringLiteral("Deselect\nAll");
    QTest::newRow("new screen") << 3 << QList<int>{} << select << 0;
    QTest::newRow("select all") << 3 << QList<int>{-1} << deselect << 3;
    QTest::newRow("select twice") << 3 << QList<int>{-1, -1} << select << 0;
    QTest::newRow("one by one") << 3 << QList<int>{0, 1, 2} << deselect << 3;
    QTest::newRow("one by one, then select") << 3 << QList<int>{0, 1, 2, -1} << select << 0;
    QTest::newRow("select, untick one") << 3 << QList<int>{-1, 1} << select << 2;
    // Three ticked, then row 1 is taken off: two are left and the button offers "Select" again, so
    // its next press ticks all three and does not clear the two.
    QTest::newRow("select, untick one, select") << 3 << QList<int>{-1, 1, -1} << deselect << 3;
    QTest::newRow("some ticked") << 3 << QList<int>{0, 2} << select << 2;
    // With no rows there is nothing to tick, yet the button still changes its label with each
    // press.
    QTest::newRow("empty list, select") << 0 << QList<int>{-1} << deselect << 0;
    QTest::newRow("empty list, select twice") << 0 << QList<int>{-1, -1} << select << 0;
}

void TestBrowserFavo::selectLabels()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, ticks);
    QFETCH(QString, label);
    QFETCH(int, ticked);

    QStringList names;
    for (int i = 0; i < rows; ++i)
        names << QStringLiteral("f%1").arg(i);
    store(names);
    StackStub stack;
    // The screen is on the heap because the stack deletes it: when the test ends, ~StackStub()
    // pops what is left.
    auto *screen = new VelaWebFavo(&stack);
    stack.pushForm(screen);
    QVERIFY(!stack.menuBar()->isVisible());
    QCOMPARE(screen->model()->count(), rows);

    for (int t : ticks) {
        if (t < 0)
            screen->findChild<QPushButton *>(QStringLiteral("selectBtn"))->click();
        else
            screen->list()->eventItemCheck(screen->model()->index(t, 0));
    }
    QCOMPARE(screen->selectLabel(), label);
    // The flag behind the button and its label have to agree, as the flag tells what the next
    // press does.
    QCOMPARE(screen->selectAllNext(), label == QStringLiteral("Select\nAll"));
    int n = 0;
    for (int i = 0; i < screen->model()->count(); ++i)
        n += screen->model()->infoAt(i).checked ? 1 : 0;
    QCOMPARE(n, ticked);
}

void TestBrowserFavo::screenDelete()
{
    store({QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")});
    StackStub stack;
    auto *screen = new VelaWebFavo(&stack);
    stack.pushForm(screen);
    QPushButton *del = screen->findChild<QPushButton *>(QStringLiteral("deleteBtn"));

    // Nothing ticked: nothing goes.
    del->click();
    QCOMPARE(labels(screen->model()), (QStringList{"r0", "r1", "r2", "r3"}));

    screen->list()->eventItemCheck(screen->model()->index(1, 0));
    screen->list()->eventItemCheck(screen->model()->index(3, 0));
    del->click();
    // Unlike the bare model, the screen reloads after deleting, so the rows are gone at once. The
    // surviving rows come back unticked, and the screen stays open.
    QCOMPARE(labels(screen->model()), (QStringList{"r0", "r2"}));
    QVERIFY(!screen->model()->infoAt(0).checked && !screen->model()->infoAt(1).checked);
    QCOMPARE(sqliteRows(m_db, QStringLiteral("select label from webfavo order by id")),
             (QStringList{"r0", "r2"}));
    QCOMPARE(stack.depth(), 1);
}

void TestBrowserFavo::screenLayout()
{
    StackStub stack;
    auto *screen = new VelaWebFavo(&stack);
    stack.pushForm(screen);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    QCOMPARE(screen->objectName(), QStringLiteral("VelaWebFavo"));
    // The height is settled by the layout, so it is waited for. 656 is exactly eight rows of 82,
    // with no part of a ninth showing.
    QTRY_COMPARE(screen->list()->height(), 656);
    QCOMPARE(screen->list()->rowsPerPage(), 8);
    auto *slider = screen->findChild<VelaPageSlider *>(QStringLiteral("page_slider"));
    // Nothing is stored in this test. The list itself reports 0 pages when empty, but the slider
    // must still read as one page.
    QCOMPARE(slider->text(), QStringLiteral("1 of 1"));
    QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("listBtn"))->isVisible());
    QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("path"))->isVisible());
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("deleteBtn"))->isVisible());
}

// A press on a row chooses its favourite, whatever is ticked; keys other
// than the page keys and Back do nothing; Back closes the screen later, not
// inside its own key handling.
void TestBrowserFavo::screenChoosesAndBack()
{
    store({QStringLiteral("a"), QStringLiteral("b")});
    StackStub stack;
    // A guarded pointer, since the stack deletes the screen during the test and the pointer has to
    // show when that happens.
    QPointer<VelaWebFavo> screen = new VelaWebFavo(&stack);
    stack.pushForm(screen);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    QSignalSpy chosen(screen.data(), &VelaWebFavo::myfavoclick);
    screen->list()->eventItemCheck(screen->model()->index(0, 0));
    // Row 0 is ticked but the press lands at y = 112, in row 1, so the address reported must be
    // that of "b".
    QTest::mousePress(screen->list()->view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 82 + 30));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("http://127.0.0.1/b.html"));

    for (int key : {int(Qt::Key_Menu), int(Qt::Key_Search), int(Qt::Key_VolumeUp), int(Qt::Key_PageDown)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(screen.data(), &press);
        // The plain QWidget handler would ignore these keys, and they would travel on to the
        // parent. The screen has to keep them. Page Down has nowhere to go, as two rows fit on one
        // page.
        QVERIFY(press.isAccepted());
    }
    QCOMPARE(stack.depth(), 1);

    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(screen.data(), &back);
    // sendEvent() returns after the handler has run. The screen must still be alive here, because
    // deleting it inside its own key handler would leave that handler running on freed memory. The
    // event loop then closes it.
    QVERIFY(screen);
    QTRY_VERIFY(!screen);
    QCOMPARE(stack.pops, 1);
    QCOMPARE(sqliteRows(m_db, QStringLiteral("select count(*) from webfavo")), QStringList{QStringLiteral("2")});
}

void TestBrowserFavo::addFromBrowser_data()
{
    QTest::addColumn<QString>("page");      // under the test's folder, or "local/..." under the local pages
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("progress");      // shown on the URL line when adding
    QTest::addColumn<bool>("canOpen");
    QTest::addColumn<QString>("label");     // stored; empty: nothing stored

    // More than 100 characters, which is also how the test below picks out this row for its check
    // of the shortened line.
    const QString longName = QStringLiteral("a-page-with-a-name-long-enough-to-be-shortened-on-the-url-line-"
                                            "of-the-browser-screen-twice-over-and-then-some-more.html");
    QTest::newRow("titled") << "page.html" << "My Page" << 0 << true << "My Page";
    QTest::newRow("no title") << "untitled.html" << "" << 0 << true << "Favorite";
    // The URL line then ends in " (45%)", and the stored address must not.
    QTest::newRow("while loading") << "page.html" << "My Page" << 45 << true << "My Page";
    QTest::newRow("long address") << longName << "Long" << 0 << true << "Long";
    QTest::newRow("local page") << "local/help.html" << "Help" << 0 << true << "Help";
    QTest::newRow("quotes in the title") << "q.html" << "It's \"x\"; drop table webfavo" << 0 << true
                                         << "It's \"x\"; drop table webfavo";
    QTest::newRow("database cannot open") << "page.html" << "My Page" << 0 << false << "";
}

// The browser's add-favourite button: the page's title and its whole
// address are stored, and the notice says whether that worked.
void TestBrowserFavo::addFromBrowser()
{
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(int, progress);
    QFETCH(bool, canOpen);
    QFETCH(QString, label);

    const QByteArray html = "<html><head>" + (title.isEmpty() ? QByteArray() : "<title>" + title.toUtf8() + "</title>")
        + "</head><body>page</body></html>";
    QString file;
    QString stored;
    if (page.startsWith(QLatin1String("local/"))) {
        const QString name = page.mid(6);
        QVERIFY(m_root.writeFile(QStringLiteral("/usr/local/astrel/etc/") + name, html));
        file = m_root.host(QStringLiteral("/usr/local/astrel/etc/") + name);
        stored = QStringLiteral("http://local/") + name;
    } else {
        file = m_dir->filePath(page);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(html);
        f.close();
        stored = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    }

    StackStub stack;
    // This screen is not pushed on the stack, only made its child. It is deleted at the end, or by
    // the stack as its parent when the test leaves early.
    auto *screen = new VelaWebView;
    screen->setParent(&stack);
    screen->setGeometry(0, 40, 600, 760);
    stack.show();
    // The folder in the second path does not exist, so the database cannot be opened there.
    screen->mFavoDbPath = canOpen ? m_db : m_dir->filePath(QStringLiteral("missing/webfavo.sqlite"));
    QSignalSpy loaded(screen->mUi->webview, &QWebView::loadFinished);
    screen->mUi->webview->load(QUrl::fromLocalFile(file));
    QVERIFY(loaded.wait(VelaTestTime::scaled(20000)));
    // Adding takes the current address, so the test waits until the browser has taken over the
    // loaded page's.
    QTRY_VERIFY(screen->mCurrentUrl.endsWith(QUrl::toPercentEncoding(page.section(QLatin1Char('/'), -1))));
    if (progress) {
        // The load is already over, so the progress is put in by hand and the URL line is rebuilt
        // from it.
        screen->mProgress = progress;
        QMetaObject::invokeMethod(screen, "adjustTitle");
        QVERIFY(screen->mUi->url->text().endsWith(QStringLiteral(" (%1%)").arg(progress)));
    }
    if (page.size() > 100)
        QVERIFY(screen->mUi->url->text().endsWith(QChar(0x2026)));

    QString notice;
    bool warningSign = false;
    // Set up before the button's slot is called, since the notice is checked right after that
    // call. The sign is read before goOk(), while the dialog is still on the screen; a hidden
    // widget's children do not count as visible.
    whenShown<VelaConfirmDialog>([&notice, &warningSign](VelaConfirmDialog *d) {
        notice = d->text();
        warningSign = d->findChild<QLabel *>(QStringLiteral("confirmIcon"))->isVisible();
        d->goOk();
    });
    QMetaObject::invokeMethod(screen, "addtofavo");
    QCOMPARE(notice, canOpen ? QStringLiteral("Add Favorite Successfully") : QStringLiteral("Add Favorite Failed"));
    // A success shows no warning sign; a failure keeps it.
    QCOMPARE(warningSign, !canOpen);
    QVERIFY(!screen->mConfirmDialog);

    // The model reads m_db even when the browser was sent to the missing folder, so a count of 0
    // also shows that the failed add did not end up in the usual file.
    VelaWebFavoModel *model = VelaWebFavoModel::getModel();
    if (label.isEmpty()) {
        QCOMPARE(model->count(), 0);
        return;
    }
    QCOMPARE(model->count(), 1);
    QCOMPARE(model->infoAt(0).label, label);
    QCOMPARE(model->infoAt(0).url, stored);
    delete screen;
}

void TestBrowserFavo::addWithoutAddress_data()
{
    QTest::addColumn<QString>("address");   // the current address and the URL line's text
    QTest::newRow("nothing") << "";
    QTest::newRow("scheme only") << "http://";
    QTest::newRow("secure scheme only") << "https://";
    QTest::newRow("blank page") << "about:blank";
}

// Before a page has loaded there is no address: the add-favourite button
// stores nothing and says so.
void TestBrowserFavo::addWithoutAddress()
{
    QFETCH(QString, address);
    StackStub stack;
    auto *screen = new VelaWebView;
    screen->setParent(&stack);
    screen->setGeometry(0, 40, 600, 760);
    stack.show();
    screen->mFavoDbPath = m_db;
    // Both places an address could come from get the same text, so neither can stand in for the
    // other.
    screen->mCurrentUrl = address;
    screen->mUi->url->setText(address);
    QString notice;
    whenShown<VelaConfirmDialog>([&notice](VelaConfirmDialog *d) {
        notice = d->text();
        d->goOk();
    });
    QMetaObject::invokeMethod(screen, "addtofavo");
    QCOMPARE(notice, QStringLiteral("Add Favorite Failed"));
    QCOMPARE(VelaWebFavoModel::getModel()->count(), 0);
    delete screen;
}

void TestBrowserFavo::browserOpensFavourite_data()
{
    QTest::addColumn<QString>("favourite");
    QTest::addColumn<QString>("opened");    // a host path, or empty: nothing loaded

    // A local address is looked up in the device's folder of local pages, which here lies inside
    // the test's own tree.
    QTest::newRow("local page") << "http://local/help.html" << "/usr/local/astrel/etc/help.html";
    QTest::newRow("file address") << "file:///usr/local/astrel/etc/help.html" << "";
    QTest::newRow("out of the local pages") << "http://local/../../../x.html" << "";
}

// The favourites button opens the screen over the browser; a press on a
// row loads that favourite in the browser and closes the screen.
void TestBrowserFavo::browserOpensFavourite()
{
    QFETCH(QString, favourite);
    QFETCH(QString, opened);

    QVERIFY(m_root.writeFile(QStringLiteral("/usr/local/astrel/etc/help.html"),
                             "<html><head><title>Help</title></head><body>help</body></html>"));
    QVERIFY(m_root.writeFile(QStringLiteral("/x.html"), "<html><head><title>Outside</title></head></html>"));
    // A first row with another address: if the press chose the wrong row, the requested address
    // would give it away.
    QVERIFY(VelaWebFavoModel::addFavorite(m_db, QStringLiteral("first"), QStringLiteral("http://127.0.0.1:9/")));
    QVERIFY(VelaWebFavoModel::addFavorite(m_db, QStringLiteral("chosen"), favourite));

    StackStub stack;
    auto *screen = new VelaWebView;
    stack.show();
    screen->setParent(&stack);
    // The browser needs the manager to put the favourites screen on the stack. It is not pushed
    // itself, so the depth of 1 below is the favourites screen alone.
    screen->setFormManager(&stack);
    screen->setGeometry(0, 40, 600, 760);
    screen->show();
    QPointer<VelaWebFavo> favo;
    QMetaObject::invokeMethod(screen, "showfavo");
    favo = screen->m_webFavo;
    QVERIFY(favo);
    QCOMPARE(stack.depth(), 1);
    QCOMPARE(favo->model()->count(), 2);
    QVERIFY(QTest::qWaitForWindowExposed(favo.data()));

    QSignalSpy loads(screen->mUi->webview, &QWebView::loadStarted);
    QTest::mousePress(favo->list()->view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 82 + 30));
    QVERIFY(favo); // closed only after the press has been handled
    QTRY_VERIFY(!favo);
    QCOMPARE(stack.pops, 1);
    const QWebFrame *frame = screen->mUi->webview->page()->mainFrame();
    if (opened.isEmpty()) {
        // The two refused rows differ: for the local address that climbs out of its folder the
        // page is not even asked for, while the file address is requested as it stands, without
        // being moved into the test's tree.
        if (favourite.startsWith(QLatin1String("http://local/")))
            QVERIFY(frame->requestedUrl().isEmpty());
        else
            QCOMPARE(frame->requestedUrl().toString(), favourite);
        QVERIFY(screen->mUi->webview->title() != QStringLiteral("Outside"));
    } else {
        // The page is loaded from the file, but the URL line must show the address of the
        // favourite and not the path on the disk. The title arrives with the load, so it is waited
        // for.
        QCOMPARE(frame->requestedUrl(), QUrl::fromLocalFile(m_root.host(opened)));
        QTRY_COMPARE(screen->mUi->webview->title(), QStringLiteral("Help"));
        QCOMPARE(screen->mUi->url->text(), favourite);
    }
    delete screen;
}

// Supplies main() with the QApplication that the widgets need. The test class is declared in this
// source file, so moc's output has to be included after it.
QTEST_MAIN(TestBrowserFavo)
#include "tst_browserfavo.moc"
