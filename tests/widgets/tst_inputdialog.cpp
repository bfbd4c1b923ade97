// The input dialog: its form, the wiring order of a chosen word, key
// routing by input mode (with the real predictive kit), OK and Cancel,
// the prompt form, the handwriting refresh and the panel's Back, and that
// nothing typed reaches the log.
#include "keyboardcheck.h"
#include "kitfixture.h"

#include "drivers/velascreen.h"
#include "input/hwr/velahwrpanel.h"
#include "input/velaflatbtn.h"
#include "input/velakeyboard.h"
#include "input/velatextedit.h"
#include "input/velawordsdisplayer.h"
#include "input/xt9/xt9pinyinengine.h"
#include "widgets/velainputdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The word lists of the spied signals come out of QSignalSpy as QVariants, and
// value<QVector<QString>>() reads them through this metatype.
Q_DECLARE_METATYPE(QVector<QString>)

namespace {
// How far the prompt's text row stands from the frame's outer edge.
const int promptRowInset = 9;
// At file scope because a Qt message handler is a plain function pointer and can carry no state of
// its own.
QStringList g_log;
// The handler that was in place before keepLog. It gets the messages passed on and is put back at
// the end of the test.
QtMessageHandler g_previous = nullptr;
// Stores a message of any type, but passes on only what is not debug output, so the log check sees
// more than the console shows.
void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    g_log.append(msg);
    if (g_previous && type != QtDebugMsg)
        g_previous(type, context, msg);
}
} // namespace

// Test functions start on a fresh screen and dialog from init(). A test that needs another initial
// text deletes the screen and builds a new pair in the same members, so that cleanup() still frees
// the right one.
class TestInputDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form_data();
    void form();
    void keyRouting_data();
    void keyRouting();
    void chosenWordOrder();
    void pinyinByPenPresses();
    void handwrittenCharacter();
    void okAndCancel_data();
    void okAndCancel();
    void promptForm();
    void modeHeights();
    void updateSelfNudges();
    void panelBackRejects();
    void enteredTextNeverLogged();

private:
    // The three lookups search the dialog again on each call instead of keeping a pointer, so they
    // stay right after a test has replaced the dialog.
    VelaKeyboard *keyboard() const { return dialog->findChild<VelaKeyboard *>(QStringLiteral("keyboardWidget")); }
    VelaTextEdit *edit() const { return dialog->findChild<VelaTextEdit *>(QStringLiteral("text")); }
    VelaWordsDisplayer *words() const { return dialog->findChild<VelaWordsDisplayer *>(QStringLiteral("wordsContainer")); }
    // Emits the keyboard's signal directly. No key geometry is involved, so a test using it checks
    // what the dialog does with a key, not how a press finds that key.
    void key(int code, const QString &label) { emit keyboard()->keyPressed(code, label); }

    KitRoot kit;
    QTemporaryDir dbDir;
    // Parent of the dialog and thereby its owner: deleting the screen deletes the dialog too.
    QWidget *screen = nullptr;
    VelaInputDialog *dialog = nullptr;
};

void TestInputDialog::initTestCase()
{
    qRegisterMetaType<QVector<QString>>();
    // The phrase database the build makes, read only.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("penlore"));
    // The path is joined at compile time from VELA_BIN_DIR. The connection name given above is the
    // one pinyinByPenPresses() uses to fetch this same connection again.
    db.setDatabaseName(QStringLiteral(VELA_BIN_DIR "/res/penlore.db"));
    // Must be set before open() to have any effect. Opened read only, a missing file makes open()
    // fail, where SQLite would otherwise create an empty database.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // A failure here in initTestCase() makes Qt Test run none of the test functions.
    QVERIFY(db.open());
}

void TestInputDialog::init()
{
    screen = new QWidget;
    screen->resize(600, 800);
    // "start" is the initial text that many expected values below begin with. The flag passed is
    // Qt::Widget, yet form() expects the dialog to end up as a splash screen.
    dialog = new VelaInputDialog(screen, Qt::Widget, QStringLiteral("start"));
}

void TestInputDialog::cleanup()
{
    // Takes the dialog with it, so the dialog pointer is only reset, not deleted a second time.
    delete screen;
    dialog = nullptr;
}

