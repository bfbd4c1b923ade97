// The document kit over MuPDF: host start-up, document providers, documents
// that load through the host's streams and report through their client,
// error lists, contents and the data-URL stream. Renderers are in
// murenderer.cpp, page texts and positions in mudoccore.cpp.
#include "docview/kit/mupdfkit.h"
#include "docview/kit/murenderer.h"
#include "docview/kit/epubpackage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QString>
#include <QVector>

#include <cstring>
#include <memory>
#include <thread>

namespace mukit {

namespace {

// The host's stream read on MuPDF's demand: each read asks the stream for a
// byte range and gathers the chunks it answers with.
class StreamReader : public dpio::StreamClient
{
public:
    // Registering here means the stream's answers to requestInfo and requestBytes arrive at this
    // object's callbacks. The reader owns the stream from now on, and deleting the reader releases
    // it.
    explicit StreamReader(dpio::Stream *stream) : m_stream(stream) { m_stream->setStreamClient(this); }
    ~StreamReader() override
    {
        if (m_stream)
            m_stream->release();
    }

    void propertyReady(const dp::String &name, const dp::String &value) override
    {
        if (name == "Content-Type")
            contentType = value;
    }
    // totalLength stays -1 until the stream reports one. Callers test for a negative value right
    // after requestInfo, so a stream that has not answered by then counts as having no length.
    void totalLengthReady(int64_t length) override { totalLength = length; }
    void propertiesReady() override { infoDone = true; }
    void bytesReady(int64_t offset, const unsigned char *data, size_t length, bool final) override
    {
        // m_target is set only while read runs. Bytes arriving at another time have no buffer to
        // go to and are dropped.
        if (!m_target)
            return;
        // Chunks must follow one another without a gap. After a read at 1000 and a chunk of 400
        // bytes the next must start at 1400; one at 1500 would land at the wrong place in the
        // buffer, so it is refused and marks an error.
        if (offset != m_expected) {
            m_error = true;
            return;
        }
        // A chunk may be longer than what is still wanted. With 100 bytes wanted, 80 gathered and
        // a chunk of 50, only 20 are copied, while m_expected moves on by the full 50 to stay in
        // step with the stream's own offsets.
        const size_t room = m_want - m_got;
        const size_t take = length < room ? length : room;
        if (take && data)
            memcpy(m_target + m_got, data, take);
        m_got += take;
        m_expected += int64_t(length);
        if (final)
            m_final = true;
    }
    void reportError(const dp::String &) override { m_error = true; }

    int64_t read(int64_t offset, unsigned char *buffer, size_t length)
    {
        // The gathering state is set afresh for each read, so an error or a short answer of one
        // range does not leak into the next. One reader serves one read at a time.
        m_target = buffer;
        m_want = length;
        m_got = 0;
        m_expected = offset;
        m_final = false;
        m_error = false;
        // The stream has to deliver within this call, because the target is cleared right after
        // it. What comes later is not part of the answer.
        m_stream->requestBytes(offset, length);
        m_target = nullptr;
        // An error after some bytes still hands those bytes over as a short read. Only an error
        // with nothing gathered becomes -1; nothing gathered without an error is 0, the end of the
        // data.
        if (m_error && m_got == 0)
            return -1;
        return int64_t(m_got);
    }

    static int64_t readFn(void *opaque, int64_t offset, unsigned char *buffer, size_t length)
    {
        // The caller is C code that unwinds with longjmp, so no C++ exception may pass through it.
        // It becomes the -1 that mk_source names for a failed read.
        try {
            return static_cast<StreamReader *>(opaque)->read(offset, buffer, length);
        } catch (...) {
            return -1;
        }
    }
    static void dropFn(void *opaque)
    {
        try {
            delete static_cast<StreamReader *>(opaque);
        } catch (...) {
        }
    }

    dp::String contentType;
    int64_t totalLength = -1;
    bool infoDone = false;

private:
    dpio::Stream *m_stream;
    unsigned char *m_target = nullptr;
    size_t m_want = 0;
    size_t m_got = 0;
    int64_t m_expected = 0;
    bool m_final = false;
    bool m_error = false;
};

// A snapshot of the errors at the time of the call: messages added to the document later do not
// show up in it. The caller ends it with release.
class MuErrorList : public dpdoc::ErrorList
{
public:
    MuErrorList(const QVector<dp::String> &items, bool fatal) : m_items(items), m_fatal(fatal) {}
    void release() override { delete this; }
    int count() override { return m_items.size(); }
    dp::String item(int index) override { return index >= 0 && index < m_items.size() ? m_items.at(index) : dp::String(); }
    bool hasFatalErrors() override { return m_fatal; }

private:
    QVector<dp::String> m_items;
    bool m_fatal;
};

// One entry of the contents. The tree is kept as a flat list in which parents name their children
// by index, so items need only the shared list and a number.
struct OutlineNode
{
    QString title;
    int page = -1;
    float y = 0;
    QVector<int> children;   // indices into the node list
};

// An item is a view on the shared node list; index -1 stands for the root, which has no title and
// no place of its own. Each item holds the core and the list by shared pointer, so it stays usable
// after its parent item or the document is released.
class MuTOCItem : public dpdoc::TOCItem
{
public:
    MuTOCItem(std::shared_ptr<DocCore> core, std::shared_ptr<QVector<OutlineNode>> nodes, int index)
        : m_core(std::move(core)), m_nodes(std::move(nodes)), m_index(index) {}
    void release() override { delete this; }
    dp::String getTitle() override { return m_index < 0 ? dp::String() : node().title.toUtf8(); }
    dpdoc::Location *getLocation() override
    {
        // The root, an entry without a page inside the document and one beyond the counted pages
        // all answer null.
        if (m_index < 0 || node().page < 0 || node().page >= m_core->pageCount)
            return nullptr;
        Pos pos = m_core->pageStart(node().page);
        // Fixed pages: the target's height on the page.
        float x0, y0, w, h;
        if (!m_core->reflowable && m_core->pageSize(node().page, &x0, &y0, &w, &h) && node().y > y0) {
            // The target's height becomes a fraction of the page: y 200 on a page from 0 with
            // height 800 gives 0.25, so page 3 becomes position 3.25. The cap of 0.999 keeps a
            // target at or below the bottom edge from turning into the next page, and a fraction
            // up to 0.001 stays the plain page start.
            const double frac = qBound(0.0, double(node().y - y0) / h, 0.999);
            if (frac > 0.001)
                pos.pagePos = node().page + frac;
        }
        return new MuLocation(m_core, pos);
    }
    int getChildCount() override { return children().size(); }
    dpdoc::TOCItem *getChild(int index) override
    {
        const QVector<int> &c = children();
        if (index < 0 || index >= c.size())
            return nullptr;
        return new MuTOCItem(m_core, m_nodes, c.at(index));
    }

private:
    const OutlineNode &node() const { return m_nodes->at(m_index); }
    const QVector<int> &children() const
    {
        static const QVector<int> none;
        // The root's children are worked out on first use and kept in a mutable member, since the
        // function hands out a reference that must outlive the call.
        if (m_index < 0)
            return m_rootChildren.isEmpty() ? (m_rootChildren = rootChildren(), m_rootChildren) : m_rootChildren;
        return m_index < m_nodes->size() ? node().children : none;
    }
    QVector<int> rootChildren() const
    {
        QVector<int> roots;
        // Every node that some other node names as its child is marked, and the unmarked ones are
        // the top level, in list order. With three nodes where 0 has the child 1, the roots are 0
        // and 2.
        QVector<bool> isChild(m_nodes->size(), false);
        for (const OutlineNode &n : *m_nodes)
            for (int c : n.children)
                isChild[c] = true;
        for (int i = 0; i < m_nodes->size(); ++i)
            if (!isChild.at(i))
                roots.append(i);
        return roots;
    }

