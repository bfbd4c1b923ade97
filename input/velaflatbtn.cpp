/*
 * Paints one picture stretched over the button and signals each press.
 */
#include "input/velaflatbtn.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

VelaFlatBtn::VelaFlatBtn(QWidget *parent)
    : QWidget(parent)
    , imagePath(QStringLiteral(":/PracticeLv1/left_arrow"))
{
}

VelaFlatBtn::~VelaFlatBtn()
{
    delete m_picture;
}

void VelaFlatBtn::mousePressEvent(QMouseEvent *event)
{
    emit mousePress();
    event->accept();
}

void VelaFlatBtn::paintEvent(QPaintEvent *)
{
    // Loaded at the first paint and then kept, so a later change of imagePath has no effect.
    if (!m_picture)
        m_picture = new QPixmap(imagePath);
    QPainter p(this);
    if (!m_picture->isNull())
        p.drawPixmap(rect(), *m_picture);
}
