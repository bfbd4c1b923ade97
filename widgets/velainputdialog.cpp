#include "widgets/velainputdialog.h"
#include "ui_velainputdialog.h"

#include "device/vela.h"
#include "drivers/velascreen.h"
#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velahwrpanel.h"
#include "input/xt9/xt9pinyinengine.h"
#include "widgets/velamodal.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>

VelaInputDialog::VelaInputDialog(QWidget *parent, Qt::WindowFlags, const QString &text)
    : VelaDialog(parent, Qt::AlignBottom, Qt::SplashScreen)
    , ui(new Ui::inputMethodDlg)
{
    m_initial = QString(QLatin1String(""));
    m_lastChar = QString(QLatin1String(""));
    m_result = QString();
    m_fixedHeight = 0;
    mEngKeyPad = false;
    ui->setupUi(this);

    VelaKeyboard *kb = ui->keyboardWidget;
    VelaTextEdit *edit = ui->text;
    VelaWordsDisplayer *words = ui->wordsContainer;

    connect(kb, &VelaKeyboard::keyPressed, this, &VelaInputDialog::handleKey);
    connect(ui->okButton, &QPushButton::clicked, this, &VelaInputDialog::handleOk);
    connect(ui->cancelButton, &QPushButton::clicked, this, &VelaInputDialog::handleCancel);

    // The keyboard made above has started the engines' shared state.
    m_engine = new XT9PinyinEngine;
    m_current = nullptr;

    ui->leftArrow->imagePath = QStringLiteral(":/key/left_arrow");
    ui->rightArrow->imagePath = QStringLiteral(":/key/right_arrow");
    // In this order: a chosen word replaces the composition, then the engine
    // is reset, then the follow-on phrases are asked for.
    connect(kb, &VelaKeyboard::modeSwitched, edit, &VelaTextEdit::setMode);
    connect(kb, &VelaKeyboard::modeSwitched, this, &VelaInputDialog::modeSwitched);
    connect(kb, &VelaKeyboard::modeSwitched, edit, &VelaTextEdit::makeCursorVisible);
    connect(kb, &VelaKeyboard::modeSwitched, words, &VelaWordsDisplayer::clearWords);
    connect(words, &VelaWordsDisplayer::wordSelected, edit, &VelaTextEdit::changeReplaceText);
    connect(words, &VelaWordsDisplayer::wordSelected, this, &VelaInputDialog::resetEngine);
    connect(words, &VelaWordsDisplayer::wordSelected, this, &VelaInputDialog::getPredict);
    connect(ui->rightArrow, &VelaFlatBtn::mousePress, words, &VelaWordsDisplayer::nextPage);
    connect(ui->leftArrow, &VelaFlatBtn::mousePress, words, &VelaWordsDisplayer::previousPage);
    connect(this, &VelaInputDialog::xT9Predict, words, &VelaWordsDisplayer::setWords);
    connect(this, &VelaInputDialog::sendSymbol, edit, &VelaTextEdit::changeReplaceText);
    connect(kb, &VelaKeyboard::HWRPredict, words, &VelaWordsDisplayer::setWords);
    connect(kb, &VelaKeyboard::HWRPredict, this, &VelaInputDialog::handleHWRWord);
    connect(this, &VelaInputDialog::sendPredict, words, &VelaWordsDisplayer::setWords);
    connect(kb->hwrPanel(), &VelaHWRPanel::backKeyPressed, this, &VelaInputDialog::handleCloseHWRPanel);
    connect(kb, &VelaKeyboard::sendHWRRefresh, this, &VelaInputDialog::UpdateSelf);
    connect(edit, &VelaTextEdit::pressed, this, &VelaInputDialog::handleTextEditPress);
    connect(edit, &VelaTextEdit::pressed, words, &VelaWordsDisplayer::clearWords);

    modeSwitched(0);
    edit->setFocus(Qt::OtherFocusReason);
    if (!text.isEmpty())
        edit->setBookTextString(text);
    m_initial = text;
    m_repaintToggle = false;
    ui->hint->hide();
    adjustPosition();
}

VelaInputDialog::~VelaInputDialog()
{
    // Hiding the children while the dialog goes hides the keyboard, which
    // reports a mode switch: nothing of this dialog may hear it any more.
    disconnect(ui->keyboardWidget, nullptr, this, nullptr);
    delete m_engine;
    delete ui;
}

int VelaInputDialog::exec()
{
    return velaRunModal(this);
}

void VelaInputDialog::setHint(const QString &prompt)
{
    VelaTextEdit *edit = ui->text;
    const int w = edit->width() - ui->hint->width();
    edit->setMinimumWidth(w);
    edit->setMaximumWidth(w);
    edit->resize(w, edit->height());
    edit->move(edit->x() + ui->hint->width(), edit->y());

    ui->hint->setText(prompt);
    ui->hint->show();
    qDebug() << "nSpace=" << ui->okButton->height() / 2;
    const int h = ui->keyboardWidget->height() + ui->okButton->height();
    qDebug() << "nHeight=" << h;
    setMaximumHeight(h);

    ui->keyboardWidget->hideModeBtn(true);
    ui->keyboardWidget->hideEnterBtn(true);
    modeSwitched(0);
    mEngKeyPad = true;
    m_fixedHeight = h;
    adjustPosition();
}

int VelaInputDialog::panelHeight()
{
    if (mEngKeyPad && m_fixedHeight > 0) {
        qDebug() << "Use mEngKeyPad";
        return m_fixedHeight;
    }
    return maximumHeight();
}

