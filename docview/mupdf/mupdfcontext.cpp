// The MuPDF layer's contexts (the process-wide one with its locks and
// bounded allocator, the clones and separate contexts of documents) and the
// record of the results and messages of its calls.
#include "docview/mupdf/mupdflayer.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>

#include <malloc.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mklayer {

fz_context *g_ctx = nullptr;

} // namespace mklayer

using namespace mklayer;

namespace {

bool g_failed = false;
std::mutex g_startLock;
std::mutex g_locks[FZ_LOCK_MAX];
std::mutex g_messageLock;
char g_messages[4096];
thread_local int t_lastError = MK_OK;
std::thread::id g_home;

void lockMuPdf(void *, int lock)
{
    g_locks[lock].lock();
}

void unlockMuPdf(void *, int lock)
{
    g_locks[lock].unlock();
}

const fz_locks_context kLocks = {nullptr, &lockMuPdf, &unlockMuPdf};

// MuPDF's memory: malloc, but no single block above mk_max_allocation. A
// damaged archive entry that claims gigabytes of inflated size gets an
// error instead of the memory (MuPDF allocates what the entry claims).
thread_local bool t_refusedAllocation = false;
// The bytes MuPDF holds through it, in all contexts (the blocks' usable
// sizes, as the C library tells them).
std::atomic<int64_t> g_liveBytes {0};
std::atomic<int64_t> g_layoutMemory {mk_layout_memory};

void *boundedMalloc(void *, size_t size)
{
    if (size > size_t(mk_max_allocation)) {
        t_refusedAllocation = true;
        return nullptr;
    }
    void *block = malloc(size);
    if (block)
        g_liveBytes += int64_t(malloc_usable_size(block));
    return block;
}

void *boundedRealloc(void *, void *old, size_t size)
{
    if (size > size_t(mk_max_allocation)) {
        t_refusedAllocation = true;
        return nullptr;
    }
    const int64_t before = old ? int64_t(malloc_usable_size(old)) : 0;
    void *block = realloc(old, size);
    if (block)
        g_liveBytes += int64_t(malloc_usable_size(block)) - before;
    else if (size == 0)
        g_liveBytes -= before;   // freed
    return block;
}

void boundedFree(void *, void *block)
{
    if (block)
        g_liveBytes -= int64_t(malloc_usable_size(block));
    free(block);
}

const fz_alloc_context kAlloc = {nullptr, &boundedMalloc, &boundedRealloc, &boundedFree};

// Warnings and errors of the process-wide context: kept for the kit's error
// list (mk_take_messages) and logged.
void keepMessage(void *, const char *message)
{
    {
        std::lock_guard<std::mutex> hold(g_messageLock);
        size_t used = strlen(g_messages);
        if (used > sizeof(g_messages) - 200) {
            g_messages[0] = 0;   // keep the newest only
            used = 0;
        }
        snprintf(g_messages + used, sizeof(g_messages) - used, "%s%s", used ? "\n" : "", message);
    }
    qDebug("[MuPDF] %s", message);
}

} // namespace

namespace mklayer {

void enter()
{
    t_refusedAllocation = false;
}

int64_t liveBytes()
{
    return g_liveBytes.load();
}

int64_t layoutMemory()
{
    return g_layoutMemory.load();
}

void copyText(char *to, size_t size, const char *from)
{
    if (!to || size == 0)
        return;
    snprintf(to, size, "%s", from ? from : "");
}

bool endsWithNoCase(const char *text, const char *suffix)
{
    const size_t n = text ? strlen(text) : 0, m = strlen(suffix);
    if (n < m)
        return false;
    for (size_t i = 0; i < m; ++i) {
        if (tolower((unsigned char)text[n - m + i]) != tolower((unsigned char)suffix[i]))
            return false;
    }
    return true;
}

// Those of any other context are only logged.
void logMessage(void *, const char *message)
{
    qDebug("[MuPDF] %s", message);
}

// The one place where a MuPDF error becomes ours: inside fz_catch, the
// code of the caught error, its message in err, a log line, and the
// calling thread's last error. what names the step that failed.
int failure(fz_context *ctx, const char *what, char *err, size_t errlen)
{
    int code = MK_E_FAILED;
    switch (fz_caught(ctx)) {
    case FZ_ERROR_MEMORY: code = t_refusedAllocation ? MK_E_TOO_LARGE : MK_E_MEMORY; break;
    case FZ_ERROR_SYNTAX:
    case FZ_ERROR_GENERIC:
    case FZ_ERROR_REPAIRED: code = MK_E_DAMAGED; break;
    default: break;
    }
    t_refusedAllocation = false;
    const char *message = fz_caught_message(ctx);
    copyText(err, errlen, message);
    t_lastError = code;
    qWarning("[MuPDF] %s failed (%s): %s", what, mk_result_name(code), message ? message : "");
    return code;
}

// A failure of our own (not a MuPDF error): the same record.
int refuse(int code, const char *what, const char *message, char *err, size_t errlen)
{
    copyText(err, errlen, message);
    t_lastError = code;
    qWarning("[MuPDF] %s refused (%s): %s", what, mk_result_name(code), message);
    return code;
}

// Whether the caller runs on the thread that may use the process-wide
// context: the application's thread, or without an application the thread
// that started the layer.
bool onHomeThread()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == g_home;
}

