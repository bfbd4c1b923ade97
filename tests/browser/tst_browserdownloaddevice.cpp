// Downloads and the address pop-up on the simulated device: the browser
// opened from the home screen on a page of the test's own server; a tap on
// its link to a text file or a book shows the download pop-up, stores the
// file in the internal storage and reloads the library, the page staying on
// the screen; a tap on the URL line shows the address pop-up.
#include "devicetest.h"
#include "localhttpserver.h"
#include "simulatedlink.h"

#include <QFile>
#include <QtTest>

namespace {

// Places on the panel (600 x 800, the title bar on top).
const QPoint InternetEntry(440, 310);      // the home screen's "Internet"
const QPoint UrlLine(320, 102);
const QRect PageLink(8, 132, 400, 40);     // the test page's link, a big block
const QPoint PageLinkCentre(150, 150);
const QRect BookLink(8, 192, 400, 40);     // its link to a book, below it
const QPoint BookLinkCentre(150, 212);
const QRect UrlLineText(60, 84, 460, 36);  // the page's address on the URL line
// The download pop-up's text, in the middle of the panel.
const QRect DownloadText(225, 340, 150, 40);
// The address pop-up's dark OK button, and its keys below.
const QRect PopupOk(430, 446, 70, 38);
const QRect PopupKeys(0, 500, 600, 280);

const char page[] =
    "<html><head><title>Downloads</title></head><body style='margin:8px'>"
    "<a href='/notes.txt' style='display:block;height:40px;font-size:32px;background:#000;color:#fff'>notes</a>"
    "<a href='/book.pdf' style='display:block;height:40px;margin-top:20px;font-size:32px;background:#000;"
    "color:#fff'>book</a>"
    "</body></html>";

const char book[] = "%PDF-1.4\n% a book the browser does not show\n%%EOF\n";

} // namespace

class TestBrowserDownloadDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textLinkDownloaded();
    void bookLinkKeepsPage();
    void urlLineShowsPopup();

private:
    DeviceTest m_device;
    LocalHttpServer m_server;
};

void TestBrowserDownloadDevice::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.set("/page.html", LocalHttpServer::ok("text/html", page));
    // The file's body is held back until the test has seen the pop-up.
    LocalHttpServer::Answer notes = LocalHttpServer::ok("text/plain", "first line\nsecond line\n");
    notes.sendOnly = 5;
    notes.hold = true;
    m_server.set("/notes.txt", notes);
    // The book is held back the same way: the server stalls in mid-transfer.
    LocalHttpServer::Answer pdf = LocalHttpServer::ok("application/pdf", book);
    pdf.sendOnly = 8;
    pdf.hold = true;
    m_server.set("/book.pdf", pdf);
    QVERIFY(m_device.makeDevice());
    TestRoot &root = m_device.root();
    // Online: the link tool reports an access point, and wlan0 has an address.
    QVERIFY(setSimulatedLink(root, true));
    QVERIFY(root.writeFile(QStringLiteral("/mnt/mmc/connectInfo.txt"),
                           "url^" + m_server.url(QStringLiteral("/page.html")).toString().toUtf8() + "\n"));
    QFile::remove(root.host(QStringLiteral("/mnt/mmc/mmc0p2/notes.txt")));
    QFile::remove(root.host(QStringLiteral("/mnt/mmc/mmc0p2/book.pdf")));
    QVERIFY(m_device.start());
    QVERIFY(m_device.tap(InternetEntry));
    QVERIFY(m_device.waitFor([this] { return m_server.count("/page.html") > 0; }));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, PageLink) > 2000; }));
}

void TestBrowserDownloadDevice::textLinkDownloaded()
{
    const QImage before = m_device.shown();
    const int from = m_device.mark();
    QVERIFY(m_device.tap(PageLinkCentre));
    // The transfer runs (held by the server) under the "Download....." pop-up.
    QVERIFY(m_device.waitFor([this] { return m_server.holding(); }));
    QCOMPARE(ink(before, DownloadText), 0);
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, DownloadText) > 50; }));
    QVERIFY(!QFile::exists(m_device.root().host(QStringLiteral("/mnt/mmc/mmc0p2/notes.txt"))));
    m_server.release();
    QVERIFY(m_device.waitForOutput(QStringLiteral("VelaApp::updateList()"), from));
    QVERIFY(m_device.waitForOutput(QStringLiteral("finishReload"), from));
    QFile stored(m_device.root().host(QStringLiteral("/mnt/mmc/mmc0p2/notes.txt")));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), QByteArray("first line\nsecond line\n"));
    // The page stays; the text file was never shown.
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, PageLink) > 2000; }));
}

// The engine does not show a book: the download takes it, and the page
// with the link stays on the screen with its address, not the engine's
// error page about the interrupted load.
void TestBrowserDownloadDevice::bookLinkKeepsPage()
{
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, PageLink) > 2000 && ink(p, BookLink) > 2000; }));
    const QImage before = m_device.shown();
    const int from = m_device.mark();
    QVERIFY(m_device.tap(BookLinkCentre));
    // The engine asks for the book first and hands it over; the download
    // asks again, and that answer is the one held.
    QVERIFY(m_device.waitFor([this] { return m_server.count("/book.pdf") >= 2 && m_server.holding(); }));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, DownloadText) > 50; }));
    m_server.release();
    QVERIFY(m_device.waitForOutput(QStringLiteral("finishReload"), from));
    QFile stored(m_device.root().host(QStringLiteral("/mnt/mmc/mmc0p2/book.pdf")));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), QByteArray(book));
    // The pop-up is gone and the linking page is shown as it was, address
    // and all.
    QVERIFY(m_device.waitForPanel([&before](const QImage &p) {
        return ink(p, DownloadText) == 0 && same(p, before, PageLink) && same(p, before, BookLink)
            && same(p, before, UrlLineText);
    }));
}

void TestBrowserDownloadDevice::urlLineShowsPopup()
{
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, PageLink) > 2000; }));
    const QImage before = m_device.shown();
    const int from = m_device.mark();
    QVERIFY(m_device.tap(UrlLine));
    QVERIFY(m_device.waitForOutput(QStringLiteral("showKeyboard"), from));
    QVERIFY(m_device.waitForPanel([&before](const QImage &p) {
        return ink(p, PopupOk) > 300 && !same(p, before, PopupKeys);
    }));
}

QTEST_MAIN(TestBrowserDownloadDevice)
#include "tst_browserdownloaddevice.moc"
