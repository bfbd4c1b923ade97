#ifndef VELAMENUDIALOG_H
#define VELAMENUDIALOG_H

#include <QDialog>
#include <QModelIndex>

namespace Ui {
class VelaMenuDialog;
}
class QStringListModel;
class QMenuItemDelegate;

// A small pop-up menu of picture items in a grid, with an optional title;
// a tap on an item closes it and reports the item's position.
class VelaMenuDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VelaMenuDialog(QWidget *parent = nullptr);
    ~VelaMenuDialog() override;

    // Runs the dialog modally (see velaRunModal).
    int exec();

    void addItem(const QString &picturePath);
    void setTitle(const QString &title);
    void setItemSize(const QSize &size);
    void setColumns(int columns);
    void setCurrentRow(int row);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int current() const { return m_current; }
    int currentRow() const;

    void setVisible(bool visible) override;

signals:
    void itemChoosed(int idx);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void handleClicked(const QModelIndex &idx);

private:
    void updateSize();
    void selectIndex(const QModelIndex &index);

    Ui::VelaMenuDialog *ui;
    QStringListModel *m_model;
    QMenuItemDelegate *m_delegate;
    int m_columns = 3;
    int m_rows = 0;
    int m_current = -1;
};

#endif
