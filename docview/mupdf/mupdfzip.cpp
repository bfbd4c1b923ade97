// The MuPDF layer's ZIP writer: archives (EPUB packages, CBZ books) written
// by MuPDF's ZIP writer into memory the caller owns.
#include "docview/mupdf/mupdfzip.h"
#include "docview/mupdf/mupdflayer.h"

#include <cstdlib>
#include <cstring>

using namespace mklayer;

namespace {

// Hands what a writer wrote over to the caller (mk_free): the contexts
// allocate with malloc, so the buffer's memory goes as it is, not copied.
// Inside fz_try only.
void handOver(fz_context *ctx, fz_buffer *buffer, unsigned char **out, size_t *outLength)
{
    unsigned char *bytes = nullptr;
    // Extracting takes the memory out of the buffer, so dropping the buffer later does not free
    // these bytes. An empty buffer may give null; the one-byte block then keeps *out usable and
    // freeable, with a length of 0.
    const size_t length = fz_buffer_extract(ctx, buffer, &bytes);
    *out = bytes ? bytes : static_cast<unsigned char *>(malloc(1));
    if (!*out)
        fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
    *outLength = length;
}

// The bytes a writer gives, grown with malloc outside MuPDF's allocator: a
// package may be larger than the largest block MuPDF itself is given.
struct GrowingBytes
{
    unsigned char *data = nullptr;
    // Never above capacity; growingWrite relies on this when it subtracts the two.
    size_t length = 0;
    size_t capacity = 0;
};

// Appends n bytes, doubling the block until they fit. With capacity 65536, length 60000 and n
// 80000, the room grows from 5536 to 71072 and then to 202144, so the new capacity is 262144.
void growingWrite(fz_context *ctx, void *state, const void *data, size_t n)
{
    GrowingBytes *b = static_cast<GrowingBytes *>(state);
    if (n > b->capacity - b->length) {
        size_t capacity = b->capacity ? b->capacity : 65536;
        while (capacity - b->length < n)
            capacity *= 2;
        // The result goes into its own pointer because a failed realloc leaves the old block
        // allocated. It stays in b->data, where writeZip frees it after the error.
        unsigned char *bigger = static_cast<unsigned char *>(realloc(b->data, capacity));
        if (!bigger)
            fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
        b->data = bigger;
        b->capacity = capacity;
    }
    memcpy(b->data + b->length, data, n);
    b->length += n;
}

// The ZIP writer asks for the position to record where each entry starts, so this must count every
// byte written so far.
int64_t growingTell(fz_context *, void *state)
{
    return int64_t(static_cast<GrowingBytes *>(state)->length);
}

// Builds the archive in a GrowingBytes block and gives that block to the caller only on success.
// The three input arrays run in parallel and must each hold count elements.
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
        // A buffer size of 0 makes the output pass each write straight to growingWrite, so nothing
        // waits to be flushed.
        output = fz_new_output(ctx, 0, &bytes, growingWrite, nullptr, nullptr);
        output->tell = growingTell;
        zip = fz_new_zip_writer_with_output(ctx, output);
        // Without this, fz_always would drop the output a second time after the writer.
        output = nullptr;   // the writer owns it now
        for (int i = 0; i < count; ++i) {
            // The buffer borrows the caller's bytes and does not copy them, so data[i] must stay
            // valid until the entry is written.
            entry = fz_new_buffer_from_shared_data(ctx, data[i], lengths[i]);
            fz_write_zip_entry(ctx, zip, names[i], entry, 0);
            fz_drop_buffer(ctx, entry);
            // Cleared so that an error in the next round does not make fz_always drop the same
            // buffer twice.
            entry = nullptr;
        }
        // Closing writes the archive's central directory; without it readers would find no
        // entries.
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

// Opens the PDF from a copy of the bytes and writes it out again, encrypted with the two
// passwords. The steps run from input to handOver, and fz_always undoes them in the reverse order
// whether or not one failed.
int mk_write_encrypted_pdf(const unsigned char *data, size_t length, const char *user, const char *owner,
                           unsigned char **out, size_t *outLength)
{
    enter();
    *out = nullptr;
    *outLength = 0;
    bool owned = false;
    fz_context *ctx = callContext(&owned);
    if (!ctx)
        return refuse(MK_E_NOT_STARTED, "write PDF", "kit not started");
    fz_buffer *input = nullptr;
    fz_buffer *output = nullptr;
    fz_stream *stm = nullptr;
    pdf_document *doc = nullptr;
    fz_output *writer = nullptr;
    int result = 0;
    fz_var(input);
    fz_var(output);
    fz_var(stm);
    fz_var(doc);
    fz_var(writer);
    fz_try(ctx) {
        input = fz_new_buffer_from_copied_data(ctx, data, length);
        stm = fz_open_buffer(ctx, input);
        doc = pdf_open_document_with_stream(ctx, stm);
        // Only a starting size; the buffer grows when the written file needs more.
        output = fz_new_buffer(ctx, length + 4096);
        writer = fz_new_output_with_buffer(ctx, output);
        pdf_write_options opts = pdf_default_write_options;
        opts.do_encrypt = PDF_ENCRYPT_RC4_128;
        // Sets every permission bit, so the file restricts nothing for a reader who opens it with
        // the user password.
        opts.permissions = ~0;
        // Copies at most the field's size less one byte. The last byte stays zero from the default
        // options, so the password is terminated even when it is cut.
        strncpy(opts.upwd_utf8, user, sizeof(opts.upwd_utf8) - 1);
        strncpy(opts.opwd_utf8, owner, sizeof(opts.opwd_utf8) - 1);
        pdf_write_document(ctx, doc, writer, &opts);
        // Closing flushes what the writer still holds into the buffer, so it must come before the
        // bytes are taken out.
        fz_close_output(ctx, writer);
        // Last in the block on purpose: no later step can throw once the caller owns the bytes.
        handOver(ctx, output, out, outLength);
    }
    fz_always(ctx) {
        fz_drop_output(ctx, writer);
        fz_drop_buffer(ctx, output);
        pdf_drop_document(ctx, doc);
        fz_drop_stream(ctx, stm);
        fz_drop_buffer(ctx, input);
    }
    fz_catch(ctx) {
        failure(ctx, "write PDF");
        result = -1;
    }
    dropCallContext(ctx, owned);
    return result;
}

QByteArray mk_zip_bytes(const QVector<QPair<QString, QByteArray>> &entries)
{
    QVector<QByteArray> names;
    QVector<const char *> namePointers;
    QVector<const unsigned char *> data;
    QVector<size_t> lengths;
    // The UTF-8 copies are kept in names because the pointers taken below refer to their memory;
    // pointers into temporaries would dangle before the archive is written.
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
