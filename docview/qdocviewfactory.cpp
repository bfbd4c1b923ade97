// The view factory, the metadata reader and the document-kit start-up hook.
#include "docview/qdocview.h"
#include "docview/fb2/qcrenginedocview.h"
#include "docview/kit/qadobedocview.h"
#include "docview/office/qworddocview.h"
#include "docview/text/qtextdocview.h"
#include "docview/web/qwebdocview.h"

QDocView *QDocView::create(const QString &type, QWidget *parent)
{
    if (type == QLatin1String("http") || type == QLatin1String("https") || type == QLatin1String("ftp"))
        return new QWebDocView(parent);

    const DocType *row = findDocType(type);
    if (!row) {
        // Not in the table (a scheme, or a file whose suffix no row lists):
        // the kit may still take it, else the web view shows it.
        if (QDocView *view = QAdobeDocView::createView(type, parent))
            return view;
        return new QWebDocView(parent);
    }

    switch (row->kind) {
    case KitView:
        return QAdobeDocView::createView(type, parent);
    case TextView:
        return new QTextDocView(parent);
    case Fb2View:
        return new QCREngineDocView(parent);
    case OfficeView:
        return new QWordDocView(parent);
    default:
        return new QWebDocView(parent);
    }
}

DocMetaData *QDocView::readMetaData(const QUrl &url, const QString &mimeType)
{
    const QString type = mimeType.isEmpty() ? mimeTypeForUrl(url) : mimeType;
    const DocType *row = findDocType(type);
    if (!row)
        return nullptr;
    switch (row->kind) {
    case KitView:
        return QAdobeDocView::readMetaData(url, type);
    case Fb2View:
        return QCREngineDocView::readMetaData(url, type);
    case OfficeView:  // office documents carry no metadata here
    default:
        return nullptr;
    }
}

bool QDocView::init()
{
    return QAdobeDocView::initKit();
}
