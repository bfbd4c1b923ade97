#ifndef DPKIT_H
#define DPKIT_H

// The document kit as the program sees it: documents, renderers, locations,
// contents items, error lists, streams, timers and the host start-up. The
// program's own classes (QAdobeDocView and its adapters) use only these
// interfaces; the kit behind them is ours, built over MuPDF (mupdfkit.cpp),
// and tests can put a fake kit in its place (dpkit::setHost).
//
// Kit objects handed out through pointers are handles: the receiver gives
// them back with release() as soon as it no longer needs them. Kit strings
// are UTF-8 bytes.

#include <QByteArray>
#include <cstdint>

namespace dp {
using String = QByteArray;
}

namespace dpio {

class Stream;

// The receiver of a stream's answers (the kit's side).
class StreamClient
{
public:
    virtual ~StreamClient() {}
    virtual void propertyReady(const dp::String &name, const dp::String &value) = 0;
    virtual void totalLengthReady(int64_t length) = 0;
    virtual void propertiesReady() = 0;
    // One chunk of a byte-range answer; data is only valid during the call.
    virtual void bytesReady(int64_t offset, const unsigned char *data, size_t length, bool final) = 0;
    virtual void reportError(const dp::String &error) = 0;
};

// A readable stream the host hands to the kit; the kit releases it.
class Stream
{
public:
    virtual ~Stream() {}
    virtual void release() = 0;
    virtual void setStreamClient(StreamClient *client) = 0;
    virtual unsigned int getCapabilities() = 0;
    virtual void requestInfo() = 0;
    virtual void requestBytes(int64_t offset, size_t length) = 0;
    virtual void reportWriteError(const dp::String &error) = 0;
};

// The kit's own stream over a "data:" URL.
Stream *createDataURLStream(const dp::String &url);

} // namespace dpio

namespace dptimer {

// One timer of the host; the kit multiplexes all its timers onto it.
class Timer
{
public:
    virtual ~Timer() {}
    virtual void release() = 0;
    virtual void setTimeout(int milliseconds) = 0;
    virtual void cancel() = 0;
};

// A callback that the kit runs when its time has come.
class TimerTask
{
public:
    virtual ~TimerTask() {}
    virtual void run() = 0;
};

// Multiplexes any number of kit timers onto one host timer.
class MultiplexedTimerProvider
{
public:
    explicit MultiplexedTimerProvider(Timer *host);
    ~MultiplexedTimerProvider();
    // Runs task after ms milliseconds; answers an id for cancel().
    int schedule(TimerTask *task, int ms);
    void cancel(int id);
    // The host timer fired: runs every due task, then sets the next timeout.
    void hostTimerFired();
    int pending() const;

private:
    struct Entry;
    void rearm();
    Timer *m_host;
    Entry *m_entries = nullptr;
    int m_nextId = 1;
    bool m_running = false;
};

// The installed timer provider, or null before the kit was started.
MultiplexedTimerProvider *timerProvider();
void setTimerProvider(MultiplexedTimerProvider *provider);

} // namespace dptimer

