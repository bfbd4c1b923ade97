#ifndef MUPDFLAYER_H
#define MUPDFLAYER_H

// What the files of the MuPDF layer share among themselves; included by
// them only (it brings MuPDF's headers). No function of the layer holds a
// C++ object with a destructor across fz_try, and the callbacks that call
// back into the host (its streams, the font hooks) never let an exception
// out.

#include "docview/mupdf/mupdfcore.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <mupdf/ucdn.h>
}

#include <cstddef>
#include <cstdint>

namespace mklayer {

// ---- Contexts, results and messages (mupdfcontext.cpp)

// The process-wide context; null until mk_init.
extern fz_context *g_ctx;

// Starts a call of the layer: a refusal of the bounded allocator that an
// earlier call left behind (MuPDF caught it itself) is forgotten, so that
// this call's own out-of-memory is not told as "too large". Every public
// function that calls MuPDF begins with it.
void enter();
// The bytes MuPDF holds in the whole process (every context's allocations:
// the store, documents, fonts, caches).
int64_t liveBytes();
// mk_layout_memory, or what mk_set_layout_memory set.
int64_t layoutMemory();

void copyText(char *to, size_t size, const char *from);
bool endsWithNoCase(const char *text, const char *suffix);
// Warnings and errors of a context other than the process-wide one: logged.
void logMessage(void *, const char *message);

// The one place where a MuPDF error becomes ours: inside fz_catch, the
// code of the caught error, its message in err, a log line, and the
// calling thread's last error. what names the step that failed.
int failure(fz_context *ctx, const char *what, char *err = nullptr, size_t errlen = 0);
// A failure of our own (not a MuPDF error): the same record.
int refuse(int code, const char *what, const char *message, char *err = nullptr, size_t errlen = 0);

// Whether the caller runs on the thread that may use the process-wide
// context: the application's thread, or without an application the thread
// that started the layer.
bool onHomeThread();
// A context for a call made without a document: the process-wide one on
// its thread, else a clone that the caller drops (*owned). Null when the
// layer has not started.
fz_context *callContext(bool *owned);
void dropCallContext(fz_context *ctx, bool owned);
// A context of the kind asked for a new document; null when MuPDF cannot
// give one (*owned: the document drops it). The process-wide context off
// its thread is a clone.
fz_context *documentContext(int kind, bool *owned);

// ---- Streams over the host's bytes (mupdfstream.cpp)

void dropSource(mk_source *source);

// What MuPDF makes of a stream: a document or an archive. Inside fz_try
// only. drop releases what open made.
struct StreamOpener
{
    void *(*open)(fz_context *ctx, fz_stream *stm, const char *magic);
    void (*drop)(fz_context *ctx, void *made);
    const char *what;      // the step, for the log
    const char *nothing;   // the message when open makes nothing
};
extern const StreamOpener openDocument;
extern const StreamOpener openZip;

// Opens what the opener makes of a stream: over the host's bytes (source)
// or over data. Null on failure (the message in err; the source is
// dropped then).
void *openStream(fz_context *ctx, mk_source *source, fz_buffer *data, const char *magic, const StreamOpener *opener,
                 char *err, size_t errlen);
// A copy of data in a MuPDF buffer; null when memory is short.
fz_buffer *copiedBuffer(fz_context *ctx, const unsigned char *data, size_t length);

// ---- The device font (mupdffont.cpp)

// Installs the device font's hooks in the process-wide context.
void installDeviceFontHooks(fz_context *ctx);
// A device in front of target (which it does not own) that keeps pictures
// claiming too much from their decoders and, when fonts is set (GUI thread
// only), draws the device font's glyphs through the host. reflowable marks
// pages of a reflowable document.
fz_device *newFontDevice(fz_context *ctx, fz_device *target, int reflowable, int fonts);

// ---- Documents (mupdfopen.cpp, mupdfpage.cpp)

const int kPageCache = 6;

struct CachedPage
{
    int number;
    fz_page *page;
    unsigned long stamp;
};

// A page of the document from its small cache of loaded pages. Inside
// fz_try only.
fz_page *loadPage(mk_doc *d, int number);

// After a chapter is laid out (in ctx, on the thread that uses the document
// then): when MuPDF holds more than mk_layout_memory, the laid-out chapters
// nothing holds are let go from the store, here, so the next chapter is not
// laid out beside them (see mk_count_chapter_pages_in).
void releaseLaidOutChapters(fz_context *ctx, mk_doc *d);

} // namespace mklayer

struct mk_doc
{
    fz_context *ctx;
    bool ownsContext;
    fz_document *doc;
    fz_buffer *data;   // the bytes of a book opened from memory
    mklayer::CachedPage cache[mklayer::kPageCache];
    unsigned long stamp;
};

struct mk_context
{
    fz_context *ctx;
    bool owned;
    bool separate;
};

struct mk_archive
{
    fz_context *ctx;
    bool ownsContext;
    fz_archive *archive;
    fz_buffer *data;   // the bytes of an archive opened from memory
};

#endif
