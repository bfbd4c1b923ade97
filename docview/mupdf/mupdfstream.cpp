// The MuPDF layer's stream over the host's bytes (mk_source), and the
// opening of what MuPDF makes of a stream: a document or an archive.
#include "docview/mupdf/mupdflayer.h"

#include <cstdio>

using namespace mklayer;

namespace {

const size_t kChunk = 32768;

struct StreamState
{
    mk_source source;
    unsigned char buffer[kChunk];
};

int streamNext(fz_context *ctx, fz_stream *stm, size_t max)
{
    StreamState *s = static_cast<StreamState *>(stm->state);
    // The size asked for is only what the caller needs at once (a single
    // byte while parsing): a whole chunk spares the host a read per byte.
    (void)max;
    int64_t got = s->source.read ? s->source.read(s->source.opaque, stm->pos, s->buffer, kChunk) : -1;
    if (got < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error at offset %lld", (long long)stm->pos);
    stm->rp = s->buffer;
    stm->wp = s->buffer + got;
    stm->pos += got;
    if (got == 0)
        return EOF;
    return *stm->rp++;
}

void streamSeek(fz_context *ctx, fz_stream *stm, int64_t offset, int whence)
{
    StreamState *s = static_cast<StreamState *>(stm->state);
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = stm->pos + offset;
    else if (whence == SEEK_END)
        target = s->source.length + offset;
    if (target < 0)
        target = 0;
    if (target > s->source.length)
        target = s->source.length;
    // A place inside the chunk already read is served from it: the parser
    // seeks back and forth within a few bytes all the time.
    const int64_t start = stm->pos - (stm->wp - s->buffer);
    if (stm->wp > s->buffer && target >= start && target <= stm->pos) {
        stm->rp = s->buffer + (target - start);
        (void)ctx;
        return;
    }
    stm->pos = target;
    stm->rp = stm->wp = s->buffer;
    (void)ctx;
}

void streamDrop(fz_context *ctx, void *state)
{
    StreamState *s = static_cast<StreamState *>(state);
    if (s->source.drop)
        s->source.drop(s->source.opaque);
    fz_free(ctx, s);
}

// A MuPDF stream over the host's bytes. Inside fz_try only; *state holds
// the state while no stream owns it yet (the caller frees it and drops the
// source when the call throws before that).
fz_stream *newHostStream(fz_context *ctx, mk_source *source, StreamState **state)
{
    *state = static_cast<StreamState *>(fz_malloc(ctx, sizeof(StreamState)));
    (*state)->source = *source;
    fz_stream *stm = fz_new_stream(ctx, *state, streamNext, streamDrop);
    *state = nullptr;   // the stream owns it now
    stm->seek = streamSeek;
    return stm;
}

void dropUnusedState(fz_context *ctx, StreamState *state)
{
    if (!state)
        return;
    dropSource(&state->source);
    fz_free(ctx, state);
}

void *openDocumentStream(fz_context *ctx, fz_stream *stm, const char *magic)
{
    return fz_open_document_with_stream(ctx, magic, stm);
}

void dropDocument(fz_context *ctx, void *made)
{
    fz_drop_document(ctx, static_cast<fz_document *>(made));
}

void *openZipStream(fz_context *ctx, fz_stream *stm, const char *)
{
    return fz_open_zip_archive_with_stream(ctx, stm);
}

void dropArchive(fz_context *ctx, void *made)
{
    fz_drop_archive(ctx, static_cast<fz_archive *>(made));
}

} // namespace

namespace mklayer {

void dropSource(mk_source *source)
{
    if (source->drop)
        source->drop(source->opaque);
}

const StreamOpener openDocument = {&openDocumentStream, &dropDocument, "open", "no document"};
const StreamOpener openZip = {&openZipStream, &dropArchive, "open archive", "no archive"};

// Opens what the opener makes of a stream: over the host's bytes (source)
// or over data. Null on failure (the message in err; the source is
// dropped then).
void *openStream(fz_context *ctx, mk_source *source, fz_buffer *data, const char *magic, const StreamOpener *opener,
                 char *err, size_t errlen)
{
    fz_stream *stm = nullptr;
    void *made = nullptr;
    StreamState *state = nullptr;
    int failed = 0;
    fz_var(failed);
    fz_var(stm);
    fz_var(made);
    fz_var(state);
    fz_try(ctx) {
        stm = source ? newHostStream(ctx, source, &state) : fz_open_buffer(ctx, data);
        made = opener->open(ctx, stm, magic);
    }
    fz_always(ctx)
        fz_drop_stream(ctx, stm);
    fz_catch(ctx) {
        failure(ctx, opener->what, err, errlen);
        failed = 1;
    }
    dropUnusedState(ctx, state);   // the stream was never made
    if (failed || !made) {
        if (made)
            opener->drop(ctx, made);
        if (!failed)
            refuse(MK_E_DAMAGED, opener->what, opener->nothing, err, errlen);
        return nullptr;
    }
    return made;
}

// A copy of data in a MuPDF buffer; null when memory is short.
fz_buffer *copiedBuffer(fz_context *ctx, const unsigned char *data, size_t length)
{
    fz_buffer *buf = nullptr;
    fz_var(buf);
    fz_try(ctx)
        buf = fz_new_buffer_from_copied_data(ctx, data, length);
    fz_catch(ctx) {
        failure(ctx, "copy");
        buf = nullptr;
    }
    return buf;
}

} // namespace mklayer