    std::shared_ptr<DocCore> m_core;
    std::shared_ptr<QVector<OutlineNode>> m_nodes;
    int m_index;
    mutable QVector<int> m_rootChildren;
};

// A stream over bytes already in memory. It answers inside the request calls themselves, which is
// what StreamReader::read relies on. The client must be set first; without one a request does
// nothing.
class MemoryStream : public dpio::Stream
{
public:
    MemoryStream(const QByteArray &data, const QByteArray &type) : m_data(data), m_type(type) {}
    void release() override { delete this; }
    void setStreamClient(dpio::StreamClient *client) override { m_client = client; }
    unsigned int getCapabilities() override { return 3; }
    void requestInfo() override
    {
        if (!m_client)
            return;
        // Length and type go out before propertiesReady, so a client has both when it learns that
        // the information is complete.
        m_client->totalLengthReady(m_data.size());
        m_client->propertyReady("Content-Type", m_type);
        m_client->propertiesReady();
    }
    void requestBytes(int64_t offset, size_t length) override
    {
        if (!m_client)
            return;
        // A range outside the data is answered with an empty final chunk, not with an error, so a
        // reader sees the normal end of the data.
        if (offset < 0 || offset >= m_data.size()) {
            m_client->bytesReady(offset, nullptr, 0, true);
            return;
        }
        // The range is cut at the end of the data: 200 bytes asked at 900 of 1000 give 100 bytes,
        // marked final because 900 + 100 reaches the size.
        const size_t n = qMin<int64_t>(int64_t(length), m_data.size() - offset);
        m_client->bytesReady(offset, reinterpret_cast<const unsigned char *>(m_data.constData()) + offset, n,
                             offset + int64_t(n) >= m_data.size());
    }
    void reportWriteError(const dp::String &) override {}

private:
    QByteArray m_data;
    QByteArray m_type;
    dpio::StreamClient *m_client = nullptr;
};

// How long one step of a book's layout may run before the host's events
// are served.
int g_layoutStepMs = 30;
// Decides both whether chapters are laid out on a worker thread and whether an EPUB's byte check
// runs on one. A document takes it over into its core when it opens.
bool g_threadedLayout = true;
// How long a count waits before it looks again at a busy worker. The worker's layoutDone normally
// comes sooner and replaces the waiting step with an immediate one.
const int kBusyPollMs = 500;

// Raised when a check's thread is about to start and lowered when its result is taken, also when
// that result is no longer wanted.
int g_packageChecks = 0;   // checks running on worker threads (GUI thread only)

// The byte check of an EPUB package (every entry inflated within its bound,
// markup's depth looked at): on a worker thread over a stream of its own,
// as a large book takes seconds. The result is taken on the GUI thread.
struct PackageCheck
{
    ~PackageCheck()
    {
        // Destroying a std::thread that is still joinable terminates the program, so it has to be
        // joined or detached before the member goes.
        if (thread.joinable())
            thread.detach();   // only when the program ends before the check is taken
    }
    std::thread thread;
    StreamReader *reader = nullptr;   // the worker's until the check is taken
    qint64 length = 0;
    // The worker writes these result fields and the GUI thread reads them only after joining the
    // thread, so they need no lock.
    bool opened = false;
    bool allowed = true;
    bool mend = false;
    bool deep = false;
    QString refused;

    // Runs on the worker. It touches nothing but this object and its own reader. An archive that
    // does not open leaves allowed at true, so the caller must look at opened as well.
    void run()
    {
        ZipReader zip;
        StreamReader *r = reader;
        auto readFn = [r](qint64 offset, int length) {
            // The buffer is made at full length and then cut to what was read. A failed read gives
            // an empty array, since ZipReader's callback has no separate error value.
            QByteArray bytes(qMax(0, length), '\0');
            const int64_t n = r->read(offset, reinterpret_cast<unsigned char *>(bytes.data()), size_t(bytes.size()));
            bytes.resize(n < 0 ? 0 : int(n));
            return bytes;
        };
        opened = zip.open(readFn, length);
        if (opened)
            allowed = zip.sizesAllowed(&refused, &mend, &deep);
    }
};

// Types that are one single piece of markup. Their length can be held against the chapter limit
// before anything is parsed, unlike an EPUB, whose entries are measured one by one.
bool isMarkupType(const QByteArray &mimeType)
{
    return mimeType == "application/xhtml+xml" || mimeType == "image/svg+xml";
}

// Where the kit's steps continue: a document's loading runs in steps on the
// kit's timer, so the host sees its states from its event loop.
class MuDocument : public dpdoc::Document, public dptimer::TimerTask
{
public:
    MuDocument(dpdoc::DocumentClient *client, const QByteArray &magic) : m_client(client), m_magic(magic) {}
    // The flag is cleared first, as callbacks held by the core or by a running package check can
    // outlive this object and look at it before they use the pointer. The pending timer step holds
    // a plain pointer to this document, so it has to be cancelled here.
    ~MuDocument() override
    {
        *m_alive = false;
        mk_close(m_peekDoc);
        cancelStep();
        wipePassword();
    }

