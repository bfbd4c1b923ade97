#ifndef QCRENGINEDOCVIEW_H
#define QCRENGINEDOCVIEW_H

#include "docview/qdocview.h"
#include "docview/mupdf/mupdfcore.h"

#include <QVector>

class QTimer;

#include <memory>

class Fb2Engine;
struct Fb2TocEntry;

// FictionBook (FB2) books, laid out, paged and drawn by the FB2 engine.
// The page is laid out only at a full screen size; while painting is held
// (a fresh book, a search) nothing is laid out or drawn. Each view has an
// engine of its own, so a second view (the file search) may exist beside
// the reader's. Locations are the engine's position texts.
class QCREngineDocView : public QDocView
{
    Q_OBJECT

public:
    static constexpr double DefaultFontSize = 22.0;
    static constexpr int LoadWidth = 600;
    static constexpr int LoadHeight = 681;
    static constexpr qint64 MaxFileSize = mk_max_fb2_book;   // the MuPDF layer's bound

    // Where the view finds its fonts, style sheet and hyphenation patterns
    // (device paths).
    static const char *const FontsFolder;
    static const char *const StyleSheetFile;
    static const char *const HyphenationFile;
    static const char *const BodyFontFile;

    explicit QCREngineDocView(QWidget *parent = nullptr);
    ~QCREngineDocView() override;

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
    SearchResult *search(const QString &text, const QString &markup, bool wholeWord) override;
    QString pageText(int first, int last) override;

    // The descriptive data of a book file that is not open; never null.
    static DocMetaData *readMetaData(const QUrl &url, const QString &mimeType);

    // Painting and re-layout are held while a search runs.
    void beginSearch();
    void endSearch();
    bool isPaintHeld() const { return m_holdPaint; }

    // True for a size that fills the screen in either orientation.
    static bool isFullSize(int width, int height);
    // The page sizes the reading screen gives before loading, upright and
    // turned: the engine is laid out at the upright size when the book has
    // loaded, and only sizes made of these are laid out and painted. Until
    // they are given, the screen's own sizes count.
    void setPageSizes(int portraitWidth, int portraitHeight, int landscapeWidth, int landscapeHeight);
    bool isPageSize(int width, int height) const;

    // The engine (tests look at its layout).
    Fb2Engine *engine() const { return m_engine.get(); }

public slots:
    bool nextScreen() override;
    bool previousScreen() override;
    bool gotoPage(int pos) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void updateLoadState();
    void updatePageNumber();
    void countStep();

private:
    bool doCommand(int command, int param);
    QString firstPageText();
    void startCounting();

    QUrl m_url;
    double m_scale = DefaultFontSize;
    bool m_holdPaint = true;
    int m_currentPage = 0;
    int m_fullHeight = 0;
    int m_pageTop = 0;
    int m_pageHeight = 0;
    bool m_fontManager = false;
    int m_width = 0;
    int m_height = 0;
    int m_portraitWidth = 0;
    int m_portraitHeight = 0;
    int m_landscapeWidth = 0;
    int m_landscapeHeight = 0;
    std::unique_ptr<Fb2Engine> m_engine;
    QTimer *m_countTimer = nullptr;
    int m_shownCount = 0;           // the page count last reported
};

#endif
