// The kit start-up, its host timer and events, and the view's error paths
// over a fake kit: what the program registers and in which order, a kit
// that does not start, error lists that are fatal, name a password or grow
// after loading.
#include "docview/kit/qadobedocview.h"
#include "docview/kit/qadobeclient.h"
#include "docview/kit/qadobekit.h"
#include "docview/kit/qfontprovider.h"

#include <QProcess>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// A document whose loading the test scripts: reports go to the client when
// the test says so.
class FakeDocument : public dpdoc::Document
{
public:
    explicit FakeDocument(dpdoc::DocumentClient *c) : client(c) {}
    ~FakeDocument() override { *alive = false; }
    // The document deletes itself, so it has to come from new, and FakeHost::last must not be used
    // after this call.
    void release() override { delete this; }
    void setURL(const dp::String &u) override { url = u; }
    void setDocumentPassword(const dp::String &p) override { passwords << p; }
    // The view gets no renderer from this document; noRendererAnswers() rests on that.
    dpdoc::Renderer *createRenderer(dpdoc::RendererClient *) override { return nullptr; }
    // Only DC.title has an answer, and it is empty unless a test sets it. The view then falls back
    // to the file name, as warningsAfterLoading() expects.
    dp::String getMetadata(const dp::String &name, int) override { return name == "DC.title" ? title : dp::String(); }
    dpdoc::ErrorList *getErrorList() override;
    double getPageCount() override { return 0; }
    dpdoc::Location *getBeginning() override { return nullptr; }
    dpdoc::Location *getEnd() override { return nullptr; }
    dpdoc::Location *getLocationFromBookmark(const dp::String &) override { return nullptr; }
    dpdoc::Location *getLocationFromPagePosition(double) override { return nullptr; }
    dp::String getText(dpdoc::Location *, dpdoc::Location *) override { return dp::String(); }
    bool findText(dpdoc::Location *, dpdoc::Location *, unsigned int, const dp::String &, dpdoc::Location **,
                  dpdoc::Location **) override { return false; }
    dpdoc::TOCItem *getTocRoot() override { return nullptr; }

    // Public, so that a test can send reports to the view through it, as a kit would.
    dpdoc::DocumentClient *client;
    dp::String url;
    dp::String title;
    QList<dp::String> passwords;
    // A change here reaches the view only when it asks for a new error list, so tests follow it
    // with reportErrorListChange().
    QList<dp::String> errors;
    // What the list says of itself, independent of its entries: a test can pair a password entry
    // with a list that is not fatal.
    bool fatal = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Holds its own copies of the entries and the flag, so a list already handed out does not change
// when the test edits the document. Whoever receives it frees it through release().
class FakeErrorList : public dpdoc::ErrorList
{
public:
    FakeErrorList(const QList<dp::String> &e, bool f) : m_errors(e), m_fatal(f) {}
    void release() override { delete this; }
    int count() override { return m_errors.size(); }
    // An index outside the list gives an empty string instead of an assertion.
    dp::String item(int i) override { return m_errors.value(i); }
    bool hasFatalErrors() override { return m_fatal; }

private:
    QList<dp::String> m_errors;
    bool m_fatal;
};

// Defined down here because it needs the complete FakeErrorList. Each call makes a new list that
// the caller has to release.
dpdoc::ErrorList *FakeDocument::getErrorList()
{
    return new FakeErrorList(errors, fatal);
}

// Writes most calls down as text in the order they arrive, so that a start-up can be compared with
// a list of strings. The mobile query and the creation of documents are not recorded, so they do
// not show up in that list.
class FakeHost : public dpkit::Host
{
public:
    bool start(int options) override
    {
        calls << QStringLiteral("start %1").arg(options);
        return starts;
    }
    void addVersionInfo(const dp::String &n, const dp::String &v) override
    {
        calls << QStringLiteral("version %1=%2").arg(QString::fromUtf8(n), QString::fromUtf8(v));
    }
    void registerCryptProvider() override { calls << QStringLiteral("crypt"); }
    void registerDeviceProvider() override { calls << QStringLiteral("unix device"); }
    bool isMobile() override
    {
        // An unset variable reads as an empty array, so unset, empty and "0" all mean not mobile,
        // and a value such as "1" means mobile.
        const QByteArray v = qgetenv("ADOBE_DE_MOBILE");
        return !v.isEmpty() && v != "0";
    }
    void setupDefaultDevice() override { calls << QStringLiteral("default device"); }
    void startFileSystem() override { calls << QStringLiteral("file system"); }
    void registerDocumentProviders() override { calls << QStringLiteral("providers"); }
    void setTimerProvider(dptimer::MultiplexedTimerProvider *p) override
    {
        calls << QStringLiteral("timer");
        // Installed for real besides being recorded, because timerProvider() fetches it again and
        // schedules tasks on it.
        dptimer::setTimerProvider(p);
    }
    dpdoc::Document *createDocument(dpdoc::DocumentClient *client, const dp::String &mime) override
    {
        if (mime != "application/pdf")
            return nullptr;
        // Each new document replaces the pointer, so a test has to read it right after its own
        // createView(). The host does not own the document.
        last = new FakeDocument(client);
        return last;
    }

