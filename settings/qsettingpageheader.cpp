/*
 * Provides a title bar that pages with different needs share, each adapting it through the show
 * and set methods. Clicks leave as signals and change nothing here, so the owning page must call a
 * set method to make the pictures follow its state. ON and OFF have two uses: a plain switch, or
 * the date and clock buttons of the time editor.
 */
#include "settings/qsettingpageheader.h"
#include "ui_qsettingpageheader.h"

#include <memory>

QSettingPageHeader::QSettingPageHeader(QWidget *parent, Qt::WindowFlags f)
    : QFrame(parent, f)
    , ui(new Ui::QSettingPageHeader)
{
    ui->setupUi(this);
    // These four parts start hidden; setTitle, showConnectButton and showZoneButton bring back the
    // title, connect and zone parts.
    ui->Title->hide();
    ui->connectbtn->hide();
    ui->refreshbtn->hide();
    ui->timeZone->hide();
    connect(ui->ON, &QPushButton::clicked, this, &QSettingPageHeader::goOn);
    connect(ui->OFF, &QPushButton::clicked, this, &QSettingPageHeader::goOff);
    connect(ui->refreshbtn, &QPushButton::clicked, this, &QSettingPageHeader::goRefresh);
    connect(ui->connectbtn, &QPushButton::clicked, this, &QSettingPageHeader::goConnect);
    connect(ui->timeZone, &QPushButton::clicked, this, &QSettingPageHeader::goTimeZone);
    ui->ON->setText(tr("ON"));
    ui->OFF->setText(tr("OFF"));
}

QSettingPageHeader::~QSettingPageHeader()
{
    delete ui;
}

// The string must come from new and must not be used by the caller afterwards, as it is freed on
// return. A null pointer gives an empty title, which is still shown.
void QSettingPageHeader::setTitle(QString *title)
{
    std::unique_ptr<QString> owned(title);
    ui->Title->setText(owned ? *owned : QString());
    ui->Title->show();
}

// Connect takes the place of ON and OFF; no method here shows those two again.
void QSettingPageHeader::showConnectButton()
{
    ui->connectbtn->show();
    ui->ON->hide();
    ui->OFF->hide();
}

// The picture shows what a press would do, not the state: a connected network gets the disconnect
// picture.
void QSettingPageHeader::setConnectState(bool connected)
{
    ui->connectbtn->setStyleSheet(connected
        ? QStringLiteral("border-image: url(:/QSetting/wifi/res/setting/wifi/btn_disconnect_nor.png);")
        : QStringLiteral("border-image: url(:/QSetting/wifi/res/setting/wifi/btn_connect_nor.png);"));
}

void QSettingPageHeader::showZoneButton(bool normal)
{
    ui->timeZone->setStyleSheet(normal
        ? QStringLiteral("border-image: url(:/QSetting/wifi/res/setting/wifi/btn_zone_nor.png);")
        : QStringLiteral("border-image: url(:/QSetting/wifi/res/setting/wifi/btn_zone_hl.png);"));
    ui->timeZone->show();
}

// Turns ON into the date button; its text is cleared so that it does not lie over the picture.
void QSettingPageHeader::setDateButtonState(bool normal)
{
    ui->ON->setText(QString());
    ui->ON->setStyleSheet(normal
        ? QStringLiteral("border-image: url(:/QSetting/res/setting/btn_setup_date_nor.png);")
        : QStringLiteral("border-image: url(:/QSetting/res/setting/btn_setup_date_hl.png);"));
}

void QSettingPageHeader::setClockButtonState(bool normal)
{
    ui->OFF->setText(QString());
    ui->OFF->setStyleSheet(normal
        ? QStringLiteral("border-image: url(:/QSetting/res/setting/btn_setup_clock_nor.png);")
        : QStringLiteral("border-image: url(:/QSetting/res/setting/btn_setup_clock_hl.png);"));
}

// The refresh button follows ON: true gives it a picture and lets it be pressed, false takes both
// away. It is not shown or hidden here.
void QSettingPageHeader::setOnButtonState(bool normal)
{
    if (normal) {
        ui->refreshbtn->setStyleSheet(QStringLiteral("border-image: url(:/QSetting/wifi/res/setting/wifi/btn_refresh_nor.PNG);"));
        ui->refreshbtn->setEnabled(true);
        ui->ON->setStyleSheet(QStringLiteral("border-image: url(:/QSetting/wifi/res/setting/wifi/btn_wifi_on_nor.png);color: white;"));
    } else {
        ui->refreshbtn->setStyleSheet(QString());
        ui->refreshbtn->setEnabled(false);
        ui->ON->setStyleSheet(QStringLiteral("border-image: url(:/QSetting/wifi/res/setting/wifi/btn_wifi_on_hl.png);color: black;"));
    }
}

// Changes OFF alone, so a page that switches state calls this together with setOnButtonState, with
// the opposite value.
void QSettingPageHeader::setOffButtonState(bool normal)
{
    ui->OFF->setStyleSheet(normal
        ? QStringLiteral("border-image: url(:/QSetting/wifi/res/setting/wifi/btn_wifi_off_nor.png);color: white;")
        : QStringLiteral("border-image: url(:/QSetting/wifi/res/setting/wifi/btn_wifi_off_hl.png);color: black;"));
}

QLabel *QSettingPageHeader::title() const
{
    return ui->Title;
}

// Searches by object name, as set in the form; an unknown name gives null.
QPushButton *QSettingPageHeader::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}
