#include "widgets/velasearch.h"
#include "ui_velasearch.h"

#include "widgets/velamodal.h"

#include "device/vela.h"
#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velahwrpanel.h"
#include "input/velainputmodes.h"
#include "input/velatextentry.h"
#include "widgets/velainfodialog.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QRegularExpression>

namespace {
// How far the contents stand from the frame's outer edge.
const int FrameInset = 12;
}

VelaSearch::VelaSearch(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaSearch)
{
    ui->setupUi(this);
    // The frame's picture is stretched to the frame, its lines to 8 to 10
    // pixels: the title, the buttons and the field stand below its top line
    // and clear of its side lines, with white between.
    for (QWidget *w : {static_cast<QWidget *>(ui->title), static_cast<QWidget *>(ui->okButton),
                       static_cast<QWidget *>(ui->cancelButton), static_cast<QWidget *>(ui->text),
                       static_cast<QWidget *>(ui->leftArrow), static_cast<QWidget *>(ui->rightArrow),
                       static_cast<QWidget *>(ui->wordsContainer)})
        w->move(w->x(), w->y() + FrameInset);
    placeInFrame();
    connect(ui->okButton, &QPushButton::clicked, this, &VelaSearch::handleOk);
    connect(ui->cancelButton, &QPushButton::clicked, this, &VelaSearch::handleCancel);

    m_entry = new VelaTextEntry(this, ui->keyboardWidget, ui->text, ui->wordsContainer, ui->leftArrow,
                                ui->rightArrow,
                                VelaTextEntry::PlainKeysInHandwriting | VelaTextEntry::OneShotBeforeRefresh);
    connect(m_entry, &VelaTextEntry::modeChanged, this, &VelaSearch::modeSwitched);
    connect(m_entry, &VelaTextEntry::candidates, this, &VelaSearch::xT9Predict);
    connect(m_entry, &VelaTextEntry::symbol, this, &VelaSearch::sendSymbol);
    connect(m_entry, &VelaTextEntry::followingPhrases, this, &VelaSearch::sendPredict);

    modeSwitched(0);
    ui->text->setFocus();
    m_inputMode = Keyword;
}

VelaSearch::~VelaSearch()
{
    // Hiding the children while the dialog goes hides the keyboard, which
    // reports a mode switch: nothing of this dialog may hear it any more.
    m_entry->detach();
    delete ui;
}

void VelaSearch::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeInFrame();
}

void VelaSearch::placeInFrame()
{
    // As the form has them at 600 pixels: Cancel 21 pixels from the right
    // edge with OK beside it, the field and the candidate row between the
    // frame's side lines.
    const int w = width();
    // The side lines are 8 pixels of the picture's 600, stretched with it.
    const int side = qMax(FrameInset, (8 * w + 599) / 600 + 6);
    ui->cancelButton->move(w - 21 - ui->cancelButton->width(), ui->cancelButton->y());
    ui->okButton->move(ui->cancelButton->x() - ui->okButton->width(), ui->okButton->y());
    ui->text->setGeometry(side, ui->text->y(), w - 2 * side, ui->text->height());
    ui->rightArrow->move(w - side - ui->rightArrow->width(), ui->rightArrow->y());
    ui->wordsContainer->resize(ui->rightArrow->x() - ui->wordsContainer->x(), ui->wordsContainer->height());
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

int VelaSearch::keyboardMode() const
{
    return m_entry->mode();
}

InputMethodEngine *VelaSearch::activeEngine() const
{
    return m_entry->currentEngine();
}

void VelaSearch::applyHeights()
{
    // The keyboard keeps its keys clear of the band along its edges that
    // it leaves unpainted.
    const int mode = m_entry->mode();
    const int k = ui->keyboardWidget->wholeKeysHeight();
    int a = maximumHeight() - k;
    // How much taller the keyboard is than its keys: the room under the
    // handwriting panel, between the frame and the keys.
    int gap = 0;
    if (m_fitToContent) {
        // Below the lowest thing shown, the frame's border and room clear
        // of it.
        const QWidget *lowest = VelaInput::hasCandidateRow(mode) ? static_cast<QWidget *>(ui->wordsContainer) : ui->text;
        a = lowest->geometry().bottom() + 1 + VelaTextEntry::contentMargins().bottom();
        // The handwriting panel stands on the keyboard's bottom edge and
        // is taller than the keys: the frame, its lower line with it, stays
        // whole above the panel, and the keyboard grows under the panel
        // (beside it, when the screen is turned and the panel narrower).
        if (VelaInput::isHandwriting(mode))
            gap = qMax(0, m_entry->keyboardHeight(mode) - k);
    }
    const int bottom = geometry().bottom();
    ui->textInputWidget->setFixedHeight(a);
    ui->keyboardWidget->setFixedHeight(k + gap);
    // The dialog's least height follows now, not at the next pass of the
    // event loop: a smaller height is not held up by the one before.
    layout()->activate();
    if (m_fitToContent && height() != a + gap + k)
        resize(width(), a + gap + k);
    if (m_fitToContent && isVisible() && geometry().bottom() != bottom)
        move(x(), bottom + 1 - height());
}

void VelaSearch::riseOverPanel(int mode)
{
    // The handwriting panel stands on the keyboard's bottom edge and is
    // taller than the keyboard. A dialog of fixed height rises by as much
    // while the panel is up, so its frame and the candidate row stand whole
    // above the panel, and comes down again with the keys: each mode keeps
    // the place the owner gave the dialog.
    int rise = 0;
    if (!m_fitToContent && isVisible() && VelaInput::isHandwriting(mode))
        rise = qMax(0, m_entry->keyboardHeight(mode) - ui->keyboardWidget->height());
    if (rise == m_rise)
        return;
    move(x(), y() + m_rise - rise);
    m_rise = rise;
}

void VelaSearch::setText(const QString &text)
{
    ui->text->setBookTextString(text);
}

void VelaSearch::modeSwitched(int mode)
{
    if (sender() != m_entry)
        m_entry->setMode(mode);
    if (!VelaInput::isHandwriting(mode) || m_fitToContent)
        applyHeights();
    riseOverPanel(mode);
}

void VelaSearch::handleKey(int key, const QString &label)
{
    m_entry->handleKey(key, label);
}

void VelaSearch::resetEngine()
{
    m_entry->resetEngine();
}

void VelaSearch::getPredict(const QString &word)
{
    m_entry->getPredict(word);
}

void VelaSearch::handleHWRWord(const QVector<QString> &vWords)
{
    m_entry->handleHWRWord(vWords);
}

void VelaSearch::handleTextEditPress()
{
    m_entry->handleTextEditPress();
}

void VelaSearch::UpdateSelf()
{
    m_entry->updateSelf();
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
