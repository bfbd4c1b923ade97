#ifndef QDOCVIEW_H
#define QDOCVIEW_H

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QPainter;
class QPaintDevice;
class QPixmap;

// A position in a document as a view hands it out. The location string is
// opaque outside the view type that made it; callers store it unchanged and
// give it back to gotoBookmark of a view of the same type.
struct DocLocation
{
    int page = 0;       // 0-based page
    double pos = 0.0;   // fraction 0..1 of the document
    QString bookmark;   // the view's location string
    QString text;       // an excerpt at the location
};

// The fifteen Dublin Core elements of a document's descriptive data.
struct DocMetaData
{
    QString title;
    QString creator;
    QString subject;
    QString description;
    QString publisher;
    QString contributor;
    QString date;       // "yyyy-MM-dd'T'hh:mm:ss'Z'" when a date could be read
    QString type;
    QString format;
    QString identifier;
    QString source;
    QString language;
    QString relation;
    QString coverage;
    QString rights;
};

// One row of the document-type table: view kind, suffixes (lower case, each
// enclosed in '|') and MIME type. The table ends with a kind-0 row.
struct DocType
{
    int kind;
    const char *suffixes;
    const char *mimeType;
};

// Scroll-arrow state that the office view reports through arrowChanged.
enum ARROWSTATUS {
    ARROW_NONE = 0,
    ARROW_UP = 1,
    ARROW_DOWN = 2,
    ARROW_LEFT = 3,
    ARROW_RIGHT = 4
};

// The widget through which the rest of the system reaches a document. One
// object shows one document for its whole life; the concrete views are made
// by QDocView::create only. Objects returned by pointer belong to the caller.
class QDocView : public QWidget
{
    Q_OBJECT

public:
    // View kinds of the document-type table.
    enum ViewKind {
        KitView = 1,
        WebView = 2,
        TextView = 3,
        OfficeView = 4,
        Fb2View = 5
    };

    // Load states (argument of stateChanged).
    enum LoadState { Idle = 0, Loading = 1, Loaded = 2, Error = 3 };

    // A node of a table of contents; the root only carries children.
    class TableOfContent
    {
    public:
        virtual ~TableOfContent() {}
        virtual QString title() = 0;
        virtual DocLocation *location() = 0;
        virtual int count() = 0;
        virtual TableOfContent *child(int index) = 0;
    };

    // A forward iterator over search hits. hasNext finds the next hit and
    // keeps it; next hands the kept hit over (finding one first if needed).
    class SearchResult
    {
    public:
        virtual ~SearchResult() {}
        virtual bool hasNext() = 0;
        virtual DocLocation *next() = 0;
    };

    explicit QDocView(QWidget *parent = nullptr);
    ~QDocView() override;

    QSize sizeHint() const override;

    // Kind and title.
    virtual QString type() = 0;
    virtual QString title() = 0;
    virtual DocMetaData *metaData();
    virtual QUrl url() = 0;
    virtual void setUrl(const QUrl &url) = 0;

    // Page modes: 0 hard page, 1 (kit view only), 2 scroll, 3 fixed, 4 reflow.
    virtual int pageMode() = 0;
    virtual bool isPageModeSupported(int mode) = 0;
    virtual bool setPageMode(int mode) = 0;

    // Fit modes: 0 none, 1 best fit, 2 fit page, 3 fit width.
    virtual double fitScaleFactor(int fitMode) = 0;
    virtual int autoFitMode() = 0;
    virtual void setAutoFitMode(int fitMode) = 0;
    virtual double zoomStep() = 0;
    virtual double scaleFactor() = 0;
    virtual double maximumScaleFactor() = 0;
    virtual bool setScaleFactor(double factor, double dx, double dy) = 0;

    virtual int pageCount() = 0;
    virtual int pageNumberForScreen(int *last) = 0;
    virtual bool renderThumbnail(QPaintDevice *device) = 0;

    virtual DocLocation *bookmark() = 0;
    virtual void gotoBookmark(const QString &location) = 0;
    virtual void positionForScreen(double *start, double *end) = 0;

    // Note indicators painted over the page.
    virtual QList<int> notes();
    virtual void setNotes(const QList<int> &ids);
    virtual void clearNotes();
    virtual int noteAt(QPoint pos);

    virtual QString wordAt(QPoint pos);
    virtual TableOfContent *tableOfContents();
    // Whether the book has contents, answered at once (the contents
    // themselves may need the whole book laid out).
    virtual bool hasTableOfContents();
    // Whether the view still counts the book's pages in steps while its
    // first pages are shown: the page count grows meanwhile; what needs the
    // whole book waits for the end of the count (the view tells it with
    // pageNumberChanged or stateChanged).
    virtual bool isCounting();
    virtual SearchResult *search(const QString &text, const QString &markup, bool wholeWord) = 0;

    virtual bool isReflowable();
    virtual bool isVerticalText();
    virtual bool setVerticalText(bool on);

    // Highlights.
    virtual bool isHighlightSupported();
    virtual int selectText(int phase, QPoint pos);
    virtual QStringList highlights();
    virtual void setHighlights(const QStringList &locations);
    virtual int highlightCount();
    virtual int highlightAt(QPoint pos);
    virtual void removeHighlight(int index);
    virtual void clearHighlights();
    virtual DocLocation *highlight(int index);

    virtual QString pageText(int first, int last) = 0;
    virtual void setDictionaryMode(bool on);
    bool dictionaryMode() const { return m_dictionaryMode; }

    // Paints the note indicators; every view calls it last in its paint
    // handler with its own rectangle and the exposed rectangle.
    void paintOverlay(QPainter *painter, const QRect &viewRect, const QRect &exposedRect);
    // Draws a marker picture (a pan arrow) over the page: only its dark
    // strokes, each with a white halo, so that it reads over the text and
    // the words around it stay visible. The picture's white is background.
    static void drawMarker(QPainter *painter, const QRect &target, const QPixmap &picture);

    // The word around a character position (0..text length).
    static QString wordAtPosition(const QString &text, int pos);
    // White space, punctuation other than '-', and CJK characters end a word.
    static bool isCjk(QChar c);

    // Document types.
    static const DocType *findDocType(const QString &mimeType);
    static bool isSupported(const QString &mimeType);
    static QString mimeTypeForUrl(const QUrl &url);
    static QStringList nameFilters();

    // Metadata dates.
    static QString formatDate(const QDateTime &dt);
    static QDateTime parseDate(const QString &text);

    // Factory, metadata reader and the document-kit start-up hook.
    static QDocView *create(const QString &type, QWidget *parent = nullptr);
    static DocMetaData *readMetaData(const QUrl &url, const QString &mimeType);
    static bool init();

public slots:
    virtual bool goBack();
    virtual bool goForward();
    virtual bool nextScreen() = 0;
    virtual bool previousScreen() = 0;
    virtual bool gotoPage(int pos) = 0;

signals:
    void stateChanged(int state);
    void errorOccurred(const QString &msg, bool fatal = true);
    void titleChanged(const QString &title);
    void urlChanged(const QUrl &url);
    void pageNumberChanged(int start, int end, int count);
    void scaleFactorChanged(double factor);
    void arrowChanged(ARROWSTATUS status);

private:
    bool m_dictionaryMode = false;
    QList<int> m_noteIds;
    QPixmap *m_noteIndicator = nullptr;
    QFont m_noteFont;
    int m_noteMargin = 0;
};

#endif
