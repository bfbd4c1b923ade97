// What the browser reads from outside: the card's provisioning file, the
// wireless tool's and the look-up program's output, and the device code
// bytes of the storage.
#include "fuzzsupport.h"

#include "browser/velanetworkaccessmanager.h"
#include "browser/velawebview.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size > 64 * 1024)
        return 0;
    QByteArray bytes = FuzzSupport::bytes(data, size);
    QBuffer card(&bytes);
    card.open(QIODevice::ReadOnly | QIODevice::Text);
    const QString address = VelaWebView::startAddress(card);
    if (!address.isNull()) {
        const QString scheme = QUrl(address, QUrl::TolerantMode).scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            abort();
    }
    VelaWebView::linkReported(bytes);
    const QString found = VelaNetworkAccessManager::lookupAddress(bytes);
    if (!found.isEmpty() && found.count(QLatin1Char('.')) != 3)
        abort();
    const QString code = VelaNetworkAccessManager::deviceCodeText(bytes);
    for (QChar c : code) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            abort();
    }
    return 0;
}
