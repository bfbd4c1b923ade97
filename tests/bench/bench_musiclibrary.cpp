// Benchmark: the music library's scan of 2,000 tagged songs in 40 folders
// against a bare walk that opens each song's tag with libid3tag and reads
// its title and artist, in the same run. Prints both times (best of five,
// alternating) and the ratio: first with the time zone set as the program
// sets it at its start (TZ from the settings, as on the device), then with
// no TZ, where every local time made costs a look at the system's zone file.
// The first round of each is printed too: the first with the time zone set
// is the cold figure, the first scan of a fresh process.
#include "music/qmusicmodel.h"
#include "device/vela.h"
#include "services/qsettingclock.h"
#include "mp3fixtures.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <id3tag.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace Mp3Fixtures;

static int bareWalk(const QString &root)
{
    int n = 0;
    QDirIterator it(root, {"*.mp3"}, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray path = QFile::encodeName(it.next());
        id3_file *f = id3_file_open(path.constData(), ID3_FILE_MODE_READONLY);
        if (!f)
            continue;
        id3_tag *tag = id3_file_tag(f);
        for (const char *id : {"TIT2", "TPE1"}) {
            if (id3_frame *fr = id3_tag_findframe(tag, id, 0)) {
                const id3_ucs4_t *s = id3_field_getstrings(id3_frame_field(fr, 1), 0);
                if (s)
                    std::free(id3_ucs4_utf8duplicate(s));
            }
        }
        id3_file_close(f);
        ++n;
    }
    return n;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestRoot root;
    const QString top = root.host("/bench");
    for (int i = 0; i < 2000; ++i) {
        const QList<Frame> frames{textFrame("TIT2", Utf8, {QStringLiteral("Song %1").arg(i)}),
                                  textFrame("TPE1", Latin1, {QStringLiteral("Band %1").arg(i % 37)}),
                                  textFrame("TALB", Utf8, {QStringLiteral("Album %1").arg(i % 40)})};
        write(QStringLiteral("%1/f%2/s%3.mp3").arg(top).arg(i % 40).arg(i), id3v2(i % 2 ? 3 : 4, frames), 2);
    }
    // The program's own log at the device's default level (nothing written),
    // as the library scans on the device.
    velaSetMessageLevel(0);
    velaInstallMessageHandler();
    bool ok = true;
    for (const bool programZone : {true, false}) {
        if (programZone) {
            QSettingClock::setTimeZone();
        } else {
            qunsetenv("TZ");
            ::tzset();
        }
        // Each side runs five times, alternating; the best time of each
        // counts, so neither pays alone for a cold file cache or a busy
        // machine.
        qint64 library = -1, bare = -1, firstLibrary = 0, firstBare = 0;
        int songs = 0, walked = 0;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer t;
            t.start();
            QMusicModel::getInstance()->unload();
            QMusicModel::loadDir(top);
            const qint64 l = t.elapsed();
            songs = QMusicModel::getInstance()->rowCount();
            t.restart();
            walked = bareWalk(top);
            const qint64 b = t.elapsed();
            if (round == 0) {
                firstLibrary = l;
                firstBare = b;
            }
            library = library < 0 ? l : qMin(library, l);
            bare = bare < 0 ? b : qMin(bare, b);
        }
        std::printf("%s\n", programZone ? qPrintable(QStringLiteral("time zone as the program sets it (TZ=%1):")
                                                         .arg(QString::fromLocal8Bit(qgetenv("TZ"))))
                                        : "no TZ:");
        std::printf("  library scan: %d songs in %lld ms\n", songs, static_cast<long long>(library));
        std::printf("  bare walk:    %d songs in %lld ms\n", walked, static_cast<long long>(bare));
        std::printf("  ratio:        %.2f\n", bare > 0 ? double(library) / double(bare) : 0.0);
        // The first round: with the time zone set, the first scan of this
        // fresh process.
        std::printf("  first round:  library %lld ms, bare %lld ms, ratio %.2f\n",
                    static_cast<long long>(firstLibrary), static_cast<long long>(firstBare),
                    firstBare > 0 ? double(firstLibrary) / double(firstBare) : 0.0);
        ok = ok && songs == 2000 && walked == 2000;
    }
    return ok ? 0 : 1;
}
