#ifndef VELASEARCHPAGE_H
#define VELASEARCHPAGE_H

#include "widgets/velaform.h"

class QFrame;
class QListView;
class VelaPageSlider;
class VelaViewPager;

// Base of the "Search result" pages: a page of rows on a plain list (a given
// number, or the whole rows the list shows when it is lower, the panel
// turned), the page bar set directly, Page Up and Page Down, Back, and
// leaving by itself when the storage changes.
class VelaSearchPage : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaSearchPage(QWidget *parent = nullptr);

    int topRow() const;
    int rowsPerPage() const;
    int pageCount() const;

public slots:
    void mmcChanged(bool inserted);
    void usbStateChanged(bool inserted);
    void backToMarkList();
    void nextPage();
    void prePage();

protected:
    // The form's widgets; called by the subclass after it built its form.
    // perPage: the rows a page holds when the list shows them all whole.
    void setWidgets(QFrame *noMatch, QListView *list, VelaPageSlider *page, int perPage);
    // After the model was filled: row count, "No match", first page.
    void showResult(int count);
    void hideMenuBar();
    void keyPressEvent(QKeyEvent *event) override;

    VelaViewPager *m_pager = nullptr;
    QFrame *m_noMatch = nullptr;
    QListView *m_list = nullptr;
    VelaPageSlider *m_page = nullptr;
};

#endif
