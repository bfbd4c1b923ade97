#ifndef QTEXTDOCVIEW_H
#define QTEXTDOCVIEW_H

#include "docview/qdocview.h"

#include <QBasicTimer>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QVector>

class QTextCodec;

// A plain-text file as fixed pages of whole lines in one font. The file is
// read into memory, decoded, broken into lines of the view's width by the
// view's own line breaker and grouped into pages; the first pages are laid
// out at once, the rest in the background. UTF-8 text is decoded as the
// layout reaches it, so the first page does not wait for the whole file. Locations are character offsets
// ("pos=" strings); the scale factor is the font's point size.
class QTextDocView : public QDocView
{
    Q_OBJECT

public:
    // Files above this size are refused.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    explicit QTextDocView(QWidget *parent = nullptr);
    ~QTextDocView() override;

    QString type() override;
    QString title() override;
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
    SearchResult *search(const QString &text, const QString &markup, bool wholeWord) override;
    QString pageText(int first, int last) override;

    // Encoding detection: the codec for all of a file's bytes (never null).
    static QTextCodec *codecForBytes(const QByteArray &bytes);
    static bool isValidUtf8(const QByteArray &bytes);
    // Strict UTF-8 (no overlong forms, surrogates or values above
    // U+10FFFF): the decoded length in UTF-16 units and whether the text
    // holds a non-spacing mark of the Basic Multilingual Plane.
    static bool scanUtf8(const QByteArray &bytes, int *length, bool *marks);
    // A legacy codec from the byte statistics or ICU, or null.
    static QTextCodec *detectCodec(const QByteArray &bytes);

    // The whole decoded text (what is not decoded yet is decoded first),
    // and whether the background layout still runs.
    const QString &text();
    bool isLayoutRunning() const { return m_layoutTimer.isActive(); }
    int linesPerPage() const { return m_linesPerPage; }
    // The line-start table as laid out so far.
    const QVector<int> &lineStarts() const { return m_lines; }
    // The page that holds a character offset, -1 when it is not laid out.
    int pageForPosition(int pos) const;

public slots:
    bool nextScreen() override;
    bool previousScreen() override;
    bool gotoPage(int pos) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private slots:
    void jumpToPosition();
    void updateLoadState();

private:
    void setupFont();
    void relayout();
    bool layoutPage();
    int lineEnd(int start, int textWidth, int limit) const;
    int complexLineEnd(int start, int end, int textWidth, bool wrapAnywhere) const;
    void restorePosition();
    void updatePageNumber();
    int lineForPosition(int pos) const;
    int firstOffset(int page) const;
    int currentOffset() const;
    bool isLineLaidOut(int line) const;
    int lineTop() const;
    QString lineText(int line) const;
    static bool isWordChar(QChar c);
    static bool hasMarks(const QString &text);
    void decodeTo(int upTo);

    friend class QTextSearchResult;

    QUrl m_url;
    double m_scale = 22.0;
    double m_jump = -1.0;
    QString m_text;              // decoded so far
    int m_length = 0;            // of the whole text
    QByteArray m_pending;        // the file's bytes while not all decoded
    int m_pendingFrom = 0;       // the first byte not decoded
    QVector<int> m_lines;
    QFont m_font;
    QFontMetrics m_metrics;
    int m_page = 0;
    int m_position = -1;
    int m_linesPerPage = 1;
    int m_pageCounter = 0;
    int m_layoutWidth = 0;
    int m_charWidths[256];       // in 1/64 pixel
    int m_quoteWidths[8];        // in 1/64 pixel
    int m_ideographWidth = 0;    // in 1/64 pixel
    int m_lineSpacing = 1;
    bool m_hasMarks = false;
    QBasicTimer m_layoutTimer;
};

// Search hits over a plain-text view: character offsets found without
// regard to case, each with an excerpt around it.
class QTextSearchResult : public QDocView::SearchResult
{
public:
    QTextSearchResult(QTextDocView *view, const QString &text, const QString &markup, bool wholeWord);
    ~QTextSearchResult() override;

    bool hasNext() override;
    DocLocation *next() override;

private:
    DocLocation *find();

    QString m_text;
    QString m_markup;
    int m_start = 0;
    bool m_wholeWord = false;
    QPointer<QTextDocView> m_view;
    DocLocation *m_kept = nullptr;
};

#endif
