/*
 * Builds the main window and its screens, and turns menu commands, keys and device signals into
 * changes of a stack of forms. Commands reach handleMenu(), which either replaces the stack
 * through showForm() or adds to it through pushForm(); popForm() brings back the form below. A
 * rescan of books, images or music runs in steps: a pop-up, a short timer, the scan, then
 * finishReload(). init() builds the whole interface and deinit() takes it down, so a language
 * change can rebuild it while the window lives on. The power saver is made after the first init(),
 * so the handlers that use it test its pointer.
 */
#include "app/velaapp.h"
#include "app/velahome.h"
#include "ui_velaapp.h"

#include "browser/velawebview.h"
#include "device/vela.h"
#include "power/velapowermanager.h"
#include "power/velapowersaver.h"
#include "power/velapowerstate.h"
#include "device/velaprocess.h"
#include "device/velaroot.h"
#include "filemanager/filescreens.h"
#include "image/imagescreens.h"
#include "library/velalistbrowser.h"
#include "library/velalistmodel.h"
#include "library/velamarkbrowser.h"
#include "library/velamarkmodel.h"
#include "music/qmusicscreens.h"
#include "reader/velareader.h"
#include "settings/qsettingpages.h"
#include "settings/qsettingtimeedit.h"
#include "services/wifi/qsettingwifi.h"
#include "settings/wifi/qsettingwifilist.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/veladummyform.h"
#include "widgets/velainfodialog.h"
#include "widgets/velamenu.h"
#include "widgets/velarefreshdialog.h"
#include "widgets/velatitlebar.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QTimerEvent>

#include <csignal>
#include <cstdio>
#include <sys/types.h>

namespace {

// Milliseconds before the screen goes white on a low battery: 175 s from the first warning, 55 s
// from the final one. Not constants, because setPowerOffDelays() replaces them.
int firstPowerOffDelay = 175000;
int finalPowerOffDelay = 55000;

const char *boolText(bool b)
{
    return b ? "true" : "false";
}

// A key that is missing from the settings gives def, so the default decides what a fresh device
// does.
bool settingBool(const char *key, bool def = false)
{
    return Vela::settings()->value(QLatin1String(key), def).toBool();
}

} // namespace

void VelaApp::setPowerOffDelays(int firstMs, int finalMs)
{
    // Only countdowns started later use the new values; a timer that is already running keeps its
    // interval.
    firstPowerOffDelay = firstMs;
    finalPowerOffDelay = finalMs;
}

VelaApp::VelaApp(QWidget *parent, Qt::WindowFlags flags)
    : VelaFormManager(parent, flags)
{
    Vela *dev = Vela::device();
    connect(dev, &Vela::localeChanged, this, &VelaApp::handleLocaleChange);
    connect(dev, &Vela::settingsReseted, this, &VelaApp::handleSettingsReseted);
    connect(dev, &Vela::batteryWarning, this, &VelaApp::handleBatteryWarning);
    connect(dev, &Vela::sleepRequested, this, &VelaApp::enterSleep);
    connect(dev, &Vela::chargerStateChanged, this, &VelaApp::handleChargeChanged);
    connect(dev, &Vela::mmcChanged, this, &VelaApp::handleMmcChanged);
    connect(dev, &Vela::usbStateChanged, this, &VelaApp::handleUsbStateChanged);
    connect(dev, &Vela::usbMountStateChanged, this, &VelaApp::handleUsbMountStateChanged);
    connect(dev, &Vela::sleepStateChanged, this, &VelaApp::handleSleptLeave);
    connect(dev, &Vela::screenRotated, this, &VelaApp::screenRotated);

    // The layout has to exist before init(), which adds m_body through layout().
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QSettingWifi::apInit();
    QSettingTimeEdit::syncTimeToRtc();
    QSettingTimeEdit::setTimeZone();
    // The screens come before the power saver and Vela::start(), so the window is complete when
    // the device layer is handed it.
    init();
    m_powerSaver = new VelaPowerSaver(this);
    m_powerManager = new VelaPowerManager(m_powerSaver);
    Vela::start(this);
    firstRunSetup();
    QMusicBrowser::initAudioSettings();
    // Runs once the event loop is going, since main() enters it only after this constructor
    // returns.
    QTimer::singleShot(1000, this, &VelaApp::checkMMC);
    m_confirmDialog = nullptr;
    endBootProgress();
}

VelaApp::~VelaApp()
{
    // deinit() leaves the volume panel alone, so it is deleted here.
    delete m_volume;
    m_volume = nullptr;
    deinit();
    m_firstRunTimer.stop();
    m_usbLinkTimer.stop();
    m_powerOffTimer.stop();
}

// Ends the boot-progress display that the device shows until the window is
// ready: the process is found by its name in /proc.
void VelaApp::endBootProgress()
{
    // The kernel cuts a name in /proc/<pid>/comm to 15 characters. This is exactly 15, so a longer
    // program name would show up in this form too; a longer string here could not match.
    static const QByteArray name("Boot_progress_b");
    const QDir proc(VelaRoot::path(QStringLiteral("/proc")));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        // Entries such as "self" or "net" are not numbers and fail the conversion. Process 1 is
        // init, and kill() with 0 or a negative number would signal whole groups of processes, so
        // those are skipped as well.
        const pid_t pid = pid_t(entry.toLong(&ok));
        if (!ok || pid <= 1)
            continue;
        // The kernel ends comm with a newline, hence trimmed(). A process that ended since the
        // listing has no file to open and is passed over.
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        if (VelaRoot::active()) {
            // A simulated /proc names host pids: only a process that really
            // has that name is signalled.
            QFile real(QStringLiteral("/proc/%1/comm").arg(pid));
            if (!real.open(QIODevice::ReadOnly) || real.readAll().trimmed() != name)
                continue;
        }
        ::kill(pid, SIGKILL);
    }
}

