#ifndef QSETTINGTIMEEDITLABEL_H
#define QSETTINGTIMEEDITLABEL_H

#include <QLabel>

// One digit of the date and time editor, drawn as a picture: plain or
// highlighted (the selected field), with the digit background behind a
// highlighted digit unless the label has a plain background. The value is
// the number the label stands for (the year's first label holds the whole
// year); the digit is what it draws.
class QSettingTimeEditLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QSettingTimeEditLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setValue(int value) { m_value = value; }
    int value() const { return m_value; }
    void setDigit(int digit);
    int digit() const { return m_digit; }
    void setHighlighted(bool on);
    bool isHighlighted() const { return m_highlighted; }
    void setClicked(bool on) { m_clicked = on; }
    bool isClicked() const { return m_clicked; }
    void setPlainBackground(bool on) { m_plainBackground = on; }

signals:
    void goClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_value = 0;
    int m_digit = 0;
    bool m_clicked = false;
    bool m_highlighted = false;
    bool m_plainBackground = false;
};

#endif
