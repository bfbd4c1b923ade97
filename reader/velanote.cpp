#include "reader/velanote.h"
#include "ui_velanote.h"

#include "device/vela.h"
#include "drivers/velascreen.h"
#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velahwrpanel.h"
#include "input/xt9/xt9pinyinengine.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/velamodal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QTextCursor>

namespace {
const char *const OkPicture = "border-image: url(:/reader/popup-ok);";
const char *const EditPicture = "border-image: url(:/reader/popup-edit);";
}

VelaNote::VelaNote(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaNote)
{
    mLastChar = QString();
    ui->setupUi(this);

    mEditable = true;
    ui->pushButton->setStyleSheet(QLatin1String(OkPicture));

    VelaKeyboard *kb = ui->keyboardWidget;
    VelaTextEdit *edit = ui->text;
    VelaWordsDisplayer *words = ui->wordsContainer;

    connect(kb, &VelaKeyboard::keyPressed, this, &VelaNote::handleKey);
    connect(ui->pushButton, &QPushButton::clicked, this, &VelaNote::handleButton);
    connect(ui->cancelButton, &QPushButton::clicked, this, &VelaNote::handleCancel);
    connect(ui->deleteButton, &QPushButton::clicked, this, &VelaNote::handleDelete);

    ui->leftArrow->imagePath = QStringLiteral(":/key/left_arrow");
    ui->rightArrow->imagePath = QStringLiteral(":/key/right_arrow");
    // In this order: a chosen word replaces the composition, then the engine
    // is reset, then the follow-on phrases are asked for.
    connect(kb, &VelaKeyboard::modeSwitched, edit, &VelaTextEdit::setMode);
    connect(kb, &VelaKeyboard::modeSwitched, this, &VelaNote::modeSwitched);
    connect(kb, &VelaKeyboard::modeSwitched, edit, &VelaTextEdit::makeCursorVisible);
    connect(kb, &VelaKeyboard::modeSwitched, words, &VelaWordsDisplayer::clearWords);
    connect(words, &VelaWordsDisplayer::wordSelected, edit, &VelaTextEdit::changeReplaceText);
    connect(words, &VelaWordsDisplayer::wordSelected, this, &VelaNote::resetEngine);
    connect(words, &VelaWordsDisplayer::wordSelected, this, &VelaNote::getPredict);
    connect(ui->rightArrow, &VelaFlatBtn::mousePress, words, &VelaWordsDisplayer::nextPage);
    connect(ui->leftArrow, &VelaFlatBtn::mousePress, words, &VelaWordsDisplayer::previousPage);
    connect(this, &VelaNote::xT9Predict, words, &VelaWordsDisplayer::setWords);
    connect(this, &VelaNote::sendSymbol, edit, &VelaTextEdit::changeReplaceText);
    connect(kb, &VelaKeyboard::HWRPredict, words, &VelaWordsDisplayer::setWords);
    connect(kb, &VelaKeyboard::HWRPredict, this, &VelaNote::handleHWRWord);
    connect(this, &VelaNote::sendPredict, words, &VelaWordsDisplayer::setWords);
    connect(kb, &VelaKeyboard::clearWords, words, &VelaWordsDisplayer::clearWords);
    connect(kb->hwrPanel(), &VelaHWRPanel::backKeyPressed, this, &VelaNote::handleCloseHWRPanel);
    connect(this, &VelaNote::textUpdate, this, &VelaNote::checkWord);
    connect(kb, &VelaKeyboard::sendHWRRefresh, this, &VelaNote::UpdateSelf);
    connect(edit, &VelaTextEdit::updateInfo, this, &VelaNote::checkWord);
    connect(edit, &VelaTextEdit::pressed, this, &VelaNote::handleTextEditPress);
    connect(edit, &VelaTextEdit::pressed, words, &VelaWordsDisplayer::clearWords);

    mCurEngine = nullptr;
    // The keyboard made above has started the engines' shared state.
    mEngine = new XT9PinyinEngine;

    ui->deleteButton->hide();
    modeSwitched(0);
    mRepaintToggle = false;
}

VelaNote::~VelaNote()
{
    // Hiding the children while the editor goes hides the keyboard, which
    // reports a mode switch: nothing of this editor may hear it any more.
    disconnect(ui->keyboardWidget, nullptr, this, nullptr);
    delete mEngine;
    mEngine = nullptr;
    delete ui;
}

