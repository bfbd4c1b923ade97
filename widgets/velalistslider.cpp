/*
 * Draws the scroll position as two end pictures with a black bar between, from the row numbers
 * that setScrollBar stores before it asks for a repaint.
 */
#include "widgets/velalistslider.h"

#include <QPaintEvent>
#include <QPainter>

VelaListSlider::VelaListSlider(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
{
}

void VelaListSlider::setScrollBar(int top, int diff, int max)
{
    m_top = top;
    m_diff = diff;
    m_max = max;
    update();
}

void VelaListSlider::paintEvent(QPaintEvent *event)
{
    const QRect r = event->rect();
    const int h = r.bottom() - r.top() + 1;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPixmap upper(QStringLiteral(":/list/scroll-top"));
    const QPixmap lower(QStringLiteral(":/list/scroll-down"));
    // A list without rows has no scale: it is drawn as one that fits.
    if (m_max > m_diff && m_max > 0) {
        // Pixels per row, with 8 pixels kept out of the scale. For h 108, max 50, top 10 and diff
        // 20 it is 2: the bar starts at 24, is 40 high, and the lower picture sits at 60.
        const double s = double(h - 8) / m_max;
        p.drawPixmap(0, int(m_top * s), upper);
        p.fillRect(QRect(1, int(m_top * s + 4.0), 8, int(m_diff * s)), Qt::black);
        p.drawPixmap(0, int((m_top + m_diff) * s), lower);
    } else {
        p.drawPixmap(0, 0, upper);
        p.fillRect(QRect(QPoint(0, 4), QPoint(7, h - 5)), Qt::black);
        p.drawPixmap(0, h - 4, lower);
    }
}
