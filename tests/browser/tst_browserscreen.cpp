// The browser screen: a new screen, zoom, history buttons, the download
// pop-up's closing, the link check and the start page, the URL line and
// the local pseudo-addresses.
#include "browser/qcommonwebview.h"
#include "browser/velanetworkaccessmanager.h"
#include "browser/velawebview.h"
#include "device/vela.h"
#include "settings/qsettingkeyboard.h"
#include "testroot.h"
#include "ui_velawebview.h"
#include "widgets/velaformmanager.h"
#include "widgets/velarefreshdialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebFrame>
#include <QWebSettings>
#include <QtTest>

namespace {

// The form stack as far as the screen sees it: the title it is given and a
// menu bar to hide.
class TitleManager : public VelaFormManager
{
public:
    QWidget bar;
    QStringList titles;

    // The tests read this widget's hidden state to see that an activation put the menu bar away.
    QWidget *menuBar() override { return &bar; }
    VelaTitleBar *titleBar() override { return nullptr; }
    void pushForm(VelaForm *) override {}
    void popForm(VelaForm *) override {}
    void clearForms() override {}
    void updateTitleIcon(const QString &) override {}
    // Titles are kept in order, so the last entry is the one now shown; init() empties the list
    // before each test.
    void updateTitle(const QString &title) override { titles << title; }
    void openUrl(const QString &, const QString &) override {}
    void home() override {}
};

// A page server on 127.0.0.1: answers every request with a small page and
// counts them.
class PageServer : public QObject
{
public:
    PageServer()
    {
        // The class has no Q_OBJECT and so no slots of its own; lambdas do the work, with this or
        // the socket as context so that they are disconnected when it goes.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray head = s->readAll();
                    // The path is the second word of the request line: GET /start HTTP/1.1 gives
                    // /start. value(1) yields an empty path instead of failing when there is no
                    // second word.
                    paths << QString::fromLatin1(head.split(' ').value(1));
                    // No length is sent, so closing the connection is what marks the end of the
                    // page.
                    s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                             "<html><body><p>served</p></body></html>");
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        server.listen(QHostAddress::LocalHost);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    QTcpServer server;
    QStringList paths;
};

// What the fake wireless tool prints with a link and without one. The second text carries the
// Not-Associated mark, which linkCheck_data() expects to count as no link even when the interface
// has an address.
const char Associated[] = "echo 'wlan0     IEEE 802.11bg  ESSID:\"net\"'\n"
                          "echo '          Access Point: 00:11:22:33:44:55'";
const char NotAssociated[] = "echo 'wlan0     ESSID:off/any'\necho '          Access Point: Not-Associated'";

} // namespace

class TestBrowserScreen : public QObject
{
    Q_OBJECT

public:
    TestBrowserScreen();

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newScreen();
    void startPagePerLanguage_data();
    void startPagePerLanguage();
    void webSettings();
    void zoom();
    void historyButtons();
    void closeDialogWithoutPopup();
    void handleKeyReachesView();
    void deleteWithUrlPopup();

    void linkCheck_data();
    void linkCheck();
    void hangingToolKilled();
    void startAddress_data();
    void startAddress();
    void currentAddressOnNextActivation();
    void oneManager();

    void urlLine();
    void longAddressElided();
    void typedAddress_data();
    void typedAddress();

private:
    VelaWebView *makeScreen();
    void setOnline(bool online);
    QString requested(VelaWebView *screen) const;
    // An activation runs the link check and then loads an address. A screen that is only
    // constructed and shown has loaded nothing yet.
    static void activate(VelaWebView *screen) { screen->activateForm(); }
    QString homeUrl(VelaWebView *screen) const { return QUrl::fromLocalFile(screen->mHomePage).toString(); }
    QString localFolder() const { return root.host(QStringLiteral("/usr/local/astrel/etc")); }

    TestRoot root;
    // The screen is given the address of this object, so the screen must be deleted first;
    // cleanup() does that after every test.
    TitleManager manager;
    VelaWebView *m_screen = nullptr;
};