    void release() override { delete this; }

    // Puts the document back to its first state, whatever phase it was in, and leaves the loading
    // to the timer, so start does not run within this call. A document can be given another URL
    // while an earlier one is still loading.
    void setURL(const dp::String &url) override
    {
        cancelStep();
        m_url = url;
        m_errors.clear();
        m_metadata.clear();
        m_isEpubPackage = false;
        m_packageToc.clear();
        m_packageSpine.clear();
        m_peeked = false;
        mk_close(m_peekDoc);
        m_peekDoc = nullptr;
        m_fatal = false;
        m_packageChecked = false;
        m_packageMend = false;
        ++m_checkGeneration;   // a check still running is of the URL before
        m_phase = Start;
        // Drops only this document's share of the core. Contents items that were handed out keep
        // the old core alive until they are released.
        m_core.reset();
        schedule();
    }

    void setDocumentPassword(const dp::String &password) override
    {
        // A password is taken only while one is being asked for. At any other time the call has no
        // effect and the password is not stored.
        if (m_phase != AwaitPassword)
            return;
        wipePassword();
        m_password = password;
        // QByteArray shares its bytes between copies. Detaching gives this document a buffer of
        // its own, which wipePassword can then overwrite in place.
        m_password.detach();
        m_phase = CheckPassword;
        schedule();
    }

    dpdoc::Renderer *createRenderer(dpdoc::RendererClient *client) override
    {
        if (!m_core)
            return nullptr;
        return newRenderer(m_core, client);
    }

    dp::String getMetadata(const dp::String &name, int index) override
    {
        // Each field has a single value, so any index but 0 is empty.
        if (index != 0)
            return dp::String();
        if (!m_core)
            peek();
        // An EPUB's fields come from its package file.
        if (m_isEpubPackage)
            return m_metadata.value(QString::fromUtf8(name)).toUtf8();
        mk_doc *doc = m_core ? m_core->use() : m_peekDoc;
        if (!doc)
            return dp::String();
        // The Dublin Core names the host asks for, with the keys under which MuPDF keeps the same
        // data. A name that is not listed gives an empty string.
        static const struct { const char *dc; const char *key; } keys[] = {
            {"DC.title", "info:Title"}, {"DC.creator", "info:Author"}, {"DC.subject", "info:Subject"},
            {"DC.date", "info:CreationDate"}, {"DC.format", "format"},
        };
        for (const auto &k : keys) {
            if (name == k.dc) {
                char buffer[2048];
                // Both a missing key (-1) and an empty value (0) count as no metadata. Longer
                // values are limited by the buffer.
                if (mk_metadata(doc, k.key, buffer, sizeof(buffer)) > 0)
                    return dp::String(buffer).trimmed();
                return dp::String();
            }
        }
        return dp::String();
    }

    dpdoc::ErrorList *getErrorList() override { return new MuErrorList(m_errors, m_fatal); }

    double getPageCount() override { return m_core ? m_core->pageCount : 0; }

    dpdoc::Location *getBeginning() override { return usable() ? new MuLocation(m_core, m_core->begin()) : nullptr; }
    dpdoc::Location *getEnd() override
    {
        // The end of the whole book: what is not counted yet is counted now.
        if (m_core)
            m_core->countAll();
        return usable() ? new MuLocation(m_core, m_core->end()) : nullptr;
    }

    dpdoc::Location *getLocationFromBookmark(const dp::String &bookmark) override
    {
        Pos pos;
        // While the pages are counted, a place in any chapter is one.
        const bool counting = m_core && m_core->doc && m_core->counting;
        // Passing the first test means usable or counting holds, and both include a core, so
        // m_core can be dereferenced in the second one.
        if ((!usable() && !counting) || !m_core->parseBookmark(QString::fromUtf8(bookmark), &pos))
            return nullptr;
        return new MuLocation(m_core, pos);
    }

    dpdoc::Location *getLocationFromPagePosition(double position) override
    {
        // A position behind the pages counted so far may lie in a chapter not laid out yet, so
        // counting is carried on up to it. The limit of 1e9 keeps the conversion to int in range
        // and also turns away infinity.
        if (m_core && position >= m_core->pageCount && position < 1e9)
            m_core->countThroughPage(int(position));
        // The last test is true only for NaN, which passes all the other comparisons. With 10
        // pages, 10.0 is accepted as the end of the document while 10.1 is refused.
        if (!usable() || position < 0 || position >= m_core->pageCount + 1e-9 || position != position)
            return nullptr;
        if (position >= m_core->pageCount)
            return new MuLocation(m_core, m_core->end());
        // The whole part is the page and the rest the way down it: 3.25 is page 3 at a quarter. A
        // rest up to 1e-9 is taken as rounding and gives the page start.
        const int page = int(position);
        if (position - page <= 1e-9)
            return new MuLocation(m_core, m_core->pageStart(page));
        return new MuLocation(m_core, m_core->atFraction(page, position - page));
    }

    dp::String getText(dpdoc::Location *start, dpdoc::Location *end) override
    {
        // A null location or one of another class becomes null in the cast, and the answer is then
        // an empty text.
        MuLocation *s = dynamic_cast<MuLocation *>(start);
        MuLocation *e = dynamic_cast<MuLocation *>(end);
        if (!usable() || !s || !e)
            return dp::String();
        return m_core->text(s->pos(), e->pos()).toUtf8();
    }

    bool findText(dpdoc::Location *from, dpdoc::Location *to, unsigned int options, const dp::String &text,
                  dpdoc::Location **start, dpdoc::Location **end) override;

    bool isCounting() override { return m_core && m_core->counting; }

    bool hasContents() override
    {
        // While the pages are counted the contents' pages are not known
        // yet: a book's package names its navigation anyway.
        if (m_core && m_core->counting && m_core->threaded)
            return m_isEpubPackage || !m_packageToc.isEmpty();
        return dpdoc::Document::hasContents();
    }

