/*
 * Turns clicks on the form's three buttons into signals, leaving the reaction to whoever connects
 * to them. The constructor hides the title, connect and refresh widgets until they are asked for.
 * showWifiStatus() then sets the radio-on look, fills in the title and shows refresh and power.
 */
#include "settings/wifi/qsettingwifipageheader.h"
#include "ui_qsettingwifipageheader.h"

QSettingWifiPageHeader::QSettingWifiPageHeader(QWidget *parent, Qt::WindowFlags f)
    : QFrame(parent, f)
    , ui(new Ui::QSettingWifiPageHeader)
{
    ui->setupUi(this);
    ui->Title->hide();
    ui->connectbtn->hide();
    ui->refreshbtn->hide();
    connect(ui->connectbtn, &QPushButton::clicked, this, &QSettingWifiPageHeader::goConnect);
    connect(ui->power, &QPushButton::clicked, this, &QSettingWifiPageHeader::powerChange);
    connect(ui->refreshbtn, &QPushButton::clicked, this, &QSettingWifiPageHeader::goRefresh);
}

QSettingWifiPageHeader::~QSettingWifiPageHeader()
{
    delete ui;
}

// A null title keeps the present text and only shows the label. Any other pointer must come from
// new and is dead after the call.
void QSettingWifiPageHeader::setTitle(QString *title)
{
    if (title) {
        ui->Title->setText(*title);
        delete title;
    }
    ui->Title->show();
}

void QSettingWifiPageHeader::setPowerState(bool on)
{
    if (on) {
        ui->refreshbtn->setStyleSheet(
            QStringLiteral("border-image: url(:/QSetting/wifi/res/setting/wifi/btn_refresh_nor2.PNG);"));
        ui->refreshbtn->setEnabled(true);
        ui->power->setText(tr("OFF"));
    } else {
        // An empty style sheet drops the picture set for the on state.
        ui->refreshbtn->setStyleSheet(QString());
        ui->refreshbtn->setEnabled(false);
        ui->power->setText(tr("ON"));
    }
}

void QSettingWifiPageHeader::showWifiStatus()
{
    setPowerState(true);
    setTitle(new QString(tr("Wi-Fi status")));
    ui->refreshbtn->show();
    ui->power->show();
}

QLabel *QSettingWifiPageHeader::title() const
{
    return ui->Title;
}

QPushButton *QSettingWifiPageHeader::powerButton() const
{
    return ui->power;
}

QPushButton *QSettingWifiPageHeader::refreshButton() const
{
    return ui->refreshbtn;
}

QPushButton *QSettingWifiPageHeader::connectButton() const
{
    return ui->connectbtn;
}
