// The view factory, the metadata reader and the document-kit start-up hook.
#include "docview/qdocview.h"

#include <QResource>
#include <QtTest>

#include <memory>

class TestDocViewFactory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initStartsKitOnce();
    void create_data();
    void create();
    void plainTextWhateverTheKit();
    void viewGetsParent();
    void readMetaData_data();
    void readMetaData();
};

void TestDocViewFactory::initTestCase()
{
    QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));
}

void TestDocViewFactory::create_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("view");   // view type, empty: no view

    QTest::newRow("http") << "http" << "web";
    QTest::newRow("https") << "https" << "web";
    QTest::newRow("ftp") << "ftp" << "web";
    // Capital schemes are no scheme of step one and no row: the kit may
    // take them, else the web view does.
    QTest::newRow("HTTP") << "HTTP" << "web";
    QTest::newRow("Https") << "Https" << "web";
    QTest::newRow("html") << "text/html" << "web";
    QTest::newRow("plain text") << "text/plain" << "text";
    // A suffix no row lists: the URL's scheme.
    QTest::newRow("file scheme") << "file" << "web";
    QTest::newRow("unknown type") << "application/zip" << "web";
    // Kit types: the kit view, or no view for the kit types it cannot read.
    QTest::newRow("pdf") << "application/pdf" << "adobe";
    QTest::newRow("epub") << "application/epub+zip" << "adobe";
    QTest::newRow("svg") << "image/svg+xml" << "adobe";
    QTest::newRow("xhtml") << "application/xhtml+xml" << "adobe";
    QTest::newRow("odt") << "application/vnd.oasis.opendocument.text" << "";
    QTest::newRow("psf") << "application/psf" << "";
    QTest::newRow("doc") << "text/doc" << "MsWord";
    QTest::newRow("xls") << "text/xls" << "MsWord";
    QTest::newRow("ppt") << "text/ppt" << "MsWord";
    QTest::newRow("fb2") << "application/fb2+zip" << "fb2";
    // MIME types are matched exactly.
    QTest::newRow("Text/Plain") << "Text/Plain" << "web";
}

void TestDocViewFactory::create()
{
    QFETCH(QString, type);
    QFETCH(QString, view);
    std::unique_ptr<QDocView> made(QDocView::create(type, nullptr));
    if (view.isEmpty()) {
        QVERIFY(!made);
        return;
    }
    QVERIFY(made);
    QCOMPARE(made->type(), view);
    QCOMPARE(made->parentWidget(), nullptr);
}

void TestDocViewFactory::plainTextWhateverTheKit()
{
    std::unique_ptr<QDocView> before(QDocView::create(QStringLiteral("text/plain")));
    QVERIFY(before);
    QVERIFY(QDocView::init());
    std::unique_ptr<QDocView> after(QDocView::create(QStringLiteral("text/plain")));
    QVERIFY(after);
    QCOMPARE(after->type(), QStringLiteral("text"));
}

void TestDocViewFactory::viewGetsParent()
{
    QWidget parent;
    QDocView *view = QDocView::create(QStringLiteral("text/html"), &parent);
    QVERIFY(view);
    QCOMPARE(view->parentWidget(), &parent);
}

void TestDocViewFactory::readMetaData_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("mime");

    QTest::newRow("text") << QUrl::fromLocalFile("/books/a.txt") << "";
    QTest::newRow("html") << QUrl::fromLocalFile("/books/a.html") << "";
    QTest::newRow("html given") << QUrl::fromLocalFile("/books/a") << "text/html";
    QTest::newRow("unknown") << QUrl::fromLocalFile("/books/a.zip") << "";
    QTest::newRow("web") << QUrl("http://example.com/") << "";
    QTest::newRow("office") << QUrl::fromLocalFile("/books/a.doc") << "";
}

void TestDocViewFactory::readMetaData()
{
    QFETCH(QUrl, url);
    QFETCH(QString, mime);
    std::unique_ptr<DocMetaData> data(QDocView::readMetaData(url, mime));
    QVERIFY(!data);
}

void TestDocViewFactory::initStartsKitOnce()
{
    // The kit starts at the first call; later calls give the same answer.
    QVERIFY(QDocView::init());
    QVERIFY(QDocView::init());
}

QTEST_MAIN(TestDocViewFactory)
#include "tst_docviewfactory.moc"
