// The main window's form stack: push, pop, clear and raise in the order of
// their effects, the keep flag, home and openUrl, and the keys no form takes.
#include "app/velaapp.h"
#include "app/velahome.h"
#include "appfixture.h"
#include "device/vela.h"
#include "drivers/velascreen.h"
#include "library/velalistbrowser.h"
#include "power/velapowermanager.h"
#include "music/qmusicscreens.h"
#include "reader/velareader.h"
#include "filemanager/filescreens.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/velamenu.h"
#include "widgets/velatitlebar.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

namespace {

// Shared log of the forms' callbacks, in the order they happen. Each RecordingForm appends to it,
// also from its destructor, so a local form of one test can still write here as that test ends;
// init() empties it before the next one.
QStringList events;

// A form that records what the manager does to it.
class RecordingForm : public VelaForm
{
public:
    // Kept forms may be locals of a test. One made with keep false is deleted by the manager when
    // it leaves the stack, so it has to come from new.
    explicit RecordingForm(const QString &name, bool keep = true) : m_name(name)
    {
        setFormFlag(VelaForm::KeepFlag, keep);
    }
    ~RecordingForm() override { events << m_name + ":deleted"; }
    void activateForm() override
    {
        // The bars are visible again when a form is activated.
        auto *app = static_cast<VelaApp *>(formManager());
        // The suffix is added if either bar is hidden, so a plain "a:activate" in an expected list
        // also proves that both bars were back before this call. isVisibleTo() asks whether a bar
        // would show if the window did, so the result does not depend on the window being on
        // screen.
        events << m_name + ":activate"
                      + (app->titleBar()->isVisibleTo(app) && app->menuBar()->isVisibleTo(app) ? "" : "(bars hidden)");
    }
    void deactivateForm() override { events << m_name + ":deactivate"; }

private:
    QString m_name;
};

// The stack's widgets by index, which is bottom to top: the last entry is the form that topForm()
// gives.
QList<QWidget *> stackForms(VelaApp &app)
{
    QList<QWidget *> forms;
    for (int i = 0; i < app.stack()->count(); ++i)
        forms << app.stack()->widget(i);
    return forms;
}

} // namespace

// One window serves all the tests, and init() takes it back to the home form before each. Tests
// that compare the whole stack with their own forms call clearForms() first, to get rid of the
// home form too. They call it again at the end, so that local forms are off the stack before they
// go out of scope.
class TestFormStack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void startsAtHome();
    void pushOrderOfEffects();
    void pushTopAgainDoesNothing();
    void pushMovesFormToTop();
    void popBelowTop();
    void popTopRaisesNext();
    void popLastFormLeavesWindowFocused();
    void clearForms();
    void panelModeAndOpModeHoldOff();
    void barsShownAgainAfterMaximize();
    void homeRunsLibraryOnce();
    void openUrl();
    void keys_data();
    void keys();
    void keyWithModifierNotTaken();
    void destroyedFormLeavesStack_data();
    void destroyedFormLeavesStack();

private:
    AppRoot *m_root = nullptr;
    VelaApp *m_app = nullptr;
};

void TestFormStack::initTestCase()
{
    // Made before the window and deleted after it, so that the window lives wholly within the
    // root's lifetime.
    m_root = new AppRoot;
    m_app = new VelaApp;
    m_app->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app));
    m_app->activateWindow();
    // QApplication::focusWidget() is null while the window is not active, so the focus check in
    // pushOrderOfEffects() needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_app));
}

void TestFormStack::cleanupTestCase()
{
    delete m_app;
    delete m_root;
}

void TestFormStack::init()
{
    // The log is emptied after home(), so that whatever this call makes leftover forms record is
    // not counted in the test.
    m_app->home();
    events.clear();
}

void TestFormStack::startsAtHome()
{
    QCOMPARE(stackForms(*m_app), QList<QWidget *>{m_app->homeForm()});
    QCOMPARE(m_app->topForm(), static_cast<VelaForm *>(m_app->homeForm()));
    QVERIFY(m_app->homeForm()->formFlags() & VelaForm::KeepFlag);
    QVERIFY(!m_app->menuBar()->isVisible());   // the home form hides it
}

void TestFormStack::pushOrderOfEffects()
{
    RecordingForm a("a");
    RecordingForm b("b");
    m_app->pushForm(&a);
    m_app->pushForm(&b);
    // The old top is deactivated before the new form is activated. The home form lies below a
    // here, but it does not write to the log, so the list begins with a.
    QCOMPARE(events, QStringList({"a:activate", "a:deactivate", "b:activate"}));
    QCOMPARE(m_app->topForm(), &b);
    QCOMPARE(a.formManager(), m_app);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(&b));
    m_app->clearForms();
}

