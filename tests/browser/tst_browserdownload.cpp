// Downloads of the browser: the names stored, the file written beside its
// final name and put in place whole, and the page that turns a text file's
// address into a download.
#include "browser/velawebdownload.h"
#include "browser/velawebpage.h"
#include "browser/velawebview.h"
#include "device/vela.h"
#include "power/velapowersaver.h"
#include "tests/browser/localhttpserver.h"
#include "tests/fixtures/showcatcher.h"
#include "tests/fixtures/testroot.h"
#include "widgets/velainfodialog.h"
#include "widgets/velarefreshdialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebView>

#include <algorithm>
#include <memory>

namespace {

// Hidden and system files are listed too, so that a temporary file left behind, whose name starts
// with a dot, shows up in a comparison. The names come sorted, which lets a caller compare with a
// fixed list; a folder that does not exist gives an empty one.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// An older file is cut to nothing first, and a write that takes fewer bytes than given counts as
// failed. The file is closed when the function returns, so the data can be read back right after.
bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A file that cannot be opened gives a text of its own instead of an empty array, so a comparison
// tells a missing file from an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A storage that takes the first 10 bytes of a file and then is full.
qint64 fullAfterTen(QFile &file, const QByteArray &data)
{
    // The position in the file is what has been taken so far. At position 0 a piece of 7 bytes
    // fits whole; at 7 the room is 3, so a piece of 6 bytes is written only in part and 3 is
    // returned; at 10 the answer is -1.
    const qint64 room = qMax<qint64>(0, 10 - file.pos());
    if (room == 0)
        return -1;
    return file.write(data.left(int(qMin<qint64>(room, data.size()))));
}

// A reply that fails at once: the host is not known.
class HostNotFoundReply : public QNetworkReply
{
public:
    // The reply is finished when the constructor returns, but its signals are sent later from the
    // event loop. The caller gets the reply from get() first and can then connect to it.
    HostNotFoundReply(const QNetworkRequest &request, QObject *parent) : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        open(QIODevice::ReadOnly);
        setError(HostNotFoundError, QStringLiteral("Host not found"));
        setFinished(true);
        // Queued, because nobody can be connected while the constructor runs: signals sent here
        // directly would be lost and a wait for finished would run out. With the reply as context
        // the call is dropped if the reply is deleted before.
        QMetaObject::invokeMethod(this, [this]() {
            emit errorOccurred(HostNotFoundError);
            emit finished();
        }, Qt::QueuedConnection);
    }
    // Pure virtual in the base class, so it has to exist; the reply has ended already and there is
    // nothing to stop.
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    // There is no body: -1 tells a reader that no data will come, in step with the 0 bytes
    // available.
    qint64 readData(char *, qint64) override { return -1; }
};

// An access manager for which no host can be found; it looks nothing up.
class NoHostManager : public QNetworkAccessManager
{
protected:
    // get() and the other request calls of the manager end up here. The operation and the body are
    // ignored, so all of them get the failing reply. The manager is its parent and deletes it at
    // the latest when it goes itself.
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override
    {
        return new HostNotFoundReply(request, this);
    }
};

