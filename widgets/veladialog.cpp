/*
 * Places a dialog within its parent by alignment flags, on request and after each screen rotation.
 */
#include "widgets/veladialog.h"

#include "device/vela.h"

VelaDialog::VelaDialog(QWidget *parent, int alignment, Qt::WindowFlags f)
    : QDialog(parent, f)
    , m_parent(parent)
    , m_alignment(alignment)
{
    connect(Vela::device(), &Vela::screenRotated, this, &VelaDialog::adjustPosition);
}

void VelaDialog::adjustPosition()
{
    if (!m_parent)
        return;
    // Free space on each axis, halved when no edge is given: 600 - 400 = 200 puts the dialog at
    // 100. Right wins over left, bottom over top.
    const int dx = m_parent->width() - width();
    const int dy = m_parent->height() - height();
    int x, y;
    if (m_alignment & Qt::AlignRight)
        x = dx;
    else if (m_alignment & Qt::AlignLeft)
        x = 0;
    else
        x = dx / 2;
    if (m_alignment & Qt::AlignBottom)
        y = dy;
    else if (m_alignment & Qt::AlignTop)
        y = 0;
    else
        y = dy / 2;
    move(m_parent->mapToGlobal(QPoint(x, y)));
}
