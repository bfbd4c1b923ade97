#ifndef VELAPAGEINDICATOR_H
#define VELAPAGEINDICATOR_H

#include <QWidget>

// A row of page dots, at most ten; the filled ones show the position.
class VelaPageIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit VelaPageIndicator(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

    // Filled dots and all dots for the current values.
    int filledDots() const;
    int dotCount() const;

public slots:
    void setPage(int pos, int max);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_max = 1;
    int m_pos = 1;
};

#endif
