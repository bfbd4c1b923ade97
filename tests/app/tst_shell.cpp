// Screen switching, file opening, device events and list reloads of the
// main window.
#include "app/velaapp.h"
#include "app/velahome.h"
#include "appfixture.h"
#include "browser/velawebview.h"
#include "device/vela.h"
#include "device/velahelper.h"
#include "power/velapowersaver.h"
#include "power/velapowerstate.h"
#include "filemanager/filescreens.h"
#include "image/imagescreens.h"
#include "library/velalistbrowser.h"
#include "library/velalistmodel.h"
#include "library/velamarkbrowser.h"
#include "music/qmusicscreens.h"
#include "reader/velareader.h"
#include "settings/qsettingpages.h"
#include "settings/wifi/qsettingwifilist.h"
#include "widgets/veladummyform.h"
#include "widgets/velainfodialog.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/velamenu.h"
#include "widgets/velarefreshdialog.h"
#include "widgets/velatimeouts.h"

#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

// Records the text of every busy pop-up that is shown, however briefly.
class PopupRecorder : public QObject
{
public:
    // A filter on the application object sees the events of the other objects too, so the pop-ups
    // need not be known in advance.
    PopupRecorder() { qApp->installEventFilter(this); }
    // Taken off before texts is destroyed; members go before the QObject base does its own
    // clean-up.
    ~PopupRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    // The text is read at the moment of the Show event, so a pop-up counts with the text it has
    // when it appears. The result false lets the event go on to its receiver.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *d = qobject_cast<VelaRefreshDialog *>(watched))
                texts << d->text();
        return false;
    }
};

// The tests share one window, one settings file and one disk, and Qt Test runs them in the order
// declared here. Each test that changes the battery, charger or radio state puts it back at its
// end. settingsResetQuits() comes last, as it makes the application leave its event loop.
class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void menuCommands_data();
    void menuCommands();
    void searchPushedOnce();
    void browserWithoutNetwork();
    void leaveBrowserQuestion_data();
    void leaveBrowserQuestion();
    void fileOpenCodes();

    void batteryWarningsWithoutWifi();
    void batteryWarningsWithWifi();
    void countdownLengths();
    void chargerStopsCountdown();
    void cardChangeReloadsBehindPopup();
    void requestsDuringReloadRetry();
    void homeCountsFollowReload();
    void fullRescanTakesOverWaitingReload();
    void settingsResetQuits();

private:
    QStringList promptsFor(int warnings);

    AppRoot *m_root = nullptr;
    VelaApp *m_app = nullptr;
};

void TestShell::initTestCase()
{
    VelaTimeouts::setScale(1);
    m_root = new AppRoot;
    m_app = new VelaApp;
    m_app->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app));
}

void TestShell::cleanupTestCase()
{
    delete m_app;
    delete m_root;
}

void TestShell::init()
{
    m_app->home();
}

void TestShell::menuCommands_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("title");
    QTest::newRow("2 library") << 2 << "VelaListBrowser" << "";
    QTest::newRow("3 all marks") << 3 << "VelaMarkBrowser" << "";
    QTest::newRow("4 images") << 4 << "QImageBrowser" << "";
    QTest::newRow("5 music") << 5 << "QMusicBrowser" << "";
    QTest::newRow("7 settings") << 7 << "QSettingList" << "";
    QTest::newRow("8 favourite") << 8 << "VelaDummyForm" << "My Favorite";
    QTest::newRow("9 daily") << 9 << "VelaDummyForm" << "Daily";
    QTest::newRow("10 file manager") << 10 << "QFileManager" << "";
    // A number without a screen changes nothing, so the home form from init() is still on top.
    QTest::newRow("unknown") << 12 << "VelaHome" << "";
}

void TestShell::menuCommands()
{
    QFETCH(int, command);
    QFETCH(QString, className);
    QFETCH(QString, title);
    m_app->handleMenu(command);
    VelaForm *top = m_app->topForm();
    QVERIFY(top);
    // The meta object gives the exact class of the form, so a class derived from the expected one
    // would not match.
    QCOMPARE(QString(top->metaObject()->className()), className);
    QCOMPARE(m_app->stack()->count(), 1);   // each replaces the whole stack
    // A title is given only in the rows for commands 8 and 9, whose forms are VelaDummyForm. The
    // cast below is valid for no other row.
    if (!title.isEmpty())
        QCOMPARE(static_cast<VelaDummyForm *>(top)->title(), title);
}

