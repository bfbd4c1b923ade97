#ifndef QSETTINGEDITDATE_H
#define QSETTINGEDITDATE_H

#include "widgets/velaform.h"

#include <QDate>
#include <QList>

class QSettingTimeEditLabel;

namespace Ui {
class QSettingEditDate;
}

// The date page of the date and time editor: the year, two month digits
// and two day digits as pictures. A tap selects the year or one digit; the
// arrows under the selection step it. A date that became impossible through
// a year or month step (31 February) stays until Save refuses it.
class QSettingEditDate : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingEditDate(QWidget *parent = nullptr);
    ~QSettingEditDate() override;

    void setDate(const QDate &date);
    // The date entered; a null date when the digits form none.
    QDate date() const;

public slots:
    void goClick();
    void goButtonUpClick();
    void goButtonDownClick();

private:
    void step(int by);
    void showYear(int year);
    void showPair(QSettingTimeEditLabel *tens, QSettingTimeEditLabel *ones, int value);
    QList<QSettingTimeEditLabel *> digits() const;

    Ui::QSettingEditDate *ui;
};

#endif
