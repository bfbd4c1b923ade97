// The composing text edit: committed text and composition, the mode
// switches, keys, pen presses, typing over a selection, and a log that
// never carries the text.
#include "input/velatextedit.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// Sends the key straight to the edit, which needs neither a shown window nor the focus.
// sendEvent() returns after the event has been handled, so a check may follow at once.
void press(VelaTextEdit &e, int key, const QString &text)
{
    QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, text, false, 1);
    QCoreApplication::sendEvent(&e, &ev);
}

// Sends one key press for each character. For Latin letters the upper-case character code equals
// the Qt key code, so 'n' goes out as Qt::Key_N with the text "n". In the normal state the same
// letters are committed directly.
void compose(VelaTextEdit &e, const QString &letters)
{
    for (QChar c : letters)
        press(e, c.toUpper().unicode(), QString(c));
}

// The qualified call goes past VelaTextEdit's own toPlainText(), which leaves out the pending
// composition. With "abc" committed and "ni" composed, this gives "abcni" and the edit's version
// "abc".
QString documentText(const VelaTextEdit &e)
{
    return e.QTextEdit::toPlainText();
}

// The invariant of composition mode.
bool consistent(const VelaTextEdit &e)
{
    // The shown text must be the committed text with the composition put in at its start, and the
    // cursor must stand right behind it. With "ade", start 1 and "n", that means "ande" and
    // position 2. The start is -1 in a new edit, so this applies only once composition mode has
    // been entered.
    QString expected = e.mNormalText;
    expected.insert(e.mReplaceTextStartPos, e.mReplaceText);
    return documentText(e) == expected
           && e.textCursor().position() == e.mReplaceTextStartPos + e.mReplaceText.size();
}

// A text whose width in the measuring font, modulo 280, is target.
QString textOfWidth(int target)
{
    QFont f(QStringLiteral("DejaVu Sans"), 12);
    const QFontMetrics fm(f);
    const QString pieces = QStringLiteral("ilI.,:;!|tfjr1abcdeghkmnopqsuvwxyzMW");
    for (QChar a : pieces) {
        for (QChar b : pieces) {
            // Up to 119 of one character set the rough width and up to 11 of another fine-tune it.
            // The remainder is what counts, so a text 556 wide serves for 276 just as well, since
            // 556 - 280 = 276.
            for (int n = 0; n < 120; ++n) {
                for (int m = 0; m < 12; ++m) {
                    const QString s = QString(n, a) + QString(m, b);
                    if (!s.isEmpty() && fm.horizontalAdvance(s) % 280 == target && !s.contains(QLatin1Char(' ')))
                        return s;
                }
            }
        }
    }
    // The widths depend on the font actually found, so there may be no match; the caller has to
    // test for the empty result.
    return QString();
}

// The colours of every character of the document: 'n' committed (black on
// white or no background), 'c' composed (white on black), '?' anything else.
QString colours(const VelaTextEdit &e)
{
    QString out;
    // characterCount() includes the final paragraph separator: an empty document counts 1, which
    // leaves nothing to look at.
    const int n = e.document()->characterCount() - 1;
    for (int i = 0; i < n; ++i) {
        QTextCursor c(e.document());
        // A cursor's charFormat() describes the character before its position, so moving on to i +
        // 1 reads character i.
        c.setPosition(i);
        c.setPosition(i + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat f = c.charFormat();
        // A brush without style means that no colour was set; it counts as the default, black for
        // the text and white behind it.
        const QColor fg = f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color();
        const QColor bg = f.background().style() == Qt::NoBrush ? QColor(Qt::white) : f.background().color();
        if (fg == QColor(Qt::black) && bg == QColor(Qt::white))
            out += QLatin1Char('n');
        else if (fg == QColor(Qt::white) && bg == QColor(Qt::black))
            out += QLatin1Char('c');
        else
            out += QLatin1Char('?');
    }
    return out;
}

// Global because capture() is installed as a plain function pointer and has no object to store
// into.
QStringList g_log;

void capture(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_log.append(msg);
}

} // namespace