    bool starts = true;
    QStringList calls;
    FakeDocument *last = nullptr;
};

// Serves the tests that run in this process; the child processes use a recorder of their own in
// probe().
FakeHost host;

// Does not delete itself after running, so tasks can live on the stack of the test as long as they
// outlast their schedule.
class CountingTask : public dptimer::TimerTask
{
public:
    void run() override { ++runs; }
    int runs = 0;
};

} // namespace

// Two groups of tests share this class. startUp() and brokenStart() launch this same executable
// again with a probe option and compare what it prints, since a kit starts once per process. The
// others run here against the global host and play the part of the kit by calling the document's
// client directly.
class TestAdobeKit : public QObject
{
    Q_OBJECT

private slots:
    void startUp_data();
    void startUp();
    void brokenStart();
    void hostTimer();
    void timerProvider();
    void events();
    void fatalErrorList_data();
    void fatalErrorList();
    void warningsAfterLoading();
    void stateThreeAlwaysReported();
    void noRendererAnswers();
};

// Start-up runs once per process: each case runs in a child of this test.
void TestAdobeKit::startUp_data()
{
    // A null string leaves the variable unset, which is a different case from "0", though both
    // expect the same calls.
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QStringList>("calls");
    const QStringList head {QStringLiteral("start 16"), QStringLiteral("version product=Vela"),
                            QStringLiteral("version jpeg=62"), QStringLiteral("crypt"), QStringLiteral("unix device")};
    const QStringList tail {QStringLiteral("file system"), QStringLiteral("providers"), QStringLiteral("timer")};
    // The default device is set up between the device provider and the file system; only the
    // mobile case leaves that step out.
    QTest::newRow("unset") << QString() << head + QStringList {QStringLiteral("default device")} + tail;
    QTest::newRow("0") << "0" << head + QStringList {QStringLiteral("default device")} + tail;
    QTest::newRow("1") << "1" << head + tail;
}

void TestAdobeKit::startUp()
{
    QFETCH(QString, mobile);
    QFETCH(QStringList, calls);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first, so that a value from the surrounding environment cannot decide the "unset"
    // case.
    env.remove(QStringLiteral("ADOBE_DE_MOBILE"));
    if (!mobile.isNull())
        env.insert(QStringLiteral("ADOBE_DE_MOBILE"), mobile);
    child.setProcessEnvironment(env);
    // The option is caught in main() before any test runs, so the child only probes and does not
    // start the whole suite again.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-probe")});
    QVERIFY(child.waitForFinished(VelaTestTime::scaled(60000)));
    QCOMPARE(child.exitCode(), 0);
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The second start registers nothing again.
    QCOMPARE(out, calls + (QStringList {QStringLiteral("again 1"), QStringLiteral("font provider 1")}));
}

// After a failed start nothing may be registered. "start 16" appears once although the probe calls
// initKit() twice, so the failure is remembered and not tried again; views and metadata are
// refused as well.
void TestAdobeKit::brokenStart()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--broken-probe")});
    QVERIFY(child.waitForFinished(VelaTestTime::scaled(60000)));
    QCOMPARE(child.exitCode(), 0);
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(out, (QStringList {QStringLiteral("start 16"), QStringLiteral("first 0"), QStringLiteral("again 0"),
                                QStringLiteral("view 0"), QStringLiteral("metadata 0")}));
}

void TestAdobeKit::hostTimer()
{
    // Calling this again in every test that needs the kit is harmless and lets each of them run
    // alone.
    QVERIFY(QAdobeDocView::initKit());
    QAdobeTimer timer;
    timer.cancel();             // stopped: nothing happens
    QVERIFY(!timer.isActive());
    // Long enough not to fire during the test, so the timer is surely still running when the new
    // interval is set.
    timer.setTimeout(100000);
    const int first = timer.timerId();
    QVERIFY(timer.isActive());
    timer.setTimeout(50);       // a new interval restarts it
    QVERIFY(timer.isActive());
    QVERIFY(timer.timerId() > 0);
    timer.cancel();
    QVERIFY(!timer.isActive());
    Q_UNUSED(first);
}