TestBrowserScreen::TestBrowserScreen()
{
    // The device's folders are looked up once per process: they are made
    // before anything asks for them.
    QDir().mkpath(root.host(QStringLiteral("/etc")));
    QDir().mkpath(root.host(QStringLiteral("/mnt/mmc")));
    QDir().mkpath(root.host(QStringLiteral("/home/data")));
    QDir().mkpath(root.host(QStringLiteral("/home/settings")));
}

void TestBrowserScreen::initTestCase()
{
    QVERIFY(root.isValid());
    QVERIFY(root.writeFile("/etc/index.html", "<html><head><title>Home</title></head><body>home</body></html>"));
    // The link's id is what historyButtons() uses to click it from a script.
    QVERIFY(root.writeFile("/usr/local/astrel/etc/a.html",
                           "<html><body><a id='next' href='b.html'>next</a></body></html>"));
    QVERIFY(root.writeFile("/usr/local/astrel/etc/b.html", "<html><body>second</body></html>"));
    QVERIFY(root.writeFile("/usr/local/astrel/etc/x.html", "<html><body>x</body></html>"));
    QVERIFY(root.writeFile("/x", "outside"));
}

void TestBrowserScreen::init()
{
    // Every test begins without a card file and with a link, whatever the test before it left
    // behind. Tests that need something else change it after this point and before they activate
    // the screen.
    QFile::remove(root.host(QStringLiteral("/mnt/mmc/connectInfo.txt")));
    setOnline(true);
    manager.titles.clear();
}

void TestBrowserScreen::cleanup()
{
    // A test that fails leaves its function early, so the screen is deleted here. Tests that
    // delete it themselves set the pointer to null, which makes this delete do nothing.
    delete m_screen;
    m_screen = nullptr;
}

VelaWebView *TestBrowserScreen::makeScreen()
{
    // The screen is stored in m_screen at once, so cleanup() finds it however the test ends.
    m_screen = new VelaWebView;
    m_screen->resize(600, 760);
    m_screen->setFormManager(&manager);
    m_screen->show();   // laid out: the URL line has its width
    return m_screen;
}

void TestBrowserScreen::setOnline(bool online)
{
    // The link depends on two things: what the wireless tool prints and whether the interface has
    // an address. Both are switched together here; linkCheck() sets them one by one.
    QVERIFY(root.addProgram("/usr/local/sbin/iwconfig", QLatin1String(online ? Associated : NotAssociated)));
    if (online)
        QVERIFY(root.writeFile("/var/lib/sim/wlan0.addr", "192.168.1.23\n"));
    else
        QFile::remove(root.host(QStringLiteral("/var/lib/sim/wlan0.addr")));
}

// The address the view was last asked to load.
QString TestBrowserScreen::requested(VelaWebView *screen) const
{
    // requestedUrl() is set when a load is asked for, not when it succeeds. Tests can compare it
    // right after the call, even for an address where nothing answers; it is empty when nothing
    // was requested.
    return screen->mUi->webview->page()->mainFrame()->requestedUrl().toString();
}

void TestBrowserScreen::startPagePerLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("page");
    QTest::newRow("en") << "en" << "/index.html";
    QTest::newRow("zh_CN") << "zh_CN" << "/index_zh_CN.html";
    QTest::newRow("zh_TW") << "zh_TW" << "/index_zh_TW.html";
    // A language without a page of its own gets the general one.
    QTest::newRow("de") << "de" << "/index.html";
}

void TestBrowserScreen::startPagePerLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, page);
    QVERIFY(QDir().mkpath(Vela::etcPath()));
    // The language pages must exist before the screen is made. Each file is closed, and so written
    // out, at the end of its turn of the loop.
    for (const char *name : {"/index_zh_CN.html", "/index_zh_TW.html"}) {
        QFile f(Vela::etcPath() + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("<html><body>start</body></html>") > 0);
    }
    // A default-constructed QLocale is a copy of the current default. It is put back right after
    // the screen is made, before any check can leave the function, so later tests do not run in
    // another language.
    const QLocale before;
    QLocale::setDefault(QLocale(language));
    VelaWebView *s = makeScreen();
    QLocale::setDefault(before);
    QCOMPARE(s->mHomePage, Vela::etcPath() + page);
    delete m_screen;
    m_screen = nullptr;
}

