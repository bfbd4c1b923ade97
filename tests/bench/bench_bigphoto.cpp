// Camera photographs on the image screen, each figure from a fresh process
// (cold): a 36-megapixel JPEG opened in the viewer (time until it is drawn,
// and the process's peak resident set), against Qt's own reader decoding
// the same file at screen size; and one zoom step on a 24-megapixel JPEG.
// Rounds alternate between the viewer and the peer.
//
// Usage: bench_bigphoto [ROUNDS]
#include "image/imagemodel.h"
#include "image/imageshow.h"
#include "testroot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// The peak resident set of this process, in MiB.
double peakMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// A photograph-like picture: shaded areas with fine noise, so that it
// compresses as a camera's pictures do.
void makePhoto(const QString &path, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(24));
            line[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, ((x + y) * 128 / (w + h) + n) & 255);
        }
    }
    img.save(path, "JPEG", 90);
}

int child(const QString &mode, const QString &root, const QString &file)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELA_ROOT", root.toLocal8Bit());
    int argc = 1;
    char name[] = "bench_bigphoto";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QElapsedTimer t;
    if (mode == QLatin1String("peer")) {
        t.start();
        QImageReader r(file);
        const QSize own = r.size();
        r.setScaledSize(own.scaled(600, 800, Qt::KeepAspectRatio));
        const QImage img = r.read();
        std::printf("%lld %.1f %d\n", static_cast<long long>(t.elapsed()), peakMiB(), img.isNull() ? 0 : 1);
        return 0;
    }
    ImageModel::loadImages();
    ImageModel *m = ImageModel::getInstance();
    if (mode == QLatin1String("show")) {
        t.start();
        QImageShow show(file, -1, false, nullptr, m);
        show.resize(600, 800);
        const QPixmap drawn = show.grab();
        std::printf("%lld %.1f %d\n", static_cast<long long>(t.elapsed()), peakMiB(), show.currentValid());
        return 0;
    }
    // "zoom": the picture is shown, then one step in.
    QImageShow show(file, -1, false, nullptr, m);
    show.resize(600, 800);
    show.grab();
    t.start();
    QMetaObject::invokeMethod(&show, "zoomIn");
    show.grab();
    std::printf("%lld %.1f %d\n", static_cast<long long>(t.elapsed()), peakMiB(), show.zoomLevel());
    return 0;
}

QStringList run(const QStringList &args)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(300000);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 3;
    TestRoot root;
    QDir().mkpath(root.host("/home/image"));
    QDir().mkpath(root.host("/mnt/mmc"));
    root.writeFile("/home/settings/velaapp.ini", QByteArray());
    const QString p36 = root.host("/home/image/camera36.jpg");
    const QString p24 = root.host("/home/image/camera24.jpg");
    makePhoto(p36, 7360, 4912);
    makePhoto(p24, 6000, 4000);
    std::printf("36 MP JPEG %lld bytes, 24 MP JPEG %lld bytes\n", static_cast<long long>(QFileInfo(p36).size()),
                static_cast<long long>(QFileInfo(p24).size()));
    const QString r = root.host(QString());
    for (int i = 0; i < rounds; ++i) {
        const QStringList show = run({"--child", "show", r, p36});
        const QStringList peer = run({"--child", "peer", r, p36});
        const QStringList zoom = run({"--child", "zoom", r, p24});
        std::printf("round %d: 36 MP shown in %s ms, peak RSS %s MiB (shown %s) | Qt reader at screen size %s ms, "
                    "peak RSS %s MiB | zoom step on 24 MP %s ms (peak RSS %s MiB)\n",
                    i + 1, qPrintable(show.value(0)), qPrintable(show.value(1)), qPrintable(show.value(2)),
                    qPrintable(peer.value(0)), qPrintable(peer.value(1)), qPrintable(zoom.value(0)),
                    qPrintable(zoom.value(1)));
    }
    std::printf("goals: shown within 1000 ms with RSS under 150 MiB; a zoom step within 500 ms\n");
    return 0;
}
