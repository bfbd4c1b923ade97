/*
 * Keeps one copy of the installed library's callbacks for later callers.
 */
#include "image/imagemusic.h"

namespace {
ImageMusicLibrary installed;
}

void installImageMusicLibrary(const ImageMusicLibrary &library)
{
    installed = library;
}

const ImageMusicLibrary &imageMusicLibrary()
{
    return installed;
}
