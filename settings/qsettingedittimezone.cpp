/*
 * Shows the regions and cities of TimeZoneTable on two pages built from the same form. The region
 * page sends the tapped row out with cityEnter, setRegion fills the city page, and a tapped city
 * goes out with timeZoneChanged; handleTimeZoneChanged keeps such a pair as the pending zone for
 * getTimeZone. Nothing here stores a zone: the captions read the one QSettingClock has stored. Row
 * numbers serve directly as table indexes throughout.
 */
#include "settings/qsettingedittimezone.h"
#include "ui_qsettingedittimezone.h"

#include "device/vela.h"
#include "services/qsettingclock.h"
#include "services/timezonetable.h"
#include "settings/qitemlist.h"
#include "widgets/velaformmanager.h"
#include "widgets/velapageslider.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QStringListModel>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/tznames.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// The regions' names, for the translators; the table keeps them in English.
[[maybe_unused]] const char *const regionNames[] = {
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Africa"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "America"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Antarctica"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Arctic"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Asia"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Atlantic"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Australia"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Brazil"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Canada"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Chile"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Europe"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Indian"),
    QT_TRANSLATE_NOOP("QSettingEditTimeZone", "Pacific"),
    // A place whose name ICU keeps in English.
    QT_TRANSLATE_NOOP("QSettingEditTimeZoneCity", "Montreal"),
};

// The index is passed on unchecked, so callers check a stored region first. Without a translation,
// translate() gives back the English name.
QString regionText(int region)
{
    return QCoreApplication::translate("QSettingEditTimeZone", TimeZoneTable::regionName(region).toLatin1().constData());
}

// The place's name in the program's language: ICU's name of the zone's
// example place ("Africa/Addis_Ababa" is 亚的斯亚贝巴 in Chinese), else the
// translation, else the table's English name.
QString cityText(int region, int city)
{
    const QString name = TimeZoneTable::cityName(region, city);
    // translate() returns its source text when it finds no translation, so a result that differs
    // from the name is a real translation and wins over ICU. In English and the C locale the name
    // is used as it is.
    const QString translated = QCoreApplication::translate("QSettingEditTimeZoneCity", name.toLatin1().constData());
    const QLocale locale;
    if (locale.language() == QLocale::English || locale.language() == QLocale::C || translated != name)
        return translated;
    // ICU's name object is kept between calls, since a city list asks for many names in a row, and
    // is made again only when the default locale's name changes. If making it fails the pointer
    // stays null, so this call falls back to English and the next one tries again.
    static std::unique_ptr<icu::TimeZoneNames> names;
    static QString namesLocale;
    if (!names || namesLocale != locale.name()) {
        UErrorCode error = U_ZERO_ERROR;
        names.reset(icu::TimeZoneNames::createInstance(icu::Locale(locale.name().toLatin1().constData()), error));
        namesLocale = locale.name();
        if (U_FAILURE(error))
            names.reset();
    }
    if (!names)
        return name;
    // Builds the zone's id from the table's names: region "Africa" and city "Addis Ababa" give
    // "Africa/Addis_Ababa". The replacement works on a copy, because name is still the fallback
    // below.
    const QString id = TimeZoneTable::regionName(region) + QLatin1Char('/') + QString(name).replace(QLatin1Char(' '), QLatin1Char('_'));
    UErrorCode error = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool system = false;
    // ICU files its place names under canonical ids, so an id that is only an alias is resolved
    // first. An id ICU does not know sets the error and leaves the English name.
    icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(id.toStdString()), canonical, system, error);
    if (U_FAILURE(error))
        return name;
    icu::UnicodeString place;
    names->getExemplarLocationName(canonical, place);
    // ICU marks the string bogus when it has no place name for the zone.
    if (place.isBogus() || place.isEmpty())
        return name;
    // The length is passed because getBuffer() does not promise a terminating null.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(place.getBuffer()), place.length());
}

// The common form of both pages: the list, its page bar and their links.
void setUpPage(Ui::QSettingEditTimeZone *ui, VelaForm *page)
{
    ui->setupUi(page);
    // The list reports its page to the bar, and the bar's buttons ask the list to turn. The cast
    // picks the overload of setPage that takes two ints.
    QObject::connect(ui->listView, &QItemList::setPage, ui->pageField,
                     static_cast<void (VelaPageSlider::*)(int, int)>(&VelaPageSlider::setPage));
    QObject::connect(ui->pageField, &VelaPageSlider::previousPagePressed, ui->listView, &QItemList::prePage);
    QObject::connect(ui->pageField, &VelaPageSlider::nextPagePressed, ui->listView, &QItemList::nextPage);
    // Read once, when the page is built; a zone stored later does not change this text by itself.
    ui->city->setText(QSettingEditTimeZone::currentZoneText());
}

// The page's own title when it is a form of its own (inside the editor the
// editor's title stays).
void activatePage(VelaForm *page)
{
    if (!page->formManager())
        return;
    page->formManager()->updateTitle(QCoreApplication::translate("QSettingList", "Current time zone"));
    if (QWidget *bar = page->formManager()->menuBar())
        bar->setVisible(false);
    // With the focus on the page itself, its keyPressEvent gets the keys.
    page->setFocus(Qt::OtherFocusReason);
}

// Page Up and Page Down turn the list's pages.
bool pageKey(QKeyEvent *event, VelaPageSlider *bar)
{
    // Returns true only for the two keys it has used up; on false the caller hands the event to
    // VelaForm.
    if (event->key() == Qt::Key_PageUp)
        bar->previousPage();
    else if (event->key() == Qt::Key_PageDown)
        bar->nextPage();
    else
        return false;
    event->accept();
    return true;
}

} // namespace

