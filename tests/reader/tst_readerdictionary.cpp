// The reading screen's dictionary mode over a scripted document view: the
// panel from the menu, a tapped word looked up in the device's dictionaries,
// taps that start no look-up, quick taps in order, closing by the panel's
// button or Back, and opening a book leaving the mode.
#include "dictionary/dicttestsupport.h"
#include "fakedocview.h"
#include "readerstack.h"
#include "testroot.h"

#include "device/vela.h"
#include "power/velapowerstate.h"
#include "reader/velareader.h"
#include "reader/velasubmenu.h"
#include "widgets/velarefreshdialog.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QtTest>

using namespace StarDictFixtures;

namespace {

// Message handlers are plain functions that can capture nothing, so the list to fill is reached
// through this global. While it is null, nothing is recorded.
QStringList *g_lookups = nullptr;
QtMessageHandler g_previousHandler = nullptr;

// Keeps the reader's "search word output" lines in the order they came.
void recordLookups(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The prefix is 21 characters long, so mid(21) keeps just what follows it, quotes included:
    // the entry for "harbour" is a quote, a newline, "a sheltered port" and a quote.
    if (g_lookups && message.startsWith(QLatin1String("search word output = ")))
        *g_lookups << message.mid(21);
    // Recorded or not, each message goes on to the handler installed before, so the test log still
    // gets it.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Compared with the panel's whole text, so finding it also shows that no look-up has written
// there.
const char *const Prompt = "Please tap the word you want to lookup";

} // namespace

// Each test row gets a new stack, reader and fake view from init(), while the root directory, its
// dictionary, the view factory and the message handler are set up once for the whole run. A test
// taps through the fake view, then reads the outcome from the panel's widgets, from the calls the
// view recorded and from the look-ups caught in the log.
class TestReaderDictionary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void menuOpensThePanel();
    void tap_data();
    void tap();
    void wordAndSearchingBeforeTheLookUp();
    void quickTapsInOrder();
    void close_data();
    void close();
    void closedBeforeTheLookUpRan();
    void openingABookLeavesTheMode();

private:
    QString book(const QString &name);
    void open(const QString &path);
    void enterByMenu();
    void tapAt(const QString &word, int note = 0);
    QWidget *child(const char *name) const { return m_reader->findChild<QWidget *>(QLatin1String(name)); }
    QString label() const { return m_reader->findChild<QLabel *>(QStringLiteral("searchText"))->text(); }
    QTextBrowser *panelText() const { return m_reader->findChild<QTextBrowser *>(QStringLiteral("text")); }
    // The close button is hidden while a word is searched and comes back with the result. It is
    // visible before the first tap as well, so this tells something about a look-up only after
    // tapAt().
    bool lookUpDone() const { return child("backButton")->isVisible(); }
    bool sendKey(int key);

    TestRoot m_root;
    QStringList m_lookups;
    ReaderStack *m_stack = nullptr;
    VelaReader *m_reader = nullptr;
    // Becomes null by itself when the reader deletes the view, so open() can tell a live view from
    // a dead one.
    QPointer<FakeDocView> m_fake;
    // Runs on through all tests without a reset; open() therefore compares it with its value just
    // before.
    int m_created = 0;
};

void TestReaderDictionary::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    // The settings file carries the base name of the test executable. Language en matters because
    // the tests compare English labels and prompts.
    m_root.writeFile("/home/settings/" + base + ".ini", "[setting]\ninitial=false\nlanguage=en\n");
    const QString dic = m_root.host("/usr/local/astrel/res/.stardict/dic");
    QVERIFY(!write(dic, "sample",
                   meaningDictionary("Sample", {{"harbour", "a sheltered port"},
                                                {"lantern", "a lamp in a case"},
                                                {"markup", "<b>bold</b> <a href=\"file:///etc/passwd\">link</a>"}}))
                 .isEmpty());
    // The reader asks this factory for its document views; the newest one replaces the last in
    // m_fake, so calls read after a second open() are those of the new view.
    VelaReader::setViewFactory([this](const QString &type, QWidget *parent) -> QDocView * {
        auto *view = new FakeDocView(type, parent);
        m_fake = view;
        ++m_created;
        return view;
    });
    g_lookups = &m_lookups;
    g_previousHandler = qInstallMessageHandler(recordLookups);
}

void TestReaderDictionary::cleanupTestCase()
{
    // The old handler goes back first, so that no message reaches recordLookups() once the list is
    // given up.
    qInstallMessageHandler(g_previousHandler);
    g_lookups = nullptr;
}

void TestReaderDictionary::init()
{
    // init() runs before every data row too, so the look-up counts in the tests start from zero.
    m_lookups.clear();
    opModeEnabled = false;
    m_stack = new ReaderStack;
    m_stack->show();
    // isVisible() is true only when the window above is shown too, so the stack has to be up
    // before the tests check any panel.
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
    m_reader = new VelaReader;
    m_reader->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(m_reader);
    open(book("a.txt"));
}

