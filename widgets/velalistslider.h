#ifndef VELALISTSLIDER_H
#define VELALISTSLIDER_H

#include <QWidget>

// A thin vertical scroll-position indicator beside a list.
class VelaListSlider : public QWidget
{
    Q_OBJECT

public:
    explicit VelaListSlider(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

public slots:
    // top: first row shown; diff: rows on one page; max: rows of the list.
    void setScrollBar(int top, int diff, int max);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_max = 1;
    int m_top = 1;
    int m_diff = 1;
};

#endif
