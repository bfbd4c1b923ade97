#ifndef IMAGELIST_H
#define IMAGELIST_H

#include "image/imagemodel.h"
#include "widgets/velaitemdelegate.h"
#include "widgets/velalistview.h"

#include <QDialog>
#include <QSize>
#include <QWidget>

namespace Ui {
class QImageItem;
class QImageSortWidget;
}
class QButtonGroup;

// A list view that keeps the scroll range its list gives it: room for whole
// pages, so a partly filled last page also starts at the top. The view's own
// layout would otherwise shrink it to the rows below the last screenful.
class ImagePagedListView : public VelaListView
{
    Q_OBJECT

public:
    explicit ImagePagedListView(QWidget *parent = nullptr);
    // The scroll bar's maximum; below 0 the view's own.
    void setPagedRange(int maximum);

protected:
    void updateGeometries() override;

private:
    void applyRange();
    int m_maximum = -1;
};

// One thumbnail row: the picture, the file name and its date.
class QImageItem : public QWidget
{
    Q_OBJECT

public:
    explicit QImageItem(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~QImageItem() override;

    void setData(const QImageInfo &info, int row);
    QString path() const { return m_path; }
    int row() const { return m_row; }

signals:
    void imageSelected(QString url, int idx);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::QImageItem *ui;
    ImageModel *m_model;
    QString m_path;
    int m_row = -1;
};

// Draws the thumbnail rows of an image list.
class QImageDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    explicit QImageDelegate(QWidget *view);
    ~QImageDelegate() override;

    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

signals:
    void imageSelected(QString url, int idx);
};

// The paged thumbnail list of the image screen over the image library.
class QImageListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QImageListWidget(QWidget *parent = nullptr);
    ~QImageListWidget() override;

    void detachModel();
    QString pathAt(int row) const;
    void reload();

    int topRow() const { return m_topRow; }
    int rowsPerPage() const { return m_rowsPerPage; }
    int pageIndex() const { return m_topRow / m_rowsPerPage; }
    int pageCount() const { return (m_rowsPerPage + m_rowCount - 1) / m_rowsPerPage; }
    VelaListView *listView() const { return m_view; }

signals:
    void imageSelected(QString url, int index);
    void setPage(int pos, int max);
    void setTopIndex(int index);

public slots:
    void nextPage();
    void prePage();
    void gotoPage(int p);
    void handleClick(const QString &url, int idx);
    void handleSort(int sortType);
    void handleBack(int row);
    void resetUi();
    void updateScroll();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateScrollRange();
    void scrollToTop(int row);

    int m_topRow = 0;
    int m_rowCount = 0;
    int m_rowsPerPage = 1;
    bool m_resetSeen = false;
    ImageModel *m_model;
    VelaListView *m_view;
    QSize m_gridSize{-1, -1};
};

// The pop-up that chooses the library's order: by time or by file name.
class QImageSortWidget : public QDialog
{
    Q_OBJECT

public:
    explicit QImageSortWidget(QWidget *parent = nullptr);
    ~QImageSortWidget() override;

signals:
    void sortSelected(int sortType);
    void setSortText(QString str);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void sortClicked(int i);

private:
    Ui::QImageSortWidget *ui;
    QButtonGroup *m_group;
};

#endif
