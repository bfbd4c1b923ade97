#ifndef VELAWEBFAVOLIST_H
#define VELAWEBFAVOLIST_H

#include "browser/velawebfavomodel.h"
#include "widgets/velaitemdelegate.h"

#include <QModelIndex>
#include <QSize>
#include <QWidget>

class VelaListView;

namespace Ui {
class VelaWebFavoItem;
}

// One favourite's row: its check square, its label in bold and its address.
class VelaWebFavoItem : public QWidget
{
    Q_OBJECT

public:
    explicit VelaWebFavoItem(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~VelaWebFavoItem() override;

    void setFavoInfo(const VelaWebFavoInfo &info, const QModelIndex &index);

    QString labelText() const;
    QString urlText() const;
    QString checkStyle() const;

signals:
    void eventSelected(const QModelIndex &index);
    void checkBtnClick(const QModelIndex &index);

public slots:
    void checkBtnClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::VelaWebFavoItem *ui;
    QModelIndex m_index;
};

// Draws the favourite rows with one VelaWebFavoItem and relays its presses.
class VelaWebFavoDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    explicit VelaWebFavoDelegate(QWidget *view);

    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

signals:
    void eventSelected(const QModelIndex &index);
    void checkBtnClick(const QModelIndex &index);
};

// The paged list of the favourites screen: one page of rows at a time,
// paged by the screen's keys, reloaded from the database by resetUi().
class VelaWebFavoList : public QWidget
{
    Q_OBJECT

public:
    explicit VelaWebFavoList(QWidget *parent = nullptr);
    ~VelaWebFavoList() override;

    void resetUi();
    void nextPage();
    void prePage();
    void updateScroll();
    void deleteFavorites(bool all);

    VelaListView *view() const { return m_view; }
    VelaWebFavoModel *model() const { return m_model; }
    int topRow() const { return m_topRow; }
    int rowsPerPage() const { return m_rowsPerPage; }
    int pageCount() const;

signals:
    void checkitemclick();
    void openEvent(int);
    void myfavoclick(QString Urlvalue);
    void setPage(int, int);

public slots:
    void eventItemCheck(const QModelIndex &index);
    void selectOption(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showTopRow();

    VelaWebFavoModel *m_model = nullptr;
    VelaListView *m_view;
    QSize m_gridSize;
    int m_topRow = 0;
    // Whole rows that fit the list's height; never below 1.
    int m_rowsPerPage = 1;
    int m_rowCount = 0;
};

#endif