namespace dpdoc {

class Location;
class Renderer;
class Document;

// A matrix from page units to surface pixels: x' = a*x + c*y + e,
// y' = b*x + d*y + f.
struct Matrix
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// Gaps and colours between pages in the scroll mode.
struct PageDecoration
{
    double pageGap = 0, borderWidth = 0, shadowWidth = 0, shadowOffset = 0;
    unsigned int backgroundColor = 0xFFFFFF, borderColor = 0, shadowColor = 0, pageColor = 0;
};

// Paging modes of a renderer.
enum PagingMode { PM_HARD_PAGES = 0, PM_PAGED = 1, PM_REFLOW = 2, PM_SCROLL = 3, PM_FIXED = 4 };

class Location
{
public:
    virtual ~Location() {}
    virtual void release() = 0;
    // Page index plus the fraction within the page.
    virtual double getPagePosition() = 0;
    // Negative, 0 or positive as this lies before, at or after other.
    virtual int compare(Location *other) = 0;
    // Persistent text of the location; Document::getLocationFromBookmark
    // takes it back.
    virtual dp::String getBookmark() = 0;
};

class TOCItem
{
public:
    virtual ~TOCItem() {}
    virtual void release() = 0;
    virtual dp::String getTitle() = 0;
    virtual Location *getLocation() = 0;
    virtual int getChildCount() = 0;
    virtual TOCItem *getChild(int index) = 0;
};

class ErrorList
{
public:
    virtual ~ErrorList() {}
    virtual void release() = 0;
    virtual int count() = 0;
    virtual dp::String item(int index) = 0;
    virtual bool hasFatalErrors() = 0;
};

// The pixels a renderer paints into: 8-bit grey rows.
class Surface
{
public:
    virtual ~Surface() {}
    virtual int getSurfaceKind() = 0;
    virtual int getPixelLayout() = 0;
    virtual int getDitheringDepth(int channel) = 0;
    virtual int getTransferMap(int channel) = 0;
    virtual int getDitheringClipMap(int channel) = 0;
    // The address of pixel (left, top); the row stride goes to stride.
    virtual unsigned char *checkOut(int left, int top, int right, int bottom, size_t *stride) = 0;
    virtual void checkIn(unsigned char *pixels) = 0;
};

enum EventKind { EK_NAVIGATION = 1, EK_MOUSE = 2 };
enum NavigationType { NT_FORWARD = 2, NT_BACK = 3 };
enum MouseType { MT_CLICK = 3 };

class Event
{
public:
    virtual ~Event() {}
    virtual int getEventKind() = 0;
    virtual int getEventType() = 0;
    virtual void reject() = 0;
};

class MouseEvent : public Event
{
public:
    virtual int getModifiers() = 0;
    virtual int getButton() = 0;
    virtual int getX() = 0;
    virtual int getY() = 0;
};

// What the kit tells the host about a document.
class DocumentClient
{
public:
    virtual ~DocumentClient() {}
    virtual int getInterfaceVersion() = 0;
    virtual void *getOptionalInterface(const char *name) = 0;
    // A stream for a resource URL; the kit owns and releases it.
    virtual dpio::Stream *getResourceStream(const dp::String &url, unsigned int capabilities) = 0;
    // Asked between the kit's steps: false ends the work.
    virtual bool canContinueProcessing(int kind) = 0;
    // 0 reset, 1 loading, 2 loaded, 3 failed.
    virtual void reportLoadingState(int state) = 0;
    virtual void reportDocumentError(const dp::String &error) = 0;
    virtual void reportErrorListChange() = 0;
    virtual void requestLicense(const dp::String &type, const dp::String &resourceId, const dp::String &data) = 0;
    virtual void requestDocumentPassword() = 0;
    virtual void documentSerialized() = 0;
};

// What the kit tells the host about a renderer.
class RendererClient
{
public:
    virtual ~RendererClient() {}
    virtual int getInterfaceVersion() = 0;
    virtual void *getOptionalInterface(const char *name) = 0;
    virtual double getUnitsPerInch() = 0;
    virtual void requestRepaint(int x0, int y0, int x1, int y1) = 0;
    virtual void navigateToURL(const dp::String &url, const dp::String &target) = 0;
    virtual void reportMouseLocationInfo(int info) = 0;
    virtual void reportInternalNavigation() = 0;
    virtual void reportDocumentSizeChange() = 0;
    virtual void reportHighlightChange(int kind) = 0;
    virtual void reportRendererError(const dp::String &error) = 0;
    virtual void finalizeDefaultSettings() = 0;
    // The document is about to lay a chapter out on a worker thread, which
    // holds it until that chapter is done: what the host would draw with it
    // soon (a screen drawn ahead put off meanwhile) is drawn now.
    virtual void reportLayoutPause() {}
};

class Renderer
{
public:
    virtual ~Renderer() {}
    virtual void release() = 0;

    virtual void getNaturalSize(double *width, double *height, bool *fixed) = 0;
    virtual void setViewport(double width, double height, bool visible) = 0;
    virtual Matrix getNavigationMatrix() = 0;
    virtual void setNavigationMatrix(const Matrix &m) = 0;
    virtual double getFontSize() = 0;
    virtual void setFontSize(double size) = 0;
    // Answers the mode in effect.
    virtual int setPagingMode(int mode) = 0;
    virtual int getPagingMode() = 0;
    virtual void setPageDecoration(const PageDecoration &decoration) = 0;
    // The option passed on to the renderers of a document's parts.
    virtual void setUseInternalRenderers(bool on) = 0;

