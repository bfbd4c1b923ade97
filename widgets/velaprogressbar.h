#ifndef VELAPROGRESSBAR_H
#define VELAPROGRESSBAR_H

#include <QWidget>

// A painted progress bar: a black outline, a white gap and a black fill
// growing from the left.
class VelaProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit VelaProgressBar(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

    void setMaximum(int maximum) { m_maximum = maximum; }
    void setMinimum(int minimum) { m_minimum = minimum; }
    int maximum() const { return m_maximum; }
    int minimum() const { return m_minimum; }
    int value() const { return m_value; }
    // The width of the fill for the current value (0 when none is drawn).
    qreal fillWidth() const;

public slots:
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maximum = 1;
    int m_value = 0;
    int m_minimum = 0;
    int m_border = 2;
};

#endif
