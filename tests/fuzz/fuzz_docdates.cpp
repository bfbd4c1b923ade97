// Dates found in document metadata, read and written back.
#include "fuzzsupport.h"

#include "docview/qdocview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const QDateTime dt = QDocView::parseDate(text);
    if (dt.isValid())
        QDocView::formatDate(dt);
    QDocView::parseDate(QString::fromLatin1(FuzzSupport::bytes(data, size)));
    return 0;
}
