/*
 * Ties the keyboard, the text edit, the candidate row and the input engine together for one
 * screen. In a predictive mode a key is offered to the engine first, then typed into the edit as a
 * key event, after which the engine's spelling and candidates are shown. A chosen word is
 * committed by the edit, resets the engine and brings up follow-on phrases. The edit's composition
 * and the engine's spelling must stay equal, so whatever drops one has to reset the other.
 */
#include "input/velatextentry.h"

#include "device/vela.h"
#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velahwrpanel.h"
#include "input/velaflatbtn.h"
#include "input/velainputmodes.h"
#include "input/velakeyboard.h"
#include "input/velatextedit.h"
#include "input/velawordsdisplayer.h"
#include "input/xt9/xt9pinyinengine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QKeyEvent>

using namespace VelaInput;

// The screen becomes the QObject parent. Of the objects used here, only the engine is deleted by
// this class.
VelaTextEntry::VelaTextEntry(QWidget *screen, VelaKeyboard *keyboard, VelaTextEdit *edit, VelaWordsDisplayer *words,
                             VelaFlatBtn *leftArrow, VelaFlatBtn *rightArrow, Options options)
    : QObject(screen)
    , m_screen(screen)
    , m_keyboard(keyboard)
    , m_edit(edit)
    , m_words(words)
    , m_left(leftArrow)
    , m_right(rightArrow)
    , m_options(options)
    // The keyboard made before has started the engines' shared state.
    , m_engine(new XT9PinyinEngine)
{
    connect(keyboard, &VelaKeyboard::keyPressed, this, &VelaTextEntry::handleKey);

    leftArrow->imagePath = QStringLiteral(":/key/left_arrow");
    rightArrow->imagePath = QStringLiteral(":/key/right_arrow");
    // In this order: the edit takes the mode first (and drops its
    // composition); a chosen word replaces the composition, then the engine
    // is reset, then the follow-on phrases are asked for.
    connect(keyboard, &VelaKeyboard::modeSwitched, edit, &VelaTextEdit::setMode);
    connect(keyboard, &VelaKeyboard::modeSwitched, this, &VelaTextEntry::takeMode);
    connect(keyboard, &VelaKeyboard::modeSwitched, edit, &VelaTextEdit::makeCursorVisible);
    connect(keyboard, &VelaKeyboard::modeSwitched, words, &VelaWordsDisplayer::clearWords);
    connect(words, &VelaWordsDisplayer::wordSelected, edit, &VelaTextEdit::changeReplaceText);
    connect(words, &VelaWordsDisplayer::wordSelected, this, &VelaTextEntry::resetEngine);
    connect(words, &VelaWordsDisplayer::wordSelected, this, &VelaTextEntry::getPredict);
    connect(rightArrow, &VelaFlatBtn::mousePress, words, &VelaWordsDisplayer::nextPage);
    connect(leftArrow, &VelaFlatBtn::mousePress, words, &VelaWordsDisplayer::previousPage);
    connect(this, &VelaTextEntry::candidates, words, &VelaWordsDisplayer::setWords);
    connect(this, &VelaTextEntry::symbol, edit, &VelaTextEdit::changeReplaceText);
    connect(keyboard, &VelaKeyboard::HWRPredict, words, &VelaWordsDisplayer::setWords);
    // Connected after setWords, so the candidate row is filled before the first word is put into
    // the edit.
    connect(keyboard, &VelaKeyboard::HWRPredict, this, &VelaTextEntry::handleHWRWord);
    connect(this, &VelaTextEntry::followingPhrases, words, &VelaWordsDisplayer::setWords);
    connect(keyboard, &VelaKeyboard::clearWords, words, &VelaWordsDisplayer::clearWords);
    // The panel's Back leaves the whole screen.
    if (auto *dialog = qobject_cast<QDialog *>(screen))
        connect(keyboard->hwrPanel(), &VelaHWRPanel::backKeyPressed, dialog, &QDialog::reject);
    connect(keyboard, &VelaKeyboard::sendHWRRefresh, this, &VelaTextEntry::updateSelf);
    connect(edit, &VelaTextEdit::pressed, this, &VelaTextEntry::handleTextEditPress);
    connect(edit, &VelaTextEdit::pressed, words, &VelaWordsDisplayer::clearWords);
}

