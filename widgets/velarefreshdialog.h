#ifndef VELAREFRESHDIALOG_H
#define VELAREFRESHDIALOG_H

#include <QDialog>

namespace Ui {
class VelaRefreshDialog;
}

// The busy pop-up: the loading picture and a text. It emits start() 500 ms
// after it was made, so that work connected to it begins once the pop-up
// is on the screen. Its owner closes and deletes it when the work is done.
class VelaRefreshDialog : public QDialog
{
    Q_OBJECT

public:
    // text is already translated by the caller.
    explicit VelaRefreshDialog(const QString &text, QWidget *parent = nullptr);
    ~VelaRefreshDialog() override;

    // Runs the dialog modally (see velaRunModal).
    int exec();

    QString text() const;
    // The delay before start(), in milliseconds.
    static int startDelay() { return 500; }

signals:
    void start();

public slots:
    void emitEvent();
    void closeDialog();

private:
    Ui::VelaRefreshDialog *ui;
};

#endif