void TestAdobeKit::timerProvider()
{
    QVERIFY(QAdobeDocView::initKit());
    dptimer::MultiplexedTimerProvider *provider = dptimer::timerProvider();
    QVERIFY(provider);
    // These tasks are on the stack, so none may still be scheduled when the function returns; the
    // wait for pending() to reach 0 covers that.
    CountingTask soon, later, cancelled;
    // The task due at 40 ms is scheduled before the one due at once, so the second call has to
    // bring the next due time forward.
    provider->schedule(&later, 40);
    provider->schedule(&soon, 0);
    const int id = provider->schedule(&cancelled, 0);
    provider->cancel(id);
    QTRY_COMPARE(soon.runs, 1);
    QTRY_COMPARE(later.runs, 1);
    // Checked after the 40 ms task has run. The cancelled one was due at 0 ms and would have run
    // by then.
    QCOMPARE(cancelled.runs, 0);
    QTRY_COMPARE(provider->pending(), 0);
    // With nothing left to run, the host timer has to stop too and not keep waking the program.
    QTRY_VERIFY(!QAdobeKit::kitTimer()->isActive());
}

// Pins the numbers behind the named constants. Types are counted within their kind: NT_BACK is 3
// in kind 1, and MT_CLICK is 3 in kind 2.
void TestAdobeKit::events()
{
    QAdobeEvent back(dpdoc::EK_NAVIGATION, dpdoc::NT_BACK);
    QCOMPARE(back.getEventKind(), 1);
    QCOMPARE(back.getEventType(), 3);
    QVERIFY(!back.isRejected());
    back.reject();
    QVERIFY(back.isRejected());
    QAdobeMouseEvent tap(dpdoc::MT_CLICK, 12, 34);
    QCOMPARE(tap.getEventKind(), 2);
    QCOMPARE(tap.getEventType(), 3);
    // The constructor is given neither modifiers nor a button, so these two are its defaults.
    QCOMPARE(tap.getModifiers(), 0);
    QCOMPARE(tap.getButton(), 1);
    QCOMPARE(QPoint(tap.getX(), tap.getY()), QPoint(12, 34));
}

void TestAdobeKit::fatalErrorList_data()
{
    QTest::addColumn<QList<QByteArray>>("errors");
    QTest::addColumn<bool>("listFatal");
    QTest::addColumn<QString>("message");
    QTest::newRow("no password entry") << QList<QByteArray> {"E_PDF_BROKEN"} << true << QString();
    // The password entry stands between two others and carries a trailing number, so the view has
    // to search the whole list and must not insist on an exact match.
    QTest::newRow("password entry") << QList<QByteArray> {"W_X", "E_PDF_STD_SECURITY_PASSWORD 3", "E_Y"} << true
                                    << QStringLiteral("Wrong password.");
    // A password entry ends the load even when the list calls itself not fatal.
    QTest::newRow("password entry, list not fatal") << QList<QByteArray> {"W_X", "E_PDF_STD_SECURITY_PASSWORD"}
                                                    << false << QStringLiteral("Wrong password.");
}

// Sends a scripted error list during loading and expects a single fatal report for it, however
// many entries the list has. Without a password entry the message is empty.
void TestAdobeKit::fatalErrorList()
{
    QFETCH(QList<QByteArray>, errors);
    QFETCH(bool, listFatal);
    QFETCH(QString, message);
    std::unique_ptr<QDocView> view(QAdobeDocView::createView(QStringLiteral("application/pdf"), nullptr));
    QVERIFY(view);
    // createView() has just had the host make this document, so the pointer belongs to the view
    // under test.
    FakeDocument *doc = host.last;
    QSignalSpy reports(view.get(), SIGNAL(errorOccurred(QString, bool)));
    view->setUrl(QUrl::fromLocalFile(QStringLiteral("/books/Tale.pdf")));
    QCOMPARE(doc->url, QByteArray("file:///books/Tale.pdf"));
    doc->errors = errors;
    doc->fatal = listFatal;
    doc->client->reportErrorListChange();
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.at(0).at(0).toString(), message);
    QCOMPARE(reports.at(0).at(1).toBool(), true);
    // Loading is cancelled without another message.
    QVERIFY(!doc->client->canContinueProcessing(1));
    // A second fatal list while failed sends nothing more.
    doc->client->reportErrorListChange();
    QCOMPARE(reports.size(), 1);
    QVERIFY(static_cast<QAdobeDocView *>(view.get())->isFailed());
}

void TestAdobeKit::warningsAfterLoading()
{
    std::unique_ptr<QDocView> view(QAdobeDocView::createView(QStringLiteral("application/pdf"), nullptr));
    FakeDocument *doc = host.last;
    QSignalSpy reports(view.get(), SIGNAL(errorOccurred(QString, bool)));
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    view->setUrl(QUrl::fromLocalFile(QStringLiteral("/books/Tale.pdf")));
    doc->client->reportLoadingState(1);
    doc->client->reportLoadingState(2);
    // The list grows after loading, without a fatal entry: nothing is shown.
    doc->errors << "W_FONT_MISSING";
    doc->client->reportErrorListChange();
    doc->errors << "W_IMAGE_BROKEN";
    doc->client->reportErrorListChange();
    QCOMPARE(reports.size(), 0);
    // Only the two states reported above were passed on; the error lists added no state.
    QCOMPARE(states.size(), 2);
    QVERIFY(!static_cast<QAdobeDocView *>(view.get())->isFailed());
    // The fake document has no title, so the last part of the URL is shown.
    QCOMPARE(view->title(), QStringLiteral("Tale.pdf"));
}

