#ifndef FB2ENGINE_H
#define FB2ENGINE_H

#include "docview/fb2/fb2core.h"
#include "docview/fb2/fb2parts.h"
#include "docview/mupdf/mupdfcore.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// What a book's description element says about it.
struct Fb2Description
{
    bool valid = false;     // a FictionBook root was found and read
    QString title;          // book-title
    QStringList authors;    // "First Middle Last" (or the nickname) per author
    QString annotation;     // the annotation's paragraphs, one line each
    QString language;
    QString date;
    QString genre;
    QString publisher;
    QString isbn;

    QString authorText() const { return authors.join(QStringLiteral(", ")); }
};

// One entry of a book's contents.
struct Fb2TocEntry
{
    QString title;
    int page = 0;       // 0-based page of the current layout
    float y = 0;        // top of the entry's heading on that page
    int depth = 0;
    QString position;   // the entry's position text
};

// The FB2 document engine: one book, laid out at the view's size and font
// size, paged, drawn, and searched by page text. Positions are the engine's
// own text "s=<entry>,c=<count>": the contents entry (-1: the start of the
// book) and the number of non-blank characters from that entry's heading to
// the start of the page. They stay valid across font sizes and view sizes.
//
// A large book is laid out in parts (Fb2Parts), each a document of its own
// in a MuPDF context of its own. Only the part that holds the current
// place is laid out when the book is first used (or after a new size or
// font size); countStep lays out the others one at a time, and until every
// part is counted the page numbers of the parts not laid out yet are
// estimated from the size of their text. Page numbers given to the engine
// (paging to a page, a page's text or position) are exact: the parts before
// such a page are laid out first. Only a few parts keep their MuPDF
// document open; the others are opened again when they are next drawn.
class Fb2Engine
{
public:
    // Largest book file (and largest book inside a ZIP archive): the MuPDF
    // layer's bound.
    static constexpr qint64 MaxFileSize = mk_max_fb2_book;
    // Parts whose MuPDF document stays open.
    static constexpr int OpenParts = 3;
    // Font sizes that zoomFont steps through.
    static const QVector<int> &fontSizes();

    enum Command { CmdPageBack = 2, CmdPageForward = 3, CmdGoToPage = 12 };

    Fb2Engine();
    ~Fb2Engine();
    Fb2Engine(const Fb2Engine &) = delete;
    Fb2Engine &operator=(const Fb2Engine &) = delete;

    bool isValid() const { return m_valid; }

    // Reads a book file (FB2, or a ZIP archive holding one) into its XML
    // bytes. False for a missing, unreadable or too large file, or an
    // archive without a book.
    static bool readBook(const QString &path, QByteArray *xml);
    // Parses the description element of a book without laying it out.
    // Stops at the end of the description; documents with entity
    // declarations are not read (nothing is expanded).
    static Fb2Description readDescription(QIODevice *device);
    static Fb2Description readDescription(const QByteArray &xml);
    // The description of a book file (FB2 or FB2 in ZIP); invalid on failure.
    static Fb2Description readDescriptionFromFile(const QString &path);

    void setStyleSheet(const QString &css) { m_css = css; }
    // The body text of one part, in bytes (Fb2Parts::DefaultPartSize unless
    // set); used by the next loadDocument.
    void setPartSize(int bytes) { m_partSize = bytes; }
    // Loads a book file; false when it cannot be read or is not a book.
    bool loadDocument(const QString &path);
    bool isLoaded() const { return m_loaded; }
    const Fb2Description &description() const { return m_description; }
    int partCount() const { return m_parts.size(); }

    // View size and font size; the book is laid out again when it is next
    // used, keeping the current position.
    void resize(int width, int height);
    QSize size() const { return QSize(m_width, m_height); }
    void setFontSize(int px);
    int fontSize() const { return m_fontSize; }
    // Steps the font size by delta steps of fontSizes(); the resulting size.
    int zoomFont(int delta);

    // True when every part is laid out at the current size and font size,
    // so page numbers and the page count are exact (also when nothing can
    // be laid out).
    bool isCounted() const;
    // Lays out the current part if needed, else one more part: the one
    // after the current part first, then the others from the start. False
    // when there was nothing left to do.
    bool countStep();