// A TLS server on 127.0.0.1 with a certificate nobody trusts; it counts
// the requests that get through and answers each with a small file.
class UntrustedTlsServer : public QTcpServer
{
public:
    // Makes a self-signed certificate with the openssl program; false when
    // that is not possible here.
    bool start()
    {
        // The certificate and the key are made in a temporary folder, so without a valid one, or
        // without SSL in Qt, there is nothing to start. The caller skips its test on false.
        if (!QSslSocket::supportsSsl() || !m_dir.isValid())
            return false;
        QProcess p;
        // The key is written without a pass phrase (-nodes), so it can be loaded below without
        // asking for one. The certificate is signed with its own key, which is why a client that
        // checks it finds no authority behind it.
        p.start(QStringLiteral("openssl"),
                {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                 "-keyout", m_dir.filePath("key.pem"), "-out", m_dir.filePath("cert.pem")});
        // A program that cannot be started, takes too long, crashes or ends with an error all lead
        // to false. waitForFinished() also gives false when the process did not start.
        if (!p.waitForFinished(VelaTestTime::scaled(60000)) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return false;
        m_cert = readAll(m_dir.filePath("cert.pem"));
        m_key = readAll(m_dir.filePath("key.pem"));
        // Port 0 lets the system choose a free port; url() asks for the chosen one, so it is of
        // use only after a successful start.
        return listen(QHostAddress::LocalHost, 0);
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
    // Raised when decrypted data arrives. That needs a finished handshake, so a client that breaks
    // off at the certificate leaves it at 0.
    int requests = 0;

protected:
    // Replaces the handling of the base class, which would make a plain QTcpSocket of the
    // descriptor. The socket is not put among the pending connections; it is a child of the server
    // and looks after itself through its signals.
    void incomingConnection(qintptr descriptor) override
    {
        auto *s = new QSslSocket(this);
        if (!s->setSocketDescriptor(descriptor)) {
            delete s;
            return;
        }
        // The certificate and the key must be in place before startServerEncryption() below, since
        // the handshake presents them to the client.
        s->setLocalCertificate(QSslCertificate(m_cert));
        s->setPrivateKey(QSslKey(m_key, QSsl::Rsa));
        QObject::connect(s, &QSslSocket::readyRead, s, [this, s]() {
            s->readAll();
            ++requests;
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnew notes");
            s->disconnectFromHost();
        });
        // The signal comes from the socket itself, so it is deleted later from the event loop and
        // not while its own code is still running.
        QObject::connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
        s->startServerEncryption();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_cert;
    QByteArray m_key;
};

// Every notice shown while it lives, closed at once.
class NoticeLog : public QObject
{
public:
    // A filter on the application sees the events of all objects in its thread, so notices are
    // caught without knowing who opens them. Qt takes the filter away when this object is
    // destroyed, so the log has to be made before the action whose notices count.
    NoticeLog() { qApp->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *d = qobject_cast<VelaInfoDialog *>(watched)) {
                // The text is taken at the moment of showing, as the dialog may be gone when the
                // test looks at the list. A dialog shown twice is listed twice, which lets a test
                // check that a failure is told once.
                texts << d->text();
                QPointer<VelaInfoDialog> notice(d);
                // Closing waits for the next turn of the event loop, because the dialog is still
                // in the middle of being shown. The timer also fires in a nested event loop, so a
                // notice that blocks its caller is closed as well. The guarded pointer covers a
                // dialog deleted before that.
                QTimer::singleShot(0, this, [notice]() {
                    if (notice)
                        notice->close();
                });
            }
        }
        // The event goes on to its receiver, so the dialog is really shown and only watched here.
        return false;
    }
};

// Hidden pop-ups count as well, as long as they are not deleted. An empty list therefore means
// that the pop-up is gone and not merely out of sight.
QList<VelaRefreshDialog *> downloadPopups()
{
    QList<VelaRefreshDialog *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<VelaRefreshDialog *>(w))
            found << d;
    return found;
}

} // namespace

// Checks downloads from the small pieces up to the whole screen: the functions that judge names,
// the temporary file, the page alone, and the screen against a local server. QtTest calls init()
// and cleanup() around each data row, so a row starts with an empty target folder and without a
// screen; those tests that need one call makeScreen(), then start a download and hand over to
// verifyEnded(). Only the temporary root is shared by all rows.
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
    void staleTemporaryRemoved();

    void pageUserAgent();
    void pageTextNavigation_data();
    void pageTextNavigation();

    void screenStores_data();
    void screenStores();
    void screenKeepsOlderFile_data();
    void screenKeepsOlderFile();
    void screenAnswerStatus_data();
    void screenAnswerStatus();
    void hostNotFound_data();
    void hostNotFound();
    void sslErrorsKeptInForce_data();
    void sslErrorsKeptInForce();

private:
    // A browser screen over the test's server; its page's finished loads
    // are counted in m_loads.
    void makeScreen();
    // The web view is looked up by its object name and used without a check, so this may be called
    // only between makeScreen() and the deletion of the screen.
    QWebPage *page() const { return m_view->findChild<QWebView *>(QStringLiteral("webview"))->page(); }
    bool loadPage(const QUrl &url);
    // Waits until the download has ended: pop-up gone, level back, no reply.
    void verifyEnded(int updateLists);

    std::unique_ptr<TestRoot> m_root;
    QString m_folder;
    // Guarded, because one row deletes the screen itself; cleanup() then deletes a null pointer,
    // which does nothing.
    QPointer<VelaWebView> m_view;
    // Counts the updateList signals of the current screen. It is made together with the screen, so
    // it holds no signals of an earlier row.
    QSignalSpy *m_updateList = nullptr;
    LocalHttpServer *m_server = nullptr;
    int m_oldLevel = 0;
};

void TestBrowserDownload::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    // The memory folder inside the root, found before any other.
    QVERIFY(QDir().mkpath(m_root->host("/mnt/mmc/mmc0p2")));
    // The storage has to resolve to the temporary root before init() deletes a folder tree. When
    // this fails, QtTest runs none of the test functions.
    QCOMPARE(Vela::mmcPath(), m_root->host("/mnt/mmc"));
}

void TestBrowserDownload::init()
{
    m_folder = VelaWebDownload::targetFolder();
    // Whatever an earlier row stored goes, hidden files included, so the folder comparisons below
    // can name the exact content expected.
    QDir(m_folder).removeRecursively();
    QVERIFY(QDir().mkpath(m_folder));
    VelaWebDownload::setWriteFunction(nullptr);
}

