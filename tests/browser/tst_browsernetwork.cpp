// The browser's access manager: the device code header on plain-HTTP
// requests, the device code as it is read from the storage, and the host
// look-up.
#include "browser/velanetworkaccessmanager.h"
#include "testroot.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// A server on 127.0.0.1 that records the header block of every request and
// answers each with a short page.
class HeaderServer : public QObject
{
    Q_OBJECT

public:
    HeaderServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &HeaderServer::accept);
        // No port is named, so the system picks a free one. url() reads it back with serverPort(),
        // which has a value only once listening has succeeded; hence the listening() check at the
        // start of a test.
        m_server.listen(QHostAddress::LocalHost);
    }
    ~HeaderServer() override { m_server.close(); }

    bool listening() const { return m_server.isListening(); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // The header lines of each request, in arrival order.
    QList<QList<QByteArray>> requests;

private:
    void accept()
    {
        // One newConnection signal may stand for several waiting sockets, so the queue is drained
        // until it gives null. Each lambda carries its own socket, because read() must know whose
        // bytes it is adding to.
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }
    void read(QTcpSocket *s)
    {
        // A request may arrive in pieces, so bytes are gathered per socket. The reference is good
        // only until m_pending.remove(s) below; the header lines are copied out of the buffer
        // before that.
        QByteArray &buffer = m_pending[s];
        buffer += s->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        // Without the blank line the header block is incomplete. The bytes stay in m_pending and
        // the next readyRead carries on from there.
        if (end < 0)
            return;
        // Splitting at line feeds leaves a carriage return at the end of the lines, which
        // trimmed() takes off.
        QList<QByteArray> lines = buffer.left(end).split('\n');
        for (QByteArray &l : lines)
            l = l.trimmed();
        // The body (a POST's) is read to its length before answering.
        int length = 0;
        // The prefix is 15 characters long with its colon, so mid(15) is the value. A request
        // without this line, or with one that is not a number, gets length 0 and is complete right
        // after its header block.
        for (const QByteArray &l : lines)
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toInt();
        // The 4 is the blank line itself. For the POST body a=1, whose length is 3, the buffer
        // must hold end + 7 bytes before the request counts as whole.
        if (buffer.size() < end + 4 + length)
            return;
        m_pending.remove(s);
        // The request is recorded before the answer is written, so a test that has seen its reply
        // finish without error finds the entry here.
        requests << lines;
        s->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

// Collects every value of a header instead of stopping at the first, so that a header sent twice
// shows up as two entries. Names are compared without regard to case, as HTTP requires; a line
// with no colon, such as a plain request line, is skipped.
QList<QByteArray> headerValues(const QList<QByteArray> &lines, const QByteArray &name)
{
    QList<QByteArray> values;
    for (const QByteArray &l : lines) {
        const int colon = l.indexOf(':');
        if (colon > 0 && l.left(colon).trimmed().toLower() == name.toLower())
            values << l.mid(colon + 1).trimmed();
    }
    return values;
}

// A message handler is a plain function pointer and cannot carry state, so the captured lines live
// at namespace level. A test must clear them before installing the handler.
QStringList capturedLog;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    capturedLog << text;
}

// At 21 characters the code fits in the 23 that deviceCode_data() expects at most, and the zero
// bytes after it in the image end it. The word CANARY is what codeNeverLogged() looks for.
const QByteArray Code = "VELA-0042-CANARY-7731";

} // namespace

class TestBrowserNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headerOnPlainHttp_data();
    void headerOnPlainHttp();
    void otherSchemesUnchanged_data();
    void otherSchemesUnchanged();
    void emptyCodeSendsNoHeader();
    void deviceCode_data();
    void deviceCode();
    void codeNeverLogged();
    void lookup_data();
    void lookup();
    void addressTest_data();
    void addressTest();

private:
    // A storage of `sectors` sectors holding `area` at the device code's
    // place; answers for its size request when given.
    void setStorage(const QByteArray &area, qint64 sectors, const QStringList &answers = QStringList());

    // One root serves all the tests, and its storage outlives each of them. The tests that change
    // the storage therefore write Code back as their last step.
    TestRoot root;
};

void TestBrowserNetwork::initTestCase()
{
    QVERIFY(root.isValid());
    setStorage(Code, 200);
}

