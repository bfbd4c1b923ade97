#ifndef QSETTINGEDITTIMEZONE_H
#define QSETTINGEDITTIMEZONE_H

#include "widgets/velaform.h"

#include <QModelIndex>

class QStringListModel;
class QTimeZoneList;
class VelaPageSlider;
class QLabel;

namespace Ui {
class QSettingEditTimeZone;
}

// The time-zone pages of the date and time editor. The region page lists
// the 13 regions of the time-zone table; a tap opens the city page of that
// region. A tap on a city makes it, with its region, the region page's
// pending zone, which the editor stores when it saves. Both pages show the
// stored zone in their caption row.
class QSettingEditTimeZone : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingEditTimeZone(QWidget *parent = nullptr);
    ~QSettingEditTimeZone() override;

    void activateForm() override;
    void deactivateForm() override {}

    // The pending zone: the city last chosen, else the stored zone.
    void getTimeZone(int &region, int &city) const;

    // The stored zone as the caption shows it: the region's name, " \ ", the
    // city's name (translated); the region alone for a city outside it,
    // nothing for a region outside the table.
    static QString currentZoneText();
    static QString currentCityName();

    QTimeZoneList *list() const;
    VelaPageSlider *pageBar() const;
    QLabel *zoneLabel() const;

signals:
    void recoverTitle();
    void cityEnter(int region);

public slots:
    void popForm();
    void handlePageUp();
    void handlePageDown();
    void handleTimeZoneChanged(int region, int city);
    void settingItemSelect(const QModelIndex &index);
    void setTimeZone(int region);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::QSettingEditTimeZone *ui;
    QStringListModel *m_model;
    int m_region = 4;
    int m_city = 0;
    int m_pendingRegion = 4;
    int m_pendingCity = 0;
};

class QSettingEditTimeZoneCity : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingEditTimeZoneCity(QWidget *parent = nullptr);
    ~QSettingEditTimeZoneCity() override;

    void activateForm() override;
    void deactivateForm() override {}

    // Lists the cities of a region (none for a region outside the table),
    // from the first page.
    void setRegion(int region);
    int region() const { return m_region; }
    int city() const { return m_city; }

    QTimeZoneList *list() const;
    VelaPageSlider *pageBar() const;

signals:
    void recoverTitle();
    void timeZoneChanged(int region, int city);
    void zoneEnter();

public slots:
    void popForm();
    void settingItemSelect(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::QSettingEditTimeZone *ui;
    QStringListModel *m_model;
    int m_region = 4;
    int m_city = 0;
};

#endif