// A row describes one child widget. A default QRect or QSize means that the property is not
// checked: QRect() is null and QSize() is (-1, -1), hence invalid. A minimum height of 0 is
// skipped as well, so QSize(600, 0) checks the width alone.
void TestInputDialog::form_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");   // null: laid out
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<QString>("styleSheet");
    const QSize any(16777215, 16777215);
    QTest::newRow("textInputWidget") << "textInputWidget" << "inputMethodDlg" << QRect() << QSize() << QSize()
                                     << "border-image: url(:/list/search-bg);border-width: 5px;";
    QTest::newRow("leftArrow") << "leftArrow" << "textInputWidget" << QRect(7, 55, 48, 60) << QSize(48, 60)
                               << QSize(48, 60) << "background-image: url(:/key/left_arrow);";
    QTest::newRow("rightArrow") << "rightArrow" << "textInputWidget" << QRect(538, 55, 48, 60) << QSize(48, 60)
                                << QSize(48, 60) << "background-image: url(:/key/right_arrow);";
    // The candidate bar fills the gap between the arrows: it starts at 7 + 48 = 55, where the left
    // one ends, and ends at 55 + 483 = 538, where the right one starts.
    QTest::newRow("wordsContainer") << "wordsContainer" << "textInputWidget" << QRect(55, 55, 483, 60) << QSize(0, 60)
                                    << QSize(9999, 9999) << "background-image: url(:/key/words_area);";
    QTest::newRow("okButton") << "okButton" << "textInputWidget" << QRect(415, 0, 90, 50) << QSize(90, 50)
                              << QSize(90, 50) << "border-image: url(:/list/search-ok);";
    QTest::newRow("cancelButton") << "cancelButton" << "textInputWidget" << QRect(505, 0, 90, 50) << QSize(90, 50)
                                  << QSize(90, 50) << "border-image: url(:/list/search-cancel);";
    // The hint has the same origin as the edit below. They do not collide at the start because the
    // hint is hidden; promptForm() checks that setHint() moves the edit aside.
    QTest::newRow("hint") << "hint" << "textInputWidget" << QRect(5, 3, 130, 50) << QSize(50, 50) << QSize()
                          << "border-image: none;";
    QTest::newRow("text") << "text" << "textInputWidget" << QRect(5, 3, 400, 50) << QSize(250, 50) << QSize(400, 50)
                          << "border-image: none;";
    QTest::newRow("keyboardWidget") << "keyboardWidget" << "inputMethodDlg" << QRect() << QSize(600, 0) << QSize()
                                    << "";
}

void TestInputDialog::form()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QFETCH(QString, styleSheet);
    QCOMPARE(dialog->objectName(), QStringLiteral("inputMethodDlg"));
    // The flags also hold window hints, so they are masked down to the window type before the
    // comparison.
    QCOMPARE(dialog->windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
    QCOMPARE(dialog->maximumHeight(), 425);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Dialog"));
    QWidget *w = dialog->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    if (!geometry.isNull())
        QCOMPARE(w->geometry(), geometry);
    // QSize(0, 60) is valid, so the candidate bar's minimum width of 0 is compared too.
    if (minimum.isValid())
        QCOMPARE(w->minimumWidth(), minimum.width());
    if (minimum.height() > 0)
        QCOMPARE(w->minimumHeight(), minimum.height());
    if (maximum.isValid())
        QCOMPARE(w->maximumSize(), maximum);
    QCOMPARE(w->styleSheet(), styleSheet);
    // Runs only for rows whose widget is a QPushButton. Without a focus policy, a press on such a
    // button does not take the focus from the edit.
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        QVERIFY(b->text().isEmpty());
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(b->isFlat());
    }
    // At start: English, no candidate row, the hint label hidden, the text
    // given to the dialog in the edit.
    QCOMPARE(dialog->keyboardMode(), 0);
    QVERIFY(!dialog->currentEngine());
    // The dialog is not shown in this test, so isVisible() would be false for any child.
    // isVisibleTo() tells whether the child would appear if the dialog did.
    QVERIFY(!words()->isVisibleTo(dialog));
    QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("hint"))->isVisibleTo(dialog));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("hint"))->text(), QStringLiteral("Passwords"));
    QCOMPARE(edit()->toPlainText(), QStringLiteral("start"));
    QCOMPARE(dialog->findChild<VelaFlatBtn *>(QStringLiteral("leftArrow"))->imagePath, QStringLiteral(":/key/left_arrow"));
}

