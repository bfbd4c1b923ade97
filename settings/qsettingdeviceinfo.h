#ifndef QSETTINGDEVICEINFO_H
#define QSETTINGDEVICEINFO_H

#include "widgets/velaform.h"

#include <QStringList>

class QListView;
class QStringListModel;

namespace Ui {
class QSettingDeviceInfo;
}

// The device-information page: a read-only list of lines (device ID, the
// information items of the settings file, free space, the panel's and the
// touch panel's versions), rebuilt when the card comes or goes and when a
// USB host gives the storage back.
class QSettingDeviceInfo : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingDeviceInfo(QWidget *parent = nullptr);
    ~QSettingDeviceInfo() override;

    void activateForm() override;
    void deactivateForm() override {}

    void refreshInfo();
    QStringList lines() const;
    QListView *listView() const;

    // Stores the boot-loader, kernel and system version lines as the three
    // items after the fixed ones (run once at the first start).
    static void setInitInfo();

    // "%1.%2M" of a free space in kilobytes, one truncated decimal.
    static QString freeSpaceText(int kilobytes);

signals:
    void recoverTitle();

public slots:
    void popform();
    void handleUsbMountStateChanged(bool mounted);
    void handleMmcChanged(bool on);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::QSettingDeviceInfo *ui;
    QStringListModel *m_model;
};

// The touch panel's firmware version (request 6 on its command node); the
// byte keeps its value when the node does not open.
void GetTouchVersion(unsigned char *version);

#endif
