#ifndef VELATEXTEDIT_H
#define VELATEXTEDIT_H

#include <QColor>
#include <QTextEdit>

// The text field of the text-entry screens, with a composition model for
// the Chinese input modes: in composition mode the typed symbols collect as
// a pending composition (shown inverted) apart from the committed text, and
// a chosen word takes the composition's place.
//
// The edit serves the password prompt: its log lines carry lengths,
// positions and states, never the text.
class VelaTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    enum { STATE_NORMAL = 0, STATE_REPLACE = 1 };

    explicit VelaTextEdit(QWidget *parent = nullptr);

    // The committed text: without the pending composition.
    QString toPlainText() const;
    int state() const { return mState; }

    int mState = STATE_NORMAL;
    QString mNormalText;
    QString mReplaceText;        // the pending composition
    int mReplaceTextStartPos = -1;

    // A key typed in composition mode over a selection, sent again once the
    // selection is gone.
    bool mKeyPending = false;
    int mPendingKey = 0;
    QString mPendingKeyText;

signals:
    void cleanEngine();
    void sendLastText(QString sLastText);
    void updateInfo(QString sText);
    void pressed();

public slots:
    void setMode(int nMode);
    void resetReplaceTextStartPos();
    void changeReplaceText(const QString &word);
    void clearReplaceText();
    void makeCursorVisible();
    void handleCopyAvailable(bool yes);
    void setBookTextString(const QString &sText);
    void receiveLastTextRequest();
    void clearHWRReplaceText();
    // Shows text as the pending composition in place of the one shown.
    void setComposition(const QString &text);

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void setCompositionColours();
    void setPendingCompositionColours();
    bool dropComposition();
    void insertCommitted(const QString &t);
    void placeCursor(int pos);
    void setCommittedText(const QString &text);
    bool handleKey(QKeyEvent *k);

    QColor mNormalTextColor, mNormalBackColor, mReplaceTextColor, mReplaceBackColor;
    bool mReplaceFormatPending = false;
    bool mUpdateInsertPos = false;
    bool mCopyAvailable = false;
    int mLineWidth = 0;
};

#endif
