/*
 * Edits a date on eight digit labels that hold the state themselves: date() puts the date together
 * from their values. The full year lies in year_1, and the other three year labels only display a
 * digit, while month and day keep one digit per label. A tap lets goClick move the highlight to
 * the year or one digit. An arrow then reaches step, which finds its target by that highlight and
 * writes the new value back through showYear or showPair.
 */
#include "settings/qsettingeditdate.h"
#include "ui_qsettingeditdate.h"

#include <QPushButton>

QSettingEditDate::QSettingEditDate(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingEditDate)
{
    ui->setupUi(this);
    // Leaves only the year's arrows visible, to agree with the selection made below.
    for (QPushButton *b : {ui->up_pic2, ui->up_pic3, ui->down_pic2, ui->down_pic3})
        b->hide();
    // The year starts selected.
    for (QSettingTimeEditLabel *l : {ui->year_1, ui->year_2, ui->year_3, ui->year_4}) {
        l->setPlainBackground(true);
        l->setHighlighted(true);
    }
    // Signal to signal: a tap on one of these is sent on by year_1, whose own connection below
    // then calls goClick. Connecting them to goClick as well would run it twice for one tap.
    for (QSettingTimeEditLabel *l : {ui->year_2, ui->year_3, ui->year_4})
        connect(l, &QSettingTimeEditLabel::goClick, ui->year_1, &QSettingTimeEditLabel::goClick);
    for (QSettingTimeEditLabel *l : {ui->year_1, ui->month_1, ui->month_2, ui->day_1, ui->day_2})
        connect(l, &QSettingTimeEditLabel::goClick, this, &QSettingEditDate::goClick);
    for (QPushButton *b : {ui->up_pic1, ui->up_pic2, ui->up_pic3})
        connect(b, &QPushButton::clicked, this, &QSettingEditDate::goButtonUpClick);
    for (QPushButton *b : {ui->down_pic1, ui->down_pic2, ui->down_pic3})
        connect(b, &QPushButton::clicked, this, &QSettingEditDate::goButtonDownClick);
}

QSettingEditDate::~QSettingEditDate()
{
    delete ui;
}

QList<QSettingTimeEditLabel *> QSettingEditDate::digits() const
{
    return {ui->year_1, ui->year_2, ui->year_3, ui->year_4, ui->month_1, ui->month_2, ui->day_1, ui->day_2};
}

// 2024 is stored whole in year_1 and shown as 2, 0, 2, 4. step and date() read the year from
// year_1 alone, so a change must come through here to keep the digits in agreement.
void QSettingEditDate::showYear(int year)
{
    ui->year_1->setValue(year);
    ui->year_1->setDigit(year / 1000 % 10);
    ui->year_2->setDigit(year / 100 % 10);
    ui->year_3->setDigit(year / 10 % 10);
    ui->year_4->setDigit(year % 10);
}

// Expects 0 to 99, so that each label gets a single digit: 7 gives 0 and 7, 31 gives 3 and 1.
void QSettingEditDate::showPair(QSettingTimeEditLabel *tens, QSettingTimeEditLabel *ones, int value)
{
    tens->setValue(value / 10);
    tens->setDigit(value / 10);
    ones->setValue(value % 10);
    ones->setDigit(value % 10);
}

// A null date has year, month and day 0, so every digit becomes 0.
void QSettingEditDate::setDate(const QDate &date)
{
    showYear(date.year());
    showPair(ui->month_1, ui->month_2, date.month());
    showPair(ui->day_1, ui->day_2, date.day());
}

QDate QSettingEditDate::date() const
{
    const int month = ui->month_1->value() * 10 + ui->month_2->value();
    const int day = ui->day_1->value() * 10 + ui->day_2->value();
    const QDate d(ui->year_1->value(), month, day);
    return d.isValid() ? d : QDate();
}

