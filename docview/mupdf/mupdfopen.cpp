// The MuPDF layer's opening of documents (mk_open): from the host's bytes,
// a copy of bytes or a file, each in the context asked, behind the same
// bounds and guards.
#include "docview/mupdf/mupdflayer.h"
#include "docview/mupdf/mupdfguard.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace mklayer;

bool mk_is_markup_type(const char *magic)
{
    if (!magic)
        return false;
    return !strcmp(magic, "application/xhtml+xml") || !strcmp(magic, "image/svg+xml") || endsWithNoCase(magic, ".xhtml")
        || endsWithNoCase(magic, ".html") || endsWithNoCase(magic, ".htm") || endsWithNoCase(magic, ".svg");
}

bool mk_is_fb2_type(const char *magic)
{
    if (!magic)
        return false;
    return !strcmp(magic, "application/x-fictionbook") || !strcmp(magic, "application/x-fictionbook+xml")
        || !strcmp(magic, "text/xml") || endsWithNoCase(magic, ".fb2");
}

int64_t mk_document_bound(const char *magic)
{
    if (mk_is_markup_type(magic))
        return mk_max_markup_document;
    if (mk_is_fb2_type(magic))
        return mk_max_fb2_book;
    return -1;
}

namespace {

mk_doc *newDoc(fz_context *ctx, bool owned, fz_document *doc, fz_buffer *data)
{
    mk_doc *d = static_cast<mk_doc *>(calloc(1, sizeof(mk_doc)));
    if (!d)
        return nullptr;
    d->ctx = ctx;
    d->ownsContext = owned;
    d->doc = doc;
    d->data = data;
    return d;
}

// A document over data (which it keeps) in ctx; null on failure.
mk_doc *openBuffer(fz_context *ctx, bool owned, const char *magic, fz_buffer *data, char *err, size_t errlen)
{
    fz_document *doc = static_cast<fz_document *>(openStream(ctx, nullptr, data, magic, &openDocument, err, errlen));
    mk_doc *d = doc ? newDoc(ctx, owned, doc, data) : nullptr;
    if (!d) {
        if (doc) {
            fz_drop_document(ctx, doc);
            refuse(MK_E_MEMORY, "open", "out of memory", err, errlen);
        }
        fz_drop_buffer(ctx, data);
        if (owned)
            fz_drop_context(ctx);
    }
    return d;
}

bool overBound(const char *magic, int64_t length, char *err, size_t errlen)
{
    const int64_t bound = mk_document_bound(magic);
    if (bound < 0 || length <= bound)
        return false;
    char message[128];
    snprintf(message, sizeof(message), "%lld bytes, more than %lld", (long long)length, (long long)bound);
    refuse(MK_E_TOO_LARGE, "open", message, err, errlen);
    return true;
}

// Whether a document laid out whole from markup (an XHTML, SVG or FB2
// document) nests deeper than MuPDF's recursion can take; refused then.
bool tooDeep(const char *magic, const unsigned char *data, size_t length, char *err, size_t errlen)
{
    if (mk_document_bound(magic) < 0 || !data)
        return false;
    if (mkguard::markupDepth(reinterpret_cast<const char *>(data), length, mk_max_markup_depth)
        <= mk_max_markup_depth)
        return false;
    char message[128];
    snprintf(message, sizeof(message), "elements nested more than %d deep", mk_max_markup_depth);
    refuse(MK_E_TOO_DEEP, "open", message, err, errlen);
    return true;
}

bool isXpsType(const char *magic)
{
    return magic
        && (!strcmp(magic, "application/vnd.ms-xpsdocument") || !strcmp(magic, "application/oxps")
            || endsWithNoCase(magic, ".xps") || endsWithNoCase(magic, ".oxps"));
}

// Whether a page or resource of an XPS package has path data MuPDF would
// read without end (see mupdfguard.h). The archive is closed again; what it
// cannot read is left to MuPDF.
bool xpsLoops(mk_archive *a)
{
    if (!a)
        return false;
    bool loops = false;
    const int count = mk_archive_count(a);
    char name[4096];
    for (int i = 0; i < count && !loops; ++i) {
        if (!mk_archive_name(a, i, name, sizeof(name)) || !mk_is_markup_entry(name))
            continue;
        unsigned char *bytes = nullptr;
        const int64_t n = mk_archive_read(a, name, mk_max_markup_entry, true, &bytes);
        if (bytes && n > 0 && n <= mk_max_markup_entry)
            loops = mkguard::xpsPartLoops(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(n)));
        free(bytes);
    }
    mk_close_archive(a);
    return loops;
}

// The host's bytes read whole (a markup document, within its bound);
// null when they cannot be.
QByteArray readWhole(mk_source *source)
{
    if (source->length < 0 || source->length > mk_max_markup_document)
        return QByteArray();
    QByteArray all(int(source->length), '\0');
    int64_t done = 0;
    while (done < source->length) {
        const int64_t n = source->read(source->opaque, done, reinterpret_cast<unsigned char *>(all.data()) + done,
                                       size_t(source->length - done));
        if (n <= 0)
            return QByteArray();
        done += n;
    }
    return all;
}

