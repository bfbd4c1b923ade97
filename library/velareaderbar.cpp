/*
 * Paints a reading progress bar from two clamped numbers: setReadingBar() stores them and asks for
 * a repaint, and paintEvent() scales the fill from them.
 */
#include "library/velareaderbar.h"

#include <QPainter>

VelaReaderBar::VelaReaderBar(QWidget *parent)
    : QWidget(parent)
{
}

void VelaReaderBar::setReadingBar(int currect, int max)
{
    m_current = qMax(-1, currect);
    m_maximum = qMax(1, max);
    update();
}

double VelaReaderBar::fillWidth() const
{
    if (m_current < 0)
        return -1.0;
    // The page counts from 0, so one is added: page 4 of 10 gives 5 / 10 * 158 = 79 pixels, and
    // page 9 gives the full 158.
    return (double(m_current) + 1.0) / double(m_maximum) * 158.0;
}

void VelaReaderBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const auto shape = [&p](const QRectF &r, const QColor &outline, const QColor &fill) {
        p.setPen(outline);
        p.setBrush(fill);
        p.drawRoundedRect(r, 1, 1, Qt::AbsoluteSize);
    };
    shape(QRectF(3, 3, 160, 6), QColor(184, 184, 184), QColor(184, 184, 184));
    shape(QRectF(3, 1, 160, 6), QColor(152, 152, 152), QColor(248, 248, 248));
    if (m_current >= 0)
        shape(QRectF(4, 2, qreal(fillWidth()), 4), QColor(168, 168, 168), QColor(168, 168, 168));
}
