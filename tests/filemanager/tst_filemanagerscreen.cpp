// The file manager screen: the mode menu and the OK/Cancel bar, OK and
// Cancel in each mode, renaming, copying and the keys, and device changes
// while its prompts are up.
#include "fmfixture.h"

#include "device/vela.h"
#include "filemanager/qfilemanager.h"
#include "filemanager/qfilemanagerdelbar.h"
#include "filemanager/qfilemanagerlistwidget.h"
#include "filemanager/qfilemanagermenu.h"
#include "input/velatextedit.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/velainfodialog.h"
#include "widgets/velalabel.h"
#include "widgets/velalistview.h"
#include "widgets/velapageslider.h"
#include "widgets/velasearch.h"
#include "widgets/velatimeouts.h"

#include <QDirModel>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Works the whole file manager screen through key events, button clicks and slots called by name,
// then checks its mode, its bar and the files on disk. A test fills the storage, builds the
// screen, enters a mode, marks rows by emitted clicks and calls okAction. Dialogs block that call,
// so a ModalWatcher set up beforehand answers them. The file operations sit in one table shared by
// all lists; tests that need failures replace an entry, and cleanup puts the saved table back.
class TestFilemanagerScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void menuEntries_data();
    void menuEntries();
    void menuClosingKeys_data();
    void menuClosingKeys();
    void menuEntryRunsBeforeClosing();
    void barSignals();
    void okWithNothingMarked();
    void cancelToAreYouSure();
    void deleteThenOpen();
    void rename_data();
    void rename();
    void renameWithoutChoice();
    void copy_data();
    void copy();
    void deleteFailures_data();
    void deleteFailures();
    void pageKeysOnlyInNormalMode();
    void searchKeepsMode();
    void backLeavesMode();
    void storageButtonLeavesCopyMode();
    void cardRemovedWhileCopying();
    void usbChangeWhileAskingToDelete();

private:
    // Stores the screen in m_screen, which the other helpers use without a check, so it comes
    // first in a test. cleanup deletes it.
    QFileManager *makeScreen();
    void showCard();
    QModelIndex row(const QString &name) const;
    // Goes through the meta-object, so a slot is reached by name whatever its access. A name that
    // does not exist fails the test, but only this helper returns early.
    void call(const char *slot) { QVERIFY(QMetaObject::invokeMethod(m_screen, slot)); }
    QString mode() const;
    // The bar must exist already; isHidden reads its own state, whether or not the window is on
    // screen.
    bool barShown() const { return !m_screen->findChild<QFilemanagerDelBar *>()->isHidden(); }

    StorageRoot *m_storage = nullptr;
    QFileManager *m_screen = nullptr;
    // A copy of the real file operations, from which the tests build their failing versions.
    QFilemanagerListWidget::FileOps m_ops;
};

void TestFilemanagerScreen::initTestCase()
{
    m_storage = new StorageRoot;
    // Taken before any test runs, while the table still holds the real operations.
    m_ops = QFilemanagerListWidget::fileOps();
    VelaTimeouts::setScale(100);
}

// The test's storage folder goes with it.
void TestFilemanagerScreen::cleanupTestCase()
{
    delete m_storage;
    m_storage = nullptr;
}

// The free space, in KB, is set again for each test, so the tiny value used by one copy case does
// not reach the next test.
void TestFilemanagerScreen::init()
{
    m_storage->clear();
    m_storage->setInternalFree(1000000);
}

// Runs after a failed test too, so replaced file operations never reach the next one. The screen
// is deleted before the card is switched off and does not react to that.
void TestFilemanagerScreen::cleanup()
{
    QFilemanagerListWidget::fileOps() = m_ops;
    delete m_screen;
    m_screen = nullptr;
    if (Vela::mmcState())
        Vela::runCommand(QStringLiteral("<mmc.off>"));
}

QFileManager *TestFilemanagerScreen::makeScreen()
{
    m_screen = new QFileManager;
    m_screen->resize(600, 662);
    m_screen->show();
    return m_screen;
}

// Needs makeScreen first. The card has to be on before the button is pressed, because the list
// stays on internal storage when there is no card.
void TestFilemanagerScreen::showCard()
{
    Vela::runCommand(QStringLiteral("<mmc.on>"));
    m_screen->findChild<QPushButton *>("SDCardPushButton")->click();
    QCOMPARE(m_screen->list()->diskState(), 1);
}

