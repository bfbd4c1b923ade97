/*
 * Declares the screen that lists annotated books and owns at most one open search prompt at a
 * time. Rows and paging belong to the list widget from the generated form, and model() reaches
 * through to that widget's model.
 */
#ifndef VELAMARKBROWSER_H
#define VELAMARKBROWSER_H

#include "widgets/velaform.h"

#include "widgets/velasearch.h"

#include <QPointer>

class VelaListModel;
class VelaMarkWidget;
class VelaPageSlider;
class VelaSearch;

class VelaToolBar;

namespace Ui {
class VelaMarkBrowser;
}

// "All marks": the books that have bookmarks, notes or highlights. A tap
// on a book opens its annotation screen.
class VelaMarkBrowser : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaMarkBrowser(QWidget *parent = nullptr);
    ~VelaMarkBrowser() override;

    VelaListModel *model() const;
    void loadFrom(const VelaListModel *library);
    void load(const QString &path);
    VelaMarkWidget *list() const;
    VelaToolBar *toolBar() const;
    VelaPageSlider *pageBar() const;
    VelaSearch *searchPrompt() const { return m_search; }
    void activateForm() override;

public slots:
    void openBookMark(const QString &path);
    void resetBrowser();
    void confirmSearch(const QString &text);
    void cancelSearch();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showSearch();
    void disposeSearch();

    Ui::VelaMarkBrowser *ui;
    // Guards against a second prompt, and turns null by itself if the prompt is destroyed
    // elsewhere.
    QPointer<VelaSearch> m_search;
};

#endif
