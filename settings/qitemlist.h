#ifndef QITEMLIST_H
#define QITEMLIST_H

#include <QModelIndex>
#include <QSize>
#include <QWidget>

class QListView;
class QStringListModel;
class QSettingListDelegate;

// The paged list of the settings: a list view that shows one page of rows
// at a time and reports the page to a page bar (setPage to the bar's
// setPage; the bar's previousPagePressed/nextPagePressed to prePage and
// nextPage). A list lower than one row counts one row per page.
class QItemList : public QWidget
{
    Q_OBJECT

public:
    explicit QItemList(QWidget *parent = nullptr);
    ~QItemList() override;

    void setModel(QStringListModel *model);
    // Rows of another height (80 by default); the page is laid out again.
    void setRowHeight(int height);
    QListView *view() const { return m_view; }
    QSettingListDelegate *delegate() const { return m_delegate; }

    int rowsPerPage() const { return m_rowsPerPage; }
    int page() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    // The row shown at the top of the view.
    int topRow() const;

signals:
    void setPage(int startPage, int maxPage);
    void clicked(QModelIndex index);

public slots:
    void prePage();
    void nextPage();
    void updatePage();

protected:
    // The row height and the names its debug lines use (the language and
    // time-zone lists are this widget with other rows).
    QItemList(int rowHeight, const char *logName, QWidget *parent);
    void resizeEvent(QResizeEvent *event) override;
    // Back to the first page at the next updatePage().
    void rewind() { m_page = 0; }

private:
    int rowCount() const;
    void setScrollRange();
    void scrollToPage();

    QListView *m_view = nullptr;
    QSettingListDelegate *m_delegate = nullptr;
    QStringListModel *m_model = nullptr;
    QSize m_rowSize;
    const char *m_logName;
    int m_rowsPerPage = 1;
    int m_page = 0;
    int m_pageCount = 0;
};

// The language page's list: rows of 68 pixels.
class QLanguageList : public QItemList
{
    Q_OBJECT

public:
    explicit QLanguageList(QWidget *parent = nullptr);
    void setCurrentIndex(const QModelIndex &index);
};

// The time-zone pages' list: rows of 66 pixels; a new list always starts at
// its first page, and the list keeps every key that reaches it.
class QTimeZoneList : public QItemList
{
    Q_OBJECT

public:
    explicit QTimeZoneList(QWidget *parent = nullptr);

public slots:
    void updatePage();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif
