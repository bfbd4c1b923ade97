/*
 * Draws one digit as a resource picture chosen by value and highlight state, and reports presses.
 * Changing the highlight goes back through setDigit(), so picture and background change together.
 */
#include "settings/qsettingtimeeditlabel.h"

#include <QMouseEvent>
#include <QPixmap>

QSettingTimeEditLabel::QSettingTimeEditLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
}

void QSettingTimeEditLabel::setDigit(int digit)
{
    m_digit = digit;
    setStyleSheet(m_highlighted && !m_plainBackground
                      ? tr("background-image: url(:/QSetting/res/setting/icon_monthday_bg.PNG); background-position: center; background-repeat: no-repeat;")
                      : tr(""));
    // An out-of-range digit is still stored, but the previous picture stays.
    if (digit < 0 || digit > 9)
        return;
    setPixmap(QPixmap(QStringLiteral(":/QSetting/res/setting/icon_%1_%2.PNG")
                          .arg(digit)
                          .arg(m_highlighted ? QStringLiteral("hl") : QStringLiteral("nor"))));
}

void QSettingTimeEditLabel::setHighlighted(bool on)
{
    m_highlighted = on;
    setDigit(m_digit);
}

void QSettingTimeEditLabel::mousePressEvent(QMouseEvent *event)
{
    // Set before the signal, so its receivers already see isClicked() as true.
    m_clicked = true;
    emit goClick();
    event->accept();
}
