/*
 * Shows one folder of a storage page by page and copies, deletes and renames its entries. A click
 * reaches updateFileList, which opens the entry or, in a mode, only records a mark; the operations
 * work from an index or path given to them. Paging rests on m_rootIndex, m_topRow, m_rowCount and
 * m_showCount, the page being m_topRow / m_showCount. Marks are indexes of the current model, so
 * loadModel and fileListViewUpdate drop them. The file operations do not refresh the list: call
 * fileListViewUpdate afterwards.
 */
#include "filemanager/qfilemanagerlistwidget.h"
#include "filemanager/qfilemanagerlistitem.h"

#include "device/vela.h"
#include "services/qmusicutil.h"
#include "widgets/velagotopage.h"
#include "widgets/velainfodialog.h"
#include "widgets/velalistview.h"

#include <QDirModel>
#include <QFile>
#include <QFileInfo>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

// The one static object is handed out by reference, so assigning to it changes copying and removal
// for every list in the process. The default copy fails when the target exists, which is why
// overwriting goes through replaceFile.
QFilemanagerListWidget::FileOps &QFilemanagerListWidget::fileOps()
{
    static FileOps ops{[](const QString &from, const QString &to) { return QFile::copy(from, to); },
                       [](const QString &path) { return QFile::remove(path); }};
    return ops;
}

QFilemanagerListWidget::QFilemanagerListWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_listView = new VelaListView(this);
    auto *delegate = new QFilemanagerListDelegate(m_listView, this);
    // The view's grid and the page arithmetic share this one size; if they differed, a page would
    // not match the rows on screen.
    m_gridSize = delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    m_listView->setItemDelegate(delegate);
    m_listView->setGridSize(m_gridSize);
    m_listView->setAutoScroll(false);
    layout->addWidget(m_listView);
    m_diskState = 0;
    m_deleteMode = false;
    m_renameMode = false;
    m_renameIndex = QModelIndex();
    cleanIndexes();
    connect(m_listView, &QAbstractItemView::clicked, this, &QFilemanagerListWidget::updateFileList);
    m_copyMode = false;
}

QFilemanagerListWidget::~QFilemanagerListWidget()
{
    // The view goes before the model, so it never refers to a deleted one.
    delete m_listView;
    delete m_model;
}

// Values other than 1 and 2 give the internal storage. The paths are empty until loadModel has
// run.
QString QFilemanagerListWidget::rootPath(int diskState) const
{
    switch (diskState) {
    case 1:
        return m_sdRootPath;
    case 2:
        return m_mylibRootPath;
    default:
        return m_nandRootPath;
    }
}

QString QFilemanagerListWidget::fileName(const QModelIndex &index) const
{
    return m_model && index.isValid() ? m_model->fileName(index) : QString();
}

// An empty path stands for "no entry"; copyPath, removePath and renamePath treat it as a failure.
QString QFilemanagerListWidget::filePath(const QModelIndex &index) const
{
    return m_model && index.isValid() ? m_model->filePath(index) : QString();
}

bool QFilemanagerListWidget::isDir(const QModelIndex &index) const
{
    return m_model && index.isValid() && m_model->isDir(index);
}

QVariant QFilemanagerListWidget::deleteCheckState(const QModelIndex &index) const
{
    return m_deleteMap.value(index, false) ? int(Qt::Checked) : int(Qt::Unchecked);
}

QVariant QFilemanagerListWidget::copyCheckState(const QModelIndex &index) const
{
    return m_copyMap.value(index, false) ? int(Qt::Checked) : int(Qt::Unchecked);
}

// Unmarking stores false instead of removing the key, so a key in the map does not mean a marked
// entry; read the value, as checked() does.
void QFilemanagerListWidget::setDeleteCheck(const QModelIndex &index, bool on)
{
    m_deleteMap.insert(index, on);
}

void QFilemanagerListWidget::setCopyCheck(const QModelIndex &index, bool on)
{
    m_copyMap.insert(index, on);
}

// The result follows the map's key order, not the order in which the entries were marked.
static QList<QModelIndex> checked(const QMap<QModelIndex, bool> &map)
{
    QList<QModelIndex> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value())
            out.append(it.key());
    }
    return out;
}

QList<QModelIndex> QFilemanagerListWidget::deleteCheckedIndexes() const
{
    return checked(m_deleteMap);
}

