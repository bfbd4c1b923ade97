// The slideshow's background song when the decoder cannot play it: the CPU
// the decoder takes over a minute, with Debian's madplay as the decoder
// (repeating the song, "-r", as the slideshow asks), against the same
// madplay repeating the same song by itself. The song is an empty file.
//
// Usage: bench_slideshowsong [SECONDS]
#include "image/imagemodel.h"
#include "image/imageshow.h"
#include "image/imagestate.h"
#include "device/vela.h"
#include "testroot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <sys/resource.h>

#include <cstdio>

namespace {

double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void runFor(int seconds)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 100);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 60;
    if (!QFileInfo(QStringLiteral("/usr/bin/madplay")).isExecutable()) {
        std::printf("Debian's madplay is not installed\n");
        return 1;
    }
    TestRoot root;
    QDir().mkpath(root.host("/home/image"));
    QDir().mkpath(root.host("/mnt/mmc"));
    root.writeFile("/home/settings/velaapp.ini", QByteArray());
    root.addNode("/dev/audio_cmd", {"7 0"});
    root.addProgram("/vexa/bin/amixer");
    root.addProgram("/usr/local/astrel/bin/madplay", "exec /usr/bin/madplay --output=null:/dev/null \"$@\"");
    const QString song = root.host("/home/audio/song.mp3");
    root.writeFile("/home/audio/song.mp3", QByteArray());
    for (int i = 0; i < 3; ++i) {
        QImage img(60, 40, QImage::Format_RGB32);
        img.fill(Qt::gray);
        img.save(root.host(QStringLiteral("/home/image/p%1.png").arg(i)), "PNG");
    }
    QSettings *s = Vela::settings();
    s->setValue("image/bgmusic/switcher", true);
    s->setValue("image/bgmusic/file", song);
    s->setValue("image/bgmusic/name", "song");
    ImageState::loadSettings();
    QImageShow::slideshowEnvironment().pauseAfterMixer = [] {};
    ImageModel::loadImages();
    ImageModel *m = ImageModel::getInstance();

    // The slideshow with the song, for the time given.
    double before = childCpuSeconds();
    double viewer = 0;
    {
        QImageShow show(m->getPath(0), 0, true, nullptr, m);
        show.resize(600, 800);
        runFor(seconds);
        const qint64 pid = show.decoderPid();
        if (pid > 0)
            std::printf("the decoder still runs after %d s\n", seconds);
    }
    viewer = childCpuSeconds() - before;

    // The peer: madplay repeating the song by itself for as long.
    before = childCpuSeconds();
    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/madplay"), {"-r", "--output=null:/dev/null", song});
    peer.waitForStarted();
    runFor(seconds);
    peer.kill();
    peer.waitForFinished();
    const double alone = childCpuSeconds() - before;

    std::printf("over %d s: slideshow's decoder %.2f s of CPU (%.1f %%) | madplay -r alone %.2f s (%.1f %%) | goal under 5 %%\n",
                seconds, viewer, 100.0 * viewer / seconds, alone, 100.0 * alone / seconds);
    return 0;
}
