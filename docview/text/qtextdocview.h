#ifndef QTEXTDOCVIEW_H
#define QTEXTDOCVIEW_H

#include "docview/qdocview.h"

#include <QBasicTimer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QVector>

#include <memory>

class QTextCodec;
class QTextDecoder;

// A plain-text file as fixed pages of whole lines in one font. Only the
// start of the file is read before the first page: the encoding is chosen
// from it, and the text is decoded as far as the first pages need. The
// rest of the file is read and decoded in the background, where the choice
// of encoding is checked against all of the file's bytes, and the lines of
// the view's width (the view's own line breaker) are grouped into pages, the
// first pages at once, the rest in the background. Locations are character
// offsets ("pos=" strings); the scale factor is the font's point size.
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
    // The same choice from the first bytes of a longer file (never null).
    static QTextCodec *codecForStart(const QByteArray &start);
    static bool isValidUtf8(const QByteArray &bytes);
    // Strict UTF-8 (no overlong forms, surrogates or values above
    // U+10FFFF): the decoded length in UTF-16 units and whether the text
    // holds a non-spacing mark of the Basic Multilingual Plane.
    static bool scanUtf8(const QByteArray &bytes, int *length, bool *marks);
    // A legacy codec from the byte statistics or ICU, or null.
    static QTextCodec *detectCodec(const QByteArray &bytes);

    // The whole decoded text (what is not read and decoded yet is first),
    // and whether the background layout still runs.
    const QString &text();
    bool isLayoutRunning() const { return m_layoutTimer.isActive(); }
    // How many of the file's bytes have been read so far.
    qint64 bytesRead() const { return m_bytesRead; }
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
    static bool hasMarks(const QChar *text, int length);
    void readTo(qint64 upTo);
    void startDecoding(QTextCodec *codec);
    void decodePiece(int bytes);
    void decodeTo(int upTo);
    void updateLength();
    bool settleEncoding();
    bool settleLineSpacing();

    friend class QTextSearchResult;

    QUrl m_url;
    double m_scale = 22.0;
    double m_jump = -1.0;
    QString m_text;              // decoded so far
    int m_length = 0;            // of the whole text (an estimate until all is decoded)
    QFile m_file;                // open while not all of it is read
    qint64 m_fileSize = 0;
    qint64 m_bytesRead = 0;
    QByteArray m_bytes;          // the file's bytes read so far, while not all decoded
    int m_decodedFrom = 0;       // the first byte not decoded
    bool m_readDone = true;
    bool m_decoded = true;
    bool m_settled = true;       // the encoding was chosen over all of the bytes
    bool m_spacingStale = false; // marks turned up after the font was set up
    QTextCodec *m_codec = nullptr;
    std::unique_ptr<QTextDecoder> m_decoder;   // none for UTF-8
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
