/*
 * Shows the settings menu as a paged list of nine rows and opens a page on top of it for the
 * tapped row. The constructor ties list and page bar together both ways: the list reports its
 * pages to the bar, and the bar's presses turn the list. A tap reaches settingItemSelect, which
 * builds the page as a child of the menu, connects its signals and pushes it on the form manager's
 * stack. A page gives the title back through recoverTitle; the language and advanced pages also
 * send restore signals, which the menu passes on as its own.
 */
#include "settings/qsettinglist.h"
#include "ui_qsettinglist.h"

#include "settings/qsettingadvancedsetting.h"
#include "settings/qsettingdeviceinfo.h"
#include "settings/qsettinglanguagelist.h"
#include "settings/qsettingorientation.h"
#include "settings/qsettingpowersaving.h"
#include "settings/qsettingscreensaver.h"
#include "settings/qsettingtimeedit.h"
#include "settings/wifi/qsettingwifilist.h"
#include "widgets/velaformmanager.h"

#include <QKeyEvent>
#include <QListView>
#include <QStringListModel>

QSettingList::QSettingList(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingList)
    , m_model(new QStringListModel(this))
{
    ui->setupUi(this);
    // Eight rows of 75 and the page bar fill the body between the title and
    // menu bars.
    ui->listView->setRowHeight(75);
    // The order must match enum Row, because settingItemSelect switches on the row number alone:
    // "Advanced Setting" is the sixth text, so row 5, which is Advanced.
    const QStringList rows = {
        tr("Orientation"), tr("Wi-Fi Setting"), tr("Language"), tr("Current date and time"),
        tr("Time Zone"), tr("Advanced Setting"), tr("Device info"), tr("Power Saving"), tr("Screen Saver"),
    };
    // Connected before the rows are loaded, so a page count sent while the model is being set
    // already reaches the bar. The cast names the two-int setPage.
    connect(ui->listView, &QItemList::setPage, ui->pageField,
            static_cast<void (VelaPageSlider::*)(int, int)>(&VelaPageSlider::setPage));
    m_model->setStringList(rows);
    ui->listView->setModel(m_model);
    connect(ui->listView, &QItemList::clicked, this, &QSettingList::settingItemSelect);
    connect(ui->pageField, &VelaPageSlider::previousPagePressed, ui->listView, &QItemList::prePage);
    connect(ui->pageField, &VelaPageSlider::nextPagePressed, ui->listView, &QItemList::nextPage);
}

QSettingList::~QSettingList()
{
    delete ui;
}

void QSettingList::activateForm()
{
    recoverTitle();
}

// Runs when the menu itself is activated and also as the slot for each page's recoverTitle signal.
// Without a form manager it does nothing.
void QSettingList::recoverTitle()
{
    if (formManager())
        formManager()->updateTitle(tr("Settings"));
}

void QSettingList::popform()
{
    recoverTitle();
    if (formManager())
        formManager()->popForm(this);
}

void QSettingList::settingItemSelect(const QModelIndex &index)
{
    VelaForm *page = nullptr;
    switch (index.row()) {
    case Orientation: {
        auto *p = new QSettingOrientation(this);
        connect(p, &QSettingOrientation::recoverTitle, this, &QSettingList::recoverTitle);
        page = p;
        break;
    }
    case Wifi: {
        auto *p = new QSettingWifiList(this);
        connect(p, &QSettingWifiList::recoverTitle, this, &QSettingList::recoverTitle);
        page = p;
        break;
    }
    case Language: {
        auto *p = new QSettingLanguageList(this);
        connect(p, &QSettingLanguageList::recoverTitle, this, &QSettingList::recoverTitle);
        connect(p, &QSettingLanguageList::restoreBegin, this, &QSettingList::restoreBegin);
        page = p;
        break;
    }
    // Both rows share one editor, and its second argument picks the mode: row 4 passes 1 for the
    // time zone, row 3 passes 0 for date and time.
    case DateTime:
    case TimeZone: {
        auto *p = new QSettingTimeEdit(this, index.row() == TimeZone ? 1 : 0);
        connect(p, &QSettingTimeEdit::recoverTitle, this, &QSettingList::recoverTitle);
        page = p;
        break;
    }
    case Advanced: {
        auto *p = new QSettingAdvancedSetting(this);
        connect(p, &QSettingAdvancedSetting::recoverTitle, this, &QSettingList::recoverTitle);
        connect(p, &QSettingAdvancedSetting::restoreBegin, this, &QSettingList::restoreBegin);
        connect(p, &QSettingAdvancedSetting::restoreFailed, this, &QSettingList::restoreFailed);
        page = p;
        break;
    }
    case DeviceInfo: {
        auto *p = new QSettingDeviceInfo(this);
        connect(p, &QSettingDeviceInfo::recoverTitle, this, &QSettingList::recoverTitle);
        page = p;
        break;
    }
    case PowerSaving: {
        auto *p = new QSettingPowerSaving(this);
        connect(p, &QSettingPowerSaving::recoverTitle, this, &QSettingList::recoverTitle);
        page = p;
        break;
    }
    case ScreenSaver: {
        auto *p = new QSettingScreenSaver(this);
        connect(p, &QSettingScreenSaver::recoverTitle, this, &QSettingList::recoverTitle);
        page = p;
        break;
    }
    // An invalid index has row -1 and ends here too, before anything is pushed.
    default:
        // Every row has its page.
        return;
    }
    if (formManager())
        formManager()->pushForm(page);
}

// The page keys act on the page bar, not on the list, and are accepted so that they do not travel
// on to the parent widget.
void QSettingList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        ui->pageField->previousPage();
        event->accept();
        break;
    case Qt::Key_PageDown:
        ui->pageField->nextPage();
        event->accept();
        break;
    default:
        VelaForm::keyPressEvent(event);
    }
}
