/*
 * Joins the file list, page slider, OK/Cancel bar and storage buttons into one form that is in
 * normal, delete, rename or copy mode. The mode is kept in three flags of the list widget; the
 * enter and leave methods change them together with the visible bar, and okAction, cancelAction
 * and keyPressEvent read them to choose what to do. Delete and copy first turn the marked rows
 * into paths and note the model generation, because the list can be reloaded while they run.
 * m_filesChanged collects changes until a file is opened or the form is left, when
 * announceUpdateList may be emitted.
 */
#include "filemanager/qfilemanager.h"
#include "filemanager/qfilemanagerdelbar.h"
#include "filemanager/qfilemanagerlistwidget.h"
#include "filemanager/qfilemanagermenu.h"
#include "ui_QFileManager.h"

#include "device/vela.h"
#include "power/velapowersaver.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/velaformmanager.h"
#include "widgets/velainfodialog.h"
#include "widgets/velapageslider.h"
#include "widgets/velasearch.h"

#include <QFileInfo>
#include <QKeyEvent>

QFileManager::QFileManager(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QFileManager)
{
    ui->setupUi(this);
    // Paths and names come from the storage: never read as markup.
    ui->pathLabel->setTextFormat(Qt::PlainText);
    ui->pathLabel->setText(QString());
    // The list takes the room the bars do not need.
    ui->verticalLayout->setStretchFactor(ui->fileListWidget, 1);
    // The bar and the slider take turns: showBar shows one and hides the other.
    ui->fileListDeleteBar->hide();
    ui->fileListPageSlider->show();

    QFilemanagerListWidget *files = ui->fileListWidget;
    connect(files, &QFilemanagerListWidget::executeFile, this, &QFileManager::handleexecuteFile);
    connect(files, &QFilemanagerListWidget::setPage, ui->fileListPageSlider,
            QOverload<int, int>::of(&VelaPageSlider::setPage));
    connect(ui->fileListPageSlider, &VelaPageSlider::buttonClicked, files, &QFilemanagerListWidget::handleGotoPage);
    connect(files, &QFilemanagerListWidget::updatePathLabelByPath, this, &QFileManager::updatePathLabelByPath);

    connect(ui->mylibPushButton, &QPushButton::clicked, files, &QFilemanagerListWidget::updateFileListToMylibRoot);
    connect(ui->deviceMemoryPushButton, &QPushButton::clicked, files,
            &QFilemanagerListWidget::updateFileListToNandRoot);
    connect(ui->SDCardPushButton, &QPushButton::clicked, files, &QFilemanagerListWidget::updateFileListToSdRoot);
    // Slots run in the order of connection, so the list has already handled the click when the
    // label slot runs. updateDeviceLabelToSd depends on this when it asks the list for its disk
    // state.
    connect(ui->mylibPushButton, &QPushButton::clicked, this, &QFileManager::updateDeviceLabelToMylib);
    connect(ui->deviceMemoryPushButton, &QPushButton::clicked, this, &QFileManager::updateDeviceLabelToNand);
    connect(ui->SDCardPushButton, &QPushButton::clicked, this, &QFileManager::updateDeviceLabelToSd);
    updateDeviceLabelToNand();

    connect(Vela::device(), &Vela::mmcChanged, files, &QFilemanagerListWidget::mmcChanged);
    connect(Vela::device(), &Vela::usbMountStateChanged, files, &QFilemanagerListWidget::usbMountStateChanged);
    connect(Vela::device(), &Vela::usbMountStateChanged, this, &QFileManager::DeleteRenameDialog);

    connect(ui->fileListDeleteBar, &QFilemanagerDelBar::okDeleteSignal, this, &QFileManager::okAction);
    connect(ui->fileListDeleteBar, &QFilemanagerDelBar::cancelDeleteSignal, this, &QFileManager::cancelAction);

    // Loaded after the connections above, so that any path or page signal from the load reaches
    // the label and the slider.
    files->loadModel();
    ui->mylibPushButton->hide();
    // Falling back to internal memory imitates a press of its button, so the list, the label and
    // the mode all follow the same path as a real click. The next connection then closes an open
    // menu or rename dialog.
    connect(files, &QFilemanagerListWidget::returnToInternal, ui->deviceMemoryPushButton, &QPushButton::click);
    connect(files, &QFilemanagerListWidget::returnToInternal, this, &QFileManager::DeleteMenu);
    // Switching storage ends the current mode. This is connected after the list's slots, so the
    // storage is switched first.
    for (QPushButton *b : {ui->deviceMemoryPushButton, ui->SDCardPushButton, ui->mylibPushButton})
        connect(b, &QPushButton::clicked, this, &QFileManager::leaveAllMode);
    m_modeMenu = nullptr;
    m_renameDialog = nullptr;
    m_filesChanged = false;
}