// The tests drive an edit through key events and its own methods, then compare the shown document,
// the committed text from toPlainText() and the fields behind them. Modes 1, 2, 3, 5 and 6 enter
// STATE_REPLACE, where letters gather in mReplaceText at mReplaceTextStartPos until
// changeReplaceText() commits a word in their place. Mode 0 returns to STATE_NORMAL, where letters
// are committed as typed. Each test function makes a new edit, so nothing carries over between
// data rows.
class TestTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void setMode_data();
    void setMode();
    void commitWord();
    void commitInNormalState();
    void committedColours_data();
    void committedColours();
    void backspace_data();
    void backspace();
    void lineBreakSpace_data();
    void lineBreakSpace();
    void returnKey();
    void penPress_data();
    void penPress();
    void bookText();
    void focusOut();
    void typeOverSelection();
    void lastText();
    void logCarriesNoText();
};

void TestTextEdit::construction()
{
    VelaTextEdit e;
    QCOMPARE(e.toPlainText(), QString());
    QCOMPARE(e.state(), int(VelaTextEdit::STATE_NORMAL));
    // Null and empty are kept apart here: the composition starts as a null string with start -1,
    // while the committed text is empty but not null.
    QVERIFY(e.mReplaceText.isNull());
    QCOMPARE(e.mReplaceTextStartPos, -1);
    QVERIFY(!e.mNormalText.isNull());
    QCOMPARE(e.cursorWidth(), 3);
}

// Mode changes from either state, with "abc" committed and "ni" composed.
void TestTextEdit::setMode_data()
{
    QTest::addColumn<bool>("composing");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("plain");

    // The values 4, 7 and -1 leave the normal state as it is.
    QTest::newRow("normal, 4") << false << 4 << 0 << "abc" << "abc";
    QTest::newRow("normal, 7") << false << 7 << 0 << "abc" << "abc";
    QTest::newRow("normal, -1") << false << -1 << 0 << "abc" << "abc";
    QTest::newRow("normal, 0") << false << 0 << 0 << "abc" << "abc";
    for (int m : {1, 2, 3, 5, 6})
        QTest::newRow(qPrintable(QStringLiteral("normal, %1").arg(m))) << false << m << 1 << "abc" << "abc";
    // The same values leave a composition untouched: "ni" stays on the screen and stays out of the
    // committed text.
    QTest::newRow("composing, 4") << true << 4 << 1 << "abcni" << "abc";
    QTest::newRow("composing, 7") << true << 7 << 1 << "abcni" << "abc";
    // Entering a composition mode again, even the current one, discards the pending letters
    // without committing them. Mode 0 discards them too and also leaves the state.
    QTest::newRow("composing, 1 again") << true << 1 << 1 << "abc" << "abc";
    QTest::newRow("composing, 6") << true << 6 << 1 << "abc" << "abc";
    QTest::newRow("composing, 0") << true << 0 << 0 << "abc" << "abc";
}

void TestTextEdit::setMode()
{
    QFETCH(bool, composing);
    QFETCH(int, mode);
    QFETCH(int, state);
    QFETCH(QString, shown);
    QFETCH(QString, plain);

    VelaTextEdit e;
    e.setBookTextString(QStringLiteral("abc"));
    if (composing) {
        e.setMode(1);
        compose(e, QStringLiteral("ni"));
        QCOMPARE(documentText(e), QStringLiteral("abcni"));
    }
    e.setMode(mode);
    QCOMPARE(e.state(), state);
    QCOMPARE(documentText(e), shown);
    QCOMPARE(e.toPlainText(), plain);
    // The invariant covers composition only, so rows that end in the normal state skip it.
    if (state == VelaTextEdit::STATE_REPLACE)
        QVERIFY(consistent(e));
}