void TestBrowserScreen::newScreen()
{
    // The flag is set to false first, so that finding it true below proves that the screen set it.
    Vela::settings()->setValue(QStringLiteral("setting/wifi/WebViewExist"), false);
    VelaWebView *s = makeScreen();
    Ui::VelaWebView *ui = s->mUi;
    QVERIFY(!ui->backbtn->isEnabled());
    QVERIFY(!ui->forwardbtn->isEnabled());
    QVERIFY(!ui->zoomOutBtn->isEnabled());
    QVERIFY(ui->zoomInBtn->isEnabled());
    QVERIFY(ui->verticalScrollFrame->isHidden());
    QVERIFY(ui->horizontalScrollFrame->isHidden());
    QVERIFY(ui->spacerButton->isHidden());
    QVERIFY(ui->webview->dragMode());
    QVERIFY(ui->webview->grabMode());
    QVERIFY(Vela::settings()->value(QStringLiteral("setting/wifi/WebViewExist")).toBool());
    QVERIFY(requested(s).isEmpty());   // nothing before the first activation
    // 0 is also the status of a working link, so before the first activation it does not mean that
    // a check was made.
    QCOMPARE(s->m_netStatus, 0);
    // The address is empty but not null, and the test holds the screen to that difference.
    QVERIFY(s->mCurrentUrl.isEmpty() && !s->mCurrentUrl.isNull());
    QCOMPARE(s->mHomePage, Vela::etcPath() + QStringLiteral("/index.html"));
    QCOMPARE(s->mFavoDbPath, Vela::dataPath() + QStringLiteral("/webfavo.sqlite"));
    QCOMPARE(ui->url->text(), QStringLiteral("http://"));
    QCOMPARE(ui->url->styleSheet(),
             QStringLiteral("QPushButton{text-align : left; background-image: url(:/Vela/white)}"));
    QCOMPARE(s->objectName(), QStringLiteral("VelaWebView"));
    // A pressed button does not keep the focus (nor the style's frame).
    QVERIFY(QTest::qWaitForWindowExposed(s));
    for (QPushButton *b : {ui->homeBtn, ui->zoomInBtn}) {
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY2(!b->hasFocus(), qPrintable(b->objectName()));
    }
    // Deleted here and not left to cleanup(), because the flag must be seen to drop back to false.
    delete m_screen;
    m_screen = nullptr;
    QVERIFY(!Vela::settings()->value(QStringLiteral("setting/wifi/WebViewExist")).toBool());
}

