/*
 * Fills one row of the Wi-Fi list from a model index and reports taps on it. setData either shows
 * a single text or turns the roles into pictures and a name and keeps the index. A tap on the row
 * and a click on the setup button then send that index through the same signal, told apart by the
 * flag.
 */
#include "settings/wifi/qsettingwifiitem.h"
#include "settings/wifi/qsettingwifidelegate.h"
#include "services/wifi/wifiapinfo.h"
#include "ui_qsettingwifiitem.h"

#include <QMouseEvent>

QSettingWifiItem::QSettingWifiItem(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , ui(new Ui::QSettingWifiItem)
{
    ui->setupUi(this);
    connect(ui->setup, &QPushButton::clicked, this, &QSettingWifiItem::wifSetup);
}

QSettingWifiItem::~QSettingWifiItem()
{
    delete ui;
}

// The base class is not called, so show() and hide() on this widget reach only the pictures, the
// button and the spacers. The name label is left alone because message rows need it.
void QSettingWifiItem::setVisible(bool visible)
{
    if (visible) {
        ui->horizontalSpacer->changeSize(80, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        ui->horizontalSpacer_2->changeSize(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        ui->horizontalSpacer_3->changeSize(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    } else {
        ui->horizontalSpacer->changeSize(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        ui->horizontalSpacer_2->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        ui->horizontalSpacer_3->changeSize(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    ui->connect->setVisible(visible);
    ui->lock->setVisible(visible);
    ui->anttena->setVisible(visible);
    ui->setup->setVisible(visible);
    // A spacer already in a layout takes its new size only once the layout is invalidated.
    ui->horizontalLayout->invalidate();
}

void QSettingWifiItem::setData(const QModelIndex &index, int mode)
{
    if (mode != 1) {
        setVisible(false);
        QString text;
        if (index.row() == 0) {
            text = mode == 0 ? tr("Access Point is not found. Tab [Refresh] to scan for\navailable Access Points.")
                             : tr("Wi-Fi is off. Please tab [On] to turn on Wi-Fi.");
        }
        ui->name->setText(text);
        return;
    }
    setVisible(true);
    const int status = index.data(QSettingWifiDelegate::StatusRole).toInt();
    if (status == 1)
        ui->connect->setPixmap(QPixmap(QStringLiteral(":/QSetting/wifi/res/setting/wifi/icon_connected success.png")));
    else if (status == 2)
        ui->connect->setPixmap(QPixmap(QStringLiteral(":/QSetting/wifi/res/setting/wifi/icon_connecting.png")));
    else
        ui->connect->setPixmap(QPixmap());
    // setVisible(true) has just shown the lock, so an open network must hide it again.
    ui->lock->setVisible(index.data(QSettingWifiDelegate::KeyRole).toString().startsWith(QLatin1String("on")));
    const int level = index.data(QSettingWifiDelegate::LevelRole).toInt();
    if (level == 5)
        ui->anttena->setPixmap(QPixmap(QStringLiteral(":/QSetting/wifi/res/setting/wifi/icon_Hidden.png")));
    else
        ui->anttena->setPixmap(QPixmap(QStringLiteral(":/antenna/antenna-%1").arg(level)));
    ui->name->setText(WifiAPInfo::nameOf(index.data(QSettingWifiDelegate::IdentityRole).toString()));
    // A persistent index turns invalid when the model is cleared for new rows, so a late tap
    // cannot name another network.
    m_index = index;
}

void QSettingWifiItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit itemSelected(m_index, false);
}

void QSettingWifiItem::wifSetup()
{
    emit itemSelected(m_index, true);
}