void TestBrowserDownload::cleanup()
{
    // cleanup() also runs after a check has failed midway, so it cannot rely on how far the test
    // came: the write function is taken back here once more, and the deletions below accept null
    // pointers.
    VelaWebDownload::setWriteFunction(nullptr);
    delete m_updateList;
    m_updateList = nullptr;
    // The screen goes before the server, so the server is still there while the screen is taken
    // down. The guarded pointer becomes null by itself, unlike the two plain ones beside it.
    delete m_view;
    delete m_server;
    m_server = nullptr;
    // A pop-up left by a failed row would be counted by downloadPopups() in the next one.
    qDeleteAll(downloadPopups());
}

void TestBrowserDownload::makeScreen()
{
    m_server = new LocalHttpServer;
    QVERIFY(m_server->start());
    m_oldLevel = 0;
    // A known level is set before the screen exists. The tests can then tell the 3 of a running
    // transfer from the level that must be back afterwards.
    VelaPowerSaver::changeScreenBlockLevel(m_oldLevel);
    m_view = new VelaWebView;
    m_view->resize(600, 760);
    m_updateList = new QSignalSpy(m_view.data(), &VelaWebView::updateList);
}

// Gives false both when the page does not finish in time and when it finishes with an error. The
// spy is made before the load starts so that the signal cannot be missed, and its first entry is
// read only after wait() has seen one.
bool TestBrowserDownload::loadPage(const QUrl &url)
{
    QSignalSpy done(page(), &QWebPage::loadFinished);
    page()->mainFrame()->load(url);
    return done.wait(VelaTestTime::scaled(20000)) && done.first().first().toBool();
}

// The counter is waited for first and the state looked at afterwards. The callers pass 1 for a
// download that was started, whether it succeeded or failed, and 0 when none should have started;
// with 0 the first wait passes at once. The screen must still exist.
void TestBrowserDownload::verifyEnded(int updateLists)
{
    QTRY_COMPARE_WITH_TIMEOUT(m_updateList->count(), updateLists, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(downloadPopups().isEmpty(), 20000);
    QVERIFY(!m_view->mDownloadDialog);
    QVERIFY(!m_view->mDownloadReply);
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), m_oldLevel);
    // Every reply, the engine's and the download's, is freed.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->findChildren<QNetworkReply *>().size(), 0, 20000);
}

void TestBrowserDownload::screenStores_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<bool>("link");          // followed as a link, else loaded as content
    QTest::addColumn<QString>("stored");     // the name stored, or empty

    // What makes the engine hand an address over is the content type: this one cannot be shown as
    // a page, while the text/plain row is reached through a link.
    const QByteArray octets("application/octet-stream");
    const QByteArray none;
    QTest::newRow("link to notes.txt") << QByteArray("/notes.txt") << QByteArray("text/plain") << none << true << "notes.txt";
    QTest::newRow("unsupported NOTES.TXT") << QByteArray("/NOTES.TXT") << octets << none << false << "";
    // The ending .pdf in the middle of the name is enough for it to be stored, and the name is
    // kept as it is.
    QTest::newRow("unsupported book.pdf.html") << QByteArray("/book.pdf.html") << octets << none << false << "book.pdf.html";
    QTest::newRow("unsupported without a name") << QByteArray("/get") << octets << none << false << "";
    QTest::newRow("disposition with a blank") << QByteArray("/get?id=1") << octets
                                              << QByteArray("attachment; filename=\"my book.epub\"") << false << "my book.epub";
    QTest::newRow("disposition with a folder") << QByteArray("/get?id=2") << octets
                                               << QByteArray("attachment; filename=\"x/y.epub\"") << false << "y.epub";
    QTest::newRow("disposition climbing") << QByteArray("/get?id=3") << octets
                                          << QByteArray("attachment; filename=\"../../x.epub\"") << false << "x.epub";
    QTest::newRow("disposition backslash") << QByteArray("/get?id=4") << octets
                                           << QByteArray("attachment; filename=\"..\\x.pdf\"") << false << "x.pdf";
    QTest::newRow("disposition hidden") << QByteArray("/get?id=5") << octets
                                        << QByteArray("attachment; filename=\".hidden.pdf\"") << false << "";
    // The literal is split before the last b because that letter is a hexadecimal digit: without
    // the split the escape would take it in. Both control characters are dropped, which leaves
    // ab.pdf.
    QTest::newRow("disposition control characters") << QByteArray("/get?id=6") << octets
                                                    << QByteArray("attachment; filename=\"a\x01\x1b""b.pdf\"") << false << "ab.pdf";
    // Names taken from the address itself.
    QTest::newRow("address climbing, encoded") << QByteArray("/a/..%2F..%2Fx.epub") << octets << none << false << "x.epub";
    // The encoded backslash becomes a real one only when the address is decoded, and it must then
    // count as a folder separator just like the slash of the row above.
    QTest::newRow("address backslash, encoded") << QByteArray("/d/..%5Cx.pdf") << octets << none << false << "x.pdf";
    QTest::newRow("address hidden") << QByteArray("/d/.hidden.pdf") << octets << none << false << "";
    QTest::newRow("address control character, encoded") << QByteArray("/a%01b.pdf") << octets << none << false << "ab.pdf";
    // The name is cut in front of its ending: the 4 bytes of .pdf are kept and the rest of
    // maxNameBytes is filled with n. The .epub row below leaves 5 bytes for its ending in the same
    // way.
    QTest::newRow("address 1000 characters") << "/" + QByteArray(1000, 'n') + ".pdf" << octets << none << false
                                             << QString(VelaWebDownload::maxNameBytes - 4, QLatin1Char('n')) + ".pdf";
    QTest::newRow("disposition 1000 characters") << QByteArray("/get?id=7") << octets
                                                 << "attachment; filename=\"" + QByteArray(1000, 'n') + ".epub\""
                                                 << false << QString(VelaWebDownload::maxNameBytes - 5, QLatin1Char('n')) + ".epub";
}

