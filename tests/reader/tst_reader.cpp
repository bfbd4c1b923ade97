// The reading screen over a scripted document view: opening and closing,
// load states and errors, the saved reading state, page turns by key, pen
// and stroke, zoom, fit, full page and the page-mode pop-up.
#include "fakedocview.h"
#include "readerstack.h"
#include "testroot.h"

#include "device/vela.h"
#include "input/velakeyboard.h"
#include "library/velamarkmodel.h"
#include "power/velapowerstate.h"
#include "reader/veladoclayout.h"
#include "reader/velareader.h"
#include "reader/velasubmenu.h"
#include "widgets/velagotopage.h"
#include "widgets/velainfodialog.h"
#include "widgets/velapageslider.h"
#include "widgets/velarefreshdialog.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// Runs a VelaReader inside a ReaderStack, with a FakeDocView in place of a real document view. The
// factory set in initTestCase makes the fake, keeps it in m_fake and counts it in m_created; the
// reader gets its view from the event loop after openUrl, so tests wait for it. A test then
// reports states and pages on the fake by hand and checks its recorded calls, the navigation
// widgets, or the record a new VelaMarkModel reads back. Pop-ups run modally, so their answers are
// queued with whenModal before the call that opens them. init and cleanup renew stack and reader
// for each test, while m_root and the settings outlast them.
class TestReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensBehindTheBusyPopup();
    void sameBookAgain();
    void sameBookAfterErrorOpensAfresh();
    void backOnBusyPopupGivesUpTheOpening();
    void differentBookSavesTheOldOne();
    void fb2StartLocationAfterLoading();
    void storedScale_data();
    void storedScale();
    void storedScaleWhileLoading_data();
    void storedScaleWhileLoading();
    void failedOpenKeepsThePosition_data();
    void failedOpenKeepsThePosition();
    void noViewForTheBook();
    void unmountWithTheMenuOpen();
    void fileChange();
    void rotationPlacesThePopupAgain();
    void turnedBoxesFollowWidth_data();
    void turnedBoxesFollowWidth();
    void menuStandsOnTheNavigationBar_data();
    void menuStandsOnTheNavigationBar();
    void inputRefused_data();
    void inputRefused();
    void backLeavesFullPageThenTheReader();
    void wheel_data();
    void wheel();
    void pressPans_data();
    void pressPans();
    void zoomOutLandsOnFit();
    void zoomInHiddenAtMaximum_data();
    void zoomInHiddenAtMaximum();
    void fitFollowsRotation_data();
    void fitFollowsRotation();
    void pageModeDialog_data();
    void pageModeDialog();
    void busyScheme_data();
    void busyScheme();
    void menuFromTheMenuKey();
    void goToPage();
    void positionStoredWhenCovered();

private:
    QString book(const QString &name);
    // Opens path on the reader and lets the view report state.
    void open(const QString &path, int state = QDocView::Loaded, const QString &location = QString());
    VelaRefreshDialog *busyPopup() const;
    // Looks the name up among the reader's descendants. It must match a widget, as the callers use
    // the result at once.
    QWidget *navButton(const char *name) const { return m_reader->findChild<QWidget *>(QLatin1String(name)); }
    static bool sendKey(QWidget *w, int key);
    int savedPage(const QString &path);

    // Lives as long as the test object, so book files outlast the reader of a single test. Tests
    // whose stored state matters therefore take book names of their own.
    TestRoot m_root;
    ReaderStack *m_stack = nullptr;
    VelaReader *m_reader = nullptr;
    // The view made last. The reader decides when a view goes, so this is a guarded pointer that
    // turns null with it.
    QPointer<FakeDocView> m_fake;
    // Views made since init. An opening for which the factory gave no view is not counted.
    int m_created = 0;
    // While set, the factory returns null before it touches m_fake or m_created.
    bool m_failCreate = false;
    // Runs on a new view before the reader receives it, so what it sets is already there at the
    // reader's first call.
    std::function<void(FakeDocView *)> m_configure;
};

// The factory is set once for the whole run. It looks at m_failCreate and m_configure each time it
// is called, so a test may change them between two openings.
void TestReader::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
    // The settings file is named after the test program: baseName() cuts the file name at its
    // first dot, so a program called tst_reader gets tst_reader.ini.
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    m_root.writeFile("/home/settings/" + base + ".ini", "[setting]\ninitial=false\n");
    VelaReader::setViewFactory([this](const QString &type, QWidget *parent) -> QDocView * {
        if (m_failCreate)
            return nullptr;
        auto *view = new FakeDocView(type, parent);
        if (m_configure)
            m_configure(view);
        m_fake = view;
        ++m_created;
        return view;
    });
}

void TestReader::init()
{
    m_failCreate = false;
    m_configure = nullptr;
    m_created = 0;
    // Settings outlast a test. Without this, a wheel row that stored true would swap the page-turn
    // direction for the tests run after it.
    Vela::settings()->setValue("setting/turn_page_R2L", false);
    opModeEnabled = false;
    m_stack = new ReaderStack;
    m_stack->show();
    // The tests ask many widgets for isVisible(), which is true for a child only while its
    // ancestors are shown, so the stack has to be up before the reader goes onto it.
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
    m_reader = new VelaReader;
    // The reader must survive leaving the stack: several tests make it leave, and cleanup still
    // calls closeDoc() on it and then deletes it itself.
    m_reader->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(m_reader);
}

