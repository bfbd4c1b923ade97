// The note editor: its three views, the result codes and how each is
// reached, the OK button following the committed text, key routing where it
// differs from the input dialog (with the real predictive kit), the sizes
// in handwriting mode, and a note that looks like markup shown and returned
// exactly as written.
#include "keyboardcheck.h"
#include "showcatcher.h"
#include "testroot.h"

#include "input/hwr/velahwrpanel.h"
#include "input/velakeyboard.h"
#include "input/velatextedit.h"
#include "input/velawordsdisplayer.h"
#include "input/xt9/xt9pinyinengine.h"
#include "reader/velanote.h"
#include "widgets/velaconfirmdialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(QVector<QString>)

class TestNote : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void views_data();
    void views();
    void results_data();
    void results();
    void okFollowsCommittedText();
    void pinyinBackspaceWithoutDelete();
    void refusedStrokeKey();
    void zhuyinInStep();
    void handwritingSizes();
    void markupShownAsWritten();

private:
    VelaKeyboard *keyboard() const { return note->findChild<VelaKeyboard *>(QStringLiteral("keyboardWidget")); }
    VelaTextEdit *edit() const { return note->findChild<VelaTextEdit *>(QStringLiteral("text")); }
    QPushButton *button(const char *name) const { return note->findChild<QPushButton *>(QLatin1String(name)); }
    QFrame *frame() const { return note->findChild<QFrame *>(QStringLiteral("frame")); }
    // Keys: "\b" is Backspace; letters get their key codes, others their
    // character.
    void type(const QString &keys);

    TestRoot root;
    QWidget *screen = nullptr;
    VelaNote *note = nullptr;
};

void TestNote::initTestCase()
{
    qRegisterMetaType<QVector<QString>>();
    QVERIFY(root.isValid());
    registerPictureBundle();
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    root.writeFile("/home/settings/" + base + ".ini", "[setting]\ninitial=false\n");
}

void TestNote::init()
{
    screen = new QWidget;
    screen->resize(600, 760);
    note = new VelaNote(screen);
}