QFileManager::~QFileManager()
{
    // Frees only the structure of pointers; the widgets are children of the form and go with it.
    delete ui;
}

QFilemanagerListWidget *QFileManager::list() const
{
    return ui->fileListWidget;
}

QFilemanagerMenu *QFileManager::modeMenu() const
{
    return m_modeMenu;
}

VelaSearch *QFileManager::renameDialog() const
{
    return m_renameDialog;
}

bool QFileManager::normalMode() const
{
    // The four tests exclude each other: no flag makes this one true, and a single flag makes its
    // only...() test true. With two flags on, all four would be false and neither OK nor Cancel
    // would act, which is why the enter methods set all three flags.
    return !list()->isDeleteMode() && !list()->isRenameMode() && !list()->isCopyMode();
}

bool QFileManager::onlyDelete() const
{
    return list()->isDeleteMode() && !list()->isRenameMode() && !list()->isCopyMode();
}

bool QFileManager::onlyRename() const
{
    return !list()->isDeleteMode() && list()->isRenameMode() && !list()->isCopyMode();
}

bool QFileManager::onlyCopy() const
{
    return !list()->isDeleteMode() && !list()->isRenameMode() && list()->isCopyMode();
}

void QFileManager::activateForm()
{
    qDebug("[File Manager] activateForm");
    if (formManager())
        formManager()->updateTitle(tr("File Manager"));
    m_filesChanged = false;
    // A mode that was on when another screen covered this one stays on
    // whole: its marks, its flags and its OK/Cancel bar.
}

void QFileManager::deactivateForm()
{
    qDebug("[File Manager] deactivateForm");
    // Nothing is announced during power-off or sleep, even when files have changed.
    if (VelaPowerSaver::isPoweringOff() || VelaPowerSaver::isSleeping())
        return;
    if (m_filesChanged)
        emit announceUpdateList();
}

void QFileManager::handleexecuteFile(int cmd, const QString &url)
{
    // Announced before the file is opened; clearing the flag keeps deactivateForm from announcing
    // the same changes again.
    if (m_filesChanged) {
        emit announceUpdateList();
        m_filesChanged = false;
    }
    emit executeFile(cmd, url);
}

void QFileManager::updatePathLabelByPath(const QString &path)
{
    QString text = path;
    // "Books/New" is shown as "Books > New". A slash at the start is replaced as well.
    text.replace(QLatin1Char('/'), QLatin1String(" > "));
    ui->pathLabel->setText(text);
}

void QFileManager::updateDeviceLabelToNand()
{
    ui->deviceLabel->setText(tr("Internal"));
}

void QFileManager::updateDeviceLabelToMylib()
{
    ui->deviceLabel->setText(tr("My Collection"));
}

void QFileManager::updateDeviceLabelToSd()
{
    if (Vela::mmcState()) {
        ui->deviceLabel->setText(tr("SD Card"));
        return;
    }
    // Without a card the press is taken back: the label keeps its text, and the checked button
    // returns to the storage the list shows, where disk state 2 is My Collection and other values
    // fall to internal memory.
    ui->SDCardPushButton->setChecked(false);
    if (list()->diskState() == 2)
        ui->mylibPushButton->setChecked(true);
    else
        ui->deviceMemoryPushButton->setChecked(true);
}

void QFileManager::showBar(bool bar)
{
    if (bar) {
        ui->fileListPageSlider->hide();
        ui->fileListDeleteBar->show();
    } else {
        ui->fileListDeleteBar->hide();
        ui->fileListPageSlider->show();
    }
}

