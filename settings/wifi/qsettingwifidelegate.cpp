/*
 * Provides the Wi-Fi list with its row widget, fills it from the model index and the current row
 * mode, and passes its selection signal on.
 */
#include "settings/wifi/qsettingwifidelegate.h"
#include "settings/wifi/qsettingwifiitem.h"

#include <QAbstractScrollArea>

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
    // The cast holds because createItemWidget() makes no other type.
    static_cast<QSettingWifiItem *>(item)->setData(index, m_mode);
}

QSize QSettingWifiDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = VelaItemDelegate::sizeHint(option, index);
    if (auto *list = qobject_cast<QAbstractScrollArea *>(view())) {
        // Until the viewport has a width, the base class's width stands.
        if (list->viewport()->width() > 0)
            size.setWidth(list->viewport()->width());
    }
    return size;
}