void TestTextEdit::commitWord()
{
    VelaTextEdit e;
    e.setBookTextString(QStringLiteral("abc"));
    e.setMode(1);
    // The composition starts at the cursor, which stands behind the three characters of "abc".
    QCOMPARE(e.mReplaceTextStartPos, 3);
    compose(e, QStringLiteral("ni"));
    QCOMPARE(documentText(e), QStringLiteral("abcni"));
    QCOMPARE(e.toPlainText(), QStringLiteral("abc"));
    QVERIFY(consistent(e));

    // Connected after the letters were composed, so the count covers the commit alone.
    QSignalSpy info(&e, &VelaTextEdit::updateInfo);
    e.changeReplaceText(QString::fromUtf8("你好"));
    QCOMPARE(e.toPlainText(), QString::fromUtf8("abc你好"));
    QCOMPARE(documentText(e), QString::fromUtf8("abc你好"));
    // The start moves past the committed word, from 3 by two characters to 5, ready for the next
    // composition.
    QCOMPARE(e.mReplaceTextStartPos, 5);
    QCOMPARE(info.count(), 1);
    QCOMPARE(info.at(0).at(0).toString(), QString::fromUtf8("abc你好"));
    // The next composed key starts right after the word, in the composition colours.
    compose(e, QStringLiteral("h"));
    QVERIFY(consistent(e));
    const QTextCursor c = e.textCursor();   // its format: the character before it
    QCOMPARE(c.charFormat().foreground().color(), QColor(Qt::white));
    QCOMPARE(c.charFormat().background().color(), QColor(Qt::black));
}

void TestTextEdit::committedColours_data()
{
    QTest::addColumn<int>("mode");
    for (int m : {1, 2, 3, 5, 6})
        QTest::newRow(qPrintable(QStringLiteral("mode %1").arg(m))) << m;
}

// Committed characters stay black on white whatever happens around them;
// only the pending composition is white on black.
void TestTextEdit::committedColours()
{
    QFETCH(int, mode);
    VelaTextEdit e;
    // No mode has been set yet, so these letters are committed directly and must not take the
    // composition colours.
    compose(e, QStringLiteral("hello"));
    QCOMPARE(colours(e), QStringLiteral("nnnnn"));

    e.setMode(mode);
    compose(e, QStringLiteral("ab"));
    QCOMPARE(colours(e), QStringLiteral("nnnnncc"));
    // One character takes the place of the two composed letters: five committed characters plus
    // one make six, all in the committed colours.
    e.changeReplaceText(QString::fromUtf8("十"));
    QCOMPARE(documentText(e), QString::fromUtf8("hello十"));
    QCOMPARE(colours(e), QStringLiteral("nnnnnn"));
    compose(e, QStringLiteral("n"));
    QCOMPARE(colours(e), QStringLiteral("nnnnnnc"));
    e.changeReplaceText(QString::fromUtf8("你"));
    QCOMPARE(colours(e), QStringLiteral("nnnnnnn"));

    // Back to letters: typed text joins the committed text.
    e.setMode(0);
    // Nothing is pending at this point, so going back to the normal state leaves the text alone.
    QCOMPARE(colours(e), QStringLiteral("nnnnnnn"));
    compose(e, QStringLiteral("x"));
    QCOMPARE(documentText(e), QString::fromUtf8("hello十你x"));
    QCOMPARE(colours(e), QStringLiteral("nnnnnnnn"));

    // Backspace over the composition and then over committed text.
    e.setMode(mode);
    compose(e, QStringLiteral("q"));
    QCOMPARE(colours(e), QStringLiteral("nnnnnnnnc"));
    press(e, Qt::Key_Backspace, QString());
    QCOMPARE(colours(e), QStringLiteral("nnnnnnnn"));
    // The first Backspace removed the composed "q"; with the composition empty, this one takes the
    // committed "x".
    press(e, Qt::Key_Backspace, QString());
    QCOMPARE(documentText(e), QString::fromUtf8("hello十你"));
    QCOMPARE(colours(e), QStringLiteral("nnnnnnn"));
    compose(e, QStringLiteral("z"));
    QCOMPARE(colours(e), QStringLiteral("nnnnnnnc"));

    // A composition dropped, and text set by the screen.
    e.clearHWRReplaceText();
    QCOMPARE(colours(e), QStringLiteral("nnnnnnn"));
    compose(e, QStringLiteral("z"));
    // Setting the text replaces the whole document including the pending "z", so six committed
    // characters remain and no composed one.
    e.setBookTextString(QStringLiteral("secret"));
    QCOMPARE(colours(e), QStringLiteral("nnnnnn"));
    e.setMode(0);
    // The colours last used for composing must not carry over to a letter typed in the normal
    // state.
    compose(e, QStringLiteral("s"));
    QCOMPARE(colours(e), QStringLiteral("nnnnnnn"));
}

