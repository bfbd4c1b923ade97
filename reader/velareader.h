#ifndef VELAREADER_H
#define VELAREADER_H

#include "docview/qdocview.h"
#include "widgets/velaform.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace Ui {
class VelaReader;
class VelaNavigation;
}

class QDialog;
class QTimer;
class SearchModel;
class TOCModel;
class VelaDocLayout;
class VelaGoToPage;
class VelaLocBrowser;
class VelaMarkModel;
class VelaRefreshDialog;
class VelaSearch;
class VelaSubMenu;

// The reading screen: one long-lived form that shows one document at a time
// through one document view and keeps that book's reading state and
// annotations in its own mark model. Every pop-up of the screen runs
// modally through execDialog, centred on the bottom edge of the screen.
class VelaReader : public VelaForm
{
    Q_OBJECT

public:
    // Makes the view for a document type; tests give a scripted one.
    using ViewFactory = std::function<QDocView *(const QString &mimeType, QWidget *parent)>;

    explicit VelaReader(QWidget *parent = nullptr);
    ~VelaReader() override;

    // Opens a document, showing the location string bookmark first (empty:
    // the view's own start). A missing file is ignored.
    void openUrl(const QString &path, const QString &bookmark);
    // The open book's storage is gone: the next close writes nothing.
    void setMediaRemoved();

    VelaMarkModel *markModel() const { return m_markModel; }
    QDocView *view() const { return m_view; }
    QString currentPath() const { return m_path; }
    int loadState() const { return m_loadState; }
    int rotation() const { return m_rotation; }
    int pageMode() const { return m_pageMode; }
    bool isFullPage() const { return m_fullPage; }
    bool isActive() const { return m_active; }
    bool hasFatalError() const { return m_fatalError; }
    QString errorMessage() const { return m_errorMessage; }
    // The pop-up run by execDialog, if any.
    QDialog *modalDialog() const { return m_modalDialog; }

    // Runs a pop-up modally at a place on the reader and returns its result;
    // a pop-up deleted while it ran counts as rejected.
    int execDialog(QDialog *dialog, int alignment);
    QString titleText();
    void updateTitleIcon();
    double fitScale();
    bool hasBookmarkOnScreen();
    void refreshNotes();
    void panView(int dx, int dy);
    void showSearchEntry();
    // Whether the book's storage has room for a new bookmark or note.
    bool hasFreeSpace();
    void showMemoryFull();
    bool isHighlightMode() const { return m_highlightMode; }
    int highlightIndex() const { return m_highlightIndex; }
    QDialog *noteEditor() const { return m_noteEditor; }
    // Appends one search hit to the model (a null hit is skipped).
    void addSearchHit(DocLocation *hit, SearchModel *model);
    // Appends a contents entry and, after it, its sub-entries.
    void addContentsEntry(int level, QDocView::TableOfContent *node, TOCModel *model);

    void activateForm() override;
    void deactivateForm() override;