// Null while no interface is built, that is between deinit() and setupUi()'s owner being made in
// init().
QWidget *VelaApp::menuBar()
{
    return ui ? ui->menuBar : nullptr;
}

VelaTitleBar *VelaApp::titleBar()
{
    return ui ? ui->titleBar : nullptr;
}

void VelaApp::updateTitleIcon(const QString &name)
{
    if (ui)
        ui->titleBar->updateIcon(name);
}

void VelaApp::updateTitle(const QString &title)
{
    if (ui)
        ui->titleBar->updateTitle(title);
}

// Runs from the constructor and again on a language change. Taking down the old screens first is
// what makes the second call possible; everything connected to them goes with them, so the
// connections below are made afresh.
void VelaApp::init()
{
    qDebug("[Dorvi] start init");
    deinit();
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    ui = new Ui::VelaApp;
    ui->setupUi(m_body);
    setFixedSize(m_body->size());
    connect(ui->menuBar, &VelaMenu::commandTriggerred, this, &VelaApp::handleMenu);

    // A child of m_body, so deinit() only clears this pointer and lets the body delete the stack.
    m_stack = new QStackedWidget(m_body);
    m_stack->setLineWidth(0);
    ui->bodyArea->addWidget(m_stack);

    // KeepFlag makes disposeForm() hide a form instead of deleting it. These screens leave and
    // re-enter the stack many times through the same pointers, so without the flag the first
    // showForm() of another screen would leave them dangling.
    m_reader = new VelaReader;
    m_reader->setFormFlag(VelaForm::KeepFlag, true);
    m_home = new VelaHome;
    m_home->setFormFlag(VelaForm::KeepFlag, true);
    connect(m_home, &VelaHome::handleButtons, ui->menuBar, &VelaMenu::triggerCommand);
    m_library = new VelaListBrowser;
    m_library->setFormFlag(VelaForm::KeepFlag, true);
    m_library->load(QString());
    m_music = new QMusicBrowser;
    m_music->setFormFlag(VelaForm::KeepFlag, true);
    m_images = new QImageBrowser;
    m_images->setFormFlag(VelaForm::KeepFlag, true);
    // The volume panel is a child of the window, not of m_body, so deinit() does not reach it;
    // without this delete each rebuild would add another one.
    delete m_volume;
    m_volume = new QMusicVolume(this);
    m_volume->hide();

    connect(m_music, &QMusicBrowser::volumeShown, this, &VelaApp::showVolumeSetup);
    connect(m_music, &QMusicBrowser::volumeIncreased, m_volume, &QMusicVolume::volumeAdjUp);
    connect(m_music, &QMusicBrowser::volumeDecreased, m_volume, &QMusicVolume::volumeAdjDown);
    connect(m_music, &QMusicBrowser::volumeOut, m_volume, &QMusicVolume::volumeMute);
    connect(m_music, &QMusicBrowser::tabChanged, this, &VelaApp::tabChange);
    connect(m_reader, &VelaReader::readingFinished, m_library, &VelaListBrowser::setCurrentBook);
    // A change made while reading goes into the library's own record, which is where
    // handleCommand() and the home screen's place lookup find the last position.
    connect(m_reader->markModel(), &VelaMarkModel::infoChanged, m_library->model(), qOverload<BookInfo>(&VelaListModel::updateInfo));

    ui->titleBar->updateIcon(QString());
    home();
    m_usbAnswer = false;
    m_batteryWarnings = 0;
    m_reloadDialog = nullptr;
    m_retryPending = false;
    m_cardState = false;
    if (!Vela::settings()->value(QStringLiteral("setting/wifi/connecting")).toString().isEmpty())
        Vela::runCommand(QStringLiteral("<antenna.on>"));
    // Connected after the library model's slot on the same signal. Qt calls slots in the order
    // they were connected, so the library record is up to date before the home screen counts from
    // it.
    connect(m_reader->markModel(), &VelaMarkModel::infoChanged, this, &VelaApp::updateHomeScreen);
    connect(m_library, &VelaListBrowser::continueBookUpdate, m_home, &VelaHome::setbookTitleLabel);
    // The place is looked up by path when asked for, so the home screen needs no pointer into the
    // model's records, which a reload may replace. A path without a record gives a null string.
    m_home->setPlaceLookup([this](const QString &path) {
        const BookInfo *record = m_library ? m_library->model()->findBook(path) : nullptr;
        return record ? record->lastReadLink : QString();
    });
    updateHomeScreen();
    m_library->updateContinueWidget();
    opModeEnabled = settingBool("setting/op_mode/on");
    // The window outlives the menu bar. Qt drops the connection when the old bar is deleted, so a
    // rebuild leaves one connection and not two.
    connect(this, &VelaApp::powerButtonPress, ui->menuBar, &VelaMenu::handlePowerButtonPress);
    qDebug("[Dorvi] end init");
}