void TestTextEdit::commitInNormalState()
{
    VelaTextEdit e;
    e.setBookTextString(QStringLiteral("abc"));
    QSignalSpy info(&e, &VelaTextEdit::updateInfo);
    // Without a composition there is nothing to replace: the word is not inserted and updateInfo
    // is not sent. The two clearing calls must leave the committed text alone as well.
    e.changeReplaceText(QStringLiteral("xy"));
    QCOMPARE(documentText(e), QStringLiteral("abc"));
    QCOMPARE(info.count(), 0);
    e.clearReplaceText();
    e.clearHWRReplaceText();
    QCOMPARE(documentText(e), QStringLiteral("abc"));
}

void TestTextEdit::backspace_data()
{
    QTest::addColumn<QString>("committed");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("composed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<int>("start");

    // While letters are pending, Backspace shortens the composition, and the committed text and
    // the start stay as they were.
    QTest::newRow("composition letter") << "abc" << 3 << "ni" << "abcn" << "abc" << 3;
    QTest::newRow("last composition letter") << "abc" << 3 << "n" << "abc" << "abc" << 3;
    // With nothing pending, Backspace removes the committed character before the cursor and the
    // start moves back with it, here from 3 to 2.
    QTest::newRow("committed character") << "abc" << 3 << "" << "ab" << "ab" << 2;
    QTest::newRow("committed, cursor inside") << "abc" << 1 << "" << "bc" << "bc" << 0;
    // There is no character before the cursor, so the start must stay at 0 and not drop to -1.
    QTest::newRow("cursor at 0") << "abc" << 0 << "" << "abc" << "abc" << 0;
    QTest::newRow("empty edit") << "" << 0 << "" << "" << "" << 0;
}

void TestTextEdit::backspace()
{
    QFETCH(QString, committed);
    QFETCH(int, cursor);
    QFETCH(QString, composed);
    QFETCH(QString, shown);
    QFETCH(QString, plain);
    QFETCH(int, start);

    VelaTextEdit e;
    e.setBookTextString(committed);
    QTextCursor c = e.textCursor();
    c.setPosition(cursor);
    e.setTextCursor(c);
    // The cursor has to be placed first, because entering the mode takes the composition start
    // from it.
    e.setMode(1);
    compose(e, composed);
    press(e, Qt::Key_Backspace, QString());
    QCOMPARE(documentText(e), shown);
    QCOMPARE(e.toPlainText(), plain);
    QCOMPARE(e.mReplaceTextStartPos, start);
    QVERIFY(consistent(e));
}

void TestTextEdit::lineBreakSpace_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("composing");
    QTest::addColumn<bool>("lineBreak");
    // The remainder of the text width modulo 280 decides: at 276 and 279 the space key gives a
    // line break, at 275 an ordinary space. The rows lie on both sides of that edge, in both
    // states.
    QTest::newRow("276, normal") << 276 << false << true;
    QTest::newRow("279, normal") << 279 << false << true;
    QTest::newRow("275, normal") << 275 << false << false;
    QTest::newRow("276, composing") << 276 << true << true;
    QTest::newRow("275, composing") << 275 << true << false;
}

