/*
 * Declares the page that switches the op mode; a tap on a valid row or the Back key sends
 * recoverTitle and then closes it through popform.
 */
#ifndef QSETTINGPOWERSAVING_H
#define QSETTINGPOWERSAVING_H

#include "widgets/velaform.h"

#include <QModelIndex>

class QListView;
class QSettingListDelegate;

namespace Ui {
class QSettingPowerSaving;
}

// The power-saving page: op mode "On" or "Off" ("setting/op_mode/on").
class QSettingPowerSaving : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingPowerSaving(QWidget *parent = nullptr);
    ~QSettingPowerSaving() override;

    void activateForm() override;
    void deactivateForm() override {}

    QListView *listView() const;
    QSettingListDelegate *delegate() const { return m_delegate; }

signals:
    void recoverTitle();

public slots:
    void settingItemSelect(const QModelIndex &index);
    void popform();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::QSettingPowerSaving *ui;
    // Comes from QSettingChoice::setUp in the constructor; the destructor leaves it alone.
    QSettingListDelegate *m_delegate = nullptr;
};

#endif