int VelaNote::exec()
{
    return velaRunModal(this);
}

void VelaNote::settle()
{
    if (layout())
        layout()->activate();
}

QString VelaNote::text() const
{
    return ui->text->toPlainText();
}

void VelaNote::setTitle(const QString &title)
{
    ui->label->setText(title);
}

void VelaNote::setNote(int id, const QString &text)
{
    ui->label->setText(tr("Note ") + QString::number(id));
    // Plain text, so that a note is shown exactly as it was written; the
    // cursor goes to its end.
    ui->text->setBookTextString(text);
    QTextCursor cursor = ui->text->textCursor();
    cursor.setPosition(ui->text->toPlainText().size());
    ui->text->setTextCursor(cursor);
    ui->text->ensureCursorVisible();
    mEditMode = false;
    mEditable = false;
    ui->pushButton->setStyleSheet(QLatin1String(EditPicture));
    ui->deleteButton->show();
    mNoteId = id;
    settle();
    const int top = ui->frame->height();
    ui->keyboardWidget->hide();
    // The layout lets go of the keyboard's room first, so that the editor
    // shrinks to the top part now, before its owner places it.
    settle();
    setMaximumHeight(top);
    ui->text->setFocus(Qt::OtherFocusReason);
}

void VelaNote::setNewNote(int id)
{
    ui->label->setText(tr("Note ") + QString::number(id));
    mEditable = true;
    mEditMode = false;
    ui->pushButton->setStyleSheet(QLatin1String(OkPicture));
    mNoteId = id;
    settle();
    setMinimumHeight(ui->frame->height() + ui->keyboardWidget->height());
    ui->pushButton->hide();
    ui->text->setFocus(Qt::OtherFocusReason);
}

void VelaNote::handleButton()
{
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    ui->keyboardWidget->hwrPanel()->clearCanvas();
    const QString t = ui->text->toPlainText();
    if (mEditable) {
        if (t.isEmpty())
            return;
        accept();
        setResult(mEditMode ? Changed : Written);
        return;
    }
    qDebug() << "enter change to edit mode";
    switchToEditing();
    qDebug() << "exit change to edit mode";
}

void VelaNote::switchToEditing()
{
    mEditable = true;
    qDebug() << "set picture";
    ui->pushButton->setStyleSheet(QLatin1String(OkPicture));
    qDebug() << "hide button";
    ui->deleteButton->hide();
    qDebug() << "show keyboard";
    ui->keyboardWidget->show();
    qDebug() << "resize";
    setMaximumHeight(ui->keyboardWidget->height() + ui->frame->height());
    // The editor has grown by the keyboard before its owner places it again.
    settle();
    mEditMode = true;
    qDebug() << "emit signal";
    emit editPressed(mEditPressedValue);
}

void VelaNote::handleCancel()
{
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    ui->keyboardWidget->hwrPanel()->clearCanvas();
    reject();
}

void VelaNote::handleDelete()
{
    auto *question = new VelaConfirmDialog(parentWidget());
    question->setText(tr("Do you want to delete this note?"));
    question->exec();
    const bool yes = question->isOk();
    delete question;
    if (yes) {
        accept();
        setResult(Deleted);
    }
}

void VelaNote::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        reject();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VelaNote::checkWord()
{
    ui->pushButton->setVisible(!ui->text->toPlainText().isEmpty());
}

bool VelaNote::isInputSymbol(const QString &label) const
{
    if (label.isEmpty() || label.size() > 1)
        return true;
    const ushort c = label.at(0).unicode();
    switch (mMode) {
    case 1:
        return c >= 'a' && c <= 'z';
    case 2:
        return c == 0x4E00 || c == 0x4E28 || c == 0x4E36 || c == 0x4E3F || c == 0x4E5B || c == 0xFF1F;
    case 3:
        if (c >= 0x3105 && c <= 0x3129)
            return true;
        if (c == ' ')
            return !mLastChar.isEmpty();
        return c == 0x02CA || c == 0x02C7 || c == 0x02CB || c == 0x02D9;
    default:
        return false;
    }
}

void VelaNote::typeKey(int key, const QString &label)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Shift)
        ui->wordsContainer->clearWords();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, label, false, 1);
    QCoreApplication::sendEvent(ui->text, &event);
}

void VelaNote::emitCandidates()
{
    QVector<QString> words;
    mCurEngine->candidates(words);
    emit xT9Predict(words);
}

