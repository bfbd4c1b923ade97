/*
 * Lets the user pick a page mode from picture buttons in a dialog. The mode buttons go through
 * choose(), which moves the mark, stores the mode and emits pageMode() while the dialog stays
 * open. OK and Cancel only end the dialog; neither changes the stored mode, so after Cancel
 * chosenMode() still gives the last press.
 */
#include "reader/veladoclayout.h"
#include "ui_veladoclayout.h"

#include "widgets/velamodal.h"

#include <QKeyEvent>

VelaDocLayout::VelaDocLayout(int mode, QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaDocLayout)
    , m_mode(mode)
{
    ui->setupUi(this);
    connect(ui->hardMode, &QPushButton::clicked, this, &VelaDocLayout::handleHardPage);
    connect(ui->scrollMode, &QPushButton::clicked, this, &VelaDocLayout::handleScrollPage);
    connect(ui->reflowMode, &QPushButton::clicked, this, &VelaDocLayout::handleReflowPage);
    connect(ui->okButton, &QPushButton::clicked, this, &VelaDocLayout::handleOk);
    connect(ui->cancelButton, &QPushButton::clicked, this, &VelaDocLayout::handleCancel);
    markButton(m_mode, true);
    setFocus(Qt::OtherFocusReason);
}

VelaDocLayout::~VelaDocLayout()
{
    delete ui;
}

int VelaDocLayout::exec()
{
    return velaRunModal(this);
}

void VelaDocLayout::setSupportedModes(bool hard, bool scroll, bool reflow)
{
    // Buttons are only hidden here: a later call with true does not bring one back.
    if (!hard)
        ui->hardMode->setVisible(false);
    if (!scroll)
        ui->scrollMode->setVisible(false);
    if (!reflow)
        ui->reflowMode->setVisible(false);
}

void VelaDocLayout::markButton(int mode, bool chosen)
{
    const char *picture = nullptr;
    QPushButton *button = nullptr;
    switch (mode) {
    case 0:
        button = ui->hardMode;
        picture = chosen ? "hard-page-foc" : "hard-page";
        break;
    case 2:
        button = ui->scrollMode;
        picture = chosen ? "scroll-page-foc" : "scroll-page";
        break;
    case 4:
        button = ui->reflowMode;
        picture = chosen ? "reflow-page-foc" : "reflow-page";
        break;
    // Other modes have no button, so a dialog started with mode 1 marks none.
    default:
        return;
    }
    button->setStyleSheet(QStringLiteral("border-image: url(:/reader/%1);").arg(QLatin1String(picture)));
}

void VelaDocLayout::choose(int mode)
{
    // Unmarking comes first: on a press of the mode already in force, the other order would leave
    // no button marked.
    markButton(m_mode, false);
    markButton(mode, true);
    m_mode = mode;
    // Sent last, so that a slot asking chosenMode() gets the new mode.
    emit pageMode(mode);
}

void VelaDocLayout::handleHardPage()
{
    choose(0);
}

void VelaDocLayout::handleScrollPage()
{
    choose(2);
}

void VelaDocLayout::handleReflowPage()
{
    qDebug("handleReflowPage start");
    choose(4);
    qDebug("handleReflowPage end");
}

void VelaDocLayout::handleOk()
{
    accept();
}

void VelaDocLayout::handleCancel()
{
    reject();
}

void VelaDocLayout::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The upper strip keeps its height and the lower one gets the rest: a height of 300 with a top
    // of 80 leaves 220.
    const int top = ui->frame->height();
    ui->frame->setGeometry(0, 0, width(), top);
    ui->frame_2->setGeometry(0, top, width(), qMax(0, height() - top));
}

void VelaDocLayout::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        reject();
        event->accept();
        return;
    }
    // Goes past QDialog's handler, so the dialog's own Escape and Enter handling does not run.
    QWidget::keyPressEvent(event);
}
