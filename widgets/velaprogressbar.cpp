/*
 * Paints a bar whose fill is the value's share of the range. Only setValue repaints; new limits
 * are merely stored until the next painting.
 */
#include "widgets/velaprogressbar.h"

#include <QPainter>

VelaProgressBar::VelaProgressBar(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
{
}

void VelaProgressBar::setValue(int value)
{
    m_value = value;
    // repaint() paints at once, so progress shows even while the caller keeps the event loop
    // waiting.
    repaint();
}

qreal VelaProgressBar::fillWidth() const
{
    const int range = m_maximum - m_minimum;
    // An empty or reversed range has no scale: no fill.
    if (m_value < 0 || range <= 0)
        return 0;
    // Outline and gap take two borders on either side: at width 100, range 0 to 50 and value 25,
    // the fill is 92 * 25 / 50 = 46.
    return qreal(width() - 4 * m_border) * m_value / range;
}

void VelaProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int w = width(), h = height(), b = m_border;
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    // Painted from the outside in, each shape covering the middle of the one before.
    p.drawRoundedRect(QRectF(0, 0, w, h), 1, 1);
    p.setPen(Qt::white);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(b, b, w - 2 * b, h - 2 * b), 1, 1);
    const qreal fill = fillWidth();
    if (fill > 0) {
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(2 * b, 2 * b, fill, h - 4 * b), 1, 1);
    }
}