// The order matters: the book is closed while reader and stack both exist, the stack lets go of
// its forms before the reader is deleted, and the stack goes last. The final wait lets a modal
// widget left by the test disappear, so that it cannot take the next test's input.
void TestReader::cleanup()
{
    m_reader->closeDoc();
    m_stack->clearForms();
    delete m_reader;
    delete m_stack;
    m_reader = nullptr;
    m_stack = nullptr;
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

// Returns the host path of a book in the device's library folder and writes the file if it is
// missing; a second call with the same name leaves the file as it is. The content is the same line
// for every extension, so a test picks the kind of book by name alone.
QString TestReader::book(const QString &name)
{
    const QString device = "/home/books/" + name;
    if (!QFile::exists(m_root.host(device)))
        m_root.writeFile(device, "A book.\n");
    return m_root.host(device);
}

// A pop-up may still exist as a hidden child, so only a visible one counts; null means that none
// is up.
VelaRefreshDialog *TestReader::busyPopup() const
{
    for (VelaRefreshDialog *d : m_reader->findChildren<VelaRefreshDialog *>())
        if (d->isVisible())
            return d;
    return nullptr;
}

// Opens a book that needs a new view. With Loading as state it returns while the pop-up is still
// up and leaves it to the test to report how loading ends; with another state it reports that and
// waits for the pop-up to go. A check that fails in here returns from open() only, and the calling
// test runs on.
void TestReader::open(const QString &path, int state, const QString &location)
{
    const int before = m_created;
    m_reader->openUrl(path, location);
    // Exactly one more view than before: an opening that kept the old view would time out here,
    // which is why sameBookAgain calls openUrl itself the second time.
    QTRY_VERIFY(m_created == before + 1 && m_fake);
    // The URL has to be the first call the view records, so an m_configure hook should set fields
    // and not call methods that the fake records.
    QCOMPARE(m_fake->calls.first(), "setUrl " + QFileInfo(path).fileName());
    if (state != QDocView::Loading) {
        m_fake->report(state);
        QTRY_VERIFY(!busyPopup());
    }
}

// Sends the key synchronously and tells whether it was taken. A QKeyEvent starts out accepted, so
// the flag is cleared first; otherwise a key that nobody handled could not be told from one that
// was.
bool TestReader::sendKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    press.setAccepted(false);
    QApplication::sendEvent(w, &press);
    return press.isAccepted();
}

// Reads the record through a model of its own, so it sees what was stored and not what the
// reader's model holds in memory. Pages count from 0.
int TestReader::savedPage(const QString &path)
{
    VelaMarkModel model;
    model.load(path);
    return model.info().lastReadPage;
}

void TestReader::opensBehindTheBusyPopup()
{
    const QString path = book("a.txt");
    QSignalSpy finished(m_reader, &VelaReader::readingFinished);
    // Checked before the opening, so that the false found below is known to come from openUrl.
    QVERIFY(opModeAllowed);
    m_reader->openUrl(path, QString());
    // "Opening..." is up and op mode held until the book has loaded.
    QVERIFY(busyPopup());
    QCOMPARE(busyPopup()->text(), QStringLiteral("Opening..."));
    QCOMPARE(m_stack->titles.last(), QStringLiteral("Loading..."));
    QVERIFY(!opModeAllowed);
    // No view yet when openUrl returns: the pop-up comes first, and the view is made at a later
    // pass of the event loop.
    QCOMPARE(m_created, 0);
    QTRY_COMPARE(m_created, 1);
    QCOMPARE(m_reader->currentPath(), path);
    QCOMPARE(m_reader->loadState(), int(QDocView::Loading));
    QVERIFY(busyPopup());
    QVERIFY(m_fake->calls.contains("setDictionaryMode 0"));
    // The book becomes the one to continue once it has loaded.
    QCOMPARE(finished.count(), 0);

    m_fake->report(QDocView::Loaded);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toString(), path);
    QCOMPARE(m_stack->titles.last(), QStringLiteral("Fake Book"));
    QTRY_VERIFY(!busyPopup());
    QVERIFY(opModeAllowed);
    QVERIFY(navButton("pageWidget")->isVisible());
    QVERIFY(navButton("fullPage")->isVisible());

    // Page changes reach the page bar and the title icon.
    m_fake->showPage(3);
    // The view counts pages from 0 and the bar from 1, so showPage(3) reads as page 4 of the
    // fake's 10.
    auto *bar = m_reader->findChild<VelaPageSlider *>("pageWidget");
    QCOMPARE(bar->text(), QStringLiteral("4 of 10"));
    QCOMPARE(m_stack->icons.last(), QStringLiteral("doc"));
}

// The same path while its book is open keeps the view: the count stays 1, the pointer is the same,
// and the new location reaches the old view as a bookmark jump. The book is still announced again
// through readingFinished.
void TestReader::sameBookAgain()
{
    const QString path = book("a.txt");
    open(path);
    QPointer<FakeDocView> view = m_fake;
    QSignalSpy finished(m_reader, &VelaReader::readingFinished);
    m_reader->openUrl(path, QStringLiteral("page=5"));
    // A fresh opening has its pop-up up by the time openUrl returns, so its absence at this point
    // shows that nothing is being loaded.
    QVERIFY(!busyPopup());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(m_created, 1);
    QCOMPARE(m_fake.data(), view.data());
    QVERIFY(view->calls.contains("gotoBookmark page=5"));
    QVERIFY(navButton("pageWidget")->isVisible());
    QVERIFY(navButton("fullPage")->isVisible());
}

