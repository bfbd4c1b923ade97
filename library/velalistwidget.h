/*
 * Ties a book model, a view and a row delegate into one paged widget: row taps come in through
 * handleSelected and go out as one of two signals, and a finished load leads to resetUi.
 */
#ifndef VELALISTWIDGET_H
#define VELALISTWIDGET_H

#include "library/bookinfo.h"
#include "library/velapagedlist.h"

class VelaListModel;
class VelaListDelegate;
class VelaListView;

// The library's paged book list. It owns the library's book list model.
class VelaListWidget : public VelaPagedList
{
    Q_OBJECT

public:
    explicit VelaListWidget(QWidget *parent = nullptr);

    VelaListModel *model() const { return m_model; }
    VelaListView *listView() const { return m_listView; }
    VelaListDelegate *delegate() const { return m_delegate; }
    void goToPage(int page);

signals:
    // lastPageLink is the lastReadLink of the tapped book's record.
    void bookSelected(const QString &url, const QString &lastPageLink);
    void markSelected(const QString &url);
    void resetBrowser();

public slots:
    void sortSelected(int sortType);
    void handleSelected(const BookInfo &info, bool isBook);
    void resetUi();

private:
    VelaListModel *m_model;
    VelaListView *m_listView;
    VelaListDelegate *m_delegate;
};

#endif
