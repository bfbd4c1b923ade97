#ifndef QWEBDOCVIEW_H
#define QWEBDOCVIEW_H

#include "docview/qdocview.h"

#include <QPixmap>
#include <QPointer>
#include <QRect>

class QWebDocAccess;
class QWebFrame;
class QWebPage;

// HTML files, web addresses and any document no other view takes, on a
// QtWebKit page. The page's vertical scrolling becomes screen-sized pages;
// locations are fractions of the page height ("pos=").
//
// Local documents are shown without scripts and may reach only the files of
// their own folder; a tapped link is followed only when it names such a
// file.
class QWebDocView : public QDocView
{
    Q_OBJECT

public:
    // Local files of this size or more are refused.
    static constexpr qint64 MaxFileSize = 2 * 1024 * 1024;

    explicit QWebDocView(QWidget *parent = nullptr);
    ~QWebDocView() override;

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

    QWebPage *page() const { return m_page; }
    int loadState() const { return m_state; }

public slots:
    bool goBack() override;
    bool goForward() override;
    bool nextScreen() override;
    bool previousScreen() override;
    bool gotoPage(int pos) override;

protected slots:
    virtual void handleLoadStarted();
    virtual void handleLoadProgress(int progress);
    virtual void handleLoadFinished(bool ok);
    virtual void handleLinkClicked(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    static QString localRoot(const QString &file);
    void load(const QUrl &url);
    void updatePageNumber();
    QString selectText(QPoint from, QPoint to);
    void sendMouse(int type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons);
    QWebFrame *frame() const;

    int m_state = 0;
    int m_progress = 0;
    QRect m_progressRect;
    QWebPage *m_page = nullptr;
    int m_fitMode = 1;
    QPixmap m_arrowLeft;
    QPixmap m_arrowRight;

    QWebDocAccess *m_access = nullptr;
    bool m_ignoreLoad = false;     // the page is clearing itself after a refusal
    bool m_loadPending = false;    // a load was asked for and has not finished
    bool m_synthetic = false;      // our own pointer events are being sent
    QString m_pendingBookmark;     // a location asked for while loading
};

// Search hits on a web page, found by the page's own find in its text.
class QWebSearchResult : public QDocView::SearchResult
{
public:
    QWebSearchResult(QWebPage *page, const QString &text, const QString &markup);
    ~QWebSearchResult() override;

    bool hasNext() override;
    DocLocation *next() override;

private:
    DocLocation *find();

    QString m_text;
    QString m_markup;
    int m_flags = 0;
    bool m_done = false;
    QPointer<QWebPage> m_page;
    int m_y = 0;
    DocLocation *m_kept = nullptr;
};

#endif
