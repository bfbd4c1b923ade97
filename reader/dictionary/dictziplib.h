#ifndef DICTZIPLIB_H
#define DICTZIPLIB_H

#include <zlib.h>

#include <cstddef>

// Random access to a dictionary's data file: plain, or dictzip (a gzip file
// written in chunks of fixed uncompressed length, with the chunks'
// compressed sizes in the header's "RA" extra field). The file stays open
// and only what a read covers is read from it: the chunks it needs are
// read and inflated, and the last five inflated chunks are kept.

enum DzKind {
    DZ_PLAIN = 1,
    DZ_GZIP = 2,    // gzip without the random-access table: never opened
    DZ_DICTZIP = 3
};

enum {
    DZ_SLOTS = 5,
    DZ_MAX_CHUNK_LENGTH = 58315,
    DZ_MAX_COMPRESSED = 65535
};

struct DzSlot {
    int chunk;       // -1 when empty
    char *buffer;    // DZ_MAX_CHUNK_LENGTH bytes, allocated at first use
    long stamp;      // -1 when never used
    int count;       // valid bytes in buffer
};

struct DzHandle {
    int kind;
    int fd;                    // the open file
    size_t byteCount;          // its length
    int headerLength;          // offset of the header's last byte
    int chunkLength;
    int chunkCount;
    int *chunkSizes;           // compressed size of each chunk
    size_t *chunkOffsets;      // offset of each chunk's compressed bytes
    z_stream stream;
    bool streamReady;
    DzSlot chunkSlots[DZ_SLOTS];
    unsigned long inflations;  // chunks inflated so far (for diagnostics)
};

// Opens path and reads its header. None for a missing path, a path that is
// not a regular file, a file that can't be read, a gzip file without a
// usable random-access table, or a dictzip header that does not fit the file.
DzHandle *dict_data_attach(const char *path);

// Copies size bytes of the uncompressed data from offset start to dest.
// True only when every byte of the range was delivered; on false dest holds
// nothing that was not read from the data.
bool dict_data_read(DzHandle *handle, char *dest, unsigned long start, unsigned long size);

// An upper bound of the uncompressed data's length.
unsigned long dict_data_size_bound(const DzHandle *handle);

// Frees the handle and all it owns; none is allowed.
void dict_data_release(DzHandle *handle);

#endif