// The address or the header names the file; it is stored whole in the
// target folder, or nothing happens.
void TestBrowserDownload::screenStores()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, disposition);
    QFETCH(bool, link);
    QFETCH(QString, stored);
    makeScreen();
    // The path is part of the body, so a file stored from another address would not compare equal.
    const QByteArray body = "content of " + path + QByteArray(3000, 'z');
    m_server->set(path, LocalHttpServer::ok(type, body, disposition));
    m_server->set("/", LocalHttpServer::ok("text/html", "<html><body><a id='l' href='" + path + "'>x</a></body></html>"));

    if (link) {
        QVERIFY(loadPage(m_server->url("/")));
        // The click runs inside the page, so the engine sees a followed link and not a load
        // started from outside.
        page()->mainFrame()->evaluateJavaScript("document.getElementById('l').click()");
    } else {
        // Waiting for this signal makes sure that the engine has had the answer and passed it on.
        // That costs one request, and the download then asks again, so a stored file counts two
        // requests here against one for a link.
        QSignalSpy handed(page(), &QWebPage::unsupportedContent);
        page()->mainFrame()->load(m_server->url(QString::fromLatin1(path)));
        QVERIFY(handed.wait(VelaTestTime::scaled(20000)));
    }
    if (stored.isEmpty()) {
        // Decided at once: no pop-up, nothing fetched again, nothing stored.
        QVERIFY(downloadPopups().isEmpty());
        // The single request is the engine's own; a second one would mean that a download had
        // started in spite of the refused name.
        QCOMPARE(m_server->count(path), 1);
        verifyEnded(0);
        QCOMPARE(entries(m_folder), QStringList());
        return;
    }
    verifyEnded(1);
    QCOMPARE(entries(m_folder), QStringList{stored});
    QCOMPARE(readAll(m_folder + "/" + stored), body);
    // Nothing lands beside or above the folder.
    QCOMPARE(entries(m_folder + "/.."), QStringList());
    QCOMPARE(entries(m_folder + "/../.."), QStringList());
    // The stored file was fetched by the download, not shown.
    QCOMPARE(m_server->count(path), link ? 1 : 2);
}

void TestBrowserDownload::screenKeepsOlderFile_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("complete") << "complete" << QStringList{"notes.txt"};
    QTest::newRow("body cut short") << "cut" << QStringList{"notes.txt"};
    QTest::newRow("connection lost") << "lost" << QStringList{"notes.txt"};
    QTest::newRow("not found") << "404" << QStringList{"notes.txt"};
    QTest::newRow("sleep during the transfer") << "sleep" << QStringList{"notes.txt"};
    QTest::newRow("storage full") << "full" << QStringList{"notes.txt"};
    QTest::newRow("second download refused") << "second" << QStringList{"notes.txt", "other.txt"};
    QTest::newRow("screen closed") << "closed" << QStringList{"notes.txt"};
    QTest::newRow("server stalls mid-body") << "stalled" << QStringList{"notes.txt"};
    QTest::newRow("Back on the pop-up") << "back" << QStringList{"notes.txt"};
}

