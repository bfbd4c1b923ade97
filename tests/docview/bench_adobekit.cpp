// Speed figures of the document kit; run by hand, not by CTest.
//   bench_adobekit [folder]
// Generates a 500-page PDF and an EPUB of about 2 MB in the folder (a
// temporary one by default) and reports the time from setUrl to the loaded
// state, beside the time MuPDF's own command-line tool needs for the same
// file when it is installed (mupdf-tools).
#include "docview/kit/qadobedocview.h"
#include "docview/mupdf/mupdfcore.h"
#include "docview/kit/qadobesurface.h"
#include "kitfixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace KitFixtures;

namespace {

double openTime(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    std::unique_ptr<QDocView> view(QDocView::create(QDocView::mimeTypeForUrl(url)));
    if (!view)
        return -1;
    view->resize(600, 800);
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    QElapsedTimer timer;
    timer.start();
    view->setUrl(url);
    while (states.isEmpty() || (states.last().at(0).toInt() != 2 && states.last().at(0).toInt() != 3))
        states.wait(10);
    const double ms = timer.nsecsElapsed() / 1e6;
    return states.last().at(0).toInt() == 2 ? ms : -1;
}

double toolTime(const QStringList &args)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (tool.isEmpty())
        return -1;
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(tool, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

double median(QVector<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

double mean(const QVector<double> &v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.isEmpty() ? 0 : sum / v.size();
}

void report(const char *what, double ours, double tool, const char *toolName)
{
    if (tool > 0)
        printf("%-34s %9.1f ms   %-22s %9.1f ms   ratio %.2f\n", what, ours, toolName, tool, ours / tool);
    else
        printf("%-34s %9.1f ms   (%s not installed)\n", what, ours, toolName);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDocView::init();

    const QString pdfPath = folder + QStringLiteral("/bench500.pdf");
    const QString epubPath = folder + QStringLiteral("/bench2mb.epub");
    PdfOptions options;
    options.title = QStringLiteral("Benchmark");
    for (int i = 0; i < 500; i += 25)
        options.outline.append({QStringLiteral("Part %1").arg(i / 25 + 1), i});
    QFile pdfFile(pdfPath);
    pdfFile.open(QIODevice::WriteOnly);
    pdfFile.write(pdf(pdfPages(500, 40), options));
    pdfFile.close();
    QFile epubFile(epubPath);
    epubFile.open(QIODevice::WriteOnly);
    epubFile.write(epub2(chapters(40, 8000)));
    epubFile.close();
    printf("files: %s (%lld bytes), %s (%lld bytes)\n", qPrintable(pdfPath), QFileInfo(pdfPath).size(),
           qPrintable(epubPath), QFileInfo(epubPath).size());

    const double pdfOurs = openTime(pdfPath);
    const double pdfInfo = toolTime({QStringLiteral("info"), pdfPath});
    const double pdfDraw = toolTime({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                     QStringLiteral("-F"), QStringLiteral("pgm"), pdfPath, QStringLiteral("1")});
    report("500-page PDF: setUrl to loaded", pdfOurs, pdfInfo, "mutool info");
    report("", pdfOurs, pdfDraw, "mutool draw page 1");
    const double epubOurs = openTime(epubPath);
    const double epubDraw = toolTime({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                      QStringLiteral("-F"), QStringLiteral("pgm"), QStringLiteral("-W"), QStringLiteral("600"),
                                      QStringLiteral("-H"), QStringLiteral("800"), QStringLiteral("-S"),
                                      QStringLiteral("18"), epubPath, QStringLiteral("1")});
    report("2 MB EPUB: setUrl to loaded", epubOurs, epubDraw, "mutool draw page 1");

    // Descriptive data without a view, as the library scan reads it.
    {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<DocMetaData> data(QDocView::readMetaData(QUrl::fromLocalFile(epubPath), QString()));
        printf("%-34s %9.2f ms   (title \"%s\")\n", "2 MB EPUB: readMetaData", timer.nsecsElapsed() / 1e6,
               data ? qPrintable(data->title) : "none");
        timer.restart();
        std::unique_ptr<DocMetaData> pdfData(QDocView::readMetaData(QUrl::fromLocalFile(pdfPath), QString()));
        printf("%-34s %9.2f ms   (title \"%s\")\n", "500-page PDF: readMetaData", timer.nsecsElapsed() / 1e6,
               pdfData ? qPrintable(pdfData->title) : "none");
    }

    // Page turns of the PDF at 600x800, 8-bit grey.
    {
        const QUrl url = QUrl::fromLocalFile(pdfPath);
        std::unique_ptr<QDocView> view(QDocView::create(QDocView::mimeTypeForUrl(url)));
        view->resize(600, 800);
        QSignalSpy states(view.get(), &QDocView::stateChanged);
        view->setUrl(url);
        while (states.isEmpty() || states.last().at(0).toInt() < 2)
            states.wait(10);
        QAdobeDocView *kitView = static_cast<QAdobeDocView *>(view.get());
        QAdobeDocView::setPrerenderDelay(100000);   // (a): nothing drawn ahead
        kitView->finishSurface();
        const dpdoc::Matrix m = kitView->renderer()->getNavigationMatrix();

        // MuPDF's own drawing of the same pages at the same size and depth,
        // from a document of its own (so neither side finds the other's
        // pages loaded).
        QFile f(pdfPath);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        char err[256];
        mk_open_options open;
        open.magic = "application/pdf";
        open.data = reinterpret_cast<const unsigned char *>(bytes.constData());
        open.length = size_t(bytes.size());
        mk_doc *doc = mk_open(open, err, sizeof(err));
        QImage target(600, 800, QImage::Format_Grayscale8);
        const float ctm[6] = {float(m.a), 0, 0, float(m.d), float(m.e), float(m.f)};
        QElapsedTimer timer;
        const auto plain = [&](int page) {
            timer.restart();
            target.fill(255);
            mk_render(doc, page, ctm, target.bits(), 0, 0, 600, 800, target.bytesPerLine(), err, sizeof(err));
            return timer.nsecsElapsed() / 1e6;
        };
        const auto turn = [&] {
            timer.restart();
            view->nextScreen();
            kitView->finishSurface();
            return timer.nsecsElapsed() / 1e6;
        };
        // Both sides warm (glyph cache, allocator) before anything counts.
        for (int i = 0; i < 3; ++i)
            plain(kitView->pageNumberForScreen(nullptr) + 1), turn();

        // Each page drawn by both, in turns which of them goes first.
        const int turns = 40;
        QVector<double> ours, theirs;
        for (int i = 0; i < turns; ++i) {
            const int next = kitView->pageNumberForScreen(nullptr) + 1;
            if (i % 2) {
                theirs << plain(next);
                ours << turn();
            } else {
                ours << turn();
                theirs << plain(next);
            }
        }
        mk_close(doc);
        // The copy of the finished surface to the widget, which every paint
        // pays on top (a grab with nothing new to draw).
        QVector<double> copies;
        for (int i = 0; i < turns; ++i) {
            timer.restart();
            view->grab();
            copies << timer.nsecsElapsed() / 1e6;
        }
        printf("%-34s %9.2f ms   %-22s %9.2f ms   ratio %.2f (medians; means %.2f / %.2f ms)\n",
               "PDF turn, not pre-rendered", median(ours), "MuPDF page run alone", median(theirs),
               median(ours) / median(theirs), mean(ours), mean(theirs));
        printf("%-34s %9.2f ms\n", "  copy to the widget (not counted)", median(copies));

        // (b): turns to a screen drawn ahead.
        QAdobeDocView::setPrerenderDelay(0);
        QVector<double> cached;
        for (int i = 0; i < turns; ++i) {
            while (!kitView->hasCachedScreen(true))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            cached << turn();
        }
        printf("%-34s %9.2f ms   (mean %.2f ms)\n", "PDF turn, pre-rendered", median(cached), mean(cached));
    }

    // (c): the EPUB laid out again after a change of font size.
    {
        const QUrl url = QUrl::fromLocalFile(epubPath);
        std::unique_ptr<QDocView> view(QDocView::create(QDocView::mimeTypeForUrl(url)));
        view->resize(600, 800);
        QSignalSpy states(view.get(), &QDocView::stateChanged);
        view->setUrl(url);
        while (states.isEmpty() || states.last().at(0).toInt() < 2)
            states.wait(10);
        view->grab();
        QElapsedTimer timer;
        timer.start();
        view->setScaleFactor(22, 0, 0);
        view->grab();
        printf("%-34s %9.1f ms\n", "EPUB relayout at a new font size", timer.nsecsElapsed() / 1e6);
    }
    return 0;
}