void TestReader::sameBookAfterErrorOpensAfresh()
{
    const QString path = book("a.txt");
    QSignalSpy finished(m_reader, &VelaReader::readingFinished);
    open(path, QDocView::Loading);
    QString shown;
    bool viewQuiet = false;
    // Guarded, because the reader may drop the failed view before the box is closed or the checks
    // below run.
    QPointer<QDocView> view = m_reader->view();
    // Must be queued before the error is reported: the box runs modally, and this is what reads
    // its text and closes it.
    whenModal("VelaInfoDialog", [&shown, &viewQuiet, view](QWidget *w) {
        shown = static_cast<VelaInfoDialog *>(w)->text();
        // The view paints no failure text of its own under the box.
        viewQuiet = view && view->property("velaFailureBoxShown").toBool();
        static_cast<QDialog *>(w)->reject();
    });
    m_fake->fail(QStringLiteral("Damaged book"), true);
    m_fake->report(QDocView::Error);
    QTRY_COMPARE(shown, QStringLiteral("Damaged book"));
    QVERIFY(viewQuiet);
    // No page bar or page buttons on the error screen.
    QVERIFY(!navButton("pageWidget")->isVisible());
    QVERIFY(!navButton("fullPage")->isVisible());
    // The mark on the view holds only while the box is up. If the view still exists afterwards,
    // the mark must be off again.
    if (view)
        QVERIFY(!view->property("velaFailureBoxShown").toBool());
    QTRY_VERIFY(!busyPopup());
    QVERIFY(m_reader->hasFatalError());
    // A book that failed to open never becomes the one to continue.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_stack->titles.last(), QStringLiteral("Error"));
    QVERIFY(opModeAllowed);

    // The same path as before, but after a fatal error it takes a second view, unlike the
    // reopening in sameBookAgain.
    m_reader->openUrl(path, QString());
    QVERIFY(busyPopup());
    QTRY_COMPARE(m_created, 2);
    QVERIFY(!m_reader->hasFatalError());
    m_fake->report(QDocView::Loaded);
    QTRY_VERIFY(!busyPopup());
    QCOMPARE(m_reader->currentPath(), path);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(navButton("pageWidget")->isVisible());
}

// Back while "Opening..." is up (a long conversion): the pop-up goes, the
// view is closed, so it stops what it does, and the reader leaves.
void TestReader::backOnBusyPopupGivesUpTheOpening()
{
    const QString path = book("long.txt");
    QSignalSpy finished(m_reader, &VelaReader::readingFinished);
    open(path, QDocView::Loading);
    QPointer<FakeDocView> view = m_fake;
    QVERIFY(busyPopup());
    QVERIFY(!opModeAllowed);
    // Sent to the pop-up and not to the reader, which does not take Back itself while a book is
    // loading (see inputRefused).
    QVERIFY(sendKey(busyPopup(), Qt::Key_Back));
    QTRY_VERIFY(!busyPopup());
    // The view has to be deleted, not just hidden; the guarded pointer turns null when that
    // happens.
    QTRY_VERIFY(!view);
    QCOMPARE(m_reader->currentPath(), QString());
    QTRY_VERIFY(m_stack->top() != m_reader);
    QCOMPARE(finished.count(), 0);
}

void TestReader::differentBookSavesTheOldOne()
{
    const QString first = book("first.pdf");
    const QString second = book("second.pdf");
    open(first);
    // The state is changed on the fake alone, so what the first book's record holds further down
    // must have reached the reader from its view.
    m_fake->supportedModes = {0, 2};
    m_fake->setScaleFactor(1.75, 0, 0);
    m_fake->setPageMode(2);
    m_fake->showPage(6);
    // Opening another book is what saves the first one; there is no closeDoc() before the record
    // is read.
    open(second);

    // A new model, so that the values come from storage.
    VelaMarkModel model;
    model.load(first);
    QCOMPARE(model.info().lastReadPage, 6);
    QCOMPARE(model.info().lastReadLink, QStringLiteral("page=6"));
    QCOMPARE(model.fontSize(), 1.75);
    QCOMPARE(model.pageMode(), 2);
    // The new book starts from its own record.
    QVERIFY(m_reader->markModel()->info().lastReadPage != 6);
    QCOMPARE(m_reader->currentPath(), second);
}

void TestReader::fb2StartLocationAfterLoading()
{
    const QString path = book("tale.fb2");
    open(path, QDocView::Loading, QStringLiteral("page=4"));
    // The view exists and is loading, and the start location must not have been passed on yet.
    QCOMPARE(m_fake->count("gotoBookmark"), 0);
    // The navigation widgets show at once for this kind of book.
    QVERIFY(navButton("pageWidget")->isVisible());
    m_fake->report(QDocView::Loaded);
    QTRY_VERIFY(!busyPopup());
    // The whole list is compared, so a second jump to the same place would fail as well.
    QCOMPARE(m_fake->matching("gotoBookmark"), QStringList{"gotoBookmark page=4"});

    // Any other book jumps when it is told to load.
    const QString text = book("tale.txt");
    // Still loading, with no Loaded reported, yet the jump is already recorded.
    open(text, QDocView::Loading, QStringLiteral("page=2"));
    QCOMPARE(m_fake->matching("gotoBookmark"), QStringList{"gotoBookmark page=2"});
}

void TestReader::storedScale_data()
{
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<int>("pageMode");
    QTest::addColumn<QStringList>("expected");
    // A font size of 0 stands for no stored scale: the page mode is applied and no scale call is
    // made.
    QTest::newRow("nothing stored") << 0.0 << 0 << QStringList{"setPageMode 0"};
    QTest::newRow("scale and scroll") << 1.25 << 2 << QStringList{"setPageMode 2", "setScaleFactor 1.25 0 0"};
}