// Looks the name up afresh on each call. Tests use this instead of keeping an index, since an
// index is worthless once the list has loaded a new model. The result is invalid when the name is
// not listed.
QModelIndex TestFilemanagerScreen::row(const QString &name) const
{
    QFilemanagerListWidget *list = m_screen->list();
    const QModelIndex root = list->rootIndex();
    for (int r = 0; r < list->model()->rowCount(root); ++r) {
        const QModelIndex i = list->model()->index(r, 0, root);
        if (list->fileName(i) == name)
            return i;
    }
    return QModelIndex();
}

// One letter for each mode that is on, and an empty string for normal mode. Comparing with a
// single letter therefore also checks that the other two are off; two modes at once would read as
// DR, for example.
QString TestFilemanagerScreen::mode() const
{
    QFilemanagerListWidget *list = m_screen->list();
    return QString(list->isDeleteMode() ? "D" : "") + (list->isRenameMode() ? "R" : "")
        + (list->isCopyMode() ? "C" : "");
}

// enter names the slot that starts the mode, or is empty for normal mode. The entry of the present
// mode is left out, NormalMode is offered only from within another mode, and CopyMode only while
// the card is shown. The names are listed in the order in which the test looks for them.
void TestFilemanagerScreen::menuEntries_data()
{
    QTest::addColumn<QString>("enter");
    QTest::addColumn<bool>("card");
    QTest::addColumn<QString>("entries");

    QTest::newRow("normal, internal") << "" << false << "DeleteMode RenameMode BackToRoot";
    QTest::newRow("normal, card") << "" << true << "DeleteMode CopyMode RenameMode BackToRoot";
    QTest::newRow("delete, internal") << "enterDeleteMode" << false << "NormalMode RenameMode BackToRoot";
    QTest::newRow("delete, card") << "enterDeleteMode" << true << "NormalMode CopyMode RenameMode BackToRoot";
    QTest::newRow("rename, card") << "enterRenameMode" << true << "NormalMode DeleteMode CopyMode BackToRoot";
    QTest::newRow("copy, card") << "enterCopyMode" << true << "NormalMode DeleteMode RenameMode BackToRoot";
}

void TestFilemanagerScreen::menuEntries()
{
    QFETCH(QString, enter);
    QFETCH(bool, card);
    QFETCH(QString, entries);

    makeScreen();
    if (card)
        showCard();
    if (!enter.isEmpty())
        call(enter.toLatin1().constData());
    const QString before = mode();
    QStringList shown;
    ModalWatcher watch([&](QWidget *w) {
        auto *menu = qobject_cast<QFilemanagerMenu *>(w);
        QVERIFY(menu);
        // The screen hands out its menu only while it is open; the check after the key press
        // expects null again.
        QCOMPARE(m_screen->modeMenu(), menu);
        for (const char *name : {"NormalMode", "DeleteMode", "CopyMode", "RenameMode", "BackToRoot"}) {
            // An entry is hidden through the widget around its button, so the button's own state
            // would not tell.
            if (!menu->findChild<QPushButton *>(name)->parentWidget()->isHidden())
                shown << name;
        }
        // The key press returns only when the menu has closed, so it has to be closed from here.
        menu->reject();
    });
    QTest::keyClick(m_screen, Qt::Key_Menu);
    QCOMPARE(watch.seen(), 1);
    QCOMPARE(shown.join(' '), entries);
    // Opening the menu and leaving it without a choice changes nothing.
    QCOMPARE(mode(), before);
    QVERIFY(!m_screen->modeMenu());
}

void TestFilemanagerScreen::menuClosingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Back") << int(Qt::Key_Back);
    QTest::newRow("Menu") << int(Qt::Key_Menu);
}

// Either key closes the menu as rejected, and none of the five entry signals may be sent on the
// way.
void TestFilemanagerScreen::menuClosingKeys()
{
    QFETCH(int, key);
    QFilemanagerMenu menu;
    QSignalSpy normal(&menu, &QFilemanagerMenu::clickNormal), del(&menu, &QFilemanagerMenu::clickDelete),
        rename(&menu, &QFilemanagerMenu::clickRename), root(&menu, &QFilemanagerMenu::clickBackToRoot),
        copy(&menu, &QFilemanagerMenu::clickCopy);
    // Set up before exec, which does not return until the key has closed the menu.
    ModalWatcher watch([&](QWidget *w) { QTest::keyClick(w, Qt::Key(key)); });
    QCOMPARE(menu.exec(), int(QDialog::Rejected));
    QCOMPARE(normal.size() + del.size() + rename.size() + root.size() + copy.size(), 0);
}