void TestReaderDictionary::cleanup()
{
    // The document is closed and the forms are taken off the stack while both objects still exist;
    // only then are the reader and the stack deleted.
    m_reader->closeDoc();
    m_stack->clearForms();
    delete m_reader;
    delete m_stack;
    m_reader = nullptr;
    m_stack = nullptr;
    // A dialog still modal here would block input to the next test's reader.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

QString TestReaderDictionary::book(const QString &name)
{
    const QString device = "/home/books/" + name;
    if (!QFile::exists(m_root.host(device)))
        m_root.writeFile(device, "A book.\n");
    return m_root.host(device);
}

void TestReaderDictionary::open(const QString &path)
{
    const int before = m_created;
    m_reader->openUrl(path, QString());
    // The view may be made after openUrl() has returned, so its creation is waited for: with one
    // view made before, the count must reach 2.
    QTRY_VERIFY(m_created == before + 1 && m_fake);
    // The fake loads nothing by itself; the test has to report the end of loading, after which the
    // refresh dialog must be gone or hidden.
    m_fake->report(QDocView::Loaded);
    QTRY_VERIFY(!m_reader->findChild<VelaRefreshDialog *>() || !m_reader->findChild<VelaRefreshDialog *>()->isVisible());
}

// Menu, then the menu's dictionary entry.
void TestReaderDictionary::enterByMenu()
{
    bool pressed = false;
    // Set up before the key is sent, because the menu is modal and sendKey() comes back only after
    // it has closed. That is why pressed can be checked right after, without waiting.
    whenModal("VelaSubMenu", [&pressed](QWidget *menu) {
        QTest::mouseClick(menu->findChild<QWidget *>(QStringLiteral("subMenuDictionary")), Qt::LeftButton);
        pressed = true;
    });
    QVERIFY(sendKey(Qt::Key_Menu));
    QVERIFY(pressed);
    QVERIFY(child("dictionary")->isVisible());
}

// A pen press in the middle of the page, with word and note under it.
void TestReaderDictionary::tapAt(const QString &word, int note)
{
    // Word and note are set before the press, since the reader asks the view about them while
    // handling it.
    m_fake->wordUnderPen = word;
    m_fake->noteUnderPen = note;
    // The press goes to the reader, not to the view, so the view's centre is converted to the
    // reader's coordinates.
    const QPoint at = m_fake->mapTo(m_reader, m_fake->rect().center());
    QTest::mousePress(m_reader, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(m_reader, Qt::LeftButton, Qt::NoModifier, at);
}

bool TestReaderDictionary::sendKey(int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // A new key event counts as accepted, which would make an ignored key look handled. Cleared
    // first, it ends up accepted only if a widget takes the key.
    press.setAccepted(false);
    QApplication::sendEvent(m_reader, &press);
    return press.isAccepted();
}

void TestReaderDictionary::menuOpensThePanel()
{
    // Opening the book may have left calls of its own, and the list is compared as a whole below.
    m_fake->calls.clear();
    enterByMenu();
    QCOMPARE(m_fake->calls, QStringList{"setDictionaryMode 1"});
    QVERIFY(!child("navigation")->isVisible());
    QVERIFY(!child("highlight")->isVisible());
    QVERIFY(child("backButton")->isVisible());
    QCOMPARE(label(), QStringLiteral("Search word"));
    QCOMPARE(panelText()->toPlainText(), QString::fromLatin1(Prompt));
    // With both kinds of link opening off, a link in a definition can lead nowhere.
    QVERIFY(!panelText()->openLinks());
    QVERIFY(!panelText()->openExternalLinks());
}

void TestReaderDictionary::tap_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("note");
    QTest::addColumn<QString>("shown"); // empty: no look-up, the prompt stays

    QTest::newRow("word in the dictionary") << "harbour" << 0 << "\na sheltered port";
    // The dictionary holds "lantern": the look-up ignores case, while the label keeps the word as
    // tapped.
    QTest::newRow("capitals") << "Lantern" << 0 << "\na lamp in a case";
    QTest::newRow("word in no dictionary") << "qwxyz" << 0 << " Nothing found for \"qwxyz\"";
    // Markup in a definition is shown as it stands, never as a link.
    QTest::newRow("definition with markup") << "markup" << 0
                                            << "\n<b>bold</b> <a href=\"file:///etc/passwd\">link</a>";
    QTest::newRow("no word under the pen") << "" << 0 << "";
    // The word is in the dictionary, yet the note under the pen wins and no look-up starts.
    QTest::newRow("note indicator under the pen") << "harbour" << 3 << "";
}

void TestReaderDictionary::tap()
{
    QFETCH(QString, word);
    QFETCH(int, note);
    QFETCH(QString, shown);
    enterByMenu();
    tapAt(word, note);
    if (shown.isEmpty()) {
        // Gives a wrongly queued look-up the chance to run, so that the checks below could catch
        // it.
        QCoreApplication::processEvents();
        QCOMPARE(label(), QStringLiteral("Search word"));
        QCOMPARE(panelText()->toPlainText(), QString::fromLatin1(Prompt));
        QVERIFY(lookUpDone());
        QVERIFY(m_lookups.isEmpty());
        return;
    }
    QTRY_VERIFY(lookUpDone());
    QCOMPARE(label(), word);
    QCOMPARE(panelText()->toPlainText(), shown);
    QCOMPARE(m_lookups, QStringList{'"' + shown + '"'});
    // Still in the mode: the next tap is looked up too.
    tapAt("harbour");
    QTRY_COMPARE(m_lookups.size(), 2);
    QTRY_VERIFY(lookUpDone());
    QCOMPARE(panelText()->toPlainText(), QStringLiteral("\na sheltered port"));
}

void TestReaderDictionary::wordAndSearchingBeforeTheLookUp()
{
    enterByMenu();
    tapAt("lantern");
    // The look-up waits for the event loop; the panel already says so.
    QCOMPARE(label(), QStringLiteral("lantern"));
    // Nothing may process events between the tap and these checks, or the look-up would run and
    // replace this text.
    QCOMPARE(panelText()->toPlainText(), QStringLiteral("Searching..."));
    QVERIFY(!child("backButton")->isVisible());
    QVERIFY(m_lookups.isEmpty());
    QTRY_VERIFY(lookUpDone());
    QCOMPARE(panelText()->toPlainText(), QStringLiteral("\na lamp in a case"));
}

void TestReaderDictionary::quickTapsInOrder()
{
    enterByMenu();
    tapAt("lantern");
    tapAt("harbour");
    QCOMPARE(label(), QStringLiteral("harbour"));
    // The second tap neither drops nor overtakes the first: both run, "lantern" before "harbour",
    // and the panel ends with the later one.
    QTRY_COMPARE(m_lookups.size(), 2);
    QCOMPARE(m_lookups, (QStringList{"\"\na lamp in a case\"", "\"\na sheltered port\""}));
    QTRY_VERIFY(lookUpDone());
    QCOMPARE(label(), QStringLiteral("harbour"));
    QCOMPARE(panelText()->toPlainText(), QStringLiteral("\na sheltered port"));
}

void TestReaderDictionary::close_data()
{
    QTest::addColumn<bool>("fullPage");
    QTest::addColumn<bool>("byKey"); // Back, else the panel's close button
    QTest::newRow("button") << false << false;
    QTest::newRow("Back") << false << true;
    QTest::newRow("full page, button") << true << false;
    QTest::newRow("full page, Back") << true << true;
}

void TestReaderDictionary::close()
{
    QFETCH(bool, fullPage);
    QFETCH(bool, byKey);
    if (fullPage)
        m_reader->setFullPage();
    enterByMenu();
    tapAt("harbour");
    // The close button is hidden during a search, so the button rows can click it only after this
    // wait.
    QTRY_VERIFY(lookUpDone());
    m_fake->calls.clear();
    // Focus is taken away so that the check below proves that closing gives it back to the reader.
    m_reader->clearFocus();
    if (byKey)
        QVERIFY(sendKey(Qt::Key_Back));
    else
        QTest::mouseClick(child("backButton"), Qt::LeftButton);
    QCOMPARE(m_fake->calls, QStringList{"setDictionaryMode 0"});
    QVERIFY(!child("dictionary")->isVisible());
    // The navigation bar returns only if it was there before: closing the panel leaves full page
    // as it was.
    QCOMPARE(child("navigation")->isVisible(), !fullPage);
    QCOMPARE(m_reader->isFullPage(), fullPage);
    QCOMPARE(m_reader->window()->focusWidget(), static_cast<QWidget *>(m_reader));
    // Out of the mode a tap on a word looks nothing up.
    tapAt("lantern");
    QCoreApplication::processEvents();
    // The one entry is "harbour" from before closing; "lantern" has added none.
    QCOMPARE(m_lookups.size(), 1);
    // The next Back leaves full page, then goes on to the shell.
    QCOMPARE(sendKey(Qt::Key_Back), fullPage);
}

void TestReaderDictionary::closedBeforeTheLookUpRan()
{
    enterByMenu();
    tapAt("lantern");
    QVERIFY(sendKey(Qt::Key_Back));
    QVERIFY(!child("dictionary")->isVisible());
    // The look-up was still queued when Back closed the panel; running the event loop now must not
    // carry it out.
    QCoreApplication::processEvents();
    QVERIFY(m_lookups.isEmpty());
    // Back in the mode, the panel can be closed again.
    enterByMenu();
    // The tap had hidden the button and no look-up ran to show it again, so entering the mode has
    // to.
    QVERIFY(child("backButton")->isVisible());
    QCOMPARE(panelText()->toPlainText(), QString::fromLatin1(Prompt));
}

void TestReaderDictionary::openingABookLeavesTheMode()
{
    enterByMenu();
    open(book("b.txt"));
    // m_fake is by now the view of b.txt, so it is the new view that is told the mode is off.
    // Other calls made while opening are allowed, hence contains().
    QVERIFY(m_fake->calls.contains("setDictionaryMode 0"));
    QVERIFY(!child("dictionary")->isVisible());
    QVERIFY(child("navigation")->isVisible());
    tapAt("harbour");
    QCoreApplication::processEvents();
    QVERIFY(m_lookups.isEmpty());
}

QTEST_MAIN(TestReaderDictionary)
#include "tst_readerdictionary.moc"
