#include "widgets/velasearch.h"
#include "ui_velasearch.h"

#include "widgets/velamodal.h"

#include "device/vela.h"
#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velahwrpanel.h"
#include "input/xt9/xt9pinyinengine.h"
#include "widgets/velainfodialog.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QRegularExpression>

namespace {
const int maxCandidates = 50;
}

VelaSearch::VelaSearch(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaSearch)
{
    ui->setupUi(this);
    VelaKeyboard *kb = ui->keyboardWidget;
    VelaTextEdit *text = ui->text;
    VelaWordsDisplayer *words = ui->wordsContainer;

    connect(kb, &VelaKeyboard::keyPressed, this, &VelaSearch::handleKey);
    connect(ui->okButton, &QPushButton::clicked, this, &VelaSearch::handleOk);
    connect(ui->cancelButton, &QPushButton::clicked, this, &VelaSearch::handleCancel);

    m_engine = new XT9PinyinEngine;
    ui->leftArrow->imagePath = QStringLiteral(":/key/left_arrow");
    ui->rightArrow->imagePath = QStringLiteral(":/key/right_arrow");

    connect(kb, &VelaKeyboard::modeSwitched, text, &VelaTextEdit::setMode);
    connect(kb, &VelaKeyboard::modeSwitched, this, &VelaSearch::modeSwitched);
    connect(kb, &VelaKeyboard::modeSwitched, text, &VelaTextEdit::makeCursorVisible);
    connect(kb, &VelaKeyboard::modeSwitched, words, &VelaWordsDisplayer::clearWords);
    connect(words, &VelaWordsDisplayer::wordSelected, text, &VelaTextEdit::changeReplaceText);
    connect(words, &VelaWordsDisplayer::wordSelected, this, &VelaSearch::resetEngine);
    connect(words, &VelaWordsDisplayer::wordSelected, this, &VelaSearch::getPredict);
    connect(ui->rightArrow, &VelaFlatBtn::mousePress, words, &VelaWordsDisplayer::nextPage);
    connect(ui->leftArrow, &VelaFlatBtn::mousePress, words, &VelaWordsDisplayer::previousPage);
    connect(this, &VelaSearch::xT9Predict, words, &VelaWordsDisplayer::setWords);
    connect(this, &VelaSearch::sendSymbol, text, &VelaTextEdit::changeReplaceText);
    connect(kb, &VelaKeyboard::HWRPredict, words, &VelaWordsDisplayer::setWords);
    connect(kb, &VelaKeyboard::HWRPredict, this, &VelaSearch::handleHWRWord);
    connect(this, &VelaSearch::sendPredict, words, &VelaWordsDisplayer::setWords);
    connect(kb->hwrPanel(), &VelaHWRPanel::backKeyPressed, this, &VelaSearch::handleCloseHWRPanel);
    connect(kb, &VelaKeyboard::sendHWRRefresh, this, &VelaSearch::UpdateSelf);
    connect(text, &VelaTextEdit::pressed, this, &VelaSearch::handleTextEditPress);
    connect(text, &VelaTextEdit::pressed, words, &VelaWordsDisplayer::clearWords);

    modeSwitched(0);
    text->setFocus();
    m_nudge = false;
    m_inputMode = Keyword;
}

VelaSearch::~VelaSearch()
{
    // Hiding the children while the dialog goes hides the keyboard, which
    // reports a mode switch: nothing of this dialog may hear it any more.
    disconnect(ui->keyboardWidget, nullptr, this, nullptr);
    delete m_engine;
    delete ui;
}

int VelaSearch::exec()
{
    return velaRunModal(this);
}

void VelaSearch::setInputMode(int mode)
{
    m_inputMode = mode;
    if (mode == FileName || mode == PlainText)
        ui->keyboardWidget->hideEnterBtn(true);
}

void VelaSearch::setTitle(const QString &title)
{
    ui->title->setText(title);
}

