/*
 * Edits text in two states: plain editing, and composition, where the document shows mNormalText
 * with mReplaceText inserted at mReplaceTextStartPos. A key press goes from event to handleKey,
 * which updates these members first and then mostly lets the base class make the matching change
 * in the document. Committing or dropping a composition rebuilds the document from mNormalText.
 * Such a rebuild leaves the normal colours current, so mReplaceFormatPending asks the next
 * composed key to bring the inverted ones back.
 */
#include "input/velatextedit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTextCharFormat>
#include <QTextCursor>

VelaTextEdit::VelaTextEdit(QWidget *parent)
    : QTextEdit(parent)
    , mNormalTextColor(0, 0, 0)
    , mNormalBackColor(255, 255, 255)
    , mReplaceTextColor(255, 255, 255)
    , mReplaceBackColor(0, 0, 0)
{
    mNormalText = QLatin1String("");
    // setMode(0) does nothing in STATE_NORMAL, so this start state is what gets the normal colours
    // set.
    mState = STATE_REPLACE;   // leave composition mode at once
    setMode(0);
    connect(this, &QTextEdit::cursorPositionChanged, this, &VelaTextEdit::resetReplaceTextStartPos);
    connect(this, &QTextEdit::copyAvailable, this, &VelaTextEdit::handleCopyAvailable);
    mCopyAvailable = false;
    mKeyPending = false;
    setCursorWidth(3);
    mPendingKey = 0;
    mPendingKeyText = QLatin1String("");
    setFocus(Qt::OtherFocusReason);
}

// Hides the base class function, which is not virtual: a call through a QTextEdit pointer still
// returns the composition as part of the text.
QString VelaTextEdit::toPlainText() const
{
    qDebug() << "VelaTextEdit::toPlainText";
    if (mState == STATE_REPLACE) {
        qDebug() << "In STATE_REPLACE,return mNormalText: length" << mNormalText.size();
        return mNormalText;
    }
    const QString text = QTextEdit::toPlainText();
    qDebug() << "In STATE_NORMAL,return toPlainText: length" << text.size();
    return text;
}

void VelaTextEdit::setCompositionColours()
{
    setTextColor(mReplaceTextColor);
    setTextBackgroundColor(mReplaceBackColor);
}

void VelaTextEdit::setPendingCompositionColours()
{
    if (mState == STATE_REPLACE && mReplaceFormatPending) {
        mReplaceFormatPending = false;
        setCompositionColours();
    }
}

void VelaTextEdit::placeCursor(int pos)
{
    QTextCursor c(document());
    // characterCount includes the final paragraph separator, hence the - 1: "abc" counts 4, so
    // position 9 becomes 3, and an empty document allows only 0.
    c.setPosition(qBound(0, pos, document()->characterCount() - 1));
    setTextCursor(c);
    ensureCursorVisible();
}

// The whole document becomes committed text, black on white: setPlainText
// gives the new text the current character format, which in a composition
// mode is the composition's, so the normal colours are made current first.
void VelaTextEdit::setCommittedText(const QString &text)
{
    QTextCharFormat normal;
    normal.setForeground(mNormalTextColor);
    normal.setBackground(mNormalBackColor);
    setCurrentCharFormat(normal);
    setPlainText(text);
}

// Returns false if there was nothing to drop. The composition is never part of mNormalText, so
// showing that text again removes it.
bool VelaTextEdit::dropComposition()
{
    if (mState == STATE_NORMAL || mReplaceText.isEmpty())
        return false;
    mReplaceText = QLatin1String("");
    setCommittedText(mNormalText);
    placeCursor(mReplaceTextStartPos);
    return true;
}

// With the cursor at 2 in "abc", a line break gives "ab", break, "c" and the cursor at 3. It has
// to be placed again because setPlainText moves it to the start.
void VelaTextEdit::insertCommitted(const QString &t)
{
    const int p = textCursor().position();
    mNormalText = QTextEdit::toPlainText();
    mNormalText.insert(p, t);
    setCommittedText(mNormalText);
    placeCursor(p + t.size());
}

// Entering composition takes the document as the committed text and the cursor as the
// composition's place. Going from one composition mode to another drops only what is pending. A
// number not listed, such as 4, changes nothing.
void VelaTextEdit::setMode(int nMode)
{
    if (nMode == 0) {
        if (mState == STATE_REPLACE) {
            // Must come before the state changes, since dropComposition does nothing in
            // STATE_NORMAL.
            dropComposition();
            setTextColor(mNormalTextColor);
            setTextBackgroundColor(mNormalBackColor);
            mState = STATE_NORMAL;
        }
    } else if (nMode == 1 || nMode == 2 || nMode == 3 || nMode == 5 || nMode == 6) {
        if (mState == STATE_NORMAL) {
            mState = STATE_REPLACE;
            setCompositionColours();
            mNormalText = QTextEdit::toPlainText();
            mReplaceTextStartPos = textCursor().position();
        } else {
            dropComposition();
            mReplaceFormatPending = true;
        }
    }
}

