/*
 * Edits a time of day as four digit labels that hold the value themselves: setTime splits a time
 * into them and time() joins them again, with no copy kept beside them. A tap makes goClick move
 * the highlight, and the arrows call step, which reads the highlight to decide what changes. So
 * one digit at a time must be highlighted.
 */
#include "settings/qsettingedittime.h"
#include "ui_qsettingedittime.h"

#include <QPushButton>

QSettingEditTime::QSettingEditTime(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingEditTime)
{
    ui->setupUi(this);
    // Only the selected pair shows its arrows, so the minute pair's start hidden.
    ui->up_pic2->hide();
    ui->down_pic2->hide();
    // The hour's tens digit starts selected.
    ui->hour_1->setHighlighted(true);
    for (QSettingTimeEditLabel *l : digits())
        connect(l, &QSettingTimeEditLabel::goClick, this, &QSettingEditTime::goClick);
    for (QPushButton *b : {ui->up_pic1, ui->up_pic2})
        connect(b, &QPushButton::clicked, this, &QSettingEditTime::goButtonUpClick);
    for (QPushButton *b : {ui->down_pic1, ui->down_pic2})
        connect(b, &QPushButton::clicked, this, &QSettingEditTime::goButtonDownClick);
}

QSettingEditTime::~QSettingEditTime()
{
    delete ui;
}

QList<QSettingTimeEditLabel *> QSettingEditTime::digits() const
{
    return {ui->hour_1, ui->hour_2, ui->tensPlace, ui->onesPlace};
}

void QSettingEditTime::showPair(QSettingTimeEditLabel *tens, QSettingTimeEditLabel *ones, int value)
{
    tens->setValue(value / 10);
    tens->setDigit(value / 10);
    ones->setValue(value % 10);
    ones->setDigit(value % 10);
}

void QSettingEditTime::setTime(const QTime &time)
{
    showPair(ui->hour_1, ui->hour_2, time.hour());
    showPair(ui->tensPlace, ui->onesPlace, time.minute());
}

QTime QSettingEditTime::time() const
{
    return QTime(ui->hour_1->value() * 10 + ui->hour_2->value(),
                 ui->tensPlace->value() * 10 + ui->onesPlace->value(), 0);
}

void QSettingEditTime::goClick()
{
    for (QPushButton *b : {ui->up_pic1, ui->up_pic2, ui->down_pic1, ui->down_pic2})
        b->hide();
    for (QSettingTimeEditLabel *l : digits())
        l->setHighlighted(false);
    // The slot gets no argument, so the tapped label is found by its clicked flag. The flag is
    // cleared here, or a later tap could find this label first.
    for (QSettingTimeEditLabel *l : digits()) {
        if (!l->isClicked())
            continue;
        const bool hour = l == ui->hour_1 || l == ui->hour_2;
        (hour ? ui->up_pic1 : ui->up_pic2)->show();
        (hour ? ui->down_pic1 : ui->down_pic2)->show();
        l->setClicked(false);
        l->setHighlighted(true);
        return;
    }
}

void QSettingEditTime::goButtonUpClick()
{
    step(1);
}

void QSettingEditTime::goButtonDownClick()
{
    step(-1);
}

// A tens digit steps alone and stops at its limits: raising the tens of hour 19 would give 29, so
// nothing happens. A ones digit steps the whole pair with carry and wrap: 09 up gives 10.
void QSettingEditTime::step(int by)
{
    const int hour = ui->hour_1->value() * 10 + ui->hour_2->value();
    const int minute = ui->tensPlace->value() * 10 + ui->onesPlace->value();
    if (ui->hour_1->isHighlighted()) {
        const int t = ui->hour_1->value() + by;
        if (t == 0 || t == 1 || (t == 2 && ui->hour_2->value() <= 3))
            showPair(ui->hour_1, ui->hour_2, t * 10 + ui->hour_2->value());
    } else if (ui->hour_2->isHighlighted()) {
        // The added 24 keeps the remainder from going negative: 00 down gives (0 - 1 + 24) % 24 =
        // 23.
        showPair(ui->hour_1, ui->hour_2, (hour + by + 24) % 24);
    } else if (ui->tensPlace->isHighlighted()) {
        const int t = ui->tensPlace->value() + by;
        if (t >= 0 && t <= 5)
            showPair(ui->tensPlace, ui->onesPlace, t * 10 + ui->onesPlace->value());
    } else if (ui->onesPlace->isHighlighted()) {
        showPair(ui->tensPlace, ui->onesPlace, (minute + by + 60) % 60);
    }
}
