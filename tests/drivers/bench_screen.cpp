// The screen driver's own cost per panel update, from the composed region
// to the update request: the conversion into the panel's format (grey
// levels at depth 4), the comparison with the panel memory, the copy and
// the mode decision. Measured on the real driver over a simulated panel,
// for a full-screen change and for a small change, at 16 and 4 bits.
//
// Usage: bench_screen            (both depths, each in its own process)
//        bench_screen --depth N  (one depth)
// Not a test: it prints figures and does not judge them.
#include "drivertest.h"

#include "drivers/velascreen.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstring>

namespace {

int benchDepth = 16;

struct Figures
{
    QVector<qint64> takeNs;      // composed region -> shadow, dirty region
    QVector<qint64> processNs;   // comparison, copy, mode decision
    QVector<qint64> requestNs;   // update request and panel picture (simulated)
};

double median(QVector<qint64> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2) / 1e6;
}

double mean(const QVector<qint64> &v)
{
    if (v.isEmpty())
        return 0;
    qint64 sum = 0;
    for (qint64 x : v)
        sum += x;
    return double(sum) / v.size() / 1e6;
}

} // namespace

class BenchScreen : public QObject
{
    Q_OBJECT

private slots:
    void run();

private:
    Figures measure(const QRect &rect, int iterations, bool withRequest);
};

Figures BenchScreen::measure(const QRect &rect, int iterations, bool withRequest)
{
    VelaScreen *screen = screenInstance;
    QImage &image = screen->screenImage();
    // Two pictures that differ in every pixel of the rectangle: text-like
    // stripes of black, grey and white, and their inverse.
    QImage a(rect.size(), QImage::Format_RGB16);
    QImage b(rect.size(), QImage::Format_RGB16);
    for (int y = 0; y < rect.height(); ++y) {
        for (int x = 0; x < rect.width(); ++x) {
            const int level = ((x / 7 + y / 11) % 3) * 120;
            a.setPixelColor(x, y, QColor(level, level, level));
            b.setPixelColor(x, y, QColor(255 - level, 255 - level, 255 - level));
        }
    }
    Figures f;
    QElapsedTimer t;
    for (int i = 0; i < iterations; ++i) {
        const QImage &source = (i % 2) ? b : a;
        for (int y = 0; y < rect.height(); ++y)
            std::memcpy(image.scanLine(rect.top() + y) + rect.left() * 2, source.constScanLine(y),
                        size_t(rect.width()) * 2);
        t.start();
        screen->takeComposed(QRegion(rect));
        const qint64 taken = t.nsecsElapsed();
        const int mode = screen->processPanel(screen->shadowBuffer(), screen->mappedFramebuffer());
        const qint64 processed = t.nsecsElapsed();
        f.takeNs << taken;
        f.processNs << processed - taken;
        if (mode < 0)
            qWarning("bench: nothing changed");
        // The pass ends like every other: the panel memory already holds
        // the picture, so this sends nothing in automatic mode.
        screen->updatePanel();
        if (withRequest) {
            // The same change once more, this time with the request the
            // simulated panel logs and pictures.
            const QImage &again = (i % 2) ? a : b;
            for (int y = 0; y < rect.height(); ++y)
                std::memcpy(image.scanLine(rect.top() + y) + rect.left() * 2, again.constScanLine(y),
                            size_t(rect.width()) * 2);
            screen->takeComposed(QRegion(rect));
            t.start();
            screen->updatePanel();
            f.requestNs << t.nsecsElapsed();
            ++i;
        }
    }
    return f;
}

void BenchScreen::run()
{
    QVERIFY(screenInstance && activeScreen);
    ghostControl = 0;
    defaultUpdateMode = -2;
    const struct
    {
        const char *name;
        QRect rect;
        int iterations;
    } cases[] = {
        {"full screen (600 x 800)", QRect(0, 0, 600, 800), 200},
        {"small change (50 x 50)", QRect(275, 375, 50, 50), 4000},
    };
    for (const auto &c : cases) {
        const Figures f = measure(c.rect, c.iterations, false);
        const Figures r = measure(c.rect, 40, true);
        QVector<qint64> total;
        for (int i = 0; i < f.takeNs.size(); ++i)
            total << f.takeNs.at(i) + f.processNs.at(i);
        printf("depth %2d, %-24s driver per update: median %.3f ms, mean %.3f ms "
               "(conversion %.3f ms, comparison/copy/mode %.3f ms); "
               "simulated request and picture: median %.2f ms\n",
               benchDepth, c.name, median(total), mean(total), median(f.takeNs), median(f.processNs),
               median(r.requestNs));
        fflush(stdout);
    }
}

Q_IMPORT_PLUGIN(VelaIntegrationPlugin)

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const int at = args.indexOf("--depth");
    if (at < 0) {
        // Each depth needs its own platform: one process per depth.
        int status = 0;
        for (const char *depth : {"16", "4"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QString::fromLocal8Bit(argv[0]), {"--depth", depth, "-silent"});
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                status = 1;
        }
        return status;
    }
    benchDepth = args.value(at + 1).toInt() == 4 ? 4 : 16;
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (i != at && i != at + 1)
            rest.push_back(argv[i]);
    }
    BenchScreen bench;
    return DriverTest::run(&bench, int(rest.size()), rest.data(), DriverTestSetup(benchDepth));
}

#include "bench_screen.moc"
