/*
 * Turns the op mode on or off from a two-row list. The constructor reads the stored flag only to
 * mark the current row; a tap sets the power manager's mode, runs the matching device command,
 * gives the title back and closes the page. Back closes it without touching the mode.
 */
#include "settings/qsettingpowersaving.h"
#include "ui_qsettingpowersaving.h"

#include "device/vela.h"
#include "power/velapowermanager.h"
#include "settings/qsettingchoicepage.h"
#include "widgets/velaformmanager.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTimer>

QSettingPowerSaving::QSettingPowerSaving(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingPowerSaving)
{
    ui->setupUi(this);
    const bool on = Vela::settings()->value(QStringLiteral("setting/op_mode/on"), false).toBool();
    // The rows run opposite to the flag's number: true is row 0, "On", and false or a missing
    // value is row 1, "Off".
    m_delegate = QSettingChoice::setUp(this, ui->listView, {tr("On"), tr("Off")}, on ? 0 : 1);
}

QSettingPowerSaving::~QSettingPowerSaving()
{
    delete ui;
}

QListView *QSettingPowerSaving::listView() const
{
    return ui->listView;
}

void QSettingPowerSaving::activateForm()
{
    QSettingChoice::activate(this, QCoreApplication::translate("QSettingList", "Power Saving"));
}

void QSettingPowerSaving::settingItemSelect(const QModelIndex &index)
{
    switch (index.row()) {
    case 0:
        qDebug("QSettingPowerSaving on");
        VelaPowerManager::setOpModeEnabled(true);
        Vela::runCommand(QStringLiteral("<opmode.on>"));
        break;
    case 1:
        qDebug("QSettingPowerSaving off");
        VelaPowerManager::setOpModeEnabled(false);
        Vela::runCommand(QStringLiteral("<opmode.off>"));
        break;
    // An invalid index has row -1: nothing changes and the page stays open.
    default:
        return;
    }
    emit recoverTitle();
    // The timer is tied to this page, so popform is not called if the page is destroyed first.
    QTimer::singleShot(0, this, &QSettingPowerSaving::popform);
}

void QSettingPowerSaving::popform()
{
    if (formManager())
        formManager()->popForm(this);
}

void QSettingPowerSaving::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        emit recoverTitle();
        QTimer::singleShot(0, this, &QSettingPowerSaving::popform);
        event->accept();
        return;
    }
    VelaForm::keyPressEvent(event);
}
