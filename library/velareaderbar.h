#ifndef VELAREADERBAR_H
#define VELAREADERBAR_H

#include <QWidget>

// How far a book has been read: a light rounded track over a grey shadow,
// filled from the left in proportion to the last page read.
class VelaReaderBar : public QWidget
{
    Q_OBJECT

public:
    explicit VelaReaderBar(QWidget *parent = nullptr);

    int current() const { return m_current; }
    int maximum() const { return m_maximum; }
    // Width of the fill in pixels; below 0 when nothing is filled.
    double fillWidth() const;

public slots:
    // current: 0-based last page read (-1: nothing read); max: page count.
    void setReadingBar(int currect, int max);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maximum = 1;
    int m_current = 0;
};

#endif