// A context for a call made without a document: the process-wide one on
// its thread, else a clone that the caller drops (*owned). Null when the
// layer has not started.
fz_context *callContext(bool *owned)
{
    *owned = false;
    if (!g_ctx)
        return nullptr;
    if (onHomeThread())
        return g_ctx;
    fz_context *clone = fz_clone_context(g_ctx);
    if (clone) {
        fz_set_error_callback(clone, logMessage, nullptr);
        fz_set_warning_callback(clone, logMessage, nullptr);
        *owned = true;
    }
    return clone;
}

void dropCallContext(fz_context *ctx, bool owned)
{
    if (owned)
        fz_drop_context(ctx);
}

// A context of the kind asked for a new document; null when MuPDF cannot
// give one (*owned: the document drops it). The process-wide context off
// its thread is a clone.
fz_context *documentContext(int kind, bool *owned)
{
    *owned = false;
    if (!mk_init())
        return nullptr;
    if (kind == MK_CONTEXT_SEPARATE) {
        // Its own store, fonts and style sheet: MuPDF's own fonts serve it.
        fz_context *ctx = fz_new_context(&kAlloc, nullptr, mk_store_size);
        if (!ctx)
            return nullptr;
        fz_set_error_callback(ctx, logMessage, nullptr);
        fz_set_warning_callback(ctx, logMessage, nullptr);
        int ok = 1;
        fz_try(ctx)
            fz_register_document_handlers(ctx);
        fz_catch(ctx)
            ok = 0;
        if (!ok) {
            fz_drop_context(ctx);
            return nullptr;
        }
        *owned = true;
        return ctx;
    }
    if (kind == MK_CONTEXT_PROCESS && onHomeThread())
        return g_ctx;
    fz_context *clone = fz_clone_context(g_ctx);
    if (!clone)
        return nullptr;
    fz_set_error_callback(clone, logMessage, nullptr);
    fz_set_warning_callback(clone, logMessage, nullptr);
    *owned = true;
    return clone;
}

} // namespace mklayer

// ---- Results, kinds and bounds

int mk_last_error()
{
    return t_lastError;
}

const char *mk_result_name(int result)
{
    switch (result) {
    case MK_OK: return "OK";
    case MK_E_TOO_LARGE: return "E_MUPDF_TOO_LARGE";
    case MK_E_DAMAGED: return "E_MUPDF_DAMAGED";
    case MK_E_MEMORY: return "E_MUPDF_MEMORY";
    case MK_E_NOT_STARTED: return "E_MUPDF_NOT_STARTED";
    case MK_E_TOO_DEEP: return "E_MUPDF_TOO_DEEP";
    default: return "E_MUPDF_FAILED";
    }
}

// ---- Contexts

bool mk_init()
{
    std::lock_guard<std::mutex> hold(g_startLock);
    if (g_ctx)
        return true;
    if (g_failed)
        return false;
    fz_context *ctx = fz_new_context(&kAlloc, &kLocks, mk_store_size);
    if (!ctx) {
        g_failed = true;
        return false;
    }
    fz_set_error_callback(ctx, keepMessage, nullptr);
    fz_set_warning_callback(ctx, keepMessage, nullptr);
    installDeviceFontHooks(ctx);
    int ok = 1;
    fz_try(ctx)
        fz_register_document_handlers(ctx);
    fz_catch(ctx)
        ok = 0;
    if (!ok) {
        fz_drop_context(ctx);
        g_failed = true;
        return false;
    }
    g_home = std::this_thread::get_id();
    g_ctx = ctx;
    return true;
}

void mk_take_messages(char *buffer, size_t size)
{
    std::lock_guard<std::mutex> hold(g_messageLock);
    copyText(buffer, size, g_messages);
    g_messages[0] = 0;
}

mk_context *mk_new_context(int contextKind)
{
    enter();
    bool owned = false;
    fz_context *ctx = documentContext(contextKind, &owned);
    if (!ctx) {
        refuse(g_ctx ? MK_E_MEMORY : MK_E_NOT_STARTED, "context", "no context");
        return nullptr;
    }
    mk_context *c = static_cast<mk_context *>(calloc(1, sizeof(mk_context)));
    if (!c) {
        if (owned)
            fz_drop_context(ctx);
        return nullptr;
    }
    c->ctx = ctx;
    c->owned = owned;
    c->separate = contextKind == MK_CONTEXT_SEPARATE;
    return c;
}

void mk_drop_context(mk_context *c)
{
    if (!c)
        return;
    if (c->owned)
        fz_drop_context(c->ctx);
    free(c);
}

void mk_free(void *p)
{
    free(p);
}

void mk_set_layout_memory(int64_t bytes)
{
    g_layoutMemory = bytes;
}
