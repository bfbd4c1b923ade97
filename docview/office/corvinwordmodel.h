#ifndef CORVINWORDMODEL_H
#define CORVINWORDMODEL_H

#include "docview/office/officeviewer.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QPixmap;
class CorvinWordModel;

// The kit's load messages, handed to the model in the GUI thread.
class FormatMsgCallback : public ILoadDocumentCallback
{
public:
    FormatMsgCallback(CorvinWordModel *model, int generation) : m_p(model), m_generation(generation) {}
    void onRecieveLoadMsg(int code) override;
    void onReset() override;
    CorvinWordModel *m_p;
    int m_generation;
};

// The kit's page messages, handed to the model in the GUI thread.
class LoadPageMsgCallback : public ILoadPageCallback
{
public:
    LoadPageMsgCallback(CorvinWordModel *model, int generation) : m_p(model), m_generation(generation) {}
    void onRecieveLoadMsg(int code) override;
    CorvinWordModel *m_p;
    int m_generation;
};

// The adapter between the office kit and the office view: one kit viewer
// for the open document, the page image the kit paints into, the reading
// state, and the op-mode hold while the kit works. The kit's messages are
// carried out in the GUI thread in the order they arrived.
class CorvinWordModel : public QWidget
{
    Q_OBJECT

public:
    explicit CorvinWordModel(QWidget *parent = nullptr);
    ~CorvinWordModel() override;

    void Settings(int width, int height);
    void LoadDocument(const QString &path);
    void Update();
    void Show_Page(int PageNum);
    void Show_Next_Page();
    void Show_Previous_Page();
    void Show_Zoom(double factor);
    void Show_Zoom(double factor, const QPoint &point);
    void reflowView(bool on);
    void showView(int full);
    bool getAllTextInThePage(int page, QString &text);

    // False when the kit refused the page.
    bool RequestPage(int page);
    void ScrollBy(int dx, int dy);
    int EdgeFlags();
    QString TextInRect(const QRect &rect);
    int CurrentPosition();
    void SetStartPosition(int position);
    bool AddHighlight(const QRect &rect);
    bool RemoveHighlights(const QRect &rect);
    bool SaveHighlights(const QString &file);
    bool LoadHighlights(const QString &file);

    bool HasData();
    bool HasModel(void *pointer);
    void FindText(const QString &match, bool isForward, bool isCaseSenser, bool isFirstFind);
    void DestoryDocument();
    void ResumeLoadDocument();
    void PauseLoadDocument();
    void ReadCurrentContents();
    int GetDocumentType(const QString &fileName);
    int GetCurrentPosition();
    int GetCurrentPageNumber();
    void loadOutlineTbl(QList<IOutLineElement> &list);
    void selectOutline(int position, QList<IOutLineElement> &list);
    void gobackOutline(QList<IOutLineElement> &list);
    void getThumbnailImage(QPixmap *pixmap);

    int currentPage() const { return m_nCurrentPage; }
    int pageCount() const { return m_nPageCount; }
    QPixmap *pixmap() const { return m_pPixmap; }
    bool loadStarted() const { return m_bLoadStarted; }
    void setLoadStarted(bool on) { m_bLoadStarted = on; }
    bool firstPageShown() const { return m_bFirstPageShown; }
    bool loaded() const { return m_bLoaded; }
    bool pmSuspended() const { return m_bPmSuspended; }
    OfficeViewer *viewer() const { return m_pViewer; }

    // The temporary folder of the kit (a device path).
    static const char *const TempFolder;

    void setPageCount(int count) { m_nPageCount = count; }

signals:
    void LoadDocumentFail();
    // The file is not a document the converter can read (plain text).
    void LoadDocumentRefused();
    void UpdatePageNumber();

private slots:
    void handleLoadMessage(int generation, int code);
    void handlePageMessage(int generation, int code);

private:
    void releaseKit();
    void holdOpMode();
    void releaseOpMode();
    void renderPage();

    QWidget *m_parent;
    QPixmap *m_pPixmap = nullptr;
    bool m_bLoadStarted = false;
    bool m_bFirstPageShown = false;
    bool m_bLoaded = false;
    bool m_bPmSuspended = false;
    bool m_bKitFailed = false;
    int m_generation = 0;   // messages of a released kit side are dropped
    QString m_fileName;
    bool m_bLayoutFlag = false;
    int m_nCurrentPage = 1;
    int m_nPageCount = 0;
    OfficeViewer *m_pViewer = nullptr;
    FormatMsgCallback *m_pFormatCallback = nullptr;
    LoadPageMsgCallback *m_pPageCallback = nullptr;
};

#endif
