#ifndef QSETTINGSCREENSAVER_H
#define QSETTINGSCREENSAVER_H

#include "widgets/velaform.h"

#include <QModelIndex>

class QListView;
class QSettingListDelegate;
class QSettingPageHeader;

namespace Ui {
class QSettingScreenSaver;
}

// The screen-saver page: the header's ON and OFF switch the screen saver
// ("setting/screensaver/on"), the rows choose its delay
// ("setting/screensaver/t_screensaver": 5, 10 or 30 minutes).
class QSettingScreenSaver : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingScreenSaver(QWidget *parent = nullptr);
    ~QSettingScreenSaver() override;

    void activateForm() override;
    void deactivateForm() override {}

    QListView *listView() const;
    QSettingPageHeader *header() const;
    QSettingListDelegate *delegate() const { return m_delegate; }

signals:
    void recoverTitle();

public slots:
    void settingItemSelect(const QModelIndex &index);
    void setDisabled();
    void setEnabled();
    void popform();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyPower();

    Ui::QSettingScreenSaver *ui;
    QSettingListDelegate *m_delegate = nullptr;
};

#endif
