// The favourites on the simulated device: the browser opened from the home
// screen on a page of the test's own server, the page added as a favourite
// (its notice on the panel), the favourites screen listing it, a tick, and
// the favourite chosen again.
#include "devicetest.h"
#include "localhttpserver.h"
#include "simulatedlink.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace {

// Places on the panel (600 x 800, the title bar on top).
const QPoint InternetEntry(440, 310);      // the home screen's "Internet"
const QPoint AddFavouriteButton(21, 102);
const QPoint FavouritesButton(565, 60);
const QRect PageHeading(8, 132, 300, 40);  // the test page's <h1>
const QRect ButtonBar(0, 40, 520, 44);
// The notice: its text and its dark OK button.
const QRect NoticeText(270, 300, 160, 50);
const QRect NoticeOk(365, 412, 100, 50);
const QPoint NoticeOkCentre(414, 437);
// The favourites screen: its own header, the first row's check square,
// label and address, and the place of a second row.
const QRect FavoHeader(28, 52, 120, 26);
const QRect FirstCheck(30, 160, 50, 50);
const QRect FirstLabel(108, 165, 200, 22);
const QRect FirstAddress(108, 197, 300, 18);
const QRect SecondRow(100, 240, 450, 70);
const QPoint FirstRowText(300, 190);

QStringList sqliteRows(const QString &db, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-separator"), QStringLiteral("|"), db, sql});
    if (!p.waitForFinished(VelaTestTime::scaled(30000)) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestBrowserFavoDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addedFavouriteListed();

private:
    DeviceTest m_device;
    LocalHttpServer m_server;
};

void TestBrowserFavoDevice::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.set("/page.html", LocalHttpServer::ok("text/html",
                                                   "<html><head><title>Favourite Test Page</title></head>"
                                                   "<body><h1>Hello favourites</h1></body></html>"));
    QVERIFY(m_device.makeDevice());
    TestRoot &root = m_device.root();
    // Online: the link tool reports an access point, and wlan0 has an address.
    QVERIFY(setSimulatedLink(root, true));
    QVERIFY(root.writeFile(QStringLiteral("/mnt/mmc/connectInfo.txt"),
                           "url^" + m_server.url(QStringLiteral("/page.html")).toString().toUtf8() + "\n"));
    QVERIFY(m_device.start());
}

void TestBrowserFavoDevice::addedFavouriteListed()
{
    const QString page = m_server.url(QStringLiteral("/page.html")).toString();
    const int from = m_device.mark();
    QVERIFY(m_device.tap(InternetEntry));
    QVERIFY(m_device.waitFor([this] { return m_server.count("/page.html") > 0; }));
    // The page has loaded (its address is the current one) before it is added.
    QVERIFY(m_device.waitForOutput(QStringLiteral("setProgress,p= 100 ,URL= \"") + page, from));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, PageHeading) > 100; }));

    // Add-favourite: the notice on the panel, the page in the database.
    QVERIFY(m_device.tap(AddFavouriteButton));
    QVERIFY(m_device.waitForPanel(
        [](const QImage &p) { return ink(p, NoticeText) > 50 && ink(p, NoticeOk) > 500; }));
    const QString db = m_device.root().host(QStringLiteral("/home/data/webfavo.sqlite"));
    QCOMPARE(sqliteRows(db, QStringLiteral("select label, url from webfavo")),
             QStringList{QStringLiteral("Favourite Test Page|") + page});
    QVERIFY(m_device.tap(NoticeOkCentre));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, NoticeOk) == 0; }));
    const QImage browser = m_device.shown();

    // The favourites screen lists the page, one row.
    QVERIFY(m_device.tap(FavouritesButton));
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return ink(p, FavoHeader) > 50 && ink(p, FirstLabel) > 50 && ink(p, FirstAddress) > 50
            && ink(p, SecondRow) == 0;
    }));
    const QImage unticked = m_device.shown();

    // A tap on its square ticks it; a tap on its text opens it again.
    QVERIFY(m_device.tap(QPoint(54, 184)));
    QVERIFY(m_device.waitForPanel([&unticked](const QImage &p) { return !same(p, unticked, FirstCheck); }));
    const int before = m_server.count("/page.html");
    QVERIFY(m_device.tap(FirstRowText));
    QVERIFY(m_device.waitFor([&] { return m_server.count("/page.html") > before; }));
    QVERIFY(m_device.waitForPanel([&browser](const QImage &p) {
        return same(p, browser, ButtonBar) && same(p, browser, PageHeading);
    }));
    // Ticks are not stored: the favourite is still there.
    QCOMPARE(sqliteRows(db, QStringLiteral("select count(*) from webfavo")), QStringList{QStringLiteral("1")});
}

QTEST_MAIN(TestBrowserFavoDevice)
#include "tst_browserfavodevice.moc"
