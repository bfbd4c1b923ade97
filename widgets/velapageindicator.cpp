/*
 * Draws one dot per page up to ten and scales the position onto ten dots beyond that; setPage
 * stores the values and schedules the repaint.
 */
#include "widgets/velapageindicator.h"

#include <QPainter>

VelaPageIndicator::VelaPageIndicator(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
{
}

void VelaPageIndicator::setPage(int pos, int max)
{
    m_pos = pos;
    m_max = max;
    // Dots are 15 pixels apart: 3 pages need 3 * 15 + 2 = 47.
    setMinimumWidth(qMin(max, 10) * 15 + 2);
    update();
}

// Up to ten pages, pos is itself the number of filled dots. Above that it is scaled with rounding:
// of 20 pages, pos 0 gives 10 / 19 + 1 = 1 and pos 19 gives 181 / 19 + 1 = 10.
int VelaPageIndicator::filledDots() const
{
    if (m_max > 10)
        return (m_pos * 9 + m_max / 2) / (m_max - 1) + 1;
    return m_pos;
}

int VelaPageIndicator::dotCount() const
{
    return m_max > 10 ? 10 : m_max;
}

void VelaPageIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int filled = filledDots();
    const int count = dotCount();
    const QColor dark(72, 72, 72);
    p.setPen(dark);
    for (int i = 0; i < count; ++i) {
        p.setBrush(i < filled ? dark : QColor(248, 248, 248));
        p.drawEllipse(QRect(1 + 15 * i, 1, 9, 9));
    }
}