// Runs on every cursor move, but only the first one after a mouse press in composition mode may
// move the composition's place; moves made by typing must not.
void VelaTextEdit::resetReplaceTextStartPos()
{
    if (mState == STATE_REPLACE && mUpdateInsertPos) {
        mUpdateInsertPos = false;
        mReplaceTextStartPos = textCursor().position();
        qDebug() << " resetReplaceTextStartPos ,pos = " << mReplaceTextStartPos;
    }
}

// With "ab" committed, the place at 1 and "ni" pending, a one-character word lands between a and
// b, "ni" vanishes with the rebuild, and the place becomes 2.
void VelaTextEdit::changeReplaceText(const QString &word)
{
    if (mState != STATE_REPLACE)
        return;
    const int at = qBound(0, mReplaceTextStartPos, mNormalText.size());
    mNormalText.insert(at, word);
    mReplaceText = QLatin1String("");
    mReplaceTextStartPos = at + word.size();
    setCommittedText(mNormalText);
    placeCursor(mReplaceTextStartPos);
    mReplaceFormatPending = true;
    emit updateInfo(mNormalText);
}

void VelaTextEdit::clearReplaceText()
{
    if (mState != STATE_REPLACE)
        return;
    clearHWRReplaceText();
}

void VelaTextEdit::makeCursorVisible()
{
    ensureCursorVisible();
}

// Second half of typing over a selection, begun in handleKey. With "bc" selected in "abcd", the
// key x has made "axd" with the cursor at 2; x is taken out, "ad" becomes the committed text, and
// x is sent again to be composed at 1. mCopyAvailable and mKeyPending are false by then, so the
// key is composed and not held back once more.
void VelaTextEdit::handleCopyAvailable(bool yes)
{
    qDebug() << (yes ? "handleCopyAvailable,yes == true  " : "handleCopyAvailable,yes == false  ");
    mCopyAvailable = yes;
    if (yes || !mKeyPending)
        return;

    // The key that replaced the selection went in as plain text: take it out
    // again and compose it at the selection's place.
    mKeyPending = false;
    const int p = textCursor().position();
    QString text = QTextEdit::toPlainText();
    if (p >= 1 && p <= text.size())
        text.remove(p - 1, 1);
    mNormalText = text;
    mReplaceText = QLatin1String("");
    setCommittedText(mNormalText);
    mReplaceTextStartPos = p < 2 ? 0 : p - 1;
    placeCursor(mReplaceTextStartPos);
    mReplaceFormatPending = true;
    QKeyEvent again(QEvent::KeyPress, mPendingKey, Qt::NoModifier, mPendingKeyText, false, 1);
    QCoreApplication::sendEvent(this, &again);
}

// The next composition starts behind the new text; the state stays as it is.
void VelaTextEdit::setBookTextString(const QString &sText)
{
    mNormalText = sText;
    mReplaceText = QLatin1String("");
    mReplaceTextStartPos = sText.size();
    setCommittedText(sText);
    placeCursor(sText.size());
}

void VelaTextEdit::setComposition(const QString &text)
{
    // After an ordinary key the text often equals mReplaceText, which handleKey has already
    // extended, and the document needs no change.
    if (mState != STATE_REPLACE || mKeyPending || text == mReplaceText)
        return;
    const int start = qBound(0, mReplaceTextStartPos, mNormalText.size());
    // Uses the length of the old composition, so mReplaceText may be overwritten only after the
    // replacement. With start 2 and "ni" shown, 2 to 4 is replaced; "nih" leaves the cursor at 5.
    const int end = qMin(start + mReplaceText.size(), document()->characterCount() - 1);
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat composed;
    composed.setForeground(mReplaceTextColor);
    composed.setBackground(mReplaceBackColor);
    c.insertText(text, composed);
    mReplaceText = text;
    mReplaceTextStartPos = start;
    if (text.isEmpty())
        mReplaceFormatPending = true;
    setTextCursor(c);
    ensureCursorVisible();
}

void VelaTextEdit::receiveLastTextRequest()
{
    emit sendLastText(mReplaceText.isEmpty() ? QString() : mReplaceText.right(1));
}

