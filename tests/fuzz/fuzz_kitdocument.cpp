// A kit document over any bytes, as the reading screen opens it: the first
// byte chooses the type (EPUB, PDF, XHTML) and the view's size; the view
// loads it (the size bounds, the stepped layout), turns a page, draws, may
// take another font size (counted anew in steps), and searches a word of its
// first page.
#include "fuzzsupport.h"

#include "docview/kit/mupdfkit.h"
#include "docview/kit/qadobedocview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QUrl>

#include <memory>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    QDocView::init();
    QAdobeDocView::setPrerenderDelay(100000);
    mukit::setLayoutStepBudget(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 512 * 1024)
        return 0;
    static const char *const types[][2] = {
        {"application/epub+zip", "fuzz.epub"}, {"application/pdf", "fuzz.pdf"}, {"application/xhtml+xml", "fuzz.xhtml"},
        {"application/epub+zip", "fuzz.epub"},
    };
    const int choice = data[0];
    const auto &type = types[choice & 3];
    const QString devicePath = QStringLiteral("/home/books/") + QLatin1String(type[1]);
    if (!FuzzSupport::writeFile(devicePath, FuzzSupport::bytes(data + 1, size - 1)))
        return 0;
    std::unique_ptr<QDocView> view(QDocView::create(QLatin1String(type[0])));
    if (!view)
        return 0;
    view->resize(choice & 4 ? 600 : 97, choice & 8 ? 800 : 61);
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    view->setUrl(QUrl::fromLocalFile(FuzzSupport::host(devicePath)));
    const auto last = [&states]() { return states.isEmpty() ? 0 : states.last().at(0).toInt(); };
    // The kit's steps run on its timer.
    for (int i = 0; i < 100000 && last() != 2 && last() != 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (last() != 2)
        return 0;
    view->grab();
    view->nextScreen();
    view->grab();
    // Another font size: a reflowable book is counted anew in steps.
    if (choice & 32) {
        view->setScaleFactor(24, 0, 0);
        view->grab();
        for (int i = 0; i < 100000 && dptimer::timerProvider()->pending() > 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        view->previousScreen();
        view->grab();
    }
    std::unique_ptr<DocMetaData>(view->metaData());
    const QString text = view->pageText(0, 0).simplified();
    const QString word = text.section(QLatin1Char(' '), 0, 0).left(12);
    if (!word.isEmpty()) {
        std::unique_ptr<QDocView::SearchResult> result(view->search(word, QStringLiteral("<b>%1</b>"), choice & 16));
        for (int i = 0; i < 3 && result->hasNext(); ++i)
            std::unique_ptr<DocLocation>(result->next());
    }
    return 0;
}
