#ifndef VELATEXTENTRY_H
#define VELATEXTENTRY_H

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class QWidget;
class InputMethodEngine;
class VelaFlatBtn;
class VelaKeyboard;
class VelaTextEdit;
class VelaWordsDisplayer;
class XT9PinyinEngine;

// The text entry of the screens that take free text (the input dialog, the
// note editor, the search): one text edit, the candidate row (two arrows
// and the candidate bar), the on-screen keyboard with its handwriting panel
// and the predictive engine, wired once. It routes each keyboard key to the
// edit and to the engine of the input mode, keeps the composition the edit
// shows the engine's own spelling, answers a chosen candidate with the
// phrases that follow it, repaints after a handwriting recognition, and
// knows the keyboard's height in each mode. The screens keep their own
// layout, buttons and texts and relay the signals they offer.
class VelaTextEntry : public QObject
{
    Q_OBJECT

public:
    enum Option {
        // In the handwriting modes a key is typed plainly, the strokes
        // written so far are dropped and the candidate row is emptied (the
        // note editor and the search); without it such a key goes the way
        // of a key of the mode left before.
        PlainKeysInHandwriting = 0x1,
        // A one-shot panel update is asked for before the full refresh
        // after a handwriting recognition.
        OneShotBeforeRefresh = 0x2
    };
    Q_DECLARE_FLAGS(Options, Option)

    // The space a text-entry frame's border picture takes along each edge;
    // what the frame holds stays inside it.
    static QMargins frameInsets() { return QMargins(5, 5, 5, 5); }
    // How far what a tall frame holds (buttons, text, the candidate row)
    // stands from the frame's outer edge: the border picture stretches its
    // lines to up to 11 pixels on a frame of the keyword dialog's or the
    // note editor's size, and nothing comes nearer to them than 3 pixels.
    static QMargins contentMargins() { return QMargins(15, 15, 15, 15); }

    // screen is the pop-up the entry belongs to (moved for the repaint).
    VelaTextEntry(QWidget *screen, VelaKeyboard *keyboard, VelaTextEdit *edit, VelaWordsDisplayer *words,
                  VelaFlatBtn *leftArrow, VelaFlatBtn *rightArrow, Options options = Options());
    ~VelaTextEntry() override;

    // The keyboard mode last received (VelaInput::KeyboardMode).
    int mode() const { return m_mode; }
    InputMethodEngine *currentEngine() const;
    XT9PinyinEngine *engine() const { return m_engine; }

    // The height the keyboard takes in a mode: all its keys whole, or the
    // handwriting panel's in the handwriting modes.
    int keyboardHeight(int mode) const;

    // Takes a new keyboard mode: the candidate row shown in the modes that
    // have one, the engine set for a predictive mode (kept in the
    // handwriting modes, dropped otherwise), the panel's language set for a
    // handwriting mode.
    void setMode(int mode);
    void showCandidateRow(bool on);

    // Stops hearing the keyboard (a screen that goes hides it, which
    // reports a mode switch).
    void detach();

signals:
    void candidates(const QVector<QString> &words);
    void symbol(const QString &label);
    void followingPhrases(const QVector<QString> &words);
    // Backspace pressed while the edit is empty.
    void deleteOnEmpty();
    // The text may have changed: after a key the edit took and after a
    // handwriting candidate.
    void textChanged();
    // The keyboard reported a mode, after the entry took it.
    void modeChanged(int mode);

public slots:
    void handleKey(int key, const QString &label);
    void resetEngine();
    void getPredict(const QString &word);
    void handleHWRWord(const QVector<QString> &words);
    void handleTextEditPress();
    void updateSelf();

private:
    void takeMode(int mode);
    bool isInputSymbol(const QString &label) const;
    void typeKey(int key, const QString &label);
    void showSpelling();
    void emitCandidates();

    QPointer<QWidget> m_screen;
    QPointer<VelaKeyboard> m_keyboard;
    VelaTextEdit *m_edit;
    VelaWordsDisplayer *m_words;
    VelaFlatBtn *m_left;
    VelaFlatBtn *m_right;
    Options m_options;
    XT9PinyinEngine *m_engine;
    bool m_engineActive = false;
    int m_mode = 0;
    QString m_lastChar;
    bool m_repaintToggle = false;
    bool m_wordChosen = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VelaTextEntry::Options)

#endif