    dpdoc::TOCItem *getTocRoot() override
    {
        // Every entry's page: the whole book counted.
        if (m_core)
            m_core->countAll();
        if (!usable())
            return nullptr;
        mk_outline *items = nullptr;
        int count = 0;
        // An outline that fails to load and one that is empty are treated alike: the book's own
        // navigation is tried instead.
        if (mk_outline_items(m_core->use(), &items, &count) != 0 || count == 0) {
            mk_free_outline(items, count);
            return packageToc();
        }
        auto nodes = std::make_shared<QVector<OutlineNode>>();
        QVector<int> stack;   // open node per depth
        for (int i = 0; i < count; ++i) {
            OutlineNode node;
            node.title = QString::fromUtf8(items[i].title).simplified();
            node.page = items[i].page;
            node.y = items[i].y;
            const int depth = qMax(0, items[i].depth);
            nodes->append(node);
            // The stack holds the open ancestors of the current entry. Cutting it to the entry's
            // depth leaves the parent last: for depths 0, 1, 2, 1 the fourth entry cuts [0, 1, 2]
            // to [0] and becomes a child of entry 0. The stack is never lengthened here, so a jump
            // from depth 0 to 3 simply hangs the entry under the last open one.
            stack.resize(qMin(depth, stack.size()));
            if (!stack.isEmpty())
                (*nodes)[stack.last()].children.append(i);
            stack.append(i);
        }
        mk_free_outline(items, count);
        return new MuTOCItem(m_core, nodes, -1);
    }

    // Descriptive data before (or without) loading: an EPUB's package file
    // is read from the ZIP, other documents are opened but not laid out.
    void peek()
    {
        if (m_peeked || m_url.isEmpty())
            return;
        // Set before the attempt, so a document that cannot be peeked at is not fetched again with
        // each metadata field the host asks for. setURL clears it.
        m_peeked = true;
        dpio::Stream *stream = m_client->getResourceStream(m_url, 1);
        if (!stream)
            return;
        StreamReader *reader = new StreamReader(stream);
        stream->requestInfo();
        if (reader->totalLength < 0) {
            delete reader;
            return;
        }
        if (m_magic == "application/epub+zip") {
            ZipReader zip;
            auto readFn = [reader](qint64 offset, int length) {
                QByteArray bytes(qMax(0, length), '\0');
                const int64_t n = reader->read(offset, reinterpret_cast<unsigned char *>(bytes.data()), size_t(bytes.size()));
                bytes.resize(n < 0 ? 0 : int(n));
                return bytes;
            };
            EpubPackage package;
            if (zip.open(readFn, reader->totalLength) && readEpubPackage(zip, &package)) {
                m_metadata = package.metadata;
                m_isEpubPackage = true;
            }
            delete reader;
            return;
        }
        mk_source source;
        // From here the reader belongs to the source, and dropFn deletes it. That is why this path
        // has no delete of its own, unlike the EPUB path above.
        source.opaque = reader;
        source.length = reader->totalLength;
        source.read = &StreamReader::readFn;
        source.drop = &StreamReader::dropFn;
        char err[256];
        mk_open_options open;
        open.magic = m_magic.constData();
        open.source = &source;
        // A failure is not reported: the peek only serves metadata, which then stays empty, and
        // the real open in start reports its own errors.
        m_peekDoc = mk_open(open, err, sizeof(err));
    }

    // The contents MuPDF did not find, from the book's navigation document:
    // each entry leads to the start of its chapter.
    dpdoc::TOCItem *packageToc()
    {
        if (m_packageToc.isEmpty() || !m_core->reflowable)
            return nullptr;
        auto nodes = std::make_shared<QVector<OutlineNode>>();
        QVector<int> stack;
        for (const EpubTocEntry &e : m_packageToc) {
            // The position of the path in the spine list serves as the chapter number. Entries
            // that lead to no spine document are left out.
            const int chapter = m_packageSpine.indexOf(e.path);
            if (chapter < 0)
                continue;
            OutlineNode node;
            node.title = e.title;
            node.page = m_core->firstPageOfUnit(chapter);
            // Taken from the node list and not from the loop, because skipped entries would make
            // the two drift apart.
            const int index = nodes->size();
            nodes->append(node);
            stack.resize(qMin(e.depth, stack.size()));
            if (!stack.isEmpty())
                (*nodes)[stack.last()].children.append(index);
            stack.append(index);
        }
        if (nodes->isEmpty())
            return nullptr;
        return new MuTOCItem(m_core, nodes, -1);
    }

    // The timer's entry point: one call does one step, and the step itself schedules the next one.
    // Phases without a case wait for something else, such as a password, the end of the package
    // check or a new URL.
    void run() override
    {
        // The timer has fired, so its number is spent. Clearing it first keeps schedule, called
        // from within the step, from cancelling a number that is no longer its own.
        m_timerId = 0;
        switch (m_phase) {
        case Start:
            start();
            break;
        case Finish:
            finish();
            break;
        case Count:
            count();
            break;
        case Recount:
            recount();
            break;
        case CheckPassword:
            checkPassword();
            break;
        default:
            break;
        }
    }

private:
    // The usual way is Start, Finish, Count for a book counted in steps, then Loaded. An EPUB may
    // go from Start through CheckPackage back to Start, and a locked document goes through
    // AwaitPassword and CheckPassword before Finish. A loaded book laid out anew moves between
    // Loaded and Recount. Failed is left only through setURL.
    enum Phase { Idle, Start, CheckPackage, AwaitPassword, CheckPassword, Finish, Count, Loaded, Recount, Failed };

    bool usable() const { return m_core && m_core->doc && m_core->pageCount > 0; }

    void schedule(int delayMs = 0)
    {
        // At most one step is pending: a newer one replaces the older. Without a timer provider
        // nothing is scheduled and the phase stays as it is.
        if (dptimer::MultiplexedTimerProvider *timers = dptimer::timerProvider()) {
            if (m_timerId)
                timers->cancel(m_timerId);
            m_timerId = timers->schedule(this, delayMs);
        }
    }

    // The next step of a count: at once, or when the worker lays chapters
    // out, once it is done (layoutDone); a step now and then meanwhile
    // keeps the count pending on the kit's timer (it finds the worker busy).
    void scheduleCount()
    {
        schedule(m_core->busy() ? kBusyPollMs : 0);
    }

    void cancelStep()
    {
        if (m_timerId)
            if (dptimer::MultiplexedTimerProvider *timers = dptimer::timerProvider())
                timers->cancel(m_timerId);
        m_timerId = 0;
    }