// An older notes.txt is replaced only by a complete new one, never mixed
// or removed; the level is 3 while the transfer runs and the old one after.
void TestBrowserDownload::screenKeepsOlderFile()
{
    QFETCH(QString, end);
    QFETCH(QStringList, after);
    makeScreen();
    // Made before the download starts, since a notice may appear at any time from then on. It also
    // closes the notices, so none stays open over the rest of the test.
    NoticeLog notices;
    // A short wait for data stands for the minute of the device.
    if (end == "stalled")
        VelaWebDownload::setStallTimeout(300);
    QVERIFY(writeAll(m_folder + "/notes.txt", "old notes"));
    const QByteArray body(5000, 'n');
    LocalHttpServer::Answer answer = LocalHttpServer::ok("text/plain", body);
    // The header announces 5000 bytes but only 1000 go out. The other 4000 are held until
    // release(), which keeps the transfer in the middle for as long as the row needs.
    answer.sendOnly = 1000;
    // For the body cut short nothing is held: the server closes after the 1000 bytes, and the
    // announced length is not reached.
    answer.hold = end != "cut";
    if (end == "404") {
        answer.head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain";
        // The error page is sent whole, so only its status, and not a missing part, can be the
        // reason for the failure.
        answer.sendOnly = -1;
        answer.hold = false;
    }
    // The second-download case runs other.txt first and asks for notes.txt
    // while it runs.
    const QByteArray first = end == "second" ? "/other.txt" : "/notes.txt";
    m_server->set(first, answer);
    // With this function in place no byte can be written, so the transfer fails on the storage
    // although the network delivers data.
    if (end == "full")
        VelaWebDownload::setWriteFunction([](QFile &, const QByteArray &) -> qint64 { return -1; });

    QPointer<VelaRefreshDialog> popup;
    // The call by name runs at once, as the screen lives in the same thread; the pop-up must
    // therefore be there when it returns.
    QMetaObject::invokeMethod(m_view, "download", Q_ARG(QUrl, m_server->url(QString::fromLatin1(first))));
    QCOMPARE(downloadPopups().size(), 1);
    popup = downloadPopups().first();
    QCOMPARE(popup->text(), QStringLiteral("Download....."));
    QVERIFY(popup->isVisible());
    // These rows act on a transfer in progress, or check the level during it, so they wait until
    // the server holds the rest of the body. In the other three the transfer may already be over
    // by now, so the level is not looked at.
    if (end == "complete" || end == "sleep" || end == "second" || end == "closed" || end == "lost" || end == "back"
        || end == "stalled") {
        QTRY_VERIFY_WITH_TIMEOUT(m_server->holding(), 20000);
        QCOMPARE(VelaPowerSaver::screenBlockLevel(), 3);
    }

    if (end == "complete") {
        m_server->release();
    } else if (end == "lost") {
        m_server->stop();
    } else if (end == "sleep") {
        Vela::runCommand(QStringLiteral("<sleep.enter>"));
        // Ended at once, the pop-up with it.
        QVERIFY(!popup);
        Vela::runCommand(QStringLiteral("<sleep.leave>"));
    } else if (end == "second") {
        // The second file has an answer ready, so a request for it would succeed and be counted.
        // The count of 0 at the end shows that it was refused before anything was asked for.
        m_server->set("/notes.txt", LocalHttpServer::ok("text/plain", "new notes"));
        QMetaObject::invokeMethod(m_view, "download", Q_ARG(QUrl, m_server->url("/notes.txt")));
        QCOMPARE(downloadPopups().size(), 1);
        m_server->release();
    } else if (end == "closed") {
        // Deleting the screen has to end the transfer, give the level back and remove the pop-up.
        // verifyEnded() is left out for this row because it reads the screen.
        delete m_view;
        QCOMPARE(VelaPowerSaver::screenBlockLevel(), m_oldLevel);
        QTRY_VERIFY_WITH_TIMEOUT(downloadPopups().isEmpty(), 20000);
    } else if (end == "back") {
        QTest::keyClick(popup, Qt::Key_Back);
        // Ended at once, the pop-up with it.
        QVERIFY(!popup);
    }
    if (end != "closed")
        verifyEnded(1);
    // The stall time is not tied to a screen, so the short one would otherwise stay in force for
    // the following rows.
    VelaWebDownload::setStallTimeout(60000);

    // Every end without the file but a cancel is told, once.
    const bool told = end == "cut" || end == "lost" || end == "404" || end == "full" || end == "stalled";
    // The list must match exactly, so a second notice fails the row too. Sleep and Back are
    // cancels and stay silent, and so do the complete, the refused and the closed row.
    QTRY_COMPARE_WITH_TIMEOUT(notices.texts, told ? QStringList{"Download failed."} : QStringList(), 20000);
    // The partial file is gone: only what was there before is left.
    QCOMPARE(entries(m_folder), after);
    QCOMPARE(readAll(m_folder + "/notes.txt"), end == "complete" ? body : QByteArray("old notes"));
    if (end == "second") {
        QCOMPARE(readAll(m_folder + "/other.txt"), body);
        QCOMPARE(m_server->count("/notes.txt"), 0);
    }
}

void TestBrowserDownload::screenAnswerStatus_data()
{
    QTest::addColumn<QByteArray>("head");   // the answer to /notes.txt
    QTest::addColumn<QByteArray>("stored"); // notes.txt afterwards
    const QByteArray old("old notes");
    QTest::newRow("200") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain") << QByteArray("page body");
    QTest::newRow("302 to a file") << QByteArray("HTTP/1.1 302 Found\r\nLocation: /moved.txt\r\nContent-Type: text/html")
                                   << QByteArray("moved notes");
    // No answer is set for /gone.txt, so the server gives its own 404: the redirect is followed,
    // but what it leads to is not stored.
    QTest::newRow("301 to a missing file") << QByteArray("HTTP/1.1 301 Moved Permanently\r\nLocation: /gone.txt") << old;
    QTest::newRow("302 without a place") << QByteArray("HTTP/1.1 302 Found\r\nContent-Type: text/html") << old;
    // The address points to itself, so following it never reaches a file; the download has to give
    // up by itself for the row to end.
    QTest::newRow("redirect loop") << QByteArray("HTTP/1.1 302 Found\r\nLocation: /notes.txt") << old;
    QTest::newRow("500") << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html") << old;
    QTest::newRow("not modified") << QByteArray("HTTP/1.1 304 Not Modified") << old;
}