// The user style sheet css (null: none) of a separate context; a clone
// shares the process-wide one's, so it is left alone there.
bool setUserCss(fz_context *ctx, const char *css, char *err, size_t errlen)
{
    int ok = 1;
    fz_try(ctx)
        fz_set_user_css(ctx, css);
    fz_catch(ctx) {
        failure(ctx, "style sheet", err, errlen);
        ok = 0;
    }
    return ok;
}

bool setStyleSheet(fz_context *ctx, bool separate, const char *css, char *err, size_t errlen)
{
    return !separate || setUserCss(ctx, css, err, errlen);
}

// A context for a document: the caller's (context, not owned) or a new one
// of the kind asked. Null after a refusal.
fz_context *openContext(mk_context *context, int kind, bool *owned, bool *separate, char *err, size_t errlen)
{
    *owned = false;
    *separate = context ? context->separate : kind == MK_CONTEXT_SEPARATE;
    if (context)
        return context->ctx;
    fz_context *ctx = documentContext(kind, owned);
    if (!ctx)
        refuse(g_ctx ? MK_E_MEMORY : MK_E_NOT_STARTED, "open", "no context", err, errlen);
    return ctx;
}

void dropOpenContext(fz_context *ctx, bool owned)
{
    if (owned)
        fz_drop_context(ctx);
}

// A document over a copy of data.
mk_doc *openData(const mk_open_options &o, const char *magic, const unsigned char *data, size_t length, char *err,
                 size_t errlen)
{
    if (overBound(magic, int64_t(length), err, errlen) || tooDeep(magic, data, length, err, errlen))
        return nullptr;
    QByteArray mended;
    if (mk_is_markup_type(magic) && mkguard::hasEmptyEndTagBeforeTag(reinterpret_cast<const char *>(data), length)) {
        mended = mkguard::mendEmptyEndTags(QByteArray(reinterpret_cast<const char *>(data), int(length)));
        data = reinterpret_cast<const unsigned char *>(mended.constData());
        length = size_t(mended.size());
    } else if (isXpsType(magic) && xpsLoops(mk_open_zip_memory(data, length, nullptr, 0))) {
        refuse(MK_E_DAMAGED, "open", "XPS path data that cannot be read", err, errlen);
        return nullptr;
    }
    bool owned = false, separate = false;
    fz_context *ctx = openContext(o.context, o.contextKind, &owned, &separate, err, errlen);
    if (!ctx)
        return nullptr;
    if (!setStyleSheet(ctx, separate, o.css, err, errlen)) {
        dropOpenContext(ctx, owned);
        return nullptr;
    }
    fz_buffer *buf = copiedBuffer(ctx, data, length);
    if (!buf) {
        refuse(MK_E_MEMORY, "open", "out of memory", err, errlen);
        dropOpenContext(ctx, owned);
        return nullptr;
    }
    return openBuffer(ctx, owned, magic, buf, err, errlen);
}

// A document over the host's bytes (dropped on failure), read in parts as
// it is parsed; a markup document is looked at whole first.
mk_doc *openSource(const mk_open_options &o, const char *magic, mk_source *source, char *err, size_t errlen)
{
    if (overBound(magic, source->length, err, errlen)) {
        dropSource(source);
        return nullptr;
    }
    if (mk_is_markup_type(magic)) {
        // Small by its bound: looked at whole, and opened mended from
        // memory when MuPDF would crash on it.
        const QByteArray all = readWhole(source);
        if (tooDeep(magic, reinterpret_cast<const unsigned char *>(all.constData()), size_t(all.size()), err,
                    errlen)) {
            dropSource(source);
            return nullptr;
        }
        if (mkguard::hasEmptyEndTagBeforeTag(all.constData(), size_t(all.size()))) {
            dropSource(source);
            const QByteArray mended = mkguard::mendEmptyEndTags(all);
            return openData(o, magic, reinterpret_cast<const unsigned char *>(mended.constData()),
                            size_t(mended.size()), err, errlen);
        }
    } else if (isXpsType(magic)) {
        // The package looked at over the same bytes; the source stays the
        // caller's (no drop).
        mk_source look = *source;
        look.drop = nullptr;
        if (xpsLoops(mk_open_zip(&look, nullptr, 0))) {
            refuse(MK_E_DAMAGED, "open", "XPS path data that cannot be read", err, errlen);
            dropSource(source);
            return nullptr;
        }
    }
    bool owned = false, separate = false;
    fz_context *ctx = openContext(o.context, o.contextKind, &owned, &separate, err, errlen);
    if (!ctx || !setStyleSheet(ctx, separate, o.css, err, errlen)) {
        if (ctx)
            dropOpenContext(ctx, owned);
        dropSource(source);
        return nullptr;
    }
    fz_document *doc = static_cast<fz_document *>(openStream(ctx, source, nullptr, magic, &openDocument, err, errlen));
    mk_doc *d = doc ? newDoc(ctx, owned, doc, nullptr) : nullptr;
    if (!d) {
        if (doc) {
            fz_drop_document(ctx, doc);
            refuse(MK_E_MEMORY, "open", "out of memory", err, errlen);
        }
        dropOpenContext(ctx, owned);
    }
    return d;
}

