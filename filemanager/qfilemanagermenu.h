#ifndef QFILEMANAGERMENU_H
#define QFILEMANAGERMENU_H

#include <QDialog>

namespace Ui {
class QFilemanagerMenu;
}

// The file manager's mode menu: NormalMode, DeleteMode, CopyMode,
// RenameMode and BackToRoot. The screen connects the entries, removes those
// that do not apply and runs it modally; a tap emits the entry's signal and
// then closes the menu.
class QFilemanagerMenu : public QDialog
{
    Q_OBJECT

public:
    explicit QFilemanagerMenu(QWidget *parent = nullptr);
    ~QFilemanagerMenu() override;

    int exec() override;

    void hideNormalEntry();
    void hideDeleteEntry();
    void hideCopyEntry();
    void hideRenameEntry();
    void hideBackToRootEntry();

    Ui::QFilemanagerMenu *form() const { return ui; }

signals:
    void clickNormal();
    void clickDelete();
    void clickRename();
    void clickBackToRoot();
    void clickCopy();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void removeEntry(QWidget *frame, int gap);

    Ui::QFilemanagerMenu *ui;
};

#endif