// Only a successful answer becomes the file: the body of a redirect or an
// error page never replaces an older one; a redirect is followed.
void TestBrowserDownload::screenAnswerStatus()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, stored);
    makeScreen();
    QVERIFY(writeAll(m_folder + "/notes.txt", "old notes"));
    // The same body goes out with each status. If it turned up in notes.txt in any row but the
    // first, an answer without success would have been stored.
    m_server->set("/notes.txt", LocalHttpServer::Answer{head, "page body"});
    m_server->set("/moved.txt", LocalHttpServer::ok("text/plain", "moved notes"));
    QMetaObject::invokeMethod(m_view, "download", Q_ARG(QUrl, m_server->url("/notes.txt")));
    verifyEnded(1);
    QCOMPARE(entries(m_folder), QStringList{"notes.txt"});
    QCOMPARE(readAll(m_folder + "/notes.txt"), stored);
}

void TestBrowserDownload::hostNotFound_data()
{
    QTest::addColumn<QString>("ping");
    QTest::addColumn<bool>("stored");
    QTest::newRow("name server answers") << "exit 0" << true;
    QTest::newRow("name server answers, status 1") << "exit 1" << true;
    // With exec the sleep takes the place of the shell, so stopping the program stops the sleep as
    // well.
    QTest::newRow("ping hangs") << "exec sleep 60" << false;
    QTest::newRow("no ping program") << "" << false;
}

// A host that cannot be found: a ping of a name server tells a missing
// network ("Request timeout", nothing fetched) from a missing name.
void TestBrowserDownload::hostNotFound()
{
    QFETCH(QString, ping);
    QFETCH(bool, stored);
    // The root is shared by all rows, so the program and the log of an earlier one are removed
    // first; otherwise the row without ping would find one.
    QFile::remove(m_root->host("/bin/ping"));
    QFile::remove(m_root->host("/var/log/programs.log"));
    if (!ping.isEmpty())
        QVERIFY(m_root->addProgram("/bin/ping", ping));
    makeScreen();
    m_server->set("/book.epub", LocalHttpServer::ok("application/epub+zip", "epub bytes"));

    NoHostManager noHost;
    // The failed reply names an address that the local server does answer. Once the ping has
    // settled the question, the screen can fetch the file with its own manager and succeed. The
    // guarded pointer shows later that the reply was freed.
    QPointer<QNetworkReply> reply = noHost.get(QNetworkRequest(m_server->url("/book.epub")));
    QSignalSpy finished(reply.data(), &QNetworkReply::finished);
    QVERIFY(finished.wait(VelaTestTime::scaled(20000)));

    QString shown;
    // Set up before the call below, because the notice can open while that call is still running;
    // closing it there keeps the test from waiting on the dialog.
    QPointer<QObject> catcher = whenShown<VelaInfoDialog>([&shown](VelaInfoDialog *d) {
        shown = d->text();
        d->close();
    });
    QMetaObject::invokeMethod(m_view, "unsupportedContentProcess", Q_ARG(QNetworkReply *, reply.data()));
    delete catcher;
    // The reply handed over is freed.
    QTRY_VERIFY_WITH_TIMEOUT(!reply, 20000);
    if (!ping.isEmpty())
        QCOMPARE(m_root->programLog(), QStringList{"ping -c 1 -W 2 8.8.8.8"});
    if (stored) {
        QVERIFY(shown.isEmpty());
        verifyEnded(1);
        QCOMPARE(entries(m_folder), QStringList{"book.epub"});
        QCOMPARE(m_server->count("/book.epub"), 1);
    } else {
        QCOMPARE(shown, QStringLiteral("Request timeout"));
        QVERIFY(downloadPopups().isEmpty());
        QCOMPARE(m_server->count("/book.epub"), 0);
        QCOMPARE(entries(m_folder), QStringList());
    }
}

void TestBrowserDownload::sslErrorsKeptInForce_data()
{
    QTest::addColumn<bool>("download"); // else the page is loaded
    QTest::newRow("page") << false;
    QTest::newRow("download") << true;
}

