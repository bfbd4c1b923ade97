#ifndef VELALISTVIEW_H
#define VELALISTVIEW_H

#include <QListView>

// The list view of every list: rows painted by a VelaItemDelegate, no
// frame, scroll bars or selection of its own; scrolled by rows and screens.
class VelaListView : public QListView
{
    Q_OBJECT

public:
    explicit VelaListView(QWidget *parent = nullptr);

    int topRow() const { return m_topRow; }

    // The first row of the page a paged list shows once its rows a page
    // changed from oldPerPage to perPage (a resize, a turn of the panel) or
    // its rows changed to rows: the same page, or the last one there is.
    static int keptPageTop(int top, int oldPerPage, int perPage, int rows);
    // The first row of a paged list's last page (0 without rows): as far as
    // its view may be scrolled, so that a short last page is shown from the
    // top and never a row past the last.
    static int lastPageTop(int perPage, int rows);
    int rowsPerScreen() const { return m_rowsPerScreen; }

signals:
    void scrollChanged(int start, int end, int max);

public slots:
    void previousScreen();
    void nextScreen();
    void scrollUp(int items);
    void scrollUp();
    void scrollDown(int items);
    void scrollDown();
    void scrollToRow(int pos);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_topRow = 0;
    int m_rowsPerScreen = 1;
};

#endif