// A document over a file: read in parts as it is parsed, or whole when its
// kind is laid out whole (so the bound holds for what is parsed, whatever
// the file does meanwhile).
mk_doc *openFile(const mk_open_options &o, const char *kind, char *err, size_t errlen)
{
    const char *path = o.path;
    bool owned = false, separate = false;
    fz_context *ctx = openContext(o.context, o.contextKind, &owned, &separate, err, errlen);
    if (!ctx)
        return nullptr;
    if (!setStyleSheet(ctx, separate, o.css, err, errlen)) {
        dropOpenContext(ctx, owned);
        return nullptr;
    }
    const int64_t bound = mk_document_bound(kind);
    fz_buffer *buf = nullptr;
    fz_stream *stm = nullptr;
    fz_document *doc = nullptr;
    int ok = 1;
    fz_var(kind);
    fz_var(buf);
    fz_var(stm);
    fz_var(doc);
    fz_var(ok);
    fz_try(ctx) {
        if (bound < 0) {
            // Read in parts as it is parsed.
            stm = fz_open_file(ctx, path);
            doc = fz_open_document_with_stream(ctx, kind, stm);
        } else {
            // Read whole, so the bound holds for what is parsed, whatever
            // the file does meanwhile.
            FILE *file = fopen(path, "rb");
            if (!file)
                fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open %s", path);
            int64_t size = -1;
            if (fseek(file, 0, SEEK_END) == 0)
                size = ftell(file);
            fclose(file);
            if (size < 0)
                fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read %s", path);
            if (size > bound)
                fz_throw(ctx, FZ_ERROR_ABORT, "too large");
            buf = fz_read_file(ctx, path);
            if (int64_t(buf->len) > bound)
                fz_throw(ctx, FZ_ERROR_ABORT, "too large");
        }
    }
    fz_always(ctx)
        fz_drop_stream(ctx, stm);
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_ABORT)
            refuse(MK_E_TOO_LARGE, "open", path, err, errlen);
        else
            failure(ctx, "open", err, errlen);
        ok = 0;
    }
    if (ok && buf && tooDeep(kind, buf->data, buf->len, err, errlen)) {
        fz_drop_buffer(ctx, buf);
        dropOpenContext(ctx, owned);
        return nullptr;
    }
    if (ok && buf && mk_is_markup_type(kind)
        && mkguard::hasEmptyEndTagBeforeTag(reinterpret_cast<const char *>(buf->data), buf->len)) {
        // Opened mended from memory, as from any other bytes.
        const QByteArray mended = mkguard::mendEmptyEndTags(
            QByteArray(reinterpret_cast<const char *>(buf->data), int(buf->len)));
        fz_drop_buffer(ctx, buf);
        dropOpenContext(ctx, owned);
        mk_open_options copy = o;
        copy.path = nullptr;
        return openData(copy, kind, reinterpret_cast<const unsigned char *>(mended.constData()),
                        size_t(mended.size()), err, errlen);
    }
    if (ok && buf)
        return openBuffer(ctx, owned, kind, buf, err, errlen);
    mk_doc *d = ok && doc ? newDoc(ctx, owned, doc, nullptr) : nullptr;
    if (!d) {
        if (ok)
            refuse(doc ? MK_E_MEMORY : MK_E_DAMAGED, "open", doc ? "out of memory" : "no document", err, errlen);
        fz_drop_document(ctx, doc);
        fz_drop_buffer(ctx, buf);
        dropOpenContext(ctx, owned);
    }
    return d;
}

} // namespace

mk_doc *mk_open(const mk_open_options &o, char *err, size_t errlen)
{
    enter();
    const char *magic = o.magic ? o.magic : o.path;
    if (!o.source && !o.path && !o.data && o.length > 0) {
        refuse(MK_E_FAILED, "open", "no bytes", err, errlen);
        return nullptr;
    }
    // The process-wide context is used once the layer has started; the
    // others start it.
    if (!o.context && o.contextKind == MK_CONTEXT_PROCESS && !g_ctx) {
        refuse(MK_E_NOT_STARTED, "open", "kit not started", err, errlen);
        if (o.source)
            dropSource(o.source);
        return nullptr;
    }
    if (o.source)
        return openSource(o, magic, o.source, err, errlen);
    if (o.path)
        return openFile(o, magic, err, errlen);
    static const unsigned char nothing = 0;
    return openData(o, magic, o.data ? o.data : &nothing, o.length, err, errlen);
}

void mk_drop_cache(mk_doc *d)
{
    enter();
    if (!d)
        return;
    for (int i = 0; i < kPageCache; ++i) {
        if (d->cache[i].page)
            fz_drop_page(d->ctx, d->cache[i].page);
        d->cache[i].page = nullptr;
    }
}

void mk_close(mk_doc *d)
{
    enter();
    if (!d)
        return;
    mk_drop_cache(d);
    fz_drop_document(d->ctx, d->doc);
    fz_drop_buffer(d->ctx, d->data);
    if (d->ownsContext)
        fz_drop_context(d->ctx);
    free(d);
}
