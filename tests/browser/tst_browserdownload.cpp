// Downloads of the browser: the names stored, the file written beside its
// final name and put in place whole, and the page that turns a text file's
// address into a download.
#include "browser/velawebdownload.h"
#include "browser/velawebpage.h"
#include "device/vela.h"
#include "tests/browser/localhttpserver.h"
#include "tests/fixtures/testroot.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWebFrame>

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A storage that takes the first 10 bytes of a file and then is full.
qint64 fullAfterTen(QFile &file, const QByteArray &data)
{
    const qint64 room = qMax<qint64>(0, 10 - file.pos());
    if (room == 0)
        return -1;
    return file.write(data.left(int(qMin<qint64>(room, data.size()))));
}

} // namespace

class TestBrowserDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dispositionName_data();
    void dispositionName();
    void cleanName_data();
    void cleanName();
    void storedName_data();
    void storedName();

    void temporaryFileReplacesWhole();
    void failedWriteKeepsOlderFile();
    void discardKeepsOlderFile();
    void missingFolderCannotOpen();

    void pageUserAgent();
    void pageTextNavigation_data();
    void pageTextNavigation();

private:
    TestRoot *m_root = nullptr;
    QString m_folder;
};

void TestBrowserDownload::initTestCase()
{
    m_root = new TestRoot;
    QVERIFY(m_root->isValid());
}

void TestBrowserDownload::init()
{
    m_folder = VelaWebDownload::targetFolder();
    QDir(m_folder).removeRecursively();
    QVERIFY(QDir().mkpath(m_folder));
    VelaWebDownload::setWriteFunction(nullptr);
}

void TestBrowserDownload::cleanup()
{
    VelaWebDownload::setWriteFunction(nullptr);
}

void TestBrowserDownload::dispositionName_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted") << QByteArray("attachment; filename=\"book.epub\"") << "book.epub";
    QTest::newRow("quoted, semicolon") << QByteArray("attachment; filename=\"book.epub\";") << "book.epub";
    QTest::newRow("bare at the end") << QByteArray("attachment; filename=book.epub") << "book.epub";
    QTest::newRow("bare, a parameter after") << QByteArray("attachment; filename=book.epub; size=3")
                                              << "book.epub; size=3";
    QTest::newRow("no filename") << QByteArray("attachment") << QString();
    QTest::newRow("upper-case key is not it") << QByteArray("attachment; FILENAME=a.pdf") << QString();
    QTest::newRow("blank kept") << QByteArray("attachment; filename=\"my book.epub\"") << "my book.epub";
    QTest::newRow("folder part") << QByteArray("attachment; filename=\"x/y.epub\"") << "y.epub";
    QTest::newRow("lone quote") << QByteArray("attachment; filename=\"") << "\"";
    QTest::newRow("empty") << QByteArray("attachment; filename=") << "";
    QTest::newRow("latin-1 bytes") << QByteArray("attachment; filename=\"caf\xe9.pdf\"") << QString::fromUtf8("café.pdf");
}

void TestBrowserDownload::dispositionName()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, name);
    const QString got = VelaWebDownload::dispositionName(header);
    QCOMPARE(got, name);
    QCOMPARE(got.isNull(), name.isNull());
}

void TestBrowserDownload::cleanName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("clean");
    QTest::newRow("plain") << "notes.txt" << "notes.txt";
    QTest::newRow("blank") << "my book.epub" << "my book.epub";
    QTest::newRow("folder part") << "x/y.epub" << "y.epub";
    QTest::newRow("climbing") << "../../x.epub" << "x.epub";
    QTest::newRow("backslash") << "..\\x.pdf" << "x.pdf";
    QTest::newRow("hidden") << ".hidden.pdf" << "";
    QTest::newRow("dot") << "." << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("ends in slash") << "books/" << "";
    QTest::newRow("control characters") << QString::fromUtf8("a\nb\tc\x01\x7f.txt") << "abc.txt";
    QTest::newRow("only controls") << QString::fromUtf8("\n\r") << "";
    QTest::newRow("long") << QString(1000, QLatin1Char('a')) + ".epub"
                          << QString(VelaWebDownload::maxNameBytes - 5, QLatin1Char('a')) + ".epub";
    QTest::newRow("long, wide characters") << QString(1000, QChar(0x4e66)) + ".pdf"
                                           << QString((VelaWebDownload::maxNameBytes - 4) / 3, QChar(0x4e66)) + ".pdf";
}

void TestBrowserDownload::cleanName()
{
    QFETCH(QString, name);
    QFETCH(QString, clean);
    const QString got = VelaWebDownload::cleanName(name);
    QCOMPARE(got, clean);
    QVERIFY(got.toUtf8().size() <= VelaWebDownload::maxNameBytes);
}

void TestBrowserDownload::storedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stored");
    QTest::newRow("txt") << "notes.txt" << true;
    QTest::newRow("TXT") << "NOTES.TXT" << false;
    QTest::newRow("pdf inside") << "book.pdf.html" << true;
    QTest::newRow("epub") << "a.epub" << true;
    QTest::newRow("html") << "index.html" << false;
    QTest::newRow("no ending") << "pdf" << false;
}

void TestBrowserDownload::storedName()
{
    QFETCH(QString, name);
    QFETCH(bool, stored);
    QCOMPARE(VelaWebDownload::isStoredName(name), stored);
}