void VelaSearch::setFitToContent(bool on)
{
    m_fitToContent = on;
    applyHeights();
}

bool VelaSearch::hasCandidateRow(int mode)
{
    return mode == 1 || mode == 2 || mode == 3 || mode == 5 || mode == 6;
}

void VelaSearch::applyHeights()
{
    // The keyboard keeps its keys clear of the band along its edges that
    // it leaves unpainted.
    const int k = ui->keyboardWidget->wholeKeysHeight();
    int a = maximumHeight() - k;
    if (m_fitToContent) {
        // Below the lowest thing shown, the frame's border and as much
        // room again.
        const QWidget *lowest = hasCandidateRow(m_keyboardMode) ? static_cast<QWidget *>(ui->wordsContainer) : ui->text;
        a = lowest->geometry().bottom() + 1 + 2 * 5;
        // The handwriting panel stands on the keyboard's bottom edge and
        // is taller than the keyboard: the field and the row stay above it.
        if (m_keyboardMode == 5 || m_keyboardMode == 6)
            a += qMax(0, ui->keyboardWidget->hwrPanel()->maximumHeight() - k);
    }
    ui->textInputWidget->setFixedHeight(a);
    ui->keyboardWidget->setFixedHeight(k);
    if (m_fitToContent && height() != a + k) {
        const int bottom = geometry().bottom();
        resize(width(), a + k);
        if (isVisible())
            move(x(), bottom + 1 - height());
    }
}

void VelaSearch::setText(const QString &text)
{
    ui->text->setBookTextString(text);
}

void VelaSearch::modeSwitched(int mode)
{
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    m_keyboardMode = mode;
    const bool candidates = hasCandidateRow(mode);
    ui->wordsContainer->setVisible(candidates);
    ui->leftArrow->setVisible(candidates);
    ui->rightArrow->setVisible(candidates);
    if (mode == 5 || mode == 6) {
        ui->keyboardWidget->hwrPanel()->setLanguage(mode == 5 ? 1 : 2);
        if (m_fitToContent)
            applyHeights();
        return;
    }
    applyHeights();
    if (mode == 1 || mode == 2 || mode == 3) {
        m_active = m_engine;
        m_engine->setLanguage(mode == 3 ? 224 : 225);
        m_engine->setMode(mode == 1 ? 1 : (mode == 2 ? 2 : 0));
    } else {
        m_active = nullptr;
    }
}

void VelaSearch::typeKey(int key, const QString &label)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Shift)
        ui->wordsContainer->clearWords();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, label, false, 1);
    QApplication::sendEvent(ui->text, &event);
}

bool VelaSearch::isEngineKey(const QString &label) const
{
    if (label.size() != 1)
        return true;
    const ushort c = label.at(0).unicode();
    switch (m_keyboardMode) {
    case 1:
        return c >= 'a' && c <= 'z';
    case 2:
        return c == 0x4E00 || c == 0x4E28 || c == 0x4E3F || c == 0x4E36 || c == 0x4E5B || c == 0xFF1F;
    case 3:
        if (c >= 0x3105 && c <= 0x3129)
            return true;
        if (c == 0x02CA || c == 0x02C7 || c == 0x02CB || c == 0x02D9)
            return true;
        return c == ' ' && !m_lastChar.isEmpty();
    default:
        return false;
    }
}

void VelaSearch::emitCandidates()
{
    QVector<QString> words;
    m_active->candidates(words);
    if (words.size() > maxCandidates)
        words.resize(maxCandidates);
    emit xT9Predict(words);
}

