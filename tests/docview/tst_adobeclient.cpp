// The kit's stream and client adapters: byte ranges in chunks, the document
// type offered, loading states, repaint rectangles, cancelling, and where
// resources may be read from.
#include "docview/kit/qadobeclient.h"
#include "docview/kit/qadobefilestream.h"
#include "device/vela.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Records what a stream answers.
class Recorder : public dpio::StreamClient
{
public:
    // One call of bytesReady, kept in arrival order so a test can check the sizes, the offsets and
    // which call carried the final flag.
    struct Chunk
    {
        qint64 offset;
        QByteArray data;
        bool final;
    };
    void propertyReady(const dp::String &name, const dp::String &value) override { properties.insert(name, value); }
    void totalLengthReady(int64_t length) override { total = length; }
    void propertiesReady() override { done = true; }
    void bytesReady(int64_t offset, const unsigned char *data, size_t length, bool final) override
    {
        // The bytes are copied here, because the pointer is only known to be good during the call
        // and the chunks are read after the request has returned.
        chunks.append({offset, QByteArray(reinterpret_cast<const char *>(data), int(length)), final});
    }
    // Errors are not recorded; a failed request shows itself through missing chunks or a total
    // left at -1.
    void reportError(const dp::String &) override {}

    QMap<QByteArray, QByteArray> properties;
    // Stays -1 until a length is told, which keeps "no answer" apart from an empty file.
    qint64 total = -1;
    bool done = false;
    QList<Chunk> chunks;
};

// Lets a unique_ptr own a stream: the kit's streams are given back with release(), not with
// delete.
struct StreamDeleter
{
    void operator()(dpio::Stream *s) const
    {
        if (s)
            s->release();
    }
};
using StreamPtr = std::unique_ptr<dpio::Stream, StreamDeleter>;

// Reads a whole stream through a recorder of its own. The length must be asked for first, since
// the byte request is sized by it, and both answers must arrive before the calls return, as no
// event loop runs here. With an unknown or zero length, qMax asks for 1 byte, so that -1 never
// turns into a huge size_t.
QByteArray readAll(dpio::Stream *stream)
{
    Recorder r;
    stream->setStreamClient(&r);
    stream->requestInfo();
    stream->requestBytes(0, size_t(qMax<qint64>(1, r.total)));
    QByteArray all;
    for (const auto &c : r.chunks)
        all += c.data;
    return all;
}

} // namespace

// The slots ending in _data supply the rows for the slot of the same name. The files and bytes
// made once in initTestCase are shared by the tests, which only read them.
class TestAdobeClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chunks_data();
    void chunks();
    void contentType_data();
    void contentType();
    void noClientNoAnswer();
    void loadingStates_data();
    void loadingStates();
    void repaintRectangle();
    void cancelling();
    void resources_data();
    void resources();

private:
    QTemporaryDir m_dir;
    QString m_resFolder;
    // The content of data.epub, kept to compare chunks with.
    QByteArray m_data;
};

void TestAdobeClient::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_data.resize(100000);
    // The i / 256 term keeps neighbouring blocks of 256 bytes from being equal: byte 0 is 0, byte
    // 256 is 1 and byte 32768 is 128. A second chunk read from the file's start would therefore be
    // noticed.
    for (int i = 0; i < m_data.size(); ++i)
        m_data[i] = char(i * 7 + i / 256);
    // Naming the file needs no folder yet; opening it does, so mkpath has to come before open.
    QFile f(m_dir.filePath(QStringLiteral("books/data.epub")));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("books"))));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(m_data);
    // Closed before the copies are made by name, so that buffered bytes are on disk.
    f.close();
    // Same bytes under another suffix: contentType() expects a different type for it, so the type
    // has to follow the name and not the content.
    QFile::copy(f.fileName(), m_dir.filePath(QStringLiteral("books/data.xyz")));
    QFile::copy(f.fileName(), m_dir.filePath(QStringLiteral("books/style.css")));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("other"))));
    QFile::copy(f.fileName(), m_dir.filePath(QStringLiteral("other/secret.txt")));
    // A link inside the book's folder that leads out of it.
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("other/secret.txt")), m_dir.filePath(QStringLiteral("books/link.txt"))));

    // A resource folder with one style sheet in it.
    m_resFolder = m_dir.filePath(QStringLiteral("res"));
    QAdobeClient::setResourceFolder(m_resFolder);
    QVERIFY(QDir().mkpath(m_resFolder + QStringLiteral("/kit")));
    // The text reaches the disk when this object is destroyed at the end of the function, before a
    // test reads it.
    QFile css(m_resFolder + QStringLiteral("/kit/user.css"));
    QVERIFY(css.open(QIODevice::WriteOnly));
    css.write("p { margin: 0 }");
}