QList<QModelIndex> QFilemanagerListWidget::copyCheckedIndexes() const
{
    return checked(m_copyMap);
}

// Plain model indexes do not survive a new or refreshed model, so marks kept across one could
// point at other entries.
void QFilemanagerListWidget::cleanIndexes()
{
    qDebug("[File Manager] cleanIndexes!!!!!!!");
    m_deleteMap.clear();
    m_renameIndex = QModelIndex();
    m_copyMap.clear();
}

void QFilemanagerListWidget::updateScrollRange()
{
    // The range is set by hand so that a last page with few rows can still start at the top of the
    // view.
    QScrollBar *bar = m_listView->verticalScrollBar();
    bar->setMaximum(VelaListView::lastPageTop(m_showCount, m_rowCount));
    bar->setPageStep(1);
}

void QFilemanagerListWidget::scrollToTopRow()
{
    if (m_model)
        m_listView->scrollTo(m_model->index(m_topRow, 0, m_rootIndex), QAbstractItemView::PositionAtTop);
}

// Reports the folder and the zero-based page pos. The path is read through m_rootIndex, so the
// root has to be set before this is called. m_currentPath keeps the full path, while the label
// gets it without the storage root.
void QFilemanagerListWidget::emitPosition(int pos)
{
    m_currentPath = m_model ? m_model->data(m_rootIndex, QDirModel::FilePathRole).toString() : QString();
    emit updatePathLabelByPath(transPathFromPhyToAbs(m_currentPath));
    emit setPage(pos, pageCount());
}

// Builds a fresh model and shows the root of the storage in m_diskState from its first page; the
// folder shown before is not restored. Indexes taken from the earlier model must not be used after
// this.
void QFilemanagerListWidget::loadModel()
{
    qDebug("[File Manager] loadModel()!!!!!!!!!!");
    QDirModel *previous = m_model;
    m_model = new QDirModel;
    m_model->setResolveSymlinks(false);
    m_model->setReadOnly(false);
    // AllDirs lists folders whatever the name filters say; with plain Dirs a folder would show
    // only if its own name matched, say, "*.pdf".
    m_model->setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setNameFilters({"*.jpg", "*.bmp", "*.png", "*.pdf", "*.txt", "*.epub", "*.htm", "*.html", "*.mp3",
                             "*.doc", "*.xls", "*.ppt", "*.fb2"});
    m_model->setSorting(QDir::Name | QDir::DirsFirst | QDir::IgnoreCase);
    // Owned by the list, so it outlives every model that uses it.
    static QFilemanagerIconProvider *icons = nullptr;
    if (!icons)
        icons = new QFilemanagerIconProvider;
    m_model->setIconProvider(icons);
    ++m_generation;

    const QString mmc = Vela::mmcPath();
    m_nandRootPath = mmc + QLatin1String("/mmc0p2");
    m_sdRootPath = mmc + QLatin1String("/mmc1p1");
    m_mylibRootPath = mmc + QLatin1String("/mmc0p4");
    m_BackUpPath = mmc + QLatin1String("/mmc0p2/backup");
    qDebug("[File Manager] NAND root path = %s", qPrintable(m_nandRootPath));
    qDebug("[File Manager] SD root path = %s", qPrintable(m_sdRootPath));
    qDebug("[File Manager] MYLIB root path = %s", qPrintable(m_mylibRootPath));
    qDebug("[File Manager] m_BackUpPath = %s", qPrintable(m_BackUpPath));
    // Made only when the internal storage root is there; mkdir creates a single level and no
    // parents.
    if (!QDir(m_BackUpPath).exists() && QFileInfo(m_nandRootPath).isDir())
        QDir().mkdir(m_BackUpPath);

    m_rootIndex = m_model->index(rootPath(m_diskState));
    m_rowCount = m_model->rowCount(m_rootIndex);
    m_topRow = 0;
    cleanIndexes();
    m_listView->setModel(nullptr);
    m_listView->setModel(m_model);
    m_listView->setRootIndex(m_rootIndex);
    scrollToTopRow();
    // The old model is released only after the view has moved to the new one, and from the event
    // loop, so handlers still running on it can finish.
    if (previous)
        previous->deleteLater();
    emitPosition(m_topRow / m_showCount);
}

