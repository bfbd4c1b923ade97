#ifndef QADOBEDOCVIEW_H
#define QADOBEDOCVIEW_H

#include "docview/qdocview.h"
#include "docview/kit/dpkit.h"

#include <QBasicTimer>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QTransform>

class QAdobeClient;
class QAdobeSurface;
class VelaInputDialog;

// The view of every document the document kit reads: EPUB, PDF, XHTML, SVG
// and the other kit types. It drives the kit's document and renderer and
// learns about progress through its client.
class QAdobeDocView : public QDocView
{
    Q_OBJECT

public:
    // A view for a kit document type; null when the kit cannot open it.
    static QDocView *createView(const QString &mimeType, QWidget *parent);
    // Starts the kit once; later calls return the first result.
    static bool initKit();
    // The descriptive data of a kit document, or null.
    static DocMetaData *readMetaData(const QUrl &url, const QString &mimeType);
    // A PDF date ("D:YYYYMMDDHHmmSS" and a zone) or an invalid date-time.
    static QDateTime parsePdfDate(const QString &text);
    static DocMetaData *makeMetaData(dpdoc::Document *document);

    QAdobeDocView(dpdoc::Document *document, QAdobeClient *client, QWidget *parent = nullptr);
    ~QAdobeDocView() override;

    QString type() override;
    QString title() override;
    DocMetaData *metaData() override;
    QUrl url() override;
    void setUrl(const QUrl &url) override;

    int pageMode() override;
    bool isPageModeSupported(int mode) override;
    bool setPageMode(int mode) override;
    double fitScaleFactor(int fitMode) override;
    int autoFitMode() override;
    void setAutoFitMode(int fitMode) override;
    double zoomStep() override;
    double scaleFactor() override;
    double maximumScaleFactor() override;
    bool setScaleFactor(double factor, double dx, double dy) override;

    int pageCount() override;
    int pageNumberForScreen(int *last) override;
    bool renderThumbnail(QPaintDevice *device) override;

    DocLocation *bookmark() override;
    void gotoBookmark(const QString &location) override;
    void positionForScreen(double *start, double *end) override;

    QString wordAt(QPoint pos) override;
    TableOfContent *tableOfContents() override;
    bool hasTableOfContents() override;
    bool isCounting() override;
    SearchResult *search(const QString &text, const QString &markup, bool wholeWord) override;

    bool isReflowable() override;
    bool isVerticalText() override;
    bool setVerticalText(bool on) override;

    bool isHighlightSupported() override;
    int selectText(int phase, QPoint pos) override;
    QStringList highlights() override;
    void setHighlights(const QStringList &locations) override;
    int highlightCount() override;
    int highlightAt(QPoint pos) override;
    void removeHighlight(int index) override;
    void clearHighlights() override;
    DocLocation *highlight(int index) override;

    QString pageText(int first, int last) override;

    // The kit objects, for tests and the benchmark.
    dpdoc::Document *document() const { return m_document; }
    dpdoc::Renderer *renderer() const { return m_renderer; }
    QAdobeSurface *surface() const { return m_surface; }
    // Draws what waits to be drawn into the surface and returns it, as a
    // paint would before copying it to the screen.
    QAdobeSurface *finishSurface();
    QAdobeClient *client() const { return m_client; }
    bool isFailed() const { return m_failed; }
    QRect dirtyRect() const { return m_dirty; }
    bool hasCachedScreen(bool next) const;
    // Colours of highlights being made and finished.
    enum { SelectedColour = 0x8F8F8F, FinishedColour = 0xDFDFDF, HighlightKind = 3 };
    // The pre-render delay in milliseconds (2000 on the device).
    static void setPrerenderDelay(int ms);

public slots:
    bool goBack() override;
    bool goForward() override;
    bool nextScreen() override;
    bool previousScreen() override;
    bool gotoPage(int pos) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void updateState(int state);
    void updateError(const QString &msg);
    void handlePassword();
    void updateNavigation();
    void updateSurface(const QRect &area);
    void updateUrl(const QUrl &url);

private:
    friend class QAdobeSearchResult;
    void updateTitle();
    void navigateToBookmark(const QString &location);
    void setupRenderer();
    void paintDirty();
    void paintBrokenPage(const QRect &area);
    bool updateNaturalSize();
    QRectF pageRect();
    void updatePan();
    bool updateLayout();
    bool applyScale();
    void paintScrollArrows(QPainter *painter, const QRect &exposed);
    void dropCachedScreens();
    void takeCachedScreen(dpdoc::Location **wanted, QAdobeSurface **wantedImage, dpdoc::Location **opposite,
                          QAdobeSurface **oppositeImage, dpdoc::Location *old);
    void prerender();
    void prerenderBeforeLayout();
    void renderToCache(dpdoc::Location **location, QAdobeSurface **image);
    void emitPageNumbers();
    void endSelection();
    bool parseHighlightString(const QString &text, dpdoc::Location **start, dpdoc::Location **end);
    QString highlightString(dpdoc::Location *start, dpdoc::Location *end);
    QString metaValue(const char *name);
    QString kitText(dpdoc::Location *start, dpdoc::Location *end);
    bool isPaged() const { return m_pageMode == 0 || m_pageMode == 1; }
    bool zoomedPage();
    void restartPrerender();

    QAdobeClient *m_client;
    QAdobeSurface *m_surface = nullptr;
    dpdoc::Document *m_document;
    dpdoc::Renderer *m_renderer = nullptr;
    QUrl m_url;
    QString m_title;
    bool m_failed = false;
    bool m_renderFailed = false;   // the last paint of the renderer failed
    QPoint m_pressPos;
    bool m_inLayout = false;
    bool m_inPrerender = false;
    bool m_prerenderPutOff = false;   // due while a chapter was laid out
    QBasicTimer m_prerenderTimer;
    dpdoc::Location *m_nextLocation = nullptr;
    dpdoc::Location *m_previousLocation = nullptr;
    QAdobeSurface *m_nextImage = nullptr;
    QAdobeSurface *m_previousImage = nullptr;
    bool m_reflowable = false;
    double m_scale = 1.0;
    double m_panX = 0.0;
    double m_panY = 0.0;
    QRect m_dirty;
    int m_viewportWidth = -1;
    int m_viewportHeight = -1;
    float m_pageWidth = -1.0f;
    float m_pageHeight = -1.0f;
    QTransform m_paintTransform;
    QTransform m_inverseTransform;
    bool m_vertical = false;
    dpdoc::Location *m_selectionStart = nullptr;
    dpdoc::Location *m_selectionEnd = nullptr;
    int m_activeHighlight = -1;
    QColor m_paperColour = Qt::white;
    int m_autoFitMode = 2;
    int m_pageMode = 0;
    QPixmap m_arrowUp;
    QPixmap m_arrowDown;
    QPixmap m_arrowLeft;
    QPixmap m_arrowRight;
    QPointer<VelaInputDialog> m_passwordDialog;
    QString m_lastError;
    // The place to open at, asked for before the kit made a renderer: given
    // to every renderer of this load.
    QString m_startBookmark;
};

#endif