// The order matters. clearForms() needs the stack, and a form taken out of a QStackedWidget still
// has it as parent: if m_body went first it would delete the kept forms too, and the deletes of
// their pointers would then hit freed memory.
void VelaApp::deinit()
{
    clearForms();
    delete m_searchFile;
    delete m_images;
    delete m_music;
    delete m_reader;
    delete m_home;
    delete m_library;
    delete m_body;
    delete ui;
    m_searchFile = nullptr;
    m_images = nullptr;
    m_music = nullptr;
    m_reader = nullptr;
    m_home = nullptr;
    m_library = nullptr;
    m_body = nullptr;
    m_stack = nullptr;
    ui = nullptr;
    m_wifiList = nullptr;
}

// Null when there is no stack or it is empty, so callers test the result.
VelaForm *VelaApp::topForm() const
{
    return m_stack ? qobject_cast<VelaForm *>(m_stack->currentWidget()) : nullptr;
}

// Needs a built interface; pushForm() and popForm() check the stack before they call it. The title
// and menu bars are shown again whatever the previous screen did with them, and the focus is set
// once the form is the current page.
void VelaApp::raiseForm(VelaForm *form)
{
    Vela::setScreenUpdateMode(-3, true);
    ui->titleBar->setVisible(true);
    ui->menuBar->setVisible(true);
    form->activateForm();
    m_stack->setCurrentWidget(form);
    form->setFocus(Qt::OtherFocusReason);
}

// The focus moves to the window, so no widget of a form that is about to be hidden or deleted
// holds the keyboard.
void VelaApp::leaveForm(VelaForm *form)
{
    form->deactivateForm();
    setFocus(Qt::OtherFocusReason);
}

// A form without KeepFlag is deleted here, so callers must not touch it afterwards; a kept one
// lives until deinit().
void VelaApp::disposeForm(VelaForm *form)
{
    if (form->isBeingDestroyed())
        return;   // it is on its way out already
    if (form->formFlags() & VelaForm::KeepFlag)
        form->hide();
    else
        delete form;
}

// Puts a form on top and leaves those below in place. Pushing the form that is already on top does
// nothing, so it is not deactivated and activated again.
void VelaApp::pushForm(VelaForm *form)
{
    if (!m_stack || !form)
        return;
    VelaForm *top = topForm();
    if (form == top)
        return;
    if (top)
        leaveForm(top);
    // The form is already somewhere in this stack: it moves to the end, because popForm() raises
    // the last entry. With A, B, C on the stack, pushing B gives A, C, B, and a later pop returns
    // to C.
    if (form->formManager() == this) {
        m_stack->removeWidget(form);
        m_stack->addWidget(form);
    } else {
        if (form->formManager())
            form->formManager()->popForm(form);
        m_stack->addWidget(form);
        form->setFormManager(this);
    }
    raiseForm(form);
}

void VelaApp::popForm(VelaForm *form)
{
    if (!m_stack)
        return;
    // Null stands for the form on top. A form that has another manager or has already left the
    // stack is ignored, so a repeated request to pop it does nothing.
    if (!form)
        form = topForm();
    if (!form || form->formManager() != this || m_stack->indexOf(form) < 0)
        return;
    // Worked out before the removal, since removeWidget() makes another page current and topForm()
    // would then give a different answer.
    const bool wasTop = form == topForm();
    if (wasTop)
        leaveForm(form);
    // Cleared before the form can be deleted: a pop requested during its destruction then fails
    // the manager test above and does not start a second removal.
    form->setFormManager(nullptr);
    m_stack->removeWidget(form);
    VelaPowerManager::delayOpMode(110);
    disposeForm(form);
    // The last entry is the form that was pushed before this one. When a covered form is popped,
    // the one on screen stays active and nothing is raised.
    if (wasTop && m_stack->count() > 0)
        raiseForm(static_cast<VelaForm *>(m_stack->widget(m_stack->count() - 1)));
}

// Empties the stack without raising the forms in between, so only the one on top is deactivated.
void VelaApp::clearForms()
{
    if (!m_stack)
        return;
    if (VelaForm *top = topForm())
        leaveForm(top);
    // Counting down keeps the remaining indexes valid, as each removal only shifts entries behind
    // it.
    for (int i = m_stack->count() - 1; i >= 0; --i) {
        auto *form = static_cast<VelaForm *>(m_stack->widget(i));
        form->setFormManager(nullptr);
        m_stack->removeWidget(form);
        disposeForm(form);
    }
}

// The stack is emptied first, which deletes forms without KeepFlag. The argument must therefore be
// a kept form or a new one, not an unkept form that is already on the stack.
void VelaApp::showForm(VelaForm *form)
{
    clearForms();
    pushForm(form);
}

void VelaApp::openUrl(const QString &url, const QString &bookmark)
{
    // Only a null string is refused here; an empty but non-null one goes on to the reader.
    if (url.isNull() || !m_reader)
        return;
    // The arguments may live in a list model that pushing the reader or
    // opening the book changes: keep copies.
    const QString path = url;
    const QString location = bookmark;
    pushForm(m_reader);
    m_reader->openUrl(path, location);
}