// The storage buttons, clicks on folders and handleBack all end here. The index must belong to the
// current model; an invalid one means the model's top level, which is also what index() returns
// for a path that is gone.
void QFilemanagerListWidget::changeLevel(const QModelIndex &index)
{
    qDebug("[File Manager] QFilemanagerListWidget::changeLevel!");
    if (!m_model)
        return;
    m_rowCount = m_model->rowCount(index);
    m_topRow = 0;
    m_rootIndex = index;
    m_listView->setRootIndex(index);
    scrollToTopRow();
    emitPosition(0);
}

void QFilemanagerListWidget::updateFileListToNandRoot()
{
    qDebug("[File Manager] Click nand root button!!!!!!!!!!");
    // Set even without a model, so that the next loadModel opens this storage.
    m_diskState = 0;
    if (m_model)
        changeLevel(m_model->index(m_nandRootPath));
}

void QFilemanagerListWidget::updateFileListToSdRoot()
{
    qDebug("[File Manager] Click sd root button!!!!!!!!!!");
    // The storage changes only if a card is present; otherwise the list stays where it is and a
    // message is shown.
    if (Vela::mmcState()) {
        m_diskState = 1;
        if (m_model)
            changeLevel(m_model->index(m_sdRootPath));
        return;
    }
    auto *dialog = new VelaInfoDialog(this);
    dialog->showLoading(tr("No SD Card!"), 2000);
    delete dialog;
}

void QFilemanagerListWidget::updateFileListToMylibRoot()
{
    qDebug("[File Manager] Click mylib root button!!!!!!!!!!");
    m_diskState = 2;
    if (m_model)
        changeLevel(m_model->index(m_mylibRootPath));
}

void QFilemanagerListWidget::updateFileListToRoot()
{
    qDebug("[File Manager] Click root(home) button Event!!!!!!!!!!");
    if (m_diskState < 0 || m_diskState > 2) {
        qDebug("[File Manager] Disk state error!!!");
        return;
    }
    if (m_model)
        changeLevel(m_model->index(rootPath(m_diskState)));
}

// Goes up one folder and returns true, or returns false when there is nowhere to go. From the
// backup folder it leads to the storage root; called again there, it returns false and leaves the
// list alone.
bool QFilemanagerListWidget::handleBack()
{
    qDebug("[File Manager] handleBack()!!!!!!!!!!");
    if (!m_model || m_diskState < 0 || m_diskState > 2)
        return false;
    const QModelIndex parent = m_model->parent(m_rootIndex);
    if (m_rootIndex == m_model->index(rootPath(m_diskState)))
        return false;
    // Never above the root: a folder shown outside it (the root itself
    // gone) goes back to the model's top level only once.
    if (!m_rootIndex.isValid())
        return false;
    changeLevel(parent);
    return true;
}

QString QFilemanagerListWidget::transPathFromPhyToAbs(const QString &pPath)
{
    QString path = pPath;
    const QString root = rootPath(m_diskState);
    // For the internal root followed by "/backup" the label gets "/backup"; for the root itself it
    // gets an empty text. Before loadModel the root is empty and the path passes unchanged.
    if (!root.isEmpty())
        path.remove(root, Qt::CaseInsensitive);
    return path;
}

void QFilemanagerListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int rowHeight = m_gridSize.height();
    // The old page size is kept because m_topRow was counted with it; keptPageTop needs both sizes
    // to find the page again.
    const int before = m_showCount;
    // Never fewer than one row a page, so the page arithmetic holds.
    m_showCount = rowHeight > 0 ? qMax(1, event->size().height() / rowHeight) : 1;
    qDebug("[File Manager] resizeEvent occur! new m_showCount = %d", m_showCount);
    // The same page, from its first row, or the last page there is now.
    m_topRow = VelaListView::keptPageTop(m_topRow, before, m_showCount, m_rowCount);
    updateScrollRange();
    scrollToTopRow();
    // A resize does not change the folder, so only the page is reported.
    emit setPage(m_topRow / m_showCount, pageCount());
}

void QFilemanagerListWidget::nextPage()
{
    qDebug("[File Manager] nextPage()!!!!!!!!!!");
    updateScrollRange();
    // With 20 rows and 8 a page the top row goes 0, 8, 16; the next step fails because 24 is not
    // below 20. The position is reported even when nothing moved.
    if (m_topRow + m_showCount < m_rowCount) {
        m_topRow += m_showCount;
        scrollToTopRow();
    }
    emitPosition(m_topRow / m_showCount);
}

