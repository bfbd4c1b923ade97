/*
 * Shows picture paths from a string list model in a grid and fits the dialog around them; changes
 * to the items, title, item size or columns all end in updateSize(). A tap records the row, closes
 * the dialog and then reports the row. Two positions are kept apart: the view's highlighted index
 * and m_current, the chosen row.
 */
#include "widgets/velamenudialog.h"
#include "ui_velamenudialog.h"

#include "widgets/velamodal.h"

#include "widgets/qmenuitemdelegate.h"

#include <QKeyEvent>
#include <QStringListModel>

VelaMenuDialog::VelaMenuDialog(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaMenuDialog)
{
    ui->setupUi(this);
    m_model = new QStringListModel(this);
    m_delegate = new QMenuItemDelegate;
    ui->listView->setItemDelegate(m_delegate);
    ui->listView->setModel(m_model);
    ui->title->hide();
    connect(ui->listView, &QListView::clicked, this, &VelaMenuDialog::handleClicked);
}

// The view does not take ownership of its delegate, which was made without a parent, so it is
// deleted here.
VelaMenuDialog::~VelaMenuDialog()
{
    delete ui;
    delete m_delegate;
}

int VelaMenuDialog::exec()
{
    return velaRunModal(this);
}

// accept() hides the dialog first, but a running exec() returns only after the receivers of
// itemChoosed have finished.
void VelaMenuDialog::handleClicked(const QModelIndex &idx)
{
    m_current = idx.row();
    accept();
    emit itemChoosed(m_current);
}

// The first item is highlighted as it arrives; later ones leave the highlight alone.
void VelaMenuDialog::addItem(const QString &picturePath)
{
    const bool wasEmpty = m_model->rowCount() == 0;
    const int row = m_model->rowCount();
    m_model->insertRows(row, 1);
    m_model->setData(m_model->index(row, 0), picturePath, Qt::EditRole);
    updateSize();
    if (wasEmpty)
        selectIndex(m_model->index(0, 0));
}

void VelaMenuDialog::setTitle(const QString &title)
{
    ui->title->setText(title);
    ui->title->setVisible(!title.isEmpty());
    updateSize();
}

void VelaMenuDialog::setItemSize(const QSize &size)
{
    m_delegate->setItemSize(size);
    ui->listView->setGridSize(size);
    updateSize();
}

void VelaMenuDialog::setColumns(int columns)
{
    if (columns <= 0)
        return;
    m_columns = columns;
    updateSize();
}

void VelaMenuDialog::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_current = row;
    ui->listView->clearSelection();
    selectIndex(m_model->index(row, 0));
}

// The highlighted row, or -1 when there is none; it can differ from current().
int VelaMenuDialog::currentRow() const
{
    return ui->listView->currentIndex().row();
}

void VelaMenuDialog::selectIndex(const QModelIndex &index)
{
    if (index.isValid() && ui->listView->selectionModel())
        ui->listView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::SelectCurrent);
}

// Rounds the rows up: 7 items in 3 columns give 7 / 3 + 1 = 3 rows. With items of 100 by 100 and
// no title that makes 341 by 340. m_columns is never 0, as setColumns refuses it.
void VelaMenuDialog::updateSize()
{
    const int count = m_model->rowCount();
    m_rows = count / m_columns + (count % m_columns ? 1 : 0);
    const QSize item = m_delegate->itemSize();
    const int width = item.width() * m_columns + 41;
    int height = item.height() * m_rows + 40;
    // isHidden() is used because isVisible() would be false for a shown title as long as the
    // dialog itself is not up.
    if (!ui->title->isHidden())
        height += ui->title->sizeHint().height();
    resize(width, height);
}

// Each showing forgets the last choice, also one set by setCurrentRow beforehand, though the
// highlight stays.
void VelaMenuDialog::setVisible(bool visible)
{
    if (visible)
        m_current = -1;
    QDialog::setVisible(visible);
}

void VelaMenuDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Menu || event->key() == Qt::Key_Back) {
        reject();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
