/*
 * Loads StarDict-format dictionaries and looks words up across several of them. A book is loaded
 * from its description file: its data file is opened and its index becomes a key table in
 * case-folded order, held in memory for a gzip index, or as offset and length pairs from a cache
 * file or a fresh build for a plain one. A lookup goes from word to table position, then to the
 * entry's offset and size, then to a record in a small cache. The shelf collects books from
 * folders, keeps unchanged ones across reloads and steps through their merged words with one
 * position per book.
 */
#include "stardict.h"

#include "dictziplib.h"
#include "device/velaroot.h"

#include <glib/gstdio.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kIfoBeginning[] = "StarDict's dict ifo file\nversion=2.4.2\n";
// Counts 25 bytes for the first line and 14 for the version line, without the closing NUL.
// IfoInfo::load compares this many bytes and starts its key search at the last of them.
const size_t kIfoBeginningLength = 39;
const char kCacheMagic[] = "StarDict's Cache, Version: 0.04nc";
// Length without the NUL, which is not stored. The letter count follows at offset 33 and the
// tables at offset 37, so readCache and writeCache both depend on this number.
const size_t kCacheMagicLength = 33;
// Sizes the stack buffers in key() and readCache(). checkIndex and readCache refuse longer keys,
// so raising it means looking at those buffers too.
const uint32_t kMaxKeyLength = 255;

// One code point from its lead byte; a sequence cut short by the end of the
// string ends there.
uint32_t decodeNext(const unsigned char **text)
{
    // The string must not be at its end: the lead byte is consumed without a test, and a NUL here
    // would move the pointer past the terminator. Both callers test for that first.
    const unsigned char *p = *text;
    const unsigned lead = *p++;
    int length;
    uint32_t cp;
    // Stray continuation bytes (0x80 to 0xBF) fall in here as well and stand for themselves, so
    // damaged text still moves on by at least one byte per call.
    if (lead < 0xC0) {
        length = 1;
        cp = lead;
    } else if (lead < 0xE0) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead < 0xF0) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead < 0xF8) {
        length = 4;
        cp = lead & 0x07;
    } else if (lead < 0xFC) {
        length = 5;
        cp = lead & 0x03;
    } else if (lead < 0xFE) {
        length = 6;
        cp = lead & 0x01;
    } else {
        length = 1;
        cp = lead;
    }
    // Each following byte adds six bits: C3 84 starts with 3 and becomes 3 * 64 + 4 = 0xC4. Only a
    // NUL stops the loop early; other bytes are not checked for being continuation bytes.
    for (int i = 1; i < length && *p; ++i, ++p)
        cp = (cp << 6) | (*p & 0x3F);
    *text = p;
    return cp;
}