void QFilemanagerListWidget::prePage()
{
    qDebug("[File Manager] prePage()!!!!!!!!!!");
    updateScrollRange();
    // From row 8 the step gives 0 and is taken; from row 0 it would give -8, so the first page
    // stays.
    if (m_topRow - m_showCount >= 0) {
        m_topRow -= m_showCount;
        scrollToTopRow();
    }
    emitPosition(m_topRow / m_showCount);
}

void QFilemanagerListWidget::handleGotoPage()
{
    // Jumping is off in every mode, while nextPage and prePage do not test the modes.
    if (m_deleteMode || m_renameMode || m_copyMode)
        return;
    VelaGoToPage dialog(this);
    // Rounded up so that a partly filled last page counts: 20 rows at 8 a page give 2 + 1 = 3
    // pages.
    dialog.setMaxPage(m_rowCount / m_showCount + (m_rowCount % m_showCount ? 1 : 0));
    const QPoint at((width() - dialog.width()) / 2, height() - dialog.height() + 70);
    dialog.move(mapToGlobal(at));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int page = dialog.pageIndex();
    int pos = m_topRow / m_showCount;
    // Pages count from zero. With 20 rows at 8 a page, page 2 starts at row 16 and is accepted,
    // page 3 would start at 24 and is refused. In an empty folder even page 0 is refused, and the
    // current position is reported again.
    if (page >= 0 && page * m_showCount < m_rowCount) {
        m_topRow = page * m_showCount;
        updateScrollRange();
        scrollToTopRow();
        pos = page;
    }
    emitPosition(pos);
}

void QFilemanagerListWidget::refreshPageNumber()
{
    qDebug("[File Manager] refreshPageNumber()!!!!!");
    updateScrollRange();
    m_rowCount = m_model ? m_model->rowCount(m_rootIndex) : 0;
    // When the page shown no longer has rows, the list returns to the first page: with the top at
    // row 16 and only 16 rows left, m_topRow becomes 0.
    if (m_rowCount <= m_topRow)
        m_topRow = 0;
    scrollToTopRow();
    const int pos = m_topRow / m_showCount + (m_topRow % m_showCount ? 1 : 0);
    const int max = m_rowCount / m_showCount + (m_rowCount % m_showCount ? 1 : 0);
    emit setPage(pos, max);
}

// Reads the storage again after files have changed and stays in the same folder. The marks are
// lost, so take what is needed from them before calling this.
void QFilemanagerListWidget::fileListViewUpdate()
{
    qDebug("[File Manager] fileListViewUpdate()!!!!! ");
    if (!m_model)
        return;
    // The path is saved first because refresh() makes the old indexes unusable; the folder is then
    // looked up again by its path.
    const QString path = m_model->filePath(m_rootIndex);
    m_model->refresh(QModelIndex());
    m_rootIndex = m_model->index(path);
    m_listView->setRootIndex(m_rootIndex);
    m_listView->viewport()->update();
    cleanIndexes();
    // The rows are counted from the event loop, after the current handler has returned. With the
    // list as context, the call is dropped if the list is deleted first.
    QTimer::singleShot(0, this, &QFilemanagerListWidget::refreshPageNumber);
}

