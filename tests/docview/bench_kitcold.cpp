// Cold speed figures of the document views beside MuPDF's own command-line
// renderer (mutool, package mupdf-tools); run by hand, not by CTest:
//   bench_kitcold [PDF...]
//   bench_kitcold --large-epub [RUNS]   (the large EPUB's opens only)
//   bench_kitcold --pdf-turns [RUNS [PDF...]]   (PDF turns only, RUNS
//                                                alternating runs, 7)
//   bench_kitcold --big-chapter [RUNS]  (an EPUB of one 7.5 MiB chapter)
//   bench_kitcold --stored-place [RUNS] (a 1,700-page EPUB opened at its end)
//   bench_kitcold --thirty-chapters [RUNS] (thirty 7.5 MiB chapters)
//   bench_kitcold --back [RUNS]     (Back while hostile and large books open)
// Every figure that counts comes from a fresh process (cold), and each run
// of ours alternates with a run of mutool on the same file, which draws the
// same page at the same size:
// - a PDF opened to its first page drawn, median of 10 runs each, on the
//   PDFs named (default: real PDFs from /usr/share/doc, the compressed ones
//   unpacked into a temporary folder);
// - page turns not drawn ahead, against mutool's time per page of the same
//   pages, and turns to a screen drawn ahead (their maximum), for a PDF and
//   an EPUB;
// - an EPUB whose one chapter inflates to 64 MiB: the time to the failed
//   state and the resident set;
// - a large EPUB (about 1,000 pages) and a 2.5 MB FB2 opened to their first
//   page drawn (the EPUB's other chapters may still be counted then; the
//   pages counted so far are printed), beside mutool drawing that page.
// - the longest time the GUI thread served no event while a book opened
//   (a 10 ms timer's largest gap: "block"), and the peak resident set;
//   of that gap, the GUI thread's own work and its wait for a processor
//   (the kernel's count: a busy machine leaves a woken thread waiting),
//   and the longest gap less that wait;
// - on the thirty-chapter book, a page turn while a chapter is laid out on
//   the worker, at once after the first page and after reading it 4 s;
// - a stored place at the end of a 1,700-page EPUB: the time from the open
//   request to the place's page drawn, beside mutool drawing that page.
// The child modes (--open, --turns FILE COUNT [plain], --place,
// --turn-while-counting FILE READMS, --back-child) are what the fresh
// processes run.
#include "docview/fb2/fb2engine.h"
#include "docview/fb2/qcrenginedocview.h"
#include "docview/kit/qadobedocview.h"
#include "docview/kit/mupdfkit.h"
#include "device/velahelper.h"
#include "fb2fixtures.h"
#include "kitfixtures.h"
#include "testroot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>