// The images make a stack of one and the search makes it two. Asking for the search again while it
// is on top leaves it at two, and after a pop the same object comes back.
void TestShell::searchPushedOnce()
{
    m_app->handleMenu(4);
    m_app->handleMenu(11);
    VelaForm *search = m_app->topForm();
    QCOMPARE(QString(search->metaObject()->className()), QStringLiteral("VelaSearchFile"));
    QCOMPARE(m_app->stack()->count(), 2);   // over the current screen
    m_app->handleMenu(11);
    QCOMPARE(m_app->stack()->count(), 2);
    m_app->popForm(search);
    m_app->handleMenu(11);
    QCOMPARE(m_app->topForm(), search);     // the same, kept object
}

void TestShell::browserWithoutNetwork()
{
    // With no connection recorded, the browser is still opened, but the list of networks is put
    // over it: index 0 is the browser and the top is the list.
    Vela::settings()->setValue("setting/wifi/connecting", QString());
    m_app->handleMenu(6);
    QCOMPARE(m_app->stack()->count(), 2);
    QVERIFY(qobject_cast<VelaWebView *>(m_app->stack()->widget(0)));
    auto *list = qobject_cast<QSettingWifiList *>(m_app->topForm());
    QVERIFY(list);
    QCOMPARE(list->overBrowser, 1);
    // The flag follows the browser's life: it is set while the browser is on the stack and cleared
    // once clearForms() has removed it.
    QVERIFY(Vela::settings()->value("setting/wifi/WebViewExist").toBool());
    emit list->apAuthenticated();
    // The page closes itself from the event loop.
    QTRY_COMPARE(m_app->stack()->count(), 1);
    QVERIFY(qobject_cast<VelaWebView *>(m_app->topForm()));
    m_app->clearForms();   // the browser goes
    QVERIFY(!Vela::settings()->value("setting/wifi/WebViewExist").toBool());
}

// The answers are names of the dialog's slots, passed on to answerNextDialog().
void TestShell::leaveBrowserQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("left");
    QTest::newRow("confirmed") << "goOk" << true;
    QTest::newRow("declined") << "goCancel" << false;
}

void TestShell::leaveBrowserQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, left);
    Vela::settings()->setValue("setting/wifi/connecting", "net*00:11");
    Vela::settings()->setValue("setting/wifi/power_on", true);
    // Online: the wireless tool reports a link and the interface has an
    // address.
    QVERIFY(m_root->root.addProgram("/usr/local/sbin/iwconfig", "echo 'wlan0     ESSID:\"net\"'"));
    QVERIFY(m_root->root.writeFile("/var/lib/sim/wlan0.addr", "192.168.1.23\n"));
    m_app->handleMenu(6);
    QVERIFY(qobject_cast<VelaWebView *>(m_app->topForm()));
    // Static, so that the characters behind constData() stay alive beyond this scope, whenever the
    // name is used.
    static QByteArray slot;
    slot = answer.toLatin1();
    // Arranged before the key is sent, because the question is asked and answered within
    // sendEvent(): the top form is checked right after it.
    answerNextDialog(slot.constData());
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(m_app, &back);
    if (left) {
        QCOMPARE(m_app->topForm(), static_cast<VelaForm *>(m_app->homeForm()));
        QTRY_VERIFY(!Vela::settings()->value("setting/wifi/power_on").toBool());   // radio off, queued
    } else {
        QVERIFY(qobject_cast<VelaWebView *>(m_app->topForm()));
        // The radio is switched off from the event loop when the answer is yes. Running the loop
        // for a moment shows that no such request was queued for a no.
        QTest::qWait(20);
        QVERIFY(Vela::settings()->value("setting/wifi/power_on").toBool());
    }
    m_app->clearForms();
    // Address, connection and radio settings are shared with the later tests, so they go back to
    // the offline state.
    QFile::remove(m_root->root.host("/var/lib/sim/wlan0.addr"));
    Vela::settings()->setValue("setting/wifi/connecting", QString());
    Vela::settings()->setValue("setting/wifi/power_on", false);
}