void TestBrowserNetwork::setStorage(const QByteArray &area, qint64 sectors, const QStringList &answers)
{
    // The image starts as all zero bytes, so an empty area reads as an empty code. The clamp to 0
    // keeps a negative count from giving a negative size.
    QByteArray image(int(qMax<qint64>(sectors, 0) * 512), '\0');
    // The place is counted back from the end of the storage. With 200 sectors it is 150 * 512 +
    // 921 = 77721; with 50 sectors it is 921.
    const qint64 at = (sectors - 50) * 512 + 921;
    // A very small storage puts the place before its start: 48 sectors give -1024 + 921 = -103,
    // and nothing is written then.
    if (at >= 0)
        image.replace(int(at), area.size(), area);
    // An area that runs past the end would make the image longer, so it is cut back to exactly the
    // given number of sectors.
    image.truncate(int(sectors * 512));
    QVERIFY(root.writeFile("/dev/mmcblk0", image));
    // This is written on every call, empty when there are no answers, so that the answers of an
    // earlier row do not carry over.
    QVERIFY(root.writeFile("/dev/mmcblk0.ioctl", answers.join(QLatin1Char('\n')).toUtf8()));
}

void TestBrowserNetwork::headerOnPlainHttp_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("preset");   // a header the request already had

    QTest::newRow("GET") << QByteArray("GET") << QByteArray();
    QTest::newRow("POST") << QByteArray("POST") << QByteArray();
    QTest::newRow("HEAD") << QByteArray("HEAD") << QByteArray();
    QTest::newRow("GET with a header of its own") << QByteArray("GET") << QByteArray("forged");
    QTest::newRow("POST with a header of its own") << QByteArray("POST") << QByteArray("forged");
}

