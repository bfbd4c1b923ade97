// Stand-in for the document-kit view until the kit layer exists: the kit
// reports that it did not start.
#include "docview/kit/qadobedocview.h"

#include <QtGlobal>

namespace {
bool kitStarted = false;
bool kitTried = false;
} // namespace

QDocView *QAdobeDocView::createView(const QString &, QWidget *)
{
    return nullptr;
}

bool QAdobeDocView::initKit()
{
    if (!kitTried) {
        kitTried = true;
        kitStarted = false;
        qWarning("[QAdobeDocView] initKit: document kit not available, kit documents are refused");
    }
    return kitStarted;
}

DocMetaData *QAdobeDocView::readMetaData(const QUrl &, const QString &)
{
    return nullptr;
}
