#ifndef QSETTINGTIMEEDIT_H
#define QSETTINGTIMEEDIT_H

#include "services/qsettingclock.h"
#include "widgets/velaform.h"

class QSettingEditDate;
class QSettingEditTime;
class QSettingEditTimeZone;
class QSettingEditTimeZoneCity;
class QSettingPageHeader;
class QSettingPageFooter;
class QStackedWidget;

namespace Ui {
class QSettingTimeEdit;
}

// The date and time editor, pushed by the settings menu: page 0 edits the
// date and the time (the header's two buttons switch between them), any
// other page the time zone (region, then city). Save applies the result
// through the clock; Cancel and Back leave without changes. The clock's
// static operations are those of QSettingClock.
class QSettingTimeEdit : public VelaForm, public QSettingClock
{
    Q_OBJECT

public:
    QSettingTimeEdit(QWidget *parent, int page);
    ~QSettingTimeEdit() override;

    void activateForm() override;
    void deactivateForm() override {}

    bool isZoneMode() const { return m_zoneMode; }
    QSettingPageHeader *header() const;
    QSettingPageFooter *footer() const;
    QStackedWidget *body() const;
    QSettingEditDate *datePage() const;
    QSettingEditTime *timePage() const;
    QSettingEditTimeZone *regionPage() const;
    QSettingEditTimeZoneCity *cityPage() const;

signals:
    void recoverTitle();
    void pageUp();
    void pageDown();

public slots:
    void handTimeEditOn();
    void handTimeEditOff();
    void handZoneEditOn();
    void handCityEditOn(int region);
    void saveDateTime();
    void popForm();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::QSettingTimeEdit *ui;
    bool m_zoneMode;
};

#endif
