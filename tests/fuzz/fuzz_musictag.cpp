// libFuzzer target: the song-tag reader over arbitrary file contents (an
// ID3v2 tag, an ID3v1 trailer, or neither). Built by hand with clang:
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC \
//     -I. $(pkg-config --cflags Qt5Core) tests/fuzz/fuzz_musictag.cpp \
//     music/qmusictag.cpp $(pkg-config --libs Qt5Core id3tag) -o fuzz_musictag
#include "music/qmusictag.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static char path[] = "/tmp/fuzz_musictag_XXXXXX";
    static int fd = -1;
    if (fd < 0) {
        fd = mkstemp(path);
        if (fd < 0)
            std::abort();
    }
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    QMusicTagReader reader;
    const QMusicTag tag = reader.readTag(QByteArray(path), true);
    (void)tag.toText();
    (void)QMusicTagReader::tagSize(QByteArray(path));
    return 0;
}
