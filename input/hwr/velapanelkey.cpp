/*
 * Makes a push button that takes no focus act on the press: a left press emits pressed() and
 * clicked() at once, and releases and moves are swallowed.
 */
#include "input/hwr/velapanelkey.h"

#include <QMouseEvent>
#include <QPointer>

VelaPanelKey::VelaPanelKey(QWidget *parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
}

void VelaPanelKey::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    event->accept();
    // A slot on pressed() may delete the key.
    QPointer<VelaPanelKey> self(this);
    emit pressed();
    if (self)
        emit clicked(false);
}

void VelaPanelKey::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void VelaPanelKey::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}