void TestBrowserDownload::temporaryFileReplacesWhole()
{
    const QString target = m_folder + "/notes.txt";
    QVERIFY(writeAll(target, "old content that is longer"));
    QFile file;
    QVERIFY(VelaWebDownload::openTemporary(file, target));
    QVERIFY(file.fileName() != target);
    QCOMPARE(QFileInfo(file.fileName()).absolutePath(), QFileInfo(target).absolutePath());
    QVERIFY(!VelaWebDownload::isStoredName(QFileInfo(file.fileName()).fileName()));
    QVERIFY(VelaWebDownload::write(file, "new"));
    // Until stored, the older file is untouched.
    QCOMPARE(readAll(target), QByteArray("old content that is longer"));
    QVERIFY(VelaWebDownload::store(file));
    QCOMPARE(readAll(target), QByteArray("new"));
    QCOMPARE(entries(m_folder), QStringList{"notes.txt"});
}

void TestBrowserDownload::failedWriteKeepsOlderFile()
{
    const QString target = m_folder + "/notes.txt";
    QVERIFY(writeAll(target, "old"));
    VelaWebDownload::setWriteFunction(fullAfterTen);
    QFile file;
    QVERIFY(VelaWebDownload::openTemporary(file, target));
    QVERIFY(VelaWebDownload::write(file, "0123456"));
    QVERIFY(!VelaWebDownload::write(file, "789abc"));
    QVERIFY(VelaWebDownload::hasFailed(file));
    // Later writes fail too, even when they would fit.
    QVERIFY(!VelaWebDownload::write(file, ""));
    QVERIFY(!VelaWebDownload::store(file));
    QCOMPARE(readAll(target), QByteArray("old"));
    QCOMPARE(entries(m_folder), QStringList{"notes.txt"});
}

void TestBrowserDownload::discardKeepsOlderFile()
{
    const QString target = m_folder + "/book.epub";
    QVERIFY(writeAll(target, "old"));
    QFile file;
    QVERIFY(VelaWebDownload::openTemporary(file, target));
    QVERIFY(VelaWebDownload::write(file, "half of a new"));
    QVERIFY(VelaWebDownload::discard(file));
    QCOMPARE(readAll(target), QByteArray("old"));
    QCOMPARE(entries(m_folder), QStringList{"book.epub"});
    // A second discard or a store after it does nothing.
    QVERIFY(VelaWebDownload::discard(file));
    QVERIFY(!VelaWebDownload::store(file));
    QCOMPARE(readAll(target), QByteArray("old"));
}

void TestBrowserDownload::missingFolderCannotOpen()
{
    QFile file;
    QVERIFY(!VelaWebDownload::openTemporary(file, m_folder + "/gone/notes.txt"));
    QVERIFY(!file.isOpen());
    QCOMPARE(entries(m_folder), QStringList());
}

void TestBrowserDownload::pageUserAgent()
{
    LocalHttpServer server;
    QVERIFY(server.start());
    server.set("/", LocalHttpServer::ok("text/html", "<html><body>hi</body></html>"));
    VelaWebPage page;
    QSignalSpy done(&page, &QWebPage::loadFinished);
    page.mainFrame()->load(server.url("/"));
    QVERIFY(done.wait(20000));
    QVERIFY(!server.requests.isEmpty());
    QVERIFY2(server.requests.first().contains("\r\nUser-Agent: " + VelaWebPage::fixedUserAgent().toLatin1() + "\r\n"),
             server.requests.first().constData());
}

void TestBrowserDownload::pageTextNavigation_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("download");
    QTest::newRow("notes.txt") << QByteArray("/notes.txt") << true;
    QTest::newRow("in a folder") << QByteArray("/a/b/notes.txt") << true;
    QTest::newRow("with a query") << QByteArray("/notes.txt?x") << false;
    QTest::newRow("with a fragment") << QByteArray("/notes.txt#top") << false;
    QTest::newRow("upper case") << QByteArray("/NOTES.TXT") << false;
    QTest::newRow("html") << QByteArray("/page.html") << false;
}

// A link on a page is followed by a tap: the text file is asked for as a
// download and never shown; the others are shown.
void TestBrowserDownload::pageTextNavigation()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, download);
    LocalHttpServer server;
    QVERIFY(server.start());
    server.set("/", LocalHttpServer::ok("text/html", "<html><body><a id='l' href='" + path + "'>link</a></body></html>"));
    // The fragment stays with the browser.
    server.set(path.contains('#') ? path.left(path.indexOf('#')) : path, LocalHttpServer::ok("text/plain", "text of the file"));
    VelaWebPage page;
    QSignalSpy asked(&page, &VelaWebPage::tryDownload);
    QSignalSpy done(&page, &QWebPage::loadFinished);
    page.mainFrame()->load(server.url("/"));
    QVERIFY(done.wait(20000));
    done.clear();
    page.mainFrame()->evaluateJavaScript("document.getElementById('l').click()");
    if (download) {
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 20000);
        QCOMPARE(asked.first().first().toUrl(), server.url(QString::fromLatin1(path)));
        QCOMPARE(server.count(path), 0);
        QVERIFY(page.mainFrame()->toPlainText().contains("link"));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(done.count() >= 1, 20000);
        QCOMPARE(asked.count(), 0);
        QVERIFY(page.mainFrame()->toPlainText().contains("text of the file"));
    }
}

QTEST_MAIN(TestBrowserDownload)
#include "tst_browserdownload.moc"
