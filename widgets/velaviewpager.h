#ifndef VELAVIEWPAGER_H
#define VELAVIEWPAGER_H

#include <QObject>

class QAbstractItemView;

// Turns a list view by whole pages. A page holds as many rows as the view
// shows whole, at most the given number (the page a user sees upright); when
// the view's height changes (a turn of the panel, a bar shown or hidden) the
// same page is shown from its first row, or the last one there is. The view
// is never scrolled past its last row, also when it lays itself out again.
class VelaViewPager : public QObject
{
    Q_OBJECT

public:
    // view: the list, also the parent; most: the rows a page holds at most.
    VelaViewPager(QAbstractItemView *view, int most);

    int top() const { return m_top; }
    int perPage() const { return m_perPage; }
    int rows() const { return m_rows; }
    int page() const { return m_top / m_perPage; }
    int pageCount() const { return (m_rows + m_perPage - 1) / m_perPage; }

    // The view's model now has rows rows: its first page is shown.
    void reset(int rows);
    // Shows the page that holds row (the last page when row is past it).
    void showRow(int row);
    // The next or the previous page; false when there is none. The page is
    // told either way.
    bool next();
    bool previous();

signals:
    // page: from 0; pages: the count of pages.
    void pageChanged(int page, int pages);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit(int height);
    void apply();

    QAbstractItemView *m_view;
    int m_most;
    int m_perPage;
    int m_top = 0;
    int m_rows = 0;
    bool m_applying = false;
};

#endif