// Sets all three flags, because the menu can lead here straight from rename or copy mode without a
// leave method in between. The view is refreshed last, when the flags are final. The other two
// enter methods follow the same order.
void QFileManager::enterDeleteMode()
{
    qDebug("[File Manager] enterDeleteMode");
    showBar(true);
    list()->setDeleteMode(true);
    list()->setRenameMode(false);
    list()->setCopyMode(false);
    list()->fileListViewUpdate();
}

void QFileManager::enterRenameMode()
{
    qDebug("[File Manager] enterRenameMode");
    showBar(true);
    list()->setDeleteMode(false);
    list()->setRenameMode(true);
    list()->setCopyMode(false);
    list()->fileListViewUpdate();
}

void QFileManager::enterCopyMode()
{
    qDebug("[File Manager] enterCopyMode");
    showBar(true);
    list()->setDeleteMode(false);
    list()->setRenameMode(false);
    list()->setCopyMode(true);
    list()->fileListViewUpdate();
}

// Clears just its own flag, which is enough because the enter methods leave only one on.
void QFileManager::leaveDeleteMode()
{
    qDebug("[File Manager] leaveDeleteMode");
    showBar(false);
    list()->setDeleteMode(false);
    list()->fileListViewUpdate();
}

void QFileManager::leaveRenameMode()
{
    qDebug("[File Manager] leaveRenameMode");
    showBar(false);
    list()->setRenameMode(false);
    list()->fileListViewUpdate();
}

void QFileManager::leaveCopyMode()
{
    qDebug("[File Manager] leaveCopyMode");
    showBar(false);
    list()->setCopyMode(false);
    list()->fileListViewUpdate();
}

void QFileManager::leaveAllMode()
{
    // In normal mode none of the tests holds, so a storage button pressed then causes no extra
    // refresh or bar change.
    if (list()->isCopyMode())
        leaveCopyMode();
    if (list()->isRenameMode())
        leaveRenameMode();
    if (list()->isDeleteMode())
        leaveDeleteMode();
}

void QFileManager::showWarning(const QString &text)
{
    auto *notice = new VelaInfoDialog(this);
    notice->showWarning(text);
    delete notice;
}

void QFileManager::okAction()
{
    qDebug("[File Manager] okAction");
    if (onlyDelete())
        deleteMarked();
    else if (onlyRename()) {
        // The rename itself is done by okRenamePressed while the dialog is open; the result is
        // used only for the log. Rename mode ends however the dialog was closed.
        const int result = createRenameDialog();
        qDebug("[File Manager] rename dialog result = %d", result);
        leaveRenameMode();
        list()->fileListViewUpdate();
        m_filesChanged = true;
    } else if (onlyCopy())
        copyMarked();
}

// The rows are turned into paths before the first prompt: a card change or
// a change of the storage's export to a PC reloads the list's model while a
// prompt is up, and the rows of the old model must not be used after that.
// When that happened, the operation ends without touching any file.
void QFileManager::deleteMarked()
{
    QFilemanagerListWidget *files = list();
    auto *prompt = new VelaConfirmDialog(this);
    const QList<QModelIndex> rows = files->deleteCheckedIndexes();
    // OK with nothing marked simply ends the mode, without asking.
    if (rows.isEmpty()) {
        delete prompt;
        leaveDeleteMode();
        files->fileListViewUpdate();
        return;
    }
    QStringList paths;
    for (const QModelIndex &row : rows)
        paths.append(files->filePath(row));
    const int generation = files->modelGeneration();
    prompt->setText(tr("Are you sure?"));
    // A card change while the question is open counts as a refusal, so nothing is removed.
    prompt->cancelOnMmcChanged();
    QPointer<QFileManager> self(this);
    prompt->exec();
    const bool ok = prompt->isOk();
    delete prompt;
    if (!self || !ok)
        return;
    if (files->modelGeneration() != generation) {
        qDebug("[File Manager] the list was reloaded during the prompt; nothing removed");
        leaveDeleteMode();
        files->fileListViewUpdate();
        return;
    }
    int failed = 0;
    // paths and rows run in parallel: paths.at(i) was taken from rows.at(i). A failure does not
    // stop the loop. With three marked items of which one cannot be removed, two are deleted,
    // failed is 1 and the singular message is shown.
    for (int i = 0; i < rows.size(); ++i) {
        if (files->removePath(paths.at(i))) {
            files->setDeleteCheck(rows.at(i), false);
            m_filesChanged = true;
            qDebug("[File Manager] Delete model index = %d success!!!!", rows.at(i).row());
        } else {
            ++failed;
            qDebug("[File Manager] Delete model index = %d failed!!!!", rows.at(i).row());
        }
    }
    // The mode is left and the view refreshed before any warning, so the list behind the notice
    // already shows the outcome.
    leaveDeleteMode();
    files->fileListViewUpdate();
    if (failed == 1)
        showWarning(tr("Could not delete 1 item."));
    else if (failed > 1)
        showWarning(tr("Could not delete %1 items.").arg(failed));
}

