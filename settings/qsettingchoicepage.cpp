/*
 * Gives choice pages a common list and title: setUp builds the model and delegate as children of
 * the page, so they go when it goes, and activate does nothing until the page has a form manager.
 */
#include "settings/qsettingchoicepage.h"
#include "settings/qsettinglistdelegate.h"
#include "widgets/velaformmanager.h"

#include <QListView>
#include <QStringListModel>

QSettingListDelegate *QSettingChoice::setUp(VelaForm *page, QListView *view, const QStringList &rows, int current)
{
    auto *model = new QStringListModel(page);
    model->setStringList(rows);
    auto *delegate = new QSettingListDelegate(page);
    view->setItemDelegate(delegate);
    view->setModel(model);
    view->setGridSize(QSize(600, 84));
    // The slot is looked up by name at run time, so a page without settingItemSelect(QModelIndex)
    // still compiles and its clicks are lost with a warning.
    QObject::connect(view, SIGNAL(clicked(QModelIndex)), page, SLOT(settingItemSelect(QModelIndex)));
    // A stored value outside the rows, like -1, leaves the list without a selection.
    if (current >= 0 && current < rows.size()) {
        delegate->setShowSelection(true);
        view->setCurrentIndex(model->index(current));
    }
    return delegate;
}

void QSettingChoice::activate(VelaForm *page, const QString &title)
{
    VelaFormManager *manager = page->formManager();
    if (!manager)
        return;
    manager->updateTitle(title);
    if (QWidget *bar = manager->menuBar())
        bar->setVisible(false);
}
