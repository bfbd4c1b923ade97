#include "settings/wifi/qsettingwifidelegate.h"
#include "settings/wifi/qsettingwifiitem.h"

QSettingWifiDelegate::QSettingWifiDelegate(QWidget *view)
    : VelaItemDelegate(view)
{
}

QWidget *QSettingWifiDelegate::createItemWidget(QWidget *parent)
{
    auto *item = new QSettingWifiItem(parent);
    connect(item, &QSettingWifiItem::itemSelected, this, &QSettingWifiDelegate::itemSelected);
    return item;
}

void QSettingWifiDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index)
{
    static_cast<QSettingWifiItem *>(item)->setData(index, m_mode);
}
