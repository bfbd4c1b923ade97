#ifndef QSETTINGKEYBOARD_H
#define QSETTINGKEYBOARD_H

#include <QRect>
#include <QWidget>

class QLineEdit;
class VelaKeyboard;
class VelaNumKeypad;

namespace Ui {
class QSettingKeyBoard;
}

// The pop-up line entry of the Wi-Fi pages and the web browser: a label,
// an entry field, OK and Cancel, the numeric keypad and (mode 1) the full
// keyboard. The page that opens it places, shows and closes it.
class QSettingKeyBoard : public QWidget
{
    Q_OBJECT

public:
    explicit QSettingKeyBoard(QWidget *parent = nullptr);
    ~QSettingKeyBoard() override;

    // 0 numeric keypad only, 1 with the full keyboard, 2 numeric keypad
    // with password echo on edit (a password: 2, then 1).
    void setMode(int mode);
    void setText(const QString &text);
    QString text() const;
    // The label before the entry; a short one leaves the entry wider.
    void setLabel(const QString &text);

    // Sizes the entry to at most its parent's width and the height its
    // shown keypads need, and puts it at the parent's bottom, centred.
    void placeAtBottom();

    QLineEdit *entry() const;
    VelaKeyboard *keyboard() const;
    VelaNumKeypad *numberKeypad() const;

signals:
    void clickOk();
    void clickCancel();

public slots:
    void handleKey(int key, QString label);
    void handleNumKey(int key, QString label);

private:
    void deliver(int key, const QString &label);

    Ui::QSettingKeyBoard *ui;
    // The label's and the entry's boxes as the form places them.
    QRect m_labelBox;
    QRect m_inputBox;
};

#endif