void TestAdobeClient::chunks_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<bool>("lastFinal");

    // 70000 bytes are 32768 + 32768 + 4464. The last chunk is not final, because the flag marks
    // the end of the file, not the end of the request.
    QTest::newRow("70000 from 0") << qint64(0) << qint64(70000) << QList<int>{32768, 32768, 4464} << false;
    QTest::newRow("whole file") << qint64(0) << qint64(100000) << QList<int>{32768, 32768, 32768, 1696} << true;
    // Only 10000 bytes are left after offset 90000, so the request is cut to them and ends the
    // file.
    QTest::newRow("more than the file") << qint64(90000) << qint64(50000) << QList<int>{10000} << true;
    // Past the end there is still one answer, empty and final, so a client waiting for the end
    // gets it.
    QTest::newRow("beyond the end") << qint64(200000) << qint64(10) << QList<int>{0} << true;
    // A request for no bytes gives no call at all, so lastFinal is not looked at in this row.
    QTest::newRow("nothing asked") << qint64(10) << qint64(0) << QList<int>{} << false;
}

void TestAdobeClient::chunks()
{
    QFETCH(qint64, offset);
    QFETCH(qint64, length);
    QFETCH(QList<int>, sizes);
    QFETCH(bool, lastFinal);

    StreamPtr stream(QAdobeFileStream::create(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("books/data.epub")))));
    QVERIFY(stream);
    Recorder r;
    stream->setStreamClient(&r);
    stream->requestBytes(offset, size_t(length));
    // Compared first, because a mismatch leaves the test here and the loop below can then index
    // both lists alike.
    QCOMPARE(r.chunks.size(), sizes.size());
    qint64 at = offset;
    for (int i = 0; i < sizes.size(); ++i) {
        QCOMPARE(r.chunks.at(i).data.size(), sizes.at(i));
        QCOMPARE(r.chunks.at(i).offset, at);
        if (sizes.at(i) > 0)
            QCOMPARE(r.chunks.at(i).data, m_data.mid(int(at), sizes.at(i)));
        // Any chunk before the last must be without the flag, even when the request reaches the
        // end of the file.
        QCOMPARE(r.chunks.at(i).final, i == sizes.size() - 1 ? lastFinal : false);
        at += sizes.at(i);
    }
}

void TestAdobeClient::contentType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("epub") << "books/data.epub" << QByteArray("application/epub+zip");
    QTest::newRow("no row") << "books/data.xyz" << QByteArray("application/octet-stream");
}

void TestAdobeClient::contentType()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, type);
    StreamPtr stream(QAdobeFileStream::create(QUrl::fromLocalFile(m_dir.filePath(name))));
    QVERIFY(stream);
    QCOMPARE(stream->getCapabilities(), 3u);
    Recorder r;
    stream->setStreamClient(&r);
    stream->requestInfo();
    QCOMPARE(r.total, qint64(100000));
    QCOMPARE(r.properties.value("Content-Type"), type);
    QVERIFY(r.done);
}

void TestAdobeClient::noClientNoAnswer()
{
    StreamPtr stream(QAdobeFileStream::create(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("books/data.epub")))));
    QVERIFY(stream);
    stream->requestInfo();          // nobody to tell: nothing happens
    stream->requestBytes(0, 10);
    // A web address, a missing file and a folder each give a null stream instead of one that fails
    // later.
    QVERIFY(!QAdobeFileStream::create(QUrl(QStringLiteral("http://example.com/a.pdf"))));
    QVERIFY(!QAdobeFileStream::create(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("missing.pdf")))));
    QVERIFY(!QAdobeFileStream::create(QUrl::fromLocalFile(m_dir.path())));
}

void TestAdobeClient::loadingStates_data()
{
    QTest::addColumn<QList<int>>("reports");
    QTest::addColumn<QList<int>>("emitted");
    QTest::newRow("1 1 2") << QList<int>{1, 1, 2} << QList<int>{1, 2};
    // A 2 with no 1 before it gets the 1 put in front, so listeners see loading begin before it
    // ends.
    QTest::newRow("2 alone") << QList<int>{2} << QList<int>{1, 2};
    // The first 1 is emitted, 0 emits nothing but forgets it, so the next 1 is emitted again and
    // then 2. Without the 0 the second 1 would be dropped, as in the first row.
    QTest::newRow("0 re-arms") << QList<int>{1, 0, 1, 2} << QList<int>{1, 1, 2};
    QTest::newRow("failed") << QList<int>{1, 3} << QList<int>{1, 3};
    QTest::newRow("unknown codes") << QList<int>{7, -1} << QList<int>{};
}

void TestAdobeClient::loadingStates()
{
    QFETCH(QList<int>, reports);
    QFETCH(QList<int>, emitted);
    QAdobeClient client;
    QSignalSpy spy(&client, &QAdobeClient::stateChanged);
    for (int r : reports)
        client.reportLoadingState(r);
    QList<int> got;
    for (const auto &args : spy)
        got << args.at(0).toInt();
    QCOMPARE(got, emitted);
}

