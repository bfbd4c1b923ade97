#ifndef QWORDDOCVIEW_H
#define QWORDDOCVIEW_H

#include "docview/qdocview.h"

#include <QBasicTimer>
#include <QMap>
#include <QPixmap>

class CorvinWordModel;

// DOC, XLS and PPT documents, one page per screen, from the page image the
// office model keeps filled by the office kit. The document is loaded on the
// first page-number request or location; the page count grows while the
// kit lays the document out. Locations are "pos=<kit position>,<page>" and,
// for search hits, "pos=0.<1-based page>".
class QWordDocView : public QDocView
{
    Q_OBJECT

public:
    explicit QWordDocView(QWidget *parent = nullptr);
    ~QWordDocView() override;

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
    bool isReflowable() override;
    bool isVerticalText() override;
    bool setVerticalText(bool on) override;
    void removeHighlight(int index) override;
    QString pageText(int first, int last) override;

    // Office-only operations.
    virtual QString textInRect(QPoint from, QPoint to);
    virtual QString saveOfficeHighlights();
    virtual QString officeNothing();
    virtual QString selectedText();
    virtual bool addOfficeHighlight(QPoint from, QPoint to);
    virtual void loadOfficeHighlights();
    virtual void removeOfficeHighlights();
    virtual int officeHighlightCount();
    virtual int officeZero1();
    virtual int officeZero2();

    // The office highlight file of the document.
    QString highlightFile() const;
    CorvinWordModel *model() const { return m_pModel; }
    bool isFull() const { return m_bFull; }

public slots:
    bool gotoPage(int pos) override;
    bool nextScreen() override;
    bool previousScreen() override;
    void vLoadFail();
    void vLoadRefused();
    void vUpdateNumber();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void announcePages();
    void startWhenShown();
    void startLoad();

    QBasicTimer m_timer;
    int m_nTimerCount = 0;
    bool m_bReflow = false;
    double m_dScale = 1.0;
    bool m_bFull = false;
    QUrl m_url;
    QPixmap m_arrowUp, m_arrowDown, m_arrowLeft, m_arrowRight;
    CorvinWordModel *m_pModel = nullptr;
    int m_nHighlightCount = 0;
    QRect m_selRect;
    QMap<int, int> m_pagePosMap;
};

#endif
