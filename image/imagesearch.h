#ifndef IMAGESEARCH_H
#define IMAGESEARCH_H

#include "widgets/velaform.h"

#include <QSize>

namespace Ui {
class QImageSearch;
}
class ImageModel;
class QModelIndex;
class VelaRefreshDialog;
class VelaViewPager;

// "Search results": the library pictures whose file name holds a keyword,
// six thumbnail rows a page (the whole rows the list shows when it is lower,
// the panel turned); a tapped row opens the viewer on the results.
class QImageSearch : public VelaForm
{
    Q_OBJECT

public:
    explicit QImageSearch(const QString &keyword, QWidget *parent = nullptr);
    ~QImageSearch() override;

    void activateForm() override;
    void deactivateForm() override;

    int topRow() const;
    int rowsPerPage() const;
    int matchCount() const { return m_matchCount; }
    int thumbnailRow() const { return m_thumbnailRow; }

public slots:
    void handleSelected(const QModelIndex &index);
    void handleBack(int row);
    void handleMmcChanged(bool inserted);
    void handleUsbStateChanged(bool on);
    void backToMarkList();
    void nextPage();
    void prePage();
    void openList();
    void closeDialog();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void searchImages(const QString &keyword);
    void initList();
    void pageShown(int page);
    void runBusyPopup(const QString &text);

    Ui::QImageSearch *ui;
    int m_matchCount = 0;
    VelaViewPager *m_pager = nullptr;
    bool m_turning = false;
    int m_thumbnailRow = 0;
    VelaRefreshDialog *m_busy = nullptr;
    ImageModel *m_model = nullptr;
    QSize m_gridSize{-1, -1};
};

#endif