// An entry's work is done while the menu is still open. Handlers run in the order in which they
// were connected, and the one below is connected only after the menu has come up, so the screen's
// handler has already switched the mode when it looks.
void TestFilemanagerScreen::menuEntryRunsBeforeClosing()
{
    makeScreen();
    bool openDuringSlot = false;
    ModalWatcher watch([&](QWidget *w) {
        auto *menu = qobject_cast<QFilemanagerMenu *>(w);
        // menu is a local of the outer lambda, so it is captured by value; the flag is read after
        // the menu has closed and is captured by reference.
        connect(menu, &QFilemanagerMenu::clickDelete, this, [&, menu] {
            openDuringSlot = menu->isVisible() && m_screen->list()->isDeleteMode();
        });
        menu->findChild<QPushButton *>("DeleteMode")->click();
    });
    QTest::keyClick(m_screen, Qt::Key_Menu);
    QVERIFY(openDuringSlot);
    QCOMPARE(mode(), QStringLiteral("D"));
    QVERIFY(barShown());
    // The bar and the page slider take turns: in a mode the slider is hidden.
    QVERIFY(m_screen->findChild<VelaPageSlider *>()->isHidden());
}

// Each button sends its own signal once and leaves the other one alone.
void TestFilemanagerScreen::barSignals()
{
    QFilemanagerDelBar bar;
    QSignalSpy ok(&bar, &QFilemanagerDelBar::okDeleteSignal);
    QSignalSpy cancel(&bar, &QFilemanagerDelBar::cancelDeleteSignal);
    bar.findChild<QPushButton *>("delOKPushButton")->click();
    QCOMPARE(ok.size(), 1);
    QCOMPARE(cancel.size(), 0);
    bar.findChild<QPushButton *>("delCancelPushButton")->click();
    QCOMPARE(ok.size(), 1);
    QCOMPARE(cancel.size(), 1);
}

// With nothing marked, OK asks nothing and simply leaves the mode.
void TestFilemanagerScreen::okWithNothingMarked()
{
    QVERIFY(m_storage->put("mmc0p2/a.txt"));
    makeScreen();
    call("enterDeleteMode");
    // No dialog is expected; this one would close it, so the test fails on the count below instead
    // of hanging.
    ModalWatcher watch([](QWidget *w) { w->close(); });
    call("okAction");
    QCOMPARE(watch.seen(), 0);
    QCOMPARE(mode(), QString());
    QVERIFY(!barShown());
    QVERIFY(m_storage->exists("mmc0p2/a.txt"));
}

// Saying no to the question is not the same as leaving the mode: the marks, the bar and the mode
// all stay, so the user can change the choice and press OK again.
void TestFilemanagerScreen::cancelToAreYouSure()
{
    QVERIFY(m_storage->put("mmc0p2/a.txt"));
    makeScreen();
    call("enterDeleteMode");
    emit m_screen->list()->listView()->clicked(row("a.txt"));
    QStringList asked;
    ModalWatcher watch([&](QWidget *w) {
        asked << dialogText(w);
        QMetaObject::invokeMethod(w, "goCancel");
    });
    call("okAction");
    QCOMPARE(asked, QStringList{"Are you sure?"});
    QCOMPARE(mode(), QStringLiteral("D"));
    QVERIFY(barShown());
    // Indexes are equal only within one model, so this also shows that the list was not reloaded.
    QCOMPARE(m_screen->list()->deleteCheckedIndexes(), QList<QModelIndex>{row("a.txt")});
    QVERIFY(m_storage->exists("mmc0p2/a.txt"));
    QVERIFY(!m_screen->filesChanged());
}