VelaTextEntry::~VelaTextEntry()
{
    // Comes before the engine is deleted, so that no key from the keyboard can reach it
    // afterwards.
    detach();
    delete m_engine;
}

// Cuts the keyboard from this object and from the screen only; its connections to the edit and the
// candidate row remain.
void VelaTextEntry::detach()
{
    if (m_keyboard) {
        disconnect(m_keyboard, nullptr, this, nullptr);
        if (m_screen)
            disconnect(m_keyboard, nullptr, m_screen, nullptr);
    }
}

InputMethodEngine *VelaTextEntry::currentEngine() const
{
    return m_engineActive ? m_engine : nullptr;
}

int VelaTextEntry::keyboardHeight(int mode) const
{
    return isHandwriting(mode) ? m_keyboard->hwrPanel()->maximumHeight() : m_keyboard->wholeKeysHeight();
}

void VelaTextEntry::showCandidateRow(bool on)
{
    m_words->setVisible(on);
    m_left->setVisible(on);
    m_right->setVisible(on);
}

// Announces the mode only once it is set up. A direct call of setMode emits nothing and leaves the
// edit's own mode alone.
void VelaTextEntry::takeMode(int mode)
{
    setMode(mode);
    emit modeChanged(mode);
}

void VelaTextEntry::setMode(int mode)
{
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    m_mode = mode;
    // The edit drops its composition with every mode: so does the engine.
    m_engine->reset();
    showCandidateRow(hasCandidateRow(mode));
    if (isPredictive(mode)) {
        m_engineActive = true;
        m_engine->setLanguage(engineLanguageFor(mode));
        m_engine->setMode(engineModeFor(mode));
    } else if (isHandwriting(mode)) {
        // m_engineActive is not touched here: handwriting keeps the value the mode before it left,
        // and handleKey depends on it.
        m_keyboard->hwrPanel()->setLanguage(handwritingLanguageFor(mode));
    } else {
        m_engineActive = false;
    }
}

// Decides whether a label goes to the engine or is committed as it is. In Pinyin "q" is input and
// "Q" is not. A label that is not exactly one code unit, the empty one included, counts as input,
// and addKey decides.
bool VelaTextEntry::isInputSymbol(const QString &label) const
{
    if (label.size() != 1)
        return true;
    const QChar c = label.at(0);
    switch (m_mode) {
    case Pinyin:
        return c >= QLatin1Char('a') && c <= QLatin1Char('z');
    case Stroke:
        return strokeNumber(c) != 0;
    case Zhuyin:
        // A space is the first tone only after a letter.
        if (c == QLatin1Char(' '))
            return !m_lastChar.isEmpty();
        return isZhuyinLetter(c) || toneNumber(c) != 0;
    default:
        return false;
    }
}

void VelaTextEntry::typeKey(int key, const QString &label)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Shift)
        m_words->clearWords();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, label, false, 1);
    // Checked before the event is sent: deleting the last committed character sends no signal, but
    // the next Backspace does.
    if (key == Qt::Key_Backspace && m_edit->toPlainText().isEmpty())
        emit deleteOnEmpty();
    QCoreApplication::sendEvent(m_edit, &event);
}

// The composition shown is always the engine's own spelling: a key the
// engine takes in place of another (a second tone) shows so.
void VelaTextEntry::showSpelling()
{
    // Often changes nothing, because setComposition returns at once if the text is already shown.
    m_edit->setComposition(XT9PinyinEngine::spelling());
}

