#ifndef QSETTINGWIFIITEM_H
#define QSETTINGWIFIITEM_H

#include <QPersistentModelIndex>
#include <QWidget>

namespace Ui {
class QSettingWifiItem;
}

// One row of the Wi-Fi list: connection picture, network name, lock,
// signal bars and the setup button; or, in the message modes, one text.
// A network row's fields come from the model's roles (see
// QSettingWifiDelegate), so no character of a name can upset them.
class QSettingWifiItem : public QWidget
{
    Q_OBJECT

public:
    explicit QSettingWifiItem(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~QSettingWifiItem() override;

    // mode: 0 no-network message, 1 network row, 2 radio-off message.
    void setData(const QModelIndex &index, int mode);
    // Shows or hides the row's pictures and button (not the row itself).
    void setVisible(bool visible) override;

    QModelIndex index() const { return m_index; }

signals:
    void itemSelected(const QModelIndex &index, bool setup);

public slots:
    void wifSetup();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::QSettingWifiItem *ui;
    QPersistentModelIndex m_index;
};

#endif