// Keys: "\b" is Backspace; codes follow the keyboard's (letters A-Z, the
// Zhuyin symbols 0x01, the rest their character).
void TestInputDialog::keyRouting_data()
{
    // Emitted in order through modeSwitched, so the last one is the current mode and an earlier
    // one may leave its engine behind: {1, 5} is Pinyin, then handwriting.
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QString>("composition");
    QTest::addColumn<int>("symbols");      // sendSymbol emissions
    QTest::addColumn<int>("deletes");      // sendDelEvent emissions
    QTest::addColumn<bool>("candidates");  // the last xT9Predict list is not empty
    QTest::newRow("English types everything") << QList<int>{0} << "" << QStringList{"h", "i", " ", "x", "\b"}
                                              << "hi " << "" << 0 << 0 << false;
    // With nothing left to erase in the edit, Backspace is expected to go out as one sendDelEvent.
    // The Pinyin row below expects the same when there is no composition either.
    QTest::newRow("Backspace on an empty edit") << QList<int>{0} << "" << QStringList{"\b"} << "" << "" << 0 << 1
                                                << false;
    QTest::newRow("Backspace in Pinyin on empty") << QList<int>{1} << "" << QStringList{"\b"} << "" << "" << 0 << 1
                                                  << false;
    QTest::newRow("Pinyin letters compose") << QList<int>{1} << "" << QStringList{"n", "i"} << "" << "ni" << 0 << 0
                                            << true;
    // The digit ends the composition without committing it: "n" is dropped, "1" goes into the edit
    // and is reported by one sendSymbol.
    QTest::newRow("digit in Pinyin") << QList<int>{1} << "" << QStringList{"n", "1"} << "1" << "" << 1 << 0 << false;
    // Backspace shortens the composition from "ni" to "n", leaves the committed "start" alone and
    // sends no sendDelEvent. The Zhuyin rows further down do count one for each Backspace.
    QTest::newRow("Pinyin Backspace asks again") << QList<int>{1} << "start" << QStringList{"n", "i", "\b"} << "start"
                                                 << "n" << 0 << 0 << true;
    QTest::newRow("Zhuyin space without composition")
        << QList<int>{3} << "" << QStringList{" "} << " " << "" << 1 << 0 << false;
    // With a composition pending, the space joins the spelling as its third symbol and nothing is
    // committed. In the row above, without a composition, it is an ordinary space.
    QTest::newRow("Zhuyin space is the first tone")
        << QList<int>{3} << "" << QStringList{"\u310b", "\u3127", " "} << "" << "\u310b\u3127 " << 0 << 0 << true;
    // The fourth key changes neither the composition nor the edit, and it must not slip through as
    // a sendSymbol.
    QTest::newRow("refused key after a tone")
        << QList<int>{3} << "" << QStringList{"\u310b", "\u3127", "\u02c7", "\u3105"} << "" << "\u310b\u3127\u02c7"
        << 0 << 0 << true;
    // The composition shown is the engine's spelling: a second tone takes
    // the first one's place, and Backspace keeps the two in step.
    QTest::newRow("Zhuyin second tone takes the first one's place")
        << QList<int>{3} << "" << QStringList{"\u310b", "\u3127", "\u02c7", "\u310f", "\u3120", "\u02c7"} << ""
        << "\u310b\u3127\u02c7" << 0 << 0 << true;
    // The fourth tone replaces the third, so one Backspace leaves the two base symbols. Had the
    // dialog merely appended the second tone, the third would still be showing here.
    QTest::newRow("Zhuyin Backspace after a changed tone")
        << QList<int>{3} << "" << QStringList{"\u310b", "\u3127", "\u02c7", "\u02cb", "\b"} << "" << "\u310b\u3127"
        << 0 << 1 << true;
    QTest::newRow("Zhuyin two Backspaces after a changed tone")
        << QList<int>{3} << "" << QStringList{"\u310b", "\u3127", "\u02c7", "\u02cb", "\b", "\b"} << ""
        << "\u310b" << 0 << 2 << true;
    QTest::newRow("stroke key") << QList<int>{2} << "" << QStringList{"\u4e00"} << "" << "\u4e00" << 0 << 0 << true;
    // The letter is committed at once and must not enter the kept engine, which the symbol count
    // at the end of keyRouting() checks.
    QTest::newRow("handwriting keeps the Pinyin engine")
        << QList<int>{1, 5} << "" << QStringList{"a"} << "a" << "" << 1 << 0 << false;
    // Without an engine the letter stays pending in mReplaceText: the committed text is empty and
    // no sendSymbol is expected.
    QTest::newRow("handwriting without an engine: only typed")
        << QList<int>{5} << "" << QStringList{"a"} << "" << "a" << 0 << 0 << false;
}

