// The office view with the real LibreOffice: a DOC, an XLS and a PPT made
// by LibreOffice from generated flat ODF files open, page, and are searched;
// a second open takes the cached conversion.
#include "docview/office/officeviewer.h"
#include "docview/office/qworddocview.h"
#include "docview/office/corvinwordmodel.h"
#include "officefixtures.h"
#include "processes.h"
#include "testroot.h"

#include <QFile>
#include <QRandomGenerator>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets the installed LibreOffice turn generated flat ODF sources into a DOC, an XLS and a PPT,
// then opens each through the view inside a test root whose soffice is a logging wrapper around
// the real one. Qt Test runs the slots in declaration order: initTestCase fills m_made and m_root,
// which the later slots use, and noConverterLeft stands last so that it covers the conversions of
// all the others. The length of the program log tells a fresh conversion from a cached one.
class TestOfficeReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openPageSearch_data();
    void openPageSearch();
    void otherKindFails();
    void noConverterLeft();

private:
    std::unique_ptr<TestRoot> m_root;
    QTemporaryDir m_made;
};

void TestOfficeReal::initTestCase()
{
    // A skip raised in initTestCase skips the whole class, so the other slots may rely on both
    // members being set up.
    if (!QFile::exists(QStringLiteral("/usr/bin/soffice")))
        QSKIP("LibreOffice (soffice) is not installed");
    // The three documents, made once by LibreOffice from flat ODF files.
    const struct { const char *source; QByteArray data; const char *filter; } made[] = {
        {"report.fodt", flatText(QStringLiteral("quarterly")), "doc"},
        {"table.fods", flatSheet(QStringLiteral("turnover")), "xls"},
        {"slides.fodp", flatSlides(QStringLiteral("lighthouse")), "ppt"},
    };
    // An empty return means that the conversion failed, and error then holds the message to print.
    for (const auto &m : made) {
        QString error;
        QVERIFY2(!convertedByLibreOffice(m_made.path(), QLatin1String(m.source), m.data, QLatin1String(m.filter),
                                         &error).isEmpty(),
                 qPrintable(error));
    }
    m_root.reset(new TestRoot);
    // The device's soffice: LibreOffice itself, with each call logged.
    QVERIFY(m_root->addProgram(QStringLiteral("/usr/bin/soffice"), QStringLiteral("exec /usr/bin/soffice \"$@\"")));
    // Five minutes in milliseconds, the same limit as the waits for a loaded state below.
    OfficeViewer::setConversionTimeout(300000);
}

// LibreOffice keeps the base name and changes the suffix: report.fodt with filter doc is found
// here as report.doc. Each word is the one its source was generated with.
void TestOfficeReal::openPageSearch_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("word");
    QTest::newRow("doc") << "report.doc" << "quarterly";
    QTest::newRow("xls") << "table.xls" << "turnover";
    QTest::newRow("ppt") << "slides.ppt" << "lighthouse";
}

void TestOfficeReal::openPageSearch()
{
    QFETCH(QString, file);
    QFETCH(QString, word);
    QFile source(m_made.filePath(file));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(m_root->writeFile(QStringLiteral("/home/books/") + file, source.readAll()));
    const QUrl url = QUrl::fromLocalFile(m_root->host(QStringLiteral("/home/books/") + file));
    // Taken anew for each row, since the log keeps growing across the rows.
    const int conversionsBefore = m_root->programLog().size();

    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<QDocView> view(QDocView::create(QDocView::mimeTypeForUrl(url)));
        QVERIFY(view);
        // Attached before setUrl, so that no state change is missed.
        QSignalSpy states(view.get(), &QDocView::stateChanged);
        view->setUrl(url);
        view->pageNumberForScreen(nullptr);
        // Waiting for Loaded or anything above it ends the wait on an error too; the comparison
        // after it then tells the two apart.
        QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && states.last().at(0).toInt() >= QDocView::Loaded, 300000);
        QCOMPARE(states.last().at(0).toInt(), int(QDocView::Loaded));
        // The cast is unchecked and relies on create() choosing a QWordDocView, so a new row needs
        // a file type that does the same.
        auto *office = static_cast<QWordDocView *>(view.get());
        QTRY_VERIFY_WITH_TIMEOUT(office->model()->loaded(), 60000);
        QString text;
        QVERIFY(office->model()->getAllTextInThePage(1, text));
        QVERIFY2(text.contains(word), qPrintable(text));
        const int count = view->pageCount();
        QVERIFY(count >= 1);
        // The model counts pages from 1: with three pages, the steps i = 1 and 2 must arrive at
        // pages 2 and 3.
        for (int i = 1; i < count; ++i) {
            QVERIFY(view->nextScreen());
            QTRY_COMPARE_WITH_TIMEOUT(office->model()->viewer()->currentPage(), i + 1, 30000);
        }
        std::unique_ptr<QDocView::SearchResult> result(view->search(word, QString(), false));
        QVERIFY(result->hasNext());
        QCOMPARE(m_root->programLog().size(), conversionsBefore + 1);   // the second round uses the cache
    }
}

// Random bytes named .doc are not a Word file: the view reports its error
// instead of showing them as text.
void TestOfficeReal::otherKindFails()
{
    QByteArray noise(30000, '\0');
    // A fixed seed gives the same bytes on every run.
    QRandomGenerator random(30000);
    for (char &c : noise)
        c = char(random.bounded(256));
    QVERIFY(m_root->writeFile(QStringLiteral("/home/books/noise.doc"), noise));
    const QUrl url = QUrl::fromLocalFile(m_root->host(QStringLiteral("/home/books/noise.doc")));
    std::unique_ptr<QDocView> view(QDocView::create(QDocView::mimeTypeForUrl(url)));
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    QSignalSpy errors(view.get(), SIGNAL(errorOccurred(QString, bool)));
    view->setUrl(url);
    view->pageNumberForScreen(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && states.last().at(0).toInt() >= QDocView::Loaded, 300000);
    QCOMPARE(states.last().at(0).toInt(), int(QDocView::Error));
    // One failed load must raise one error, not one per attempt or stage.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(view->pageCount(), 0);
}

// Every conversion has ended, LibreOffice's own process included.
void TestOfficeReal::noConverterLeft()
{
    const QByteArray root = QFile::encodeName(m_root->path());
    // A lambda, so that every poll lists the processes afresh while the last ones exit.
    const auto left = [&root]() { return processesNaming(root, "soffice"); };
    QTRY_VERIFY2_WITH_TIMEOUT(left().isEmpty(), qPrintable(left().join(QLatin1Char('\n'))), 30000);
}

QTEST_MAIN(TestOfficeReal)
#include "tst_officereal.moc"
