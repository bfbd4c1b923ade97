#ifndef VELAPAGEDLIST_H
#define VELAPAGEDLIST_H

#include <QSize>
#include <QWidget>

class QAbstractItemView;

// Page arithmetic of the library's lists: they turn by whole pages and
// never scroll freely. The first row of the shown page is always at the top
// of the view, also on a short last page.
struct VelaPager
{
    int top = 0;       // first row of the shown page
    int page = 0;      // index of the shown page
    int count = 0;     // rows
    int perPage = 1;   // rows per page, never below 1

    int pageCount() const { return (count + perPage - 1) / perPage; }
    // Rows per page for a list height; at least 1 whatever the height.
    void setHeight(int height, const QSize &rowSize);
    // The first row of the last page (0 when there are no rows).
    int lastTop() const;
    // The shown page within the pages there are (the last one when past
    // them), and top its first row.
    void keepInRange();
    // The view's scroll range: whole pages, one row per step.
    void updateScrollRange(QAbstractItemView *view) const;
    // Puts row top at the top of the view (the view's last row when top is
    // past it).
    void scroll(QAbstractItemView *view) const;
    bool next();
    bool previous();
};

// A paged list of the library's screens: a view, the pager, the page turns
// and the page bar's signal. The subclass makes the view and its delegate.
class VelaPagedList : public QWidget
{
    Q_OBJECT

public:
    explicit VelaPagedList(QWidget *parent = nullptr);

    int pageCount() const { return m_pager.pageCount(); }
    const VelaPager &pager() const { return m_pager; }
    QAbstractItemView *view() const { return m_view; }
    QSize rowSize() const { return m_rowSize; }

signals:
    // pos: 0-based page; max: page count.
    void setPage(int pos, int max);

public slots:
    void nextPage();
    void prePage();
    void updateScroll();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void setView(QAbstractItemView *view, const QSize &rowSize);
    void updateScrollRange() { m_pager.updateScrollRange(m_view); }
    void scrollToTop() { m_pager.scroll(m_view); }
    // Puts the page back where it can after the row count changed.
    void keepPage(int newCount);
    void emitPage() { emit setPage(m_pager.top / m_pager.perPage, m_pager.pageCount()); }

    VelaPager m_pager;

private:
    QAbstractItemView *m_view = nullptr;
    QSize m_rowSize = QSize(-1, -1);
    int m_shortOf = -1;     // the page a resize could not keep, or -1
    int m_shortPage = -1;   // the page it showed instead
};

#endif