void QFileManager::copyMarked()
{
    QFilemanagerListWidget *files = list();
    const QList<QModelIndex> rows = files->copyCheckedIndexes();
    if (rows.isEmpty()) {
        leaveCopyMode();
        files->fileListViewUpdate();
        return;
    }
    QStringList paths;
    for (const QModelIndex &row : rows)
        paths.append(files->filePath(row));
    const int generation = files->modelGeneration();
    QPointer<QFileManager> self(this);
    auto *notice = new VelaInfoDialog(this);
    notice->showLoading(tr("Copying..."), 2000);
    QStringList failed;
    for (const QString &path : paths) {
        // files belongs to the form, so self is tested in each round before files is used.
        if (!self)
            return;
        // After a reload the remaining paths are given up. Files already copied stay, and the
        // closing steps below still run.
        if (files->modelGeneration() != generation) {
            qDebug("[File Manager] the list was reloaded during the copy; the rest is not copied");
            break;
        }
        // Code 2 means that internal memory is full and 0 that the copy failed; any other value
        // counts as copied. A file refused for lack of room is reported at once, so it is not
        // added to failed, and the files after it are still tried.
        const int code = files->copyPath(path);
        qDebug("[File Manager] FMErrorCode = %d", code);
        if (code == 2) {
            showWarning(tr("Internal Memory is full,\nplease delete some file."));
            m_filesChanged = true;
        } else if (code == 0) {
            // The others are still copied; the user is told at the end.
            qDebug("[File Manager] copy fail: %s", qPrintable(path));
            failed.append(QFileInfo(path).fileName());
        } else {
            m_filesChanged = true;
        }
    }
    // When the form is gone, its child notice went with it, so neither may be touched.
    if (!self)
        return;
    leaveCopyMode();
    files->fileListViewUpdate();
    delete notice;
    if (failed.size() == 1) {
        // A long name is shortened in its middle to fit the notice.
        QString name = failed.first();
        // 20 characters, the ellipsis and the last 11 make 32, so the end with the extension stays
        // readable. A name of 40 characters loses 9 from its middle.
        if (name.size() > 32)
            name = name.left(20) + QChar(0x2026) + name.right(11);
        showWarning(tr("Could not copy %1.").arg(name));
    }
    else if (failed.size() > 1)
        showWarning(tr("Could not copy %1 items.").arg(failed.size()));
}

void QFileManager::cancelAction()
{
    QFilemanagerListWidget *files = list();
    if (onlyDelete() || onlyCopy()) {
        const QList<QModelIndex> rows = onlyDelete() ? files->deleteCheckedIndexes() : files->copyCheckedIndexes();
        // The rows are fetched for the log only; cleanIndexes does the unmarking.
        for (const QModelIndex &row : rows)
            qDebug("[File Manager] unmark row %d", row.row());
        // Read before cleanIndexes, so the choice of leave method does not depend on the flags
        // after that call.
        const bool deleting = onlyDelete();
        files->cleanIndexes();
        if (deleting)
            leaveDeleteMode();
        else
            leaveCopyMode();
        files->fileListViewUpdate();
    } else if (onlyRename()) {
        qDebug("[File Manager] In rename mode, press cancel!!!!!");
        leaveRenameMode();
        files->fileListViewUpdate();
    }
}

