/*
 * Switches the screen saver and sets its delay. ON and OFF in the header reach setEnabled and
 * setDisabled, which store the switch, set the header pictures and gray or free the delay list. A
 * tap on a delay stores it and closes the page. Each of these changes is stored first and then put
 * into effect by applyPower.
 */
#include "settings/qsettingscreensaver.h"
#include "ui_qsettingscreensaver.h"

#include "device/vela.h"
#include "power/velapowermanager.h"
#include "power/velapowersaver.h"
#include "settings/qsettingchoicepage.h"
#include "settings/qsettinglistdelegate.h"
#include "widgets/velaformmanager.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTimer>

namespace {
// Milliseconds, in the order of the row texts: 5 minutes is 5 * 60 * 1000 = 300000. The loop in
// the constructor and the row check in settingItemSelect both count on three entries.
const int delays[] = {300000, 600000, 1800000};
}

QSettingScreenSaver::QSettingScreenSaver(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingScreenSaver)
{
    ui->setupUi(this);
    ui->header->setOnButtonState(false);
    ui->header->setOffButtonState(true);
    QSettings *s = Vela::settings();
    const int stored = s->value(QStringLiteral("setting/screensaver/t_screensaver")).toInt();
    // Stays -1 when the stored delay is none of the three, as with a missing value, which reads as
    // 0; a stored 600000 gives row 1.
    int current = -1;
    for (int i = 0; i < 3; ++i) {
        if (stored == delays[i])
            current = i;
    }
    // Must come before the setEnabled or setDisabled call below, since both use m_delegate.
    m_delegate = QSettingChoice::setUp(this, ui->listView,
                                       {tr("5 minutes"), tr("10 minutes"), tr("30 minutes")}, current);
    connect(ui->header, &QSettingPageHeader::goOn, this, &QSettingScreenSaver::setEnabled);
    connect(ui->header, &QSettingPageHeader::goOff, this, &QSettingScreenSaver::setDisabled);
    // Opening stores the switch again as read, and applies it.
    if (s->value(QStringLiteral("setting/screensaver/on"), false).toBool())
        setEnabled();
    else
        setDisabled();
}

QSettingScreenSaver::~QSettingScreenSaver()
{
    delete ui;
}

QListView *QSettingScreenSaver::listView() const
{
    return ui->listView;
}

QSettingPageHeader *QSettingScreenSaver::header() const
{
    return ui->header;
}

void QSettingScreenSaver::activateForm()
{
    QSettingChoice::activate(this, QCoreApplication::translate("QSettingList", "Screen Saver"));
}

// Neither call is given a value, so callers must write the settings before they come here.
void QSettingScreenSaver::applyPower()
{
    VelaPowerSaver::applySettings();
    VelaPowerManager::applyScreenSaver();
}

void QSettingScreenSaver::settingItemSelect(const QModelIndex &index)
{
    const int row = index.row();
    if (row < 0 || row > 2)
        return;
    Vela::settings()->setValue(QStringLiteral("setting/screensaver/t_screensaver"), delays[row]);
    applyPower();
    QTimer::singleShot(0, this, &QSettingScreenSaver::popform);
}

// Takes the name of QWidget::setEnabled(bool) but switches the saver, not this widget.
void QSettingScreenSaver::setEnabled()
{
    Vela::settings()->setValue(QStringLiteral("setting/screensaver/on"), true);
    ui->header->setOnButtonState(true);
    ui->header->setOffButtonState(false);
    m_delegate->setGrayed(false);
    ui->listView->setEnabled(true);
    // The delegate is no widget and setGrayed only sets a flag, so the rows must be repainted
    // explicitly.
    ui->listView->viewport()->update();
    applyPower();
}

void QSettingScreenSaver::setDisabled()
{
    Vela::settings()->setValue(QStringLiteral("setting/screensaver/on"), false);
    ui->header->setOnButtonState(false);
    ui->header->setOffButtonState(true);
    m_delegate->setGrayed(true);
    // A disabled list takes no taps, so the delay cannot be changed while the saver is off.
    ui->listView->setEnabled(false);
    ui->listView->viewport()->update();
    applyPower();
}

void QSettingScreenSaver::popform()
{
    // Sent here for every way of closing, so the Back key handler does not send it itself.
    emit recoverTitle();
    if (formManager())
        formManager()->popForm(this);
}

void QSettingScreenSaver::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        QTimer::singleShot(0, this, &QSettingScreenSaver::popform);
        event->accept();
        return;
    }
    VelaForm::keyPressEvent(event);
}