    void wipePassword()
    {
        // clear only lets go of the memory, so the bytes are overwritten first.
        if (!m_password.isEmpty())
            m_password.fill('\0');
        m_password.clear();
    }

    // Stops when the host asks so; answers false then.
    bool mayContinue()
    {
        // On a refusal the client has already been told of the failed state when this returns, so
        // callers must return at once and report nothing more.
        if (m_client->canContinueProcessing(1))
            return true;
        m_phase = Failed;
        m_client->reportLoadingState(3);
        return false;
    }

    void fatal(const QByteArray &error)
    {
        // The error and the phase are stored before the client is called, so a client that asks
        // for the error list or sets another URL from its callback finds the document in a settled
        // state. Callers return right after this.
        m_errors.append(error);
        m_fatal = true;
        m_phase = Failed;
        m_client->reportErrorListChange();
        m_client->reportLoadingState(3);
    }

    void takeWarnings()
    {
        char buffer[4096];
        // Taking the messages also empties MuPDF's buffer, so each one is listed once. They are
        // turned into warnings one line at a time; once the error list holds 50 entries, further
        // lines are dropped.
        mk_take_messages(buffer, sizeof(buffer));
        if (!buffer[0])
            return;
        const QList<QByteArray> lines = QByteArray(buffer).split('\n');
        bool added = false;
        for (const QByteArray &line : lines) {
            if (line.trimmed().isEmpty() || m_errors.size() >= 50)
                continue;
            m_errors.append("W_MUPDF " + line.trimmed());
            added = true;
        }
        if (added)
            m_client->reportErrorListChange();
    }

    // Opens the document, from its stream or from a repaired copy. For an EPUB checked on a worker
    // this runs twice: the first pass only starts the check, and the second, with m_packageChecked
    // set, does the opening.
    void start()
    {
        if (!mayContinue())
            return;
        dpio::Stream *stream = m_client->getResourceStream(m_url, 1);
        if (!stream) {
            fatal("E_IO_CANNOT_OPEN " + m_url);
            return;
        }
        StreamReader *reader = new StreamReader(stream);
        stream->requestInfo();
        if (reader->totalLength < 0) {
            delete reader;
            fatal("E_IO_NO_LENGTH " + m_url);
            return;
        }
        // A document that is parsed and laid out whole is refused above the
        // size of the largest chapter a package may hold.
        if (reader->totalLength > ZipReader::kMaxMarkup && isMarkupType(m_magic)) {
            delete reader;
            fatal("E_KIT_TOO_LARGE " + m_url);
            return;
        }
        char err[512];
        char messages[64];
        // The message buffer is shared by the whole process, so what other documents left in it
        // would otherwise be listed as this one's warnings.
        mk_take_messages(messages, sizeof(messages));   // drop older ones
        mk_doc *doc = nullptr;
        QByteArray repaired;
        if (m_magic == "application/epub+zip") {
            // The package as written; a copy whose references resolve when
            // they do not, which MuPDF alone would refuse.
            ZipReader zip;
            auto readFn = [reader](qint64 offset, int length) {
                QByteArray bytes(qMax(0, length), '\0');
                const int64_t n = reader->read(offset, reinterpret_cast<unsigned char *>(bytes.data()), size_t(bytes.size()));
                bytes.resize(n < 0 ? 0 : int(n));
                return bytes;
            };
            EpubPackage package;
            // The worker hands its result back through the application's event loop, so it is used
            // only when there is an application object. Otherwise the same check runs here, in the
            // sizesAllowed call below.
            if (!m_packageChecked && g_threadedLayout && QCoreApplication::instance()) {
                // The package is checked on a worker first; the open goes on
                // here when it is found sound.
                const qint64 length = reader->totalLength;
                // The worker reads over a stream of its own, and start opens a new one when it
                // runs again, so this one is given back now.
                delete reader;
                startPackageCheck(length);
                return;
            }
            const bool opened = zip.open(readFn, reader->totalLength);
            QString refused;
            bool mend = m_packageMend;
            bool deep = false;
            // An archive that does not open is not refused here; it goes on to MuPDF, whose open
            // decides and supplies the message. A package already checked is not inflated a second
            // time, and mend then comes from the worker's result.
            if (opened && !m_packageChecked && !zip.sizesAllowed(&refused, &mend, &deep)) {
                delete reader;
                fatal((deep ? "E_KIT_TOO_DEEP " : "E_KIT_TOO_LARGE ") + refused.toUtf8());
                return;
            }
            if (opened && readEpubPackage(zip, &package)) {
                m_metadata = package.metadata;
                m_isEpubPackage = true;
                m_packageToc = package.toc;
                m_packageSpine.clear();
                // A path listed twice counts once, because packageToc uses positions in this list
                // as chapter numbers: a, b, a, c makes c chapter 2.
                for (const QString &path : package.spine)
                    if (!m_packageSpine.contains(path))
                        m_packageSpine.append(path);
                if (!package.exact) {
                    repaired = rebuildEpub(zip, package, mend);
                    if (!repaired.isEmpty())
                        m_errors.append("W_EPUB_REPAIRED package references did not resolve as written");
                }
            }
            // A rebuilt package was already given the mend flag, so separate mending is needed
            // only when no rebuilt copy exists.
            if (mend && repaired.isEmpty()) {
                repaired = mendedEpub(zip);
                if (!repaired.isEmpty())
                    m_errors.append("W_EPUB_MENDED markup MuPDF cannot read was mended");
            }
        }
        mk_open_options open;
        open.magic = m_magic.constData();
        mk_source source;
        if (!repaired.isEmpty()) {
            // The repaired copy is complete in memory, so the original stream has no further use.
            delete reader;
            open.data = reinterpret_cast<const unsigned char *>(repaired.constData());
            open.length = size_t(repaired.size());
        } else {
            source.opaque = reader;
            source.length = reader->totalLength;
            source.read = &StreamReader::readFn;
            source.drop = &StreamReader::dropFn;
            open.source = &source;
        }
        doc = mk_open(open, err, sizeof(err));
        if (!doc) {
            // Warnings are taken first, so the list shows MuPDF's messages before the fatal error
            // they led to. The reader needs no delete, as a failed open drops its source.
            takeWarnings();
            fatal("E_MUPDF_OPEN " + QByteArray(err));
            return;
        }
        m_core = std::make_shared<DocCore>();
        m_core->doc = doc;
        m_core->reflowable = mk_is_reflowable(doc) != 0;
        // A reflowable book is laid out a few chapters at a time while it
        // loads, so the host's events (its Back and power keys) are served
        // in between.
        m_core->stepped = m_core->reflowable;
        // Its chapters are laid out on a worker thread, so even a large
        // one leaves the host's events served meanwhile.
        m_core->threaded = m_core->reflowable && g_threadedLayout;
        m_core->loading = true;
        // The callbacks keep their own share of the flag because they live in the core, which can
        // outlive this document. Reading m_alive through the pointer would already touch a deleted
        // object.
        const std::shared_ptr<bool> alive = m_alive;
        m_core->wantSteps = [this, alive]() {
            if (*alive)
                countLater();
        };
        // The worker's signal that a chapter is done. It matters only while a count is under way;
        // the new step takes the place of the slower poll set by scheduleCount.
        m_core->layoutDone = [this, alive]() {
            if (*alive && (m_phase == Count || m_phase == Recount))
                schedule();
        };
        // Fixed pages need no layout, so their count is taken at once. A failed count of -1
        // becomes 0, and loaded turns a document without pages into an error.
        if (!m_core->reflowable) {
            m_core->pageCount = qMax(0, mk_count_pages(doc));
            m_core->invalidate();
        }
        takeWarnings();
        m_client->reportLoadingState(1);
        if (m_phase != Start)
            return;   // the host set another URL meanwhile
        if (mk_needs_password(doc)) {
            askPassword();
            return;
        }
        m_phase = Finish;
        schedule();
    }