void VelaApp::home()
{
    qDebug("[Dorvi] start home");
    // Command 2 is the library's in handleMenu(), so the home screen is shown after it: showForm()
    // clears the stack, and m_home is what remains.
    ui->menuBar->triggerCommand(2);
    showForm(m_home);
    qDebug("[Dorvi] end home");
}

void VelaApp::tabChange(int cmd)
{
    if (ui)
        ui->menuBar->tabChanged(cmd);
}

void VelaApp::wakeup()
{
}

void VelaApp::updateHomeScreen()
{
    if (!m_home || !m_library)
        return;
    qDebug("[Dorvi] start updateHomeScreen");
    // Both counts come from a temporary copy: all rows are the books, and the rows left after
    // setFilter(0) are the marks. Filtering the library's own model instead would change the list
    // that the user sees.
    VelaListModel counts;
    counts.loadFrom(m_library->model());
    m_home->setBookCount(counts.rowCount());
    counts.setFilter(0);
    m_home->setMarkCount(counts.rowCount());
    m_home->setImageCount(ImageModel::getInstance()->rowCount());
    m_home->setAudioCount(QMusicModel::getInstance()->rowCount());
    qDebug("[Dorvi] home audio entries: %d", QMusicModel::getInstance()->rowCount());
    qDebug("[Dorvi] end updateHomeScreen");
}

void VelaApp::showEvent(QShowEvent *event)
{
    VelaFormManager::showEvent(event);
    // The first form was pushed in the constructor, before the window was visible, so it gets the
    // focus again now.
    if (VelaForm *top = topForm())
        top->setFocus(Qt::OtherFocusReason);
}

void VelaApp::keyPressEvent(QKeyEvent *event)
{
    qDebug("VelaApp keyPress");
    switch (event->key()) {
    case Qt::Key_Back:
        // While the browser exists, Back asks first, and a refusal leaves everything as it is. On
        // consent closeWifi() is queued, so home() takes the browser off the stack before the
        // radio goes off.
        if (settingBool("setting/wifi/WebViewExist")) {
            if (confirmExitBrowser()) {
                QTimer::singleShot(0, this, &VelaApp::closeWifi);
                home();
            }
        } else {
            VelaForm *top = topForm();
            // The reader and the file search are put on top of other screens, so Back uncovers the
            // one below. From other screens it goes home.
            if (top && (top == m_reader || top == m_searchFile))
                popForm(top);
            else
                home();
        }
        event->accept();
        return;
    case Qt::Key_F18:
        showVolumeSetup();
        event->accept();
        return;
    default:
        break;
    }
    // Keys with a modifier go to the base class; a plain key that has no use here is consumed and
    // answered with a notice in the title bar.
    if (event->modifiers() != Qt::NoModifier) {
        VelaFormManager::keyPressEvent(event);
        return;
    }
    if (ui)
        ui->titleBar->showNoFunction();
    event->accept();
}

// Screen switching.

void VelaApp::handleMenu(int cmd)
{
    // Commands 2 to 10 replace the whole stack. Command 11 only adds the search on top, so Back
    // returns to the screen it was called from. Other numbers do nothing.
    switch (cmd) {
    case 2:
        showForm(m_library);
        break;
    case 3: {
        // A new browser on each visit, deleted when it leaves the stack. It starts from a copy of
        // the library's list, and the two connections keep that copy in step with changes made in
        // the reader and with finished reloads.
        auto *marks = new VelaMarkBrowser;
        marks->loadFrom(m_library->model());
        connect(m_reader->markModel(), &VelaMarkModel::infoChanged, marks->model(), qOverload<BookInfo>(&VelaListModel::updateInfo));
        connect(m_library->model(), &VelaListModel::loadFinished, marks->model(), &VelaListModel::syncData);
        showForm(marks);
        break;
    }
    case 4:
        showForm(m_images);
        break;
    case 5:
        showForm(m_music);
        // Tells the player that it was opened from the menu; handleCommand() sets the opposite
        // when a file was picked in the file manager.
        m_music->setFromFileManager(false);
        break;
    case 6: {
        auto *web = new VelaWebView;
        connect(web, &VelaWebView::updateList, this, &VelaApp::updateList);
        showForm(web);
        // The network list has to come after showForm(), which would otherwise clear it away;
        // pushed now, it lies over the browser.
        if (web->m_netStatus == 1)
            pushWifiList();
        break;
    }
    case 7: {
        auto *settings = new QSettingList;
        connect(settings, &QSettingList::restoreBegin, this, &VelaApp::showRestoreDialog);
        connect(settings, &QSettingList::restoreFailed, this, &VelaApp::restoreFinished);
        showForm(settings);
        break;
    }
    case 8:
        showForm(new VelaDummyForm(QStringLiteral(":/dummy/favorite"), tr("My Favorite")));
        break;
    case 9:
        showForm(new VelaDummyForm(QStringLiteral(":/dummy/daily"), tr("Daily")));
        break;
    case 10: {
        auto *files = new QFileManager;
        connect(files, &QFileManager::executeFile, this, &VelaApp::handleCommand);
        connect(files, &QFileManager::announceUpdateList, this, &VelaApp::RefreshAllDisk);
        connect(files, &QFileManager::triggerMenu, this, &VelaApp::handleMenu);
        showForm(files);
        break;
    }
    case 11:
        // Made on first use and then kept, so it survives being popped. deinit() clears the
        // pointer, so the first search after a rebuild makes a new one.
        if (!m_searchFile) {
            m_searchFile = new VelaSearchFile(this);
            m_searchFile->setFormFlag(VelaForm::KeepFlag, true);
            connect(m_searchFile, &VelaSearchFile::executeFile, this, &VelaApp::handleCommand);
        }
        pushForm(m_searchFile);
        break;
    default:
        break;
    }
}

