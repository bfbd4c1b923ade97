#ifndef VELALOCSEARCH_H
#define VELALOCSEARCH_H

#include "library/velasearchpage.h"

class VelaMarkModel;
class VelaLocDelegate;

namespace Ui {
class VelaLocSearch;
}

// "Search result" of one book's annotations: five rows a page, or
// "No match". Works on a copy of the annotation screen's model.
class VelaLocSearch : public VelaSearchPage
{
    Q_OBJECT

public:
    explicit VelaLocSearch(QWidget *parent = nullptr);
    ~VelaLocSearch() override;

    void setSearch(const VelaMarkModel *source, const QString &text);
    void setupDelegate(bool showPage);
    VelaMarkModel *model() const { return m_model; }
    VelaLocDelegate *delegate() const { return m_delegate; }
    void activateForm() override;
    void deactivateForm() override;

signals:
    void locSelected(const QString &url, const QString &path);

private:
    Ui::VelaLocSearch *ui;
    VelaMarkModel *m_model;
    VelaLocDelegate *m_delegate = nullptr;
};

#endif
