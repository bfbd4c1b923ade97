#ifndef VELAMARKSEARCH_H
#define VELAMARKSEARCH_H

#include "library/velasearchpage.h"

class VelaListModel;
class VelaMarkDelegate;

namespace Ui {
class VelaMarkSearch;
}

// "Search result" of the all-marks screen: the annotated books whose title
// holds the text, five rows a page, or "No match".
class VelaMarkSearch : public VelaSearchPage
{
    Q_OBJECT

public:
    explicit VelaMarkSearch(QWidget *parent = nullptr);
    ~VelaMarkSearch() override;

    void setSearch(const VelaListModel *source, const QString &text);
    VelaListModel *model() const { return m_model; }
    VelaMarkDelegate *delegate() const { return m_delegate; }
    void activateForm() override;

public slots:
    void openBookMark(const QString &path);

private:
    Ui::VelaMarkSearch *ui;
    VelaListModel *m_model;
    VelaMarkDelegate *m_delegate;
};

#endif
