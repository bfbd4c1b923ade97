// The MuPDF layer's ZIP writer: archives (EPUB packages, CBZ books) written
// by MuPDF's ZIP writer into memory the caller owns.
#include "docview/mupdf/mupdfzip.h"
#include "docview/mupdf/mupdflayer.h"

#include <cstdlib>
#include <cstring>

using namespace mklayer;

namespace {

// The bytes a writer gives, grown with malloc outside MuPDF's allocator: a
// package may be larger than the largest block MuPDF itself is given.
struct GrowingBytes
{
    unsigned char *data = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};

void growingWrite(fz_context *ctx, void *state, const void *data, size_t n)
{
    GrowingBytes *b = static_cast<GrowingBytes *>(state);
    if (n > b->capacity - b->length) {
        size_t capacity = b->capacity ? b->capacity : 65536;
        while (capacity - b->length < n)
            capacity *= 2;
        unsigned char *bigger = static_cast<unsigned char *>(realloc(b->data, capacity));
        if (!bigger)
            fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
        b->data = bigger;
        b->capacity = capacity;
    }
    memcpy(b->data + b->length, data, n);
    b->length += n;
}

int64_t growingTell(fz_context *, void *state)
{
    return int64_t(static_cast<GrowingBytes *>(state)->length);
}

int writeZip(int count, const char *const *names, const unsigned char *const *data, const size_t *lengths,
             unsigned char **out, size_t *outLength)
{
    *out = nullptr;
    *outLength = 0;
    bool owned = false;
    fz_context *ctx = callContext(&owned);
    if (!ctx)
        return refuse(MK_E_NOT_STARTED, "write archive", "kit not started");
    GrowingBytes bytes;
    fz_output *output = nullptr;
    fz_zip_writer *zip = nullptr;
    fz_buffer *entry = nullptr;
    int r = 0;
    fz_var(bytes);
    fz_var(r);
    fz_var(output);
    fz_var(zip);
    fz_var(entry);
    fz_try(ctx) {
        output = fz_new_output(ctx, 0, &bytes, growingWrite, nullptr, nullptr);
        output->tell = growingTell;
        zip = fz_new_zip_writer_with_output(ctx, output);
        output = nullptr;   // the writer owns it now
        for (int i = 0; i < count; ++i) {
            entry = fz_new_buffer_from_shared_data(ctx, data[i], lengths[i]);
            fz_write_zip_entry(ctx, zip, names[i], entry, 0);
            fz_drop_buffer(ctx, entry);
            entry = nullptr;
        }
        fz_close_zip_writer(ctx, zip);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, entry);
        fz_drop_zip_writer(ctx, zip);
        fz_drop_output(ctx, output);
    }
    fz_catch(ctx) {
        failure(ctx, "write archive");
        r = -1;
    }
    if (r == 0 && !bytes.data)
        bytes.data = static_cast<unsigned char *>(malloc(1));
    if (r == 0 && bytes.data) {
        *out = bytes.data;
        *outLength = bytes.length;
    } else {
        free(bytes.data);
        r = -1;
    }
    dropCallContext(ctx, owned);
    return r;
}

} // namespace

int mk_write_zip_stored(int count, const char *const *names, const unsigned char *const *data, const size_t *lengths,
                 unsigned char **out, size_t *outLength)
{
    enter();
    return writeZip(count, names, data, lengths, out, outLength);
}

QByteArray mk_zip_bytes(const QVector<QPair<QString, QByteArray>> &entries)
{
    QVector<QByteArray> names;
    QVector<const char *> namePointers;
    QVector<const unsigned char *> data;
    QVector<size_t> lengths;
    for (const auto &e : entries)
        names.append(e.first.toUtf8());
    for (int i = 0; i < entries.size(); ++i) {
        namePointers.append(names.at(i).constData());
        data.append(reinterpret_cast<const unsigned char *>(entries.at(i).second.constData()));
        lengths.append(size_t(entries.at(i).second.size()));
    }
    unsigned char *out = nullptr;
    size_t length = 0;
    QByteArray zip;
    if (mk_write_zip_stored(entries.size(), namePointers.constData(), data.constData(), lengths.constData(), &out, &length) == 0
        && out)
        zip = QByteArray(reinterpret_cast<const char *>(out), int(length));
    mk_free(out);
    return zip;
}
