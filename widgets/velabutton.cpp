/*
 * Turns a press into a complete click, after the receivers of requestState() had the chance to
 * refuse it. They answer through updateState() during the signal, so they must be connected
 * directly. The click itself comes from a made-up release passed to QPushButton.
 */
#include "widgets/velabutton.h"

#include <QMouseEvent>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStylePainter>

VelaButton::VelaButton(QWidget *parent)
    : QPushButton(parent)
{
    init();
}

VelaButton::VelaButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    init();
}

VelaButton::VelaButton(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    init();
}

void VelaButton::init()
{
    setFocusPolicy(Qt::NoFocus);
    armed = true;
}

void VelaButton::updateState(bool bEnable)
{
    armed = bEnable;
}

void VelaButton::mousePressEvent(QMouseEvent *e)
{
    // Each press starts allowed, so an earlier refusal does not last.
    armed = true;
    QPointer<VelaButton> self(this);
    emit requestState();
    // A receiver may have deleted the button.
    if (!self)
        return;
    if (!armed) {
        armed = true;
        e->accept();
        return;
    }
    QPushButton::mousePressEvent(e);
    if (self && e->isAccepted() && isDown()) {
        // The click happens on the press; the real release finds the
        // button up and does nothing.
        QMouseEvent release(QEvent::MouseButtonRelease, e->localPos(), e->windowPos(), e->screenPos(),
                            e->button(), e->buttons() & ~e->button(), e->modifiers());
        QPushButton::mouseReleaseEvent(&release);
        // The click handlers ran inside the release and may have deleted the button too.
        if (self)
            setDown(false);
        e->accept();
    }
}

void VelaButton::mouseMoveEvent(QMouseEvent *e)
{
    // Keeps the base class from pressing the button again during a drag.
    setDown(false);
    e->accept();
}

void VelaButton::paintEvent(QPaintEvent *)
{
    // As the push button paints itself, but never in its pressed look.
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_Sunken;
    option.state |= QStyle::State_Raised;
    p.drawControl(QStyle::CE_PushButton, option);
}
