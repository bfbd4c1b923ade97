/*
 * Declares the image screen, a form whose manager calls activateForm() and deactivateForm() as it
 * comes and goes. Its slots take events from the list, the model, the pop-ups and the storage, and
 * most visible changes end in the busy pop-up that fills in thumbnails.
 */
#ifndef IMAGESCREENS_H
#define IMAGESCREENS_H

#include "image/imagemodel.h"
#include "image/imageshow.h"
#include "widgets/velaform.h"

namespace Ui {
class QImageBrowser;
}
class QImageSortWidget;
class VelaRefreshDialog;
class VelaSearch;

// The image screen: the thumbnail list of the image library with its sort
// pop-up, slideshow and settings buttons.
class QImageBrowser : public VelaForm
{
    Q_OBJECT

public:
    explicit QImageBrowser(QWidget *parent = nullptr);
    ~QImageBrowser() override;

    void activateForm() override;
    void deactivateForm() override;
    void openSearch();

    int topIndex() const { return m_topIndex; }
    bool enterImage() const { return m_enterImage; }
    // The slideshow settings page tells the screen that it is gone.
    static void setSettingsShown(bool shown);

signals:
    // Relayed to an open settings page in place of this screen's own music check.
    void signalMmcChanged(bool inserted);
    void signalUsbChanged(bool mounted);

public slots:
    void openImage(const QString &str, int index);
    void startSlideshow();
    void showSettings();
    void showSort();
    void setSortText(const QString &text);
    void handleMmcChanged(bool inserted);
    void handleUsbMountStateChanged(bool mounted);
    void openList();
    void closeDialog();
    // Ignores negative rows, keeping the last page start.
    void updateTopIndex(int index);
    void modeleChange();
    void sortChange();
    void confirmSearch(const QString &text);
    void cancelSearch();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void runBusyPopup(const QString &text);
    void resetBackgroundMusic();
    void pushViewer(const QString &path, int row, bool slideshow);

    Ui::QImageBrowser *ui;
    QImageSortWidget *m_sort = nullptr;
    VelaSearch *m_search = nullptr;
    // Null while no pop-up is held; closeDialog() relies on that.
    VelaRefreshDialog *m_busy = nullptr;
    ImageModel *m_image = nullptr;
    // First row of the page whose thumbnails openList() makes.
    int m_topIndex = 0;
    // True until the first activation is handled, and again after really leaving the image
    // screens.
    bool m_enterImage = true;
};

#endif