void QFilemanagerListWidget::updateFileList(const QModelIndex &index)
{
    qDebug("[File Manager] Click Event()!!!!!!!!!!");
    if (!m_model || !index.isValid())
        return;
    const QString path = m_model->filePath(index);
    const bool dir = m_model->isDir(index);
    qDebug("[File Manager] The file/dir path = %s", qPrintable(path));
    qDebug("[File Manager] isDir(index)= %s", dir ? "true" : "false");
    // Each branch requires the other modes to be off, so with two modes on at once a click does
    // nothing. In a mode a click on a folder marks it instead of opening it.
    if (!m_deleteMode && !m_renameMode && !m_copyMode) {
        if (dir)
            changeLevel(index);
        else
            openFile(m_model->data(index, QDirModel::FilePathRole).toString());
    } else if (m_deleteMode && !m_renameMode && !m_copyMode) {
        qDebug("[File Manager] Start insert delete checkbox index and value");
        // Unchecked is 0, so an unmarked entry becomes marked and a marked one unmarked.
        const bool on = deleteCheckState(index).toInt() == 0;
        qDebug(on ? "value = true to MAP" : "value = false to MAP");
        setDeleteCheck(index, on);
        m_listView->update(index);
    } else if (!m_deleteMode && m_renameMode && !m_copyMode) {
        qDebug("[File Manager] Start update rename data structure");
        // Only one entry can be chosen for renaming. The old row is repainted to clear its radio
        // button and the new one to set it; on the first choice there is no old row.
        const QModelIndex previous = m_renameIndex;
        m_renameIndex = index;
        if (previous.isValid())
            m_listView->update(previous);
        m_listView->update(index);
    } else if (!m_deleteMode && !m_renameMode && m_copyMode) {
        qDebug("[File Manager] Start insert copy checkbox index and value");
        const bool on = copyCheckState(index).toInt() == 0;
        setCopyCheck(index, on);
        m_listView->update(index);
    }
}

void QFilemanagerListWidget::openFile(const QString &path)
{
    // Without a dot the whole path is the "suffix", and for "/a.b/c" it is "b/c"; neither matches
    // a known type, so nothing is sent.
    const QString suffix = path.split(QLatin1Char('.')).last().toLower();
    static const QStringList documents = {"pdf", "txt", "epub", "doc", "xls", "ppt", "fb2", "htm", "html"};
    static const QStringList images = {"jpg", "gif", "bmp", "png"};
    if (documents.contains(suffix))
        emit executeFile(0, path);
    else if (images.contains(suffix))
        emit executeFile(1, path);
    else if (suffix == QLatin1String("mp3"))
        emit executeFile(2, path);
    else
        qDebug("[File Manager] Unrecognized file type: \"%s\"", qPrintable(suffix));
}

void QFilemanagerListWidget::mmcChanged(bool inserted)
{
    qDebug("[File Manager] mmcChanged!!! inserted = %s Start Reload model()!!!!!!!!!!", inserted ? "true" : "false");
    loadModel();
    // m_diskState is still 1 here: this method only signals that the card on show has gone, and
    // leaves the change of storage to the receiver.
    if (!inserted && m_diskState == 1)
        emit returnToInternal();
}

void QFilemanagerListWidget::usbMountStateChanged(bool inserted)
{
    qDebug("[File Manager] usbMountStateChanged!!!! inserted = %s Start Reload model()!!!!!!!!!!",
           inserted ? "true" : "false");
    // Unlike mmcChanged, the reload waits for the event loop, so the old model and its indexes
    // stay in use until the current handler returns.
    QTimer::singleShot(0, this, &QFilemanagerListWidget::loadModel);
}

// ---- File operations ----

bool QFilemanagerListWidget::CheckMemoryforFile(const QString &path)
{
    qDebug("[File Manager] CheckMemoryforFile()!!!!!");
    qDebug("path %s", qPrintable(path));
    const qint64 size = QFileInfo(path).size();
    // Refreshed for each file, since the files copied before it have used up space.
    Vela::updateFreeSpace();
    // Widened before the multiplication: 3000000 * 1024 is 3072000000, which does not fit in a
    // 32-bit int.
    const qint64 free = qint64(Vela::internalFreeSpace()) * 1024;
    qDebug("free*1024 %lld", free);
    qDebug("pathsize %lld", size);
    return size <= free;
}

int QFilemanagerListWidget::copyDirectory(const QModelIndex &index)
{
    return copyPath(filePath(index));
}

// Returns 1 when copied, 2 when the space is short or a folder could not be made, and 0 for other
// failures. The callers in the recursion rely on the same codes.
int QFilemanagerListWidget::copyPath(const QString &path)
{
    qDebug("[File Manager] QFilemanagerListWidget::copyDirectory");
    if (path.isEmpty())
        return 0;
    QDir backup(m_BackUpPath);
    // The folder may have gone since loadModel made it, so it is checked again for each copy.
    if (!backup.exists()) {
        qDebug("dir.exists() = false");
        if (!QDir().mkdir(m_BackUpPath)) {
            qDebug("mkdirbool = false");
            return 2;
        }
    }
    const QFileInfo info(path);
    // A link is never followed: what it points at may lie outside the
    // storage.
    if (info.isSymLink()) {
        qDebug("[File Manager] copy fail: %s is a link", qPrintable(path));
        return 0;
    }
    // A folder is merged into an existing copy and its files are overwritten, whereas the single
    // file below is copied plainly: with the default copy, a name already in the backup folder
    // gives 0.
    if (info.isDir())
        return qCopyDirectory(QDir(path), QDir(backup.filePath(info.fileName())), true);
    if (!CheckMemoryforFile(path))
        return 2;
    return fileOps().copy(path, backup.filePath(info.fileName())) ? 1 : 0;
}

