/*
 * Takes one text from the user and hands it over through okPressed. The constructor builds the
 * widgets and then a VelaTextEntry on top of them; most slots only forward to that entry, and its
 * signals go out again as the dialog's own. modeSwitched() divides the dialog's maximum height
 * between the keyboard and the text area, so that maximum must be set before a mode is. OK and
 * Cancel both empty the field, close the dialog and only then emit.
 */
#include "widgets/velainputdialog.h"
#include "ui_velainputdialog.h"

#include "device/vela.h"
#include "drivers/velascreen.h"
#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velahwrpanel.h"
#include "input/velainputmodes.h"
#include "input/velatextentry.h"
#include "widgets/velamodal.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>

VelaInputDialog::VelaInputDialog(QWidget *parent, Qt::WindowFlags, const QString &text)
    : VelaDialog(parent, Qt::AlignBottom, Qt::SplashScreen)
    , ui(new Ui::inputMethodDlg)
{
    m_initial = QString(QLatin1String(""));
    m_result = QString();
    m_fixedHeight = 0;
    mEngKeyPad = false;
    ui->setupUi(this);

    connect(ui->okButton, &QPushButton::clicked, this, &VelaInputDialog::handleOk);
    connect(ui->cancelButton, &QPushButton::clicked, this, &VelaInputDialog::handleCancel);

    // Needs the widgets made by setupUi, and must exist before modeSwitched(0) below, which uses
    // it at once.
    m_entry = new VelaTextEntry(this, ui->keyboardWidget, ui->text, ui->wordsContainer, ui->leftArrow,
                                ui->rightArrow);
    connect(m_entry, &VelaTextEntry::modeChanged, this, &VelaInputDialog::modeSwitched);
    connect(m_entry, &VelaTextEntry::candidates, this, &VelaInputDialog::xT9Predict);
    connect(m_entry, &VelaTextEntry::symbol, this, &VelaInputDialog::sendSymbol);
    connect(m_entry, &VelaTextEntry::followingPhrases, this, &VelaInputDialog::sendPredict);
    connect(m_entry, &VelaTextEntry::deleteOnEmpty, this, &VelaInputDialog::sendDelEvent);

    modeSwitched(0);
    ui->text->setFocus(Qt::OtherFocusReason);
    if (!text.isEmpty())
        ui->text->setBookTextString(text);
    // Kept for handleCancel, which reports this text in place of the edited one.
    m_initial = text;
    ui->hint->hide();
    adjustPosition();
}

VelaInputDialog::~VelaInputDialog()
{
    // Hiding the children while the dialog goes hides the keyboard, which
    // reports a mode switch: nothing of this dialog may hear it any more.
    m_entry->detach();
    delete ui;
}

int VelaInputDialog::exec()
{
    return velaRunModal(this);
}

void VelaInputDialog::setHint(const QString &prompt)
{
    VelaTextEdit *edit = ui->text;
    // The edit gives up the hint's width and moves right by as much, so its right edge stays: at x
    // 10 and 400 wide, a hint of 100 makes it x 110 and 300 wide. Each further call would take the
    // width off again.
    const int w = edit->width() - ui->hint->width();
    edit->setMinimumWidth(w);
    edit->setMaximumWidth(w);
    edit->resize(w, edit->height());
    edit->move(edit->x() + ui->hint->width(), edit->y());

    ui->hint->setText(prompt);
    ui->hint->show();
    // The text row stands inside the frame's border, three pixels clear of
    // its lines (the border picture spreads its side lines beyond the
    // border, its top line a pixel on a frame this low), and the keyboard
    // keeps every key whole.
    const QMargins frame = VelaTextEntry::frameInsets();
    const int inset = frame.top() + 4;
    const int right = 600 - VelaTextEntry::contentMargins().right();
    // How far Cancel reaches past the right limit, or 0 if it fits. QRect's right() is the last
    // pixel inside, hence the 1: with a limit of 590 and right() at 594, both buttons move 5 to
    // the left.
    const int shift = qMax(0, ui->cancelButton->geometry().right() + 1 - right);
    for (QWidget *w : {static_cast<QWidget *>(ui->okButton), static_cast<QWidget *>(ui->cancelButton)})
        w->move(w->x() - shift, inset);
    for (QWidget *w : {static_cast<QWidget *>(ui->hint), static_cast<QWidget *>(edit)})
        w->move(qMax(w->x(), frame.left() + 4), inset);
    qDebug() << "nSpace=" << ui->okButton->height() / 2;
    const int h = m_entry->keyboardHeight(VelaInput::English) + ui->okButton->height() + 2 * inset;
    qDebug() << "nHeight=" << h;
    // Set before modeSwitched(0), which reads it: the text area then gets exactly the button
    // height plus both insets.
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
    // After setHint the height worked out there is the answer; otherwise it is the dialog's
    // maximum.
    if (mEngKeyPad && m_fixedHeight > 0) {
        qDebug() << "Use mEngKeyPad";
        return m_fixedHeight;
    }
    return maximumHeight();
}

int VelaInputDialog::keyboardMode() const
{
    return m_entry->mode();
}

InputMethodEngine *VelaInputDialog::currentEngine() const
{
    return m_entry->currentEngine();
}

void VelaInputDialog::handleKey(int key, const QString &label)
{
    m_entry->handleKey(key, label);
}

void VelaInputDialog::modeSwitched(int mode)
{
    // A mode reported by the entry is already set there, and sending it back could go round in
    // circles. A direct call from the constructor or setHint has no such sender, so the entry is
    // told.
    if (sender() != m_entry)
        m_entry->setMode(mode);
    if (VelaInput::isHandwriting(mode))
        return;   // the handwriting panel stands over the keyboard: no heights change
    // Minimum and maximum are set alike to pin the split: with a maximum of 300 and a keyboard of
    // 200, the text area is fixed at 100.
    const int h = maximumHeight();
    const int k = m_entry->keyboardHeight(mode);
    ui->textInputWidget->setMinimumHeight(h - k);
    ui->textInputWidget->setMaximumHeight(h - k);
    ui->keyboardWidget->setFixedHeight(k);
    emit updateHeight(h);
}

void VelaInputDialog::resetEngine()
{
    m_entry->resetEngine();
}

void VelaInputDialog::getPredict(const QString &word)
{
    m_entry->getPredict(word);
}

void VelaInputDialog::handleHWRWord(const QVector<QString> &vWords)
{
    m_entry->handleHWRWord(vWords);
}

void VelaInputDialog::handleTextEditPress()
{
    m_entry->handleTextEditPress();
}

void VelaInputDialog::handleCloseHWRPanel()
{
    // Only rejects: unlike handleCancel, it emits no okPressed and leaves the field as it is.
    reject();
}

void VelaInputDialog::UpdateSelf()
{
    m_entry->updateSelf();
}

void VelaInputDialog::handleOk()
{
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    ui->keyboardWidget->hwrPanel()->clearCanvas();
    // Read before the next line empties the field.
    m_result = ui->text->toPlainText();
    ui->text->setBookTextString(QString());
    accept();
    // Sent after accept(), so a receiver finds the dialog finished and text() already filled.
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
    // Goes straight to QWidget, so the dialog base's own key handling does not run.
    QWidget::keyPressEvent(event);
}