// A form that is already on top is not taken off and put back: the second push gives neither a
// deactivation nor an activation.
void TestFormStack::pushTopAgainDoesNothing()
{
    RecordingForm a("a");
    m_app->pushForm(&a);
    events.clear();
    m_app->pushForm(&a);
    QVERIFY(events.isEmpty());
    m_app->clearForms();
}

void TestFormStack::pushMovesFormToTop()
{
    RecordingForm a("a"), b("b"), c("c");
    m_app->clearForms();
    m_app->pushForm(&a);
    m_app->pushForm(&b);
    m_app->pushForm(&c);
    events.clear();
    m_app->pushForm(&a);
    QCOMPARE(events, QStringList({"c:deactivate", "a:activate"}));
    // The form is moved, not entered a second time: a, b, c becomes b, c, a. Only the old top c is
    // deactivated; b, in the middle, notices nothing.
    QCOMPARE(stackForms(*m_app), QList<QWidget *>({&b, &c, &a}));
    m_app->clearForms();
}

void TestFormStack::popBelowTop()
{
    RecordingForm a("a");
    // The QPointer becomes null when the manager deletes the form, which is how the test sees the
    // deletion without touching a dead object.
    QPointer<RecordingForm> plain = new RecordingForm("plain", false);
    RecordingForm top("top");
    m_app->clearForms();
    m_app->pushForm(&a);
    m_app->pushForm(plain);
    m_app->pushForm(&top);
    events.clear();
    m_app->popForm(plain);   // not kept: deleted, nothing raised
    m_app->popForm(&a);      // kept: hidden
    // Neither form gets a deactivation, since neither was on top, and top is not activated again.
    // The deletion is already logged although no event was handled since popForm(), so it happens
    // inside the call and is not left to the event loop.
    QCOMPARE(events, QStringList({"plain:deleted"}));
    QVERIFY(a.isHidden());
    QVERIFY(plain.isNull());
    // A kept form gives up its manager when it leaves the stack.
    QVERIFY(!a.formManager());
    QCOMPARE(stackForms(*m_app), QList<QWidget *>{&top});
    m_app->clearForms();
}

void TestFormStack::popTopRaisesNext()
{
    RecordingForm a("a"), b("b");
    m_app->clearForms();
    m_app->pushForm(&a);
    m_app->pushForm(&b);
    events.clear();
    // A null form stands for the top one, here b. It is deactivated first, then a, the next below,
    // is activated.
    m_app->popForm(nullptr);
    QCOMPARE(events, QStringList({"b:deactivate", "a:activate"}));
    QVERIFY(b.isHidden());
    QVERIFY(!b.formManager());
    QCOMPARE(m_app->topForm(), &a);
    // A form of no stack is ignored.
    RecordingForm stranger("x");
    events.clear();
    m_app->popForm(&stranger);
    QVERIFY(events.isEmpty());
    m_app->clearForms();
}

// With a single form there is nothing below to raise, so the log holds its deactivation alone, and
// topForm() is null afterwards.
void TestFormStack::popLastFormLeavesWindowFocused()
{
    RecordingForm a("a");
    m_app->clearForms();
    m_app->pushForm(&a);
    events.clear();
    m_app->popForm(&a);
    QCOMPARE(events, QStringList({"a:deactivate"}));
    QVERIFY(a.isHidden());
    QCOMPARE(m_app->stack()->count(), 0);
    QVERIFY(!m_app->topForm());
    m_app->popForm(nullptr);   // empty: nothing
    m_app->clearForms();
}

// The top is deactivated first, then the forms go. With a, plain and top on the stack, a leaves no
// entry: it was not on top, and it is kept rather than deleted.
void TestFormStack::clearForms()
{
    RecordingForm a("a");
    QPointer<RecordingForm> plain = new RecordingForm("plain", false);
    RecordingForm top("top");
    m_app->clearForms();
    m_app->pushForm(&a);
    m_app->pushForm(plain);
    m_app->pushForm(&top);
    events.clear();
    m_app->clearForms();
    // Only the top is left; nothing is raised.
    QCOMPARE(events, QStringList({"top:deactivate", "plain:deleted"}));
    QCOMPARE(m_app->stack()->count(), 0);
    QVERIFY(!top.formManager() && !a.formManager());
    QVERIFY(top.isHidden() && a.isHidden());
}