void TestBrowserScreen::webSettings()
{
    // These settings belong to the whole process. They are first given values the screen must
    // change, so that a default that happens to match cannot pass the test.
    QWebSettings::setMaximumPagesInCache(5);
    QWebSettings::globalSettings()->setAttribute(QWebSettings::PluginsEnabled, true);
    makeScreen();
    QWebSettings *g = QWebSettings::globalSettings();
    QCOMPARE(QWebSettings::maximumPagesInCache(), 2);
    QCOMPARE(QWebSettings::offlineStorageDefaultQuota(), qint64(0));
    QCOMPARE(g->fontSize(QWebSettings::MinimumLogicalFontSize), 12);
    QCOMPARE(g->fontFamily(QWebSettings::StandardFont), QStringLiteral("DejaVu Serif"));
    QCOMPARE(g->fontFamily(QWebSettings::FixedFont), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(g->fontFamily(QWebSettings::SerifFont), QStringLiteral("DejaVu Serif"));
    QCOMPARE(g->fontFamily(QWebSettings::SansSerifFont), QStringLiteral("DejaVu Sans"));
    // A failure prints the attribute's number, since all nine share one check.
    for (QWebSettings::WebAttribute a :
         {QWebSettings::JavaEnabled, QWebSettings::PluginsEnabled, QWebSettings::JavascriptCanOpenWindows,
          QWebSettings::JavascriptCanAccessClipboard, QWebSettings::DeveloperExtrasEnabled,
          QWebSettings::LinksIncludedInFocusChain, QWebSettings::OfflineStorageDatabaseEnabled,
          QWebSettings::OfflineWebApplicationCacheEnabled, QWebSettings::LocalStorageEnabled})
        QVERIFY2(!g->testAttribute(a), qPrintable(QString::number(int(a))));
    QVERIFY(g->testAttribute(QWebSettings::JavascriptEnabled));
    QVERIFY(g->testAttribute(QWebSettings::AutoLoadImages));
}

void TestBrowserScreen::zoom()
{
    VelaWebView *s = makeScreen();
    Ui::VelaWebView *ui = s->mUi;
    // A press and the state expected after it. Each row starts from where the row before it ended.
    struct Step
    {
        QPushButton *button;
        float factor;
        bool inEnabled;
        bool outEnabled;
    };
    // Each press multiplies or divides by 1.5: 1.0, 1.5, 2.25. The next step up, 3.375, is
    // refused, and so is the step down from 1.0. A button is disabled as soon as its next step
    // would be refused.
    const Step steps[] = {
        {ui->zoomInBtn, 1.5f, true, true},
        {ui->zoomInBtn, 2.25f, false, true},
        {ui->zoomInBtn, 2.25f, false, true},   // 3.375 is refused
        {ui->zoomOutBtn, 1.5f, true, true},
        {ui->zoomOutBtn, 1.0f, true, false},
        {ui->zoomOutBtn, 1.0f, true, false},
    };
    int n = 0;
    for (const Step &step : steps) {
        // A disabled button takes no press; the slot is still called, as a
        // key or another caller would.
        if (step.button == ui->zoomInBtn)
            QMetaObject::invokeMethod(s, "handleZoomIn");
        else
            QMetaObject::invokeMethod(s, "handleZoomOut");
        QVERIFY2(qFuzzyCompare(s->mZoomFactor, step.factor), qPrintable(QString::number(n)));
        // The screen's own factor and the view's are checked separately, because the two could
        // drift apart. The cast brings the view's qreal to the same type for the comparison.
        QVERIFY(qFuzzyCompare(float(ui->webview->zoomFactor()), step.factor));
        QCOMPARE(ui->zoomInBtn->isEnabled(), step.inEnabled);
        QCOMPARE(ui->zoomOutBtn->isEnabled(), step.outEnabled);
        ++n;
    }
}

void TestBrowserScreen::historyButtons()
{
    VelaWebView *s = makeScreen();
    QCommonWebView *view = s->mUi->webview;
    QSignalSpy loaded(view, &QWebView::loadFinished);
    view->load(QUrl::fromLocalFile(localFolder() + QStringLiteral("/a.html")));
    QVERIFY(loaded.wait(VelaTestTime::scaled(20000)));
    // The first page has nothing before it in the history.
    QVERIFY(!s->mUi->backbtn->isEnabled());
    // The click goes through the page's own link, so the view follows it as a user's navigation
    // and a.html stays in the history behind b.html.
    view->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('next').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(view->url().toString().endsWith(QLatin1String("/b.html")), 20000);
    // The address may change before the button does, so each gets a wait of its own.
    QTRY_VERIFY_WITH_TIMEOUT(s->mUi->backbtn->isEnabled(), 20000);
    QVERIFY(!s->mUi->forwardbtn->isEnabled());
    // The screen acts on pressed, not on clicked, so emitting that signal is enough to go back.
    emit s->mUi->backbtn->pressed();
    QTRY_VERIFY_WITH_TIMEOUT(view->url().toString().endsWith(QLatin1String("/a.html")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(s->mUi->forwardbtn->isEnabled(), 20000);
    QVERIFY(!s->mUi->backbtn->isEnabled());
}

void TestBrowserScreen::closeDialogWithoutPopup()
{
    VelaWebView *s = makeScreen();
    QSignalSpy reload(s, &VelaWebView::updateList);
    // With no pop-up open the signal must do nothing; the list must not be reloaded.
    emit s->closeDialog();
    QCOMPARE(reload.count(), 0);

    // The QPointer turns null when the dialog is destroyed, which lets the test look at it after
    // the screen may have deleted it.
    QPointer<VelaRefreshDialog> popup = new VelaRefreshDialog(QStringLiteral("Download....."), s);
    s->mDownloadDialog = popup;
    emit s->closeDialog();
    QCOMPARE(reload.count(), 1);
    QVERIFY(!s->mDownloadDialog);
    // No event loop runs between the signal and this line, so the dialog has to be deleted at
    // once; a deleteLater() would still leave it alive here.
    QVERIFY(popup.isNull());
}

namespace {
class KeySeen : public QObject
{
public:
    QList<QPair<int, QString>> keys;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            keys << qMakePair(k->key(), k->text());
        }
        // Returning false lets the key go on to the view; the filter only watches.
        return false;
    }
};
} // namespace

void TestBrowserScreen::handleKeyReachesView()
{
    VelaWebView *s = makeScreen();
    KeySeen seen;
    s->mUi->webview->installEventFilter(&seen);
    // The slot is called by name and directly, so the key event has been delivered by the time the
    // call returns. Only presses are recorded, so a release would not change the count.
    QVERIFY(QMetaObject::invokeMethod(s, "handleKey", Q_ARG(int, Qt::Key_B), Q_ARG(QString, QStringLiteral("b"))));
    QCOMPARE(seen.keys.size(), 1);
    QCOMPARE(seen.keys.first().first, int(Qt::Key_B));
    QCOMPARE(seen.keys.first().second, QStringLiteral("b"));
}

void TestBrowserScreen::deleteWithUrlPopup()
{
    VelaWebView *s = makeScreen();
    // The keyboard has no parent, so Qt will not delete it along with the screen. Its end has to
    // come from the screen's own destructor.
    QPointer<QSettingKeyBoard> popup = new QSettingKeyBoard;
    s->mUrlKeyBoard = popup;
    delete m_screen;
    m_screen = nullptr;
    QVERIFY(popup.isNull());
    QVERIFY(!Vela::settings()->value(QStringLiteral("setting/wifi/WebViewExist")).toBool());
}

void TestBrowserScreen::linkCheck_data()
{
    QTest::addColumn<QString>("tool");      // the wireless tool's script; empty: no tool
    QTest::addColumn<QByteArray>("address");   // of the wireless interface; empty: none
    QTest::addColumn<int>("status");

    // The expected status is 0 only when the tool reports a link and the interface has an address
    // other than loopback; each other row breaks one of the two.
    QTest::newRow("linked, with an address") << QString::fromLatin1(Associated) << QByteArray("192.168.1.23") << 0;
    QTest::newRow("an IPv6 address counts") << QString::fromLatin1(Associated) << QByteArray("fe80::1") << 0;
    QTest::newRow("loopback only") << QString::fromLatin1(Associated) << QByteArray() << 1;
    QTest::newRow("loopback written out") << QString::fromLatin1(Associated) << QByteArray("127.0.0.1") << 1;
    QTest::newRow("Not-Associated") << QString::fromLatin1(NotAssociated) << QByteArray("192.168.1.23") << 1;
    QTest::newRow("Disconnected") << QStringLiteral("echo 'wlan0 Disconnected'") << QByteArray("192.168.1.23") << 1;
    // With the program file removed the check cannot even start it, and that must count as no
    // link.
    QTest::newRow("no tool") << QString() << QByteArray("192.168.1.23") << 1;
    // A shell that kills itself ends by a signal instead of an exit code, and with no output to
    // read.
    QTest::newRow("a tool killed by a signal") << QStringLiteral("kill -9 $$") << QByteArray("192.168.1.23") << 1;
}

// The status, the title and whether the start page is loaded.
void TestBrowserScreen::linkCheck()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, address);
    QFETCH(int, status);

    // init() has already set up a working link, so an empty tool or address has to be taken away
    // and not just left unwritten.
    if (tool.isEmpty())
        QFile::remove(root.host(QStringLiteral("/usr/local/sbin/iwconfig")));
    else
        QVERIFY(root.addProgram("/usr/local/sbin/iwconfig", tool));
    if (address.isEmpty())
        QFile::remove(root.host(QStringLiteral("/var/lib/sim/wlan0.addr")));
    else
        QVERIFY(root.writeFile("/var/lib/sim/wlan0.addr", address + '\n'));

    VelaWebView *s = makeScreen();
    activate(s);
    QCOMPARE(s->m_netStatus, status);
    QVERIFY(manager.bar.isHidden());
    // value() gives an empty string for the index -1, so a screen that set no title fails the
    // comparison instead of stopping the program.
    QCOMPARE(manager.titles.value(manager.titles.size() - 1),
             status == 0 ? QStringLiteral("Internet") : QStringLiteral("Internet not connected"));
    // init() removed the card file, so a working link leads to the home page. Without a link
    // nothing may be requested at all.
    QCOMPARE(requested(s), status == 0 ? homeUrl(s) : QString());
}

