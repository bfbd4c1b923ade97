/*
 * Declares a dialog that keeps no progress state itself: limits and value live in the form's bar.
 */
#ifndef VELAPROGRESSDIALOG_H
#define VELAPROGRESSDIALOG_H

#include <QDialog>

namespace Ui {
class VelaProgressDialog;
}
class VelaProgressBar;

// A progress pop-up: a bar and a text.
class VelaProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VelaProgressDialog(QWidget *parent = nullptr);
    ~VelaProgressDialog() override;

    void setText(const QString &text);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    // Callers need the bar's own header to use the result, as the class is only forward declared
    // here.
    VelaProgressBar *bar() const;

public slots:
    void setValue(int value);

private:
    Ui::VelaProgressDialog *ui;
};

#endif