void TestAdobeKit::stateThreeAlwaysReported()
{
    std::unique_ptr<QDocView> view(QAdobeDocView::createView(QStringLiteral("application/pdf"), nullptr));
    FakeDocument *doc = host.last;
    QSignalSpy reports(view.get(), SIGNAL(errorOccurred(QString, bool)));
    view->setUrl(QUrl::fromLocalFile(QStringLiteral("/books/Tale.pdf")));
    doc->client->reportLoadingState(3);
    doc->client->reportLoadingState(3);
    // Each failed state is passed on, even a repeated one, whereas a second fatal error list in
    // fatalErrorList() sends nothing more.
    QCOMPARE(reports.size(), 2);
    for (const auto &r : reports) {
        QCOMPARE(r.at(0).toString(), QString());
        QCOMPARE(r.at(1).toBool(), true);
    }
    // The kit's own error texts are not shown; its password warning is.
    doc->client->reportDocumentError("E_SOMETHING_ELSE");
    doc->client->reportDocumentError("W_PDF_STD_SECURITY_PASSWORD");
    // Two reports from the failed states and one for the password warning make three, so
    // E_SOMETHING_ELSE added none.
    QCOMPARE(reports.size(), 3);
    QCOMPARE(reports.last().at(0).toString(), QStringLiteral("Wrong password."));
    QCOMPARE(reports.last().at(1).toBool(), false);
}

// Without a renderer every call has to give its own form of "nothing done": false, a null
// bookmark, -1 for a selection or a count of 0.
void TestAdobeKit::noRendererAnswers()
{
    std::unique_ptr<QDocView> view(QAdobeDocView::createView(QStringLiteral("application/pdf"), nullptr));
    QVERIFY(!view->goBack());
    QVERIFY(!view->goForward());
    QVERIFY(!view->nextScreen());
    QVERIFY(!view->gotoPage(0));
    QVERIFY(!view->bookmark());
    QCOMPARE(view->selectText(0, QPoint(1, 1)), -1);
    QCOMPARE(view->highlightCount(), 0);
    QCOMPARE(view->type(), QStringLiteral("adobe"));
    // FakeHost makes documents for application/pdf only, so there is no view for another type.
    QVERIFY(!QAdobeDocView::createView(QStringLiteral("application/epub+zip"), nullptr));
}

// Runs in the child process: starts the kit twice against a fresh recorder and prints one line for
// each recorded call or result, which the parent splits and compares.
static int probe(const char *mode)
{
    FakeHost recorder;
    recorder.starts = std::strcmp(mode, "--broken-probe") != 0;
    dpkit::setHost(&recorder);
    const bool first = QAdobeDocView::initKit();
    // Noted between the two starts, so anything the second start registered would follow this
    // line.
    recorder.calls << QStringLiteral("first %1").arg(first);
    const bool again = QAdobeDocView::initKit();
    // Copied only after the second start, so that repeated registrations would show in the output.
    QStringList out = recorder.calls;
    if (!recorder.starts) {
        out << QStringLiteral("again %1").arg(again);
        out << QStringLiteral("view %1").arg(QAdobeDocView::createView(QStringLiteral("application/pdf"), nullptr) != nullptr);
        out << QStringLiteral("metadata %1").arg(QAdobeDocView::readMetaData(QUrl::fromLocalFile(QStringLiteral("/a.pdf")), QString()) != nullptr);
    } else {
        // The expected list has no such line. Should the first start fail, "first 0" would remain
        // and the comparison in startUp() would notice it.
        out.removeAll(QStringLiteral("first 1"));
        out << QStringLiteral("again %1").arg(again);
        // The device font is ready before the first document opens.
        out << QStringLiteral("font provider %1").arg(QAdobeFontProvider::isMade());
    }
    printf("%s\n", qPrintable(out.join(QLatin1Char('\n'))));
    // The recorder is a local variable, so the kit must not keep a pointer to it after the return.
    dpkit::setHost(nullptr);
    return 0;
}

// Written out instead of QTEST_MAIN because the probe options have to be handled before Qt Test
// reads the arguments, and the host has to be set before the first test.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--start-probe") || !std::strcmp(argv[i], "--broken-probe"))
            return probe(argv[i]);
    dpkit::setHost(&host);
    TestAdobeKit test;
    // qExec() returns the number of failed tests, so the exit code is 0 only when all have passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_adobekit.moc"
