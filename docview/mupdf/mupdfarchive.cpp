// The MuPDF layer's reading of ZIP archives (EPUB packages and the like):
// entries listed and read within bounds, packages checked before MuPDF
// lays them out.
#include "docview/mupdf/mupdflayer.h"
#include "docview/mupdf/mupdfguard.h"

#include <cstdlib>
#include <cstring>

using namespace mklayer;

namespace {

// Opens ZIP archives from a source or from memory through MuPDF, and lists, reads and checks their
// entries. Each archive keeps the context it was opened with, and the later calls on it use that
// context until mk_close_archive releases everything. Entry sizes are found by unpacking and
// counting, not by asking the archive. mk_archive_read reports an entry over its limit as limit +
// 1 and a failure as -1, and mk_archive_check_sizes and mk_unzip_first build their results on
// that.
mk_archive *openArchive(mk_source *source, const unsigned char *bytes, size_t length, char *err, size_t errlen)
{
    bool owned = false;
    fz_context *ctx = callContext(&owned);
    if (!ctx) {
        refuse(g_ctx ? MK_E_MEMORY : MK_E_NOT_STARTED, "open archive", "kit not started", err, errlen);
        if (source)
            dropSource(source);
        return nullptr;
    }
    fz_buffer *data = source ? nullptr : copiedBuffer(ctx, bytes, length);
    fz_archive *archive = nullptr;
    if (source || data)
        archive = static_cast<fz_archive *>(openStream(ctx, source, data, nullptr, &openZip, err, errlen));
    else
        refuse(MK_E_MEMORY, "open archive", "out of memory", err, errlen);
    mk_archive *a = archive ? static_cast<mk_archive *>(calloc(1, sizeof(mk_archive))) : nullptr;
    if (!a) {
        if (archive) {
            fz_drop_archive(ctx, archive);
            refuse(MK_E_MEMORY, "open archive", "out of memory", err, errlen);
        }
        fz_drop_buffer(ctx, data);
        dropCallContext(ctx, owned);
        return nullptr;
    }
    a->ctx = ctx;
    a->ownsContext = owned;
    a->archive = archive;
    a->data = data;
    return a;
}

} // namespace

mk_archive *mk_open_zip(mk_source *source, char *err, size_t errlen)
{
    enter();
    return openArchive(source, nullptr, 0, err, errlen);
}

mk_archive *mk_open_zip_memory(const unsigned char *data, size_t length, char *err, size_t errlen)
{
    enter();
    return openArchive(nullptr, data, length, err, errlen);
}

void mk_close_archive(mk_archive *a)
{
    enter();
    if (!a)
        return;
    // The context goes last, because dropping the archive and the buffer needs it.
    fz_drop_archive(a->ctx, a->archive);
    fz_drop_buffer(a->ctx, a->data);
    dropCallContext(a->ctx, a->ownsContext);
    free(a);
}

int mk_archive_count(mk_archive *a)
{
    enter();
    int r = 0;
    // fz_try rests on setjmp; fz_var keeps the variable's value dependable after a jump to
    // fz_catch.
    fz_var(r);
    fz_try(a->ctx)
        r = fz_count_archive_entries(a->ctx, a->archive);
    fz_catch(a->ctx) {
        failure(a->ctx, "archive entries");
        // A failed listing looks like an empty archive to callers that loop over the count.
        r = 0;
    }
    return r;
}

bool mk_archive_name(mk_archive *a, int i, char *buffer, size_t size)
{
    enter();
    const char *name = nullptr;
    fz_var(name);
    fz_try(a->ctx)
        name = fz_list_archive_entry(a->ctx, a->archive, i);
    fz_catch(a->ctx) {
        failure(a->ctx, "archive entry name");
        name = nullptr;
    }
    if (!name)
        return false;
    // A name that does not fit is cut to size - 1 bytes and still reported as true.
    copyText(buffer, size, name);
    return true;
}

// Returns the unpacked length, and hands over a malloc'd block in *data only when keep is set and
// the read succeeds within the limit. Without keep the entry is still unpacked, just to be
// counted.
int64_t mk_archive_read(mk_archive *a, const char *name, int64_t limit, bool keep, unsigned char **data)
{
    enter();
    if (data)
        *data = nullptr;
    fz_context *ctx = a->ctx;
    fz_stream *stm = nullptr;
    unsigned char *out = nullptr;
    int64_t total = 0;
    int64_t capacity = 0;
    fz_var(stm);
    fz_var(out);
    fz_var(total);
    fz_var(capacity);
    fz_try(ctx) {
        if (!fz_has_archive_entry(ctx, a->archive, name))
            fz_throw(ctx, FZ_ERROR_GENERIC, "no entry %s", name);
        stm = fz_open_archive_entry(ctx, a->archive, name);
        if (!stm)
            fz_throw(ctx, FZ_ERROR_GENERIC, "no entry %s", name);
        unsigned char chunk[16384];
        // Stops at the first chunk that passes the limit, so a huge entry costs at most one chunk
        // too many: with a limit of 100000, six full chunks make 98304 and the seventh ends the
        // loop.
        while (total <= limit) {
            const size_t n = fz_read(ctx, stm, chunk, sizeof(chunk));
            if (n == 0)
                break;
            // The chunk that would pass the limit is counted but not stored.
            if (keep && total + int64_t(n) <= limit) {
                if (total + int64_t(n) > capacity) {
                    int64_t grown = capacity ? capacity * 2 : 65536;
                    while (grown < total + int64_t(n))
                        grown *= 2;
                    // Cutting to the limit still leaves room, as total + n is within it here. A
                    // limit of 100000 gives blocks of 65536, then 100000.
                    if (grown > limit)
                        grown = limit;
                    // The result is held apart from out, so that after a failed realloc fz_catch
                    // can still free the old block.
                    unsigned char *bigger = static_cast<unsigned char *>(realloc(out, size_t(grown) + 1));
                    if (!bigger)
                        fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
                    out = bigger;
                    capacity = grown;
                }
                memcpy(out + total, chunk, n);
            }
            total += int64_t(n);
        }
    }
    fz_always(ctx)
        fz_drop_stream(ctx, stm);
    fz_catch(ctx) {
        failure(ctx, "archive entry");
        free(out);
        return -1;
    }
    if (total > limit) {
        free(out);
        return limit + 1;
    }
    if (keep && data) {
        // An empty entry gets a one-byte block, so that a length of 0 comes with a pointer the
        // caller can free like any other.
        if (!out)
            out = static_cast<unsigned char *>(malloc(1));
        *data = out;
    } else {
        free(out);
    }
    return total;
}

