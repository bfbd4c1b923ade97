/*
 * A search form that sets its manager's title when it is activated.
 */
#include "filemanager/filescreens.h"
#include "widgets/velaformmanager.h"

VelaSearchFile::VelaSearchFile(QWidget *parent)
    : VelaForm(parent)
{
}

void VelaSearchFile::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("Search"));
}