// Exactly one header, with the device code, reaches the server.
void TestBrowserNetwork::headerOnPlainHttp()
{
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, preset);

    HeaderServer server;
    QVERIFY(server.listening());
    VelaNetworkAccessManager manager;
    // The code is in place as soon as the manager is constructed, before any request. Checking it
    // first tells a wrong code apart from a header that was not added.
    QCOMPARE(manager.m_deviceId, QString::fromLatin1(Code));

    QNetworkRequest request(QUrl(server.url(QStringLiteral("/form"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    if (!preset.isEmpty())
        request.setRawHeader("ZkdeviceID", preset);
    QNetworkReply *reply = nullptr;
    if (verb == "POST")
        reply = manager.post(request, QByteArray("a=1"));
    else if (verb == "HEAD")
        reply = manager.head(request);
    else
        reply = manager.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    // Server and client share this thread, so the wait is also what lets the server accept, read
    // and answer.
    QVERIFY(done.wait(VelaTestTime::scaled(20000)));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();

    QCOMPARE(server.requests.size(), 1);
    QVERIFY(server.requests.first().first().startsWith(verb + " /form"));
    // Comparing whole lists checks the number and the value together: a preset value must be
    // replaced, neither kept beside the code nor joined to it.
    QCOMPARE(headerValues(server.requests.first(), "ZkdeviceID"), QList<QByteArray>() << Code);
}

void TestBrowserNetwork::otherSchemesUnchanged_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("https") << QStringLiteral("https://127.0.0.1:9/page");
    QTest::newRow("file") << QStringLiteral("file:///nowhere/page.html");
    QTest::newRow("qrc") << QStringLiteral("qrc:/nothing.html");
    QTest::newRow("data")
        << QStringLiteral("data:text/plain,x");
}

// The request handed on keeps exactly the headers it came with.
void TestBrowserNetwork::otherSchemesUnchanged()
{
    QFETCH(QString, url);
    VelaNetworkAccessManager manager;
    // The braces matter: with round brackets this line would declare a function named request that
    // takes a QUrl.
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("X-Kept", "1");
    QNetworkReply *reply = manager.get(request);
    QVERIFY(reply);
    // The reply already knows the request it was made from, so nothing has to answer at these
    // addresses and no wait is needed.
    QCOMPARE(reply->request().rawHeaderList(), QList<QByteArray>() << "X-Kept");
    reply->abort();
    reply->deleteLater();
}

// With no code on the device no header goes out, not even one the request
// carried.
void TestBrowserNetwork::emptyCodeSendsNoHeader()
{
    setStorage(QByteArray(), 200);
    HeaderServer server;
    VelaNetworkAccessManager manager;
    QVERIFY(manager.m_deviceId.isEmpty());
    QNetworkRequest request(QUrl(server.url(QStringLiteral("/"))));
    request.setRawHeader("ZkdeviceID", "forged");
    QNetworkReply *reply = manager.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(VelaTestTime::scaled(20000)));
    reply->deleteLater();
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(headerValues(server.requests.first(), "ZkdeviceID").isEmpty());
    setStorage(Code, 200);
}

void TestBrowserNetwork::deviceCode_data()
{
    QTest::addColumn<QByteArray>("area");
    QTest::addColumn<qint64>("sectors");
    QTest::addColumn<QStringList>("answers");   // of the size request
    QTest::addColumn<QString>("code");

    const QStringList none;
    // The area holds 30 characters but only 23 are expected, which pins the length of the code.
    QTest::newRow("all 23 bytes") << QByteArray(30, 'K') << qint64(200) << none << QString(23, QLatin1Char('K'));
    // The explicit size 5 keeps the bytes after the embedded zero, which a plain literal would
    // lose.
    QTest::newRow("an early zero byte") << QByteArray("AB\0CD", 5) << qint64(200) << none << QStringLiteral("AB");
    QTest::newRow("a line feed") << QByteArray("AB12\nCD") << qint64(200) << none << QStringLiteral("AB12");
    QTest::newRow("a carriage return") << QByteArray("AB12\r\nCD") << qint64(200) << none << QStringLiteral("AB12");
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the B
    // after \x01 would become part of the number.
    QTest::newRow("control bytes") << QByteArray("A\x01" "B\tC\x1b" "D\x7f" "E") << qint64(200) << none
                                   << QStringLiteral("ABCDE");
    // A carriage return is dropped and the text goes on, unlike a line feed, which ends the code.
    // The rest thus stays in one header value and cannot start a line of its own.
    QTest::newRow("header break attempt") << QByteArray("X\rSet-Cookie: y") << qint64(200) << none
                                          << QStringLiteral("XSet-Cookie: y");
    QTest::newRow("size from the size request") << QByteArray() << qint64(400)
                                                << QStringList{QStringLiteral("1260 200")} << QString();
    QTest::newRow("a failing size request") << QByteArray("CODE") << qint64(200)
                                            << QStringList{QStringLiteral("1260 E5")} << QString();
    QTest::newRow("exactly 50 sectors") << QByteArray("E50") << qint64(50) << none << QStringLiteral("E50");
    QTest::newRow("fewer than 50 sectors") << QByteArray() << qint64(49) << none << QString();
    QTest::newRow("no storage") << QByteArray() << qint64(-1) << none << QString();
}

void TestBrowserNetwork::deviceCode()
{
    QFETCH(QByteArray, area);
    QFETCH(qint64, sectors);
    QFETCH(QStringList, answers);
    QFETCH(QString, code);

    if (sectors < 0) {
        QVERIFY(QFile::remove(root.host("/dev/mmcblk0")));
    } else {
        setStorage(area, sectors, answers);
        // Going by the 400 sectors of the file, the code would be read at 350 * 512 + 921 =
        // 180121, where there are only zeros. Finding SIZED at 77721 proves that the answered size
        // was used.
        if (!answers.isEmpty() && answers.first().endsWith(QLatin1String(" 200"))) {
            // The size request says 200 sectors of a larger file: the code
            // is read where those 200 sectors put it.
            QByteArray image = root.readFile("/dev/mmcblk0");
            image.replace((200 - 50) * 512 + 921, 6, "SIZED\0");
            QVERIFY(root.writeFile("/dev/mmcblk0", image));
            code = QStringLiteral("SIZED");
        }
    }
    VelaNetworkAccessManager manager;
    QCOMPARE(manager.m_deviceId, code);
    setStorage(Code, 200);
}

// Neither reading the code nor adding it to requests writes it to the log.
void TestBrowserNetwork::codeNeverLogged()
{
    capturedLog.clear();
    QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    {
        HeaderServer server;
        VelaNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/")))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(VelaTestTime::scaled(20000));
        reply->deleteLater();
        QCOMPARE(manager.m_deviceId, QString::fromLatin1(Code));
    }
    // The handler is put back only after the block, so messages from the destructors of the
    // manager and the server are captured as well.
    qInstallMessageHandler(previous);
    // With nothing captured the loop below would pass without testing anything.
    QVERIFY(!capturedLog.isEmpty());
    for (const QString &line : qAsConst(capturedLog))
        QVERIFY2(!line.contains(QLatin1String("CANARY")), qPrintable(line));
}

void TestBrowserNetwork::lookup_data()
{
    QTest::addColumn<QString>("body");   // the fake look-up program's script
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");

    const QString answer = QStringLiteral(
        "echo 'Server:    10.0.0.1'\n"
        "echo 'Address 1: 10.0.0.1 dns.local'\n"
        "echo ''\n"
        "echo 'Name:      books.example'\n"
        "echo 'Address 1: 192.0.2.17 books.example'\n"
        "echo 'Address 2: 192.0.2.18'\n");
    QTest::newRow("the first address after the name") << answer << QStringLiteral("books.example")
                                                      << QStringLiteral("192.0.2.17");
    // When no address follows the name line, the name itself is expected back, as with a failing
    // program.
    QTest::newRow("an address only before the name")
        << QStringLiteral("echo 'Server: 10.0.0.1'\necho 'Name: books.example'\necho 'Address: none'")
        << QStringLiteral("books.example") << QStringLiteral("books.example");
    QTest::newRow("no name line") << QStringLiteral("echo 'server can not find books.example'")
                                  << QStringLiteral("books.example") << QStringLiteral("books.example");
    QTest::newRow("a failing program") << QStringLiteral("exit 1") << QStringLiteral("books.example")
                                       << QStringLiteral("books.example");
    // The script prints its answer whatever it is asked, so in this row and the next the argument
    // check in lookup() is what counts.
    QTest::newRow("a name like an option") << answer << QStringLiteral("-type=any")
                                           << QStringLiteral("192.0.2.17");
    QTest::newRow("shell words in the name") << answer << QStringLiteral("x;touch /tmp/h38a-never")
                                             << QStringLiteral("192.0.2.17");
}

// The look-up program gets the name as one argument after "--".
void TestBrowserNetwork::lookup()
{
    QFETCH(QString, body);
    QFETCH(QString, name);
    QFETCH(QString, address);

    QVERIFY(root.addProgram("/usr/bin/nslookup", body));
    // The log is cleared so that it holds this look-up alone. It is compared before dnURLToIPURL()
    // is called, which could add a line of its own.
    QFile::remove(root.host("/var/log/programs.log"));
    VelaNetworkAccessManager manager;
    QCOMPARE(manager.dnToIP(name), address);
    QCOMPARE(root.programLog(), QStringList{QStringLiteral("nslookup -- ") + name});
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/h38a-never")));

    // The same through a URL: only the host changes.
    QUrl result;
    manager.dnURLToIPURL(QUrl(QStringLiteral("http://books.example:8080/shelf/a.epub?x=books.example")), result);
    // Only the first row has both this name and a different address. The port stays, and so does
    // the same name in the query.
    if (address != name && name == QLatin1String("books.example"))
        QCOMPARE(result.toString(), QStringLiteral("http://192.0.2.17:8080/shelf/a.epub?x=books.example"));
}

void TestBrowserNetwork::addressTest_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("name");
    QTest::newRow("dotted address") << QStringLiteral("http://192.168.1.5/index.html") << false;
    QTest::newRow("host name") << QStringLiteral("http://books.example/index.html") << true;
    // A dotted address in the path is enough for the answer false, although the host is a name.
    QTest::newRow("address in the path") << QStringLiteral("http://books.example/10.0.0.1/") << false;
    QTest::newRow("localhost") << QStringLiteral("http://localhost:8080/") << true;
}

void TestBrowserNetwork::addressTest()
{
    QFETCH(QString, url);
    QFETCH(bool, name);
    VelaNetworkAccessManager manager;
    QCOMPARE(manager.isDnURL(QUrl(url)), name);
}

// Both Q_OBJECT classes are defined in this source file, so the moc output has to be included
// after them.
QTEST_MAIN(TestBrowserNetwork)
#include "tst_browsernetwork.moc"
