#ifndef QSETTINGLIST_H
#define QSETTINGLIST_H

#include "widgets/velaform.h"

#include <QModelIndex>

class QStringListModel;

namespace Ui {
class QSettingList;
}

// The settings menu: nine rows in a paged list; a tap opens the row's page
// on top of the menu.
class QSettingList : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingList(QWidget *parent = nullptr);
    ~QSettingList() override;

    void activateForm() override;

    // The menu rows, in order (the row number is the selection id).
    enum Row { Orientation, Wifi, Language, DateTime, TimeZone, Advanced, DeviceInfo, PowerSaving, ScreenSaver };

signals:
    void restoreBegin(QString text);
    // A restore ended without replacing the settings: the busy pop-up goes.
    void restoreFailed();

public slots:
    void settingItemSelect(const QModelIndex &index);
    void recoverTitle();
    void popform();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::QSettingList *ui;
    QStringListModel *m_model;
};

#endif
