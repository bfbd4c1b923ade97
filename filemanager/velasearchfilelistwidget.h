/*
 * Lists the hits of the file search in pages of whole rows. The list widget sits on the one shared
 * search model; its delegate makes and fills the row widgets and passes their presses back, and
 * the list answers with a signal for the kind of hit.
 */
#ifndef VELASEARCHFILELISTWIDGET_H
#define VELASEARCHFILELISTWIDGET_H

#include "filemanager/velasearchfilelistmodel.h"
#include "widgets/velaitemdelegate.h"

#include <QModelIndex>
#include <QSize>
#include <QWidget>

namespace Ui {
class VelaSearchFileListItem;
}
class VelaListView;

// One row of the search results: the file's name and its size (or the
// name of a special kind).
class VelaSearchFileListItem : public QWidget
{
    Q_OBJECT

public:
    explicit VelaSearchFileListItem(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~VelaSearchFileListItem() override;

    void setInfo(const VelaSearchFileInfo &info, const QModelIndex &index);
    // "512 byte(s)", "1 KB", "2.5 MB", "2.79 GB", "1.000 TB" by the default
    // locale.
    static QString sizeText(qint64 size);

signals:
    void ListSelected(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::VelaSearchFileListItem *ui;
    // A plain index, good only until the model changes; setInfo() sets it anew each time the row
    // is filled.
    QModelIndex m_index;
};

class VelaSearchFileListDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    explicit VelaSearchFileListDelegate(QWidget *view);

    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

signals:
    void ListSelected(const QModelIndex &index);
};

// The paged list of the file search's results.
class VelaSearchFileListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VelaSearchFileListWidget(QWidget *parent = nullptr);
    ~VelaSearchFileListWidget() override;

    void startSearch(const QString &name, const QString &text, int area);
    // Detaches the view and zeroes the counts; the shared model keeps its hits.
    void clearList();
    void updateScrollRange();

    VelaListView *listView() const { return m_listView; }
    int topRow() const { return m_topRow; }
    int rowCount() const { return m_rowCount; }
    int showCount() const { return m_showCount; }

signals:
    // cmd is 0 for a document, 1 for an image and 2 for an mp3; url is the hit's plain path.
    void executeFile(int cmd, const QString &url);
    // pos counts pages from 0 and max is their number; an empty list reports 0 and 0.
    void setPage(int pos, int max);
    void executeAp(const QString &url);
    void DreyeLookUp(const QString &word);

public slots:
    void nextPage();
    void prePage();
    void resetUi();
    void handleClick(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Rounds up: 20 rows at 8 a page give 27 / 8 = 3 pages, and no rows give 0.
    int pageCount() const { return (m_rowCount + m_showCount - 1) / m_showCount; }
    void scrollToTop();

    VelaSearchFileListModel *m_model;
    QSize m_gridSize = QSize(-1, -1);
    VelaListView *m_listView;
    int m_topRow = 0;
    int m_rowCount = 0;
    // Never below 1, because pageCount() and the page index divide by it.
    int m_showCount = 1;
};

#endif