namespace {

double median(QVector<double> v)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

double maximum(const QVector<double> &v)
{
    return v.isEmpty() ? -1 : *std::max_element(v.begin(), v.end());
}

// The child's own peak resident set: the high-water mark of the memory of
// the program it runs (VmHWM), which starts anew at its exec.
long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// getrusage's peak, which Linux keeps across exec: it also holds the pages
// of the benchmark's parent that the child was forked with (the generated
// books it holds), so it is printed beside the child's own peak only.
long forkedPeakRssKb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int lastState(const QSignalSpy &states)
{
    return states.isEmpty() ? 0 : states.last().at(0).toInt();
}

// Serves events until the condition holds or the limit has passed (QTest's
// waits sleep in steps of 10 ms, which would count here). The condition is
// looked at after every pass of the event loop; a timer of the limit wakes
// a wait that no other event ends, so a condition that never comes to hold
// ends the wait at its limit.
void serveUntil(const std::function<bool()> &condition, int limitMs = 600000)
{
    QElapsedTimer limit;
    limit.start();
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(limitMs);
    while (!condition() && limit.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The GUI thread's own processor time and its time spent runnable but
// waiting for a processor (nanoseconds; -1 when the kernel does not tell).
struct ThreadTimes
{
    double cpuMs = -1;
    double waitMs = -1;
};

ThreadTimes threadTimes()
{
    ThreadTimes t;
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return t;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    if (fields.size() >= 2) {
        t.cpuMs = fields.at(0).toDouble() / 1e6;
        t.waitMs = fields.at(1).toDouble() / 1e6;
    }
    return t;
}

// The longest gap between ticks of a 10 ms timer while it runs: how long
// the GUI thread served no event. Of that gap, the thread's own work and
// its wait for a processor (on a busy machine a woken thread may wait
// tens of milliseconds for one) are told apart; the rest it slept (idle
// or waiting for a lock).
class BlockWatch
{
public:
    BlockWatch()
    {
        m_tick.setInterval(10);
        QObject::connect(&m_tick, &QTimer::timeout, [this]() {
            const double now = m_clock.nsecsElapsed() / 1e6;
            const ThreadTimes times = threadTimes();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestCpu = times.cpuMs - m_lastTimes.cpuMs;
                m_longestWait = times.waitMs - m_lastTimes.waitMs;
            }
            // The longest gap with the processor's wait taken out.
            m_longestNet = qMax(m_longestNet, now - m_last - qMax(0.0, times.waitMs - m_lastTimes.waitMs));
            m_last = now;
            m_lastTimes = times;
        });
        m_clock.start();
        m_lastTimes = threadTimes();
        m_tick.start();
    }
    double longest() const { return qMax(m_longest, m_clock.nsecsElapsed() / 1e6 - m_last); }
    // The longest gap's own work and wait for a processor.
    double longestCpu() const { return m_longestCpu; }
    double longestWait() const { return m_longestWait; }
    // The longest gap less the time the thread waited for a processor in it.
    double longestNet() const { return m_longestNet; }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
    double m_longestCpu = 0;
    double m_longestWait = 0;
    double m_longestNet = 0;
    ThreadTimes m_lastTimes;
};

int darkPixels(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

// Child: opens an EPUB at a stored place (as the reading screen does: the
// place right after the URL) and waits for that place's page drawn; prints
// the time from the open request, the GUI thread's longest block, the
// pages counted then and, once the count ends, the place's page number.
int childPlace(const QString &path, const QString &bookmark, int chapter)
{
    QDocView::init();
    const QUrl url = QUrl::fromLocalFile(path);
    QElapsedTimer clock;
    clock.start();
    BlockWatch watch;
    std::unique_ptr<QDocView> view(QDocView::create(QDocView::mimeTypeForUrl(url)));
    if (!view)
        return 1;
    view->resize(600, 800);
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    view->setUrl(url);
    view->gotoBookmark(bookmark);
    // The place's chapter is laid out before its page can be drawn: the
    // view is looked at once it is.
    serveUntil([&]() {
        return lastState(states) == 3 || (mukit::chapterLayoutOrder().contains(chapter)
                                          && darkPixels(view->grab().toImage()) > 50);
    });
    const double shown = clock.nsecsElapsed() / 1e6;
    const double block = watch.longest();
    const int countedThen = view->pageCount();
    serveUntil([&]() { return lastState(states) >= 2; });
    serveUntil([&]() { return dptimer::timerProvider()->pending() == 0; });
    std::printf("place %.2f block %.2f counted %d page %d pages %d state %d rss %ld\n", shown, block, countedThen,
                view->pageNumberForScreen(nullptr), view->pageCount(), lastState(states), peakRssKb());
    return 0;
}

// Child: opens the file as the reading screen does and draws its first
// page; prints the time from the open request to the page drawn, the final
// state and the peak resident set.
int childOpen(const QString &path, bool wholeCount)
{
    QElapsedTimer clock;
    TestRoot root;
    QWidget main;
    main.resize(600, 800);
    VelaHelper::instance()->mainWidget = &main;
    if (path.endsWith(QLatin1String(".fb2"))) {
        Fb2Fixtures::installResources(root);
        clock.start();
        QCREngineDocView view;
        QSignalSpy states(&view, &QDocView::stateChanged);
        view.setUrl(QUrl::fromLocalFile(path));
        serveUntil([&]() { return lastState(states) >= 2; });
        view.endSearch();
        view.resize(600, 800);
        view.show();
        serveUntil([&]() { return view.engine()->size() == QSize(600, 800); });
        view.grab();
        std::printf("open %.2f state %d rss %ld pages %d\n", clock.nsecsElapsed() / 1e6, lastState(states), peakRssKb(),
                    view.pageCount());
        return 0;
    }
    QDocView::init();   // at the program's start, before any tap
    const QUrl url = QUrl::fromLocalFile(path);
    clock.start();
    BlockWatch watch;
    std::unique_ptr<QDocView> view(QDocView::create(QDocView::mimeTypeForUrl(url)));
    if (!view)
        return 1;
    view->resize(600, 800);
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    // A reflowable kit book shows its first page while the other chapters
    // are still counted: its first page numbers with pages mark it.
    bool pageShown = false;
    QObject::connect(view.get(), &QDocView::pageNumberChanged, [&](int, int, int count) {
        pageShown = pageShown || (count > 0 && view->type() == QLatin1String("adobe") && view->isReflowable());
    });
    view->setUrl(url);
    serveUntil([&]() { return lastState(states) >= 2 || (pageShown && lastState(states) == 1); });
    if (lastState(states) == 2 || pageShown)
        view->grab();   // the first page drawn
    const double open = clock.nsecsElapsed() / 1e6;
    const double firstBlock = watch.longest();
    const int countedThen = view->pageCount();
    // What the reader asks the view on Menu (whether it has contents) and
    // on Search or Contents (whether it still counts: then it waits under
    // "Please wait..."), asked while the count goes on.
    double answer = -1;
    if (wholeCount && view->isCounting()) {
        QElapsedTimer asked;
        asked.start();
        const bool contents = view->hasTableOfContents();
        const bool counting = view->isCounting();
        answer = asked.nsecsElapsed() / 1e6;
        Q_UNUSED(contents);
        Q_UNUSED(counting);
    }
    // The rest of the count, as the reader serves its events meanwhile.
    if (wholeCount)
        serveUntil([&]() { return lastState(states) >= 2 && dptimer::timerProvider()->pending() == 0; });
    std::printf("open %.2f state %d rss %ld pages %d block %.2f firstblock %.2f counted %d answer %.3f rusage %ld "
                "blockcpu %.2f blockwait %.2f blocknet %.2f\n",
                open, lastState(states), peakRssKb(), view->pageCount(), watch.longest(), firstBlock, countedThen, answer,
                forkedPeakRssKb(), watch.longestCpu(), watch.longestWait(), watch.longestNet());
    return 0;
}

// Child: a page turn while a chapter is laid out on the worker thread
// (the first page shown, the count going on), readMs after the first page
// was shown: the time from the turn to its screen drawn. A screen not
// drawn ahead needs the document, which the worker holds until its chapter
// is laid out; the view draws ahead (2 s after a screen is shown) between
// two chapters' layouts.
std::unique_ptr<QDocView> panelView(const QUrl &url);

int childTurnWhileCounting(const QString &path, int readMs)
{
    const QUrl url = QUrl::fromLocalFile(path);
    std::unique_ptr<QDocView> view = panelView(url);
    QAdobeDocView *kit = qobject_cast<QAdobeDocView *>(view.get());
    if (!kit)
        return 1;
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    bool pageShown = false;
    QObject::connect(view.get(), &QDocView::pageNumberChanged, [&](int, int, int count) { pageShown = pageShown || count > 0; });
    view->setUrl(url);
    serveUntil([&]() { return lastState(states) >= 2 || (pageShown && lastState(states) == 1); });
    kit->finishSurface();
    QElapsedTimer reading;
    reading.start();
    serveUntil([&]() { return reading.elapsed() >= readMs; }, readMs);
    // The next chapter's layout under way.
    serveUntil([&]() { return lastState(states) >= 2 || (kit->renderer() && kit->renderer()->isLayingOut()); });
    const bool laying = kit->renderer() && kit->renderer()->isLayingOut();
    const bool cached = kit->hasCachedScreen(true);
    QElapsedTimer timer;
    timer.start();
    view->nextScreen();
    kit->finishSurface();
    const double turn = timer.nsecsElapsed() / 1e6;
    std::printf("turnwhile %.2f layingout %d cached %d page %d\n", turn, int(laying), int(cached),
                view->pageNumberForScreen(nullptr) + 1);
    return 0;
}

// Child: opens the file and, delayMs after the open request, asks what
// A view of the book's kind at the panel's size (none for a kind no view
// reads).
std::unique_ptr<QDocView> panelView(const QUrl &url)
{
    QDocView::init();
    std::unique_ptr<QDocView> view(QDocView::create(QDocView::mimeTypeForUrl(url)));
    if (view)
        view->resize(600, 800);
    return view;
}

// Back asks (an event served, then the view let go); prints how late the
// event came after it was due plus the time the view took to go, the
// state then and the peak resident set.
int childBack(const QString &path, int delayMs)
{
    const QUrl url = QUrl::fromLocalFile(path);
    std::unique_ptr<QDocView> view = panelView(url);
    if (!view)
        return 1;
    view->show();
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    QElapsedTimer clock;
    clock.start();
    view->setUrl(url);
    double back = -1;
    int stateThen = -1;
    QTimer::singleShot(delayMs, [&]() {
        const double late = clock.nsecsElapsed() / 1e6 - delayMs;
        QElapsedTimer closing;
        closing.start();
        stateThen = lastState(states);
        view.reset();
        back = late + closing.nsecsElapsed() / 1e6;
    });
    serveUntil([&]() { return back >= 0; });
    std::printf("back %.2f state %d rss %ld rusage %ld\n", back, stateThen, peakRssKb(), forkedPeakRssKb());
    return 0;
}

// Child: turns of an open document, first page by page with nothing drawn
// ahead, then to screens drawn ahead.
int childTurns(const QString &path, int count, bool plainOnly = false)
{
    const QUrl url = QUrl::fromLocalFile(path);
    std::unique_ptr<QDocView> view = panelView(url);
    if (!view)
        return 1;
    QSignalSpy states(view.get(), &QDocView::stateChanged);
    QAdobeDocView::setPrerenderDelay(100000);
    view->setUrl(url);
    serveUntil([&]() { return lastState(states) >= 2; });
    QAdobeDocView *kit = qobject_cast<QAdobeDocView *>(view.get());
    if (!kit || lastState(states) != 2)
        return 1;
    kit->finishSurface();
    QElapsedTimer timer;
    QVector<double> plain, cached;
    const int first = view->pageNumberForScreen(nullptr);
    for (int i = 0; i < count; ++i) {
        timer.start();
        if (!view->nextScreen())
            break;
        kit->finishSurface();
        plain << timer.nsecsElapsed() / 1e6;
    }
    if (plainOnly) {
        std::printf("turns from %d plain %.3f max %.3f\n", first + 1, median(plain), maximum(plain));
        return 0;
    }
    QAdobeDocView::setPrerenderDelay(0);
    view->nextScreen();   // starts drawing ahead
    kit->finishSurface();
    for (int i = 0; i < count; ++i) {
        serveUntil([&]() { return kit->hasCachedScreen(true); }, 30000);
        if (!kit->hasCachedScreen(true))
            break;
        timer.start();
        if (!view->nextScreen())
            break;
        kit->finishSurface();
        cached << timer.nsecsElapsed() / 1e6;
    }
    std::printf("turns from %d plain %.3f max %.3f cached %.3f max %.3f n %d\n", first + 1, median(plain), maximum(plain),
                median(cached), maximum(cached), int(cached.size()));
    return 0;
}

struct Run
{
    QString out;
    double wallMs = -1;
};

Run runProcess(const QString &program, const QStringList &args)
{
    Run r;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    if (!p.waitForFinished(900000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return r;
    r.wallMs = timer.nsecsElapsed() / 1e6;
    r.out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    return r;
}

double field(const QString &out, const QString &name)
{
    const QStringList words = out.simplified().split(QLatin1Char(' '));
    const int i = words.indexOf(name);
    return i >= 0 && i + 1 < words.size() ? words.at(i + 1).toDouble() : -1;
}

QString mutool()
{
    return QStandardPaths::findExecutable(QStringLiteral("mutool"));
}

QStringList mutoolPage(const QString &file, const QString &pages, bool reflowable, const QString &out)
{
    QStringList args {QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("png"), QStringLiteral("-o"), out,
                      QStringLiteral("-w"), QStringLiteral("600"), QStringLiteral("-h"), QStringLiteral("800")};
    if (reflowable)
        args << QStringLiteral("-W") << QStringLiteral("600") << QStringLiteral("-H") << QStringLiteral("800")
             << QStringLiteral("-S") << QStringLiteral("18");
    return args << file << pages;
}

// mutool's own times of the pages it drew ("-s t": "page FILE N TIMEms").
QVector<double> mutoolPageTimes(const QString &out)
{
    QVector<double> pages;
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("page ")) && line.endsWith(QLatin1String("ms")))
            pages << line.section(QLatin1Char(' '), -1).chopped(2).toDouble();
    return pages;
}

// Ten cold opens of ours and of mutool drawing the first page, alternating.
// Like is compared with like: whole processes (ours: start, open, first
// page drawn, exit; mutool: the same for its drawing to a file), and the
// page work inside them (ours: from the open request to the first page
// drawn; mutool: its own time of the page, "-s t").
void coldOpens(const QString &self, const QString &file, bool reflowable, const QString &scratch, int runs = 10,
               bool wholeCount = false)
{
    QVector<double> ours, oursWall, theirs, theirsWork, blocks, rss, forkedRss, answers, blockCpus, blockWaits, blockNets;
    QString last;
    for (int i = 0; i < runs; ++i) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (i % 2 == 0)) {
                QStringList childArgs {QStringLiteral("--open"), file};
                if (wholeCount)
                    childArgs << QStringLiteral("count");   // the block and memory of the whole count
                const Run r = runProcess(self, childArgs);
                ours << field(r.out, QStringLiteral("open"));
                oursWall << r.wallMs;
                blocks << field(r.out, QStringLiteral("block"));
                blockCpus << field(r.out, QStringLiteral("blockcpu"));
                blockWaits << field(r.out, QStringLiteral("blockwait"));
                blockNets << field(r.out, QStringLiteral("blocknet"));
                rss << field(r.out, QStringLiteral("rss")) / 1024.0;
                forkedRss << field(r.out, QStringLiteral("rusage")) / 1024.0;
                if (field(r.out, QStringLiteral("answer")) >= 0)
                    answers << field(r.out, QStringLiteral("answer"));
                last = r.out.trimmed();
            } else {
                QStringList args = mutoolPage(file, QStringLiteral("1"), reflowable, scratch);
                args.insert(1, QStringLiteral("-s"));
                args.insert(2, QStringLiteral("t"));
                const Run t = runProcess(mutool(), args);
                theirs << t.wallMs;
                const QVector<double> pages = mutoolPageTimes(t.out);
                if (!pages.isEmpty())
                    theirsWork << pages.first();
            }
        }
    }
    const double w = median(oursWall), t = median(theirs), m = median(ours), tw = median(theirsWork);
    std::printf("%-40s whole process: ours %7.1f ms   mutool draw -F png p.1 %7.1f ms   ratio %.2f\n",
                qPrintable(QFileInfo(file).fileName().left(40)), w, t, t > 0 ? w / t : 0.0);
    std::printf("%-40s page work:     ours %7.1f ms (open to first page drawn)   mutool -s t p.1 %7.1f ms   ratio %.2f\n",
                "", m, tw, tw > 0 ? m / tw : 0.0);
    std::printf("%-40s   (maximum: ours %.1f ms whole, %.1f ms page work; mutool %.1f ms whole, %.1f ms page)\n", "",
                maximum(oursWall), maximum(ours), maximum(theirs), maximum(theirsWork));
    std::printf("%-40s   GUI thread's longest block while opening (and counting with \"count\"): median %.1f ms (max %.1f); "
                "peak resident set: median %.1f MB (max %.1f; getrusage's, with the forked benchmark's pages: median "
                "%.1f MB)\n",
                "", median(blocks), maximum(blocks), median(rss), maximum(rss), median(forkedRss));
    std::printf("%-40s   of the longest block: the GUI thread's own work median %.1f ms (max %.1f), its wait for a "
                "processor median %.1f ms (max %.1f); the longest block less that wait: median %.1f ms (max %.1f)\n",
                "", median(blockCpus), maximum(blockCpus), median(blockWaits), maximum(blockWaits), median(blockNets),
                maximum(blockNets));
    if (!answers.isEmpty())
        std::printf("%-40s   Menu's and Search's questions to the view while counting: median %.3f ms (max %.3f); an "
                    "event waits at most for the longest block above\n",
                    "", median(answers), maximum(answers));
    std::printf("%-40s   (last run: %s)\n", "", qPrintable(last));
    std::fflush(stdout);
}

// A page turn while a chapter is laid out (fresh process each): at once
// after the first page is shown, and after reading it for 4 s.
void turnWhileCounting(const QString &self, const QString &file, int runs)
{
    for (int readMs : {0, 4000}) {
        QVector<double> turns;
        int cached = 0;
        QString last;
        for (int i = 0; i < runs; ++i) {
            const Run r = runProcess(self, {QStringLiteral("--turn-while-counting"), file, QString::number(readMs)});
            if (field(r.out, QStringLiteral("layingout")) == 1) {
                turns << field(r.out, QStringLiteral("turnwhile"));
                cached += field(r.out, QStringLiteral("cached")) == 1;
            }
            last = r.out.trimmed();
        }
        std::printf("%-40s   a page turn while a chapter is laid out, %d ms after the first page: median %.1f ms (max %.1f; "
                    "%d of %d drawn ahead; a turn not drawn ahead waits for the chapter)   (last run: %s)\n",
                    "", readMs, median(turns), maximum(turns), cached, int(turns.size()), qPrintable(last));
        std::fflush(stdout);
    }
}

// A stored place at the end of a long EPUB: ours from the open request to
// the place's page drawn, in a fresh process; mutool drawing the same page
// (whole process, and its own time of the page), alternating.
void storedPlace(const QString &self, const QString &file, const QString &bookmark, int chapter, int runs)
{
    QVector<double> ours, oursWall, blocks, theirs, theirsWork;
    QString last;
    int page = -1;
    for (int i = 0; i < runs; ++i) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (i % 2 == 0)) {
                const Run r = runProcess(self, {QStringLiteral("--place"), file, bookmark, QString::number(chapter)});
                ours << field(r.out, QStringLiteral("place"));
                oursWall << r.wallMs;
                blocks << field(r.out, QStringLiteral("block"));
                page = int(field(r.out, QStringLiteral("page")));
                last = r.out.trimmed();
            } else if (page >= 0) {
                QStringList args = mutoolPage(file, QString::number(page + 1), true, QStringLiteral("/dev/null"));
                args[2] = QStringLiteral("pgm");
                args.insert(1, QStringLiteral("-s"));
                args.insert(2, QStringLiteral("t"));
                const Run t = runProcess(mutool(), args);
                theirs << t.wallMs;
                const QVector<double> pages = mutoolPageTimes(t.out);
                if (!pages.isEmpty())
                    theirsWork << pages.first();
            }
        }
    }
    std::printf("%-40s place's page drawn: ours %7.1f ms from the open request (max %.1f; whole process %.1f ms)\n",
                qPrintable(QFileInfo(file).fileName().left(40)), median(ours), maximum(ours), median(oursWall));
    std::printf("%-40s mutool draw page %d: whole process %7.1f ms, its own time of the page %7.1f ms (n %d)\n", "",
                page + 1, median(theirs), median(theirsWork), int(theirs.size()));
    std::printf("%-40s GUI thread's longest block until then: median %.1f ms (max %.1f)\n", "", median(blocks),
                maximum(blocks));
    std::printf("%-40s   (last run: %s)\n", "", qPrintable(last));
    std::fflush(stdout);
}

