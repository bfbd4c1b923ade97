// libFuzzer target: the song-tag reader over arbitrary file contents (an
// ID3v2 tag, an ID3v1 trailer, or neither). Built by hand with clang:
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
//     -I. $(pkg-config --cflags Qt5Core) tests/fuzz/fuzz_musictag.cpp \
//     music/qmusictag.cpp $(pkg-config --libs Qt5Core id3tag) -o fuzz_musictag
#include "music/qmusictag.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// The song lives in a temporary file that is unlinked as soon as it is
// made: the reader opens it through the process's own descriptor, and
// nothing stays behind in the temporary folder, however the run ends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int fd = -1;
    static QByteArray path;
    if (fd < 0) {
        const char *tmp = std::getenv("TMPDIR");
        QByteArray name = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/fuzz_musictag_XXXXXX";
        fd = mkstemp(name.data());
        if (fd < 0)
            std::abort();
        unlink(name.constData());
        path = "/proc/self/fd/" + QByteArray::number(fd);
    }
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    QMusicTagReader reader;
    const QMusicTag tag = reader.readTag(path, true);
    (void)tag.toText();
    (void)QMusicTagReader::tagSize(path);
    return 0;
}