void VelaTextEntry::emitCandidates()
{
    QVector<QString> words;
    m_engine->candidates(words);
    emit candidates(words);
}

void VelaTextEntry::handleKey(int key, const QString &label)
{
    const QString &composing = m_edit->mReplaceText;
    // Taken before typeKey changes the composition: with "ni" pending it is "i". isInputSymbol and
    // deleteKey below rely on this earlier state.
    m_lastChar = composing.isEmpty() ? QString() : composing.right(1);

    // typeKey first adds the key to the composition; symbol then makes the edit rebuild its text
    // with the label committed, so an ordinary label appears once.
    if (isHandwriting(m_mode) && m_options.testFlag(PlainKeysInHandwriting)) {
        typeKey(key, label);
        m_keyboard->hwrPanel()->engine()->clearStrokes();
        emit candidates(QVector<QString>());
        emit symbol(label);
        emit textChanged();
        return;
    }
    if (!m_engineActive || !(isPredictive(m_mode) || isHandwriting(m_mode))) {
        typeKey(key, label);
        emit textChanged();
        return;
    }
    if (key == Qt::Key_Backspace) {
        typeKey(key, label);
        // The edit has already removed its character; the engine follows, and showSpelling settles
        // any difference in the engine's favour.
        const bool deleted = m_engine->deleteKey(m_lastChar) != 0;
        showSpelling();
        if (deleted) {
            emitCandidates();
            emit textChanged();
        }
        return;
    }
    // Ends the spelling: with "ni" pending, a comma is committed in its place, and the engine is
    // reset to match.
    if (!isInputSymbol(label)) {
        typeKey(key, label);
        m_engine->reset();
        emit candidates(QVector<QString>());
        emit symbol(label);
        emit textChanged();
        return;
    }
    // The engine is asked before the edit sees the key, so a refused key leaves the composition
    // untouched.
    if (m_engine->addKey(label) != 0)
        return;   // refused: the key is dropped
    typeKey(key, label);
    showSpelling();
    emitCandidates();
    emit textChanged();
}

void VelaTextEntry::resetEngine()
{
    // Tells handleHWRWord that the shown word is already committed.
    m_wordChosen = true;
    if (!isHandwriting(m_mode) && m_engineActive)
        m_engine->reset();
}

// The phrases come from the handwriting panel's engine in every mode; a result other than 0
// empties the candidate row.
void VelaTextEntry::getPredict(const QString &word)
{
    resetEngine();
    QVector<QString> phrases;
    if (m_keyboard->hwrPanel()->engine()->lookupPhrases(word, phrases) != 0)
        m_words->clearWords();
    else
        emit followingPhrases(phrases);
}

// A new recognition result replaces the previous guess, unless that guess was chosen: then there
// is nothing to clear and the flag is used up.
void VelaTextEntry::handleHWRWord(const QVector<QString> &words)
{
    if (m_wordChosen)
        m_wordChosen = false;
    else
        m_edit->clearHWRReplaceText();
    if (!words.isEmpty()) {
        // Key code 0 matches none of the edit's special keys, so the word is composed like typed
        // text.
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, words.first(), false, 1);
        QCoreApplication::sendEvent(m_edit, &event);
    }
    emit textChanged();
}

// A left press has made the edit drop its composition, so the engine must forget its spelling too.
void VelaTextEntry::handleTextEditPress()
{
    if (isHandwriting(m_mode))
        return;
    if (m_engineActive)
        m_engine->reset();
}

void VelaTextEntry::updateSelf()
{
    m_repaintToggle = !m_repaintToggle;
    if (m_options.testFlag(OneShotBeforeRefresh))
        Vela::setScreenUpdateMode(0, true);
    Vela::refreshScreen(-1);
    // The second argument alternates between 1 and -1 from call to call.
    m_keyboard->hwrPanel()->nudgeWith(m_screen, m_repaintToggle ? 1 : -1);
}
