#include "dictziplib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Every use of a slot takes the next stamp; shared by all handles.
long s_stamp = 0;

unsigned readLe16(const unsigned char *p)
{
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}

bool preadAll(int fd, void *buffer, size_t size, off_t offset)
{
    char *out = static_cast<char *>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

// Analyses the gzip header from the file's first n bytes; false when it does
// not fit them or the file.
bool parseHeader(DzHandle *h, const unsigned char *b, size_t n)
{
    std::free(h->chunkSizes);
    std::free(h->chunkOffsets);
    h->chunkSizes = nullptr;
    h->chunkOffsets = nullptr;
    h->chunkCount = 0;
    h->kind = DZ_GZIP;
    if (n < 10)
        return false;
    const unsigned flags = b[3];
    size_t pos = 10; // first byte after the fixed header
    h->headerLength = 9;
    if (flags & 4) {
        if (pos + 2 > n)
            return false;
        const unsigned xlen = readLe16(b + pos);
        const size_t extra = pos + 2;
        if (extra + xlen > n)
            return false;
        h->headerLength += int(xlen) + 2;
        // The random-access subfield: 'R' 'A', length, version, chunk
        // length, chunk count, then the sizes, all inside the extra field.
        if (xlen >= 10 && b[extra] == 'R' && b[extra + 1] == 'A') {
            const unsigned chunkLength = readLe16(b + extra + 6);
            const unsigned count = readLe16(b + extra + 8);
            if (count >= 1) {
                if (chunkLength < 1 || chunkLength > DZ_MAX_CHUNK_LENGTH)
                    return false;
                if (10 + 2 * size_t(count) > xlen)
                    return false;
                h->chunkLength = int(chunkLength);
                h->chunkCount = int(count);
                h->chunkSizes = static_cast<int *>(std::calloc(count, sizeof(int)));
                h->chunkOffsets = static_cast<size_t *>(std::calloc(count, sizeof(size_t)));
                if (!h->chunkSizes || !h->chunkOffsets)
                    return false;
                for (unsigned i = 0; i < count; ++i)
                    h->chunkSizes[i] = int(readLe16(b + extra + 10 + 2 * i));
                h->kind = DZ_DICTZIP;
            }
        }
        pos = extra + xlen;
    }
    for (unsigned flag : {8u, 16u}) { // stored name, then comment
        if (!(flags & flag))
            continue;
        const void *end = pos < n ? std::memchr(b + pos, 0, n - pos) : nullptr;
        if (!end)
            return false;
        const size_t len = size_t(static_cast<const unsigned char *>(end) - (b + pos));
        h->headerLength += int(len) + 1;
        pos += len + 1;
    }
    if (flags & 2) {
        h->headerLength += 2;
        pos += 2;
    }
    if (pos > n)
        return false;
    if (h->kind != DZ_DICTZIP)
        return true;
    size_t offset = size_t(h->headerLength) + 1;
    for (int i = 0; i < h->chunkCount; ++i) {
        if (h->chunkSizes[i] < 1 || h->chunkSizes[i] > DZ_MAX_COMPRESSED
            || offset + size_t(h->chunkSizes[i]) > h->byteCount)
            return false;
        h->chunkOffsets[i] = offset;
        offset += size_t(h->chunkSizes[i]);
    }
    return true;
}

// The slot holding chunk i, inflated when needed; none on any failure.
DzSlot *chunkSlot(DzHandle *h, int chunk)
{
    for (DzSlot &s : h->chunkSlots) {
        if (s.chunk == chunk) {
            s.stamp = s_stamp++;
            return &s;
        }
    }
    DzSlot *slot = &h->chunkSlots[0];
    for (DzSlot &s : h->chunkSlots) {
        if (s.stamp < slot->stamp)
            slot = &s;
    }
    if (!slot->buffer) {
        slot->buffer = static_cast<char *>(std::malloc(DZ_MAX_CHUNK_LENGTH));
        if (!slot->buffer)
            return nullptr;
    }
    // The slot is emptied first, so a failed inflation leaves nothing that
    // a later read could take for the chunk.
    slot->chunk = -1;
    slot->count = 0;
    slot->stamp = s_stamp++;

    // Chunks are flushed apart by the writer, so each one inflates on its
    // own; the stream is reset so that one chunk's end (or damage) does not
    // carry over into the next.
    if (inflateReset(&h->stream) != Z_OK)
        return nullptr;
    unsigned char input[DZ_MAX_COMPRESSED];
    const int size = h->chunkSizes[chunk];
    if (!preadAll(h->fd, input, size_t(size), off_t(h->chunkOffsets[chunk])))
        return nullptr;
    h->stream.next_in = input;
    h->stream.avail_in = uInt(size);
    h->stream.next_out = reinterpret_cast<Bytef *>(slot->buffer);
    h->stream.avail_out = DZ_MAX_CHUNK_LENGTH;
    const int rc = inflate(&h->stream, Z_PARTIAL_FLUSH);
    h->stream.next_in = nullptr;
    ++h->inflations;
    if (rc != Z_OK && rc != Z_STREAM_END)
        return nullptr;
    if (rc == Z_OK && h->stream.avail_in != 0)
        return nullptr; // more output than a chunk may hold
    const int count = DZ_MAX_CHUNK_LENGTH - int(h->stream.avail_out);
    if (count > h->chunkLength)
        return nullptr;
    // Every chunk but the last holds exactly one chunk length.
    if (chunk < h->chunkCount - 1 && count != h->chunkLength)
        return nullptr;
    slot->chunk = chunk;
    slot->count = count;
    return slot;
}

// Reads the header from the start of the file: first what a header without
// a long stored name or comment takes, then more while it does not fit.
bool readHeader(DzHandle *h)
{
    size_t want = std::min<size_t>(h->byteCount, 12 + 65535 + 1024);
    for (;;) {
        unsigned char *head = static_cast<unsigned char *>(std::malloc(want ? want : 1));
        if (!head)
            return false;
        const bool read = preadAll(h->fd, head, want, 0);
        bool ok = read;
        if (ok && want >= 2 && head[0] == 31 && head[1] == 139)
            ok = parseHeader(h, head, want);
        else if (ok)
            h->kind = DZ_PLAIN;
        std::free(head);
        if (ok || !read || want == h->byteCount)
            return ok;
        want = std::min(h->byteCount, want * 2);
    }
}

} // namespace