void VelaApp::handleCommand(int cmd, const QString &url)
{
    switch (cmd) {
    case QFileManager::CMD_BOOKS: {
        qDebug("[File Manager] QFileManager::CMD_BOOKS, url = \"%s\"", qPrintable(url));
        // A book the library knows opens at its last place; another file opens with an empty
        // location.
        const BookInfo *info = m_library->model()->findBook(url);
        if (info) {
            // Copies: the reader's open updates the record they come from.
            const QString path = info->filePath;
            const QString location = info->lastReadLink;
            openUrl(path, location);
        } else
            openUrl(url, QStringLiteral(""));
        break;
    }
    case QFileManager::CMD_IMAGE: {
        qDebug("[File Manager] QFileManager::CMD_IMAGE, url = %s", qPrintable(url));
        // Not a kept form, so it is deleted when popped, and the file manager below comes back.
        pushForm(new QImageShow(url, -1, false, nullptr, ImageModel::getInstance()));
        break;
    }
    case QFileManager::CMD_AUDIO: {
        qDebug("[File Manager] QFileManager::CMD_AUDIO, url = %s", qPrintable(url));
        pushForm(m_music);
        // The music screen was not reached through a menu command, so the menu bar is told
        // separately which tab is showing.
        ui->menuBar->tabChanged(5);
        const int ret = m_music->openUrl(url);
        m_music->setFromFileManager(true);
        qDebug("[File Manager] QFileManager::CMD_AUDIO, ret = %d", ret);
        break;
    }
    default:
        break;
    }
}

void VelaApp::pushWifiList()
{
    qDebug("VelaApp::pushWifiList");
    auto *list = new QSettingWifiList(this);
    list->overBrowser = 1;
    m_wifiList = list;
    pushForm(list);
    // The list closes itself on either of two signals of the window: popupForm after a successful
    // connection, closeWifiList when the device wakes up. Both connections vanish with the list,
    // so older lists are not called again.
    connect(list, &QSettingWifiList::apAuthenticated, this, &VelaApp::wifiConnectSuccess);
    connect(this, &VelaApp::popupForm, list, &QSettingWifiList::popSelf);
    connect(this, &VelaApp::closeWifiList, list, &QSettingWifiList::popSelf);
}

void VelaApp::wifiConnectSuccess()
{
    qDebug("VelaApp::wifiConnectSuccess");
    emit popupForm();
}

// False when no browser exists or the user declines. exec() runs its own event loop, so device
// signals still arrive while the question is open: a tilt moves the dialog and a sleep request
// cancels it.
bool VelaApp::confirmExitBrowser()
{
    if (!settingBool("setting/wifi/WebViewExist"))
        return false;
    qDebug("new VelaConfirmDialog");
    delete m_confirmDialog;
    m_confirmDialog = new VelaConfirmDialog(nullptr);
    // Connected once for the life of the window. The slot returns at once while no dialog is open,
    // so the connection can stay between questions.
    if (!m_tiltConnected) {
        connect(Vela::device(), &Vela::tiltStateChanged, this, &VelaApp::adjustConfirmDialog);
        m_tiltConnected = true;
    }
    adjustConfirmDialog(Vela::tiltState());
    m_confirmDialog->exec();
    qDebug("VelaApp,exit VelaConfirmDialog");
    const bool ok = m_confirmDialog->isOk();
    delete m_confirmDialog;
    m_confirmDialog = nullptr;
    return ok;
}

void VelaApp::adjustConfirmDialog(int rot)
{
    if (!m_confirmDialog)
        return;
    qDebug(rot != 0 ? "ROTATE_90 or 270" : "ROTATE_0");
    // The dialog has no parent and is placed in screen coordinates, hence mapToGlobal(). In a
    // window 600 wide, a dialog 400 wide gets x = (600 - 400) / 2 = 100 from the window's left
    // edge.
    m_confirmDialog->move(mapToGlobal(QPoint((width() - m_confirmDialog->width()) / 2,
                                             (height() - m_confirmDialog->height()) / 2)));
}

void VelaApp::closeWifi()
{
    qDebug("VelaApp::closeWifi()");
    if (!settingBool("setting/wifi/power_on"))
        return;
    qDebug("Turn off Wifi");
    QSettingWifi::radioOff();
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), false);
    Vela::runCommand(QStringLiteral("<antenna.off>"));
}

void VelaApp::showVolumeSetup()
{
    if (!m_volume)
        return;
    m_volume->move((Vela::screenWidth() - m_volume->width()) / 2, (Vela::screenHeight() - m_volume->height()) / 2);
    m_volume->showWidget();
}

// Device events.

