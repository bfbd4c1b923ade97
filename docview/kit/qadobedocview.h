#ifndef QADOBEDOCVIEW_H
#define QADOBEDOCVIEW_H

#include <QString>
#include <QUrl>

struct DocMetaData;
class QDocView;
class QWidget;

// Entry points of the document-kit view that the factory calls. Until the
// kit layer is built the kit never starts: no kit view is made and no kit
// metadata is read, so callers take their "kit did not start" paths.
class QAdobeDocView
{
public:
    // A view for a kit document type; null when the kit cannot open it.
    static QDocView *createView(const QString &type, QWidget *parent);
    // Starts the kit once; later calls return the first result.
    static bool initKit();
    // The descriptive data of a kit document, or null.
    static DocMetaData *readMetaData(const QUrl &url, const QString &mimeType);
};

#endif