void TestShell::fileOpenCodes()
{
    QVERIFY(m_root->root.writeFile("/home/books/known.txt", "a"));
    QVERIFY(m_root->root.writeFile("/home/image/p.png", QByteArray()));
    // The library reads the disk here, so that known.txt is in its list before the file manager
    // asks for it.
    m_app->library()->load(QString());
    const QString known = m_root->root.host("/home/books/known.txt");

    m_app->handleMenu(10);
    VelaForm *files = m_app->topForm();
    // Made after command 10 has opened the file manager, so the spy counts only what the file
    // commands below send.
    QSignalSpy tab(static_cast<VelaMenu *>(m_app->menuBar()), &VelaMenu::commandTriggerred);

    m_app->handleCommand(QFileManager::CMD_BOOKS, known);
    QCOMPARE(m_app->topForm(), static_cast<VelaForm *>(m_app->reader()));
    QCOMPARE(m_app->reader()->currentPath(), known);
    m_app->popForm(m_app->reader());

    m_app->handleCommand(QFileManager::CMD_IMAGE, m_root->root.host("/home/image/p.png"));
    auto *show = qobject_cast<QImageShow *>(m_app->topForm());
    QVERIFY(show);
    QCOMPARE(show->path(), m_root->root.host("/home/image/p.png"));
    // Tracks the picture form across popForm(): the pointer becomes null if the form is deleted.
    QPointer<QImageShow> guard(show);
    m_app->popForm(show);
    QVERIFY(guard.isNull());   // not kept

    m_app->handleCommand(QFileManager::CMD_AUDIO, "/home/audio/s.mp3");
    QCOMPARE(m_app->topForm(), static_cast<VelaForm *>(m_app->musicBrowser()));
    QCOMPARE(m_app->stack()->widget(0), files);   // the file manager stays below
    QVERIFY(m_app->musicBrowser()->fromFileManager());
    QCOMPARE(tab.count(), 0);                      // the tab is marked without a command

    const int before = m_app->stack()->count();
    // An unknown code pushes nothing and leaves the stack as it was.
    m_app->handleCommand(7, "/x");
    QCOMPARE(m_app->stack()->count(), before);
}

// Sends the given number of battery warnings and returns the texts of their prompts. The timer is
// queued before the signal is emitted and fires in the event loop that the modal prompt runs, so
// it finds the prompt as the active modal widget. The signal returns when the prompt has closed,
// so the warnings come one after the other.
QStringList TestShell::promptsFor(int warnings)
{
    QStringList prompts;
    for (int i = 0; i < warnings; ++i) {
        QTimer::singleShot(0, [&prompts] {
            if (auto *d = qobject_cast<VelaInfoDialog *>(QApplication::activeModalWidget()))
                prompts << d->text();
        });
        emit Vela::device()->batteryWarning();
    }
    return prompts;
}

void TestShell::batteryWarningsWithoutWifi()
{
    Vela::settings()->setValue("setting/wifi/power_on", false);
    const QStringList prompts = promptsFor(3);
    QCOMPARE(prompts.size(), 3);
    QCOMPARE(prompts.at(0), QStringLiteral("Battery is low. Please save data\nand charge the battery."));
    QCOMPARE(prompts.at(1), prompts.at(0));
    QCOMPARE(prompts.at(2), QStringLiteral("Battery is low. Power off soon..."));
    QVERIFY(batteryWarningBlock);
    // Three warnings leave the count at 2, since it is not raised further once the final stage is
    // reached. A fourth warning is therefore handled like the third.
    QCOMPARE(m_app->batteryWarningCount(), 2);
    QVERIFY(m_app->powerOffTimerActive());
    // Attaching the charger undoes everything the warnings did: the count, the block and the
    // countdown. Reporting it detached again afterwards gives the next test its starting state.
    emit Vela::device()->chargerStateChanged(true);
    QCOMPARE(m_app->batteryWarningCount(), 0);
    QVERIFY(!batteryWarningBlock);
    QVERIFY(!m_app->powerOffTimerActive());
    emit Vela::device()->chargerStateChanged(false);
}