void VelaApp::handleBatteryWarning()
{
    qDebug("VelaApp::handleBatteryWarning");
    if (m_powerSaver)
        m_powerSaver->restore();
    batteryWarningBlock = true;
    Vela::runCommand(QStringLiteral("<opmode.off>"));
    VelaInfoDialog dialog(this);
    qDebug("---------------powerOffTimer=%d", m_batteryWarnings);
    // With Wi-Fi off, the first warning starts the 175 s countdown and the count becomes 1, the
    // second only shows its message and makes it 2, and the third lands here and starts the 55 s
    // one. With Wi-Fi on, the third warning switches the radio off and the count starts over.
    if (m_batteryWarnings == 2) {
        if (settingBool("setting/wifi/power_on")) {
            qDebug("Turn off Wifi");
            QSettingWifi::radioOff();
            Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), false);
            Vela::runCommand(QStringLiteral("<antenna.off>"));
            dialog.showBatteryLow(3);
            m_batteryWarnings = 0;
        } else {
            ui->titleBar->updateBatteryWarning();
            m_powerOffDelay = finalPowerOffDelay;
            // Starting a QBasicTimer that is running restarts it, so the final delay replaces what
            // was left of the first.
            m_powerOffTimer.start(m_powerOffDelay, this);
            dialog.showBatteryLow(2);
            qDebug("Turn off power timer final start");
        }
    } else {
        if (settingBool("setting/wifi/power_on")) {
            dialog.showBatteryLow(1);
        } else {
            ui->titleBar->updateBatteryWarning();
            if (m_batteryWarnings == 0) {
                m_powerOffDelay = firstPowerOffDelay;
                m_powerOffTimer.start(m_powerOffDelay, this);
                qDebug("Turn off power timer start");
            }
            dialog.showBatteryLow(0);
        }
        ++m_batteryWarnings;
    }
}

void VelaApp::handleChargeChanged(bool state)
{
    qDebug("VelaApp::handleChargeChanged: %s", boolText(state));
    if (!state && ui)
        ui->titleBar->resetFullNotice();
    if (m_powerSaver) {
        // Once the power-off is under way, a charger change restarts the device and no longer goes
        // to the power saver.
        if (VelaPowerSaver::isPoweringOff())
            VelaProcess::run(QStringLiteral("reboot"));
        else
            m_powerSaver->handleChargerState(state);
    }
    // Plugging in the charger ends the countdown, and the next warning counts as the first again.
    if (state && m_batteryWarnings != 0) {
        m_batteryWarnings = 0;
        batteryWarningBlock = false;
        m_powerOffTimer.stop();
    }
}

// Finds a card that was already in the slot at start, for which no insertion is reported, and
// sends the command for it.
void VelaApp::checkMMC()
{
    qDebug("for check mmc status");
    const VelaProcess::Result r = VelaProcess::run(
        QStringLiteral("grep"), {QStringLiteral("mmcblk1p1"), VelaRoot::path(QStringLiteral("/proc/partitions"))});
    if (!r.output.isEmpty()) {
        std::fwrite(r.output.constData(), 1, size_t(r.output.size()), stdout);
        std::fflush(stdout);
    }
    // An exit code means something only if grep ran to its end: 0 for a matching line, 1 for none.
    // A start failure, timeout or crash becomes -1, so it cannot pass for a card.
    const int err = r.started && r.finished && !r.crashed ? r.exitCode : -1;
    qDebug("err = %d", err);
    if (err == 0)
        Vela::runCommand(QStringLiteral("<mmc.on>"));
}

void VelaApp::handleMmcChanged(bool state)
{
    qDebug("VelaApp::handleMmcChanged: %s", boolText(state));
    // Stored before any early return, since the delayed retries read it: when the card goes in and
    // out again during the wait, the retry works with the last state.
    m_cardState = state;
    if (m_powerSaver) {
        if (VelaPowerSaver::isPoweringOff())
            return;
        // A rescan needs the screen for its pop-up, so during sleep the change is tried again
        // every 100 ms. A visible screen saver is first taken down and the change handled on the
        // next try.
        if (VelaPowerSaver::isSleeping()) {
            QTimer::singleShot(100, this, &VelaApp::reHandleMmcChanged);
            return;
        }
        if (m_powerSaver->isScreenSaverVisible()) {
            m_powerSaver->restore();
            QTimer::singleShot(100, this, &VelaApp::reHandleMmcChanged);
            return;
        }
    }
    if (m_reloadDialog) {
        if (!m_retryPending) {
            m_retryPending = true;
            QTimer::singleShot(100, this, &VelaApp::reHandleMmcChanged);
        }
        return;
    }
    if (m_retryPending)
        return;
    m_reader->setMediaRemoved();
    m_music->handleMmcChanged(state);
    m_images->handleMmcChanged(state);
    showReloadDialog(tr("Refresh..."), 0);
}

void VelaApp::reHandleMmcChanged()
{
    // Cleared first, because handleMmcChanged() returns early while the flag is set.
    m_retryPending = false;
    handleMmcChanged(m_cardState);
}

void VelaApp::handleUsbStateChanged(bool state)
{
    qDebug("VelaApp::handleUsbStateChanged: %s", boolText(state));
    // Waits a second before the link is offered; timerEvent() does the rest.
    if (state)
        m_usbLinkTimer.start(1000, this);
}