DzHandle *dict_data_attach(const char *path)
{
    if (!path)
        return nullptr;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return nullptr;
    }
    DzHandle *h = static_cast<DzHandle *>(std::calloc(1, sizeof(DzHandle)));
    if (!h) {
        ::close(fd);
        return nullptr;
    }
    h->fd = fd;
    h->byteCount = size_t(st.st_size);
    for (DzSlot &s : h->chunkSlots) {
        s.chunk = -1;
        s.stamp = -1;
    }
    if (!readHeader(h) || (h->kind != DZ_PLAIN && h->kind != DZ_DICTZIP)) {
        dict_data_release(h);
        return nullptr;
    }
    return h;
}

unsigned long dict_data_size_bound(const DzHandle *h)
{
    if (!h)
        return 0;
    if (h->kind == DZ_PLAIN)
        return h->byteCount;
    return (unsigned long)h->chunkCount * (unsigned long)h->chunkLength;
}

bool dict_data_read(DzHandle *h, char *dest, unsigned long start, unsigned long size)
{
    if (!h || (!dest && size))
        return false;
    if (size == 0)
        return true;
    if (start > dict_data_size_bound(h) || size > dict_data_size_bound(h) - start)
        return false;
    if (h->kind == DZ_PLAIN)
        return preadAll(h->fd, dest, size, off_t(start));
    if (h->kind != DZ_DICTZIP)
        return false;
    if (!h->streamReady) {
        std::memset(&h->stream, 0, sizeof(h->stream));
        if (inflateInit2(&h->stream, -15) != Z_OK)
            return false;
        h->streamReady = true;
    }
    const unsigned long len = (unsigned long)h->chunkLength;
    const int first = int(start / len);
    const int last = int((start + size - 1) / len);
    unsigned long from = start % len;
    char *out = dest;
    for (int i = first; i <= last; ++i) {
        DzSlot *slot = chunkSlot(h, i);
        if (!slot)
            return false;
        const unsigned long to = (i == last) ? start + size - (unsigned long)last * len : len;
        if (to > (unsigned long)slot->count)
            return false; // past the end of the data
        std::memcpy(out, slot->buffer + from, to - from);
        out += to - from;
        from = 0;
    }
    return true;
}

void dict_data_release(DzHandle *h)
{
    if (!h)
        return;
    if (h->fd >= 0)
        ::close(h->fd);
    std::free(h->chunkSizes);
    std::free(h->chunkOffsets);
    if (h->streamReady)
        inflateEnd(&h->stream);
    for (DzSlot &s : h->chunkSlots)
        std::free(s.buffer);
    std::free(h);
}