    // right and bottom exclusive, surface pixels.
    virtual void paint(int left, int top, int right, int bottom, Surface *surface) = 0;

    virtual Location *getScreenBeginning() = 0;
    virtual Location *getScreenEnd() = 0;
    virtual bool nextScreen() = 0;
    virtual bool previousScreen() = 0;
    virtual bool navigateToLocation(Location *location) = 0;
    virtual bool getPageNumbersForScreen(int *first, int *last) = 0;
    virtual void handleEvent(Event *event) = 0;
    virtual Location *hitTest(double x, double y, int flags) = 0;

    virtual int addHighlight(int kind, Location *start, Location *end) = 0;
    virtual void removeHighlight(int kind, int index) = 0;
    virtual void removeAllHighlights(int kind) = 0;
    virtual int getHighlightCount(int kind) = 0;
    virtual bool getHighlight(int kind, int index, Location **start, Location **end) = 0;
    virtual void setHighlightColor(int kind, int index, unsigned int rgb) = 0;
    // Whether the document is being laid out on another thread now: drawing
    // then waits for that layout, so work that can wait (drawing screens
    // ahead) is left for later.
    virtual bool isLayingOut() { return false; }
};

class Document
{
public:
    virtual ~Document() {}
    virtual void release() = 0;
    // Starts loading; progress through the client.
    virtual void setURL(const dp::String &url) = 0;
    virtual void setDocumentPassword(const dp::String &password) = 0;
    virtual Renderer *createRenderer(RendererClient *client) = 0;
    virtual dp::String getMetadata(const dp::String &name, int index) = 0;
    virtual ErrorList *getErrorList() = 0;
    virtual double getPageCount() = 0;
    virtual Location *getBeginning() = 0;
    virtual Location *getEnd() = 0;
    virtual Location *getLocationFromBookmark(const dp::String &bookmark) = 0;
    virtual Location *getLocationFromPagePosition(double position) = 0;
    virtual dp::String getText(Location *start, Location *end) = 0;
    // options: 4 whole words only.
    virtual bool findText(Location *from, Location *to, unsigned int options, const dp::String &text,
                          Location **start, Location **end) = 0;
    virtual TOCItem *getTocRoot() = 0;
    // Whether the pages are still counted in steps (a reflowable book laid
    // out a chapter at a time): the page count grows meanwhile, and what
    // needs the whole book (its end, its contents, a search to its end)
    // is best asked once the count is done.
    virtual bool isCounting() { return false; }
    // Whether the document has contents, answered without counting pages.
    virtual bool hasContents()
    {
        TOCItem *root = getTocRoot();
        if (root)
            root->release();
        return root != nullptr;
    }
};

enum SearchOptions { SF_WHOLE_WORD = 4 };

// A maker of documents for MIME types (the kit asks the last registered first).
class DocumentProvider
{
public:
    virtual ~DocumentProvider() {}
    virtual Document *createDocument(DocumentClient *client, const dp::String &mimeType) = 0;
};

} // namespace dpdoc

namespace dpkit {

// The host layer: start-up steps and registrations. The default host is the
// MuPDF kit; tests may install another before the kit is started.
class Host
{
public:
    virtual ~Host() {}
    // Answers false when the kit cannot start.
    virtual bool start(int options) = 0;
    virtual void addVersionInfo(const dp::String &name, const dp::String &value) = 0;
    virtual void registerCryptProvider() = 0;
    virtual void registerDeviceProvider() = 0;
    virtual bool isMobile() = 0;
    virtual void setupDefaultDevice() = 0;
    virtual void startFileSystem() = 0;
    // Registers the document providers (images, OPS, EPUB, then PDF).
    virtual void registerDocumentProviders() = 0;
    virtual void setTimerProvider(dptimer::MultiplexedTimerProvider *provider) = 0;
    // Asks the registered providers, the last registered first.
    virtual dpdoc::Document *createDocument(dpdoc::DocumentClient *client, const dp::String &mimeType) = 0;
};

Host *host();
// Installs another host (not owned); null restores the MuPDF kit.
void setHost(Host *host);
// The MuPDF kit's host.
Host *mupdfHost();

} // namespace dpkit

#endif