// Raising a form asks the panel for one plain copy (mode -3) and leaves the
// driver's own mode alone; only a form leaving the stack holds op mode off.
void TestFormStack::panelModeAndOpModeHoldOff()
{
    RecordingForm a("a"), b("b"), c("c");
    m_app->clearForms();
    const int savedDefault = defaultUpdateMode;
    // Set to something other than -3 before each step, so that a -3 found afterwards must come
    // from that step.
    oneShotUpdateMode = -2;
    m_app->pushForm(&a);
    QCOMPARE(oneShotUpdateMode, -3);
    QCOMPARE(defaultUpdateMode, savedDefault);
    oneShotUpdateMode = -2;
    m_app->pushForm(&b);
    QCOMPARE(oneShotUpdateMode, -3);
    oneShotUpdateMode = -2;

    // No event is handled between a call and its check, so the 110 ms
    // hold-off cannot have run out in between.
    QTRY_VERIFY_WITH_TIMEOUT(!VelaPowerManager::isOpModeHeldOff(), 10000);
    m_app->pushForm(&c);
    QVERIFY(!VelaPowerManager::isOpModeHeldOff());   // pushing holds nothing
    oneShotUpdateMode = -2;
    m_app->popForm(&a);                               // below the top
    QVERIFY(VelaPowerManager::isOpModeHeldOff());
    QCOMPARE(oneShotUpdateMode, -2);                  // nothing raised
    // Let this hold-off run out first, or the check after the next pop could pass on what is left
    // of it.
    QTRY_VERIFY_WITH_TIMEOUT(!VelaPowerManager::isOpModeHeldOff(), 10000);
    m_app->popForm(nullptr);                          // the top; b is raised
    QVERIFY(VelaPowerManager::isOpModeHeldOff());
    QCOMPARE(oneShotUpdateMode, -3);
    QTRY_VERIFY_WITH_TIMEOUT(!VelaPowerManager::isOpModeHeldOff(), 10000);
    m_app->clearForms();
    // Of a, b and c only b was left to clear. Unlike popForm(), clearForms() starts no hold-off,
    // even though a form leaves the stack.
    QVERIFY(!VelaPowerManager::isOpModeHeldOff());
    oneShotUpdateMode = -2;
}

// A maximized form hides both bars, and they must come back whether another form is pushed over it
// or it is popped itself.
void TestFormStack::barsShownAgainAfterMaximize()
{
    RecordingForm a("a"), b("b");
    m_app->clearForms();
    m_app->pushForm(&a);
    a.maximizeForm();
    QVERIFY(!m_app->titleBar()->isVisible());
    QVERIFY(!m_app->menuBar()->isVisible());
    m_app->pushForm(&b);
    QVERIFY(m_app->titleBar()->isVisible());
    QVERIFY(m_app->menuBar()->isVisible());
    b.maximizeForm();
    m_app->popForm(&b);
    QVERIFY(m_app->titleBar()->isVisible());
    QVERIFY(m_app->menuBar()->isVisible());
    QVERIFY(events.contains("a:activate"));
    // filter() looks for the text inside each entry, so this covers the activations of both forms:
    // the bars were back before activateForm() ran, not just by the end of the call.
    QVERIFY(!events.filter("bars hidden").size());
    m_app->clearForms();
}

void TestFormStack::homeRunsLibraryOnce()
{
    int activations = 0;
    // The spies are made after the home() of init(), so they count only the call below. home()
    // passes through the library on its way, and the signal shows that this happened exactly once.
    QSignalSpy continueSpy(m_app->library(), &VelaListBrowser::continueBookUpdate);
    QSignalSpy menuSpy(static_cast<VelaMenu *>(m_app->menuBar()), &VelaMenu::commandTriggerred);
    RecordingForm a("a");
    m_app->pushForm(&a);
    m_app->home();
    activations = continueSpy.count();   // the library refreshes its panel when activated
    QCOMPARE(activations, 1);
    QCOMPARE(menuSpy.count(), 1);
    // Command 2 is the one that opens the library; the menu sends it a single time.
    QCOMPARE(menuSpy.at(0).at(0).toInt(), 2);
    QCOMPARE(stackForms(*m_app), QList<QWidget *>{m_app->homeForm()});
    QVERIFY(m_app->library()->isHidden());
    // The library was only passed through: it is off the stack, hidden and without a manager when
    // home() returns.
    QVERIFY(!m_app->library()->formManager());
}

void TestFormStack::openUrl()
{
    // Null strings leave the home form on top.
    m_app->openUrl(QString(), QString());
    QCOMPARE(m_app->topForm(), static_cast<VelaForm *>(m_app->homeForm()));
    QSignalSpy finished(m_app->reader(), &VelaReader::readingFinished);
    m_app->openUrl(QStringLiteral(""), QString());
    QCOMPARE(m_app->topForm(), static_cast<VelaForm *>(m_app->reader()));
    QCOMPARE(finished.count(), 0);   // the reader ignores the empty path
    // writeFile() takes the path inside the root, while openUrl() and currentPath() work with the
    // one host() gives for it.
    const QString book = m_root->root.host("/home/books/a.txt");
    QVERIFY(m_root->root.writeFile("/home/books/a.txt", "text"));
    m_app->openUrl(book, QStringLiteral("pos=12"));
    // The path is set as soon as openUrl() returns, before the book has finished opening.
    QCOMPARE(m_app->reader()->currentPath(), book);
    // The reader opens the book behind its busy pop-up.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(m_app->reader()->currentPath(), book);
}