void TestBrowserScreen::hangingToolKilled()
{
    // exec replaces the shell with sleep, so ending the process ends the sleep itself and leaves
    // no child running for the rest of the minute.
    QVERIFY(root.addProgram("/usr/local/sbin/iwconfig", QStringLiteral("exec sleep 60")));
    VelaWebView *s = makeScreen();
    QElapsedTimer t;
    t.start();
    activate(s);
    // The activation blocks until the limit has passed; the 100 ms allow for coarse timers.
    QVERIFY(t.elapsed() >= VelaWebView::linkCheckLimit - 100);
    QCOMPARE(s->m_netStatus, 1);
    QCOMPARE(s->mProcess->state(), QProcess::NotRunning);
    QVERIFY(requested(s).isEmpty());
    QCOMPARE(manager.titles.value(manager.titles.size() - 1), QStringLiteral("Internet not connected"));
}

void TestBrowserScreen::startAddress_data()
{
    QTest::addColumn<QByteArray>("card");   // connectInfo.txt; "-": none
    QTest::addColumn<QString>("path");      // served path loaded; empty: the home page; "=": this address

    // In these texts %1 stands for the page server's address, whose port is known only once the
    // test runs.
    QTest::newRow("no card file") << QByteArray("-") << QString();
    QTest::newRow("url line") << QByteArray("essid^net\nurl^%1/start\n") << QStringLiteral("/start");
    // The word before the ^ only has to begin with url, but in small letters: urlx is taken, while
    // URL in the next row is not.
    QTest::newRow("urlx counts") << QByteArray("urlx^%1/x\n") << QStringLiteral("/x");
    QTest::newRow("URL in capitals") << QByteArray("URL^%1/caps\n") << QString();
    QTest::newRow("a lone url") << QByteArray("url\n") << QString();
    QTest::newRow("url with an empty address") << QByteArray("url^\n") << QString();
    // Only web addresses are taken from the card; for a file or ftp address the home page is
    // loaded instead.
    QTest::newRow("a file address") << QByteArray("url^file:///x\n") << QString();
    QTest::newRow("an ftp address") << QByteArray("url^ftp://127.0.0.1/x\n") << QString();
    QTest::newRow("an https address") << QByteArray("url^https://127.0.0.1:9/secure\n")
                                      << QStringLiteral("=https://127.0.0.1:9/secure");
    QTest::newRow("the first of two url lines") << QByteArray("url^%1/one\nurl^%1/two\n") << QStringLiteral("/one");
    QTest::newRow("Windows line ends") << QByteArray("url^%1/crlf\r\nkey^k\r\n") << QStringLiteral("/crlf");
}

