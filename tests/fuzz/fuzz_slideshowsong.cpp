// The slideshow's background song as the picture viewer reads it from the
// settings: the input's lines are the values of the switch, the song's file,
// its shown name, the interval and the repeat switch, written as the
// settings file holds them (so "@Variant(...)" and other stored forms come
// through the settings reader). "@ROOT@" in a line stands for the device
// root's folder, so a song file that exists can be named. The slideshow
// settings page is made and drawn, and a viewer starts its slideshow with
// that song and ends it.
#include "fuzzsupport.h"

#include "device/vela.h"
#include "device/velahelper.h"
#include "image/imagesettings.h"
#include "image/imageshow.h"
#include "image/imagestate.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSettings>

namespace {

QString settingsPath;
QString picture;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    settingsPath = QStringLiteral("/home/settings/") + QCoreApplication::applicationName() + QStringLiteral(".ini");
    FuzzSupport::writeFile(settingsPath, "[setting]\n");
    FuzzSupport::writeFile(QStringLiteral("/home/audio/song.mp3"), QByteArray());
    QDir().mkpath(FuzzSupport::host(QStringLiteral("/home/image")));
    picture = FuzzSupport::host(QStringLiteral("/home/image/p.png"));
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    image.save(picture, "PNG");
    // No waits: the mixer's pause, the retry while the music player stops
    // and the slide timer do nothing here.
    QImageShow::SlideshowEnvironment &env = QImageShow::slideshowEnvironment();
    env.pauseAfterMixer = [] {};
    env.clockMs = [] { return qint64(0); };
    env.retryLater = [](QObject *, std::function<void()>) {};
    env.startSlideTimer = [](QTimer *) {};
    env.waitLimitMs = 100;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size > 16 * 1024)
        return 0;
    const QByteArray root = QFile::encodeName(FuzzSupport::host(QStringLiteral("/")));
    QList<QByteArray> values = FuzzSupport::bytes(data, size).split('\n');
    static const char *const keys[] = {"bgmusic\\switcher", "bgmusic\\file", "bgmusic\\name", "t_interval",
                                       "repeat\\switcher"};
    QByteArray text = "[setting]\nvolume\\value=3\n\n[image]\n";
    for (int i = 0; i < 5 && i < values.size(); ++i)
        text += QByteArray(keys[i]) + '=' + values[i].replace("@ROOT@", root) + '\n';

    VelaHelper *h = VelaHelper::instance();
    delete h->settings;
    h->settings = nullptr;
    QFile::remove(FuzzSupport::host(settingsPath + QStringLiteral(".bak")));
    if (!FuzzSupport::writeFile(settingsPath, text) || !Vela::settings())
        return 0;
    ImageState::loadSettings();
    ImageState::slideshowFromList = false;

    {
        QImageSettings page(nullptr);
        page.resize(600, 800);
        page.grab();
    }
    (void)QImageShow::intervalText(QImageShow::getIntervalIndex());
    {
        QImageShow show(picture, -1, true, nullptr, nullptr);
        show.resize(600, 800);
        show.grab();
        show.handleSleepMode(true);
        QCoreApplication::processEvents();
    }
    return 0;
}
