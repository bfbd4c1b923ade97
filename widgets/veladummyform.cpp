/*
 * Stands in for a form with one still picture, loaded once at construction, and hands its title to
 * the form manager when activated.
 */
#include "widgets/veladummyform.h"
#include "widgets/velaformmanager.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

VelaDummyForm::VelaDummyForm(const QString &picturePath, const QString &title, QWidget *parent)
    : VelaForm(parent)
    , m_title(title)
    , m_picture(new QImage(picturePath))
{
}

VelaDummyForm::~VelaDummyForm()
{
    delete m_picture;
}

void VelaDummyForm::activateForm()
{
    if (formManager())
        formManager()->updateTitle(m_title);
}

void VelaDummyForm::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(event->rect(), Qt::white);
    // A picture that failed to load leaves the form plain white.
    if (!m_picture->isNull())
        p.drawImage((width() - m_picture->width()) / 2, 0, *m_picture);
}
