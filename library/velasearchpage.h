#ifndef VELASEARCHPAGE_H
#define VELASEARCHPAGE_H

#include "library/velapagedlist.h"
#include "widgets/velaform.h"

class QFrame;
class QListView;
class VelaPageSlider;

// Base of the "Search result" pages: a fixed number of rows a page on a
// plain list, the page bar set directly, Page Up and Page Down, Back, and
// leaving by itself when the storage changes.
class VelaSearchPage : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaSearchPage(QWidget *parent = nullptr);

    const VelaPager &pager() const { return m_pager; }

public slots:
    void mmcChanged(bool inserted);
    void usbStateChanged(bool inserted);
    void backToMarkList();
    void nextPage();
    void prePage();

protected:
    // The form's widgets; called by the subclass after it built its form.
    void setWidgets(QFrame *noMatch, QListView *list, VelaPageSlider *page, int perPage);
    // After the model was filled: row count, "No match", first page.
    void showResult(int count);
    void hideMenuBar();
    void keyPressEvent(QKeyEvent *event) override;

    VelaPager m_pager;
    QFrame *m_noMatch = nullptr;
    QListView *m_list = nullptr;
    VelaPageSlider *m_page = nullptr;
};

#endif
