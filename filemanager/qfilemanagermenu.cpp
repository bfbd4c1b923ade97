/*
 * Turns a tap on one of five buttons into a signal of the dialog, which then ends as accepted;
 * Back or Menu ends it as rejected with no signal. Entries are taken out by hiding their frame and
 * collapsing one neighbouring gap.
 */
#include "filemanager/qfilemanagermenu.h"
#include "ui_QFilemanagerMenu.h"

#include "widgets/velamodal.h"

#include <QKeyEvent>
#include <QSpacerItem>

QFilemanagerMenu::QFilemanagerMenu(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::QFilemanagerMenu)
{
    ui->setupUi(this);
    connect(ui->NormalMode, &QPushButton::clicked, this, &QFilemanagerMenu::clickNormal);
    connect(ui->DeleteMode, &QPushButton::clicked, this, &QFilemanagerMenu::clickDelete);
    connect(ui->RenameMode, &QPushButton::clicked, this, &QFilemanagerMenu::clickRename);
    connect(ui->BackToRoot, &QPushButton::clicked, this, &QFilemanagerMenu::clickBackToRoot);
    connect(ui->CopyMode, &QPushButton::clicked, this, &QFilemanagerMenu::clickCopy);
    // Slots run in the order they were connected, so the entry's signal is delivered before
    // accept() closes the menu.
    for (QPushButton *b : {ui->NormalMode, ui->DeleteMode, ui->RenameMode, ui->BackToRoot, ui->CopyMode})
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
}

QFilemanagerMenu::~QFilemanagerMenu()
{
    delete ui;
}

int QFilemanagerMenu::exec()
{
    return velaRunModal(this);
}

void QFilemanagerMenu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back || event->key() == Qt::Key_Menu) {
        reject();
        return;
    }
    // Bypasses QDialog's handler, which would act on Escape and Enter.
    QWidget::keyPressEvent(event);
}

// gap: the layout item of the gap to collapse.
void QFilemanagerMenu::removeEntry(QWidget *frame, int gap)
{
    frame->hide();
    // A hidden frame keeps its place in the layout, so the item numbers hold whichever entries
    // went before.
    if (QLayoutItem *item = ui->verticalLayout->itemAt(gap)) {
        if (QSpacerItem *spacer = item->spacerItem()) {
            spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
            spacer->invalidate();
        }
    }
    ui->verticalLayout->invalidate();
    // The layout's minimum size stops the shrinking at what the remaining entries need.
    resize(0, 0);
}

// Layout items: 0 spacer, 1 frame_2, 2 gap, 3 frame_3, 4 gap, 5 frame_6,
// 6 gap, 7 frame_4, 8 gap, 9 frame_5, 10 spacer.
void QFilemanagerMenu::hideNormalEntry() { removeEntry(ui->frame_2, 2); }
void QFilemanagerMenu::hideDeleteEntry() { removeEntry(ui->frame_3, 4); }
void QFilemanagerMenu::hideCopyEntry() { removeEntry(ui->frame_6, 6); }
void QFilemanagerMenu::hideRenameEntry() { removeEntry(ui->frame_4, 8); }
// No gap follows the last entry, so it collapses the one above, shared with frame_4.
void QFilemanagerMenu::hideBackToRootEntry() { removeEntry(ui->frame_5, 8); }