// Removes two of three files, then opens the one left. The change has to be announced before the
// file is opened.
void TestFilemanagerScreen::deleteThenOpen()
{
    QVERIFY(m_storage->put("mmc0p2/a.txt"));
    QVERIFY(m_storage->put("mmc0p2/b.txt"));
    QVERIFY(m_storage->put("mmc0p2/c.txt"));
    makeScreen();
    call("enterDeleteMode");
    emit m_screen->list()->listView()->clicked(row("a.txt"));
    emit m_screen->list()->listView()->clicked(row("c.txt"));
    ModalWatcher watch([](QWidget *w) { QMetaObject::invokeMethod(w, "goOk"); });
    call("okAction");
    QVERIFY(!m_storage->exists("mmc0p2/a.txt"));
    QVERIFY(m_storage->exists("mmc0p2/b.txt"));
    QVERIFY(!m_storage->exists("mmc0p2/c.txt"));
    QCOMPARE(mode(), QString());
    QVERIFY(m_screen->filesChanged());

    QStringList order;
    // Both handlers write to one list, so it records the order of the two signals and not just
    // their number.
    connect(m_screen, &QFileManager::announceUpdateList, this, [&] { order << "announce"; });
    connect(m_screen, &QFileManager::executeFile, this, [&](int cmd, const QString &url) {
        order << QStringLiteral("open %1 %2").arg(cmd).arg(QFileInfo(url).fileName());
    });
    // The list may refresh a little later, so wait until the row can be found again.
    QTRY_VERIFY(row("b.txt").isValid());
    emit m_screen->list()->listView()->clicked(row("b.txt"));
    m_screen->deactivateForm();
    // The exact list shows that the change was announced once: deactivating the form afterwards
    // does not repeat it.
    QCOMPARE(order, (QStringList{"announce", "open 0 b.txt"}));
}

// offered is the text the dialog starts with, which is a file's name without its last suffix or a
// folder's whole name. typed is what comes back from the dialog, and result is the name expected
// on disk.
void TestFilemanagerScreen::rename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");   // empty: nothing renamed

    QTest::newRow("two dots") << "report.final.pdf" << false << "report.final" << "summary" << "summary.pdf";
    // The old suffix is added to whatever was typed, so notes.txt becomes notes.txt.pdf and the
    // kind of file cannot change by accident.
    QTest::newRow("own suffix typed") << "report.pdf" << false << "report" << "notes.txt" << "notes.txt.pdf";
    QTest::newRow("trimmed") << "report.pdf" << false << "report" << "  summary " << "summary.pdf";
    QTest::newRow("folder") << "Books" << true << "Books" << "Novels" << "Novels";
    // The blank in front is trimmed first; what is left starts with a dot and is refused.
    QTest::newRow("leading dot") << "report.pdf" << false << "report" << " .x" << "";
    QTest::newRow("dot dot") << "Books" << true << "Books" << " .." << "";
    // A slash would make the name a path into another folder.
    QTest::newRow("slash") << "Books" << true << "Books" << "a/b" << "";
    // Common Linux file systems allow 255 bytes for one name, and this one has 300.
    QTest::newRow("300 bytes") << "Books" << true << "Books" << QString(300, 'x') << "";
    QTest::newRow("blanks only") << "report.pdf" << false << "report" << "   " << "";
}

