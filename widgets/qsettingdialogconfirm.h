#ifndef QSETTINGDIALOGCONFIRM_H
#define QSETTINGDIALOGCONFIRM_H

#include <QDialog>

class QEventLoop;

namespace Ui {
class QSettingDialogConfirm;
class QSettingDialogNoIcon;
}

// A modal question. Four yes/no variants with a warning icon, and the
// three-button power prompt. Callers read isConfirmed() and choice() after
// the run, never the run's result: a dialog that closes without a button
// (Back, a press beside the buttons, the time-out) answers no, choice 0.
class QSettingDialogConfirm : public QDialog
{
    Q_OBJECT

public:
    explicit QSettingDialogConfirm(QWidget *parent = nullptr);
    ~QSettingDialogConfirm() override;

    // One of these, once, right after construction.
    void initLinkPcDialog();
    void initFirmwareDialog();
    void initRestoreDialog();
    void initClearDataDialog();
    // The three-button power prompt: power off (2), sleep mode (1), cancel (0).
    void initPowerDialog();

    // msec later the dialog accepts itself once; the answer stays as it is.
    void setTimeout(int msec);
    bool isConfirmed() const { return m_confirmed; }
    int choice() const { return m_choice; }
    // The question of a yes/no variant (empty for the power prompt).
    QString question() const;

    // Tests answer prompts without a person: when set, exec() returns at
    // once as if the button of this choice had been pressed.
    static void setAutoChoice(int choice);
    static void clearAutoChoice();

    // Runs the dialog modally until it is closed, also when it was closed
    // while it was being shown (an answer that came before the run).
    int exec() override;

public slots:
    void goOk();
    void goCancel();
    void goOkTwo();
    void redraw(int state);
    void handleChargeChanged(bool state);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void initIconDialog(const QString &question);

    Ui::QSettingDialogConfirm *ui;
    Ui::QSettingDialogNoIcon *noIcon;
    bool m_confirmed = false;
    int m_choice = 0;
    bool m_hasQuestion = false;
    QEventLoop *m_loop = nullptr;
};

#endif