void VelaApp::usbRemoved()
{
    qDebug("VelaApp::usbRemoved: %s", boolText(m_usbAnswer));
    if (!m_usbAnswer)
        return;
    m_reader->setMediaRemoved();
    if (Vela::mmcState())
        return;
    showReloadDialog(tr("Refresh..."), 0);
}

void VelaApp::handleUsbMountStateChanged(bool state)
{
    qDebug("VelaApp::handleUsbMountStateChanged: %s", boolText(state));
    // The state in the signal is only logged; the screens get the result that the PC link page
    // holds.
    m_usbAnswer = QSettingLinkPc::getResult();
    m_music->handleUsbMountStateChanged(m_usbAnswer);
    m_images->handleUsbMountStateChanged(m_usbAnswer);
}

void VelaApp::enterSleep(bool deep)
{
    qDebug("VelaApp::sleep: %s", boolText(deep));
    if (!m_powerSaver)
        return;
    emit powerButtonPress();
    // An open question about leaving the browser is cancelled before the power button is handled,
    // so it is not left on screen through the sleep.
    if (m_confirmDialog) {
        qDebug("VelaApp,ConfirmDialog->goCancel");
        m_confirmDialog->goCancel();
    }
    m_powerSaver->handlePowerButton(deep);
}

void VelaApp::handleSleptLeave(bool state)
{
    qDebug("VelaApp::handleSleptLeave: %s", boolText(state));
    // Only the end of sleep is handled here.
    if (state)
        return;
    if (m_powerSaver)
        m_powerSaver->handleSleepLeave();
    if (settingBool("setting/wifi/WebViewExist")) {
        qDebug("Awake,close old list and push new wifilist on WebView");
        // The old list is closed before the new one is pushed; otherwise two would lie over the
        // browser.
        emit closeWifiList();
        pushWifiList();
    }
    if (m_powerManager)
        m_powerManager->leaveOPMode();
}

void VelaApp::screenRotated(int rot)
{
    qDebug("VelaScreenSaver::handleTiltSensor rot: %d", rot);
    if (m_powerSaver)
        m_powerSaver->fitScreen(rot);
}

void VelaApp::handleLocaleChange()
{
    // The screens are built anew so that their texts are made in the new language. The focus is
    // restored from the event loop, after the current signal has been handled.
    init();
    QTimer::singleShot(0, this, &VelaApp::restoreFinished);
}

void VelaApp::showRestoreDialog(QString text)
{
    // The open document is closed before the pop-up announces the restore.
    m_reader->closeDoc();
    delete m_restoreDialog;
    m_restoreDialog = new VelaRefreshDialog(text, this);
    m_restoreDialog->open();
    m_restoreDialog->raise();
}

void VelaApp::restoreFinished()
{
    delete m_restoreDialog;
    m_restoreDialog = nullptr;
    if (VelaForm *top = topForm())
        top->setFocus(Qt::OtherFocusReason);
}

void VelaApp::handleSettingsReseted()
{
    // app->exec() in main() then returns 0, so the settings are synced and the program ends
    // without switching the device off.
    QCoreApplication::quit();
}

void VelaApp::firstRunSetup()
{
    // A missing key counts as true, so a fresh device gets the setup; the false stored at the end
    // keeps later starts from resetting the clock.
    if (!settingBool("setting/initial", true))
        return;
    Vela::setSystemTime(QDateTime(QDate(2010, 1, 1), QTime(0, 0)));
    QSettingTimeEdit::syncRtcToTime();
    m_firstRunTick = 0;
    m_firstRunTimer.start(3000, this);
    QSettingDeviceInfo::setInitInfo();
    Vela::settings()->setValue(QStringLiteral("setting/initial"), false);
}

void VelaApp::timerEvent(QTimerEvent *event)
{
    // Basic timers repeat, so each branch stops its own timer when the work is to be done once.
    const int id = event->timerId();
    if (id == m_powerOffTimer.timerId()) {
        m_powerOffTimer.stop();
        // The charger may have been plugged in since the countdown began, so its state is checked
        // again at the end.
        if (m_powerSaver && !Vela::chargerState())
            m_powerSaver->enterWhiteScreen();
    } else if (id == m_usbLinkTimer.timerId()) {
        // Returns without stopping the timer, so the link is tried again every second until the
        // saver screen is gone.
        if (m_powerSaver && m_powerSaver->isSaverScreenShown())
            return;
        m_usbLinkTimer.stop();
        m_usbAnswer = QSettingLinkPc::linkToPc(this);
        QTimer::singleShot(0, this, &VelaApp::usbRemoved);
    } else if (id == m_reloadTimer.timerId()) {
        m_reloadTimer.stop();
        switch (m_reloadKind) {
        case 0: reloadModel(); break;
        case 1: reloadListModel(); break;
        case 2: reloadImageModel(); break;
        case 3: reloadAudioModel(); break;
        default: break;
        }
    } else if (id == m_firstRunTimer.timerId()) {
        // The first tick, after 3 s, switches the radio on. The second, 3 s later, saves the MAC
        // address, switches the radio off if it is marked as powered, and ends the sequence.
        if (m_firstRunTick == 0) {
            QSettingWifi::radioOn();
            m_firstRunTick = 1;
        } else {
            Vela::saveMacAddress();
            if (settingBool("setting/wifi/power_on"))
                QSettingWifi::radioOff();
            m_firstRunTimer.stop();
            m_firstRunTick = 2;
        }
    } else {
        VelaFormManager::timerEvent(event);
    }
}

