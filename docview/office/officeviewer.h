#ifndef OFFICEVIEWER_H
#define OFFICEVIEWER_H

#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QRect>
#include <QString>
#include <QVector>

#include <atomic>
#include <thread>

class QPixmap;
class QProcess;
struct mk_doc;

// The office kit's error: a refused request, with its code.
class IDocviewerException
{
public:
    enum Code { TempPathFailed = 8, PageOutOfRange = 9 };
    explicit IDocviewerException(int code) : m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// Load messages of the kit (called on its LoadDocumentThread).
class ILoadDocumentCallback
{
public:
    virtual ~ILoadDocumentCallback() {}
    virtual void onRecieveLoadMsg(int code) = 0;
    virtual void onReset() = 0;
};

// Page messages of the kit (called on its FirstPaintThread or
// FindTextThread).
class ILoadPageCallback
{
public:
    virtual ~ILoadPageCallback() {}
    virtual void onRecieveLoadMsg(int code) = 0;
};

// One entry of a document outline. Converted documents carry none.
struct IOutLineElement
{
    QString title;
    int position = 0;
};

// The office kit's viewer of one DOC, XLS or PPT document. The document is
// converted to PDF by LibreOffice (soffice, found through the program
// runner, with a private profile and output folder under the temporary
// folder, within a time limit; conversions are cached by path, size and
// modification time), then paged and drawn with MuPDF. Loading, page
// preparation and searches run on threads of the viewer; drawing and the
// other calls run on the caller's thread. One lock guards the converted
// document.
//
// Positions are 1-based page numbers. At zoom 1.0 each page is shown whole.
class OfficeViewer
{
public:
    enum LoadCode { PageLaidOut = 1, LayoutDone = 2, StartPageLaidOut = 4, ConvertFailed = 6, OpenFailed = 7,
                    NotADocument = 8 };
    enum PageCode { PageReady = 1, PageError = 2, PageBeyond = 3, FindNone = 4, FindSamePage = 5, FindMoved = 6 };
    enum Edge { EdgeTop = 1, EdgeBottom = 2, EdgeLeft = 4, EdgeRight = 8, NoEdge = 16 };

    OfficeViewer();
    ~OfficeViewer();
    OfficeViewer(const OfficeViewer &) = delete;
    OfficeViewer &operator=(const OfficeViewer &) = delete;

    // The temporary folder (a device path is not resolved here: the caller
    // passes the host path). Throws IDocviewerException(8) when it cannot
    // be made.
    static void setTempPath(const QString &path);
    static QString tempPath();
    // Time limit of one conversion.
    static void setConversionTimeout(int ms);
    static int conversionTimeout();
    // The cached PDF of a document ("" when it has none yet).
    static QString cachedPdf(const QString &path);

    void setViewRect(const QRect &rect);
    QRect viewRect() const;
    void loadDocument(const QString &path, bool layoutFlag, int width, int height,
                      ILoadDocumentCallback *callback, float scale);
    void setStartPosition(int position);
    int currentPosition();
    int currentPage();
    void loadPage(int page, ILoadPageCallback *callback);
    void render(QPixmap *pixmap);
    void scrollBy(int dx, int dy);
    int edgeFlags();
    void zoom(float factor);
    void zoomAt(float factor, int x, int y);
    QString textInRect(const QRect &rect);
    bool pageText(int page, QString &text);
    bool addHighlight(const QRect &rect);
    bool removeHighlights(const QRect &rect);
    bool saveHighlights(const QString &file);
    bool loadHighlights(const QString &file);
    void closeDocument();

    // Search from the current page; reports 6 (moved to a hit's page),
    // 5 (hit on the current page) or 4 (none) through the callback.
    bool isSearching() const { return m_searching.load(); }
    void cancelSearch();
    void findText(const QString &match, bool forward, bool caseSensitive, bool first,
                  ILoadPageCallback *callback);

    static int documentType(const QString &fileName);
    // LibreOffice's import filter for the file's suffix ("" for none).
    static QString importFilter(const QString &fileName);
    // What the file's first bytes say it is, for the converter: a compound
    // file (the Word, Excel and PowerPoint formats of every version), RTF,
    // a ZIP package, HTML or XML are given to LibreOffice to tell apart;
    // text that is none of these is no document it can read (LibreOffice
    // would show it as plain text); anything else is read with the
    // suffix's filter, which refuses what it is not.
    enum Content { Unreadable = 0, Detected = 1, BySuffix = 2, PlainText = 3 };
    static Content contentOf(const QString &path);
    bool hasOutline() const { return false; }
    void thumbnail(QPixmap *pixmap);

    int pagesLaidOut() const { return m_laidOut.load(); }

private:
    void loadThread(QString path, ILoadDocumentCallback *callback);
    void paintThread(ILoadPageCallback *callback);
    void findThread(QString match, bool forward, bool caseSensitive, ILoadPageCallback *callback);
    bool convert(const QString &path, QString *pdf);
    void stopThreads();
    float pageScale(int page);
    QImage pageImage(int page, float scale);

    // Guards the fields below that the threads share.
    mutable QMutex m_lock;
    mk_doc *m_pdf = nullptr;
    QRect m_viewRect = QRect(0, 0, 600, 700);
    int m_startPosition = 0;
    int m_currentPage = 0;
    int m_targetPage = 0;
    float m_zoom = 1.0f;
    int m_scrollX = 0;
    int m_scrollY = 0;
    QMap<int, QVector<QRect>> m_highlights;  // page -> rectangles in page points
    QProcess *m_process = nullptr;

    std::atomic<int> m_laidOut{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_painting{false};
    std::atomic<bool> m_searching{false};
    std::atomic<bool> m_cancelSearch{false};
    ILoadDocumentCallback *m_loadCallback = nullptr;
    std::thread m_loadThread;
    std::thread m_paintThread;
    std::thread m_findThread;
};

#endif