// Decides by exclusion: a name with an unknown extension, or none, counts as markup.
bool mk_is_markup_entry(const char *name)
{
    static const char *const binary[] = {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".tif", ".tiff",
                                         ".ttf", ".otf", ".woff", ".woff2", ".mp3", ".mp4", ".m4a", ".ogg",
                                         ".jxr", ".jp2", ".pdf", ".zip"};
    for (const char *ext : binary) {
        if (endsWithNoCase(name, ext))
            return false;
    }
    return true;
}

int mk_archive_check_sizes(mk_archive *a, char *what, size_t size, bool *emptyEndTag)
{
    enter();
    copyText(what, size, "");
    if (emptyEndTag)
        *emptyEndTag = false;
    int64_t total = 0;
    const int count = mk_archive_count(a);
    char name[4096];
    for (int i = 0; i < count; ++i) {
        // Directory entries are passed over. The test for an empty name must come before the look
        // at the last character, which would otherwise index before the array.
        if (!mk_archive_name(a, i, name, sizeof(name)) || !name[0] || name[strlen(name) - 1] == '/')
            continue;
        const bool markup = mk_is_markup_entry(name);
        const int64_t limit = markup ? mk_max_markup_entry : mk_max_entry;
        // Markup is kept a moment to be looked at; one entry at a time.
        unsigned char *bytes = nullptr;
        const int64_t length = mk_archive_read(a, name, limit, markup, markup ? &bytes : nullptr);
        bool deep = false;
        if (bytes && length > 0 && length <= limit) {
            const char *text = reinterpret_cast<const char *>(bytes);
            // Once one entry has set the flag, the search is skipped for the rest.
            if (emptyEndTag && !*emptyEndTag)
                *emptyEndTag = mkguard::hasEmptyEndTagBeforeTag(text, size_t(length));
            deep = mkguard::markupDepth(text, size_t(length), mk_max_markup_depth) > mk_max_markup_depth;
        }
        // Freed before the verdicts, so the early returns below leave nothing behind.
        free(bytes);
        // A failed read returns -1 and must not lower the package's total.
        total += length > 0 ? length : 0;
        if (length > limit || total > mk_max_package) {
            copyText(what, size, name);
            return refuse(MK_E_TOO_LARGE, "archive", name);
        }
        if (deep) {
            copyText(what, size, name);
            return refuse(MK_E_TOO_DEEP, "archive", name);
        }
    }
    return MK_OK;
}

int mk_unzip_first(const unsigned char *zip, size_t zipLength, const char *suffix, int64_t limit,
                   unsigned char **data, size_t *length)
{
    enter();
    *data = nullptr;
    *length = 0;
    mk_archive *a = mk_open_zip_memory(zip, zipLength, nullptr, 0);
    if (!a)
        return MK_E_DAMAGED;
    // Serves only as a marker inside this function; if it survives the loop, it is turned into
    // MK_E_DAMAGED.
    int result = 1;   // no such entry yet
    const int count = mk_archive_count(a);
    char name[4096];
    for (int i = 0; i < count; ++i) {
        // The name must be longer than the suffix: for ".opf", "a.opf" matches but a bare ".opf"
        // does not.
        if (!mk_archive_name(a, i, name, sizeof(name)) || !endsWithNoCase(name, suffix)
            || strlen(name) <= strlen(suffix))
            continue;
        unsigned char *bytes = nullptr;
        const int64_t n = mk_archive_read(a, name, limit, true, &bytes);
        if (n > limit) {
            result = refuse(MK_E_TOO_LARGE, "archive", name);
        } else if (n < 0) {
            result = MK_E_DAMAGED;
        } else {
            *data = bytes;
            *length = size_t(n);
            result = MK_OK;
        }
        // The first matching entry decides, even when reading it failed; later matches are not
        // tried.
        break;
    }
    if (result == 1)
        result = refuse(MK_E_DAMAGED, "archive", "no entry of the kind asked");
    // The bytes handed out are a separate block, so they outlive the archive.
    mk_close_archive(a);
    return result;
}