QSettingEditTimeZone::QSettingEditTimeZone(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingEditTimeZone)
    , m_model(new QStringListModel(this))
{
    setUpPage(ui, this);
    QStringList regions;
    // Regions are added in table order without gaps, so settingItemSelect can send the row as the
    // region's index. Sorting or filtering this list would break that.
    for (int r = 0; r < TimeZoneTable::regionCount(); ++r)
        regions << regionText(r);
    m_model->setStringList(regions);
    ui->listView->setModel(m_model);
    connect(ui->listView, &QItemList::clicked, this, &QSettingEditTimeZone::settingItemSelect);
    QSettingClock::storedZone(m_region, m_city);
    qDebug("zone region = %d", m_region);
    qDebug("zone city = %d", m_city);
    // Pending starts equal to stored, so getTimeZone gives the stored zone back unchanged when no
    // city is chosen.
    m_pendingRegion = m_region;
    m_pendingCity = m_city;
}

QSettingEditTimeZone::~QSettingEditTimeZone()
{
    delete ui;
}

QString QSettingEditTimeZone::currentCityName()
{
    int region, city;
    QSettingClock::storedZone(region, city);
    // The stored pair may lie outside the table, so it is checked before any name is looked up.
    if (!TimeZoneTable::contains(region, city))
        return QString();
    return cityText(region, city);
}

QString QSettingEditTimeZone::currentZoneText()
{
    int region, city;
    QSettingClock::storedZone(region, city);
    // A bad region must be caught first, since regionText does not check its index. A good region
    // with a bad city still shows the region alone.
    if (region < 0 || region >= TimeZoneTable::regionCount())
        return QString();
    if (!TimeZoneTable::contains(region, city))
        return regionText(region);
    return regionText(region) + QStringLiteral(" \\ ") + currentCityName();
}

QTimeZoneList *QSettingEditTimeZone::list() const
{
    return ui->listView;
}

VelaPageSlider *QSettingEditTimeZone::pageBar() const
{
    return ui->pageField;
}

QLabel *QSettingEditTimeZone::zoneLabel() const
{
    return ui->city;
}

void QSettingEditTimeZone::activateForm()
{
    activatePage(this);
}

void QSettingEditTimeZone::getTimeZone(int &region, int &city) const
{
    region = m_pendingRegion;
    city = m_pendingCity;
}

void QSettingEditTimeZone::popForm()
{
    emit recoverTitle();
    if (formManager())
        formManager()->popForm(this);
}

void QSettingEditTimeZone::handlePageUp()
{
    ui->pageField->previousPage();
}

void QSettingEditTimeZone::handlePageDown()
{
    ui->pageField->nextPage();
}

void QSettingEditTimeZone::handleTimeZoneChanged(int region, int city)
{
    // Only the pending pair changes; the stored zone stays as it is until the caller of
    // getTimeZone saves it.
    m_pendingRegion = region;
    m_pendingCity = city;
}

void QSettingEditTimeZone::settingItemSelect(const QModelIndex &index)
{
    emit cityEnter(index.row());
}

void QSettingEditTimeZone::setTimeZone(int region)
{
    m_region = region;
}

void QSettingEditTimeZone::keyPressEvent(QKeyEvent *event)
{
    if (!pageKey(event, ui->pageField))
        VelaForm::keyPressEvent(event);
}

QSettingEditTimeZoneCity::QSettingEditTimeZoneCity(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingEditTimeZone)
    , m_model(new QStringListModel(this))
{
    setUpPage(ui, this);
    connect(ui->listView, &QItemList::clicked, this, &QSettingEditTimeZoneCity::settingItemSelect);
    // The list stays empty until setRegion is called; until then region() and city() give the
    // stored zone.
    QSettingClock::storedZone(m_region, m_city);
}

QSettingEditTimeZoneCity::~QSettingEditTimeZoneCity()
{
    delete ui;
}

QTimeZoneList *QSettingEditTimeZoneCity::list() const
{
    return ui->listView;
}

VelaPageSlider *QSettingEditTimeZoneCity::pageBar() const
{
    return ui->pageField;
}

void QSettingEditTimeZoneCity::activateForm()
{
    activatePage(this);
}

void QSettingEditTimeZoneCity::setRegion(int region)
{
    m_region = region;
    QStringList cities;
    // Cities keep the table's order, because settingItemSelect takes the row as the city's index.
    for (int c = 0; c < TimeZoneTable::cityCount(region); ++c)
        cities << cityText(region, c);
    m_model->setStringList(cities);
    ui->listView->setModel(m_model);
    // Comes last, when the model is filled and attached, so that the pages are worked out from the
    // new region's cities.
    ui->listView->updatePage();
}

void QSettingEditTimeZoneCity::popForm()
{
    emit recoverTitle();
    if (formManager())
        formManager()->popForm(this);
}

void QSettingEditTimeZoneCity::settingItemSelect(const QModelIndex &index)
{
    qDebug("timezone = %d", index.row());
    // Set before the signal, so a slot that asks city() already gets the new choice.
    m_city = index.row();
    emit timeZoneChanged(m_region, m_city);
    // Back and the page keys go to the page, not to the list.
    setFocus(Qt::OtherFocusReason);
}

void QSettingEditTimeZoneCity::keyPressEvent(QKeyEvent *event)
{
    // Back does not reach VelaForm here: zoneEnter asks for the region page instead, and the city
    // page does not pop itself.
    if (event->key() == Qt::Key_Back) {
        event->accept();
        emit zoneEnter();
        return;
    }
    if (!pageKey(event, ui->pageField))
        VelaForm::keyPressEvent(event);
}