// A certificate that cannot be checked is logged and never waved through:
// no request reaches the server, nothing is shown or stored.
void TestBrowserDownload::sslErrorsKeptInForce()
{
    QFETCH(bool, download);
    UntrustedTlsServer tls;
    if (!tls.start())
        QSKIP("no TLS here (Qt without SSL or no openssl program)");
    makeScreen();
    QVERIFY(writeAll(m_folder + "/notes.txt", "old notes"));
    // This is also a check: QtTest fails the test when the announced message does not come, so the
    // certificate error has to be logged in both rows.
    QTest::ignoreMessage(QtDebugMsg, "VelaWebView,receive ssl error");
    if (download) {
        QMetaObject::invokeMethod(m_view, "download", Q_ARG(QUrl, tls.url("/notes.txt")));
        verifyEnded(1);
    } else {
        QSignalSpy done(page(), &QWebPage::loadFinished);
        page()->mainFrame()->load(tls.url("/page.html"));
        QVERIFY(done.wait(VelaTestTime::scaled(20000)));
        QCOMPARE(done.first().first().toBool(), false);
        QVERIFY(!page()->mainFrame()->toPlainText().contains("new notes"));
    }
    // The decisive check: a request could arrive only if the handshake had been completed in spite
    // of the certificate.
    QCOMPARE(tls.requests, 0);
    QCOMPARE(entries(m_folder), QStringList{"notes.txt"});
    QCOMPARE(readAll(m_folder + "/notes.txt"), QByteArray("old notes"));
}

void TestBrowserDownload::dispositionName_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted") << QByteArray("attachment; filename=\"book.epub\"") << "book.epub";
    QTest::newRow("quoted, semicolon") << QByteArray("attachment; filename=\"book.epub\";") << "book.epub";
    QTest::newRow("bare at the end") << QByteArray("attachment; filename=book.epub") << "book.epub";
    // A value without quotes runs to the end of the header, so the parameter behind it becomes
    // part of the name.
    QTest::newRow("bare, a parameter after") << QByteArray("attachment; filename=book.epub; size=3")
                                              << "book.epub; size=3";
    // A null string stands for a header that gives no filename, while the row with an empty value
    // expects a string that is empty but not null.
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
    // QCOMPARE takes a null and an empty QString for equal, so the difference between no name and
    // an empty one needs this second check.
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
    // The limit counts bytes of UTF-8 and this character takes three. The division rounds down, so
    // a character that would fit only in part is left out whole.
    QTest::newRow("long, wide characters") << QString(1000, QChar(0x4e66)) + ".pdf"
                                           << QString((VelaWebDownload::maxNameBytes - 4) / 3, QChar(0x4e66)) + ".pdf";
    // Characters of four bytes are two halves in a QString: never split.
    const QString book = QString::fromUcs4(U"\U0001F4D6");
    // The leading a and the ending take 6 bytes, and the rest is shared out in steps of 4. The
    // letter in front also puts the pairs at odd positions in the string, so a cut at a fixed even
    // position would split one.
    QTest::newRow("long, four-byte characters") << "a" + book.repeated(1000) + ".epub"
                                                << "a" + book.repeated((VelaWebDownload::maxNameBytes - 6) / 4) + ".epub";
    // The letters and the ending come to maxNameBytes - 1, which leaves one byte where the
    // character needs four. It is dropped whole, and the result stays one byte under the limit.
    QTest::newRow("long, half a pair at the end") << QString(VelaWebDownload::maxNameBytes - 6, QLatin1Char('a')) + book
                                                  + ".epub" << QString(VelaWebDownload::maxNameBytes - 6, QLatin1Char('a')) + ".epub";
    QTest::newRow("long, no ending") << QString(100000, QLatin1Char('b'))
                                     << QString(VelaWebDownload::maxNameBytes, QLatin1Char('b'));
    // An ending of 20 characters is not kept: the name is cut like one without an ending, and only
    // the first maxNameBytes letters remain.
    QTest::newRow("long, ending too long to keep") << QString(300, QLatin1Char('b')) + "." + QString(20, QLatin1Char('e'))
                                                   << QString(VelaWebDownload::maxNameBytes, QLatin1Char('b'));
}

void TestBrowserDownload::cleanName()
{
    QFETCH(QString, name);
    QFETCH(QString, clean);
    const QString got = VelaWebDownload::cleanName(name);
    QCOMPARE(got, clean);
    // Measured in UTF-8 bytes, as the limit is; the length of the QString would be too small for
    // the wide characters.
    QVERIFY(got.toUtf8().size() <= VelaWebDownload::maxNameBytes);
}

void TestBrowserDownload::storedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stored");
    QTest::newRow("txt") << "notes.txt" << true;
    // The endings are compared with their case, so the capital form of a known one is refused.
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
    // The older content is longer than the new one, so writing over it in place would leave its
    // tail behind and show in the comparison.
    QVERIFY(writeAll(target, "old content that is longer"));
    QFile file;
    QVERIFY(VelaWebDownload::openTemporary(file, target));
    QVERIFY(file.fileName() != target);
    // The temporary file has to be in the folder of its target: a rename within one file system
    // puts the whole file in place in one step, which is not possible across two.
    QCOMPARE(QFileInfo(file.fileName()).absolutePath(), QFileInfo(target).absolutePath());
    // The temporary name must not pass for a finished download, in case a file is left behind.
    QVERIFY(!VelaWebDownload::isStoredName(QFileInfo(file.fileName()).fileName()));
    QVERIFY(VelaWebDownload::write(file, "new"));
    // Until stored, the older file is untouched.
    QCOMPARE(readAll(target), QByteArray("old content that is longer"));
    QVERIFY(VelaWebDownload::store(file));
    QCOMPARE(readAll(target), QByteArray("new"));
    QCOMPARE(entries(m_folder), QStringList{"notes.txt"});
    // Readable by all, as a file written in place would be.
    const QFile::Permissions read = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QCOMPARE(QFileInfo(target).permissions() & read, read);
}