// Copies from over the existing file to: first to a temporary name beside
// it, then renamed over it, so a failed copy leaves the old file whole.
bool QFilemanagerListWidget::replaceFile(const QString &from, const QString &to)
{
    const QFileInfo target(to);
    QString temp;
    for (int n = 0; n < 1000; ++n) {
        temp = target.absolutePath() + QStringLiteral("/.%1.copy%2").arg(target.fileName()).arg(n);
        // exists() follows links and is false for one whose target is gone, so links are tested
        // separately. For "a.pdf" the first name tried is ".a.pdf.copy0".
        if (!QFileInfo(temp).exists() && !QFileInfo(temp).isSymLink())
            break;
        // Cleared after each taken name, so an empty temp after the loop means that all 1000 names
        // were in use.
        temp.clear();
    }
    if (temp.isEmpty())
        return false;
    if (!fileOps().copy(from, temp)) {
        // A failed copy may leave part of the file behind under the temporary name.
        QFile::remove(temp);
        return false;
    }
    // POSIX rename replaces an existing target in one step, while QFile::rename refuses one. The
    // temporary file lies in the same folder, so both names are on one file system. If the target
    // is a link, the link itself is replaced, not the file it points at.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

// Merges fromDir into toDir, calling itself for each subfolder. Files that exist only in the
// target stay. The first failure ends the whole copy with its code, and what was already copied is
// left in place.
int QFilemanagerListWidget::qCopyDirectory(const QDir &fromDir, const QDir &toDir, bool overwrite)
{
    qDebug("[File Manager] QFilemanagerListWidget::qCopyDirectory");
    qDebug("[File Manager] toDir %s", qPrintable(toDir.absolutePath()));
    qDebug("[File Manager] fromDir %s", qPrintable(fromDir.absolutePath()));
    const QFileInfo target(toDir.absolutePath());
    // A link in the backup folder would carry the copy out of it.
    if (target.isSymLink()) {
        qDebug("[File Manager] copy fail: the target is a link");
        return 0;
    }
    // A folder copied into itself (the storage root or the backup folder
    // into the backup folder) would copy its own copy again and again.
    const QString source = QFileInfo(fromDir.absolutePath()).canonicalFilePath();
    // The target may not exist yet and would then have no canonical path, so its parent is
    // resolved and the name is added.
    const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
    const QString landing = parent.isEmpty() ? QString() : parent + QLatin1Char('/') + target.fileName();
    // Copying the internal root lands in "<root>/backup/<name>", which starts with "<root>/" and
    // is refused. The added slash keeps a folder "book" from matching its neighbour "books". An
    // empty source means that the folder does not exist.
    if (source.isEmpty() || landing.isEmpty() || landing == source
        || landing.startsWith(source + QLatin1Char('/'))) {
        qDebug("[File Manager] copy fail: %s lies inside the folder copied", qPrintable(toDir.absolutePath()));
        return 0;
    }
    if (!toDir.exists()) {
        qDebug("toDir_.exists() = false");
        if (!QDir().mkdir(toDir.absolutePath())) {
            qDebug("mkdirbool false");
            return 2;
        }
    }
    int result = 1;
    // The list's name filters do not apply here, so files of other types are copied too. Hidden
    // entries are not asked for and stay out of the copy. An empty folder skips the loop and
    // returns 1.
    const QFileInfoList entries =
        fromDir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString target = toDir.absoluteFilePath(entry.fileName());
        if (entry.isSymLink()) {
            // Never followed: a link may point out of the folder or at itself.
            qDebug("[File Manager] link skipped: %s", qPrintable(entry.filePath()));
            continue;
        }
        if (entry.isDir()) {
            result = qCopyDirectory(QDir(entry.filePath()), QDir(target), true);
            if (result != 1)
                break;
            continue;
        }
        // Space is checked file by file, not for the folder as a whole, so a large copy can stop
        // midway with 2. The full size is needed even when overwriting, as the old file stays
        // until the new one is complete.
        if (!CheckMemoryforFile(entry.filePath())) {
            result = 2;
            break;
        }
        const QFileInfo existing(target);
        // A link at the target also goes to replaceFile, even a broken one, so that the copy takes
        // its place and is not written through it.
        const bool ok = overwrite && (existing.exists() || existing.isSymLink())
                            ? replaceFile(entry.filePath(), target)
                            : fileOps().copy(entry.filePath(), target);
        if (!ok) {
            qDebug("[File Manager] copy fail");
            result = 0;
            break;
        }
    }
    return result;
}

