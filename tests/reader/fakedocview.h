/*
 * Lets a test drive code that works on a QDocView without opening a document. Commands leave a
 * line in calls, while many queries read public fields that the test may change between calls.
 * Page moves are recorded but not carried out: nextScreen(), previousScreen() and gotoPage() leave
 * page as it is, and the test answers with showPage(). Two commands do report on their own:
 * setUrl() emits the Loading state and setScaleFactor() the new factor.
 */
#ifndef FAKEDOCVIEW_H
#define FAKEDOCVIEW_H

#include "docview/qdocview.h"

#include <QStringList>

// A document view played by the test: it records every call made on it as a
// line of text, answers from its public fields and reports states, pages,
// scales and errors only when the test tells it to.
class FakeDocView : public QDocView
{
    Q_OBJECT

public:
    explicit FakeDocView(const QString &mimeType, QWidget *parent = nullptr)
        : QDocView(parent), mime(mimeType) {}

    // A line is the method's name, then its arguments separated by spaces, as in "gotoPage 3".
    // count() and matching() rely on the name coming first.
    QStringList calls;
    QString mime;
    QString docTitle = QStringLiteral("Fake Book");
    QUrl docUrl;
    int mode = 0;
    QList<int> supportedModes{0};
    double scale = 1.0;
    double step = 0.25;
    double maxScale = 4.0;
    double fitPageScale = 1.0;
    double fitWidthScale = 1.5;
    int pages = 10;
    int page = 0;
    // The defaults fit page 0 of 10, from 0/10 to 1/10. A test that sets page or pages directly
    // has to keep this range in step itself; showPage() does it.
    double screenStart = 0.0;
    double screenEnd = 0.1;
    bool hasContents = false;
    bool highlightSupport = false;
    // The list from the last setNotes(), emptied by clearNotes(). setNotes() adds no line to
    // calls, so tests look here.
    QList<int> shownNotes;
    int noteUnderPen = 0;
    QString wordUnderPen;
    bool reflowable = false;

    // Test controls.
    void report(int state) { emit stateChanged(state); }
    void fail(const QString &message, bool fatal) { emit errorOccurred(message, fatal); }
    // Pages count from 0: with 10 pages, showPage(3) gives a screen from 0.3 to 0.4. The fields
    // are set before the signal, so a slot that asks back gets the new page.
    void showPage(int p)
    {
        page = p;
        screenStart = double(p) / pages;
        screenEnd = double(p + 1) / pages;
        emit pageNumberChanged(p, p, pages);
    }
    // Compares beginnings only: "gotoPage 1" also counts "gotoPage 12", and a bare method name
    // counts its calls with whatever arguments.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &c : calls)
            n += c.startsWith(prefix);
        return n;
    }
    QStringList matching(const QString &prefix) const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }

    QString type() override { return mime; }
    QString title() override { return docTitle; }
    QUrl url() override { return docUrl; }
    void setUrl(const QUrl &url) override
    {
        docUrl = url;
        // Only the file name is recorded, so expected lines do not depend on the folder of the
        // book.
        calls << QStringLiteral("setUrl %1").arg(url.fileName());
        emit stateChanged(Loading);
    }
    bool isReflowable() override { return reflowable; }
    int pageMode() override { return mode; }
    bool isPageModeSupported(int m) override { return supportedModes.contains(m); }
    // Accepts a mode even if it is not in supportedModes; a caller that should ask
    // isPageModeSupported() first is caught by the recorded line.
    bool setPageMode(int m) override
    {
        calls << QStringLiteral("setPageMode %1").arg(m);
        mode = m;
        return true;
    }
    // A fit of 3 gives the width scale; other values give the page scale.
    double fitScaleFactor(int fit) override { return fit == 3 ? fitWidthScale : fitPageScale; }
    int autoFitMode() override { return 0; }
    void setAutoFitMode(int fit) override { calls << QStringLiteral("setAutoFitMode %1").arg(fit); }
    double zoomStep() override { return step; }
    double scaleFactor() override { return scale; }
    double maximumScaleFactor() override { return maxScale; }
    // The factor is taken as it is, without holding it to maxScale, so the recorded line shows
    // what the caller asked for. Whole numbers print without decimals: 1.5, 0, 0 gives
    // "setScaleFactor 1.5 0 0".
    bool setScaleFactor(double factor, double dx, double dy) override
    {
        calls << QStringLiteral("setScaleFactor %1 %2 %3").arg(factor).arg(dx).arg(dy);
        scale = factor;
        emit scaleFactorChanged(factor);
        return true;
    }
    int pageCount() override { return pages; }
    int pageNumberForScreen(int *last) override
    {
        // The caller may pass null when it wants only the first page. One page fills the screen
        // here, so first and last are the same.
        if (last)
            *last = page;
        return page;
    }
    bool renderThumbnail(QPaintDevice *) override { return false; }
    DocLocation *bookmark() override
    {
        // A new object for each call, which this class does not keep; it is left to the caller.
        auto *l = new DocLocation;
        l->page = page;
        l->pos = screenStart;
        l->bookmark = QStringLiteral("page=%1").arg(page);
        l->text = QStringLiteral("text of page %1").arg(page);
        return l;
    }
    void gotoBookmark(const QString &location) override { calls << QStringLiteral("gotoBookmark %1").arg(location); }
    void positionForScreen(double *start, double *end) override
    {
        *start = screenStart;
        *end = screenEnd;
    }
    void setNotes(const QList<int> &ids) override
    {
        shownNotes = ids;
        QDocView::setNotes(ids);
    }
    void clearNotes() override
    {
        shownNotes.clear();
        calls << QStringLiteral("clearNotes");
        QDocView::clearNotes();
    }
    int noteAt(QPoint) override { return noteUnderPen; }
    QString wordAt(QPoint) override { return wordUnderPen; }
    TableOfContent *tableOfContents() override;
    SearchResult *search(const QString &, const QString &, bool) override { return nullptr; }
    bool isHighlightSupported() override { return highlightSupport; }
    void setHighlights(const QStringList &locations) override
    {
        // An empty list still leaves a line, "setHighlights " with nothing after the space.
        calls << QStringLiteral("setHighlights %1").arg(locations.join(QLatin1Char(',')));
    }
    QString pageText(int, int) override { return QString(); }
    void setDictionaryMode(bool on) override
    {
        // The flag is written as 1 or 0.
        calls << QStringLiteral("setDictionaryMode %1").arg(on);
        QDocView::setDictionaryMode(on);
    }

public slots:
    bool nextScreen() override
    {
        calls << QStringLiteral("nextScreen");
        return true;
    }
    bool previousScreen() override
    {
        calls << QStringLiteral("previousScreen");
        return true;
    }
    bool gotoPage(int p) override
    {
        calls << QStringLiteral("gotoPage %1").arg(p);
        return true;
    }
};

// A contents tree with a title and no entries, enough for code that only checks whether a book has
// contents.
class FakeContents : public QDocView::TableOfContent
{
public:
    QString title() override { return QStringLiteral("Contents"); }
    DocLocation *location() override { return new DocLocation; }
    int count() override { return 0; }
    TableOfContent *child(int) override { return nullptr; }
};

// Defined down here because FakeContents must be complete before it can be created, and inline
// because a header may be included by several sources.
inline QDocView::TableOfContent *FakeDocView::tableOfContents()
{
    return hasContents ? new FakeContents : nullptr;
}

#endif