void TestFilemanagerScreen::rename()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(QString, offered);
    QFETCH(QString, typed);
    QFETCH(QString, result);

    // The folder gets a file inside, so the rename is tried on one that is not empty.
    if (folder)
        QVERIFY(m_storage->put("mmc0p2/" + name + "/inside.txt"));
    else
        QVERIFY(m_storage->put("mmc0p2/" + name, "content"));
    makeScreen();
    call("enterRenameMode");
    emit m_screen->list()->listView()->clicked(row(name));
    // The whole listing is kept, so a refused name is shown to have neither renamed the entry nor
    // created a new one.
    const QStringList before = QDir(m_storage->internal()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QString preset;
    ModalWatcher watch([&](QWidget *w) {
        auto *dialog = qobject_cast<VelaSearch *>(w);
        QVERIFY(dialog);
        preset = dialog->findChild<VelaTextEdit *>("text")->toPlainText();
        // What the dialog hands on, whatever its own checks say.
        emit dialog->okPressed(typed);
        // okPressed was sent by hand, so the dialog is still open and must be closed for okAction
        // to return.
        dialog->reject();
    });
    call("okAction");
    QCOMPARE(watch.seen(), 1);
    QCOMPARE(preset, offered);
    QCOMPARE(mode(), QString());
    // The flag is set for refused names as well, so it does not prove that a rename took place.
    QVERIFY(m_screen->filesChanged());
    if (result.isEmpty()) {
        QCOMPARE(QDir(m_storage->internal()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    } else {
        QVERIFY(!m_storage->exists("mmc0p2/" + name));
        QVERIFY(m_storage->exists("mmc0p2/" + result));
    }
}

// OK without a chosen row opens no dialog and leaves the mode. The files still count as changed,
// unlike after a cancelled delete.
void TestFilemanagerScreen::renameWithoutChoice()
{
    QVERIFY(m_storage->put("mmc0p2/a.txt"));
    makeScreen();
    call("enterRenameMode");
    ModalWatcher watch([](QWidget *w) { w->close(); });
    call("okAction");
    QCOMPARE(watch.seen(), 0);
    QCOMPARE(mode(), QString());
    QVERIFY(m_screen->filesChanged());
}

// failing and copied are sets of one-letter base names: ac stands for a.pdf and c.pdf. notices
// lists each dialog in the order in which it appears, starting with the progress notice.
void TestFilemanagerScreen::copy_data()
{
    QTest::addColumn<qint64>("freeKb");
    QTest::addColumn<bool>("secondInBackup");
    QTest::addColumn<QString>("failing");   // names whose copy fails
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QString>("copied");

    // b.pdf is in the backup folder already. That counts as a failed copy, and the files after it
    // are still copied.
    QTest::newRow("second fails") << qint64(1000000) << true << "" << QStringList{"Copying...", "Could not copy b.pdf."}
                                  << "ac";
    QTest::newRow("first fails") << qint64(1000000) << false << "a" << QStringList{"Copying...", "Could not copy a.pdf."}
                                 << "bc";
    // A single failure is reported by name, several only by their number.
    QTest::newRow("first and last fail") << qint64(1000000) << false << "ac"
                                         << QStringList{"Copying...", "Could not copy 2 items."} << "b";
    // Each file is 4000 bytes and only 1 KB is free. Lack of space is reported for each file on
    // its own and is not added to the failures.
    QTest::newRow("no room for any") << qint64(1) << false << ""
                                     << QStringList{"Copying...", "Internal Memory is full,\nplease delete some file.",
                                                    "Internal Memory is full,\nplease delete some file.",
                                                    "Internal Memory is full,\nplease delete some file."}
                                     << "";
    QTest::newRow("all copied") << qint64(1000000) << false << "" << QStringList{"Copying..."} << "abc";
}

void TestFilemanagerScreen::copy()
{
    QFETCH(qint64, freeKb);
    QFETCH(bool, secondInBackup);
    QFETCH(QString, failing);
    QFETCH(QStringList, notices);
    QFETCH(QString, copied);

    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
        QVERIFY(m_storage->put(QStringLiteral("mmc1p1/") + name, QByteArray(4000, 'n')));
    // Lies beside the marked files and must not be copied with them.
    QVERIFY(m_storage->put("mmc1p1/unmarked.pdf"));
    if (secondInBackup)
        QVERIFY(m_storage->put("mmc0p2/backup/b.pdf", "old"));
    m_storage->setInternalFree(freeKb);
    // The replacement calls the real copy for names that are not meant to fail, so the other files
    // really arrive on disk.
    const auto copy = m_ops.copy;
    // An empty failing contains no name, so then each file is copied. For a failing name the real
    // copy is not called at all. Both values are captured by copy, because the table keeps the
    // function until cleanup.
    QFilemanagerListWidget::fileOps().copy = [copy, failing](const QString &from, const QString &to) {
        return !failing.contains(QFileInfo(from).completeBaseName()) && copy(from, to);
    };
    makeScreen();
    showCard();
    call("enterCopyMode");
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
        emit m_screen->list()->listView()->clicked(row(name));
    QStringList shown;
    // Closes each dialog as it comes, the progress notice included, and keeps its text.
    ModalWatcher watch([&](QWidget *w) {
        shown << dialogText(w);
        w->close();
    });
    call("okAction");
    QCOMPARE(shown, notices);
    for (const QString name : {"a", "b", "c"}) {
        // Here b.pdf exists either way, so its content is compared: the older file must not be
        // overwritten.
        if (name == "b" && secondInBackup)
            QCOMPARE(m_storage->read("mmc0p2/backup/b.pdf"), QByteArray("old"));
        else
            QCOMPARE(m_storage->exists("mmc0p2/backup/" + name + ".pdf"), copied.contains(name));
    }
    QVERIFY(!m_storage->exists("mmc0p2/backup/unmarked.pdf"));
    QCOMPARE(mode(), QString());
    // When there is no room, nothing is copied, yet the files still count as changed; 1 is below
    // 10, so the second half covers that case. For the data above the expected value is therefore
    // true in each row.
    QCOMPARE(m_screen->filesChanged(), !copied.isEmpty() || freeKb < 10);
}

// Files that cannot be removed stay, and the user is told how many.
void TestFilemanagerScreen::deleteFailures_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("none") << "" << QStringList{"Are you sure?"};
    QTest::newRow("one") << "b" << QStringList{"Are you sure?", "Could not delete 1 item."};
    QTest::newRow("two") << "ac" << QStringList{"Are you sure?", "Could not delete 2 items."};
}

// Marks all three files and lets the chosen ones fail. One failure does not stop the rest: with b
// failing, a and c are still removed.
void TestFilemanagerScreen::deleteFailures()
{
    QFETCH(QString, failing);
    QFETCH(QStringList, notices);
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QVERIFY(m_storage->put(QStringLiteral("mmc0p2/") + name));
    const auto remove = m_ops.remove;
    // The same pattern as in the copy test: names that are not meant to fail go on to the real
    // remove.
    QFilemanagerListWidget::fileOps().remove = [remove, failing](const QString &path) {
        return !failing.contains(QFileInfo(path).completeBaseName()) && remove(path);
    };
    makeScreen();
    call("enterDeleteMode");
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        emit m_screen->list()->listView()->clicked(row(name));
    QStringList shown;
    ModalWatcher watch([&](QWidget *w) {
        shown << dialogText(w);
        // The question has a goOk slot. A notice has none, so the call returns false and the
        // notice is closed instead.
        if (!QMetaObject::invokeMethod(w, "goOk"))
            w->close();
    });
    call("okAction");
    QCOMPARE(shown, notices);
    // A file is still there exactly when its removal was made to fail.
    for (const QString name : {"a", "b", "c"})
        QCOMPARE(m_storage->exists("mmc0p2/" + name + ".txt"), failing.contains(name));
    QCOMPARE(mode(), QString());
}

void TestFilemanagerScreen::pageKeysOnlyInNormalMode()
{
    for (int i = 0; i < 20; ++i)
        QVERIFY(m_storage->put(QStringLiteral("mmc0p2/many/f%1.txt").arg(i, 2, 10, QLatin1Char('0'))));
    makeScreen();
    m_screen->list()->changeLevel(m_screen->list()->model()->index(m_storage->internal() + "/many"));
    const int rows = m_screen->list()->showCount();
    // With 20 files there must be more than one page, or the page keys could not move the list and
    // the test would show nothing.
    QVERIFY(rows >= 1 && rows < 20);
    QTest::keyClick(m_screen, Qt::Key_PageDown);
    QCOMPARE(m_screen->list()->topRow(), rows);
    QTest::keyClick(m_screen, Qt::Key_PageUp);
    QCOMPARE(m_screen->list()->topRow(), 0);
    call("enterDeleteMode");
    // Built by hand because keyClick does not let the test see whether its event was accepted. In
    // delete mode the key is taken but the list stays where it is.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(m_screen, &down);
    QVERIFY(down.isAccepted());
    QCOMPARE(m_screen->list()->topRow(), 0);
}

// The search key sends a request through triggerMenu and leaves the delete mode alone.
void TestFilemanagerScreen::searchKeepsMode()
{
    makeScreen();
    call("enterDeleteMode");
    QSignalSpy menu(m_screen, &QFileManager::triggerMenu);
    QTest::keyClick(m_screen, Qt::Key_Search);
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu.first().first().toInt(), 11);
    QCOMPARE(mode(), QStringLiteral("D"));
    // Back on top again, the mode is still whole.
    m_screen->deactivateForm();
    // Going into the background and coming back must restore the bar along with the mode.
    m_screen->activateForm();
    QCOMPARE(mode(), QStringLiteral("D"));
    QVERIFY(barShown());
}

