/*
 * Offers two sort orders and ticks the current one. The tick starts from the stored setting; a
 * press moves it, reports the choice through two signals and closes the dialog.
 */
#include "music/qmusicsortwidget.h"
#include "ui_qmusicsortwidget.h"
#include "device/vela.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QSettings>

QMusicSortWidget::QMusicSortWidget(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::QMusicSortWidget)
{
    ui->setupUi(this);
    ui->check1->hide();
    buttonGroup = new QButtonGroup(this);
    // These ids are the values that sortSelected carries and that the stored setting uses.
    buttonGroup->addButton(ui->button1, 0);
    buttonGroup->addButton(ui->button2, 1);
    connect(buttonGroup, QOverload<int>::of(&QButtonGroup::buttonPressed), this, &QMusicSortWidget::sortClicked);
    // The same default as the list's, so the tick and the order agree when
    // nothing is stored yet.
    const int type = Vela::settings()->value(QStringLiteral("music/sort_type"), 1).toInt();
    ui->check1->setVisible(type == 0);
    ui->check2->setVisible(type != 0);
}

QMusicSortWidget::~QMusicSortWidget()
{
    delete ui;
}

// isHidden() also holds while the dialog is closed, when isVisible() would be false for both
// ticks.
int QMusicSortWidget::tickedRow() const
{
    return ui->check1->isHidden() ? 1 : 0;
}

void QMusicSortWidget::sortClicked(int i)
{
    QString text;
    if (i == 0) {
        text = ui->button1->text();
        ui->check1->show();
        ui->check2->hide();
    } else {
        text = ui->button2->text();
        ui->check1->hide();
        ui->check2->show();
    }
    text += QStringLiteral(" >>");
    // reject() ends the dialog after a choice as well as on Back, so only these signals tell the
    // two apart.
    emit sortSelected(i);
    emit setSortText(text);
    reject();
}

void QMusicSortWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        reject();
        return;
    }
    QWidget::keyPressEvent(event);
}
