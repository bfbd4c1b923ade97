/*
 * Hands QLabel only a shortened copy of the text. A new text, mode or width makes elide() start
 * again from the full text, so a widened label regains its words.
 */
#include "widgets/velalabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

VelaLabel::VelaLabel(QWidget *parent, Qt::WindowFlags f)
    : QLabel(parent, f)
{
}

VelaLabel::VelaLabel(const QString &text, QWidget *parent, Qt::WindowFlags f)
    : QLabel(parent, f)
{
    setText(text);
}

void VelaLabel::setText(const QString &text)
{
    m_fullText = text;
    elide();
}

void VelaLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    elide();
}

void VelaLabel::elide()
{
    const int available = width() - 2 * margin();
    QLabel::setText(fontMetrics().elidedText(m_fullText, m_elideMode, available));
}

QSize VelaLabel::sizeHint() const
{
    QSize s = QLabel::sizeHint();
    // Measured on the full text, since QLabel knows just the shortened one and would never ask for
    // more room.
    if (!m_fullText.isEmpty())
        s.setWidth(fontMetrics().horizontalAdvance(m_fullText) + 2 * margin());
    return s;
}

void VelaLabel::resizeEvent(QResizeEvent *event)
{
    elide();
    event->accept();
}