void TestInputDialog::keyRouting()
{
    QFETCH(QList<int>, modes);
    QFETCH(QString, initial);
    QFETCH(QStringList, keys);
    QFETCH(QString, committed);
    QFETCH(QString, composition);
    QFETCH(int, symbols);
    QFETCH(int, deletes);
    QFETCH(bool, candidates);
    // The dialog from init() holds "start", but the rows bring their own initial text, so screen
    // and dialog are rebuilt.
    delete screen;
    screen = new QWidget;
    dialog = new VelaInputDialog(screen, Qt::Widget, initial);
    for (int m : modes)
        emit keyboard()->modeSwitched(m);
    // Pinyin must have left an engine even when a handwriting mode came after it.
    if (modes.contains(1))
        QCOMPARE(dialog->currentEngine() != nullptr, true);
    // Created after the mode switches, so the counts cover the keys alone.
    QSignalSpy predict(dialog, &VelaInputDialog::xT9Predict);
    QSignalSpy symbol(dialog, &VelaInputDialog::sendSymbol);
    QSignalSpy del(dialog, &VelaInputDialog::sendDelEvent);
    for (const QString &k : keys) {
        // 0x01 stays for what lies outside ASCII, the Zhuyin and stroke symbols. Otherwise "n"
        // gives Qt::Key_A + 13 = Qt::Key_N and "1" gives 0x31.
        int code = 0x01;
        // Has to be tested first: "\b" is 0x08 and would otherwise match the last branch, for
        // codes below 0x80.
        if (k == QLatin1String("\b"))
            code = Qt::Key_Backspace;
        else if (k.at(0) >= QLatin1Char('a') && k.at(0) <= QLatin1Char('z'))
            code = Qt::Key_A + (k.at(0).unicode() - 'a');
        else if (k.at(0).unicode() < 0x80)
            code = k.at(0).unicode();
        key(code, code == Qt::Key_Backspace ? QString() : k);
    }
    // The edit's own toPlainText() is expected to leave pending text out: after "n" and "i" it is
    // empty while mReplaceText holds "ni".
    QCOMPARE(edit()->toPlainText(), committed);
    QCOMPARE(edit()->mReplaceText, composition);
    // spelling() is called on the class and not through the dialog's engine, so it is compared
    // only when the dialog has an engine.
    if (dialog->currentEngine())
        QCOMPARE(XT9PinyinEngine::spelling(), composition);
    QCOMPARE(symbol.count(), symbols);
    QCOMPARE(del.count(), deletes);
    // Only the last list counts, since earlier keys may have filled the bar before a later one
    // emptied it. If no list was sent at all, the row must expect no candidates.
    if (!predict.isEmpty())
        QCOMPARE(!predict.last().at(0).value<QVector<QString>>().isEmpty(), candidates);
    else
        QVERIFY(!candidates);
    if (modes.last() == 5 && modes.contains(1))
        QCOMPARE(XT9PinyinEngine::enteredSymbolCount(), 0);
}