void TestTextEdit::lineBreakSpace()
{
    QFETCH(int, width);
    QFETCH(bool, composing);
    QFETCH(bool, lineBreak);
    const QString text = textOfWidth(width);
    // Stops with a clear message when the font at hand offers no text of the wanted width.
    QVERIFY2(!text.isEmpty(), "no text of that width");

    VelaTextEdit e;
    e.setBookTextString(text);
    if (composing)
        e.setMode(1);
    press(e, Qt::Key_Space, QStringLiteral(" "));
    const QString expected = text + (lineBreak ? QStringLiteral("\n") : QStringLiteral(" "));
    QCOMPARE(documentText(e), expected);
    // A break made in composition mode must be part of the committed text, not just of the shown
    // document.
    if (composing && lineBreak)
        QCOMPARE(e.toPlainText(), expected);
}

void TestTextEdit::returnKey()
{
    VelaTextEdit e;
    e.setBookTextString(QStringLiteral("abcd"));
    QTextCursor c = e.textCursor();
    c.setPosition(2);
    e.setTextCursor(c);
    // The break goes in at the cursor between "ab" and "cd", and the cursor moves behind it, from
    // 2 to 3.
    press(e, Qt::Key_Return, QStringLiteral("\n"));
    QCOMPARE(e.toPlainText(), QStringLiteral("ab\ncd"));
    QCOMPARE(e.textCursor().position(), 3);
}

void TestTextEdit::penPress_data()
{
    QTest::addColumn<bool>("composing");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<QString>("shown");
    // In the normal state a press sends no signal. In composition mode both buttons send one, but
    // only the left one drops the pending "ni".
    QTest::newRow("normal, left") << false << int(Qt::LeftButton) << 0 << "abcdef";
    QTest::newRow("composing, left") << true << int(Qt::LeftButton) << 1 << "abcdef";
    QTest::newRow("composing, right") << true << int(Qt::RightButton) << 1 << "abcdefni";
}

void TestTextEdit::penPress()
{
    QFETCH(bool, composing);
    QFETCH(int, button);
    QFETCH(int, pressed);
    QFETCH(QString, shown);

    VelaTextEdit e;
    e.resize(400, 200);
    e.show();
    // The press is aimed by cursorRect(), so the edit is shown at a fixed size first and the
    // window waited for.
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    e.setBookTextString(QStringLiteral("abcdef"));
    if (composing) {
        e.setMode(1);
        compose(e, QStringLiteral("ni"));
    }
    QSignalSpy spy(&e, &VelaTextEdit::pressed);
    // At the left edge of the first line: the cursor goes to 0.
    const QPoint at = e.cursorRect(QTextCursor(e.document())).center() - QPoint(1, 0);
    // The press goes to the viewport, the widget inside a QTextEdit that receives the mouse and
    // whose coordinates cursorRect() uses.
    QTest::mousePress(e.viewport(), Qt::MouseButton(button), Qt::NoModifier, at);
    QCOMPARE(spy.count(), pressed);
    QCOMPARE(documentText(e), shown);
    if (composing && button == Qt::LeftButton) {
        // The composition start follows the cursor to the pressed place, so the next letter is
        // composed before "abcdef" and not at the old end.
        QCOMPARE(e.mReplaceTextStartPos, 0);
        compose(e, QStringLiteral("w"));
        QCOMPARE(documentText(e), QStringLiteral("wabcdef"));
        QVERIFY(consistent(e));
    }
}

void TestTextEdit::bookText()
{
    VelaTextEdit e;
    e.setMode(3);
    compose(e, QStringLiteral("x"));
    e.setBookTextString(QStringLiteral("hello"));
    // New text drops the pending "x" but keeps the composition mode, with the start behind the
    // five new characters.
    QCOMPARE(e.state(), int(VelaTextEdit::STATE_REPLACE));
    QCOMPARE(e.mReplaceTextStartPos, 5);
    QCOMPARE(e.toPlainText(), QStringLiteral("hello"));
    QVERIFY(consistent(e));
}

void TestTextEdit::focusOut()
{
    VelaTextEdit e;
    e.setBookTextString(QStringLiteral("hello"));
    QTextCursor c = e.textCursor();
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    // A real loss of focus would depend on the window system, so the event is made by hand. The
    // edit must accept it and keep characters 1 to 3 selected.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(&e, &out);
    QVERIFY(out.isAccepted());
    QCOMPARE(e.textCursor().selectedText(), QStringLiteral("el"));
}

