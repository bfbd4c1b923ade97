// Speed of the FB2 view on a 5 MB book: opening to the first drawn page,
// the time until every part of the book is counted (the page numbers then
// exact) with the peak resident set, page turns, and reading the
// descriptive data without opening. Run by hand:
//   bench_fb2docview [book.fb2]
// Without an argument a 5 MB book is generated in a temporary device root.
#include "docview/fb2/fb2engine.h"
#include "docview/fb2/qcrenginedocview.h"
#include "device/velahelper.h"
#include "fb2fixtures.h"
#include "testroot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELA_DEBUG", "0");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    TestRoot root;
    Fb2Fixtures::installResources(root);
    QWidget main;
    main.resize(600, 800);
    VelaHelper::instance()->mainWidget = &main;

    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (path.isEmpty()) {
        path = root.host(QStringLiteral("/home/books/big.fb2"));
        QByteArray book = Fb2Fixtures::write(Fb2Fixtures::longBook(310, 110));
        root.writeFile(QStringLiteral("/home/books/big.fb2"), book);
    }
    const qint64 size = QFileInfo(path).size();

    QElapsedTimer t;
    t.start();
    std::unique_ptr<DocMetaData> meta(QDocView::readMetaData(QUrl::fromLocalFile(path), QString()));
    const double metaMs = t.nsecsElapsed() / 1e6;

    t.restart();
    QCREngineDocView view;
    QSignalSpy states(&view, &QDocView::stateChanged);
    view.setUrl(QUrl::fromLocalFile(path));
    if (!QTest::qWaitFor([&]() { return !states.isEmpty() && states.last().at(0).toInt() >= 2; }, 120000))
        return 1;
    view.endSearch();
    view.resize(600, 800);
    view.show();
    if (!QTest::qWaitFor([&]() { return view.engine()->size() == QSize(600, 800); }, 120000))
        return 1;
    const QImage first = view.grab().toImage();   // lays out and draws page 1
    const double openMs = t.nsecsElapsed() / 1e6;
    // The other parts, counted between events.
    if (!QTest::qWaitFor([&]() { return view.engine()->isCounted(); }, 600000))
        return 1;
    const double countedMs = t.nsecsElapsed() / 1e6;

    t.restart();
    int turned = 0;
    for (int i = 0; i < 20 && view.nextScreen(); ++i) {
        view.grab();
        ++turned;
    }
    const double turnMs = turned ? t.nsecsElapsed() / 1e6 / turned : 0;

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("book: %lld bytes, %d parts, %d pages\n", size, view.engine()->partCount(), view.pageCount());
    std::printf("readMetaData: %.1f ms (title \"%s\")\n", metaMs, qPrintable(meta ? meta->title : QString()));
    std::printf("open to first page: %.1f ms\n", openMs);
    std::printf("open to every part counted: %.1f ms, peak resident set %.1f MB\n", countedMs, usage.ru_maxrss / 1024.0);
    std::printf("page turn with drawing: %.1f ms\n", turnMs);
    return first.isNull() ? 1 : 0;
}