// Turns: ours in a fresh process; mutool's time per page of the same pages.
void turns(const QString &self, const QString &file, bool reflowable, int count)
{
    const Run r = runProcess(self, {QStringLiteral("--turns"), file, QString::number(count)});
    const int from = int(field(r.out, QStringLiteral("from")));
    QVector<double> pages;
    if (from > 0) {
        QStringList args = mutoolPage(file, QStringLiteral("%1-%2").arg(from + 1).arg(from + count), reflowable,
                                      QStringLiteral("/dev/null"));
        args[2] = QStringLiteral("pgm");
        args.insert(1, QStringLiteral("-s"));
        args.insert(2, QStringLiteral("t"));
        pages = mutoolPageTimes(runProcess(mutool(), args).out);
    }
    std::printf("%-40s turn not drawn ahead: median %.2f ms (max %.2f)   mutool per page: median %.2f ms (max %.2f)\n",
                qPrintable(QFileInfo(file).fileName().left(40)), field(r.out, QStringLiteral("plain")),
                field(r.out, QStringLiteral("max")), median(pages), maximum(pages));
    const QStringList words = r.out.simplified().split(QLatin1Char(' '));
    const int c = words.indexOf(QStringLiteral("cached"));
    std::printf("%-40s turn drawn ahead: median %.3f ms, maximum %.3f ms over %s turns\n", "",
                c >= 0 ? words.value(c + 1).toDouble() : -1, c >= 0 ? words.value(c + 3).toDouble() : -1,
                qPrintable(words.value(words.indexOf(QStringLiteral("n")) + 1)));
    std::fflush(stdout);
}

