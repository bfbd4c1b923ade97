#ifndef VELALOCBROWSER_H
#define VELALOCBROWSER_H

#include "widgets/velaform.h"

#include "widgets/velasearch.h"

#include <QPointer>

class VelaLocWidget;
class VelaPageSlider;
class VelaSearch;

class VelaToolBar;

namespace Ui {
class VelaLocBrowser;
}

// The bookmarks, notes and highlights of one book, titled with the book's
// title. A tap on a row opens the book there.
class VelaLocBrowser : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaLocBrowser(const QString &bookPath, QWidget *parent = nullptr);
    ~VelaLocBrowser() override;

    QString bookPath() const { return m_bookPath; }
    bool showPage() const { return m_showPage; }
    VelaLocWidget *list() const;
    VelaToolBar *toolBar() const;
    VelaPageSlider *pageBar() const;
    VelaSearch *searchPrompt() const { return m_search; }
    // Rows show page numbers except for the kinds paged by position.
    static bool showsPages(const QString &bookPath);

    void activateForm() override;
    void deactivateForm() override;

signals:
    void locSelected(const QString &url, const QString &path);
    void close();

public slots:
    void backToMarkList();
    void handleFileChange(bool on);
    void resetModel();

private slots:
    void confirmSearch(const QString &text);
    void cancelSearch();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showSearch();
    void disposeSearch();

    Ui::VelaLocBrowser *ui;
    QString m_bookPath;
    bool m_showPage = true;
    QPointer<VelaSearch> m_search;
};

#endif
