#ifndef QSETTINGWIFIDELEGATE_H
#define QSETTINGWIFIDELEGATE_H

#include "widgets/velaitemdelegate.h"

// The Wi-Fi list's row painter: one QSettingWifiItem filled per row.
// A network row carries its fields as roles of the model.
class QSettingWifiDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    enum Role {
        StatusRole = Qt::UserRole + 1,   // 0 none, 1 connected, 2 connecting
        IdentityRole,                    // name, "*", access point address
        KeyRole,                         // "on" encrypted, "off" open
        LevelRole                        // 1 to 4 bars, 5 a saved hidden network
    };

    explicit QSettingWifiDelegate(QWidget *view);

    // Row modes: 0 no-network message, 1 network rows, 2 radio-off message.
    void setRadioOffMode(bool on) { m_mode = on ? 2 : 1; }
    void setEmptyMode(bool on) { m_mode = on ? 0 : 1; }
    int mode() const { return m_mode; }

    // A row is as wide as the list that shows it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

signals:
    void itemSelected(const QModelIndex &index, bool setup);

private:
    int m_mode = 2;
};

#endif