void TestBrowserDownload::failedWriteKeepsOlderFile()
{
    const QString target = m_folder + "/notes.txt";
    QVERIFY(writeAll(target, "old"));
    VelaWebDownload::setWriteFunction(fullAfterTen);
    QFile file;
    QVERIFY(VelaWebDownload::openTemporary(file, target));
    QVERIFY(VelaWebDownload::write(file, "0123456"));
    // Seven bytes are in and three more fit, so this piece of six is taken only in part. That has
    // to count as a failure, and the file keeps the mark for the calls that follow.
    QVERIFY(!VelaWebDownload::write(file, "789abc"));
    QVERIFY(VelaWebDownload::hasFailed(file));
    // Later writes fail too, even when they would fit.
    QVERIFY(!VelaWebDownload::write(file, ""));
    // A failed file cannot be stored, and the attempt also removes it: the folder afterwards holds
    // nothing but the older file.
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

// A temporary file that a download ended by a power loss left behind goes
// when the next download starts; files that only look alike stay.
void TestBrowserDownload::staleTemporaryRemoved()
{
    // Each of these misses the pattern in one point: five characters instead of six, something
    // after .part, no dot in front, or another name altogether. The two added in the loop match it
    // and have to go.
    const QStringList kept{".download-AbC12.part", ".download-AbC123.part.txt", "download-AbC123.part", "notes.txt"};
    for (const QString &name : kept + QStringList{".download-AbC123.part", ".download-zz9ZZ9.part"})
        QVERIFY(writeAll(m_folder + "/" + name, "left"));
    QFile file;
    QVERIFY(VelaWebDownload::openTemporary(file, m_folder + "/book.epub"));
    // The new temporary name is not known beforehand, so it is read from the open file and added
    // to the list expected. This also shows that the clearing does not take the file just opened.
    const QString temporary = QFileInfo(file.fileName()).fileName();
    QStringList expected = kept + QStringList{temporary};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(entries(m_folder), expected);
    QVERIFY(VelaWebDownload::store(file));
    expected.removeOne(temporary);
    expected << "book.epub";
    std::sort(expected.begin(), expected.end());
    QCOMPARE(entries(m_folder), expected);
}

void TestBrowserDownload::pageUserAgent()
{
    LocalHttpServer server;
    QVERIFY(server.start());
    server.set("/", LocalHttpServer::ok("text/html", "<html><body>hi</body></html>"));
    VelaWebPage page;
    QSignalSpy done(&page, &QWebPage::loadFinished);
    page.mainFrame()->load(server.url("/"));
    QVERIFY(done.wait(VelaTestTime::scaled(20000)));
    QVERIFY(!server.requests.isEmpty());
    // The line breaks on both sides make this a match of the whole header line; an agent with
    // something added before or after it would not pass.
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
    // A query or a fragment after .txt makes the address an ordinary page: the decision looks at
    // the end of the whole address and not just at the path.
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
    // Both spies exist before the first load, so neither a request for a download nor a finished
    // load can be missed.
    QSignalSpy asked(&page, &VelaWebPage::tryDownload);
    QSignalSpy done(&page, &QWebPage::loadFinished);
    page.mainFrame()->load(server.url("/"));
    QVERIFY(done.wait(VelaTestTime::scaled(20000)));
    // The load of the page with the link is forgotten here, so a later entry can come only from
    // the click.
    done.clear();
    page.mainFrame()->evaluateJavaScript("document.getElementById('l').click()");
    if (download) {
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 20000);
        QCOMPARE(asked.first().first().toUrl(), server.url(QString::fromLatin1(path)));
        // The page only asks for the download and fetches nothing itself, so the server has not
        // seen the address. The old page with its link is still shown.
        QCOMPARE(server.count(path), 0);
        QVERIFY(page.mainFrame()->toPlainText().contains("link"));
    } else {
        // Waiting for the load first gives the two checks below their meaning: by then the page
        // has decided against a download and the text is there to be read.
        QTRY_VERIFY_WITH_TIMEOUT(done.count() >= 1, 20000);
        QCOMPARE(asked.count(), 0);
        QVERIFY(page.mainFrame()->toPlainText().contains("text of the file"));
    }
}

QTEST_MAIN(TestBrowserDownload)
#include "tst_browserdownload.moc"