// A chosen word first replaces the composition, then resets the engine,
// then brings its follow-on phrases.
void TestInputDialog::chosenWordOrder()
{
    emit keyboard()->modeSwitched(1);
    QSignalSpy phrases(dialog, &VelaInputDialog::sendPredict);
    key(Qt::Key_N, QStringLiteral("n"));
    key(Qt::Key_I, QStringLiteral("i"));
    // The engine and the bar must hold something first, or the later checks for an empty
    // composition and zero symbols would prove no reset.
    QVERIFY(XT9PinyinEngine::enteredSymbolCount() > 0);
    QVERIFY(!words()->words().isEmpty());
    QString compositionSeen;
    // No count can be -1, so a 0 afterwards also shows that the lambda below ran.
    int symbolsSeen = -1;
    // Runs inside the emission and so captures the state at the moment the phrases are sent.
    // Checks placed after wordSelected would see only the end state and could not tell the order.
    connect(dialog, &VelaInputDialog::sendPredict, this, [&]() {
        compositionSeen = edit()->mReplaceText;
        symbolsSeen = XT9PinyinEngine::enteredSymbolCount();
    });
    emit words()->wordSelected(QStringLiteral("\u4f60"));
    QCOMPARE(phrases.count(), 1);
    const QVector<QString> list = phrases.at(0).at(0).value<QVector<QString>>();
    QVERIFY(!list.isEmpty());
    QCOMPARE(compositionSeen, QString());
    QCOMPARE(symbolsSeen, 0);
    // The pending "ni" is gone and the chosen character stands in its place after the initial
    // text.
    QCOMPARE(edit()->toPlainText(), QStringLiteral("start\u4f60"));
    QCOMPARE(words()->words(), list);
}

// With the real kit and phrase database, by presses on the keyboard and
// the candidate bar.
void TestInputDialog::pinyinByPenPresses()
{
    // Rebuilt with an empty text, so that the committed text and the okPressed argument are the
    // chosen character alone.
    delete screen;
    screen = new QWidget;
    screen->resize(600, 800);
    dialog = new VelaInputDialog(screen, Qt::Widget, QString());
    VelaKeyboard *kb = keyboard();
    QSignalSpy okSpy(dialog, &VelaInputDialog::okPressed);
    // These are filled while exec() runs and compared after it. A failing check inside the
    // callback would return from the callback only, skip the click on OK and leave exec() waiting.
    int mode = -1;
    QVector<QString> candidates, phrases;
    QString committed, composition;
    // Only presses while the dialog runs; the checks come after.
    whenShown<VelaInputDialog>([&, kb](VelaInputDialog *) {
        // The key's rectangle is asked for at the time of the press, because the mode changes
        // between presses.
        const auto press = [kb](int code) {
            QTest::mousePress(kb, Qt::LeftButton, Qt::NoModifier, kb->keyRect(code).center());
        };
        press(Qt::Key_Meta);                        // Pinyin, with the handwriting panel
        emit kb->hwrPanel()->hideHWRPanel();        // the panel's keyboard key
        mode = dialog->keyboardMode();
        press(Qt::Key_N);
        press(Qt::Key_I);
        candidates = words()->words();
        // first() on an empty list is not allowed. If there are no candidates the press is left
        // out, and the check after exec() reports it.
        if (!words()->pageSlots().isEmpty())
            QTest::mousePress(words(), Qt::LeftButton, Qt::NoModifier, words()->pageSlots().first().center());
        committed = edit()->toPlainText();
        composition = edit()->mReplaceText;
        phrases = words()->words();
        // Ends exec(), so whatever is to be recorded must be recorded before this click.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    QCOMPARE(dialog->exec(), int(QDialog::Accepted));
    QCOMPARE(mode, 1);
    QVERIFY(!candidates.isEmpty());
    QCOMPARE(candidates.first(), QStringLiteral("\u4f60"));
    QCOMPARE(committed, QStringLiteral("\u4f60"));
    QCOMPARE(composition, QString());
    // The bar shows the phrases that follow it, the most used first.
    QVector<QString> expected;
    // The connection opened in initTestCase(). Taking the expected phrases from the database keeps
    // the test valid when its contents change.
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("penlore")));
    QVERIFY(q.exec(QStringLiteral("SELECT phrase FROM cn_phrases WHERE prefix = '\u4f60' ORDER BY use_count DESC LIMIT 10")));
    while (q.next())
        expected.append(q.value(0).toString());
    // Without this, two empty lists would compare equal below and the test would pass with no
    // phrases at all.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(phrases, expected);
    QCOMPARE(okSpy.count(), 1);
    QCOMPARE(okSpy.at(0).at(0).toString(), QStringLiteral("\u4f60"));
}