void QSettingEditDate::goClick()
{
    for (QPushButton *b : {ui->up_pic1, ui->up_pic2, ui->up_pic3, ui->down_pic1, ui->down_pic2, ui->down_pic3})
        b->hide();
    ui->year_br->hide();
    for (QSettingTimeEditLabel *l : digits())
        l->setHighlighted(false);

    QSettingTimeEditLabel *chosen = nullptr;
    for (QSettingTimeEditLabel *l : digits())
        if (l->isClicked()) {
            chosen = l;
            break;
        }
    // The old selection is already gone at this point, so without a clicked label nothing is
    // highlighted and step changes nothing.
    if (!chosen)
        return;
    if (chosen == ui->year_1 || chosen == ui->year_2 || chosen == ui->year_3 || chosen == ui->year_4) {
        ui->year_br->show();
        ui->up_pic1->show();
        ui->down_pic1->show();
        for (QSettingTimeEditLabel *l : {ui->year_1, ui->year_2, ui->year_3, ui->year_4}) {
            // The click is used up here. Left set, it would be found first at the next tap, since
            // the year labels lead the list, and the year would be chosen again.
            l->setClicked(false);
            l->setHighlighted(true);
        }
        return;
    }
    const bool month = chosen == ui->month_1 || chosen == ui->month_2;
    (month ? ui->up_pic2 : ui->up_pic3)->show();
    (month ? ui->down_pic2 : ui->down_pic3)->show();
    chosen->setClicked(false);
    chosen->setHighlighted(true);
}

void QSettingEditDate::goButtonUpClick()
{
    step(1);
}

void QSettingEditDate::goButtonDownClick()
{
    step(-1);
}

void QSettingEditDate::step(int by)
{
    const int y = ui->year_1->value();
    const int m = ui->month_1->value() * 10 + ui->month_2->value();
    const int d = ui->day_1->value() * 10 + ui->day_2->value();
    // One label speaks for the whole year, because goClick highlights the four together.
    if (ui->year_1->isHighlighted()) {
        const int year = y + by;
        // A step outside 1990 to 9999 is ignored; the year does not wrap round as the month's ones
        // digit does.
        if (year >= 1990 && year <= 9999)
            showYear(year);
    } else if (ui->month_1->isHighlighted()) {
        const int t = ui->month_1->value() + by;
        const int month = t * 10 + ui->month_2->value();
        // The ones digit is kept, so 02 steps up to 12, but 05 would become 15 and 10 would become
        // 00; both are refused and the month stays.
        if ((t == 0 || t == 1) && month >= 1 && month <= 12)
            showPair(ui->month_1, ui->month_2, month);
    } else if (ui->month_2->isHighlighted()) {
        // The ones digit steps the whole month: 09 goes to 10, 12 wraps to 01, and 01 steps down
        // to 12.
        int month = m + by;
        if (month > 12)
            month = 1;
        else if (month < 1)
            month = 12;
        showPair(ui->month_1, ui->month_2, month);
    } else if (ui->day_1->isHighlighted()) {
        const int day = (ui->day_1->value() + by) * 10 + ui->day_2->value();
        // Tens of the day follow the month's length: in April 20 goes up to 30, while 21 would
        // become 31 and stays.
        if (ui->day_1->value() + by >= 0 && QDate::isValid(y, m, day))
            showPair(ui->day_1, ui->day_2, day);
    } else if (ui->day_2->isHighlighted()) {
        int day = d + by;
        // Going up past the last day wraps to 1. Going down from 1 searches back from 31 for the
        // month's last day: in April 31 is refused and 30 is taken. The search can end at 28
        // because every month has that day.
        if (!QDate::isValid(y, m, day)) {
            if (by > 0) {
                day = 1;
            } else {
                day = 31;
                while (day > 28 && !QDate::isValid(y, m, day))
                    --day;
            }
        }
        showPair(ui->day_1, ui->day_2, day);
    }
}
