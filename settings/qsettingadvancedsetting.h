#ifndef QSETTINGADVANCEDSETTING_H
#define QSETTINGADVANCEDSETTING_H

#include "widgets/velaform.h"

#include <QModelIndex>

class QListView;

namespace Ui {
class QSettingAdvancedSetting;
}

// The advanced page: a firmware update from the memory card, a restore of
// the default settings, and a restore that also clears the user data.
// Each is confirmed first.
class QSettingAdvancedSetting : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingAdvancedSetting(QWidget *parent = nullptr);
    ~QSettingAdvancedSetting() override;

    void activateForm() override;
    void deactivateForm() override {}

    QListView *listView() const;

    // The flush of all file systems before the data partition is cleared
    // and before a reboot; replaceable by tests.
    static void (*syncHook)();

signals:
    void recoverTitle();
    void restoreBegin(QString text);
    // A restore stopped before anything was cleared (the data partition
    // could not be let go, or the settings could not be replaced).
    void restoreFailed();

public slots:
    void settingItemSelect(const QModelIndex &index);
    void popform();
    void restore();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void startRestore();
    void showMessage(const QString &text);
    bool clearUserData();

    Ui::QSettingAdvancedSetting *ui;
    bool m_clearData = false;
};

// 1 when the card's update folder holds an update, else 0.
int hasFirmwareUpdate();
// Requests the update at the next start, flushes and reboots.
void iMtdCall();
// The update request on the nvram node; 0 in every case.
int requestNvramUpdate();

#endif