// Offsets and sizes inside an index entry are stored high byte first, unlike the numbers in the
// cache file, which are copied in the machine's own order.
uint32_t readBe32(const unsigned char *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool preadAll(int fd, void *buffer, size_t size, off_t offset)
{
    // A short read is continued and an interrupted one repeated. Reaching the end of the file
    // before size bytes counts as failure, and the buffer may then be partly filled. The
    // descriptor's own position is neither used nor moved.
    char *out = static_cast<char *>(buffer);
    while (size > 0) {
        ssize_t n = ::pread(fd, out, size, offset);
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

bool fileExists(const std::string &path)
{
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

// The value of "\nkey=" after the beginning, up to the next line feed.
bool ifoValue(const char *text, const char *key, std::string *value)
{
    // The leading line feed ties the key to the start of a line, so "wordcount" does not match
    // inside "synwordcount". The first hit wins, and value is left as it was when there is none.
    std::string needle = std::string("\n") + key + "=";
    const char *hit = std::strstr(text, needle.c_str());
    if (!hit)
        return false;
    const char *start = hit + needle.size();
    const char *end = std::strchr(start, '\n');
    *value = end ? std::string(start, size_t(end - start)) : std::string(start);
    return true;
}

bool toInt32(const std::string &text, int *out)
{
    // strtol reports overflow only through errno, so it is cleared first. Text after the digits is
    // ignored, and a value without digits gives 0.
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno == ERANGE || v > INT32_MAX || v < INT32_MIN)
        return false;
    *out = int(v);
    return true;
}

bool notOlder(const struct timespec &a, const struct timespec &b)
{
    // Equal times count as not older, so a cache stamped at the same moment as its index is still
    // accepted.
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

} // namespace

// Orders strings by their lower-cased code points: "Word" and "word" give 0, and a prefix sorts
// before the longer string. The table build, the cache check and the search all depend on this
// same order; changing it makes existing cache files disagree with the search.
int foldedCompare(const char *a, const char *b)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
    while (*p && *q) {
        uint32_t x, y;
        if (*p < 0x80 && *q < 0x80) {
            // ASCII: the simple lower-case mapping is the ASCII one.
            x = *p++;
            y = *q++;
            if (x == y)
                continue;
            if (x >= 'A' && x <= 'Z')
                x += 'a' - 'A';
            if (y >= 'A' && y <= 'Z')
                y += 'a' - 'A';
        } else {
            // Taken when either side is not ASCII. Both are decoded even so, because each pointer
            // must move on by one whole character for the comparison to stay in step.
            x = g_unichar_tolower(decodeNext(&p));
            y = g_unichar_tolower(decodeNext(&q));
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (*p)
        return 1;
    if (*q)
        return -1;
    return 0;
}

bool foldedLess(const char *a, const char *b)
{
    return foldedCompare(a, b) < 0;
}

// The code point that the letter index is grouped by. It has to fold as foldedCompare does, or
// keys of one letter would not lie together in the table. An empty string gives 0.
uint32_t foldedFirst(const char *s)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    if (!*p)
        return 0;
    return g_unichar_tolower(decodeNext(&p));
}

// The length is copied out because a record is a plain byte array and need not be aligned for a
// 32-bit read. It does not count its own four bytes.
uint32_t recordLength(const DataRecord *record)
{
    uint32_t length;
    std::memcpy(&length, record, 4);
    return length;
}

// ---------------------------------------------------------------- IfoInfo

bool IfoInfo::load(const char *path)
{
    gchar *contents = nullptr;
    gsize length = 0;
    if (!path || !g_file_get_contents(path, &contents, &length, nullptr))
        return false;
    bool ok = false;
    std::string value;
    if (length >= kIfoBeginningLength && std::memcmp(contents, kIfoBeginning, kIfoBeginningLength) == 0) {
        // Keys are looked for from the line feed that ends the version line.
        const char *keys = contents + kIfoBeginningLength - 1;
        // These three keys are required. When one is missing or out of range the load fails,
        // though earlier ones may already be stored; ifoPath is set only on success.
        ok = ifoValue(keys, "wordcount", &value) && toInt32(value, &wordcount)
             && ifoValue(keys, "idxfilesize", &value) && toInt32(value, &idxfilesize)
             && ifoValue(keys, "bookname", &bookname);
        if (ok) {
            ifoPath = path;
            ifoValue(keys, "author", &author);
            ifoValue(keys, "email", &email);
            ifoValue(keys, "website", &website);
            ifoValue(keys, "date", &date);
            ifoValue(keys, "description", &description);
            ifoValue(keys, "sametypesequence", &sametypesequence);
        }
    }
    g_free(contents);
    return ok;
}

// ---------------------------------------------------------------- DictBook

DictBook::~DictBook()
{
    close();
}

// Brings the book back to its empty state from any stage of loading, since load() calls it first
// and again on most failures. Pointers obtained earlier from key() in memory mode or from record()
// end here.
void DictBook::close()
{
    g_free(m_sametypesequence);
    m_sametypesequence = nullptr;
    g_free(m_bookname);
    m_bookname = nullptr;
    if (m_dictFd >= 0)
        ::close(m_dictFd);
    m_dictFd = -1;
    dict_data_release(m_dz);
    m_dz = nullptr;
    for (Slot &s : m_cache) {
        g_free(s.record);
        s = Slot();
    }
    m_nextSlot = 0;
    g_free(m_index);
    m_index = nullptr;
    m_keys.clear();
    if (m_idxFd >= 0)
        ::close(m_idxFd);
    m_idxFd = -1;
    m_pairs.clear();
    // No valid index is negative, so -2 never matches in entryData and forces a fresh read.
    m_current = -2;
    m_letters.clear();
    m_wordcount = 0;
    m_dictSize = 0;
    m_cacheRead.clear();
    m_cacheWritten.clear();
    g_free(m_heldIndex);
    m_heldIndex = nullptr;
    // A releaseIndex() that arrives after the close finds zero holds and does nothing.
    m_holds = 0;
    m_ifoPath.clear();
    m_state.clear();
}

// Builds a fingerprint of the cache folder and the five possible files: mode, device, inode, size
// and modification time, or "-" for a missing one. Two equal strings mean the book need not be
// loaded again, and a file that appears or vanishes changes the string too.
std::string DictBook::filesState(const std::string &ifoPath, const std::string &cacheFolder)
{
    // Cuts "ifo" but keeps the dot: "/d/a.ifo" becomes "/d/a.", to which "dict.dz" or "idx" is
    // added.
    const std::string base = ifoPath.substr(0, ifoPath.size() >= 3 ? ifoPath.size() - 3 : 0);
    std::string state = cacheFolder;
    char line[160];
    for (const char *ending : {"ifo", "dict.dz", "dict", "idx.gz", "idx"}) {
        struct stat st;
        if (::stat((base + ending).c_str(), &st) != 0) {
            state += "|-";
            continue;
        }
        std::snprintf(line, sizeof line, "|%o %llu %llu %lld %lld.%09ld", unsigned(st.st_mode),
                      (unsigned long long)st.st_dev, (unsigned long long)st.st_ino, (long long)st.st_size,
                      (long long)st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        state += line;
    }
    return state;
}

// Holds nest, and only the first one reads the index. With the copy in place key() takes entries
// from memory instead of doing one read per key, which pays off in a scan of the whole table.
void DictBook::holdIndex()
{
    if (m_holds++ > 0 || m_index || m_idxFd < 0)
        return;
    char *copy = static_cast<char *>(g_try_malloc(size_t(m_idxfilesize) + 1));
    // A failed copy is no error: m_heldIndex stays null and key() goes on reading from the file.
    // The hold is counted all the same, so each hold still needs its release.
    if (copy && !preadAll(m_idxFd, copy, m_idxfilesize, 0)) {
        g_free(copy);
        copy = nullptr;
    }
    m_heldIndex = copy;
}

void DictBook::releaseIndex()
{
    if (m_holds > 0 && --m_holds == 0) {
        g_free(m_heldIndex);
        m_heldIndex = nullptr;
    }
}

bool DictBook::load(const char *ifoPath, const char *cacheFolder)
{
    close();
    if (!ifoPath)
        return false;
    // Taken before the files are read: a change made while loading shows
    // as a change at the next look.
    const std::string state = filesState(ifoPath, cacheFolder ? cacheFolder : "");
    IfoInfo info;
    if (!info.load(ifoPath) || info.wordcount < 0 || info.idxfilesize < 0)
        return false;
    m_wordcount = info.wordcount;
    m_idxfilesize = uint32_t(info.idxfilesize);
    m_ifoPath = ifoPath;
    m_state = state;
    m_bookname = g_strdup(info.bookname.c_str());
    if (!info.sametypesequence.empty())
        m_sametypesequence = g_strdup(info.sametypesequence.c_str());

    const std::string path(ifoPath);
    const std::string base = path.substr(0, path.size() >= 3 ? path.size() - 3 : 0);

    // Data: the compressed file wins when it exists, with no fall-back.
    if (fileExists(base + "dict.dz")) {
        m_dz = dict_data_attach((base + "dict.dz").c_str());
    } else {
        m_dictFd = ::open((base + "dict").c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (m_dictFd >= 0 && ::fstat(m_dictFd, &st) == 0 && S_ISREG(st.st_mode))
            m_dictSize = uint64_t(st.st_size);
        else if (m_dictFd >= 0) {
            ::close(m_dictFd);
            m_dictFd = -1;
        }
    }
    // One of the two data sources must be open from here on; readRecord picks the compressed one
    // whenever m_dz is set.
    if (!m_dz && m_dictFd < 0) {
        close();
        return false;
    }

    if (fileExists(base + "idx.gz")) {
        char *contents = nullptr;
        if (!readIndexFile((base + "idx.gz").c_str(), &contents) || !checkIndex(contents)) {
            g_free(contents);
            close();
            return false;
        }
        // The table keeps pointers into contents, so the book takes the buffer over and close()
        // frees it. This path needs neither a cache file nor an open index.
        buildTable(contents, true);
        return true;
    }

    const std::string idx = base + "idx";
    std::vector<std::string> candidates;
    if (cacheFolder && *cacheFolder) {
        const char *slash = std::strrchr(idx.c_str(), '/');
        // The cache folder is tried before the index's own folder, both for reading and for
        // writing. Only the file name is kept there, so "/d/a.idx" becomes "a.idx.oft" in the
        // cache folder.
        candidates.push_back(std::string(cacheFolder) + "/" + (slash ? slash + 1 : idx.c_str()) + ".oft");
    }
    candidates.push_back(idx + ".oft");

    if (!readCache(candidates, idx.c_str())) {
        char *contents = nullptr;
        if (!readIndexFile(idx.c_str(), &contents) || !checkIndex(contents)) {
            g_free(contents);
            close();
            return false;
        }
        // Here the table stores only offsets and lengths, so contents can be freed right after.
        // writeCache has to follow, because it saves the table just built.
        buildTable(contents, false);
        g_free(contents);
        writeCache(candidates);
    }
    // Stays open for the life of the book: key() and entryData() read single entries through it.
    m_idxFd = ::open(idx.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_idxFd < 0) {
        close();
        return false;
    }
    m_current = -2;
    return true;
}

// Reads an index, plain or gzip, that must hold exactly idxfilesize bytes.
bool DictBook::readIndexFile(const char *path, char **contents)
{
    *contents = nullptr;
    const size_t want = m_idxfilesize;
    gzFile gz = gzopen(path, "rb");
    if (!gz)
        return false;
    // The buffer grows with what comes out, so a false size in the
    // description can't make it reserve more than the file holds.
    size_t capacity = std::min<size_t>(want, 1 << 20) + 1;
    char *buffer = static_cast<char *>(g_try_malloc(capacity));
    size_t have = 0;
    bool ok = buffer != nullptr;
    while (ok) {
        // One byte beyond want is asked for, to notice an index that is too long. With want = 100
        // the capacity starts at 101; once 100 bytes are in it grows to 102, and one more read
        // either returns 0, which is right, or makes 101 bytes, which fails below.
        if (have == capacity - 1) {
            if (have > want)
                break;
            capacity = std::min(capacity * 2, want + 2);
            char *grown = static_cast<char *>(g_try_realloc(buffer, capacity));
            if (!grown) {
                ok = false;
                break;
            }
            buffer = grown;
        }
        const size_t room = capacity - 1 - have;
        int n = gzread(gz, buffer + have, unsigned(std::min<size_t>(room, 1 << 20)));
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        have += size_t(n);
    }
    gzclose(gz);
    if (!ok || have != want) {
        g_free(buffer);
        return false;
    }
    buffer[have] = '\0';
    *contents = buffer;
    return true;
}

// wordcount entries (key of at most 255 bytes, NUL, 8 bytes) end exactly
// at idxfilesize.
bool DictBook::checkIndex(const char *contents) const
{
    // Has to pass before buildTable, whose strlen calls rely on each key having its NUL inside the
    // buffer. pos never exceeds size, so the subtractions can't wrap, and with nothing left memchr
    // finds no NUL and the check fails.
    size_t pos = 0;
    const size_t size = m_idxfilesize;
    for (int i = 0; i < m_wordcount; ++i) {
        const void *nul = std::memchr(contents + pos, 0, std::min<size_t>(size - pos, kMaxKeyLength + 1));
        if (!nul)
            return false;
        pos = size_t(static_cast<const char *>(nul) - contents) + 1;
        if (size - pos < 8)
            return false;
        pos += 8;
    }
    return pos == size;
}

// Expects contents that passed checkIndex. With memory set, the book becomes the owner of
// contents; otherwise the caller keeps it.
void DictBook::buildTable(char *contents, bool memory)
{
    const int count = m_wordcount;
    std::vector<uint32_t> offsets(size_t(count) + 1);
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        offsets[size_t(i)] = uint32_t(pos);
        pos += std::strlen(contents + pos) + 1 + 8;
    }
    offsets[size_t(count)] = uint32_t(pos);
    // Keys in folded order; keys that fold alike keep their file order.
    // Most indexes come in that order already: one pass tells.
    std::vector<uint32_t> order(offsets.begin(), offsets.end() - 1);
    bool ordered = true;
    for (size_t i = 1; i < order.size() && ordered; ++i)
        ordered = !foldedLess(contents + order[i], contents + order[i - 1]);
    if (!ordered) {
        std::stable_sort(order.begin(), order.end(), [contents](uint32_t a, uint32_t b) {
            return foldedLess(contents + a, contents + b);
        });
    }
    m_letters.clear();
    for (int i = 0; i < count; ++i) {
        // In folded order, keys with the same first letter lie together, so one entry per letter
        // is enough. "Ant", "apple", "Bee" give the letter a at 0 and b at 2.
        const uint32_t cp = foldedFirst(contents + order[size_t(i)]);
        if (m_letters.empty() || m_letters.back().codePoint != cp)
            m_letters.push_back({cp, i});
    }
    if (memory) {
        m_index = contents;
        m_keys.resize(size_t(count) + 1);
        for (int i = 0; i < count; ++i)
            m_keys[size_t(i)] = contents + order[size_t(i)];
        m_keys[size_t(count)] = contents + pos;
    } else {
        m_pairs.resize(size_t(count) + 1);
        for (int i = 0; i < count; ++i) {
            const uint32_t at = order[size_t(i)];
            m_pairs[size_t(i)] = {at, uint32_t(std::strlen(contents + at))};
        }
        // A closing pair behind the last key, holding the index size and length 0. It is written
        // to the cache file, and readCache tests it.
        m_pairs[size_t(count)] = {uint32_t(pos), 0};
    }
}

// A cache file is taken when it fits this index: not older than the index,
// of the length its counts give, an ordered letter index inside the table,
// pairs that lie inside the index and add up to its size, and a sample of
// entries (all of them in a small index) that are whole keys of the index
// in folded order under their letters. The check reads the cache and a few
// dozen keys, never the whole index.
bool DictBook::readCache(const std::vector<std::string> &candidates, const char *idxPath)
{
    struct stat idxStat;
    // An index that is not as long as the description says can't match any cache. The caller then
    // reads it in full, which decides whether the book loads at all.
    if (::stat(idxPath, &idxStat) != 0 || !S_ISREG(idxStat.st_mode) || uint64_t(idxStat.st_size) != m_idxfilesize)
        return false;
    const struct timespec idxTime = idxStat.st_mtim;
    const size_t count = size_t(m_wordcount);
    const int fd = ::open(idxPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    for (const std::string &candidate : candidates) {
        struct stat cacheStat;
        if (::stat(candidate.c_str(), &cacheStat) != 0 || !S_ISREG(cacheStat.st_mode)
            || !notOlder(cacheStat.st_mtim, idxTime))
            continue;
        const int cacheFd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC);
        if (cacheFd < 0)
            continue;
        // The file is read straight into the tables it holds.
        char head[37];
        bool ok = preadAll(cacheFd, head, sizeof head, 0) && std::memcmp(head, kCacheMagic, kCacheMagicLength) == 0;
        uint32_t n = 0;
        if (ok) {
            std::memcpy(&n, head + 33, 4);
            // The exact length is tested before anything is allocated from n. With 1000 words and
            // 26 letters it is 37 + 208 + 8008 = 8253 bytes, so a cut-off file is refused.
            ok = n <= count && uint64_t(cacheStat.st_size) == 37 + 8 * uint64_t(n) + 8 * (uint64_t(count) + 1);
        }
        std::vector<LetterIndex> letters;
        std::vector<Pair> pairs;
        if (ok) {
            std::vector<int32_t> raw(2 * size_t(n));
            pairs.resize(count + 1);
            ok = preadAll(cacheFd, raw.data(), 8 * size_t(n), 37)
                 && preadAll(cacheFd, pairs.data(), 8 * (count + 1), off_t(37 + 8 * size_t(n)));
            letters.resize(n);
            for (uint32_t i = 0; i < n && ok; ++i) {
                const int32_t first = raw[2 * i + 1];
                std::memcpy(&letters[i].codePoint, &raw[2 * i], 4);
                letters[i].first = first;
                // find() uses these numbers as search bounds, so the first must be 0 and the rest
                // must rise strictly and stay below count.
                ok = first >= 0 && size_t(first) < count
                     && (i == 0 ? first == 0
                                : letters[i].codePoint > letters[i - 1].codePoint && first > letters[i - 1].first);
            }
            // Without this, a table with words but no letters would reach the sample below, which
            // reads letters[0].
            ok = ok && (n > 0 || count == 0);
        }
        ::close(cacheFd);
        // Every pair names a key that fits the index, and together they
        // cover it exactly.
        uint64_t covered = 0;
        for (size_t i = 0; i < count && ok; ++i) {
            const Pair &p = pairs[i];
            ok = p.length <= kMaxKeyLength && uint64_t(p.offset) + p.length + 9 <= m_idxfilesize;
            covered += uint64_t(p.length) + 9;
        }
        ok = ok && covered == m_idxfilesize && pairs[count].offset == m_idxfilesize && pairs[count].length == 0;
        // The sample, in table order: each key ends with its NUL where its
        // length says and starts where the previous entry ended (behind a
        // NUL and 8 bytes), and the keys rise in folded order under the
        // letters that the letter index gives them.
        const size_t samples = std::min<size_t>(count, 64);
        std::vector<uint32_t> sampled;
        std::string previous;
        size_t letter = 0;
        for (size_t s = 0; s < samples && ok; ++s) {
            // Spreads the sample evenly, with both ends included: for 1000 words the step is 999 /
            // 63, which gives 0, 15, 31 and so on up to 999. Up to 64 words each one is tested,
            // which also avoids dividing by zero for a single word.
            const size_t i = samples == count ? s : s * (count - 1) / (samples - 1);
            const Pair &p = pairs[i];
            unsigned char buffer[9 + kMaxKeyLength + 1];
            // Nine bytes before a key lies the NUL of the entry in front of it, followed by its 8
            // data bytes. Only the entry at offset 0 has none, so offsets 1 to 8 can't be right.
            const size_t before = p.offset >= 9 ? 9 : 0;
            ok = (p.offset == 0 || p.offset >= 9)
                 && preadAll(fd, buffer, before + p.length + 1, off_t(p.offset - before))
                 && (before == 0 || buffer[0] == '\0') && buffer[before + p.length] == '\0';
            if (!ok)
                break;
            const char *key = reinterpret_cast<const char *>(buffer + before);
            ok = std::memchr(key, 0, p.length) == nullptr && (s == 0 || foldedCompare(previous.c_str(), key) <= 0);
            // Moves to the last letter whose first position is not behind i. Samples come in
            // rising order, so it never has to go back.
            while (ok && letter + 1 < letters.size() && size_t(letters[letter + 1].first) <= i)
                ++letter;
            ok = ok && foldedFirst(key) == letters[letter].codePoint;
            previous.assign(key, p.length);
            sampled.push_back(p.offset);
        }
        // Sorted so that equal offsets become neighbours: two table places that name the same
        // entry make the cache unusable.
        std::sort(sampled.begin(), sampled.end());
        ok = ok && std::adjacent_find(sampled.begin(), sampled.end()) == sampled.end();
        if (ok) {
            m_letters.swap(letters);
            m_pairs.swap(pairs);
            m_cacheRead = candidate;
            break;
        }
    }
    ::close(fd);
    // Works as the success flag because load() starts with close(), which empties the name.
    return !m_cacheRead.empty();
}

void DictBook::writeCache(const std::vector<std::string> &candidates)
{
    // The first candidate that can be opened takes the file, and the others are left alone. If
    // none opens, the book still works from the table in memory and builds it again next time.
    for (const std::string &candidate : candidates) {
        FILE *f = std::fopen(candidate.c_str(), "wb");
        if (!f)
            continue;
        const uint32_t n = uint32_t(m_letters.size());
        std::fwrite(kCacheMagic, 1, kCacheMagicLength, f);
        std::fwrite(&n, 4, 1, f);
        for (const LetterIndex &l : m_letters) {
            const int32_t first = l.first;
            std::fwrite(&l.codePoint, 4, 1, f);
            std::fwrite(&first, 4, 1, f);
        }
        // The pairs go out as raw memory, so Pair has to stay 8 bytes, offset before length, for
        // readCache to read them back.
        std::fwrite(m_pairs.data(), 8, m_pairs.size(), f);
        std::fclose(f);
        m_cacheWritten = candidate;
        return;
    }
}

// Returns null only for an index outside the table. For a plain index the text lies in
// m_keyBuffer, which the next call overwrites, so a caller that needs two keys must copy the
// first.
const char *DictBook::key(int index)
{
    if (index < 0 || index >= m_wordcount)
        return nullptr;
    if (m_index)
        return m_keys[size_t(index)];
    const Pair &p = m_pairs[size_t(index)];
    unsigned char copy[kMaxKeyLength + 1 + 8];
    const unsigned char *buffer = copy;
    bool read = p.length <= kMaxKeyLength;
    if (read && m_heldIndex) {
        read = uint64_t(p.offset) + p.length + 9 <= m_idxfilesize;
        if (read)
            buffer = reinterpret_cast<const unsigned char *>(m_heldIndex) + p.offset;
    } else if (read) {
        read = preadAll(m_idxFd, copy, p.length + 9, off_t(p.offset));
    }
    if (!read) {
        // The index changed under the book: an empty key, and no entry.
        m_keyBuffer[0] = '\0';
        m_current = -2;
        return m_keyBuffer;
    }
    std::memcpy(m_keyBuffer, buffer, p.length);
    m_keyBuffer[p.length] = '\0';
    // The read covered the 8 bytes behind the key as well, so its data offset and size are kept
    // and a following record() for the same index needs no second read of the index.
    m_current = index;
    m_currentOffset = readBe32(buffer + p.length + 1);
    m_currentSize = readBe32(buffer + p.length + 5);
    return m_keyBuffer;
}

bool DictBook::entryData(int index, uint32_t *offset, uint32_t *size)
{
    if (index < 0 || index >= m_wordcount)
        return false;
    if (m_index) {
        const unsigned char *k = reinterpret_cast<const unsigned char *>(m_keys[size_t(index)]);
        const size_t len = std::strlen(m_keys[size_t(index)]);
        *offset = readBe32(k + len + 1);
        *size = readBe32(k + len + 5);
        return true;
    }
    // Skips the read when key() or an earlier call has just fetched this entry. The 8 bytes start
    // one past the key's NUL.
    if (m_current != index) {
        const Pair &p = m_pairs[size_t(index)];
        unsigned char buffer[8];
        if (!preadAll(m_idxFd, buffer, 8, off_t(p.offset) + p.length + 1)) {
            m_current = -2;
            return false;
        }
        m_current = index;
        m_currentOffset = readBe32(buffer);
        m_currentSize = readBe32(buffer + 4);
    }
    *offset = m_currentOffset;
    *size = m_currentSize;
    return true;
}

const DataRecord *DictBook::record(int index)
{
    uint32_t offset, size;
    if (!entryData(index, &offset, &size))
        return nullptr;
    return readRecord(offset, size);
}

DataRecord *DictBook::readRecord(uint32_t offset, uint32_t size)
{
    // A hit gives back the pointer handed out before and does not change which slot is replaced
    // next.
    for (const Slot &s : m_cache) {
        if (s.record && s.offset == int(offset))
            return s.record;
    }
    // Only ranges that lie inside the data are read.
    if (m_dz) {
        // For dictzip data this is only an upper bound; dict_data_read still refuses a range past
        // the real end. offset is tested first so that bound - offset can't wrap.
        const unsigned long bound = dict_data_size_bound(m_dz);
        if (offset > bound || size > bound - offset)
            return nullptr;
    } else if (uint64_t(offset) + size > m_dictSize) {
        return nullptr;
    }
    // The extra byte keeps the request above zero, since g_try_malloc returns null for 0 bytes and
    // an empty entry would look like a failure.
    unsigned char *entry = static_cast<unsigned char *>(g_try_malloc(size_t(size) + 1));
    if (!entry)
        return nullptr;
    ++m_dataReads;
    const bool read = m_dz ? dict_data_read(m_dz, reinterpret_cast<char *>(entry), offset, size)
                           : (size == 0 || preadAll(m_dictFd, entry, size, off_t(offset)));
    if (!read) {
        g_free(entry);
        return nullptr;
    }

    DataRecord *record = nullptr;
    // Without a type sequence the entry already carries its type letters, so it is copied
    // unchanged behind the length.
    if (!m_sametypesequence) {
        record = static_cast<DataRecord *>(g_try_malloc(size_t(size) + 4));
        if (record) {
            std::memcpy(record, &size, 4);
            std::memcpy(record + 4, entry, size);
        }
    } else {
        // The type letters are left out of the entry and are put back here, one before each field.
        // With "tm" and the 7 bytes "abc", NUL, "def" the record holds t, "abc", NUL, m, "def",
        // NUL: 10 bytes behind the length.
        const char *sts = m_sametypesequence;
        const size_t letters = std::strlen(sts);
        // Enough for the length, the data, one letter per field and what the last field may gain,
        // which is a 4-byte size or a NUL.
        record = static_cast<DataRecord *>(g_try_malloc(4 + size_t(size) + 2 * letters + 8));
        size_t in = 0, out = 4;
        bool ok = record != nullptr;
        for (size_t i = 0; ok && i < letters; ++i) {
            const char type = sts[i];
            const bool last = i + 1 == letters;
            record[out++] = DataRecord(type);
            const size_t left = size - in;
            if (type == 'P' || type == 'W') {
                // The last field's size is not stored in the entry, because it runs to the end. It
                // is written here so that the record has the same form for last and earlier
                // fields.
                if (last) {
                    const uint32_t n = uint32_t(left);
                    std::memcpy(record + out, &n, 4);
                    std::memcpy(record + out + 4, entry + in, left);
                    out += 4 + left;
                    in = size;
                } else {
                    uint32_t n = 0;
                    if (left < 4)
                        ok = false;
                    else
                        std::memcpy(&n, entry + in, 4);
                    // left is at least 4 here, so the subtraction can't wrap; a size that reaches
                    // past the entry discards the whole record.
                    if (ok && n > left - 4)
                        ok = false;
                    if (ok) {
                        std::memcpy(record + out, entry + in, 4 + size_t(n));
                        out += 4 + n;
                        in += 4 + n;
                    }
                }
            } else if (std::strchr("glmty", type) && type) {
                // The last text has no NUL of its own and gets one; an earlier text must bring its
                // NUL, or the record is dropped.
                if (last) {
                    std::memcpy(record + out, entry + in, left);
                    out += left;
                    record[out++] = 0;
                    in = size;
                } else {
                    const void *nul = std::memchr(entry + in, 0, left);
                    if (!nul) {
                        ok = false;
                    } else {
                        const size_t n = size_t(static_cast<const unsigned char *>(nul) - (entry + in)) + 1;
                        std::memcpy(record + out, entry + in, n);
                        out += n;
                        in += n;
                    }
                }
            }
        }
        if (ok) {
            const uint32_t length = uint32_t(out - 4);
            std::memcpy(record, &length, 4);
        } else {
            g_free(record);
            record = nullptr;
        }
    }
    g_free(entry);
    if (!record)
        return nullptr;
    // The cache owns the record. Slots are reused in turn, so a returned pointer lasts until ten
    // further records have been read in, or until close().
    Slot &slot = m_cache[m_nextSlot];
    g_free(slot.record);
    slot.record = record;
    slot.offset = int(offset);
    m_nextSlot = (m_nextSlot + 1) % 10;
    return record;
}

// On a match index is its position; among keys that fold alike it may be any of them. Otherwise it
// is the position of the first greater key, or -100 when word lies behind the last key or the book
// is empty.
bool DictBook::find(const char *word, int *index)
{
    if (m_wordcount <= 0) {
        *index = -100;
        return false;
    }
    if (foldedCompare(word, key(0)) < 0) {
        *index = 0;
        return false;
    }
    if (foldedCompare(word, key(m_wordcount - 1)) > 0) {
        *index = -100;
        return false;
    }
    // If no key starts with this letter, the next greater letter is found. The keys from there on
    // are all greater, so the search ends at its first position, the right place for the missing
    // word.
    const uint32_t c = foldedFirst(word);
    auto it = std::lower_bound(m_letters.begin(), m_letters.end(), c,
                               [](const LetterIndex &l, uint32_t v) { return l.codePoint < v; });
    int low = 0, high = m_wordcount - 1;
    if (it != m_letters.end()) {
        low = it->first;
        high = (it + 1 != m_letters.end()) ? (it + 1)->first : m_wordcount - 1;
    }
    // With "Ant", "apple", "Bee" and the word "az", low is 0 and high 2. "apple" is smaller, so
    // low becomes 2; "Bee" is greater, so high becomes 1, and the result is 2, the place of "Bee".
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int cmp = foldedCompare(word, key(middle));
        if (cmp == 0) {
            *index = middle;
            return true;
        }
        if (cmp < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    *index = low;
    return false;
}

// count includes the closing -1, so an array of 3 takes at most two matches. They come in table
// order, and the scan stops once the array is full.
bool DictBook::matchPattern(GPatternSpec *pattern, int *indices, int count)
{
    if (m_wordcount <= 0 || count < 2) {
        if (count > 0)
            indices[0] = -1;
        return false;
    }
    int stored = 0;
    IndexHold hold(this);
    for (int i = 0; i < m_wordcount && stored < count - 1; ++i) {
        const char *k = key(i);
        // GLib's pattern matching expects UTF-8, so keys that are not valid are passed over.
        if (g_utf8_validate(k, -1, nullptr) && g_pattern_spec_match_string(pattern, k))
            indices[stored++] = i;
    }
    indices[stored] = -1;
    return stored > 0;
}

// ---------------------------------------------------------------- DictShelf

DictShelf::~DictShelf()
{
    for (DictBook *b : m_books)
        delete b;
}

std::string DictShelf::homeFolder()
{
    return VelaRoot::path(QString::fromLocal8Bit(g_get_home_dir())).toLocal8Bit().toStdString();
}

void DictShelf::walk(const std::string &folder, std::vector<std::string> *ifos)
{
    GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (!dir)
        return;
    // GLib leaves out "." and "..", so the recursion goes only downwards. The order is that of the
    // directory, not sorted.
    while (const gchar *name = g_dir_read_name(dir)) {
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            walk(path, ifos);
            continue;
        }
        // A link to a folder is not followed; a link to a file is read.
        if (S_ISLNK(st.st_mode) && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR))
            continue;
        if (g_str_has_suffix(name, ".ifo"))
            ifos->push_back(path);
    }
    g_dir_close(dir);
}

// Books are opened in the order the walk finds them, the home folder before root. Books that fail
// to load are left out, and without a cache folder loading still goes on.
void DictShelf::loadAll(const char *root)
{
    const std::string home = homeFolder();
    const std::string cache = home + "/.stardict/cache";
    if (g_mkdir_with_parents(cache.c_str(), 0700) != 0 && errno != EEXIST)
        g_warning("Can not create %s\n", cache.c_str());
    std::vector<std::string> ifos;
    walk(home + "/.stardict/dic", &ifos);
    if (root)
        walk(root, &ifos);
    std::vector<DictBook *> old;
    old.swap(m_books);
    for (const std::string &path : ifos) {
        // A book already open for the same, unchanged files is kept.
        DictBook *book = nullptr;
        for (DictBook *&b : old) {
            if (b && b->ifoPath() == path && b->loadedState() == DictBook::filesState(path, cache)) {
                book = b;
                // Taken out of the old list, so the clean-up at the end does not delete it and a
                // second listing of the same path can't share it.
                b = nullptr;
                break;
            }
        }
        if (!book) {
            book = new DictBook;
            if (!book->load(path.c_str(), cache.c_str())) {
                delete book;
                continue;
            }
        }
        m_books.push_back(book);
    }
    // What is left belongs to files that changed or are gone. Pointers to these books, and to
    // their keys and records, end here.
    for (DictBook *b : old)
        delete b;
}

std::vector<IfoInfo> DictShelf::listInfos(const char *root)
{
    std::vector<std::string> paths;
    walk(homeFolder() + "/.stardict/dic", &paths);
    if (root)
        walk(root, &paths);
    std::vector<IfoInfo> infos;
    for (const std::string &p : paths) {
        IfoInfo info;
        if (info.load(p.c_str()))
            infos.push_back(info);
    }
    return infos;
}

// Picks the smallest key among the books' positions. indices needs one element per book; negative
// ones, such as -1 or -100, are skipped. The result lasts until the next call on the same thread.
const char *DictShelf::currentWord(int *indices)
{
    const char *best = nullptr;
    static thread_local std::string word;
    for (size_t i = 0; i < m_books.size(); ++i) {
        const int at = indices[i];
        if (at < 0 || at >= m_books[i]->wordcount())
            continue;
        const char *k = m_books[i]->key(at);
        if (!best || foldedLess(k, word.c_str())) {
            // Copied because key() may return a buffer that the book's next key() call overwrites.
            // On equal folding the earlier book wins, since only a strictly smaller key replaces
            // it.
            word = k;
            best = word.c_str();
        }
    }
    return best;
}

// Sets all positions anew from word, so earlier contents of indices don't matter. The positions
// left behind are the ones that currentWord and previousWord go on from.
const char *DictShelf::nextWord(const char *word, int *indices)
{
    for (size_t i = 0; i < m_books.size(); ++i)
        m_books[i]->find(word, &indices[i]);
    const char *current = currentWord(indices);
    if (!current)
        return nullptr;
    const std::string smallest(current);
    for (size_t i = 0; i < m_books.size(); ++i) {
        const int at = indices[i];
        if (at < 0 || at >= m_books[i]->wordcount())
            continue;
        // A book that was on its last key is marked -100, so currentWord skips it while
        // previousWord can still step back into it.
        if (std::strcmp(m_books[i]->key(at), smallest.c_str()) == 0)
            indices[i] = at + 1 < m_books[i]->wordcount() ? at + 1 : -100;
    }
    return currentWord(indices);
}

// Looks at the key just before each position and takes the greatest of them. Null means that no
// book has an earlier key, and indices is then unchanged.
const char *DictShelf::previousWord(int *indices)
{
    static thread_local std::string word;
    bool any = false;
    for (size_t i = 0; i < m_books.size(); ++i) {
        // -100 stands for the place behind the last key: in a book of 5 words it becomes 5, and
        // the key looked at is number 4. The second loop must map it the same way.
        const int at = indices[i] == -100 ? m_books[i]->wordcount() : indices[i];
        if (at <= 0 || at > m_books[i]->wordcount())
            continue;
        const char *k = m_books[i]->key(at - 1);
        if (!any || foldedLess(word.c_str(), k)) {
            word = k;
            any = true;
        }
    }
    if (!any)
        return nullptr;
    for (size_t i = 0; i < m_books.size(); ++i) {
        const int at = indices[i] == -100 ? m_books[i]->wordcount() : indices[i];
        if (at <= 0 || at > m_books[i]->wordcount())
            continue;
        // Only books whose earlier key has exactly these bytes step back; the others keep their
        // place for the next call.
        if (std::strcmp(m_books[i]->key(at - 1), word.c_str()) == 0)
            indices[i] = at - 1;
    }
    return word.c_str();
}