void VelaNote::handleKey(int key, const QString &label)
{
    const QString &composing = ui->text->mReplaceText;
    mLastChar = composing.isEmpty() ? QString() : composing.right(1);

    if (mMode == 5 || mMode == 6) {
        typeKey(key, label);
        ui->keyboardWidget->hwrPanel()->engine()->clearStrokes();
        emit xT9Predict(QVector<QString>());
        emit sendSymbol(label);
        emit textUpdate();
        return;
    }
    if (mMode == 0 || mMode == -1 || !mCurEngine) {
        typeKey(key, label);
        emit textUpdate();
        return;
    }
    if (key == Qt::Key_Backspace) {
        typeKey(key, label);
        if (mCurEngine->deleteKey(mLastChar) != 0) {
            emitCandidates();
            emit textUpdate();
        }
        return;
    }
    if (!isInputSymbol(label)) {
        typeKey(key, label);
        mCurEngine->reset();
        emit xT9Predict(QVector<QString>());
        emit sendSymbol(label);
        emit textUpdate();
        return;
    }
    if (mCurEngine->addKey(label) != 0)
        return;   // refused: the key is dropped
    typeKey(key, label);
    emitCandidates();
    emit textUpdate();
}

void VelaNote::modeSwitched(int mode)
{
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    mMode = mode;
    resetAllEngines();

    VelaKeyboard *kb = ui->keyboardWidget;
    const int h = maximumHeight();
    const int k = (mode == 5 || mode == 6) ? kb->hwrPanel()->maximumHeight() : kb->wholeKeysHeight();
    ui->frame->setMinimumHeight(h - k);
    ui->frame->setMaximumHeight(h - k);
    kb->setMinimumHeight(k);
    kb->setMaximumHeight(k);

    const auto showCandidates = [this](bool on) {
        ui->wordsContainer->setVisible(on);
        ui->leftArrow->setVisible(on);
        ui->rightArrow->setVisible(on);
    };
    switch (mode) {
    case 1:
    case 2:
    case 3:
        showCandidates(true);
        if (mode != 2)
            kb->show();
        mCurEngine = mEngine;
        if (mEngine) {
            mEngine->setLanguage(mode == 3 ? 224 : 225);
            mEngine->setMode(mode == 1 ? 1 : (mode == 2 ? 2 : 0));
        }
        break;
    case 5:
    case 6:
        showCandidates(true);
        kb->hwrPanel()->setLanguage(mode == 5 ? 1 : 2);
        break;
    default:
        showCandidates(false);
        mCurEngine = nullptr;
        break;
    }
}

void VelaNote::resetEngine()
{
    mWordChosen = true;
    if (mMode != 5 && mMode != 6 && mCurEngine)
        mCurEngine->reset();
}

void VelaNote::resetAllEngines()
{
    if (mEngine)
        mEngine->reset();
    if (mCurEngine)
        mCurEngine->reset();
}

void VelaNote::getPredict(const QString &word)
{
    resetEngine();
    QVector<QString> phrases;
    if (ui->keyboardWidget->hwrPanel()->engine()->lookupPhrases(word, phrases) != 0)
        ui->wordsContainer->clearWords();
    else
        emit sendPredict(phrases);
}

void VelaNote::handleHWRWord(const QVector<QString> &vWords)
{
    if (mWordChosen)
        mWordChosen = false;
    else
        ui->text->clearHWRReplaceText();
    if (!vWords.isEmpty()) {
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, vWords.first(), false, 1);
        QCoreApplication::sendEvent(ui->text, &event);
    }
    emit textUpdate();
}

void VelaNote::handleTextEditPress()
{
    qDebug() << "VelaNote::handleTextEditPress";
    if (mMode == 5 || mMode == 6)
        return;
    qDebug() << "prepare reset engine";
    if (mCurEngine) {
        qDebug() << "reset engine";
        mCurEngine->reset();
    }
}

void VelaNote::handleCloseHWRPanel()
{
    reject();
}

void VelaNote::UpdateSelf()
{
    qDebug() << "UpdateTest";
    mRepaintToggle = !mRepaintToggle;
    Vela::setScreenUpdateMode(0, true);
    VelaScreen_Refresh(-1);
    ui->keyboardWidget->hwrPanel()->nudgeWith(this, mRepaintToggle ? 1 : -1);
    qDebug() << (mRepaintToggle ? "Move 1 " : "Move -1 ");
}