void TestBrowserScreen::startAddress()
{
    QFETCH(QByteArray, card);
    QFETCH(QString, path);

    PageServer server;
    QVERIFY(server.server.isListening());
    // arg() replaces every %1, so both lines of the two-address card get the server's address.
    // Cards without a marker are written as they are. server.url() with an empty path gives no
    // final slash, and the card's text supplies it.
    if (card != "-")
        QVERIFY(root.writeFile("/mnt/mmc/connectInfo.txt",
                               card.contains("%1") ? QString::fromLatin1(card).arg(server.url(QString())).toUtf8()
                                                   : card));
    VelaWebView *s = makeScreen();
    activate(s);
    QCOMPARE(s->m_netStatus, 0);
    if (path.isEmpty()) {
        QCOMPARE(requested(s), homeUrl(s));
        // For the home page the current address is its plain file path, while requested() gives
        // the same page as a file URL.
        QCOMPARE(s->mCurrentUrl, s->mHomePage);
    } else if (path.startsWith(QLatin1Char('='))) {
        QCOMPARE(requested(s), path.mid(1));
        // Nothing has to answer at this address, so the attempt is stopped once the request has
        // been seen.
        s->mUi->webview->stop();
    } else {
        QCOMPARE(requested(s), server.url(path));
        // This goes beyond the request: the page must really be fetched from the server, and
        // fetched once.
        QTRY_COMPARE_WITH_TIMEOUT(server.paths, QStringList{path}, 20000);
    }
    // For the home page and the https address this catches a load from the server that should not
    // have happened.
    QVERIFY(server.paths.size() <= 1);
}

