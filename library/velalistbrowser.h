#ifndef VELALISTBROWSER_H
#define VELALISTBROWSER_H

#include "library/bookinfo.h"
#include "widgets/velaform.h"

#include "widgets/velasearch.h"

#include <QPointer>

class VelaListModel;
class VelaListWidget;
class VelaSearch;

class VelaToolBar;
class VelaPageSlider;

namespace Ui {
class VelaListBrowser;
}

// The library screen: the continue-reading panel, the sort tool bar, the
// paged book list and the page bar. It owns the library's book list.
class VelaListBrowser : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaListBrowser(QWidget *parent = nullptr);
    ~VelaListBrowser() override;

    VelaListModel *model() const;
    // Rescans the library; an empty path scans the books folder and the
    // memory card. Blocks until done.
    void load(const QString &path = QString());
    void updateContinueWidget();
    void restoreLastView();
    void activateForm() override;
    void deactivateForm() override;

    QString currentPath() const { return m_currentPath; }
    VelaListWidget *list() const;
    VelaToolBar *toolBar() const;
    VelaPageSlider *pageBar() const;
    QWidget *continuePanel() const;
    VelaSearch *searchDialog() const { return m_searchDialog; }

signals:
    void bookSelected(const QString &url, const QString &bookmark);
    void continueBookUpdate(const BookInfo *info);

public slots:
    void setCurrentBook(const QString &path);
    void openCurrentBookMarkList();
    void openBookMarkList(const QString &str);
    void resetBrowser();
    void handleGoToPageMenu();

private slots:
    void confirmSearch(const QString &text);
    void cancelSearch();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showSearch();
    void disposeSearch();

    Ui::VelaListBrowser *ui;
    QString m_currentPath;
    QPointer<VelaSearch> m_searchDialog;
};

#endif