// List reloads.

void VelaApp::showReloadDialog(const QString &text, int kind)
{
    // One pop-up at a time: a reload that starts while another one's pop-up
    // is up (the end of a USB link) takes its place, with its scan; op mode
    // stays suspended once for both, and the first one's end no longer
    // counts.
    if (m_reloadDialog)
        delete m_reloadDialog;
    else
        VelaPowerManager::suspendPM();
    ++m_reloadGeneration;
    m_reloadDialog = new VelaRefreshDialog(text, this);
    m_reloadDialog->open();
    m_reloadDialog->raise();
    m_reloadKind = kind;
    // The scan waits 100 ms so that the pop-up can be painted before the event loop is blocked. A
    // kind outside 0 to 3 only shows the pop-up and drops a scan still waiting.
    if (kind >= 0 && kind <= 3)
        m_reloadTimer.start(100, this);
    else
        m_reloadTimer.stop();
}

// The end of a scan: finishReload once control is back in the event loop,
// unless another reload took over meanwhile.
void VelaApp::queueFinishReload()
{
    // If the number was 5 when the scan ended and another reload has made it 6, the queued call
    // finds 5 != 6 and leaves the newer pop-up alone.
    const int generation = m_reloadGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_reloadGeneration)
            finishReload();
    });
}

void VelaApp::reloadModel()
{
    qDebug("reloadModel");
    // The pop-up has to reach the screen before the scans below, during which no events are
    // handled.
    Vela::flushScreen();
    m_library->load(QString());
    QMusicModel::loadMusics();
    ImageModel::loadImages();
    m_reader->handleFileChange(m_cardState);
    m_library->restoreLastView();
    queueFinishReload();
}

void VelaApp::reloadListModel()
{
    qDebug("reloadListModel");
    Vela::flushScreen();
    m_library->load(QString());
    queueFinishReload();
}

void VelaApp::reloadImageModel()
{
    qDebug("reloadImageModel");
    Vela::flushScreen();
    ImageModel::loadImages();
    queueFinishReload();
}

void VelaApp::reloadAudioModel()
{
    qDebug("reloadAudioModel");
    Vela::flushScreen();
    QMusicModel::loadMusics();
    queueFinishReload();
}

void VelaApp::finishReload()
{
    qDebug("finishReload");
    // Makes queued ends of this reload void, so the pop-up and the suspended power management are
    // released once.
    ++m_reloadGeneration;
    m_reloadTimer.stop();
    delete m_reloadDialog;
    m_reloadDialog = nullptr;
    if (VelaForm *top = topForm())
        top->setFocus(Qt::OtherFocusReason);
    VelaPowerManager::resumePM();
    // Last, so that the home screen counts the freshly loaded lists.
    updateHomeScreen();
}

void VelaApp::RefreshAllDisk()
{
    // A reload still waiting for its scan is taken over: this one scans
    // everything now, and its end resumes what that one suspended.
    m_reloadTimer.stop();
    ++m_reloadGeneration;
    delete m_reloadDialog;
    m_reloadDialog = new VelaRefreshDialog(QStringLiteral("Loading"), this);
    m_reloadDialog->open();
    m_reloadDialog->raise();
    // The scans run straight away here, without the timer, so finishReload() can be called
    // directly after them.
    Vela::flushScreen();
    m_library->load(QString());
    QMusicModel::loadMusics();
    ImageModel::loadImages();
    finishReload();
}

// Starts a reload, or tries again in 100 ms while another one's pop-up is up. The pending flag
// keeps repeated requests from queueing a retry each.
void VelaApp::updateRequest(const char *name, const QString &text, int kind, const char *retrySlot)
{
    qDebug("%s", name);
    if (m_reloadDialog) {
        if (!m_retryPending) {
            m_retryPending = true;
            // The slot is given as SLOT() text and looked up at run time, so renaming one of the
            // reHandle methods would compile and fail only here.
            QTimer::singleShot(100, this, retrySlot);
        }
        return;
    }
    if (m_retryPending)
        return;
    showReloadDialog(text, kind);
}

void VelaApp::updateList()
{
    // The kind selects the scan in timerEvent(): 1 for books, 2 for images, 3 for audio.
    updateRequest("VelaApp::updateList()", tr("Book List refresh..."), 1, SLOT(reHandleUpdateList()));
}

void VelaApp::updateImage()
{
    updateRequest("VelaApp::updateImage()", tr("Image List refresh..."), 2, SLOT(reHandleUpdateImage()));
}

void VelaApp::updateAudio()
{
    updateRequest("VelaApp::updateAudio()", tr("Audio List refresh..."), 3, SLOT(reHandleUpdateAudio()));
}

void VelaApp::reHandleUpdateList()
{
    // Cleared before the new request, which would otherwise be refused as already pending; the two
    // methods below do the same.
    m_retryPending = false;
    updateList();
}

void VelaApp::reHandleUpdateImage()
{
    m_retryPending = false;
    updateImage();
}

void VelaApp::reHandleUpdateAudio()
{
    m_retryPending = false;
    updateAudio();
}