void TestBrowserScreen::currentAddressOnNextActivation()
{
    PageServer server;
    QVERIFY(root.writeFile("/mnt/mmc/connectInfo.txt", ("url^" + server.url(QStringLiteral("/start"))).toUtf8()));
    VelaWebView *s = makeScreen();
    QSignalSpy loaded(s->mUi->webview, &QWebView::loadFinished);
    activate(s);
    QVERIFY(loaded.wait(VelaTestTime::scaled(20000)));
    QCOMPARE(s->mCurrentUrl, server.url(QStringLiteral("/start")));
    // The user goes on to a local page; the next activation reloads it.
    s->mUi->webview->load(QUrl::fromLocalFile(localFolder() + QStringLiteral("/b.html")));
    QVERIFY(loaded.wait(VelaTestTime::scaled(20000)));
    activate(s);
    // The card still names /start, so a screen that read it again would show that address here.
    QCOMPARE(requested(s), QUrl::fromLocalFile(localFolder() + QStringLiteral("/b.html")).toString());
}

// Activations keep the one access manager that adds the device code.
void TestBrowserScreen::oneManager()
{
    VelaWebView *s = makeScreen();
    QNetworkAccessManager *first = s->mUi->webview->page()->networkAccessManager();
    // The manager is in place before the first activation, so the first load already goes through
    // it.
    QVERIFY(qobject_cast<VelaNetworkAccessManager *>(first));
    for (int i = 0; i < 3; ++i)
        activate(s);
    QCOMPARE(s->mUi->webview->page()->networkAccessManager(), first);
    // The count would show a manager that an activation made and left behind, even if the page
    // went on using the first one.
    QCOMPARE(s->findChildren<VelaNetworkAccessManager *>().size(), 1);
}

void TestBrowserScreen::urlLine()
{
    VelaWebView *s = makeScreen();
    // The page need not exist: only its address is handed to the slot, and nothing is loaded.
    const QString page = QUrl::fromLocalFile(localFolder() + QStringLiteral("/help.html")).toString();
    QMetaObject::invokeMethod(s, "handleURLChanged", Q_ARG(QUrl, QUrl(page)));
    QCOMPARE(s->mCurrentUrl, page);
    QCOMPARE(s->mUi->url->text(), QStringLiteral("http://local/help.html"));
    const struct
    {
        int progress;
        QString text;
    } rows[] = {
        {45, QStringLiteral("http://local/help.html (45%)")},
        {1, QStringLiteral("http://local/help.html (1%)")},
        {94, QStringLiteral("http://local/help.html (94%)")},
        {95, QStringLiteral("http://local/help.html")},
        {0, QStringLiteral("http://local/help.html")},
    };
    for (const auto &row : rows) {
        s->mProgress = row.progress;
        QMetaObject::invokeMethod(s, "adjustTitle");
        QCOMPARE(s->mUi->url->text(), row.text);
    }
    // The local path form and other addresses.
    QMetaObject::invokeMethod(s, "handleURLChanged", Q_ARG(QUrl, QUrl(QStringLiteral("http://local/"))));
    QCOMPARE(s->mUi->url->text(), QStringLiteral("http://local/"));
    QMetaObject::invokeMethod(s, "handleURLChanged", Q_ARG(QUrl, QUrl(QStringLiteral("http://127.0.0.1/a"))));
    QCOMPARE(s->mUi->url->text(), QStringLiteral("http://127.0.0.1/a"));
}