void VelaSearch::handleKey(int key, const QString &label)
{
    const QString &composing = ui->text->mReplaceText;
    m_lastChar = composing.isEmpty() ? QString() : composing.right(1);

    if (m_keyboardMode == 5 || m_keyboardMode == 6) {
        typeKey(key, label);
        ui->keyboardWidget->hwrPanel()->engine()->clearStrokes();
        emit xT9Predict(QVector<QString>());
        emit sendSymbol(label);
        return;
    }
    if (m_keyboardMode == 0 || m_keyboardMode == -1 || !m_active) {
        typeKey(key, label);
        return;
    }
    if (key == Qt::Key_Backspace) {
        typeKey(key, label);
        if (m_active->deleteKey(m_lastChar) != 0)
            emitCandidates();
        return;
    }
    if (!isEngineKey(label)) {
        typeKey(key, label);
        m_active->reset();
        emit xT9Predict(QVector<QString>());
        emit sendSymbol(label);
        return;
    }
    if (m_active->addKey(label) != 0)
        return;   // refused by the engine: dropped
    typeKey(key, label);
    emitCandidates();
}

void VelaSearch::handleHWRWord(const QVector<QString> &vWords)
{
    if (m_wordChosen)
        m_wordChosen = false;
    else
        ui->text->clearHWRReplaceText();
    if (vWords.isEmpty())
        return;
    QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, vWords.first(), false, 1);
    QApplication::sendEvent(ui->text, &event);
}

void VelaSearch::resetEngine()
{
    m_wordChosen = true;
    if (m_keyboardMode != 5 && m_keyboardMode != 6 && m_active)
        m_active->reset();
}

void VelaSearch::getPredict(const QString &word)
{
    resetEngine();
    QVector<QString> phrases;
    if (ui->keyboardWidget->hwrPanel()->engine()->lookupPhrases(word, phrases) == 0)
        emit sendPredict(phrases);
    else
        ui->wordsContainer->clearWords();
}

void VelaSearch::handleTextEditPress()
{
    qDebug() << "VelaSearch::handleTextEditPress";
    if (m_keyboardMode == 5 || m_keyboardMode == 6)
        return;
    qDebug() << "prepare reset engine";
    if (m_active) {
        qDebug() << "reset engine";
        m_active->reset();
    }
}

void VelaSearch::UpdateSelf()
{
    qDebug() << "UpdateTest";
    m_nudge = !m_nudge;
    Vela::setScreenUpdateMode(0, true);
    Vela::refreshScreen(-1);
    ui->keyboardWidget->hwrPanel()->nudgeWith(this, m_nudge ? 1 : -1);
    qDebug() << (m_nudge ? "Move 1 " : "Move -1 ");
}

bool VelaSearch::checkFileName(const QString &name)
{
    // The nine characters a file name cannot hold, and control characters
    // (NUL above all), which no file system takes either.
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    if (name.contains(forbidden)) {
        VelaInfoDialog dialog(this);
        dialog.showWarning(tr("The filename cannot contain: \n \\ / : * ? \" < > | "));
        return false;
    }
    if (name.startsWith(QLatin1Char('.'))) {
        VelaInfoDialog dialog(this);
        dialog.showWarning(tr("The \".\" cannot in first of filename !"));
        return false;
    }
    if (name.isEmpty()) {
        VelaInfoDialog dialog(parentWidget());
        dialog.showNoWordToRename();
        return false;
    }
    return true;
}

void VelaSearch::handleOk()
{
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    ui->keyboardWidget->hwrPanel()->clearCanvas();
    QString text = ui->text->toPlainText();
    if (m_inputMode == FileName) {
        // Blanks around a name are never meant: check and hand on the name
        // without them.
        text = text.trimmed();
        if (!checkFileName(text))
            return;
    } else if (m_inputMode != PlainText && text.isEmpty()) {
        VelaInfoDialog dialog(parentWidget());
        dialog.showNoKeyword();
        return;
    }
    ui->text->setBookTextString(QString());
    accept();
    emit okPressed(text);
}

void VelaSearch::handleCancel()
{
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    ui->keyboardWidget->hwrPanel()->clearCanvas();
    ui->text->setBookTextString(QString());
    reject();
    emit cancelPressed();
}

void VelaSearch::handleCloseHWRPanel()
{
    reject();
}

void VelaSearch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back || event->key() == Qt::Key_Search) {
        reject();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
