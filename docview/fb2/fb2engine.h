#ifndef FB2ENGINE_H
#define FB2ENGINE_H

#include "docview/fb2/fb2core.h"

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
// Each engine owns its own MuPDF context, so views never share one.
class Fb2Engine
{
public:
    // Largest book file (and largest book inside a ZIP archive).
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    // Font sizes that zoomFont steps through.
    static const QVector<int> &fontSizes();

    enum Command { CmdPageBack = 2, CmdPageForward = 3, CmdGoToPage = 12 };

    Fb2Engine();
    ~Fb2Engine();
    Fb2Engine(const Fb2Engine &) = delete;
    Fb2Engine &operator=(const Fb2Engine &) = delete;

    bool isValid() const { return m_core != nullptr; }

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
    // Loads a book file; false when it cannot be read or is not a book.
    bool loadDocument(const QString &path);
    bool isLoaded() const { return m_loaded; }
    const Fb2Description &description() const { return m_description; }

    // View size and font size; the book is laid out again when it is next
    // used, keeping the current position.
    void resize(int width, int height);
    QSize size() const { return QSize(m_width, m_height); }
    void setFontSize(int px);
    int fontSize() const { return m_fontSize; }
    // Steps the font size by delta steps of fontSizes(); the resulting size.
    int zoomFont(int delta);

    int pageCount();
    int currentPage();
    int fullHeight();
    int pageTop(int page);
    int pageHeight();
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
    // The word at a point of the current page, trimmed of white space and
    // punctuation (left unchanged when it is nothing else); empty when there
    // is no text there.
    QString wordAt(QPoint point);

    // The box of character offset of the first place text is shown on the
    // current page (within one line); invalid when it is not there.
    QRect textRect(const QString &text, int offset);

    QVector<Fb2TocEntry> tableOfContents();

private:
    struct PageChars {
        QVector<Fb2Char> chars;
        int counted = 0;    // non-blank characters
    };
    bool ensureLayout();
    void invalidateLayout();
    const PageChars &chars(int page);
    int countedFrom(int page, float y);
    QVector<Fb2TocEntry> &entries();
    struct Heading {
        QString title;
        int depth = 0;
        bool bodyTitle = false;
    };
    static QVector<Heading> readHeadings(const QByteArray &xml);

    Fb2Core *m_core = nullptr;
    QString m_css;
    bool m_loaded = false;
    Fb2Description m_description;
    int m_width = 0;
    int m_height = 0;
    int m_fontSize = 22;
    bool m_laidOut = false;
    int m_layoutWidth = 0;
    int m_layoutHeight = 0;
    int m_layoutFont = 0;
    int m_pageCount = 0;
    int m_currentPage = 0;
    QString m_keepPosition;     // where to go after the next layout
    QHash<int, PageChars> m_chars;
    QVector<Fb2TocEntry> m_entries;
    bool m_entriesRead = false;
    QByteArray m_xml;               // kept until the headings are read
    QVector<Heading> m_headings;
    bool m_headingsRead = false;
};

#endif