// With the real recognizer: the strokes of the character ten written on
// the panel's write area.
void TestInputDialog::handwrittenCharacter()
{
    VelaKeyboard *kb = keyboard();
    QSignalSpy predicted(kb, &VelaKeyboard::HWRPredict);
    dialog->show();
    // switchMode() and keyboardMode() number differently: layer 4 here is reported as mode 5 on
    // the next line.
    kb->switchMode(4);   // Pinyin handwriting: the panel is up
    QCOMPARE(dialog->keyboardMode(), 5);
    QWidget *area = kb->hwrPanel()->findChild<QWidget *>(QStringLiteral("write_area"));
    QVERIFY(area);
    // Builds the mouse events by hand to follow Qt's convention: a move names no button but has
    // the left one held, and a release names the left one with none held. sendEvent() delivers
    // them before it returns.
    const auto pen = [area](QEvent::Type type, const QPoint &p) {
        QMouseEvent e(type, p, area->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &e);
    };
    // A horizontal and a vertical stroke, each 200 pixels long, crossing at (190, 125).
    const QList<QPair<QPoint, QPoint>> strokes{{QPoint(90, 125), QPoint(290, 125)}, {QPoint(190, 25), QPoint(190, 225)}};
    for (const auto &s : strokes) {
        // Ten moves follow in steps of 20 pixels: in the first stroke, i = 3 gives x = 90 + 200 *
        // 3 / 10 = 150. The tenth reaches the end point, where the pen is lifted.
        pen(QEvent::MouseButtonPress, s.first);
        for (int i = 1; i <= 10; ++i)
            pen(QEvent::MouseMove, s.first + (s.second - s.first) * i / 10);
        pen(QEvent::MouseButtonRelease, s.second);
    }
    // wait() reacts to emissions made after it starts, so the result has to come out of the event
    // loop, within 20 seconds.
    QVERIFY(predicted.wait(20000));
    const QVector<QString> list = predicted.at(0).at(0).value<QVector<QString>>();
    // Only membership is required; the rank of the character is left to the recognizer.
    QVERIFY(list.contains(QStringLiteral("\u5341")));
    QCOMPARE(words()->words(), list);
    // The first candidate is in the edit, pending; ten chosen from the bar
    // takes its place.
    QCOMPARE(edit()->QTextEdit::toPlainText(), QStringLiteral("start") + list.first());
    const int index = list.indexOf(QStringLiteral("\u5341"));
    // start() plus the number of slots is one past the last word shown. If a page held five words,
    // index 7 would need one turn and then be slot 7 - 5 = 2.
    while (index >= words()->start() + words()->pageSlots().size())
        words()->nextPage();
    QTest::mousePress(words(), Qt::LeftButton, Qt::NoModifier,
                      words()->pageSlots().at(index - words()->start()).center());
    QCOMPARE(edit()->toPlainText(), QStringLiteral("start\u5341"));
}

void TestInputDialog::okAndCancel_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("emitted");
    QTest::addColumn<bool>("nullText");
    // The "h" typed last is still pending when OK is clicked and must not be part of the result.
    QTest::newRow("OK: the committed text only") << true << "start\u4f60" << false;
    QTest::newRow("Cancel: the initial text, text() null") << false << "start" << true;
}