int QFileManager::createRenameDialog()
{
    const QModelIndex row = list()->renameIndex();
    // No dialog opens without a chosen row; okAction then just leaves rename mode.
    if (!row.isValid()) {
        qDebug("[File Manager] No rename item selected !!!!!");
        return 0;
    }
    // The dialog of the last rename is kept after it closes and is deleted only when the next one
    // is made.
    delete m_renameDialog;
    m_renameDialog = new VelaSearch(this);
    connect(m_renameDialog, &VelaSearch::okPressed, this, &QFileManager::okRenamePressed);
    connect(m_renameDialog, &VelaSearch::cancelPressed, this, &QFileManager::cancelRenamePressed);
    connect(m_renameDialog, &VelaSearch::updateHeight, this, &QFileManager::updateRenameHeight);
    m_renameDialog->setTitle(tr("Rename:"));
    // Name and path are saved as strings because okRenamePressed needs them later, when a reload
    // may have made the row invalid.
    m_renameOldName = list()->fileName(row);
    m_renamePath = list()->filePath(row);
    // Only the part before the last dot is offered for editing: "notes.old.txt" shows "notes.old",
    // and okRenamePressed puts ".txt" back. A name without a dot is shown whole.
    const int dot = m_renameOldName.lastIndexOf(QLatin1Char('.'));
    m_renameDialog->setText(dot < 0 ? m_renameOldName : m_renameOldName.left(dot));
    // Centred across the form, with room for the dialog's full height above the bottom edge. In a
    // form of 600 by 800, a dialog 500 wide with a maximum height of 300 goes to (50, 500), which
    // is then turned into global coordinates for move().
    const QPoint at((width() - m_renameDialog->width()) / 2, height() - m_renameDialog->maximumHeight());
    m_renameDialog->move(mapToGlobal(at));
    m_renameDialog->setInputMode(VelaSearch::FileName);
    return m_renameDialog->exec();
}

void QFileManager::okRenamePressed(const QString &name)
{
    qDebug("[File Manager] okRenamePressed %s", qPrintable(name));
    // Emptiness is tested before the extension is added; otherwise a name of blanks for "a.txt"
    // would become ".txt".
    QString newName = name.trimmed();
    // A reload of the list inside the dialog drops the rename choice.
    if (!list()->renameIndex().isValid() || newName.isEmpty()) {
        qDebug("[File Manager] okRenamePressed error!!!!! ");
        return;
    }
    const int dot = m_renameOldName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        newName += m_renameOldName.mid(dot);
    // The check sees the complete name with its extension, just as renamePath will receive it.
    if (!QFilemanagerListWidget::isAcceptableName(newName)) {
        qDebug("[File Manager] okRenamePressed error!!!!! the name is refused");
        return;
    }
    const bool result = list()->renamePath(m_renamePath, newName);
    qDebug("[File Manager] Rename result = %s", result ? "true" : "false");
}

void QFileManager::cancelRenamePressed()
{
    // Nothing to undo here: okAction leaves rename mode once exec() returns.
    qDebug("[File Manager] cancelRenamePressed");
}

void QFileManager::updateRenameHeight(int nHeight)
{
    if (!m_renameDialog)
        return;
    // Keeps the dialog's bottom edge on the form's when its height changes: in a form 800 high,
    // growing from 300 to 400 moves the top from 500 to 400.
    const QPoint at((width() - m_renameDialog->width()) / 2, height() - nHeight);
    m_renameDialog->move(mapToGlobal(at));
}

void QFileManager::DeleteMenu()
{
    if (m_renameDialog)
        m_renameDialog->close();
    // This can run while keyPressEvent is still waiting in the menu's exec(). The null pointer
    // tells it that the menu is already deleted.
    if (m_modeMenu) {
        delete m_modeMenu;
        m_modeMenu = nullptr;
    }
}

void QFileManager::DeleteRenameDialog(bool state)
{
    // The dialog closes on either change of the USB state, since both can replace the list it was
    // opened for.
    Q_UNUSED(state)
    if (m_renameDialog)
        m_renameDialog->close();
}