    void startPackageCheck(qint64 length)
    {
        dpio::Stream *stream = m_client->getResourceStream(m_url, 1);
        if (!stream) {
            fatal("E_IO_CANNOT_OPEN " + m_url);
            return;
        }
        // The job is shared by the worker and by the function posted back, so it lives until the
        // later of them is finished, even if the document is gone by then.
        auto job = std::make_shared<PackageCheck>();
        job->reader = new StreamReader(stream);
        job->length = length;
        m_phase = CheckPackage;
        ++g_packageChecks;
        const std::shared_ptr<bool> alive = m_alive;
        // setURL raises the generation, so a result that comes in for an earlier URL no longer
        // matches and is thrown away.
        const int generation = m_checkGeneration;
        MuDocument *self = this;
        job->thread = std::thread([job, alive, generation, self]() {
            job->run();
            // The queued call waits until the event loop gets to it. As this function runs on the
            // same thread, job->thread has been assigned by then and can be joined; the join is
            // short, since posting is the worker's last act.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [job, alive, generation, self]() {
                if (job->thread.joinable())
                    job->thread.join();
                delete job->reader;   // its stream released on the GUI thread
                job->reader = nullptr;
                --g_packageChecks;
                // The flag has to be tested first: when the document is gone, self points to
                // nothing and must not be read for the other two tests.
                if (*alive && self->m_checkGeneration == generation && self->m_phase == CheckPackage)
                    self->packageChecked(*job);
            }, Qt::QueuedConnection);
        });
    }

    void packageChecked(const PackageCheck &check)
    {
        // Only an archive that opened can be refused. One that did not open goes on to start,
        // where MuPDF's attempt decides.
        if (check.opened && !check.allowed) {
            fatal((check.deep ? "E_KIT_TOO_DEEP " : "E_KIT_TOO_LARGE ") + check.refused.toUtf8());
            return;
        }
        m_packageChecked = true;
        m_packageMend = check.mend;
        // Back to Start: the next step opens the document afresh, this time passing over the
        // check.
        m_phase = Start;
        schedule();
    }

    void askPassword()
    {
        m_phase = AwaitPassword;
        // The client may release the document inside the request, which takes the m_alive member
        // with it. This local share keeps the flag readable afterwards. The client may also answer
        // right there, which moves the phase on to CheckPassword.
        const std::shared_ptr<bool> alive = m_alive;
        m_client->requestDocumentPassword();
        if (!*alive)
            return;   // the host let the document go meanwhile
        // A host that gave no password and wants no more ends the load.
        if (m_phase == AwaitPassword && !m_client->canContinueProcessing(1)) {
            m_phase = Failed;
            m_client->reportLoadingState(3);
        }
    }

    void checkPassword()
    {
        if (!m_core) {
            m_phase = Failed;
            return;
        }
        const bool ok = mk_authenticate(m_core->use(), m_password.constData()) != 0;
        // The password is wiped as soon as it has been tried, whether it fitted or not, so a new
        // attempt needs it to be set again.
        wipePassword();
        if (!ok) {
            // A wrong password is no fatal error: the client is told and asked again, until one
            // fits or it no longer wants to continue.
            m_client->reportDocumentError("W_PDF_STD_SECURITY_PASSWORD");
            if (!mayContinue())
                return;
            askPassword();
            return;
        }
        // Opened: a new loading cycle with the document's real content.
        m_core->pageCount = qMax(0, mk_count_pages(m_core->use()));
        m_core->invalidate();
        m_client->reportLoadingState(0);
        m_client->reportLoadingState(1);
        m_phase = Finish;
        schedule();
    }

    void finish()
    {
        if (!mayContinue())
            return;
        m_client->reportLoadingState(1);
        // The client may have set another URL from the report, which moves the phase back to
        // Start. That load has its own step pending, so this one ends.
        if (m_phase != Finish)
            return;
        // Nothing has asked for a layout yet, so the book gets a default one; without it there
        // would be no pages to count and the load would fail.
        if (m_core->reflowable && m_core->pageCount <= 0 && !m_core->counting)
            m_core->relayout(600, 800, 16);
        if (m_core->counting) {
            m_phase = Count;
            schedule();
            return;
        }
        loaded();
    }

    // The next chapters of the layout; loaded when all are counted. The
    // renderers show their first screen as soon as its chapter is counted.
    void count()
    {
        if (!mayContinue())
            return;
        // Lays out chapters for about the given time and answers true once all are counted. Until
        // then the phase stays Count and the next step is scheduled below.
        const bool done = m_core->layoutStep(g_layoutStepMs);
        const std::shared_ptr<bool> alive = m_alive;
        m_core->notifyProgress(done);
        if (!*alive || m_phase != Count)
            return;   // the host let the document or its load go meanwhile
        if (!done) {
            scheduleCount();
            return;
        }
        loaded();
    }

