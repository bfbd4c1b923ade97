#ifndef BOOKINFO_H
#define BOOKINFO_H

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

class QFileInfo;
class QXmlStreamReader;

// The library's record of one book.
struct BookInfo
{
    QString title;
    QString filePath;
    QString author;
    QDateTime publishTime;
    QDateTime downloadTime;
    qint32 markCount = 0;
    qint32 noteCount = 0;
    qint32 hiliCount = 0;
    qint32 pageCount = 1;
    QString lastReadLink;
    qint32 lastReadPage = -1;
    qint32 nextNoteId = 1;
    double fontSize = 0.0;
    qint32 pageMode = 0;
    bool cepubIcon = false;

    bool annotated() const { return markCount + noteCount + hiliCount > 0; }

    // Derives the record from the book file and its metadata; the last-read
    // link, font size and page mode keep their values.
    void loadInfo(const QFileInfo &file);
    // loadInfo, then writes the book's info file (its stored annotations
    // are kept).
    void createInfo(const QString &bookPath);
};

// One annotation of a book: bookmark, note or highlight.
struct BookLocation
{
    enum Type { Bookmark = 0, Note = 1, Highlight = 2 };

    qint32 type = 0;
    QString text;
    QString url;
    QString bookmark;
    double pos = 0.0;
    qint32 page = 0;
    qint32 rank = 0;
    qint32 id = 0;
};

Q_DECLARE_METATYPE(BookInfo)
Q_DECLARE_METATYPE(BookLocation)

// The XML info file of one book: beside the book in the sub-folder ".info",
// or under the data folder when the book's folder cannot be written.
class BookInfoFile
{
public:
    BookInfoFile(const QString &bookPath, const QString &infoPath = QString())
        : bookPath(bookPath), infoPath(infoPath) {}

    static QString primaryPath(const QFileInfo &book);
    static QString fallbackPath(const QFileInfo &book);
    // Removes what info writes cut short left (an info file's name, "." and
    // six letters or digits) in the two info folders of a folder of books:
    // beside the books and under the data folder. Each folder once a run;
    // the library's walk calls it before the folder's books are read, when
    // no info write of the program is under way.
    static void removeWriteLeftovers(const QString &bookFolder);

    // Fills info and, when given, marks. False when the file was missing or
    // damaged and had to be made again.
    bool load(BookInfo *info, QList<BookLocation> *marks);
    // Writes the file whole; with no marks list the stored annotations stay.
    // Power loss during the write leaves the old file or the new one.
    bool save(BookInfo *info, QList<BookLocation> *marks);
    // Reads one file; true exactly when its XML is damaged.
    static bool readInfo(const QString &path, BookInfo *info, QList<BookLocation> *marks);
    static void readMark(QXmlStreamReader &reader, BookLocation *mark);

    QString bookPath;
    QString infoPath;
};

#endif