void QFileManager::keyPressEvent(QKeyEvent *event)
{
    QFilemanagerListWidget *files = list();
    const bool normal = normalMode();
    switch (event->key()) {
    // Pages turn in normal mode only, but the key is accepted in every mode so that it does not
    // travel on to a parent widget.
    case Vela::QKEY_PAGEUP:
        if (normal)
            files->prePage();
        event->accept();
        return;
    case Vela::QKEY_PAGEDOWN:
        if (normal)
            files->nextPage();
        event->accept();
        return;
    case Qt::Key_Back:
        if (normal) {
            // The list gets the first chance to use Back; only when it declines does the base form
            // receive the key. In a mode, Back ends the mode and the form stays open.
            if (files->handleBack()) {
                event->accept();
                return;
            }
            VelaForm::keyPressEvent(event);
            return;
        }
        if (onlyDelete())
            leaveDeleteMode();
        else if (onlyRename())
            leaveRenameMode();
        else if (onlyCopy())
            leaveCopyMode();
        event->accept();
        return;
    case Qt::Key_Menu: {
        m_modeMenu = new QFilemanagerMenu(this);
        QFilemanagerMenu *menu = m_modeMenu;
        // Copying is offered only while the card is shown, which is disk state 1.
        const bool card = files->diskState() == 1;
        if (normal) {
            menu->hideNormalEntry();
            connect(menu, &QFilemanagerMenu::clickDelete, this, &QFileManager::enterDeleteMode);
            connect(menu, &QFilemanagerMenu::clickRename, this, &QFileManager::enterRenameMode);
            connect(menu, &QFilemanagerMenu::clickBackToRoot, files, &QFilemanagerListWidget::updateFileListToRoot);
        } else if (onlyDelete()) {
            menu->hideDeleteEntry();
            connect(menu, &QFilemanagerMenu::clickNormal, this, &QFileManager::leaveDeleteMode);
            connect(menu, &QFilemanagerMenu::clickRename, this, &QFileManager::enterRenameMode);
            // Two slots on one signal run in this order: the mode is left first, then the list
            // goes to its root. Rename and copy mode do the same.
            connect(menu, &QFilemanagerMenu::clickBackToRoot, this, &QFileManager::leaveDeleteMode);
            connect(menu, &QFilemanagerMenu::clickBackToRoot, files, &QFilemanagerListWidget::updateFileListToRoot);
        } else if (onlyRename()) {
            menu->hideRenameEntry();
            connect(menu, &QFilemanagerMenu::clickNormal, this, &QFileManager::leaveRenameMode);
            connect(menu, &QFilemanagerMenu::clickDelete, this, &QFileManager::enterDeleteMode);
            connect(menu, &QFilemanagerMenu::clickBackToRoot, this, &QFileManager::leaveRenameMode);
            connect(menu, &QFilemanagerMenu::clickBackToRoot, files, &QFilemanagerListWidget::updateFileListToRoot);
        } else if (onlyCopy()) {
            menu->hideCopyEntry();
            connect(menu, &QFilemanagerMenu::clickNormal, this, &QFileManager::leaveCopyMode);
            connect(menu, &QFilemanagerMenu::clickDelete, this, &QFileManager::enterDeleteMode);
            connect(menu, &QFilemanagerMenu::clickRename, this, &QFileManager::enterRenameMode);
            connect(menu, &QFilemanagerMenu::clickBackToRoot, this, &QFileManager::leaveCopyMode);
            connect(menu, &QFilemanagerMenu::clickBackToRoot, files, &QFilemanagerListWidget::updateFileListToRoot);
        } else {
            connect(menu, &QFilemanagerMenu::clickBackToRoot, files, &QFilemanagerListWidget::updateFileListToRoot);
        }
        // Copy mode is left out because its own branch has already hidden the copy entry.
        if (normal || onlyDelete() || onlyRename()) {
            if (card)
                connect(menu, &QFilemanagerMenu::clickCopy, this, &QFileManager::enterCopyMode);
            else
                menu->hideCopyEntry();
        }
        if (files->diskState() == 2)
            menu->hideBackToRootEntry();
        menu->exec();
        // DeleteMenu may have deleted the menu and cleared the pointer during exec(), so the
        // member is tested here and not the local copy.
        if (m_modeMenu)
            delete m_modeMenu;
        m_modeMenu = nullptr;
        event->accept();
        return;
    }
    case Qt::Key_Search:
        emit triggerMenu(11);
        event->accept();
        return;
    default:
        VelaForm::keyPressEvent(event);
        return;
    }
}
