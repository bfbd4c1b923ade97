#include "library/velamarkbrowser.h"
#include "library/velalistmodel.h"
#include "widgets/velaformmanager.h"

VelaMarkBrowser::VelaMarkBrowser(QWidget *parent)
    : VelaForm(parent)
    , m_model(new VelaListModel(this))
{
}

void VelaMarkBrowser::loadFrom(VelaListModel *library)
{
    m_model->setFilter(0);
    m_model->loadFrom(library);
}

void VelaMarkBrowser::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("All Marks"));
}
