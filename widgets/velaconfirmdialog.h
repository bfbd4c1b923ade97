#ifndef VELACONFIRMDIALOG_H
#define VELACONFIRMDIALOG_H

#include <QDialog>

namespace Ui {
class confirmDlg;
}

// The yes/no question: run it modally, then read isOk(). It answers no by
// itself when the screen saver starts and, while the browser exists, when
// the device goes to sleep.
class VelaConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VelaConfirmDialog(QWidget *parent = nullptr);
    ~VelaConfirmDialog() override;

    // Runs the dialog modally (see velaRunModal).
    int exec();

    void setText(const QString &text);
    QString text() const;
    bool isOk() const { return confirmed; }
    void showOkOnly();
    void showCancelOnly();
    // A notice of success: no warning sign beside the text.
    void hideIcon();
    // A memory-card insertion or removal then answers no.
    void cancelOnMmcChanged();

public slots:
    virtual void handleSleptLeave(bool state);
    virtual void handleEnterScreenSaver();
    void goOk();
    void goCancel();

private:
    Ui::confirmDlg *ui;
    bool confirmed = false;
};

#endif
