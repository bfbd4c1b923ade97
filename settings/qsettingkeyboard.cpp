#include "settings/qsettingkeyboard.h"
// The keyboard's form header needs the handwriting panel complete.
#include "input/hwr/velahwrpanel.h"
#include "ui_qsettingkeyboard.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>

#include "device/vela.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// Room left and right of a label's text.
const int labelPadding = 10;

} // namespace

QSettingKeyBoard::QSettingKeyBoard(QWidget *parent)
    : QWidget(parent, Qt::WindowFlags())
    , ui(new Ui::QSettingKeyBoard)
{
    ui->setupUi(this);
    ui->keyBoard->hide();
    connect(ui->keyBoard, &VelaKeyboard::keyPressed, this, &QSettingKeyBoard::handleKey);
    connect(ui->numberKey, &VelaNumKeypad::keyPressed, this, &QSettingKeyBoard::handleNumKey);
    connect(ui->cancel, &QPushButton::clicked, this, &QSettingKeyBoard::clickCancel);
    connect(ui->ok, &QPushButton::clicked, this, &QSettingKeyBoard::clickOk);
    ui->keyBoard->hideModeBtn(true);
    Vela::refreshScreen(1);
}

QSettingKeyBoard::~QSettingKeyBoard()
{
    delete ui;
}

void QSettingKeyBoard::setMode(int mode)
{
    ui->input->setFocus(Qt::OtherFocusReason);
    switch (mode) {
    case 0:
        ui->keyBoard->hide();
        break;
    case 1:
        ui->keyBoard->show();
        break;
    case 2:
        ui->keyBoard->hide();
        ui->input->setEchoMode(QLineEdit::PasswordEchoOnEdit);
        break;
    default:
        break;
    }
}

void QSettingKeyBoard::placeAtBottom()
{
    QWidget *page = parentWidget();
    if (!page)
        return;
    if (QLayout *l = layout())
        l->activate();
    const int w = qMin(page->width(), qMax(width(), sizeHint().width()));
    const int h = qMin(page->height(), qMax(sizeHint().height(), minimumSizeHint().height()));
    resize(w, h);
    move((page->width() - w) / 2, page->height() - h);
}

void QSettingKeyBoard::setText(const QString &text)
{
    ui->input->setText(text);
}

QString QSettingKeyBoard::text() const
{
    return ui->input->text();
}

void QSettingKeyBoard::setLabel(const QString &text)
{
    // The label's box is as wide as the longest label needs; a shorter
    // label gives the room it does not use to the entry field, up to the
    // OK button (an address is long, "url:" short).
    QLabel *label = ui->name;
    QLineEdit *input = ui->input;
    if (m_labelBox.isNull()) {
        m_labelBox = label->geometry();
        m_inputBox = input->geometry();
    }
    label->setText(text);
    const int needed = label->fontMetrics().horizontalAdvance(text) + 2 * labelPadding;
    const int labelWidth = qBound(0, needed, m_labelBox.width());
    label->setGeometry(m_labelBox.x(), m_labelBox.y(), labelWidth, m_labelBox.height());
    const int gap = m_inputBox.x() - m_labelBox.right() - 1;
    const int left = m_labelBox.x() + labelWidth + gap;
    const int right = qMax(m_inputBox.right(), ui->ok->x() - gap - 1);
    input->setGeometry(left, m_inputBox.y(), right - left + 1, m_inputBox.height());
}

QLineEdit *QSettingKeyBoard::entry() const
{
    return ui->input;
}

VelaKeyboard *QSettingKeyBoard::keyboard() const
{
    return ui->keyBoard;
}

VelaNumKeypad *QSettingKeyBoard::numberKeypad() const
{
    return ui->numberKey;
}

void QSettingKeyBoard::deliver(int key, const QString &label)
{
    // Typed into the entry field at once, whichever widget has the focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, label, false, 1);
    press.setAccepted(false);
    QCoreApplication::sendEvent(ui->input, &press);
}

void QSettingKeyBoard::handleKey(int key, QString label)
{
    deliver(key, label);
}

void QSettingKeyBoard::handleNumKey(int key, QString label)
{
    deliver(key, label);
}