// Turns of PDFs not drawn ahead, cold: for each PDF, runs alternating runs
// of ours (a fresh process turning count pages, its median per turn) and of
// mutool drawing the same pages (its median per page, "-s t"); the medians
// of those medians, side by side.
void pdfTurns(const QString &self, const QStringList &pdfs, int runs, int count)
{
    for (const QString &file : pdfs) {
        QVector<double> ours, theirs;
        int from = 0;
        for (int i = 0; i < runs; ++i) {
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == (i % 2 == 0)) {
                    const Run r = runProcess(self, {QStringLiteral("--turns"), file, QString::number(count),
                                                    QStringLiteral("plain")});
                    from = int(field(r.out, QStringLiteral("from")));
                    if (from > 0)
                        ours << field(r.out, QStringLiteral("plain"));
                } else if (from > 0) {
                    QStringList args = mutoolPage(file, QStringLiteral("%1-%2").arg(from + 1).arg(from + count), false,
                                                  QStringLiteral("/dev/null"));
                    args[2] = QStringLiteral("pgm");
                    args.insert(1, QStringLiteral("-s"));
                    args.insert(2, QStringLiteral("t"));
                    const QVector<double> pages = mutoolPageTimes(runProcess(mutool(), args).out);
                    if (!pages.isEmpty())
                        theirs << median(pages);
                }
            }
        }
        const double o = median(ours), t = median(theirs);
        std::printf("%-40s turn not drawn ahead: ours %.2f ms   mutool per page %.2f ms   ratio %.2f   (%d and %d runs of "
                    "%d pages after page %d)\n",
                    qPrintable(QFileInfo(file).fileName().left(40)), o, t, t > 0 ? o / t : 0.0, int(ours.size()),
                    int(theirs.size()), count, from);
        std::fflush(stdout);
    }
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