// A key in composition mode over a selection replaces the selection and is
// composed once at its place.
void TestTextEdit::typeOverSelection()
{
    VelaTextEdit e;
    e.setBookTextString(QStringLiteral("abcde"));
    e.setMode(1);
    QTextCursor c = e.textCursor();
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    QVERIFY(e.textCursor().hasSelection());
    compose(e, QStringLiteral("n"));
    // The selected "bc" leaves the committed text, giving "ade", and the letter is composed at
    // position 1, where the selection began.
    QCOMPARE(documentText(e), QStringLiteral("ande"));
    QCOMPARE(e.mNormalText, QStringLiteral("ade"));
    QCOMPARE(e.mReplaceText, QStringLiteral("n"));
    QCOMPARE(e.mReplaceTextStartPos, 1);
    // The flag must be down again once the key has been dealt with.
    QVERIFY(!e.mKeyPending);
    QVERIFY(consistent(e));
    // The second letter has no selection to replace and joins the first, so "ni" stands at
    // position 1 until the commit puts one character in its place.
    compose(e, QStringLiteral("i"));
    QCOMPARE(documentText(e), QStringLiteral("anide"));
    QVERIFY(consistent(e));
    e.changeReplaceText(QString::fromUtf8("你"));
    QCOMPARE(e.toPlainText(), QString::fromUtf8("a你de"));
}

void TestTextEdit::lastText()
{
    VelaTextEdit e;
    e.setMode(1);
    QSignalSpy spy(&e, &VelaTextEdit::sendLastText);
    // Nothing is composed yet, and the request is still answered, with an empty string. The second
    // answer carries just the last composed letter, "b" out of "ab".
    e.receiveLastTextRequest();
    compose(e, QStringLiteral("ab"));
    e.receiveLastTextRequest();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QString());
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("b"));
}

// The edit serves the password prompt: nothing typed reaches the log.
void TestTextEdit::logCarriesNoText()
{
    // Debug output is switched on before the edit is made, so that there are messages to search.
    qputenv("VELA_DEBUG", "1");
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    // Characters that ordinary log messages would hardly contain, so a match points to the typed
    // text.
    const QString secret = QString::fromUtf8("Ωж¥€§Ж");
    const QString word = QString::fromUtf8("密碼");
    g_log.clear();
    QtMessageHandler previous = qInstallMessageHandler(capture);
    {
        VelaTextEdit e;
        // The key code is 0, which leaves the event's text as the one carrier of the character.
        for (QChar ch : secret)
            press(e, 0, QString(ch));
        (void)e.toPlainText();
        e.setMode(1);
        for (QChar ch : secret)
            press(e, 0, QString(ch));
        (void)e.toPlainText();
        QTextCursor c = e.textCursor();
        c.setPosition(0);
        c.setPosition(2, QTextCursor::KeepAnchor);
        e.setTextCursor(c);
        // Typed over a selection of two characters, which takes the replacing path through the
        // edit as well.
        press(e, 0, secret.left(1));
        e.changeReplaceText(word);
        (void)e.toPlainText();
        e.setMode(0);
        (void)e.toPlainText();
        // Shows that the word really reached the edit; otherwise a log without it would prove
        // nothing.
        QVERIFY(e.toPlainText().contains(word));
    }
    // The edit's scope has ended by now, so messages from its destruction are captured too. The
    // old handler returns before the checks, which may report failures of their own.
    qInstallMessageHandler(previous);
    // An almost empty log would pass the search below without proving anything.
    QVERIFY(g_log.size() > 10);
    for (const QString &line : qAsConst(g_log)) {
        // Each character is searched for singly, so even a fragment of the text in a message fails
        // the test.
        for (QChar ch : secret + word)
            QVERIFY2(!line.contains(ch), qPrintable(line));
    }
}

QTEST_MAIN(TestTextEdit)
#include "tst_textedit.moc"
