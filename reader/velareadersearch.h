#ifndef VELAREADERSEARCH_H
#define VELAREADERSEARCH_H

#include "widgets/velaform.h"

#include <QPointer>
#include <QSize>

class SearchModel;
class QListView;
class VelaButton;
class VelaPageSlider;
class VelaSearchDelegate;

namespace Ui {
class VelaReaderSearch;
}

// The hits of the reading screen's text search, five rows a page. "More"
// asks the reading screen for the next hits while further ones may exist.
// A chosen row or Back takes the form off the stack.
class VelaReaderSearch : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaReaderSearch(const QString &path, QWidget *parent = nullptr);
    ~VelaReaderSearch() override;

    void activateForm() override;
    void deactivateForm() override;

    QString path() const { return m_path; }
    SearchModel *model() const { return m_model; }
    int topRow() const { return m_topRow; }
    int rowsPerPage() const { return m_rowsPerPage; }
    int pageCount() const { return (m_rowCount + m_rowsPerPage - 1) / m_rowsPerPage; }
    QListView *list() const;
    VelaPageSlider *pageBar() const;
    VelaButton *moreButton() const;
    QWidget *noMatch() const;
    VelaSearchDelegate *delegate() const { return m_delegate; }

signals:
    void itemSelected(const QString &url);
    void morePressed(SearchModel *model);
    void exitSearch();

public slots:
    void popSelf();
    void nextPage();
    void prePage();
    void handleItem(const QString &url);
    void handleMore();
    void setModel(SearchModel *model);
    void setMore(bool on);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void scrollToTop();
    void showPage();

    Ui::VelaReaderSearch *ui;
    QString m_path;
    int m_topRow = 0;
    int m_rowCount = 0;
    int m_rowsPerPage = 5;
    QPointer<SearchModel> m_model;
    QSize m_gridSize;
    VelaSearchDelegate *m_delegate = nullptr;
};

#endif
