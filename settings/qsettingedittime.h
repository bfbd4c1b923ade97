#ifndef QSETTINGEDITTIME_H
#define QSETTINGEDITTIME_H

#include "widgets/velaform.h"

#include <QList>
#include <QTime>

class QSettingTimeEditLabel;

namespace Ui {
class QSettingEditTime;
}

// The time page of the date and time editor: two hour and two minute
// digits as pictures; a tap selects one digit, the arrows above and below
// its pair step it.
class QSettingEditTime : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingEditTime(QWidget *parent = nullptr);
    ~QSettingEditTime() override;

    void setTime(const QTime &time);
    // Hours and minutes entered, seconds 0.
    QTime time() const;

public slots:
    void goClick();
    void goButtonUpClick();
    void goButtonDownClick();

private:
    void step(int by);
    void showPair(QSettingTimeEditLabel *tens, QSettingTimeEditLabel *ones, int value);
    QList<QSettingTimeEditLabel *> digits() const;

    Ui::QSettingEditTime *ui;
};

#endif
