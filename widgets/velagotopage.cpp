/*
 * Takes a page number from the keypad or real keys and accepts it only from 1 to the highest page.
 * Keypad presses become key events for the text field, whose validator turns bad text away, and OK
 * checks once more before it stores the number. Call setMaxPage before the run, or OK passes page
 * 1 alone.
 */
#include "widgets/velagotopage.h"
#include "ui_velagotopage.h"

#include "widgets/velamodal.h"

#include "device/vela.h"

#include <QKeyEvent>
#include <QApplication>

VelaPageValidator::VelaPageValidator(int bottom, int top, QObject *parent)
    : QIntValidator(bottom, top, parent)
{
}

QValidator::State VelaPageValidator::validate(QString &input, int &pos) const
{
    if (input.isEmpty())
        return Intermediate;
    for (const QChar c : input) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Invalid;
    }
    bool ok = false;
    // Parsed as 64 bits so that a number too big for int still compares with the top; one too big
    // even for that clears ok.
    const qlonglong value = input.toLongLong(&ok);
    if (!ok || value > top())
        return Invalid;
    // Too small may still grow: for 1 to 12, "0" is kept because "05" can follow.
    if (value < bottom())
        return Intermediate;
    return QIntValidator::validate(input, pos) == Acceptable ? Acceptable : Intermediate;
}

VelaGoToPage::VelaGoToPage(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaGoToPage)
{
    ui->setupUi(this);
    connect(ui->numberWidget, &VelaNumKeypad::keyPressed, this, &VelaGoToPage::handleKey);
    connect(ui->okButton, &QPushButton::clicked, this, &VelaGoToPage::handleOk);
    connect(ui->cancelButton, &QPushButton::clicked, this, &VelaGoToPage::handleCancel);
    connect(Vela::device(), &Vela::mmcChanged, this, &VelaGoToPage::handleCancel);
    ui->numberWidget->setDotVisible(false);
    ui->text->setFocus();
}

VelaGoToPage::~VelaGoToPage()
{
    delete ui;
}

int VelaGoToPage::exec()
{
    return velaRunModal(this);
}

void VelaGoToPage::setMaxPage(int max)
{
    m_maxPage = max;
    ui->text->setValidator(new VelaPageValidator(1, max, this));
}

QString VelaGoToPage::text() const
{
    return ui->text->text();
}

void VelaGoToPage::handleKey(int key, const QString &label)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, label, false, 1);
    QApplication::sendEvent(ui->text, &event);
}

void VelaGoToPage::handleOk()
{
    // An OK that fails leaves pageIndex() at -1, not at an earlier choice.
    m_page = 0;
    VelaPageValidator check(1, m_maxPage);
    QString t = ui->text->text();
    int pos = 0;
    // The field may hold unfinished text such as "" or "0", so OK insists on Acceptable and
    // otherwise keeps the dialog open.
    if (check.validate(t, pos) != QValidator::Acceptable)
        return;
    m_page = t.toInt();
    ui->text->clear();
    accept();
}

void VelaGoToPage::handleCancel()
{
    ui->text->clear();
    reject();
}

void VelaGoToPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        reject();
        event->accept();
        return;
    }
    // No Escape or Enter handling of its own.
    QWidget::keyPressEvent(event);
}