    // The page count, estimated while parts are not counted.
    int pageCount();
    // The current page, estimated while parts before it are not counted.
    int currentPage();
    int fullHeight();
    int pageTop(int page);
    int pageHeight();
    // True when the book has that page (parts before it are laid out).
    bool hasPage(int page);
    // Paging commands: back (param pages), forward (param pages), go to
    // page param. False for an unknown command or no layout.
    bool doCommand(int command, int param);

    // The current page drawn; its pixels stay valid until the next call
    // that lays out or draws.
    QImage pageImage();

    // Positions.
    QString currentPosition();
    QString pagePosition(int page);
    int pageForPosition(const QString &position);
    bool goToPosition(const QString &position);

    // Text of a page, lines separated by line feeds.
    QString pageText(int page);
    QString currentPageText();
    // The word at a point of the current page, trimmed of white space and
    // punctuation (left unchanged when it is nothing else); empty when there
    // is no text there.
    QString wordAt(QPoint point);

    // The box of character offset of the first place text is shown on the
    // current page (within one line); invalid when it is not there.
    QRect textRect(const QString &text, int offset);

    // The contents with their pages; every part is counted first.
    QVector<Fb2TocEntry> tableOfContents();

private:
    // A page: its part and its page within that part.
    struct Loc {
        int part = 0;
        int page = 0;
    };
    struct PageChars {
        QVector<Fb2Char> chars;
        int counted = 0;    // non-blank characters
    };
    struct Heading {
        QString title;
        int depth = 0;
        bool bodyTitle = false;
        int entry = -1;     // its contents entry, -1 for none
    };
    struct Part {
        Fb2Parts::Part recipe;
        Fb2Core *core = nullptr;    // open document, or null
        bool broken = false;        // MuPDF could not open it
        bool laidOut = false;       // pages and headings known at the current size and font size
        bool coreReady = false;     // its open document is laid out at them
        int pages = 0;
        quint64 used = 0;           // when last used, for closing
        QVector<Heading> headings;
    };
    struct Entry {
        QString title;
        int depth = 0;
        int part = 0;
        int page = 0;       // within the part, once it is laid out
        float y = 0;
    };

    bool canLayOut() const;
    bool ensureLayout();
    void invalidateLayout();
    void closeParts();
    Fb2Core *openPart(int part);
    bool countPart(int part);
    bool layOutPart(int part);
    void closeSpareParts(int keep);
    Fb2Core *readyPart(int part);
    void placeEntries(int part);
    int partPages(int part) const;
    int offsetOf(int part) const;
    int globalPage(Loc loc) const;
    bool locate(int page, Loc *loc);
    bool nextPage(Loc *loc);
    bool previousPage(Loc *loc);
    bool firstPage(Loc *loc);
    bool lastPage(Loc *loc);
    const PageChars &chars(Loc loc);
    int counted(Loc loc);
    int countedFrom(Loc loc, float y);
    QString positionAt(Loc loc);
    bool parsePosition(const QString &position, int *entry, int *count) const;
    bool resolvePosition(const QString &position, Loc *loc);
    QString textOf(Loc loc);
    static QVector<Heading> readHeadings(const QByteArray &xml);
    static qint64 key(Loc loc) { return (qint64(loc.part) << 32) | quint32(loc.page); }

    bool m_valid = false;
    Fb2Core *m_spare = nullptr;     // a started core for the first part opened
    QString m_css;
    int m_partSize = Fb2Parts::DefaultPartSize;
    bool m_loaded = false;
    Fb2Description m_description;
    QByteArray m_xml;               // the book, while it has several parts
    QVector<Part> m_parts;
    QVector<Entry> m_entries;
    quint64 m_useClock = 0;
    int m_width = 0;
    int m_height = 0;
    int m_fontSize = 22;
    bool m_laidOut = false;         // the current part is laid out
    int m_layoutHeight = 0;
    Loc m_current;
    QString m_keepPosition;     // where to go after the next layout
    QHash<qint64, PageChars> m_chars;
    QHash<qint64, int> m_counted;
};

#endif
