/*
 * Passes text, limits and value on to the widgets of its form. Set the limits before the value,
 * because setting the value is what repaints the bar.
 */
#include "widgets/velaprogressdialog.h"
#include "ui_velaprogressdialog.h"

VelaProgressDialog::VelaProgressDialog(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaProgressDialog)
{
    ui->setupUi(this);
}

VelaProgressDialog::~VelaProgressDialog()
{
    // Frees only the form's struct of pointers; the widgets are children of the dialog.
    delete ui;
}

// The bar stays the dialog's and goes with it.
VelaProgressBar *VelaProgressDialog::bar() const
{
    return ui->bar;
}

void VelaProgressDialog::setValue(int value)
{
    ui->bar->setValue(value);
}

void VelaProgressDialog::setText(const QString &text)
{
    ui->text->setText(text);
}

void VelaProgressDialog::setMinimum(int minimum)
{
    ui->bar->setMinimum(minimum);
}

void VelaProgressDialog::setMaximum(int maximum)
{
    ui->bar->setMaximum(maximum);
}