bool VelaInputDialog::isInputSymbol(const QString &label) const
{
    if (label.isEmpty() || label.size() > 1)
        return true;
    const ushort c = label.at(0).unicode();
    switch (m_mode) {
    case 1:
        return c >= 'a' && c <= 'z';
    case 2:
        return c == 0x4E00 || c == 0x4E28 || c == 0x4E36 || c == 0x4E3F || c == 0x4E5B || c == 0xFF1F;
    case 3:
        if (c >= 0x3105 && c <= 0x3129)
            return true;
        if (c == ' ')
            return !m_lastChar.isEmpty();
        return c == 0x02CA || c == 0x02C7 || c == 0x02CB || c == 0x02D9;
    default:
        return false;
    }
}

void VelaInputDialog::typeKey(int key, const QString &label)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Shift)
        ui->wordsContainer->clearWords();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, label, false, 1);
    if (key == Qt::Key_Backspace && ui->text->toPlainText().isEmpty())
        emit sendDelEvent();
    QCoreApplication::sendEvent(ui->text, &event);
}

void VelaInputDialog::emitCandidates()
{
    QVector<QString> words;
    m_current->candidates(words);
    emit xT9Predict(words);
}

void VelaInputDialog::handleKey(int key, const QString &label)
{
    const QString &composing = ui->text->mReplaceText;
    m_lastChar = composing.isEmpty() ? QString(QLatin1String("")) : composing.right(1);

    if (m_mode == 0 || m_mode == -1 || !m_current) {
        typeKey(key, label);
        return;
    }
    if (key == Qt::Key_Backspace) {
        typeKey(key, label);
        if (m_current->deleteKey(m_lastChar) != 0)
            emitCandidates();
        return;
    }
    if (isInputSymbol(label)) {
        if (m_current->addKey(label) != 0)
            return;   // refused: the key is dropped
        typeKey(key, label);
        emitCandidates();
        return;
    }
    typeKey(key, label);
    m_current->reset();
    emit xT9Predict(QVector<QString>());
    emit sendSymbol(label);
}

void VelaInputDialog::modeSwitched(int mode)
{
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    m_mode = mode;
    const int h = maximumHeight();
    const int k = ui->keyboardWidget->sizeHint().height();
    switch (mode) {
    case 1:
    case 2:
    case 3:
        ui->wordsContainer->show();
        ui->leftArrow->show();
        ui->rightArrow->show();
        ui->textInputWidget->setMinimumHeight(h - k);
        ui->textInputWidget->setMaximumHeight(h - k);
        ui->keyboardWidget->setFixedHeight(k);
        m_current = m_engine;
        m_engine->setLanguage(mode == 3 ? 224 : 225);
        m_engine->setMode(mode == 1 ? 1 : (mode == 2 ? 2 : 0));
        emit updateHeight(h);
        break;
    case 5:
    case 6:
        ui->wordsContainer->show();
        ui->leftArrow->show();
        ui->rightArrow->show();
        ui->keyboardWidget->hwrPanel()->setLanguage(mode == 5 ? 1 : 2);
        break;
    default:
        ui->wordsContainer->hide();
        ui->leftArrow->hide();
        ui->rightArrow->hide();
        ui->textInputWidget->setMinimumHeight(h - k);
        ui->textInputWidget->setMaximumHeight(h - k);
        ui->keyboardWidget->setFixedHeight(k);
        m_current = nullptr;
        emit updateHeight(h);
        break;
    }
}

void VelaInputDialog::resetEngine()
{
    m_wordChosen = true;
    if (m_mode != 5 && m_mode != 6 && m_current)
        m_current->reset();
}

void VelaInputDialog::getPredict(const QString &word)
{
    resetEngine();
    QVector<QString> phrases;
    if (ui->keyboardWidget->hwrPanel()->engine()->lookupPhrases(word, phrases) != 0)
        ui->wordsContainer->clearWords();
    else
        emit sendPredict(phrases);
}

void VelaInputDialog::handleHWRWord(const QVector<QString> &vWords)
{
    if (m_wordChosen)
        m_wordChosen = false;
    else
        ui->text->clearHWRReplaceText();
    if (vWords.isEmpty())
        return;
    QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, vWords.first(), false, 1);
    QCoreApplication::sendEvent(ui->text, &event);
}

void VelaInputDialog::handleTextEditPress()
{
    qDebug() << "VelaInputDialog::handleTextEditPress";
    if (m_mode == 5 || m_mode == 6)
        return;
    qDebug() << "prepare reset engine";
    if (m_current) {
        qDebug() << "reset engine";
        m_current->reset();
    }
}

void VelaInputDialog::handleCloseHWRPanel()
{
    reject();
}

void VelaInputDialog::UpdateSelf()
{
    qDebug() << "UpdateTest";
    m_repaintToggle = !m_repaintToggle;
    VelaScreen_Refresh(-1);
    ui->keyboardWidget->hwrPanel()->nudgeWith(this, m_repaintToggle ? 1 : -1);
    qDebug() << (m_repaintToggle ? "Move 1 " : "Move -1 ");
}

void VelaInputDialog::handleOk()
{
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    ui->keyboardWidget->hwrPanel()->clearCanvas();
    m_result = ui->text->toPlainText();
    ui->text->setBookTextString(QString());
    accept();
    emit okPressed(m_result);
}

void VelaInputDialog::handleCancel()
{
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    ui->keyboardWidget->hwrPanel()->clearCanvas();
    ui->text->setBookTextString(QString());
    m_result = QString();
    reject();
    emit okPressed(m_initial);
}

void VelaInputDialog::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
