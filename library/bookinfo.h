#ifndef BOOKINFO_H
#define BOOKINFO_H

#include <QDateTime>
#include <QMetaType>
#include <QString>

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
};

// One annotation of a book: bookmark, note or highlight.
struct BookLocation
{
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

#endif