void TestReader::storedScale()
{
    QFETCH(double, fontSize);
    QFETCH(int, pageMode);
    QFETCH(QStringList, expected);
    // The page mode is part of the name, so each row has its own book and record: scaled0.pdf and
    // scaled2.pdf.
    const QString path = book(QStringLiteral("scaled%1.pdf").arg(pageMode));
    {
        // The block ends this model's life before the reader opens the book and reads the record.
        VelaMarkModel model;
        model.load(path);
        model.setFontSize(fontSize);
        model.setPageMode(pageMode);
        model.commit();
    }
    open(path);
    // Collected in one list and not with matching(), because the order counts too: the page mode
    // has to come before the scale.
    QStringList applied;
    for (const QString &c : m_fake->calls)
        if (c.startsWith("setPageMode") || c.startsWith("setScaleFactor"))
            applied << c;
    QCOMPARE(applied, expected);
    QCOMPARE(m_reader->pageMode(), pageMode);
}

// A reflowable kit book takes the stored page mode and font size when its
// loading starts, so it is laid out once, with them; its first page shown
// while the rest is counted ends the busy pop-up. Other views take them once
// loaded.
void TestReader::storedScaleWhileLoading_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("reflowable");
    QTest::addColumn<bool>("atStart");
    // Only this row has both the kit's type and a reflowable book; the other two lack one of them
    // each, so neither condition is enough alone.
    QTest::newRow("kit, reflowable") << "adobe" << true << true;
    QTest::newRow("kit, fixed layout") << "adobe" << false << false;
    QTest::newRow("other view") << "fb2" << true << false;
}

void TestReader::storedScaleWhileLoading()
{
    QFETCH(QString, type);
    QFETCH(bool, reflowable);
    QFETCH(bool, atStart);
    // Each row gets its own record, as the bool is written as 1 or 0: stored-adobe-1.epub,
    // stored-adobe-0.epub and stored-fb2-1.epub.
    const QString path = book(QStringLiteral("stored-%1-%2.epub").arg(type).arg(reflowable));
    {
        VelaMarkModel model;
        model.load(path);
        model.setFontSize(20);
        model.setPageMode(0);
        model.commit();
    }
    // Type and layout have to be on the view before the reader gets it, since the reader chooses
    // by them as soon as loading starts.
    m_configure = [type, reflowable](FakeDocView *v) {
        v->mime = type;
        v->reflowable = reflowable;
    };
    open(path, QDocView::Loading);
    // Loaded has not been reported yet, so a call found here was made at the start of loading.
    QCOMPARE(m_fake->count("setScaleFactor"), atStart ? 1 : 0);
    QVERIFY(busyPopup());
    m_fake->showPage(0);
    if (atStart)
        QTRY_VERIFY(!busyPopup());
    else
        QVERIFY(busyPopup());
    m_fake->report(QDocView::Loaded);
    QTRY_VERIFY(!busyPopup());
    // Over the whole opening each value is applied exactly once: a book that took them at the
    // start must not be given them again when Loaded arrives.
    QCOMPARE(m_fake->matching("setScaleFactor"), QStringList{"setScaleFactor 20 0 0"});
    QCOMPARE(m_fake->matching("setPageMode"), QStringList{"setPageMode 0"});
}

void TestReader::failedOpenKeepsThePosition_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("fatal error") << "fatal";
    QTest::newRow("still loading") << "loading";
    QTest::newRow("no view") << "noview";
}

