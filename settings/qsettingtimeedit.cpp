/*
 * Edits either the date and time or the time zone, as fixed for the object's life by the
 * constructor's page argument. The body stacks four pages: 0 date and 1 time for the first mode, 2
 * region and 3 city for the second. The slots that switch pages return at once when called in the
 * wrong mode. Save goes to saveDateTime, which hands the values to QSettingClock; cancel and Back
 * close the editor without calling it.
 */
#include "settings/qsettingtimeedit.h"
#include "ui_qsettingtimeedit.h"

#include "device/velaclock.h"
#include "settings/qsettingeditdate.h"
#include "settings/qsettingedittime.h"
#include "settings/qsettingedittimezone.h"
#include "settings/qsettingpagefooter.h"
#include "settings/qsettingpageheader.h"
#include "widgets/qsettingdialoginfo.h"
#include "widgets/velaformmanager.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

QSettingTimeEdit::QSettingTimeEdit(QWidget *parent, int page)
    : VelaForm(parent)
    , ui(new Ui::QSettingTimeEdit)
    , m_zoneMode(page != 0)
{
    ui->setupUi(this);
    ui->PageHeader->show();
    if (m_zoneMode) {
        // The region page once the editor is on the stack.
        ui->PageHeader->hide();
        QTimer::singleShot(0, this, &QSettingTimeEdit::handZoneEditOn);
    } else {
        handTimeEditOn();
    }

    // Read once, so that the date and the time shown belong to the same moment.
    const QDateTime now = VelaClock::now();
    QDate today = now.date();
    // A year up to 1989 is shown as 2010 with month and day kept. 2010 is no leap year, so 29
    // February 1988 becomes 28 February 2010; the 29th would make an invalid date. Only the
    // editor's start value changes here, not the clock.
    if (today.year() <= 1989)
        today = QDate(2010, today.month(), today.day() == 29 && today.month() == 2 ? 28 : today.day());
    ui->page_1->setDate(today);
    ui->page_2->setTime(now.time());

    connect(ui->PageFooter, &QSettingPageFooter::goClose, this, &QSettingTimeEdit::popForm);
    connect(ui->PageFooter, &QSettingPageFooter::goSave, this, &QSettingTimeEdit::saveDateTime);
    connect(ui->PageHeader, &QSettingPageHeader::goOn, this, &QSettingTimeEdit::handTimeEditOn);
    connect(ui->PageHeader, &QSettingPageHeader::goTimeZone, this, &QSettingTimeEdit::handZoneEditOn);
    connect(ui->PageHeader, &QSettingPageHeader::goOff, this, &QSettingTimeEdit::handTimeEditOff);
    connect(ui->page_3, &QSettingEditTimeZone::cityEnter, this, &QSettingTimeEdit::handCityEditOn);
    // Leads back from the cities to the regions, the reverse of cityEnter above.
    connect(ui->page_4, &QSettingEditTimeZoneCity::zoneEnter, this, &QSettingTimeEdit::handZoneEditOn);
    // saveDateTime asks the region page for the zone, so a change made on the city page has to be
    // reported there.
    connect(ui->page_4, &QSettingEditTimeZoneCity::timeZoneChanged, ui->page_3,
            &QSettingEditTimeZone::handleTimeZoneChanged);
    connect(this, &QSettingTimeEdit::pageUp, ui->page_3, &QSettingEditTimeZone::handlePageUp);
    connect(this, &QSettingTimeEdit::pageDown, ui->page_3, &QSettingEditTimeZone::handlePageDown);
}

QSettingTimeEdit::~QSettingTimeEdit()
{
    delete ui;
}

QSettingPageHeader *QSettingTimeEdit::header() const { return ui->PageHeader; }
QSettingPageFooter *QSettingTimeEdit::footer() const { return ui->PageFooter; }
QStackedWidget *QSettingTimeEdit::body() const { return ui->bodyArea; }
QSettingEditDate *QSettingTimeEdit::datePage() const { return ui->page_1; }
QSettingEditTime *QSettingTimeEdit::timePage() const { return ui->page_2; }
QSettingEditTimeZone *QSettingTimeEdit::regionPage() const { return ui->page_3; }
QSettingEditTimeZoneCity *QSettingTimeEdit::cityPage() const { return ui->page_4; }

// Without a form manager there is neither title nor menu bar to change. The title follows the mode
// and is translated in the menu's context, so it matches the row that was tapped.
void QSettingTimeEdit::activateForm()
{
    if (!formManager())
        return;
    formManager()->updateTitle(m_zoneMode ? QCoreApplication::translate("QSettingList", "Time Zone")
                                          : QCoreApplication::translate("QSettingList", "Current date and time"));
    if (QWidget *bar = formManager()->menuBar())
        bar->setVisible(false);
}

void QSettingTimeEdit::handTimeEditOn()
{
    // The two modes stay apart: the zone editor has no date page.
    if (m_zoneMode)
        return;
    ui->bodyArea->setCurrentIndex(0);
    // The two header buttons get opposite values, here and in handTimeEditOff, so they show which
    // of the two pages is up.
    ui->PageHeader->setDateButtonState(true);
    ui->PageHeader->setClockButtonState(false);
}

void QSettingTimeEdit::handTimeEditOff()
{
    if (m_zoneMode)
        return;
    ui->bodyArea->setCurrentIndex(1);
    ui->PageHeader->setDateButtonState(false);
    ui->PageHeader->setClockButtonState(true);
}

void QSettingTimeEdit::handZoneEditOn()
{
    if (!m_zoneMode)
        return;
    ui->bodyArea->setCurrentIndex(2);
    // Raising a page in the stack does not by itself direct the keys to it, so the focus is given
    // explicitly.
    ui->page_3->setFocus(Qt::OtherFocusReason);
}

// Called with the region that page_3 sends in cityEnter; the city page is given it each time, so
// it does not keep the region of an earlier visit.
void QSettingTimeEdit::handCityEditOn(int region)
{
    if (!m_zoneMode)
        return;
    ui->bodyArea->setCurrentIndex(3);
    ui->page_4->setRegion(region);
    ui->page_4->setFocus(Qt::OtherFocusReason);
    ui->PageHeader->showZoneButton(true);
}

void QSettingTimeEdit::saveDateTime()
{
    const QDate date = ui->page_1->date();
    const QTime time = ui->page_2->time();
    if (m_zoneMode) {
        int region, city;
        ui->page_3->getTimeZone(region, city);
        QSettingClock::saveZone(region, city);
    } else {
        // A bad date or time is reported in a modal dialog, then the editor stays open with
        // nothing saved, so the user can correct it.
        if (!date.isValid() || !time.isValid()) {
            QSettingDialogInfo dialog(this);
            dialog.setWrongInfo(tr("Error date or time"));
            dialog.exec();
            return;
        }
        QSettingClock::saveDate(QDateTime(date, time));
    }
    // popForm sends this again; the menu then just sets the same title twice.
    emit recoverTitle();
    QTimer::singleShot(0, this, &QSettingTimeEdit::popForm);
}

void QSettingTimeEdit::popForm()
{
    emit recoverTitle();
    if (formManager())
        formManager()->popForm(this);
}

// Back leaves the editor without saving, in both modes. The close is put off until this key event
// has been handled.
void QSettingTimeEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        event->accept();
        emit recoverTitle();
        QTimer::singleShot(0, this, &QSettingTimeEdit::popForm);
        return;
    }
    VelaForm::keyPressEvent(event);
}