void QFilemanagerListWidget::stopIfPlaying(const QString &path)
{
    QMusicUtil *music = QMusicUtil::getInstance();
    const QString playing = music->getPlayingFile();
    // Paths that differ only in case count as the same song.
    if (!playing.isEmpty() && playing.compare(path, Qt::CaseInsensitive) == 0)
        music->stop();
}

bool QFilemanagerListWidget::removeFile(const QModelIndex &index)
{
    // Only the path is taken from the index; the removal itself does not go through the model.
    return removePath(filePath(index));
}

bool QFilemanagerListWidget::removePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A link goes as a link, whatever it points at.
    if (info.isDir() && !info.isSymLink())
        return removeDir(QDir(path));
    qDebug("[File Manager] Try to remove file path = %s)", qPrintable(path));
    // Playback stops before the removal, so it ends even when the removal then fails.
    stopIfPlaying(path);
    return fileOps().remove(path);
}

// Empties the folder from the inside out, then removes it. It stops at the first entry that cannot
// be removed; those already removed are gone, and the folder remains.
bool QFilemanagerListWidget::removeDir(const QDir &dir)
{
    if (!dir.exists())
        return false;
    // System: links whose target is gone are listed too, so the folder can
    // be emptied.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        qDebug("[File Manager] Try to remove dir/files_in_dir (path = %s)", qPrintable(path));
        // A link to a folder is removed as a file; walking into it would delete files outside this
        // folder.
        if (entry.isDir() && !entry.isSymLink()) {
            if (!removeDir(QDir(path)))
                return false;
            continue;
        }
        if (!fileOps().remove(path))
            return false;
        stopIfPlaying(path);
    }
    return QDir().rmdir(dir.absolutePath());
}

bool QFilemanagerListWidget::isAcceptableName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A slash would lead to another folder, a null character would end the name early in system
    // calls, and a leading dot would hide the entry from the list.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name.startsWith(QLatin1Char('.')))
        return false;
    // The limit counts encoded bytes, not characters: 200 Cyrillic letters take 400 bytes in UTF-8
    // and are refused.
    return QFile::encodeName(name).size() <= 255;
}

bool QFilemanagerListWidget::renameFile(const QModelIndex &index, const QString &newName)
{
    return renamePath(filePath(index), newName);
}

bool QFilemanagerListWidget::renamePath(const QString &path, const QString &newName)
{
    if (path.isEmpty() || !isAcceptableName(newName))
        return false;
    const QFileInfo info(path);
    const QString oldName = info.fileName();
    // Only the last part is exchanged: for "/x/old.pdf" the 7 characters of the name are cut and
    // the new name is added to "/x/".
    const QString newPath = path.left(path.size() - oldName.size()) + newName;
    if (QFileInfo(newPath).absolutePath() != info.absolutePath())
        return false;
    const QFileInfo existing(newPath);
    // Renaming never overwrites. Keeping the old name is refused too, since that entry exists, and
    // a broken link also counts as taken.
    if (existing.exists() || existing.isSymLink())
        return false;
    if (info.isDir() && !info.isSymLink()) {
        qDebug("[File Manager] Try to rename directory from '%s' to '%s'", qPrintable(oldName), qPrintable(newName));
        return QDir(path).rename(path, newPath);
    }
    qDebug("[File Manager] Try to rename file from '%s' to '%s'", qPrintable(oldName), qPrintable(newName));
    return QFile::rename(path, newPath);
}