void TestNote::cleanup()
{
    delete screen;
    note = nullptr;
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestNote::type(const QString &keys)
{
    for (const QChar c : keys) {
        if (c == QLatin1Char('\b'))
            emit keyboard()->keyPressed(Qt::Key_Backspace, QString());
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            emit keyboard()->keyPressed(Qt::Key_A + (c.unicode() - 'a'), QString(c));
        else
            emit keyboard()->keyPressed(c.unicode() < 0x80 ? c.unicode() : 0x01, QString(c));
    }
}

// New note, viewer of an existing one, and the viewer after Edit.
void TestNote::views_data()
{
    QTest::addColumn<int>("id");              // 0: a new note (number 3)
    QTest::addColumn<bool>("edit");           // Edit pressed in the viewer
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("keyboardShown");
    QTest::addColumn<bool>("deleteShown");
    QTest::addColumn<bool>("okShown");
    QTest::addColumn<QString>("okPicture");
    QTest::addColumn<bool>("wholeHeight");    // frame and keyboard, or the frame only
    QTest::newRow("new note") << 0 << false << "Note 3" << true << false << false << "popup-ok" << true;
    QTest::newRow("viewer") << 12 << false << "Note 12" << false << true << true << "popup-edit" << false;
    QTest::newRow("after Edit") << 12 << true << "Note 12" << true << false << true << "popup-ok" << true;
}

void TestNote::views()
{
    QFETCH(int, id);
    QFETCH(bool, edit);
    QFETCH(QString, title);
    QFETCH(bool, keyboardShown);
    QFETCH(bool, deleteShown);
    QFETCH(bool, okShown);
    QFETCH(QString, okPicture);
    QFETCH(bool, wholeHeight);
    // The top part is what the keyboard leaves of the editor's height; the
    // keyboard gets the height at which its keys show whole.
    const int top = note->maximumHeight() - keyboard()->wholeKeysHeight();
    QSignalSpy editPressed(note, &VelaNote::editPressed);
    if (id == 0) {
        note->setNewNote(3);
    } else {
        note->setNote(id, QStringLiteral("old"));
        note->setEditPressedValue(7);
    }
    // Its owner places it by its height before it shows.
    if (!edit)
        QCOMPARE(note->height(), wholeHeight ? top + keyboard()->wholeKeysHeight() : top);
    note->show();
    QVERIFY(QTest::qWaitForWindowExposed(note));
    if (edit) {
        button("pushButton")->click();
        QCOMPARE(note->height(), top + keyboard()->height());
    }
    QVERIFY(note->isVisible());
    QCOMPARE(note->findChild<QLabel *>(QStringLiteral("label"))->text(), title);
    QCOMPARE(keyboard()->isVisible(), keyboardShown);
    QCOMPARE(button("deleteButton")->isVisible(), deleteShown);
    QCOMPARE(button("pushButton")->isVisible(), okShown);
    QCOMPARE(button("pushButton")->styleSheet(), QStringLiteral("border-image: url(:/reader/%1);").arg(okPicture));
    QCOMPARE(note->isEditable(), id == 0 || edit);
    QCOMPARE(note->isEditMode(), edit);
    QCOMPARE(note->noteId(), id == 0 ? 3 : id);
    QCOMPARE(frame()->height(), top);
    QTRY_COMPARE(note->height(), wholeHeight ? top + keyboard()->height() : top);
    if (keyboardShown) {
        QString why;
        QVERIFY2(keysWhole(keyboard(), &why), qPrintable(why));
    }
    // The Edit press hands the owner's value back once.
    QCOMPARE(editPressed.count(), edit ? 1 : 0);
    if (edit)
        QCOMPARE(editPressed.first().first().toInt(), 7);
}

// Steps run while the editor is up: "type <keys>", "ok", "cancel", "back"
// (the Back key), "panel back" (Back in the handwriting panel), "delete
// yes" and "delete no" (the question answered).
void TestNote::results_data()
{
    QTest::addColumn<int>("id");   // 0: a new note
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("closedAfter");   // steps run when it closed
    QTest::newRow("new: OK") << 0 << QStringList{"type hello", "ok"} << 2 << "hello" << 2;
    QTest::newRow("new: OK without text stays open")
        << 0 << QStringList{"ok", "type a", "ok"} << 2 << "a" << 3;
    QTest::newRow("viewer: first OK is Edit, the second saves")
        << 5 << QStringList{"ok", "type !", "ok"} << 1 << "old!" << 3;
    QTest::newRow("new: Cancel keeps the text") << 0 << QStringList{"type abc", "cancel"} << 0 << "abc" << 2;
    QTest::newRow("new: Back key") << 0 << QStringList{"type abc", "back"} << 0 << "abc" << 2;
    QTest::newRow("new: handwriting panel's Back") << 0 << QStringList{"type abc", "panel back"} << 0 << "abc" << 2;
    QTest::newRow("viewer: Back") << 5 << QStringList{"back"} << 0 << "old" << 1;
    QTest::newRow("viewer: delete answered no")
        << 5 << QStringList{"delete no", "cancel"} << 0 << "old" << 2;
    QTest::newRow("viewer: delete answered yes") << 5 << QStringList{"delete yes"} << 3 << "old" << 1;
}

void TestNote::results()
{
    QFETCH(int, id);
    QFETCH(QStringList, steps);
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(int, closedAfter);
    if (id == 0)
        note->setNewNote(1);
    else
        note->setNote(id, QStringLiteral("old"));

    int closed = -1;
    QStringList questions;
    whenShown<VelaNote>([&](VelaNote *n) {
        for (int i = 0; i < steps.size() && closed < 0; ++i) {
            const QString &step = steps.at(i);
            if (step.startsWith(QLatin1String("type ")))
                type(step.mid(5));
            else if (step == QLatin1String("ok"))
                button("pushButton")->click();
            else if (step == QLatin1String("cancel"))
                button("cancelButton")->click();
            else if (step == QLatin1String("back")) {
                QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
                QCoreApplication::sendEvent(n, &back);
            } else if (step == QLatin1String("panel back"))
                emit keyboard()->hwrPanel()->backKeyPressed();
            else if (step.startsWith(QLatin1String("delete "))) {
                const bool yes = step.endsWith(QLatin1String("yes"));
                whenShown<VelaConfirmDialog>([&questions, yes](VelaConfirmDialog *q) {
                    questions << q->text();
                    if (yes)
                        q->goOk();
                    else
                        q->goCancel();
                });
                button("deleteButton")->click();
            }
            if (!n->isVisible())
                closed = i + 1;
        }
        if (n->isVisible())
            n->reject();   // the steps left it open: fail below, not hang
    });
    const int r = note->exec();
    QCOMPARE(closed, closedAfter);
    QCOMPARE(r, result);
    QCOMPARE(note->text(), text);
    if (steps.first().startsWith(QLatin1String("delete ")))
        QCOMPARE(questions, QStringList{QStringLiteral("Do you want to delete this note?")});
}

// The OK button shows with the first committed character and hides when
// the text is gone; a pending composition alone does not show it.
void TestNote::okFollowsCommittedText()
{
    note->setNewNote(1);
    note->show();
    QPushButton *ok = button("pushButton");
    QVERIFY(!ok->isVisible());
    type(QStringLiteral("a"));
    QVERIFY(ok->isVisible());
    type(QStringLiteral("\b"));
    QVERIFY(!ok->isVisible());
    emit keyboard()->modeSwitched(1);
    type(QStringLiteral("ni"));
    QCOMPARE(edit()->mReplaceText, QStringLiteral("ni"));
    QVERIFY(!ok->isVisible());
    note->hide();
}

// In Pinyin a Backspace that the engine does not take back (its symbols
// were cleared elsewhere: the engine state is shared) leaves the OK button
// as it was.
void TestNote::pinyinBackspaceWithoutDelete()
{
    note->setNewNote(1);
    note->show();
    type(QStringLiteral("a"));
    emit keyboard()->modeSwitched(1);
    type(QStringLiteral("ni"));
    QVERIFY(XT9PinyinEngine::enteredSymbolCount() > 0);
    QVERIFY(button("pushButton")->isVisible());
    XT9PinyinEngine().reset();
    QSignalSpy updates(note, &VelaNote::textUpdate);
    QSignalSpy predict(note, &VelaNote::xT9Predict);
    type(QStringLiteral("\b"));
    QCOMPARE(updates.count(), 0);
    QCOMPARE(predict.count(), 0);
    QVERIFY(button("pushButton")->isVisible());
    QCOMPARE(note->text(), QStringLiteral("a"));
    note->hide();
}

// Strokes go to the engine; the first one it refuses is dropped: nothing
// typed, nothing emitted.
void TestNote::refusedStrokeKey()
{
    note->setNewNote(1);
    emit keyboard()->modeSwitched(2);
    QCOMPARE(note->currentEngine() != nullptr, true);
    QSignalSpy updates(note, &VelaNote::textUpdate);
    QSignalSpy predict(note, &VelaNote::xT9Predict);
    QSignalSpy symbols(note, &VelaNote::sendSymbol);
    const QString stroke(QChar(0x4E5B));
    int taken = 0;
    for (; taken < 80; ++taken) {
        const QString before = edit()->mReplaceText;
        const int updatesBefore = updates.count();
        const int predictBefore = predict.count();
        type(stroke);
        if (updates.count() == updatesBefore) {
            QCOMPARE(predict.count(), predictBefore);
            QCOMPARE(edit()->mReplaceText, before);
            break;
        }
        QCOMPARE(edit()->mReplaceText, before + stroke);
    }
    QVERIFY2(taken > 0 && taken < 80, qPrintable(QString::number(taken)));
    QCOMPARE(symbols.count(), 0);
    QCOMPARE(note->text(), QString());
}

// The composition shown is the engine's spelling: the second tone takes the
// first one's place, and Backspace keeps them in step.
void TestNote::zhuyinInStep()
{
    note->setNewNote(1);
    emit keyboard()->modeSwitched(3);
    QSignalSpy predict(note, &VelaNote::xT9Predict);
    type(QStringLiteral("\u310b\u3127\u02c7\u310f\u3120\u02cb"));
    QCOMPARE(edit()->mReplaceText, QStringLiteral("\u310b\u3127\u02cb"));
    QCOMPARE(XT9PinyinEngine::spelling(), edit()->mReplaceText);
    type(QStringLiteral("\b"));
    QCOMPARE(edit()->mReplaceText, QStringLiteral("\u310b\u3127"));
    QCOMPARE(XT9PinyinEngine::spelling(), edit()->mReplaceText);
    QVERIFY(!predict.last().at(0).value<QVector<QString>>().isEmpty());
    type(QStringLiteral("\b"));
    QCOMPARE(edit()->mReplaceText, QStringLiteral("\u310b"));
    QCOMPARE(XT9PinyinEngine::spelling(), edit()->mReplaceText);
    QVERIFY(!predict.last().at(0).value<QVector<QString>>().isEmpty());
}

// In handwriting the top part is what the handwriting panel leaves of the
// editor's height.
void TestNote::handwritingSizes()
{
    note->setNewNote(1);
    const int h = note->maximumHeight();
    const int k = keyboard()->wholeKeysHeight();
    QCOMPARE(frame()->maximumHeight(), h - k);
    const int panel = keyboard()->hwrPanel()->maximumHeight();
    QVERIFY(panel != k);
    for (int mode : {5, 6}) {
        emit keyboard()->modeSwitched(mode);
        QCOMPARE(frame()->minimumHeight(), h - panel);
        QCOMPARE(frame()->maximumHeight(), h - panel);
        QCOMPARE(keyboard()->maximumHeight(), panel);
        QCOMPARE(note->currentEngine(), nullptr);
    }
    emit keyboard()->modeSwitched(0);
    QCOMPARE(frame()->maximumHeight(), h - k);
}

void TestNote::markupShownAsWritten()
{
    const QString markup = QStringLiteral("<b>x</b> & <img src=x>");
    note->setNote(2, markup);
    QCOMPARE(edit()->QTextEdit::toPlainText(), markup);
    QVERIFY(!edit()->toHtml().contains(QLatin1String("<img")));
    whenShown<VelaNote>([this](VelaNote *) {
        button("pushButton")->click();   // Edit
        type(QStringLiteral("!"));
        button("pushButton")->click();
    });
    QCOMPARE(note->exec(), 1);
    QCOMPARE(note->text(), markup + QLatin1Char('!'));
}

QTEST_MAIN(TestNote)
#include "tst_note.moc"
