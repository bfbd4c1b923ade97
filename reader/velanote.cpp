/*
 * Edits one note in a dialog that has its own keyboard. setNewNote() starts ready for writing;
 * setNote() shows a stored note without the keyboard until handleButton() calls switchToEditing().
 * m_entry handles the input and reports back by signals, and modeSwitched() shares the height
 * between frame and keyboard. The outcome is left in the dialog's result: Written, Changed,
 * Deleted or a rejection.
 */
#include "reader/velanote.h"
#include "ui_velanote.h"

#include "device/vela.h"
#include "drivers/velascreen.h"
#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velahwrpanel.h"
#include "input/velainputmodes.h"
#include "input/velatextentry.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/velamodal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QTextCursor>

namespace {
// One button has two jobs, and its picture follows mEditable: finish the note, or start editing a
// stored one.
const char *const OkPicture = "border-image: url(:/reader/popup-ok);";
const char *const EditPicture = "border-image: url(:/reader/popup-edit);";
}

VelaNote::VelaNote(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaNote)
{
    ui->setupUi(this);
    // The title, OK and Cancel, the text and the candidate row stand inside
    // the frame's border, clear of its lines.
    ui->frame->layout()->setContentsMargins(VelaTextEntry::contentMargins());

    mEditable = true;
    ui->pushButton->setStyleSheet(QLatin1String(OkPicture));

    connect(ui->pushButton, &QPushButton::clicked, this, &VelaNote::handleButton);
    connect(ui->cancelButton, &QPushButton::clicked, this, &VelaNote::handleCancel);
    connect(ui->deleteButton, &QPushButton::clicked, this, &VelaNote::handleDelete);

    // Has to exist before the modeSwitched(0) below, which asks it for the keyboard height.
    m_entry = new VelaTextEntry(this, ui->keyboardWidget, ui->text, ui->wordsContainer, ui->leftArrow,
                                ui->rightArrow,
                                VelaTextEntry::PlainKeysInHandwriting | VelaTextEntry::OneShotBeforeRefresh);
    connect(m_entry, &VelaTextEntry::modeChanged, this, &VelaNote::modeSwitched);
    connect(m_entry, &VelaTextEntry::candidates, this, &VelaNote::xT9Predict);
    connect(m_entry, &VelaTextEntry::symbol, this, &VelaNote::sendSymbol);
    connect(m_entry, &VelaTextEntry::followingPhrases, this, &VelaNote::sendPredict);
    connect(m_entry, &VelaTextEntry::textChanged, this, &VelaNote::textUpdate);
    connect(this, &VelaNote::textUpdate, this, &VelaNote::checkWord);
    connect(ui->text, &VelaTextEdit::updateInfo, this, &VelaNote::checkWord);

    ui->deleteButton->hide();
    modeSwitched(0);
}

VelaNote::~VelaNote()
{
    // Hiding the children while the editor goes hides the keyboard, which
    // reports a mode switch: nothing of this editor may hear it any more.
    m_entry->detach();
    delete ui;
}

int VelaNote::exec()
{
    return velaRunModal(this);
}

void VelaNote::settle()
{
    // Changes of size or visibility otherwise wait for the event loop; activating the layout now
    // makes the heights read next the current ones.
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
    // Read while the keyboard still takes its part: in an editor 1000 high with a keyboard of 400
    // this is 600.
    const int top = ui->frame->height();
    ui->keyboardWidget->hide();
    // The layout lets go of the keyboard's room first, so that the editor
    // shrinks to the top part now, before its owner places it.
    settle();
    // Must follow hide(), which can report a mode switch: modeSwitched() takes maximumHeight() for
    // the full height, and with 600 already set the frame would get 600 - 400 = 200.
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
    // There is nothing to accept yet; checkWord() shows the button once there is text.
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
        // accept() sets the result to Accepted, so the more exact one has to be set after it.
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
    // Lifts the cap set by setNote(): 400 for the keyboard and 600 for the frame allow 1000 again,
    // the full height modeSwitched() counts with.
    setMaximumHeight(ui->keyboardWidget->height() + ui->frame->height());
    // The editor has grown by the keyboard before its owner places it again.
    settle();
    // From here on OK ends with Changed instead of Written.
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
    // Read before the dialog is deleted. Without a yes the editor stays open and its result is not
    // touched.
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
    // Hiding the button keeps an empty note from being finished; a single space already counts as
    // text.
    ui->pushButton->setVisible(!ui->text->toPlainText().isEmpty());
}

int VelaNote::keyboardMode() const
{
    return m_entry->mode();
}

InputMethodEngine *VelaNote::currentEngine() const
{
    return m_entry->currentEngine();
}

void VelaNote::handleKey(int key, const QString &label)
{
    m_entry->handleKey(key, label);
}

void VelaNote::modeSwitched(int mode)
{
    // m_entry already knows of a switch it reported itself; a call from elsewhere, such as the one
    // in the constructor, has to be passed on to it.
    if (sender() != m_entry)
        m_entry->setMode(mode);
    VelaKeyboard *kb = ui->keyboardWidget;
    // The maximum height stands for the whole editor: 1000 with a keyboard of 400 gives a frame of
    // 600, and a mode needing 500 leaves 500. Equal minimum and maximum fix both heights, so that
    // the two parts add up to the whole.
    const int h = maximumHeight();
    const int k = m_entry->keyboardHeight(mode);
    ui->frame->setMinimumHeight(h - k);
    ui->frame->setMaximumHeight(h - k);
    kb->setMinimumHeight(k);
    kb->setMaximumHeight(k);
    // These two modes bring a hidden keyboard back; the others leave its visibility alone here.
    if (mode == VelaInput::Pinyin || mode == VelaInput::Zhuyin)
        kb->show();
}

void VelaNote::resetEngine()
{
    m_entry->resetEngine();
}

void VelaNote::getPredict(const QString &word)
{
    m_entry->getPredict(word);
}

void VelaNote::handleHWRWord(const QVector<QString> &vWords)
{
    m_entry->handleHWRWord(vWords);
}

void VelaNote::handleTextEditPress()
{
    m_entry->handleTextEditPress();
}

void VelaNote::handleCloseHWRPanel()
{
    // Closing the handwriting panel gives up the whole editor, with the same result as the Back
    // key.
    reject();
}

void VelaNote::UpdateSelf()
{
    m_entry->updateSelf();
}