void TestFormStack::keys_data()
{
    QTest::addColumn<QString>("top");   // "reader", "search", "form"
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");   // "home", "under", "same", "volume", "nofunction"
    QTest::newRow("Back pops the reader") << "reader" << int(Qt::Key_Back) << "under";
    QTest::newRow("Back pops the file search") << "search" << int(Qt::Key_Back) << "under";
    QTest::newRow("Back elsewhere goes home") << "form" << int(Qt::Key_Back) << "home";
    QTest::newRow("F18 opens the volume") << "form" << int(Qt::Key_F18) << "volume";
    QTest::newRow("other key: no function") << "form" << int(Qt::Key_PageDown) << "nofunction";
}

// Each row puts one form over "under" and sends the key to the window itself. With "under" in
// between, popping one form and going home give different tops, so the two effects of Back can be
// told apart.
void TestFormStack::keys()
{
    QFETCH(QString, top);
    QFETCH(int, key);
    QFETCH(QString, after);
    RecordingForm under("under");
    RecordingForm plain("form");
    m_app->clearForms();
    m_app->pushForm(&under);
    VelaForm *topForm = &plain;
    if (top == "reader")
        topForm = m_app->reader();
    else if (top == "search") {
        // Command 11 puts the search form on the stack itself, so the pushForm() below is left out
        // for it.
        m_app->handleMenu(11);
        topForm = m_app->searchFile();
    }
    if (top != "search")
        m_app->pushForm(topForm);
    QCOMPARE(m_app->topForm(), topForm);

    QWidget *noFunction = m_app->titleBar()->findChild<QWidget *>("noFunction");
    QVERIFY(noFunction);
    // An earlier row may have shown the sign, so wait until it has gone; otherwise the check at
    // the end could see the old one.
    QTRY_VERIFY(!noFunction->isVisible());

    // Keys reach the window when the form does not take them.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(m_app, &press);
    // The window accepts the key in each row, even where it can only answer with the sign.
    QVERIFY(press.isAccepted());
    if (after == "under")
        QCOMPARE(m_app->topForm(), &under);
    else if (after == "home")
        QCOMPARE(m_app->topForm(), static_cast<VelaForm *>(m_app->homeForm()));
    else if (after == "volume")
        QVERIFY(m_app->volume()->isVisible());
    // Only a key nobody takes shows the no-function sign.
    QCOMPARE(noFunction->isVisible(), after == "nofunction");
    m_app->volume()->hide();
    m_app->clearForms();
}

void TestFormStack::keyWithModifierNotTaken()
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    // The event starts out accepted, so it can end up ignored only if the window refuses it.
    press.setAccepted(true);
    QApplication::sendEvent(m_app, &press);
    QVERIFY(!press.isAccepted());
}

void TestFormStack::destroyedFormLeavesStack_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("kept, on top") << true << true;
    QTest::newRow("kept, below the top") << true << false;
    QTest::newRow("not kept, on top") << false << true;
    QTest::newRow("not kept, below the top") << false << false;
}

// A form deleted while on the stack leaves it once and is not disposed of
// again (a form without the keep flag would be deleted twice).
void TestFormStack::destroyedFormLeavesStack()
{
    QFETCH(bool, keep);
    QFETCH(bool, onTop);
    RecordingForm a("a");
    RecordingForm c("c");
    // From new in both cases, since the test deletes the form itself instead of popping it.
    auto *b = new RecordingForm("b", keep);
    m_app->clearForms();
    m_app->pushForm(&a);
    m_app->pushForm(b);
    if (!onTop)
        m_app->pushForm(&c);
    events.clear();
    delete b;
    QCOMPARE(events.count(QStringLiteral("b:deleted")), 1);
    // b is gone from either position, and the others keep their order.
    QCOMPARE(stackForms(*m_app), onTop ? QList<QWidget *>{&a} : QList<QWidget *>({&a, &c}));
    QCOMPARE(m_app->topForm(), onTop ? &a : &c);
    // a is raised only if b was the top. With c above, c stays on top and a is not activated.
    QCOMPARE(events.contains("a:activate"), onTop);
    m_app->clearForms();
}

QTEST_MAIN(TestFormStack)
#include "tst_formstack.moc"