void TestShell::batteryWarningsWithWifi()
{
    Vela::settings()->setValue("setting/wifi/power_on", true);
    QStringList prompts = promptsFor(3);
    QCOMPARE(prompts.size(), 3);
    QVERIFY(prompts.at(0).startsWith("Not enough battery for\nwireless connection.\nPlease recharge"));
    QVERIFY(prompts.at(2).contains("Wireless disconnection"));
    // With the radio on, the third warning switches the radio off instead of starting the
    // countdown, and the count goes back to 0.
    QVERIFY(!Vela::settings()->value("setting/wifi/power_on").toBool());
    QCOMPARE(m_app->batteryWarningCount(), 0);
    QVERIFY(!m_app->powerOffTimerActive());
    // Radio off now: the next warning starts the countdown.
    prompts = promptsFor(1);
    // value() gives an empty string if no prompt came, so a missing prompt fails the comparison
    // instead of indexing past the end.
    QCOMPARE(prompts.value(0), QStringLiteral("Battery is low. Please save data\nand charge the battery."));
    QVERIFY(m_app->powerOffTimerActive());
    emit Vela::device()->chargerStateChanged(true);
    emit Vela::device()->chargerStateChanged(false);
}

// A message handler is a plain function and cannot capture anything, so the list reaches it
// through this pointer. It is set only while countdownLengths() collects messages.
static QStringList *capturedMessages = nullptr;
static QtMessageHandler previousHandler = nullptr;

static void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (capturedMessages)
        *capturedMessages << text;
    // Handed on to the handler that was there before, so the messages still reach the test log.
    if (previousHandler)
        previousHandler(type, context, text);
}

// Without the radio: 175 s from the first warning, the second leaves that
// countdown alone, the third and every later one restart it with 55 s.
void TestShell::countdownLengths()
{
    Vela::settings()->setValue("setting/wifi/power_on", false);
    QStringList messages;
    capturedMessages = &messages;
    previousHandler = qInstallMessageHandler(captureMessage);
    const QList<int> lengths{175000, 175000, 55000, 55000};
    // The empty entry means that nothing may be logged: the second warning finds the countdown
    // running and does not start it again.
    const QStringList starts{"Turn off power timer start", QString(), "Turn off power timer final start",
                             "Turn off power timer final start"};
    for (int i = 0; i < lengths.size(); ++i) {
        messages.clear();
        QCOMPARE(promptsFor(1).size(), 1);
        // Compared exactly although the prompt has been up in the meantime, so this is the length
        // the countdown was started with and not the time left. It is 0 when no countdown runs, as
        // checked after the loop.
        QCOMPARE(m_app->powerOffDelay(), lengths.at(i));
        const QStringList logged = messages.filter(QStringLiteral("Turn off power timer"));
        QCOMPARE(logged, starts.at(i).isEmpty() ? QStringList() : QStringList{starts.at(i)});
    }
    qInstallMessageHandler(previousHandler);
    capturedMessages = nullptr;
    emit Vela::device()->chargerStateChanged(true);
    QCOMPARE(m_app->powerOffDelay(), 0);
    emit Vela::device()->chargerStateChanged(false);
}

void TestShell::chargerStopsCountdown()
{
    // The countdown running out while a charger is attached (but not yet
    // reported to the window) does not power off.
    // The charger is attached before the warning: the countdown may run out
    // while the warning is still up on a slow machine.
    VelaApp::setPowerOffDelays(400, 400);
    Vela::settings()->setValue("setting/wifi/power_on", false);
    // Set directly and without the signal, so that the window does not stop the countdown itself
    // and the charger has to be noticed when it runs out.
    VelaHelper::instance()->charger_on = true;
    QCOMPARE(promptsFor(1).size(), 1);
    QCOMPARE(m_app->batteryWarningCount(), 1);   // the countdown was started
    // The timer may already have run out while the prompt was up, so its activity is not checked
    // beforehand; the count above shows that it was started.
    QTRY_VERIFY(!m_app->powerOffTimerActive());
    QVERIFY(!VelaPowerSaver::isPoweringOff());
    VelaHelper::instance()->charger_on = false;
    emit Vela::device()->chargerStateChanged(true);
    emit Vela::device()->chargerStateChanged(false);
    VelaApp::setPowerOffDelays(175000, 55000);
}

