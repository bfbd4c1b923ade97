#ifndef QSETTINGCHOICEPAGE_H
#define QSETTINGCHOICEPAGE_H

#include "widgets/velaform.h"

#include <QModelIndex>

class QListView;
class QStringListModel;
class QSettingListDelegate;

// What the orientation, power-saving and screen-saver pages share: one
// short choice list painted by QSettingListDelegate, the row of the stored
// value white on black, the page title from the settings menu's row text.
namespace QSettingChoice {
// Fills the view: the rows, the delegate (owned by page), grid 600 x 84,
// the view's clicks to the page's settingItemSelect, the current row
// (none for -1: no selection shown).
QSettingListDelegate *setUp(VelaForm *page, QListView *view, const QStringList &rows, int current);
// The title (a row text of the menu) and the menu bar hidden.
void activate(VelaForm *page, const QString &title);
}

#endif
