/*
 * Lists the languages and turns a tap into a stored setting followed by the end of the program.
 * settingItemSelect stores the code and announces the wait, and languageChange runs after the
 * delay and leaves the event loop. An id of zero or more is at once the row in the list and the
 * index in the code table, while negative ids stand for known codes without a row.
 */
#include "settings/qsettinglanguagelist.h"
#include "ui_qsettinglanguagelist.h"

#include "device/vela.h"
#include "services/qmusicutil.h"
#include "widgets/velaformmanager.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QStringListModel>
#include <QTimer>

namespace {

// One value for the whole program, not for each page; setQuitDelay changes it for choices made
// afterwards.
int quitDelay = 1500;

// Must keep the order of the names given to the model in the constructor: index 8 is "fr" and row
// 8 is French. A code added here also needs a place in lookupOrder, or languageId reads it as
// English.
const char *const listed[] = {
    "en", "ru", "bg", "hr", "cs", "da", "nl", "et", "fr", "de", "el", "hu",
    "it", "lv", "lt", "pl", "ro", "sr", "sk", "sl", "es", "sv", "tr", "uk",
    "zh_CN", "zh_TW",
};
const char *const unlisted[] = {"ja", "no", "th", "ko"};   // ids -1 .. -4

// The order in which a stored code is compared.
const char *const lookupOrder[] = {
    "zh_TW", "zh_CN", "da", "ja", "ru", "no", "sv", "th", "tr", "ko", "de", "fr", "es", "nl",
    "it", "uk", "cs", "pl", "bg", "hr", "et", "el", "hu", "lv", "lt", "ro", "sr", "sk", "sl",
};

} // namespace

QSettingLanguageList::QSettingLanguageList(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingLanguageList)
    , m_model(new QStringListModel(this))
{
    ui->setupUi(this);
    connect(ui->listView, &QItemList::setPage, ui->pageField,
            static_cast<void (VelaPageSlider::*)(int, int)>(&VelaPageSlider::setPage));
    m_model->setStringList({
        tr("English"), tr("Russian"), tr("Bulgarian"), tr("Croatian"), tr("Czech"), tr("Danish"),
        tr("Dutch"), tr("Estonian"), tr("French"), tr("German"), tr("Greek"), tr("Hungarian"),
        tr("Italian"), tr("Latvian"), tr("Lithuanian"), tr("Polish"), tr("Romanian"), tr("Serbian"),
        tr("Slovak"), tr("Slovenian"), tr("Spanish"), tr("Swedish"), tr("Turkish"), tr("Ukrainian"),
        // The Chinese languages of the device image, named in their own
        // writing as every reader of them looks for them.
        QStringLiteral("简体中文"), QStringLiteral("繁體中文"),
    });
    ui->listView->setModel(m_model);
    connect(ui->listView, &QItemList::clicked, this, &QSettingLanguageList::settingItemSelect);
    // Without a stored setting English is current. A code without a row gives a negative id, and
    // then no row is marked.
    m_currentId = languageId(Vela::settings()->value(QStringLiteral("setting/language"), QStringLiteral("en")).toString());
    if (m_currentId >= 0)
        ui->listView->setCurrentIndex(m_model->index(m_currentId));
    connect(ui->pageField, &VelaPageSlider::previousPagePressed, ui->listView, &QItemList::prePage);
    connect(ui->pageField, &VelaPageSlider::nextPagePressed, ui->listView, &QItemList::nextPage);
}

QSettingLanguageList::~QSettingLanguageList()
{
    delete ui;
}

// A negative id counts from -1, so -3 reads unlisted[2], "th". Ids past either table, such as 26
// or -5, give "en".
QString QSettingLanguageList::languageCode(int id)
{
    if (id >= 0 && id < int(sizeof listed / sizeof *listed))
        return QLatin1String(listed[id]);
    if (id < 0 && -id <= int(sizeof unlisted / sizeof *unlisted))
        return QLatin1String(unlisted[-id - 1]);
    return QStringLiteral("en");
}

// The reverse of languageCode: "fr" gives 8 and "ko", the fourth unlisted code, gives -4. A code
// that is not in lookupOrder gives 0.
int QSettingLanguageList::languageId(const QString &code)
{
    for (const char *c : lookupOrder) {
        if (code != QLatin1String(c))
            continue;
        for (int i = 0; i < int(sizeof unlisted / sizeof *unlisted); ++i)
            if (code == QLatin1String(unlisted[i]))
                return -i - 1;
        for (int i = 0; i < int(sizeof listed / sizeof *listed); ++i)
            if (code == QLatin1String(listed[i]))
                return i;
    }
    return 0;
}

QLanguageList *QSettingLanguageList::list() const
{
    return ui->listView;
}

void QSettingLanguageList::setQuitDelay(int ms)
{
    quitDelay = ms;
}

void QSettingLanguageList::activateForm()
{
    if (!formManager())
        return;
    formManager()->updateTitle(QCoreApplication::translate("QSettingList", "Language"));
    if (QWidget *bar = formManager()->menuBar())
        bar->setVisible(false);
}

void QSettingLanguageList::settingItemSelect(const QModelIndex &index)
{
    const int row = index.row();
    if (row == m_currentId) {
        // Popped from the event loop, not from here, so that the list's click handling has
        // returned before the page goes.
        QTimer::singleShot(0, this, &QSettingLanguageList::popform);
        return;
    }
    // languageCode would turn a bad row into English, so it is refused before anything is stored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_chosen = languageCode(row);
    Vela::settings()->setValue(QStringLiteral("setting/language"), m_chosen);
    emit restoreBegin(tr("Please wait..."));
    // The wait runs in the event loop, which leaves time for the busy pop-up to be drawn.
    QTimer::singleShot(quitDelay, this, &QSettingLanguageList::languageChange);
}

void QSettingLanguageList::languageChange()
{
    QMusicUtil *music = QMusicUtil::getInstance();
    // Playback is stopped before the event loop is told to end; exit() itself returns here first.
    if (music->getState() == 1)
        music->stop();
    QCoreApplication::exit(0);
}

void QSettingLanguageList::popform()
{
    emit recoverTitle();
    if (formManager())
        formManager()->popForm(this);
}

void QSettingLanguageList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Back:
        // Put off for the same reason as in settingItemSelect: the page should not be popped
        // inside its own key handler.
        QTimer::singleShot(0, this, &QSettingLanguageList::popform);
        event->accept();
        break;
    case Qt::Key_PageUp:
        ui->pageField->previousPage();
        event->accept();
        break;
    case Qt::Key_PageDown:
        ui->pageField->nextPage();
        event->accept();
        break;
    default:
        VelaForm::keyPressEvent(event);
    }
}
