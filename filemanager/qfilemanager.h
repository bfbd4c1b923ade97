#ifndef QFILEMANAGER_H
#define QFILEMANAGER_H

#include "widgets/velaform.h"

#include <QPointer>
#include <QStringList>

namespace Ui {
class QFileManager;
}
class QFilemanagerListWidget;
class QFilemanagerMenu;
class VelaSearch;

// The file manager screen: the storage buttons, the folder path, the paged
// file list and, while a mode is on, the OK/Cancel bar in place of the page
// bar. The Menu key opens the mode menu (delete, copy to the backup folder,
// rename, back to the root); the Search key asks for the file search.
class QFileManager : public VelaForm
{
    Q_OBJECT

public:
    enum { CMD_BOOKS = 0, CMD_IMAGE = 1, CMD_AUDIO = 2 };

    explicit QFileManager(QWidget *parent = nullptr);
    ~QFileManager() override;

    void activateForm() override;
    void deactivateForm() override;

    QFilemanagerListWidget *list() const;
    Ui::QFileManager *form() const { return ui; }
    bool filesChanged() const { return m_filesChanged; }
    QFilemanagerMenu *modeMenu() const;
    VelaSearch *renameDialog() const;

signals:
    void executeFile(int cmd, const QString &url);
    void announceUpdateList();
    void triggerMenu(int cmd);

private slots:
    void updatePathLabelByPath(const QString &path);
    void enterDeleteMode();
    void leaveDeleteMode();
    void enterRenameMode();
    void leaveRenameMode();
    void okAction();
    void cancelAction();
    int createRenameDialog();
    void okRenamePressed(const QString &name);
    void cancelRenamePressed();
    void updateRenameHeight(int nHeight);
    void updateDeviceLabelToMylib();
    void updateDeviceLabelToNand();
    void updateDeviceLabelToSd();
    void enterCopyMode();
    void leaveCopyMode();
    void handleexecuteFile(int cmd, const QString &url);
    void leaveAllMode();
    void DeleteMenu();
    void DeleteRenameDialog(bool state);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool normalMode() const;
    bool onlyDelete() const;
    bool onlyRename() const;
    bool onlyCopy() const;
    void showBar(bool bar);
    void deleteMarked();
    void copyMarked();
    void showWarning(const QString &text);

    QPointer<VelaSearch> m_renameDialog;
    Ui::QFileManager *ui;
    bool m_filesChanged = false;
    QString m_renameOldName;
    QString m_renamePath;
    QPointer<QFilemanagerMenu> m_modeMenu;
};

#endif
