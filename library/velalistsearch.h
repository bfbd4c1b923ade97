#ifndef VELALISTSEARCH_H
#define VELALISTSEARCH_H

#include "library/bookinfo.h"
#include "library/velasearchpage.h"

class VelaListModel;
class VelaListDelegate;

namespace Ui {
class VelaListSearch;
}

// "Search result" of the library: the books whose title holds the text,
// eight rows a page, or "No match".
class VelaListSearch : public VelaSearchPage
{
    Q_OBJECT

public:
    explicit VelaListSearch(QWidget *parent = nullptr);
    ~VelaListSearch() override;

    void setSearch(const VelaListModel *library, const QString &text);
    void openBookMarkList(const QString &path);
    VelaListModel *model() const { return m_model; }
    VelaListDelegate *delegate() const { return m_delegate; }
    void activateForm() override;
    void deactivateForm() override;

signals:
    void bookSelected(const QString &url);

public slots:
    void handleSelected(const BookInfo &info, bool isBook);

private:
    Ui::VelaListSearch *ui;
    VelaListModel *m_model;
    VelaListDelegate *m_delegate;
};

#endif
