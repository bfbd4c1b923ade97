#ifndef QFILEMANAGERLISTWIDGET_H
#define QFILEMANAGERLISTWIDGET_H

#include <QDir>
#include <QMap>
#include <QModelIndex>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QDirModel;
class VelaListView;

// The file manager's paged list of one folder of the internal storage, the
// memory card or "My Collection", with the file operations of the screen:
// free-space check, copy into the backup folder, removal and renaming.
class QFilemanagerListWidget : public QWidget
{
    Q_OBJECT
    friend class QFileManager;

public:
    explicit QFilemanagerListWidget(QWidget *parent = nullptr);
    ~QFilemanagerListWidget() override;

    void setDeleteMode(bool on) { m_deleteMode = on; }
    bool isDeleteMode() const { return m_deleteMode; }
    void setRenameMode(bool on) { m_renameMode = on; }
    bool isRenameMode() const { return m_renameMode; }
    void setCopyMode(bool on) { m_copyMode = on; }
    bool isCopyMode() const { return m_copyMode; }

    QModelIndex renameIndex() const { return m_renameIndex; }
    void setRenameIndex(const QModelIndex &index) { m_renameIndex = index; }
    int diskState() const { return m_diskState; }
    QString fileName(const QModelIndex &index) const;
    QString filePath(const QModelIndex &index) const;
    bool isDir(const QModelIndex &index) const;

    QVariant deleteCheckState(const QModelIndex &index) const;
    QVariant copyCheckState(const QModelIndex &index) const;
    void setDeleteCheck(const QModelIndex &index, bool on);
    void setCopyCheck(const QModelIndex &index, bool on);
    QList<QModelIndex> deleteCheckedIndexes() const;
    QList<QModelIndex> copyCheckedIndexes() const;
    void cleanIndexes();
    void fileListViewUpdate();
    void changeLevel(const QModelIndex &index);
    void updateScrollRange();

    // File operations (results of the copies: 0 failed, 1 done, 2 no room).
    bool CheckMemoryforFile(const QString &path);
    int copyDirectory(const QModelIndex &index);
    int qCopyDirectory(const QDir &fromDir, const QDir &toDir, bool overwrite);
    bool removeFile(const QModelIndex &index);
    bool removeDir(const QDir &dir);
    bool renameFile(const QModelIndex &index, const QString &newName);
    // The same by path, for callers that took the paths beforehand.
    int copyPath(const QString &path);
    bool removePath(const QString &path);
    bool renamePath(const QString &path, const QString &newName);
    // A name a file may be given in its own folder: not empty, not "." or
    // "..", no "/" or NUL, no leading ".", at most 255 bytes.
    static bool isAcceptableName(const QString &name);

    // The copy and removal of single files, replaceable by tests.
    struct FileOps
    {
        std::function<bool(const QString &from, const QString &to)> copy;
        std::function<bool(const QString &path)> remove;
    };
    static FileOps &fileOps();

    // Read access for the screen and tests.
    QDirModel *model() const { return m_model; }
    VelaListView *listView() const { return m_listView; }
    QModelIndex rootIndex() const { return m_rootIndex; }
    QString currentPath() const { return m_currentPath; }
    QString rootPath(int diskState) const;
    QString backUpPath() const { return m_BackUpPath; }
    int topRow() const { return m_topRow; }
    int rowCount() const { return m_rowCount; }
    int showCount() const { return m_showCount; }
    // Grows each time a new directory model is loaded.
    int modelGeneration() const { return m_generation; }

signals:
    void setPage(int pos, int max);
    void executeFile(int cmd, const QString &url);
    void updatePathLabelByPath(const QString &url);
    void returnToInternal();

public slots:
    void nextPage();
    void prePage();
    bool handleBack();
    void handleGotoPage();
    void loadModel();

private slots:
    void updateFileList(const QModelIndex &index);
    void updateFileListToRoot();
    void updateFileListToNandRoot();
    void updateFileListToSdRoot();
    void updateFileListToMylibRoot();
    void mmcChanged(bool inserted);
    void usbMountStateChanged(bool inserted);
    QString transPathFromPhyToAbs(const QString &pPath);
    void refreshPageNumber();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int pageCount() const { return (m_rowCount + m_showCount - 1) / m_showCount; }
    void emitPosition(int pos);
    void scrollToTopRow();
    void openFile(const QString &path);
    bool replaceFile(const QString &from, const QString &to);
    void stopIfPlaying(const QString &path);

    int m_topRow = 0;
    int m_rowCount = 0;
    int m_showCount = 1;
    QDirModel *m_model = nullptr;
    VelaListView *m_listView = nullptr;
    QSize m_gridSize;
    QModelIndex m_rootIndex;
    QString m_nandRootPath;
    QString m_sdRootPath;
    QString m_mylibRootPath;
    QString m_currentPath;
    int m_diskState = 0;
    bool m_deleteMode = false;
    bool m_renameMode = false;
    QModelIndex m_renameIndex;
    QMap<QModelIndex, bool> m_deleteMap;
    bool m_copyMode = false;
    QMap<QModelIndex, bool> m_copyMap;
    QString m_BackUpPath;
    int m_generation = 0;
};

#endif