void TestShell::cardChangeReloadsBehindPopup()
{
    QVERIFY(m_root->root.writeFile("/mnt/mmc/card.epub", "x"));
    m_app->handleMmcChanged(true);
    // The pop-up is there as soon as the call returns, while the reload itself ends later from the
    // event loop.
    QVERIFY(m_app->reloadDialog());
    QCOMPARE(m_app->reloadDialog()->text(), QStringLiteral("Refresh..."));
    QTRY_VERIFY(!m_app->reloadDialog());
}

void TestShell::requestsDuringReloadRetry()
{
    QSignalSpy finished(m_app->library()->model(), &VelaListModel::loadFinished);
    // The list's pop-up may come and go between two polls, so its text is recorded rather than
    // looked for on screen.
    PopupRecorder popups;
    m_app->handleMmcChanged(false);
    QVERIFY(m_app->reloadDialog());
    // A list update and an audio update while the reload runs: the first
    // is retried, the second dropped.
    m_app->updateList();
    m_app->updateAudio();
    QTRY_VERIFY(popups.texts.contains(QStringLiteral("Book List refresh...")));
    // Waited for only after the list's pop-up has appeared. Between the two reloads there may be a
    // moment without a dialog, which would otherwise pass for the end.
    QTRY_VERIFY(!m_app->reloadDialog());
    QVERIFY(!popups.texts.contains(QStringLiteral("Audio List refresh...")));
    // Time for a late retry of the audio update to show itself, which would bring up another
    // dialog or a third load.
    QTest::qWait(250);
    QVERIFY(!m_app->reloadDialog());
    QCOMPARE(finished.count(), 2);   // the card reload and the list reload
}

// The file manager's full rescan while a reload waits for its scan: the
// rescan takes over, the waiting scan and its end never come, and op mode
// is given back once.
void TestShell::fullRescanTakesOverWaitingReload()
{
    // A global that outlives the test. It is set to true here so that the reload visibly takes it
    // away, and the old value is put back at the end.
    const bool saved = opModeAllowed;
    opModeAllowed = true;
    QSignalSpy finished(m_app->library()->model(), &VelaListModel::loadFinished);
    m_app->updateList();
    QVERIFY(m_app->reloadDialog());
    QVERIFY(!opModeAllowed);
    m_app->RefreshAllDisk();
    QVERIFY(!m_app->reloadDialog());
    QVERIFY(opModeAllowed);
    // The rescan has finished its load by the time the call returns, and the waiting reload has
    // not added one of its own.
    QCOMPARE(finished.count(), 1);
    // Well past the waiting reload's 100 ms: nothing more happens.
    QTest::qWait(400);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_app->reloadDialog());
    QVERIFY(opModeAllowed);
    opModeAllowed = saved;
}

void TestShell::homeCountsFollowReload()
{
    QVERIFY(m_root->root.writeFile("/home/books/b1.txt", "x"));
    QVERIFY(m_root->root.writeFile("/home/books/b2.pdf", "x"));
    m_app->updateList();
    QTRY_VERIFY(!m_app->reloadDialog());
    const int books = m_app->library()->model()->rowCount();
    // Earlier tests leave books on the same disk, so only a lower limit is known. The exact number
    // for the label is taken from the model.
    QVERIFY(books >= 2);
    QCOMPARE(m_app->homeForm()->findChild<QLabel *>("text1")->text(), QStringLiteral("Book list (%1)").arg(books));
}

void TestShell::settingsResetQuits()
{
    // The reset signal ends the event loop with 0.
    QTimer::singleShot(0, [] { emit Vela::device()->settingsReseted(); });
    // If the reset signal does not end the loop, this does so after two seconds with a different
    // code, and the test fails instead of hanging.
    QTimer::singleShot(2000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
