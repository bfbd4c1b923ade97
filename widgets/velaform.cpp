/*
 * Default behaviour of a form: flags are bits in one word, the activation hooks do nothing until
 * overridden, and every way out goes through the manager's popForm, which is skipped while no
 * manager is set.
 */
#include "widgets/velaform.h"
#include "widgets/velaformmanager.h"

#include "widgets/velatitlebar.h"

#include <QTimer>

VelaForm::VelaForm(QWidget *parent)
    : QWidget(parent)
{
}

VelaForm::~VelaForm()
{
    // A form destroyed while on a stack leaves it first.
    m_dying = true;
    if (m_manager)
        m_manager->popForm(this);
}

void VelaForm::setFormManager(VelaFormManager *manager)
{
    m_manager = manager;
}

void VelaForm::setFormFlag(int flag, bool on)
{
    if (on)
        m_flags |= flag;
    else
        m_flags &= ~flag;
}

void VelaForm::activateForm()
{
}

void VelaForm::deactivateForm()
{
}

void VelaForm::closeForm()
{
    // Leaving the stack waits for the event loop, so the caller's handler finishes first; Qt drops
    // the call if the form dies meanwhile.
    QTimer::singleShot(0, this, &VelaForm::closeSelf);
}

void VelaForm::maximizeForm(bool on)
{
    if (!m_manager)
        return;
    if (VelaTitleBar *title = m_manager->titleBar())
        title->setVisible(!on);
    if (QWidget *menu = m_manager->menuBar())
        menu->setVisible(!on);
}

void VelaForm::maximizeForm()
{
    maximizeForm(true);
}

void VelaForm::closeSelf()
{
    if (m_manager)
        m_manager->popForm(this);
}