    // A loaded book laid out anew (another font size or screen): counted in
    // the same steps.
    void countLater()
    {
        if (m_phase != Loaded)
            return;   // loading counts anyway
        m_phase = Recount;
        schedule();
    }

    void recount()
    {
        // Loaded is set first, so that a listener which asks for another layout from
        // notifyProgress finds countLater willing to start a new recount.
        m_phase = Loaded;
        const bool done = m_core->layoutStep(g_layoutStepMs);
        if (!done) {
            m_phase = Recount;
            scheduleCount();
        }
        // This comes last because a listener may release the document from it; no member is
        // touched afterwards. The next step has been scheduled by then.
        m_core->notifyProgress(done);
    }

    void loaded()
    {
        if (!m_core->reflowable) {
            m_core->pageCount = qMax(0, mk_count_pages(m_core->use()));
            m_core->invalidate();
        }
        takeWarnings();
        if (m_core->pageCount <= 0) {
            fatal("E_MUPDF_NO_PAGES " + m_url);
            return;
        }
        // A document whose first page cannot be loaded (a page tree that
        // loops, a page object that is none) shows nothing at all: a
        // failed open. A later page that cannot be loaded is told when it
        // is drawn.
        if (!m_core->reflowable) {
            // Only the return code counts here; the corners are not used. Asking for the bounds
            // makes MuPDF load the page, which is the cheapest proof that there is something to
            // show.
            float x0, y0, x1, y1;
            if (mk_page_bounds(m_core->use(), 0, &x0, &y0, &x1, &y1) != 0) {
                takeWarnings();
                fatal("E_MUPDF_FIRST_PAGE " + m_url);
                return;
            }
        }
        // Phase and flag are settled before the report, so a client that calls back from it meets
        // a loaded document.
        m_phase = Loaded;
        m_core->loading = false;
        m_client->reportLoadingState(2);
    }

    // Borrowed from the host: the document does not delete it, and it has to outlive the document.
    dpdoc::DocumentClient *m_client;
    QByteArray m_magic;
    dp::String m_url;
    QByteArray m_password;
    QVector<dp::String> m_errors;
    bool m_fatal = false;
    Phase m_phase = Idle;
    // The EPUB package's byte check: done (with whether its markup must be
    // mended) for the URL of m_checkGeneration.
    bool m_packageChecked = false;
    bool m_packageMend = false;
    int m_checkGeneration = 0;
    // 0 means that no step is pending.
    int m_timerId = 0;
    std::shared_ptr<DocCore> m_core;
    // Shared with callbacks that may run after the document is gone. Whoever holds a copy checks
    // it before using the document's pointer.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QMap<QString, QString> m_metadata;   // an EPUB's package metadata
    bool m_isEpubPackage = false;
    QVector<EpubTocEntry> m_packageToc;   // an EPUB 3 book's navigation
    QStringList m_packageSpine;
    bool m_peeked = false;
    mk_doc *m_peekDoc = nullptr;         // opened for its descriptive data only
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Gathers the text of each unit from the pages between the two places and searches it when the
// unit is complete. A match can therefore run across pages of a chapter but not from one unit into
// the next. The first match wins, and the caller receives new locations it has to release.
bool MuDocument::findText(dpdoc::Location *from, dpdoc::Location *to, unsigned int options, const dp::String &text,
                          dpdoc::Location **start, dpdoc::Location **end)
{
    if (start)
        *start = nullptr;
    if (end)
        *end = nullptr;
    MuLocation *f = dynamic_cast<MuLocation *>(from);
    MuLocation *t = dynamic_cast<MuLocation *>(to);
    // The needle's white space is folded the same way as the page text, so a phrase is found even
    // when a line break divides it on the page.
    const QString needle = QString::fromUtf8(text).simplified();
    if (!usable() || !f || !t || needle.isEmpty())
        return false;
    const bool wholeWord = options & dpdoc::SF_WHOLE_WORD;
    DocCore *core = m_core.get();
    const int firstPage = core->pageOf(f->pos());
    const int lastPage = core->pageOf(t->pos());

    // Text of a run of pages of one unit, white space folded to one blank,
    // with the position of every character kept.
    struct Key
    {
        int unit;
        int offset;
        int endOffset;
    };
    QString hay;
    // Has exactly one entry for each UTF-16 unit of hay, so an index found in the text leads
    // straight to its place in the document. Both must grow and be cleared together.
    QVector<Key> keys;
    int unit = -1;
    auto flush = [&]() -> bool {
        int from = 0;
        while (true) {
            const int i = hay.indexOf(needle, from, Qt::CaseInsensitive);
            if (i < 0)
                return false;
            // Only one character is skipped after a rejected match, so an overlapping one is still
            // found: for "aa" in "aaa" index 1 is tried after index 0.
            from = i + 1;
            const int j = i + needle.size();
            // An end of the match fails only when word characters stand on both sides of it. "cat"
            // in "concat" is refused because n and c touch, while "cat" in "(cat)" passes.
            if (wholeWord && ((i > 0 && isWordChar(hay.at(i - 1)) && isWordChar(hay.at(i)))
                              || (j < hay.size() && isWordChar(hay.at(j)) && isWordChar(hay.at(j - 1)))))
                continue;
            const Key &a = keys.at(i);
            const Key &b = keys.at(j - 1);
            Pos s {a.unit, a.offset, -1};
            Pos e {b.unit, b.endOffset, -1};
            // Pages are read whole, so the first and last can hold matches outside the range asked
            // for. A match that ends exactly at the end place still counts.
            if (core->compare(s, f->pos()) < 0 || core->compare(e, t->pos()) > 0)
                continue;
            if (start)
                *start = new MuLocation(m_core, s);
            if (end)
                *end = new MuLocation(m_core, e);
            return true;
        }
    };
    for (int p = firstPage; p <= lastPage && p < core->pageCount; ++p) {
        const PageText &pt = core->pageText(p);
        // A new unit begins, so the text gathered so far is searched before it is thrown away. At
        // the first page the text is still empty and the search finds nothing.
        if (pt.unit != unit) {
            if (flush())
                return true;
            hay.clear();
            keys.clear();
            unit = pt.unit;
        }
        for (const Char &c : pt.chars) {
            const bool space = c.c == ' ' || c.c == '\n' || c.c == '\t' || c.c == 0xA0 || c.c == '\r';
            if (space) {
                // Leading and repeated blanks are dropped: "a", blank, line break, blank, "b"
                // becomes "a b". Without this the simplified needle would not match.
                if (hay.isEmpty() || hay.endsWith(QLatin1Char(' ')))
                    continue;
                hay += QLatin1Char(' ');
                keys.append({pt.unit, c.offset, c.offset});
                continue;
            }
            // A character beyond 16 bits takes two places in the text, so it gets two keys with
            // the same offset: one here, the other in the shared line below.
            if (c.c >= 0x10000) {
                hay += QChar(QChar::highSurrogate(c.c));
                keys.append({pt.unit, c.offset, c.offset + 1});
                hay += QChar(QChar::lowSurrogate(c.c));
            } else {
                hay += QChar(ushort(c.c));
            }
            keys.append({pt.unit, c.offset, c.offset + 1});
        }
        // Pages of a fixed document are their own units; a blank joins the
        // next page's text in a reflowable chapter.
    }
    // The last unit has no following page to set off its search, so it is searched here.
    return flush();
}

class MuProvider : public dpdoc::DocumentProvider
{
public:
    explicit MuProvider(int kind) : m_kind(kind) {}
    // Types are compared exactly, so one with parameters after it is not recognised. Null tells
    // the host to try another provider; a document is owned by the caller.
    dpdoc::Document *createDocument(dpdoc::DocumentClient *client, const dp::String &mimeType) override
    {
        static const char *const images[] = {"image/svg+xml", "image/png", "image/jpeg", nullptr};
        static const char *const ops[] = {"application/xhtml+xml", nullptr};
        static const char *const epub[] = {"application/epub+zip", nullptr};
        static const char *const pdf[] = {"application/pdf", "application/vnd.ms-xpsdocument", "application/oxps",
                                          "application/x-cbz", "application/vnd.comicbook+zip", nullptr};
        static const char *const *const kinds[] = {images, ops, epub, pdf};
        // The kind is used as an index into the table below, so its range is checked first. The
        // order of the table gives each kind its meaning.
        if (!client || m_kind < 0 || m_kind > 3)
            return nullptr;
        for (const char *const *t = kinds[m_kind]; *t; ++t)
            if (mimeType == *t)
                return new MuDocument(client, mimeType);
        return nullptr;
    }

private:
    int m_kind;
};

class MuHost : public dpkit::Host
{
public:
    // The host owns the providers it registered; documents they created are not affected.
    ~MuHost() override { qDeleteAll(m_providers); }
    bool start(int) override { return mk_init(); }
    void addVersionInfo(const dp::String &name, const dp::String &value) override { m_versions.append(name + '=' + value); }
    void registerCryptProvider() override {}
    void registerDeviceProvider() override {}
    bool isMobile() override
    {
        // An unset or empty variable and the value 0 mean false; any other text means true.
        const QByteArray v = qgetenv("ADOBE_DE_MOBILE");
        return !v.isEmpty() && v != "0";
    }
    void setupDefaultDevice() override {}
    void startFileSystem() override {}
    void registerDocumentProviders() override
    {
        // A second call changes nothing, so the providers are not registered twice.
        if (!m_providers.isEmpty())
            return;
        for (int kind = 0; kind < 4; ++kind)
            m_providers.append(new MuProvider(kind));
    }
    void setTimerProvider(dptimer::MultiplexedTimerProvider *provider) override { dptimer::setTimerProvider(provider); }
    dpdoc::Document *createDocument(dpdoc::DocumentClient *client, const dp::String &mimeType) override
    {
        for (int i = m_providers.size() - 1; i >= 0; --i)
            if (dpdoc::Document *doc = m_providers.at(i)->createDocument(client, mimeType))
                return doc;
        return nullptr;
    }

private:
    QVector<dpdoc::DocumentProvider *> m_providers;
    QVector<QByteArray> m_versions;
};

// The host set by setHost, not owned here. While it is null, host falls back to the MuPDF one.
dpkit::Host *g_installed = nullptr;

} // namespace