void TestAdobeClient::repaintRectangle()
{
    QAdobeClient client;
    QSignalSpy spy(&client, &QAdobeClient::repaintRequested);
    // The arguments are two corners, not a size: 110 - 10 and 220 - 20 give the width 100 and the
    // height 200.
    client.requestRepaint(10, 20, 110, 220);
    // The plain width would be 4000000000, more than an int holds. The edges are clamped to
    // 1073741823 either way, giving a width of 2147483646; right() is left + width - 1, hence
    // 1073741822 below.
    client.requestRepaint(-2000000000, 0, 2000000000, 5);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).toRect(), QRect(10, 20, 100, 200));
    QCOMPARE(spy.at(1).at(0).toRect().left(), -1073741823);
    QCOMPARE(spy.at(1).at(0).toRect().right(), 1073741822);
}

void TestAdobeClient::cancelling()
{
    QAdobeClient quiet;
    QSignalSpy quietSpy(&quiet, &QAdobeClient::errorOccurred);
    QVERIFY(quiet.canContinueProcessing(1));
    QVERIFY(!quiet.canContinueProcessing(0));
    // A quiet cancel stops processing without an error, while cancelLoading(true) also emits
    // "!ABORT".
    quiet.cancelLoading(false);
    QVERIFY(!quiet.canContinueProcessing(1));
    QCOMPARE(quietSpy.size(), 0);

    QAdobeClient loud;
    QSignalSpy loudSpy(&loud, &QAdobeClient::errorOccurred);
    loud.cancelLoading(true);
    QCOMPARE(loudSpy.size(), 1);
    QCOMPARE(loudSpy.at(0).at(0).toString(), QStringLiteral("!ABORT"));

    // A second spy on the same signal starts empty, so its indexes count from 0 despite the abort
    // already emitted.
    QSignalSpy listSpy(&loud, &QAdobeClient::errorOccurred);
    loud.reportErrorListChange();
    loud.reportDocumentError(QByteArray("E_SOMETHING \xC3\xA9"));
    QCOMPARE(listSpy.at(0).at(0).toString(), QStringLiteral("!ERRORS"));
    QCOMPARE(listSpy.at(1).at(0).toString(), QString::fromUtf8("E_SOMETHING \xC3\xA9"));
}

void TestAdobeClient::resources_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<bool>("served");

    // The rows append to the encoded URL as raw bytes, so ".." and "%2E%2E" reach the client as
    // written instead of being tidied by QUrl first.
    const QByteArray books = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("books"))).toEncoded();
    const QByteArray other = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("other"))).toEncoded();
    QTest::newRow("the document") << books + "/data.epub" << true;
    QTest::newRow("its folder") << books + "/style.css" << true;
    QTest::newRow("another folder") << other + "/secret.txt" << false;
    QTest::newRow("up and out") << books + "/../other/secret.txt" << false;
    QTest::newRow("escaped dots") << books + "/%2E%2E/other/secret.txt" << false;
    // By its name the link lies in the book's folder; only resolving it shows that its target does
    // not.
    QTest::newRow("link out of the folder") << books + "/link.txt" << false;
    QTest::newRow("system file") << QByteArray("file:///etc/passwd") << false;
    QTest::newRow("web") << QByteArray("http://example.com/style.css") << false;
    QTest::newRow("resource") << QByteArray("res:///kit/user.css") << true;
    QTest::newRow("resource up") << QByteArray("res:///../x") << false;
    QTest::newRow("resource up inside") << QByteArray("res:///kit/../../x") << false;
    QTest::newRow("resource escaped up") << QByteArray("res:///%2E%2E/%2E%2E/etc/passwd") << false;
    QTest::newRow("resource missing") << QByteArray("res:///kit/none.css") << false;
    // The part before the question mark is the sheet served above, so it is the long tail that
    // gets this URL refused.
    QTest::newRow("resource too long") << QByteArray("res:///kit/user.css?") + QByteArray(1100, 'a') << false;
    QTest::newRow("data") << QByteArray("data:text/css;base64,cCB7fQ==") << true;
    QTest::newRow("null") << QByteArray() << false;
}

void TestAdobeClient::resources()
{
    QFETCH(QByteArray, url);
    QFETCH(bool, served);
    QAdobeClient client;
    // The book's folder, taken from this URL, is what the file rows are judged against.
    client.setDocumentUrl(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("books/data.epub"))));
    StreamPtr stream(client.getResourceStream(url, 0));
    QCOMPARE(bool(stream), served);
    // Content is compared for data and res URLs only; for file URLs the test checks just whether a
    // stream is given.
    if (stream && url.startsWith("data:"))
        QCOMPARE(readAll(stream.get()), QByteArray("p {}"));
    if (stream && url.startsWith("res:"))
        QCOMPARE(readAll(stream.get()), QByteArray("p { margin: 0 }"));
}

QTEST_MAIN(TestAdobeClient)
#include "tst_adobeclient.moc"
