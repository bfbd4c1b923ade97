#ifndef QSETTINGDIALOGCONFIRM_H
#define QSETTINGDIALOGCONFIRM_H

#include <QDialog>

class QPushButton;

// A modal question dialog; also the three-button power prompt.
class QSettingDialogConfirm : public QDialog
{
    Q_OBJECT

public:
    explicit QSettingDialogConfirm(QWidget *parent = nullptr);

    // The three-button power prompt: power off (2), sleep mode (1), cancel (0).
    void initPowerDialog();
    // After msec the dialog is accepted once; the choice stays as it is.
    void setTimeout(int msec);
    int choice() const { return m_choice; }

    // Tests answer prompts without a person: when set, exec() returns at
    // once with this choice.
    static void setAutoChoice(int choice);
    static void clearAutoChoice();

    int exec() override;

private slots:
    void tilted(int rot);

private:
    void choose(int c);

    int m_choice = 0;
    QPushButton *m_powerOff = nullptr;
    QPushButton *m_sleep = nullptr;
    QPushButton *m_cancel = nullptr;
};

#endif