    // The view factory (QDocView::create unless replaced).
    static void setViewFactory(const ViewFactory &factory);

signals:
    void setMoreSearch(bool more);
    void resetSearchModel(SearchModel *model);
    void readingFinished(const QString &path);
    void closeFile();

public slots:
    void closeDoc();
    void closeBookMark();
    void zoomIn();
    void zoomOut();
    void fitPage();
    void fitWidth();
    void fitScreen();
    void fitBest();
    void setFullPage(bool full);
    void setFullPage();
    void setMenuVisible();
    void handleFileChange(bool state);
    void previousScreen();
    void nextScreen();
    void previousScreenBusy();
    void nextScreenBusy();
    void setFullPageBusy();
    void fitScreenBusy();
    void zoomInBusy();
    void zoomOutBusy();
    void handleLoadState(int state);
    void handleTitle(const QString &title);
    void handleZoomChange(double factor);
    void handleTiltSensor(int rot);
    void handleMarkMenu();
    void handleNoteMenu(int id);
    void handleNoteMenu();
    void handleInfoMenu();
    void handleTocMenu();
    void handleGoToPageMenu();
    void handleDictionaryMenu();
    void handleHighlightMenu();
    void handleLayout();
    void handleBookmark();
    void previewPageMode(int docMode);
    void confirmNote(const QString &str, int editMode);
    void deleteNote(int id);
    void cancelNote();
    void closeDictionary();
    void deleteHighlight();
    void saveHighlight();
    void handlePageChange(int start, int end, int count);
    void handleContentSelected(const QString &location);
    void handleFindMore(SearchModel *model);
    void confirmSearch(const QString &str);
    void cancelSearch();
    void gotoSearchWordPage(const QString &location);
    void handleExitSearch();
    void adjustLastDialog();
    void searchDictionary();
    void showSearchDialog(bool isFirst);
    void searchKeyword();
    void searchMore();
    void searchFinished();
    void showDialog();
    void opening();
    void finishDialog();
    void applyStoredLayout();
    bool showsPagesWhileLoading() const;
    void handleError(const QString &msg, bool fatal);
    void showErrorDialog();
    void checkError();
    void showWaitDialog();
    void readyUnmountAll();
    // Back on the "Please wait..." pop-up of a wait for the page count.
    void endCountWait();
    bool isWaitingForCount() const { return m_countWait != NoCountWait; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString mimeType() const;
    bool isFb2() const;
    // Runs action at once for plain text, else behind the busy indicator.
    void runBusy(void (VelaReader::*action)(), int holdOff);
    void setNavigationVisible(bool on);
    void rejectModalDialog();
    void deleteDialogs();
    void announceBook();
    void abandonOpening();
    void storePosition();
    void startLookup(const QString &word);
    // Whether the reader answers page keys, Menu and Search: once loaded,
    // and while a book whose first pages show is still counted.
    bool showsPages() const;
    // What waits, under "Please wait...", for the view to end counting the
    // book's pages (the count runs on; the event loop is served; Back ends
    // the wait), and what is done then.
    enum CountWait { NoCountWait, ContentsAfterCount, SearchAfterCount, TurnAfterCount };
    void startCountWait(CountWait what);
    void checkCountWait();

    Ui::VelaReader *ui;
    Ui::VelaNavigation *nav;
    QDocView *m_view = nullptr;
    QPointer<VelaLocBrowser> m_markList;
    QString m_path;
    VelaMarkModel *m_markModel = nullptr;
    bool m_dictionaryMode = false;
    bool m_highlightMode = false;
    bool m_fullPage = false;
    bool m_active = false;
    bool m_mediaRemoved = false;
    bool m_fatalError = false;
    bool m_reversePaging = false;
    QString m_errorMessage;
    int m_loadState = 0;
    int m_rotation = 0;
    int m_highlightIndex = -1;
    int m_pageMode = 0;
    int m_previewPageMode = 0;
    QPointer<VelaSubMenu> m_menu;
    QPointer<VelaGoToPage> m_goToPage;
    QPointer<QDialog> m_noteEditor;
    QPointer<VelaDocLayout> m_layoutDialog;
    QPointer<VelaSearch> m_searchDialog;
    QDocView::SearchResult *m_pendingHits = nullptr;
    QPointer<SearchModel> m_hitModel;
    QPointer<VelaRefreshDialog> m_searchingDialog;
    // The view's size when the search began: later batches are walked at it.
    QSize m_searchSize;
    QString m_keyword;
    QPointer<QDialog> m_modalDialog;
    int m_modalAlignment = 0;
    QString m_dictionaryWord;
    // Tapped words waiting for their look-up, oldest first.
    QStringList m_dictionaryQueue;
    QPointer<VelaRefreshDialog> m_busyDialog;
    bool m_pathChanged = false;
    // The view has reported loaded since it was made.
    bool m_loaded = false;
    bool m_announced = false;   // readingFinished sent for this opening
    bool m_layoutApplied = false;   // the stored page mode and font size given to the view
    QString m_startLocation;
    QTimer *m_errorTimer = nullptr;
    CountWait m_countWait = NoCountWait;
    int m_countWaitPages = 0;   // the page count when the wait began
    QPointer<VelaRefreshDialog> m_countDialog;
    QTimer *m_countTimer = nullptr;
};

#endif