// Three presses of Back do three different things: the first leaves the mode and stays in the
// folder, the second goes up to the storage root, and the third finds neither a mode nor a parent
// folder.
void TestFilemanagerScreen::backLeavesMode()
{
    QVERIFY(m_storage->put("mmc0p2/books/a.txt"));
    makeScreen();
    m_screen->list()->changeLevel(m_screen->list()->model()->index(m_storage->internal() + "/books"));
    call("enterRenameMode");
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(m_screen, &back);
    QVERIFY(back.isAccepted());
    QCOMPARE(mode(), QString());
    QCOMPARE(m_screen->list()->currentPath(), m_storage->internal() + "/books");
    // Each press gets a new event, because the accepted flag is kept in the event itself.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(m_screen, &up);
    QVERIFY(up.isAccepted());
    QCOMPARE(m_screen->list()->currentPath(), m_storage->internal());
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(m_screen, &home);
    // A key event starts out accepted, so false here means that the screen turned it down and left
    // the key to others.
    QVERIFY(!home.isAccepted());
}

// Copying goes from the card to internal storage, so switching the list to internal storage ends
// copy mode and hides its bar.
void TestFilemanagerScreen::storageButtonLeavesCopyMode()
{
    makeScreen();
    showCard();
    QCOMPARE(m_screen->findChild<VelaLabel *>("deviceLabel")->text(), QStringLiteral("SD Card"));
    call("enterCopyMode");
    m_screen->findChild<QPushButton *>("deviceMemoryPushButton")->click();
    QCOMPARE(mode(), QString());
    QCOMPARE(m_screen->list()->diskState(), 0);
    QCOMPARE(m_screen->findChild<VelaLabel *>("deviceLabel")->text(), QStringLiteral("Internal"));
    QVERIFY(!barShown());
}