void TestReader::failedOpenKeepsThePosition()
{
    QFETCH(QString, how);
    const QString path = book("kept-" + how + ".pdf");
    {
        VelaMarkModel model;
        model.load(path);
        // Unlike the font size and page mode in the tests above, this needs no commit(): the check
        // below reads page 7 back through a new model.
        model.setLastRead(7, 100, QStringLiteral("page=7"));
    }
    QCOMPARE(savedPage(path), 7);
    // An opening left in the loading state brings up no error box, so no answer is queued for it;
    // one left waiting could hit a later box.
    if (how != "loading")
        whenModal("VelaInfoDialog", [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    if (how == "noview") {
        // open() cannot be used here because it waits for a new view. The flag is cleared again
        // afterwards so that other.pdf gets one.
        m_failCreate = true;
        m_reader->openUrl(path, QString());
        QTRY_VERIFY(!busyPopup());
        m_failCreate = false;
    } else {
        open(path, QDocView::Loading);
        if (how == "fatal") {
            m_fake->fail(QString(), true);
            m_fake->report(QDocView::Error);
            QTRY_VERIFY(!busyPopup());
        } else {
            QVERIFY(busyPopup());
        }
    }
    // Covered, closed and another book opened: the position stays.
    m_reader->deactivateForm();
    m_reader->activateForm();
    open(book("other.pdf"));
    QCOMPARE(savedPage(path), 7);
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestReader::noViewForTheBook()
{
    const QString path = book("broken.pdf");
    m_failCreate = true;
    QString shown;
    whenModal("VelaInfoDialog", [&shown](QWidget *w) {
        shown = static_cast<VelaInfoDialog *>(w)->text();
        static_cast<QDialog *>(w)->reject();
    });
    m_reader->openUrl(path, QString());
    // Op mode is held from openUrl on, before it is known that there will be no view, and must be
    // given back once the opening has failed.
    QVERIFY(!opModeAllowed);
    QTRY_COMPARE(shown, QStringLiteral("Cannot open this book."));
    QTRY_VERIFY(!busyPopup());
    QVERIFY(opModeAllowed);
    QVERIFY(m_reader->currentPath().isEmpty());
    QVERIFY(!m_reader->view());
    // A later request for the same book is a fresh open, not a reopen.
    m_failCreate = false;
    m_reader->openUrl(path, QString());
    QVERIFY(busyPopup());
    // One and not two, as the failed attempt did not count.
    QTRY_COMPARE(m_created, 1);
}

void TestReader::unmountWithTheMenuOpen()
{
    open(book("a.txt"));
    QSignalSpy closed(m_reader, &VelaReader::closeFile);
    QPointer<QWidget> menu;
    bool rejectedFirst = false;
    whenModal("VelaSubMenu", [&](QWidget *w) {
        menu = w;
        QVERIFY(qobject_cast<VelaSubMenu *>(w));
        // Emitted inside the menu's modal run. The menu has to be closed by the time the signal
        // returns, so its visibility is read on the very next line.
        emit Vela::device()->readyUnmountAll();
        rejectedFirst = !w->isVisible();
    });
    // Returns only after the menu's modal run has ended, so the values set in the lambda can be
    // checked straight away.
    QVERIFY(sendKey(m_reader, Qt::Key_Menu));
    QVERIFY(rejectedFirst);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!m_reader->view());
    QVERIFY(m_reader->currentPath().isEmpty());
    // The menu is deleted from the event loop, not at once, hence the wait.
    QTRY_VERIFY(!menu);
    QTRY_VERIFY(!m_stack->contains(m_reader));
}

void TestReader::fileChange()
{
    const QString path = book("vanishing.txt");
    open(path);
    QSignalSpy closed(m_reader, &VelaReader::closeFile);
    m_reader->handleFileChange(true);
    // Gives a close that was put off to the event loop time to happen before its absence is
    // checked.
    QTest::qWait(20);
    QCOMPARE(closed.count(), 0);
    QVERIFY(m_reader->view());

    // The file is really gone when the change is reported with false; in the first half it was
    // still there and the value was true.
    QVERIFY(QFile::remove(path));
    m_reader->handleFileChange(false);
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(!m_reader->view());
    QTRY_VERIFY(!m_stack->contains(m_reader));
}

void TestReader::rotationPlacesThePopupAgain()
{
    open(book("a.txt"));
    QPoint before, after, expected;
    whenModal("VelaSubMenu", [&](QWidget *w) {
        before = w->pos();
        // The screen turned: the reader is wide now.
        m_stack->setFixedSize(800, 600);
        m_reader->setGeometry(0, 40, 800, 560);
        emit Vela::device()->screenRotated(1);
        // Measured at the next pass of the event loop, when the pop-up has been placed again. With
        // w as the timer's context, nothing runs if the pop-up is deleted first.
        QTimer::singleShot(0, w, [&, w] {
            after = w->pos();
            const QWidget *bar = m_reader->findChild<QWidget *>("navigation");
            // Centred on the new width with its lower edge on the navigation bar: a menu 600 wide
            // would stand at x = (800 - 600) / 2 = 100. It is worked out here because the menu's
            // size and the bar's place are those after the turn.
            expected = m_reader->mapToGlobal(QPoint((800 - w->width()) / 2, bar->y() - w->height()));
            static_cast<QDialog *>(w)->reject();
        });
    });
    m_reader->setMenuVisible();
    QCOMPARE(after, expected);
    // Without this, a pop-up that already stood in the right place would pass without having
    // moved.
    QVERIFY(before != after);
}

void TestReader::turnedBoxesFollowWidth_data()
{
    QTest::addColumn<QString>("box");     // the pop-up's class
    QTest::addColumn<bool>("turnFirst");  // turned before it opens, else while it is up
    QTest::newRow("go to page, opened turned") << "VelaGoToPage" << true;
    QTest::newRow("go to page, turned while up") << "VelaGoToPage" << false;
    QTest::newRow("keyword entry, opened turned") << "VelaSearch" << true;
    QTest::newRow("keyword entry, turned while up") << "VelaSearch" << false;
}

// With the screen turned the go-to-page box and the keyword entry span the
// reader's width, as the page-mode pop-up and the menu do: no page text
// beside them.
void TestReader::turnedBoxesFollowWidth()
{
    QFETCH(QString, box);
    QFETCH(bool, turnFirst);
    open(book("a.txt"));
    const auto turn = [this] {
        m_stack->setFixedSize(800, 600);
        m_reader->setGeometry(0, 40, 800, 560);
        emit Vela::device()->screenRotated(1);
    };
    if (turnFirst)
        turn();
    QRect placed;
    // The keyword entry's keyboard spans it too (its keys as they are, in
    // the middle): no page text beside the keys.
    int keysWidth = -1;
    // Held in a variable so that the characters behind constData() stay valid until the box has
    // been answered.
    const QByteArray boxClass = box.toLatin1();
    whenModal(boxClass.constData(), [&](QWidget *w) {
        if (!turnFirst)
            turn();
        QTimer::singleShot(0, w, [&, w] {
            // In the reader's coordinates, so that the checks below do not depend on where the
            // window stands on the screen.
            placed = QRect(m_reader->mapFromGlobal(w->pos()), w->size());
            if (const VelaKeyboard *k = w->findChild<VelaKeyboard *>())
                keysWidth = k->width();
            static_cast<QDialog *>(w)->reject();
        });
    });
    if (box == "VelaGoToPage")
        m_reader->handleGoToPageMenu();
    else
        m_reader->showSearchEntry();
    QCOMPARE(placed.left(), 0);
    QCOMPARE(placed.width(), 800);
    // QRect::bottom() is the last row inside the box: for a reader 560 high it is 559.
    QCOMPARE(placed.bottom(), m_reader->height() - 1);
    if (box == "VelaSearch")
        QCOMPARE(keysWidth, 800);
}

void TestReader::menuStandsOnTheNavigationBar_data()
{
    QTest::addColumn<bool>("fullPage");
    QTest::newRow("navigation bar shown") << false;
    QTest::newRow("full page") << true;
}

// The menu covers none of the navigation bar's buttons; in full page it
// stands on the screen's bottom edge.
void TestReader::menuStandsOnTheNavigationBar()
{
    QFETCH(bool, fullPage);
    open(book("a.txt"));
    if (fullPage)
        m_reader->setFullPage();
    QRect menu;
    whenModal("VelaSubMenu", [&](QWidget *w) {
        menu = QRect(m_reader->mapFromGlobal(w->pos()), w->size());
        static_cast<QDialog *>(w)->reject();
    });
    m_reader->setMenuVisible();
    const QWidget *bar = m_reader->findChild<QWidget *>("navigation");
    QCOMPARE(menu.center().x(), m_reader->rect().center().x());
    // The menu's last row lies directly above the bar's first one: with the bar at y = 500,
    // bottom() is 499. In full page the reader's own last row takes its place.
    QCOMPARE(menu.bottom(), fullPage ? m_reader->height() - 1 : bar->y() - 1);
}

void TestReader::inputRefused_data()
{
    QTest::addColumn<bool>("fatal");
    QTest::newRow("loading") << false;
    QTest::newRow("fatal error") << true;
}

void TestReader::inputRefused()
{
    QFETCH(bool, fatal);
    open(book("refused.pdf"), QDocView::Loading);
    if (fatal) {
        whenModal("VelaInfoDialog", [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        m_fake->fail(QStringLiteral("Damaged"), true);
        m_fake->report(QDocView::Error);
        QTRY_VERIFY(!busyPopup());
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
    // Drops the calls made by the opening, so that the list has to stay empty through the keys and
    // the press.
    m_fake->calls.clear();
    for (int key : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Menu, Qt::Key_Back})
        QVERIFY(!sendKey(m_reader, key));
    // Five pixels in from the view's corner lies within the edge zone in which pressPans finds a
    // press panning the page, so this is a spot where a press has a meaning.
    const QPoint corner = m_fake->mapTo(m_reader, QPoint(5, 5));
    QMouseEvent press(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    press.setAccepted(false);
    QApplication::sendEvent(m_reader, &press);
    QVERIFY(!press.isAccepted());
    QVERIFY(m_fake->calls.isEmpty());
    QVERIFY(!m_reader->findChild<VelaSubMenu *>());
}

void TestReader::backLeavesFullPageThenTheReader()
{
    open(book("a.txt"));
    QVERIFY(m_stack->titleBar()->isVisible());
    m_reader->setFullPage();
    QVERIFY(m_reader->isFullPage());
    QVERIFY(!m_stack->titleBar()->isVisible());
    QVERIFY(!m_reader->findChild<QWidget *>("navigation")->isVisible());
    // The first Back is taken by the reader and only ends full page.
    QVERIFY(sendKey(m_reader, Qt::Key_Back));
    QVERIFY(!m_reader->isFullPage());
    QVERIFY(m_stack->titleBar()->isVisible());
    QVERIFY(m_reader->findChild<QWidget *>("navigation")->isVisible());
    // The second Back goes on to the shell; the book stays open.
    QVERIFY(!sendKey(m_reader, Qt::Key_Back));
    QVERIFY(m_reader->view());
}

void TestReader::wheel_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QString>("turn");
    // A positive angle turns back and a negative one forward, vertical or sideways; the
    // right-to-left setting swaps the two. No movement turns nothing, and the event is left
    // unaccepted.
    QTest::newRow("stroke back") << false << QPoint(0, 120) << "previousScreen";
    QTest::newRow("stroke forward") << false << QPoint(0, -120) << "nextScreen";
    QTest::newRow("sideways forward") << false << QPoint(-120, 0) << "nextScreen";
    QTest::newRow("no movement") << false << QPoint(0, 0) << "";
    QTest::newRow("R2L stroke back") << true << QPoint(0, 120) << "nextScreen";
    QTest::newRow("R2L stroke forward") << true << QPoint(0, -120) << "previousScreen";
}

void TestReader::wheel()
{
    QFETCH(bool, reverse);
    QFETCH(QPoint, delta);
    QFETCH(QString, turn);
    Vela::settings()->setValue("setting/turn_page_R2L", reverse);
    open(book("wheel.pdf"));
    m_fake->calls.clear();
    const QPoint at(300, 300);
    // The movement is passed as the angle delta, where 120 is one notch of a usual wheel; the
    // pixel delta stays empty.
    QWheelEvent event(at, m_reader->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    event.setAccepted(false);
    QApplication::sendEvent(m_reader, &event);
    QCOMPARE(event.isAccepted(), !turn.isEmpty());
    // Compared with the full list of calls: one stroke gives exactly one turn and nothing else on
    // the view.
    QCOMPARE(m_fake->calls, turn.isEmpty() ? QStringList() : QStringList{turn});
}

void TestReader::pressPans_data()
{
    QTest::addColumn<QPoint>("offset");   // from the view's corner; negative counts from the far edge
    QTest::addColumn<QString>("pan");
    // The edge zone is 80 pixels deep, inclusive, and each axis is judged by itself: 80 pans by
    // 0.9 towards that edge, 81 does not. At the left edge and 300 down, only x moves and y stays
    // 0.
    QTest::newRow("80 from top left") << QPoint(80, 80) << "setScaleFactor 2 -0.9 -0.9";
    QTest::newRow("81 from top left") << QPoint(81, 81) << "";
    QTest::newRow("80 from bottom right") << QPoint(-80, -80) << "setScaleFactor 2 0.9 0.9";
    QTest::newRow("81 from bottom right") << QPoint(-81, -81) << "";
    QTest::newRow("left edge, middle") << QPoint(0, 300) << "setScaleFactor 2 -0.9 0";
}

void TestReader::pressPans()
{
    QFETCH(QPoint, offset);
    QFETCH(QString, pan);
    open(book("pan.pdf"));
    // Magnified first; a pan then shows as a scale call that repeats the factor 2 with new
    // offsets.
    m_fake->setScaleFactor(2, 0, 0);
    m_fake->calls.clear();
    const QRect r(m_fake->mapTo(m_reader, QPoint(0, 0)), m_fake->size());
    // The last pixel inside the view, from which negative offsets count: in a view 600 wide at x =
    // 0 this is 599, so an offset of -80 presses at 519.
    const int right = r.left() + r.width() - 1, bottom = r.top() + r.height() - 1;
    const QPoint at(offset.x() >= 0 ? r.left() + offset.x() : right + offset.x(),
                    offset.y() >= 0 ? r.top() + offset.y() : bottom + offset.y());
    QTest::mousePress(m_reader, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(m_fake->calls, pan.isEmpty() ? QStringList() : QStringList{pan});
    QTest::mouseRelease(m_reader, Qt::LeftButton, Qt::NoModifier, at);
}

void TestReader::zoomOutLandsOnFit()
{
    // The view starts at its fit scale of 1.1, so at first there is nothing to zoom out of or to
    // fit.
    m_configure = [](FakeDocView *v) {
        v->fitPageScale = 1.1;
        v->step = 0.25;
        v->scale = 1.1;
    };
    open(book("zoom.txt"));
    QVERIFY(!navButton("zoomOut")->isVisible());
    QVERIFY(!navButton("fitPage")->isVisible());
    QVERIFY(navButton("zoomIn")->isVisible());
    m_reader->zoomInBusy();   // plain text: at once
    // One step up from the fit scale: 1.1 + 0.25 = 1.35.
    QCOMPARE(m_fake->scale, 1.35);
    QVERIFY(navButton("zoomOut")->isVisible());
    QVERIFY(navButton("fitPage")->isVisible());
    m_fake->setScaleFactor(1.2, 0, 0);   // less than one step above the fit scale
    m_reader->zoomOutBusy();
    // A full step down would give 1.2 - 0.25 = 0.95, below the fit scale, so the zoom stops at
    // 1.1. The same value goes into the book's record.
    QCOMPARE(m_fake->scale, 1.1);
    QCOMPARE(m_reader->markModel()->fontSize(), 1.1);
    QVERIFY(!navButton("zoomOut")->isVisible());
    QVERIFY(!navButton("fitPage")->isVisible());
}

void TestReader::zoomInHiddenAtMaximum_data()
{
    QTest::addColumn<double>("below");   // in 1/65536
    QTest::addColumn<bool>("shown");
    QTest::newRow("at the maximum") << 0.0 << false;
    // Scales this close count as the maximum, so rounding does not leave a zoom button without
    // effect. 9/65536 is about 0.00014 and still hides it; 11/65536, about 0.00017, shows it.
    QTest::newRow("9 below") << 9.0 << false;
    QTest::newRow("11 below") << 11.0 << true;
}

void TestReader::zoomInHiddenAtMaximum()
{
    QFETCH(double, below);
    QFETCH(bool, shown);
    open(book("max.txt"));
    // Set before the scale, as the scale change is what makes the reader compare the two and
    // update its buttons.
    m_fake->maxScale = 3.0;
    m_fake->setScaleFactor(3.0 - below / 65536.0, 0, 0);
    QCOMPARE(navButton("zoomIn")->isVisible(), shown);
    // Above the fit scale: zoom out and fit are offered.
    QVERIFY(navButton("zoomOut")->isVisible());
    QVERIFY(navButton("fitPage")->isVisible());
}

void TestReader::fitFollowsRotation_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("fit");
    QTest::newRow("upright") << 0 << "setAutoFitMode 2";
    QTest::newRow("turned") << 1 << "setAutoFitMode 3";
}

void TestReader::fitFollowsRotation()
{
    QFETCH(int, rotation);
    QFETCH(QString, fit);
    open(book("fit.txt"));
    emit Vela::device()->tiltStateChanged(rotation);
    QCOMPARE(m_reader->rotation(), rotation);
    // The fit scale is asked for anew after the turn: it follows the rotation even before a fit is
    // carried out.
    QCOMPARE(m_reader->fitScale(), rotation ? 1.5 : 1.0);
    m_reader->fitScreenBusy();
    QCOMPARE(m_fake->matching("setAutoFitMode"), QStringList{fit});
    emit Vela::device()->tiltStateChanged(0);
}

void TestReader::pageModeDialog_data()
{
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("modes");   // setPageMode calls during and after the pop-up
    QTest::addColumn<int>("kept");
    // Each press previews its mode on the view at once: reflowMode gives 4, scrollMode 2. Cancel
    // then goes back to the mode before the pop-up, 0, with one more call; OK keeps the last
    // preview and calls nothing further.
    QTest::newRow("cancel after two previews") << QStringList{"reflowMode", "scrollMode"} << false
                                               << QStringList{"setPageMode 4", "setPageMode 2", "setPageMode 0"} << 0;
    QTest::newRow("ok after two previews") << QStringList{"reflowMode", "scrollMode"} << true
                                           << QStringList{"setPageMode 4", "setPageMode 2"} << 2;
    QTest::newRow("ok without a press") << QStringList() << true << QStringList() << 0;
}

void TestReader::pageModeDialog()
{
    QFETCH(QStringList, presses);
    QFETCH(bool, ok);
    QFETCH(QStringList, modes);
    QFETCH(int, kept);
    m_configure = [](FakeDocView *v) { v->supportedModes = {0, 2, 4}; };
    // A book for each row, named after its data tag. The mode kept is stored with the book, so
    // with a shared one the row after "ok after two previews" would start in mode 2 instead of 0.
    open(book(QStringLiteral("modes-%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag()).replace(" ", "-"))));
    m_fake->calls.clear();
    whenModal("VelaDocLayout", [&](QWidget *w) {
        QVERIFY(qobject_cast<VelaDocLayout *>(w));
        // Bottom centre of the reader.
        QCOMPARE(w->pos(), m_reader->mapToGlobal(QPoint((m_reader->width() - w->width()) / 2,
                                                        m_reader->height() - w->height())));
        for (const QString &name : presses)
            QTest::mouseClick(w->findChild<QPushButton *>(name), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton *>(ok ? "okButton" : "cancelButton"), Qt::LeftButton);
    });
    // Returns after the pop-up has closed, so the view's calls and the modes kept can be compared
    // directly.
    m_reader->handleLayout();
    QCOMPARE(m_fake->matching("setPageMode"), modes);
    QCOMPARE(m_reader->pageMode(), kept);
    QCOMPARE(m_reader->markModel()->pageMode(), kept);
}

void TestReader::busyScheme_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("plain text") << "busy.txt" << true;
    QTest::newRow("pdf") << "busy.pdf" << false;
}

void TestReader::busyScheme()
{
    QFETCH(QString, name);
    QFETCH(bool, atOnce);
    open(book(name));
    QWidget *busy = m_stack->titleBar()->findChild<QWidget *>("busy");
    QVERIFY(busy);
    m_fake->calls.clear();
    m_reader->zoomInBusy();
    // No event loop has run since the call: plain text is zoomed at once, while for a PDF the busy
    // sign shows first and the zoom follows from the event loop.
    QCOMPARE(m_fake->count("setScaleFactor"), atOnce ? 1 : 0);
    QCOMPARE(busy->isVisible(), !atOnce);
    // Lets the delayed zoom happen. For plain text the count is already 1 and must not have grown.
    QTRY_COMPARE(m_fake->count("setScaleFactor"), 1);
    QVERIFY(!busy->isVisible());
    m_reader->nextScreenBusy();
    QTRY_COMPARE(m_fake->count("nextScreen"), 1);
}

void TestReader::menuFromTheMenuKey()
{
    // A book without contents and with a single page mode, so that the menu has to show both
    // entries with their hidden pictures.
    m_configure = [](FakeDocView *v) {
        v->hasContents = false;
        v->supportedModes = {0};
    };
    open(book("menu.pdf"));
    QString toc, layout;
    whenModal("VelaSubMenu", [&](QWidget *w) {
        toc = w->findChild<QPushButton *>("subMenuToc")->styleSheet();
        layout = w->findChild<QPushButton *>("subMenuLayout")->styleSheet();
        // The Menu key that opened the menu closes it as well; if it did not, the sendKey below
        // would not return.
        QTest::keyClick(w, Qt::Key_Menu);
    });
    QVERIFY(sendKey(m_reader, Qt::Key_Menu));
    QCOMPARE(toc, QStringLiteral("border-image: url(:/reader/menu-toc-hide);"));
    QCOMPARE(layout, QStringLiteral("border-image: url(:/reader/menu-layout-hide);"));
    QVERIFY(!m_reader->findChild<VelaSubMenu *>());
}

void TestReader::goToPage()
{
    open(book("goto.pdf"));
    // Through the menu's entry: the go-to-page pop-up runs while the menu
    // is still returning.
    whenModal("VelaSubMenu", [&](QWidget *menu) {
        // Queued before the click, because the go-to-page box may come up while the click is still
        // being handled.
        whenModal("VelaGoToPage", [](QWidget *w) {
            auto *dialog = qobject_cast<VelaGoToPage *>(w);
            QCOMPARE(dialog->maxPage(), 10);
            // The user types pages counted from 1 and the view counts from 0, so 7 has to arrive
            // as gotoPage 6.
            dialog->handleKey(Qt::Key_7, QStringLiteral("7"));
            dialog->handleOk();
        });
        QTest::mouseClick(menu->findChild<QPushButton *>("subMenuGoToPage"), Qt::LeftButton);
    });
    m_reader->setMenuVisible();
    QCOMPARE(m_fake->matching("gotoPage"), QStringList{"gotoPage 6"});
    QVERIFY(!m_reader->findChild<VelaGoToPage *>());
}

void TestReader::positionStoredWhenCovered()
{
    const QString path = book("covered.pdf");
    open(path);
    m_fake->showPage(4);
    auto *cover = new VelaForm;
    m_stack->pushForm(cover);
    QVERIFY(!m_reader->isActive());
    QVERIFY(!opModeAllowed);
    // Covering the reader is enough to store the position; the book is still open.
    QCOMPARE(savedPage(path), 4);
    QCOMPARE(m_stack->icons.last(), QString());
    m_stack->popForm(cover);
    QVERIFY(m_reader->isActive());
    QVERIFY(opModeAllowed);
    // Storage gone: nothing more is written.
    m_fake->showPage(8);
    // Must come before closeDoc(), which would otherwise store page 8. The record keeps the 4
    // written when the reader was covered.
    m_reader->setMediaRemoved();
    m_reader->closeDoc();
    QCOMPARE(savedPage(path), 4);
}

QTEST_MAIN(TestReader)
#include "tst_reader.moc"