// Real PDFs of this machine (the compressed ones unpacked into temp).
QStringList realPdfs(const QTemporaryDir &temp)
{
    QStringList pdfs;
    for (const QString &p : {QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf"),
                             QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf")})
        if (QFileInfo::exists(p))
            pdfs << p;
    for (const QString &p : {QStringLiteral("/usr/share/doc/fontconfig/fontconfig-user.pdf.gz"),
                             QStringLiteral("/usr/share/doc/liblcms2-dev/LittleCMS2.14 API.pdf.gz")}) {
        QProcess gunzip;
        gunzip.start(QStringLiteral("gunzip"), {QStringLiteral("-c"), p});
        if (!gunzip.waitForFinished(60000) || gunzip.exitCode() != 0)
            continue;
        const QString out = temp.filePath(QFileInfo(p).completeBaseName().replace(QLatin1Char(' '), QLatin1Char('_')));
        writeFile(out, gunzip.readAllStandardOutput());
        pdfs << out;
    }
    return pdfs;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELA_DEBUG", "0");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--open"))
        return childOpen(args.at(2), args.value(3) == QLatin1String("count"));
    if (args.size() >= 4 && args.at(1) == QLatin1String("--turns"))
        return childTurns(args.at(2), args.at(3).toInt(), args.value(4) == QLatin1String("plain"));
    if (args.size() >= 5 && args.at(1) == QLatin1String("--place"))
        return childPlace(args.at(2), args.at(3), args.at(4).toInt());
    if (args.size() >= 4 && args.at(1) == QLatin1String("--turn-while-counting"))
        return childTurnWhileCounting(args.at(2), args.at(3).toInt());
    if (args.size() >= 4 && args.at(1) == QLatin1String("--back-child"))
        return childBack(args.at(2), args.at(3).toInt());
    if (mutool().isEmpty()) {
        std::printf("mutool is not installed (package mupdf-tools): no peer to compare with\n");
        return 1;
    }
    const QString self = app.applicationFilePath();
    QTemporaryDir temp;
    const QString scratch = temp.filePath(QStringLiteral("page.png"));
    // Only the large EPUB opened to its first page: bench_kitcold --large-epub [RUNS]
    if (args.size() >= 2 && args.at(1) == QLatin1String("--large-epub")) {
        const QString bigEpub = temp.filePath(QStringLiteral("large.epub"));
        writeFile(bigEpub, KitFixtures::epub2(KitFixtures::chapters(50, 6000)));
        std::printf("== Large EPUB opened to the first page, cold, alternating runs\n");
        coldOpens(self, bigEpub, true, scratch, qMax(1, args.value(2, QStringLiteral("5")).toInt()));
        return 0;
    }

    // PDF turns not drawn ahead: bench_kitcold --pdf-turns [RUNS [PDF...]]
    if (args.size() >= 2 && args.at(1) == QLatin1String("--pdf-turns")) {
        QStringList files = args.mid(3);
        if (files.isEmpty())
            files = realPdfs(temp);
        std::printf("== PDF page turns not drawn ahead, cold (fresh process), alternating runs\n");
        pdfTurns(self, files, qMax(1, args.value(2, QStringLiteral("7")).toInt()), 30);
        return 0;
    }
    // An EPUB of one 7.5 MiB chapter (under the bound of a chapter).
    if (args.size() >= 2 && args.at(1) == QLatin1String("--big-chapter")) {
        const QString book = temp.filePath(QStringLiteral("chapter7mib.epub"));
        writeFile(book, KitFixtures::epubWithHugeChapter(7 * 1024 * 1024 + 512 * 1024));
        std::printf("== EPUB of one 7.5 MiB chapter opened to its first page, cold, alternating runs\n");
        coldOpens(self, book, true, scratch, qMax(1, args.value(2, QStringLiteral("7")).toInt()), true);
        return 0;
    }
    // An EPUB of thirty chapters of 7.5 MiB each (224 MiB, under the bound
    // of a package).
    if (args.size() >= 2 && args.at(1) == QLatin1String("--thirty-chapters")) {
        const QString book = temp.filePath(QStringLiteral("thirty.epub"));
        writeFile(book, KitFixtures::epub2(KitFixtures::chapters(30, 1150000)));
        std::printf("== EPUB of thirty 7.5 MiB chapters (%lld bytes) opened to its first page, cold, alternating runs\n",
                    QFileInfo(book).size());
        coldOpens(self, book, true, scratch, qMax(1, args.value(2, QStringLiteral("7")).toInt()), true);
        turnWhileCounting(self, book, 3);
        return 0;
    }
    // Back while hostile and large books open: bench_kitcold --back [RUNS]
    if (args.size() >= 2 && args.at(1) == QLatin1String("--back")) {
        const int runs = qMax(1, args.value(2, QStringLiteral("7")).toInt());
        struct Book
        {
            QString name;
            QByteArray bytes;
        };
        const QList<Book> books {
            {QStringLiteral("nested10000.epub"), KitFixtures::epubWithNestedChapter(10000)},
            {QStringLiteral("png60000.epub"),
             KitFixtures::epubWithPicture(KitFixtures::claimedPicture(KitFixtures::PictureKind::Png, 60000, 60000),
                                          QStringLiteral("big.png"))},
            {QStringLiteral("progressive60000.epub"),
             KitFixtures::epubWithPicture(
                 KitFixtures::claimedPicture(KitFixtures::PictureKind::ProgressiveJpeg, 60000, 60000),
                 QStringLiteral("big.jpg"))},
            {QStringLiteral("treeloop.pdf"), KitFixtures::pdfWithPageTreeLoop(false)},
            {QStringLiteral("chapter64mib.epub"), KitFixtures::epubWithHugeChapter(64 * 1024 * 1024)},
            {QStringLiteral("chapter7mib.epub"), KitFixtures::epubWithHugeChapter(7 * 1024 * 1024 + 512 * 1024)},
            {QStringLiteral("eight7mib.epub"), KitFixtures::epub2(KitFixtures::chapters(8, 1150000))},
        };
        std::printf("== Back 300 ms and 1500 ms after the open request (fresh process each), alternating with mutool "
                    "drawing page 1 of the same file; median of %d\n", runs);
        for (const Book &b : books) {
            const QString file = temp.filePath(b.name);
            writeFile(file, b.bytes);
            for (int delay : {300, 1500}) {
                QVector<double> backs, rss, forkedRss, theirs;
                QString last;
                for (int i = 0; i < runs; ++i) {
                    for (int side = 0; side < 2; ++side) {
                        if ((side == 0) == (i % 2 == 0)) {
                            const Run r = runProcess(self, {QStringLiteral("--back-child"), file, QString::number(delay)});
                            backs << field(r.out, QStringLiteral("back"));
                            rss << field(r.out, QStringLiteral("rss")) / 1024.0;
                            forkedRss << field(r.out, QStringLiteral("rusage")) / 1024.0;
                            last = r.out.trimmed();
                        } else {
                            const Run t = runProcess(mutool(), mutoolPage(file, QStringLiteral("1"), !file.endsWith(
                                                                              QLatin1String(".pdf")), scratch));
                            theirs << t.wallMs;
                        }
                    }
                }
                std::printf("%-24s at %4d ms: Back answered in median %.1f ms (max %.1f); peak resident set median "
                            "%.1f MB (max %.1f; getrusage's, with the forked benchmark's pages: %.1f); mutool draw p.1 whole process "
                            "median %.1f ms (-1: failed)   (last: %s)\n",
                            qPrintable(b.name), delay, median(backs), maximum(backs), median(rss), maximum(rss),
                            median(forkedRss), median(theirs), qPrintable(last));
                std::fflush(stdout);
            }
        }
        return 0;
    }
    // A stored place at the end of a 1,700-page EPUB.
    if (args.size() >= 2 && args.at(1) == QLatin1String("--stored-place")) {
        const int chapters = 85;
        const QString book = temp.filePath(QStringLiteral("long.epub"));
        writeFile(book, KitFixtures::epub2(KitFixtures::chapters(chapters, 6000)));
        std::printf("== A stored place at the end of a long EPUB, cold, alternating runs\n");
        storedPlace(self, book, QStringLiteral("chapter=%1;char=30000").arg(chapters - 1), chapters - 1,
                    qMax(1, args.value(2, QStringLiteral("7")).toInt()));
        return 0;
    }

    QStringList pdfs = args.mid(1);
    if (pdfs.isEmpty())
        pdfs = realPdfs(temp);
    std::printf("== PDF opened to its first page drawn, cold (fresh process), median of 10 alternating runs\n");
    for (const QString &pdf : pdfs)
        coldOpens(self, pdf, false, scratch);

    // Generated books: a large EPUB, one whose chapter inflates to 64 MiB,
    // and a 2.5 MB FB2.
    const QString bigEpub = temp.filePath(QStringLiteral("large.epub"));
    writeFile(bigEpub, KitFixtures::epub2(KitFixtures::chapters(50, 6000)));
    const QString hugeEpub = temp.filePath(QStringLiteral("chapter64mib.epub"));
    writeFile(hugeEpub, KitFixtures::epubWithHugeChapter(64 * 1024 * 1024));
    const QString fb2 = temp.filePath(QStringLiteral("large.fb2"));
    writeFile(fb2, Fb2Fixtures::write(Fb2Fixtures::longBook(160, 110)));
    std::printf("generated: %s %lld bytes, %s %lld bytes, %s %lld bytes\n", qPrintable(QFileInfo(bigEpub).fileName()),
                QFileInfo(bigEpub).size(), qPrintable(QFileInfo(hugeEpub).fileName()), QFileInfo(hugeEpub).size(),
                qPrintable(QFileInfo(fb2).fileName()), QFileInfo(fb2).size());

    std::printf("== Page turns (fresh process, 30 turns)\n");
    if (!pdfs.isEmpty())
        turns(self, pdfs.first(), false, 30);
    turns(self, bigEpub, true, 30);

    std::printf("== EPUB whose chapter inflates to 64 MiB (fresh process; mutool not run: it lays the chapter out)\n");
    {
        const Run r = runProcess(self, {QStringLiteral("--open"), hugeEpub});
        std::printf("%-40s state %d after %.1f ms, peak resident set %.1f MB (whole process %.1f ms)\n",
                    "chapter64mib.epub", int(field(r.out, QStringLiteral("state"))), field(r.out, QStringLiteral("open")),
                    field(r.out, QStringLiteral("rss")) / 1024.0, r.wallMs);
    }

    std::printf("== Large reflowable books opened to the first page, cold, median of 5 alternating runs\n");
    coldOpens(self, bigEpub, true, scratch, 5);
    coldOpens(self, fb2, true, scratch, 5);
    return 0;
}