void TestFilemanagerScreen::cardRemovedWhileCopying()
{
    QVERIFY(m_storage->put("mmc1p1/a.pdf"));
    QVERIFY(m_storage->put("mmc1p1/b.pdf"));
    makeScreen();
    showCard();
    call("enterCopyMode");
    emit m_screen->list()->listView()->clicked(row("a.pdf"));
    // Takes the card away while the progress notice is up, which is before okAction has finished.
    // The notice is closed afterwards so that the call can go on.
    ModalWatcher watch([&](QWidget *w) {
        if (dialogText(w) == QLatin1String("Copying..."))
            Vela::runCommand(QStringLiteral("<mmc.off>"));
        w->close();
    });
    call("okAction");
    QCOMPARE(m_screen->list()->diskState(), 0);
    QCOMPARE(mode(), QString());
    // Only the unmarked b.pdf is checked in the backup folder; whether a.pdf got through is left
    // open. Switching the card off does not delete its folder, so both originals can still be
    // looked up.
    QVERIFY(!m_storage->exists("mmc0p2/backup/b.pdf"));
    QVERIFY(m_storage->exists("mmc1p1/a.pdf"));
    QVERIFY(m_storage->exists("mmc1p1/b.pdf"));
}

// The marks refer to rows of the model that was loaded when they were set. When a USB change loads
// a new model while the question is open, a yes must not delete anything.
void TestFilemanagerScreen::usbChangeWhileAskingToDelete()
{
    QVERIFY(m_storage->put("mmc0p2/a.txt"));
    QVERIFY(m_storage->put("mmc0p2/b.txt"));
    makeScreen();
    call("enterDeleteMode");
    emit m_screen->list()->listView()->clicked(row("a.txt"));
    // This number changes when the list loads a new model, which is how the test notices the
    // reload.
    const int generation = m_screen->list()->modelGeneration();
    ModalWatcher watch([&](QWidget *w) {
        emit Vela::device()->usbMountStateChanged(true);
        // Answer once the list has loaded its new model.
        auto *poll = new QTimer(w);
        // The timer belongs to the dialog and goes away with it. It outlives the lambda that
        // creates it, so the dialog and the number are captured by value.
        connect(poll, &QTimer::timeout, w, [this, w, generation] {
            if (m_screen->list()->modelGeneration() != generation)
                QMetaObject::invokeMethod(w, "goOk");
        });
        poll->start(5);
    });
    call("okAction");
    // Without this check the files could have stayed for another reason than the new model.
    QVERIFY(m_screen->list()->modelGeneration() != generation);
    QVERIFY(m_storage->exists("mmc0p2/b.txt"));
    // Marked and confirmed, yet still there, because its mark belonged to the old model.
    QVERIFY(m_storage->exists("mmc0p2/a.txt"));
    QCOMPARE(mode(), QString());
}

QTEST_MAIN(TestFilemanagerScreen)
#include "tst_filemanagerscreen.moc"
