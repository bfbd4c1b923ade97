// The plain-text view over any bytes: encoding choice, decoding, the line
// breaker and paging, locations and search.
#include "fuzzsupport.h"

#include "device/vela.h"
#include "docview/text/qtextdocview.h"

#include <QCoreApplication>
#include <QSettings>
#include <QUrl>

#include <memory>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size < 1 || size > 256 * 1024)
        return 0;
    // The first byte chooses the reading language, the view's size, the
    // zoom, whole words and a long start.
    static const char *const languages[] = {"zh_TW", "zh_CN", "en", ""};
    const int choice = data[0];
    Vela::settings()->setValue(QStringLiteral("setting/language"), QLatin1String(languages[choice & 3]));
    const QString path = FuzzSupport::host(QStringLiteral("/home/books/fuzz.txt"));
    QByteArray bytes = FuzzSupport::bytes(data + 1, size - 1);
    // With bit 6 the first half, repeated, fills the start the view chooses
    // the encoding by, and the second half follows: the whole file may then
    // ask for another encoding than its start.
    if ((choice & 64) && bytes.size() >= 2) {
        const QByteArray start = bytes.left(bytes.size() / 2);
        bytes = start.repeated(64 * 1024 / start.size() + 1) + bytes.mid(start.size());
    }
    if (!FuzzSupport::writeFile(QStringLiteral("/home/books/fuzz.txt"), bytes))
        return 0;

    auto view = std::make_unique<QTextDocView>();
    view->resize(choice & 4 ? 600 : 37, choice & 8 ? 800 : 19);
    view->show();
    view->setUrl(QUrl::fromLocalFile(path));
    while (view->isLayoutRunning())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    view->nextScreen();
    view->gotoPage(view->pageCount() / 2);
    view->setScaleFactor(choice & 16 ? 36.0 : 8.0, 0, 0);
    while (view->isLayoutRunning())
        QCoreApplication::processEvents();
    std::unique_ptr<DocLocation>(view->bookmark());
    view->gotoBookmark(QStringLiteral("pos=%1").arg(int(size) / 2));
    QCoreApplication::processEvents();
    view->pageText(-1, -1);
    view->wordAt(QPoint(10, 10));
    const QString probe = view->text().mid(view->text().size() / 3, 2);
    if (!probe.isEmpty()) {
        std::unique_ptr<QDocView::SearchResult> result(view->search(probe, QStringLiteral("<b>%1</b>"), choice & 32));
        for (int i = 0; i < 5 && result->hasNext(); ++i)
            std::unique_ptr<DocLocation>(result->next());
    }
    return 0;
}
