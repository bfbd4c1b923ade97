#include "filemanager/filescreens.h"
#include "widgets/velaformmanager.h"

#include <QKeyEvent>

QFileManager::QFileManager(QWidget *parent)
    : VelaForm(parent)
{
}

void QFileManager::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("File Manager"));
}

void QFileManager::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Search) {
        emit triggerMenu(11);
        return;
    }
    VelaForm::keyPressEvent(event);
}

VelaSearchFile::VelaSearchFile(QWidget *parent)
    : VelaForm(parent)
{
}

void VelaSearchFile::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("Search"));
}