// The rebuild leaves the cursor at the start of the text; the position check in handleKey brings
// it back before the next composed key goes in.
void VelaTextEdit::clearHWRReplaceText()
{
    mReplaceText = QLatin1String("");
    if (mState == STATE_REPLACE) {
        // Outside composition mode the document is the text: nothing to drop.
        setCommittedText(mNormalText);
        mReplaceFormatPending = true;
    }
}

// True means the key is finished; false passes it on to the base class, which then edits the
// document. The members must therefore already describe the text as it will be after that edit.
bool VelaTextEdit::handleKey(QKeyEvent *k)
{
    const int key = k->key();
    const QString t = k->text();
    if (mState == STATE_NORMAL) {
        if (key == Qt::Key_Return) {
            insertCommitted(t);
            k->accept();
            return true;
        }
        // mLineWidth is the text's width modulo 280, so a space typed at 556 (remainder 276)
        // becomes a line break, while one at 560 (remainder 0) stays a space.
        if (key == Qt::Key_Space && mLineWidth >= 276) {
            insertCommitted(QStringLiteral("\n"));
            k->accept();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Backspace) {
        if (!mReplaceText.isEmpty()) {
            mReplaceText.chop(1);
            if (mReplaceText.isEmpty())
                mReplaceFormatPending = true;
        } else {
            // Nothing is pending, so a committed character goes: "abc" with the cursor at 2
            // becomes "a" + "c" and the place 1. At position 0 the text stays whole.
            const QString all = QTextEdit::toPlainText();
            const int n = all.size();
            const int p = textCursor().position();
            if (n == 0)
                mNormalText = QLatin1String("");
            else
                mNormalText = all.left(qMax(0, p - 1)) + all.right(n - p);
            mReplaceFormatPending = true;
            mReplaceTextStartPos = qMax(0, p - 1);
        }
        return false;
    }
    if (key == Qt::Key_Space && mLineWidth >= 276) {
        changeReplaceText(QStringLiteral("\n"));
        k->accept();
        return true;
    }
    // A composed key.
    if (mCopyAvailable) {
        // Over a selection: the base class replaces the selection with the
        // key, and the hand-off in handleCopyAvailable composes it once the
        // selection is gone. Nothing is composed now.
        qDebug() << "IsCopyAvailable() == true ";
        mKeyPending = true;
        mReplaceFormatPending = true;
        mPendingKey = key;
        mPendingKeyText = t;
        return false;
    }
    setPendingCompositionColours();
    // A composed key belongs at the composition's end: place 3 with "ni" pending expects 5.
    const int expected = mReplaceTextStartPos + mReplaceText.size();
    qDebug() << "VelaTextEdit::event,receive sign,mReplaceText length=" << mReplaceText.size()
             << ",cursor pos=" << textCursor().position()
             << ",mReplaceTextStartPos=" << mReplaceTextStartPos
             << ",oldReplactText length=" << mReplaceText.size();
    qDebug() << "new pos=" << expected;
    if (textCursor().position() != expected) {
        qDebug() << "Unexpected error,update cursor pos";
        placeCursor(expected);
        // Moving the cursor takes over the format of the text around it, so the colours are set
        // again.
        setCompositionColours();
    }
    mReplaceText += t;
    return false;
}

bool VelaTextEdit::event(QEvent *e)
{
    QFont f(QStringLiteral("DejaVu Sans"), 12);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    // Measured before handleKey, which reads it, and over the whole document, composition
    // included.
    mLineWidth = QFontMetrics(f).horizontalAdvance(QTextEdit::toPlainText()) % 280;
    qDebug() << "VelaTextEdit::event";
    if (e->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(e)))
        return true;
    qDebug() << "VelaTextEdit::event,nCursorPos=" << textCursor().position();
    return QTextEdit::event(e);
}

void VelaTextEdit::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        // Comes before the base class handles the click, so that the new cursor position refers to
        // the committed text alone.
        dropComposition();
        mReplaceFormatPending = true;
    }
    if (mState == STATE_REPLACE) {
        qDebug() << "update insert pos";
        // Set before the base class moves the cursor, because that move triggers
        // resetReplaceTextStartPos.
        mUpdateInsertPos = true;
        emit pressed();
    }
    QTextEdit::mousePressEvent(e);
}

void VelaTextEdit::focusInEvent(QFocusEvent *e)
{
    qDebug() << "VelaTextEdit::focusInEvent";
    QTextEdit::focusInEvent(e);
}

void VelaTextEdit::focusOutEvent(QFocusEvent *e)
{
    // Keep showing the cursor while another widget has the focus.
    qDebug() << "VelaTextEdit::focusOutEvent";
    e->accept();
    qDebug() << "Don't lose focus";
}
