/*
 * Shows the sort or filter entries in a modal pop-up and reports the one pressed. setSortMode()
 * labels the rows and gives each button its sort code as its group id, so a press reaches
 * sortClicked() as a code with no further lookup. It has to be called before exec(), because no
 * button is connected until then. A new choice closes the pop-up and emits the code, then the
 * text; the current choice, Back or a press outside just rejects.
 */
#include "library/velasortwidget.h"
#include "ui_velasortwidget.h"
#include "widgets/velamodal.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QMouseEvent>

VelaSortWidget::VelaSortWidget(int sortType, QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaSortWidget)
    , m_sortType(sortType)
{
    qDebug("VelaSortWidget init");
    ui->setupUi(this);
    for (int row = 1; row <= 5; ++row)
        check(row)->hide();
    // Row 0 means the code has no row; check(0) would be null, so the test must stay.
    if (const int row = rowOf(sortType))
        check(row)->show();
    qDebug("VelaSortWidget set focus");
    setFocus();
}

VelaSortWidget::~VelaSortWidget()
{
    delete ui;
}

int VelaSortWidget::rowOf(int sortType)
{
    // Indexed by sort code, and two codes can share a row: 1 and 5 both give row 2, while 0 and 6
    // both give row 1.
    static const int rows[] = {1, 2, 3, 4, 5, 2, 1, 3, 4, 5};
    return sortType >= 0 && sortType <= 9 ? rows[sortType] : 0;
}

VelaButton *VelaSortWidget::button(int row) const
{
    VelaButton *buttons[] = {ui->button1, ui->button2, ui->button3, ui->button4, ui->button5};
    return row >= 1 && row <= 5 ? buttons[row - 1] : nullptr;
}

QLabel *VelaSortWidget::check(int row) const
{
    QLabel *checks[] = {ui->check1, ui->check2, ui->check3, ui->check4, ui->check5};
    return row >= 1 && row <= 5 ? checks[row - 1] : nullptr;
}

void VelaSortWidget::setSortMode(int mode)
{
    // Deleting the old group also removes its connection and ids, so a second call does not report
    // a press twice. The buttons belong to the form and stay.
    delete m_group;
    m_group = new QButtonGroup(this);
    if (mode == 2) {
        ui->button1->setText(tr("Show bookmarks by page"));
        ui->button3->setText(tr("Show note"));
        ui->button5->setText(tr("Show all items"));
        m_group->addButton(ui->button1, 6);
        m_group->addButton(ui->button3, 7);
        m_group->addButton(ui->button5, 9);
        ui->frame2->hide();
        ui->label_2->hide();
        ui->frame4->hide();
        ui->label_4->hide();
        resize(372, 188);
    } else {
        ui->button1->setText(tr("Sort by download date"));
        ui->button2->setText(tr("Sort by title"));
        ui->button3->setText(tr("Sort by author"));
        ui->button5->setText(tr("Sort by publication date"));
        m_group->addButton(ui->button1, 0);
        m_group->addButton(ui->button2, 1);
        m_group->addButton(ui->button3, 2);
        m_group->addButton(ui->button5, 4);
        ui->frame4->hide();
        ui->label_4->hide();
        resize(372, 251);
    }
    connect(m_group, &QButtonGroup::idPressed, this, &VelaSortWidget::sortClicked);
}

int VelaSortWidget::exec()
{
    return velaRunModal(this);
}

void VelaSortWidget::sortClicked(int sortType)
{
    // Pressing the entry already in force closes the pop-up without signals, so the list is not
    // sorted again for nothing.
    if (sortType == m_sortType) {
        reject();
        return;
    }
    QString text;
    // The text comes from the button's label: "Sort by title" becomes "Sort by title >>", the same
    // form as the tool bar's own default.
    if (VelaButton *b = button(rowOf(sortType)))
        text = b->text() + QLatin1String(" >>");
    accept();
    emit sortSelected(sortType);
    emit setSortText(text);
}

void VelaSortWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        reject();
        return;
    }
    // This calls QWidget's handler, not QDialog's, so the dialog's own treatment of Escape and
    // Enter does not apply.
    QWidget::keyPressEvent(event);
}

void VelaSortWidget::mousePressEvent(QMouseEvent *event)
{
    // A press this pop-up forwarded itself comes back marked: leave it.
    if (event->modifiers() & Qt::MetaModifier)
        return;
    event->accept();
    if (!QRect(0, 0, width(), height()).contains(event->pos())) {
        reject();
        return;
    }
    if (QWidget *child = childAt(event->pos())) {
        // The copy is in the child's coordinates and carries the Meta mark. If the child ignores
        // it, it climbs back to this handler, and the test at the top stops it from being
        // forwarded again.
        QMouseEvent press(event->type(), child->mapFromGlobal(event->globalPos()), event->globalPos(),
                          event->button(), event->buttons(), Qt::MetaModifier);
        QApplication::sendEvent(child, &press);
    }
    accept();
}