void setLayoutStepBudget(int ms)
{
    // A negative budget is raised to 0.
    g_layoutStepMs = qMax(0, ms);
}

void setThreadedLayout(bool on)
{
    // Documents already open keep the layout mode they took over when they were opened.
    g_threadedLayout = on;
}

int packageChecksRunning()
{
    return g_packageChecks;
}

dpdoc::DocumentProvider *newProvider(int kind)
{
    return new MuProvider(kind);
}

} // namespace mukit

namespace dpio {

// Splits the URL at its first comma. In "data:text/plain;base64,SGk=" the comma is at 22, so the
// head is the 17 characters after "data:" and the payload "SGk=" decodes to "Hi". The caller
// releases the stream; null means the URL is no data URL or has no comma.
Stream *createDataURLStream(const dp::String &url)
{
    // data:[<type>][;base64],<payload>
    if (!url.startsWith("data:"))
        return nullptr;
    const int comma = url.indexOf(',');
    if (comma < 0)
        return nullptr;
    const QByteArray head = url.mid(5, comma - 5);
    const QByteArray payload = url.mid(comma + 1);
    QList<QByteArray> parts = head.split(';');
    // The marker is removed wherever it stands, and the first part left is the type. For ";base64"
    // that part is empty and text/plain takes its place; other parameters, such as a charset, are
    // ignored.
    const bool base64 = parts.removeAll("base64") > 0;
    QByteArray type = parts.value(0);
    if (type.isEmpty())
        type = "text/plain";
    // Percent signs are decoded first in both cases, as a URL may write the base64 characters +, /
    // and = in escaped form.
    const QByteArray data = base64 ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload))
                                   : QByteArray::fromPercentEncoding(payload);
    return new mukit::MemoryStream(data, type);
}

} // namespace dpio

namespace dpkit {

Host *mupdfHost()
{
    // Made at the first call and kept until the program ends, so the pointer stays valid for all
    // callers.
    static mukit::MuHost *host = new mukit::MuHost;
    return host;
}

Host *host()
{
    return mukit::g_installed ? mukit::g_installed : mupdfHost();
}

void setHost(Host *h)
{
    // The host set before is not deleted; it stays with whoever made it. Passing null brings the
    // MuPDF host back.
    mukit::g_installed = h;
}

} // namespace dpkit