void TestInputDialog::okAndCancel()
{
    QFETCH(bool, ok);
    QFETCH(QString, emitted);
    QFETCH(bool, nullText);
    emit keyboard()->modeSwitched(1);
    key(Qt::Key_N, QStringLiteral("n"));
    emit words()->wordSelected(QStringLiteral("\u4f60"));
    // State at this point: "n" was replaced by the chosen character, which is committed, and "h"
    // is a new composition. OK has to drop only the "h", Cancel both.
    key(Qt::Key_H, QStringLiteral("h"));   // pending
    QCOMPARE(edit()->mReplaceText, QStringLiteral("h"));
    QSignalSpy okSpy(dialog, &VelaInputDialog::okPressed);
    QSignalSpy cancelSpy(dialog, &VelaInputDialog::cancelPressed);
    QSignalSpy finished(dialog, &QDialog::finished);
    whenShown<VelaInputDialog>([ok](VelaInputDialog *d) {
        QTest::mouseClick(d->findChild<QPushButton *>(QLatin1String(ok ? "okButton" : "cancelButton")), Qt::LeftButton);
    });
    // A value other than the one expected at the end, so that the -2 can only have been set while
    // the dialog ran.
    defaultUpdateMode = 4;
    const int result = dialog->exec();
    QCOMPARE(result, int(ok ? QDialog::Accepted : QDialog::Rejected));
    // Cancel reports through okPressed as well, with the initial text. A caller tells the two
    // apart by the result of exec() or by a null text(), since cancelPressed is not emitted in
    // either case.
    QCOMPARE(okSpy.count(), 1);
    QCOMPARE(okSpy.at(0).at(0).toString(), emitted);
    QCOMPARE(cancelSpy.count(), 0);
    QCOMPARE(dialog->text().isNull(), nullText);
    if (!nullText)
        QCOMPARE(dialog->text(), emitted);
    // The base class call reads the whole document, pending text included, so this shows that "h"
    // was cleared too.
    QCOMPARE(edit()->QTextEdit::toPlainText(), QString());
    QCOMPARE(defaultUpdateMode, -2);
}

void TestInputDialog::promptForm()
{
    VelaTextEdit *e = edit();
    auto *hint = dialog->findChild<QLabel *>(QStringLiteral("hint"));
    const QRect before = e->geometry();
    QCOMPARE(dialog->panelHeight(), 425);
    // Leaves English first, so that mode 0 and the missing engine further down are the work of
    // setHint().
    emit keyboard()->modeSwitched(1);
    dialog->setHint(QStringLiteral("Password:"));
    QCOMPARE(hint->text(), QStringLiteral("Password:"));
    QVERIFY(hint->isVisibleTo(dialog));
    // The hint takes its width from the left of the edit, and the right edge stays put. A hint 130
    // wide moves the edit from x 5 to 135 and narrows it from 400 to 270, ending at 405 as before.
    QCOMPARE(e->x(), before.x() + hint->width());
    QCOMPARE(e->minimumWidth(), before.width() - hint->width());
    QCOMPARE(e->maximumWidth(), before.width() - hint->width());
    QVERIFY(keyboard()->isModeHidden());
    QVERIFY(keyboard()->isEnterHidden());
    QCOMPARE(dialog->keyboardMode(), 0);
    QVERIFY(!dialog->currentEngine());
    // The keyboard with every key whole, the text row inside the frame's
    // border with room to spare on both sides of it.
    auto *top = dialog->findChild<QWidget *>(QStringLiteral("textInputWidget"));
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
    // The OK button is 50 high, so the part above the keys comes to 50 + 2 * 9 = 68.
    const int h = keyboard()->wholeKeysHeight() + ok->height() + 2 * promptRowInset;
    QCOMPARE(dialog->maximumHeight(), h);
    QCOMPARE(dialog->panelHeight(), h);
    QCOMPARE(keyboard()->height(), keyboard()->wholeKeysHeight());
    QCOMPARE(top->maximumHeight(), h - keyboard()->height());
    // The frame's area less its 5 pixel border: for a height of 68, y runs from 5 to 62. A row 50
    // high at y 9, grown by 2 for the spare room, covers 7 to 60 and fits.
    const QRect inside = QRect(QPoint(0, 0), QSize(600, top->maximumHeight())).adjusted(5, 5, -5, -5);
    for (const char *name : {"okButton", "cancelButton", "hint", "text"}) {
        const QRect r = dialog->findChild<QWidget *>(QLatin1String(name))->geometry();
        QVERIFY2(inside.contains(r.adjusted(-2, -2, 2, 2)), name);
    }
    // Sized and exposed before the keys are checked, so the check works on the real layout.
    dialog->resize(600, h);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QString why;
    QVERIFY2(keysWhole(keyboard(), &why), qPrintable(why));

    // The mode key does nothing: the prompt stays in English.
    QSignalSpy modes(keyboard(), &VelaKeyboard::modeSwitched);
    // A real press and not an emitted modeSwitched, because it is the keyboard itself that has to
    // ignore the key.
    QTest::mousePress(keyboard(), Qt::LeftButton, Qt::NoModifier, keyboard()->keyRect(Qt::Key_Meta).center());
    QCOMPARE(keyboard()->mode(), 0);
    QVERIFY(modes.isEmpty());
}