void TestBrowserScreen::longAddressElided()
{
    VelaWebView *s = makeScreen();
    s->show();
    QVERIFY(QTest::qWaitForWindowExposed(s));
    // With 17 characters before the 300 letters the address is far wider than the button.
    const QString address = QStringLiteral("http://127.0.0.1/") + QString(300, QLatin1Char('a'));
    QMetaObject::invokeMethod(s, "handleURLChanged", Q_ARG(QUrl, QUrl(address)));
    const QFontMetrics fm(s->mUi->url->font());
    const QString text = s->mUi->url->text();
    QVERIFY(text.endsWith(QChar(0x2026)));
    QVERIFY(text.startsWith(QLatin1String("http://127.0.0.1/aaa")));
    // The address is cut to leave room for the progress text, so the percentage can be added
    // without pushing the ellipsis out of sight.
    QVERIFY(fm.horizontalAdvance(text) <= s->mUi->url->width() - fm.horizontalAdvance(QStringLiteral("(00) ")));
    s->mProgress = 45;
    QMetaObject::invokeMethod(s, "adjustTitle");
    QVERIFY(s->mUi->url->text().endsWith(QChar(0x2026) + QStringLiteral(" (45%)")));
    // Only the label is shortened. The next activation loads from this value, so it has to stay
    // complete.
    QCOMPARE(s->mCurrentUrl, address);   // the whole address is kept
}

void TestBrowserScreen::typedAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");   // under the local folder; "-": nothing loaded; else "=" and the address

    QTest::newRow("a local page") << QStringLiteral("http://local/x.html") << QStringLiteral("x.html");
    // The path is resolved before it is judged: sub/../x.html ends inside the folder and is
    // loaded, while a path that ends outside it is refused.
    QTest::newRow("a local page through a folder") << QStringLiteral("http://local/sub/../x.html")
                                                    << QStringLiteral("x.html");
    QTest::newRow("leaving the local folder") << QStringLiteral("http://local/../../x") << QStringLiteral("-");
    QTest::newRow("leaving it far") << QStringLiteral("http://local/../../../../../../x") << QStringLiteral("-");
    // %2e is an encoded dot in either case of its letter, so this is the same climb as ../../x and
    // must be refused like it.
    QTest::newRow("leaving it encoded") << QStringLiteral("http://local/%2e%2e/%2E%2E/x") << QStringLiteral("-");
    // Without the slash, or in capitals as in the next row, the address is not taken for a local
    // page. It is requested as an ordinary web address, with the scheme and host in small letters.
    QTest::newRow("without the final slash") << QStringLiteral("http://local") << QStringLiteral("=http://local/");
    QTest::newRow("in capitals") << QStringLiteral("HTTP://LOCAL/x.html") << QStringLiteral("=http://local/x.html");
    QTest::newRow("a web address") << QStringLiteral("http://127.0.0.1:9/p.html") << QStringLiteral("=http://127.0.0.1:9/p.html");
}

void TestBrowserScreen::typedAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);

    VelaWebView *s = makeScreen();
    auto *popup = new QSettingKeyBoard(s);
    popup->setText(typed);
    // The keyboard is put in place by hand, as if the user had opened it and typed; processUrl
    // takes the text from there.
    s->mUrlKeyBoard = popup;
    s->mUi->webview->stop();
    QMetaObject::invokeMethod(s, "processUrl");
    if (file == QLatin1String("-")) {
        // The screen was never activated, so an empty address means that the refused text caused
        // no load at all, not even of the home page.
        QVERIFY(requested(s).isEmpty());
        QVERIFY(s->mCurrentUrl.isEmpty());
    } else if (file.startsWith(QLatin1Char('='))) {
        QCOMPARE(requested(s), file.mid(1));
        s->mUi->webview->stop();
    } else {
        const QString local = QUrl::fromLocalFile(localFolder() + QLatin1Char('/') + file).toString();
        QCOMPARE(requested(s), local);
        QCOMPARE(s->mUi->url->text(), QStringLiteral("http://local/") + file);
    }
}

// The screen is made of widgets, so the tests need the QApplication that this macro creates before
// it runs them.
QTEST_MAIN(TestBrowserScreen)
#include "tst_browserscreen.moc"