void TestInputDialog::modeHeights()
{
    QSignalSpy height(dialog, &VelaInputDialog::updateHeight);
    auto *top = dialog->findChild<QWidget *>(QStringLiteral("textInputWidget"));
    for (int layer : {6, 5, 0}) {
        keyboard()->switchMode(layer);
        // Some layers may bring up the handwriting panel; the heights are checked with the
        // keyboard itself in place.
        keyboard()->hideHWRPanel();
        // Tall enough for every key to stay clear of the keyboard's
        // unpainted edge band.
        const int k = keyboard()->wholeKeysHeight();
        QCOMPARE(keyboard()->height(), k);
        // The text part gets what the keys leave of 425, as both minimum and maximum, so the
        // layout cannot stretch it: 310 for the keys would leave 115.
        QCOMPARE(top->maximumHeight(), 425 - k);
        QCOMPARE(top->minimumHeight(), 425 - k);
        QCOMPARE(height.last().at(0).toInt(), 425);
    }
    // The handwriting modes leave the heights and send nothing.
    height.clear();
    emit keyboard()->modeSwitched(6);
    QVERIFY(height.isEmpty());
    QCOMPARE(keyboard()->hwrPanel()->language(), 2);
    QVERIFY(words()->isVisibleTo(dialog));
}

void TestInputDialog::updateSelfNudges()
{
    dialog->move(0, 350);
    VelaHWRPanel *panel = keyboard()->hwrPanel();
    panel->move(0, 500);
    // A pixel aside and back: neither stays off its place.
    for (int i = 0; i < 4; ++i) {
        // Repeated four times, so that a shift in alternating directions or one that adds up over
        // several refreshes would show.
        emit keyboard()->sendHWRRefresh();
        QCOMPARE(dialog->pos(), QPoint(0, 350));
        QCOMPARE(panel->pos(), QPoint(0, 500));
    }
}

void TestInputDialog::panelBackRejects()
{
    QSignalSpy okSpy(dialog, &VelaInputDialog::okPressed);
    whenShown<VelaInputDialog>([](VelaInputDialog *d) {
        emit d->findChild<VelaKeyboard *>()->hwrPanel()->backKeyPressed();
    });
    QCOMPARE(dialog->exec(), int(QDialog::Rejected));
    // Unlike Cancel, the panel's Back emits no okPressed, and the edit keeps its text.
    QVERIFY(okSpy.isEmpty());
    QCOMPARE(edit()->toPlainText(), QStringLiteral("start"));
}

void TestInputDialog::enteredTextNeverLogged()
{
    // A run of letters that no ordinary message is likely to contain, so a match in the log means
    // typed text.
    const QString secret = QStringLiteral("zqxjk");
    g_log.clear();
    g_previous = qInstallMessageHandler(keepLog);
    dialog->setHint(QStringLiteral("Password:"));
    // The dialog is not shown here, so the keyboard is given a size by hand before its key
    // rectangles are used.
    keyboard()->resize(keyboard()->sizeHint());
    for (const QChar c : secret) {
        const QRect r = keyboard()->keyRect(Qt::Key_A + (c.unicode() - 'a'));
        QTest::mousePress(keyboard(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    QTest::mousePress(keyboard(), Qt::LeftButton, Qt::NoModifier, keyboard()->keyRect(Qt::Key_Backspace).center());
    // Called by name through the meta-object, which works whatever the slot's access level.
    QMetaObject::invokeMethod(dialog, "handleOk");
    // Put back before the checks, since a failing check returns at once and would leave keepLog
    // installed for later tests.
    qInstallMessageHandler(g_previous);
    QCOMPARE(dialog->text(), QStringLiteral("startzqxj"));
    // An empty log would let the loop below pass without checking anything.
    QVERIFY(!g_log.isEmpty());
    for (const QString &line : qAsConst(g_log)) {
        // Three letters are searched for instead of the whole word, so a partly logged text is
        // found too.
        QVERIFY2(!line.contains(QLatin1String("zqx")), qPrintable(line));
    }
}

QTEST_MAIN(TestInputDialog)
#include "tst_inputdialog.moc"
