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
const size_t kIfoBeginningLength = 39;
const char kCacheMagic[] = "StarDict's Cache, Version: 0.04nc";
const size_t kCacheMagicLength = 33;
const uint32_t kMaxKeyLength = 255;

// One code point from its lead byte; a sequence cut short by the end of the
// string ends there.
uint32_t decodeNext(const unsigned char **text)
{
    const unsigned char *p = *text;
    const unsigned lead = *p++;
    int length;
    uint32_t cp;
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
    for (int i = 1; i < length && *p; ++i, ++p)
        cp = (cp << 6) | (*p & 0x3F);
    *text = p;
    return cp;
}

uint32_t readBe32(const unsigned char *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool preadAll(int fd, void *buffer, size_t size, off_t offset)
{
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
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno == ERANGE || v > INT32_MAX || v < INT32_MIN)
        return false;
    *out = int(v);
    return true;
}

bool mtimeOf(const char *path, struct timespec *ts)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return false;
    *ts = st.st_mtim;
    return true;
}

bool notOlder(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

} // namespace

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

uint32_t foldedFirst(const char *s)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    if (!*p)
        return 0;
    return g_unichar_tolower(decodeNext(&p));
}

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
    m_current = -2;
    m_letters.clear();
    m_wordcount = 0;
    m_dictSize = 0;
    m_cacheRead.clear();
    m_cacheWritten.clear();
}

bool DictBook::load(const char *ifoPath, const char *cacheFolder)
{
    close();
    IfoInfo info;
    if (!info.load(ifoPath) || info.wordcount < 0 || info.idxfilesize < 0)
        return false;
    m_wordcount = info.wordcount;
    m_idxfilesize = uint32_t(info.idxfilesize);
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
        buildTable(contents, true);
        return true;
    }

    const std::string idx = base + "idx";
    std::vector<std::string> candidates;
    if (cacheFolder && *cacheFolder) {
        const char *slash = std::strrchr(idx.c_str(), '/');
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
        buildTable(contents, false);
        g_free(contents);
        writeCache(candidates);
    }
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
    std::vector<uint32_t> order(offsets.begin(), offsets.end() - 1);
    std::stable_sort(order.begin(), order.end(), [contents](uint32_t a, uint32_t b) {
        return foldedLess(contents + a, contents + b);
    });
    m_letters.clear();
    for (int i = 0; i < count; ++i) {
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
        m_pairs[size_t(count)] = {uint32_t(pos), 0};
    }
}

// A cache file is taken only when it fits this index exactly: its length,
// not older than the index, an ordered letter index inside the table, and
// every pair naming a whole entry of the index in folded order.
bool DictBook::readCache(const std::vector<std::string> &candidates, const char *idxPath)
{
    struct timespec idxTime;
    if (!mtimeOf(idxPath, &idxTime))
        return false;
    const size_t count = size_t(m_wordcount);
    GMappedFile *index = nullptr;
    for (const std::string &candidate : candidates) {
        gchar *data = nullptr;
        gsize length = 0;
        struct timespec cacheTime;
        if (!mtimeOf(candidate.c_str(), &cacheTime) || !notOlder(cacheTime, idxTime))
            continue;
        if (!g_file_get_contents(candidate.c_str(), &data, &length, nullptr))
            continue;
        bool ok = length >= 37 && std::memcmp(data, kCacheMagic, kCacheMagicLength) == 0;
        uint32_t n = 0;
        if (ok) {
            std::memcpy(&n, data + 33, 4);
            ok = n <= count && length == 37 + 8 * size_t(n) + 8 * (count + 1);
        }
        std::vector<LetterIndex> letters;
        std::vector<Pair> pairs;
        if (ok) {
            letters.resize(n);
            for (uint32_t i = 0; i < n && ok; ++i) {
                int32_t first;
                std::memcpy(&letters[i].codePoint, data + 37 + 8 * size_t(i), 4);
                std::memcpy(&first, data + 37 + 8 * size_t(i) + 4, 4);
                letters[i].first = first;
                ok = first >= 0 && size_t(first) < count
                     && (i == 0 ? first == 0
                                : letters[i].codePoint > letters[i - 1].codePoint && first > letters[i - 1].first);
            }
            ok = ok && (n > 0 || count == 0);
            pairs.resize(count + 1);
            std::memcpy(pairs.data(), data + 37 + 8 * size_t(n), 8 * (count + 1));
        }
        g_free(data);
        if (ok) {
            if (!index)
                index = g_mapped_file_new(idxPath, FALSE, nullptr);
            ok = index && g_mapped_file_get_length(index) == m_idxfilesize;
        }
        if (ok) {
            const char *bytes = g_mapped_file_get_contents(index);
            const size_t size = m_idxfilesize;
            // Where each entry of this index starts, in file order.
            std::vector<uint32_t> starts;
            starts.reserve(count);
            size_t pos = 0;
            ok = count == 0 || bytes != nullptr;
            for (size_t i = 0; i < count && ok; ++i) {
                const void *nul = std::memchr(bytes + pos, 0, std::min<size_t>(size - pos, kMaxKeyLength + 1));
                ok = nul != nullptr;
                if (!ok)
                    break;
                starts.push_back(uint32_t(pos));
                pos = size_t(static_cast<const char *>(nul) - bytes) + 1;
                ok = size - pos >= 8;
                pos += 8;
            }
            ok = ok && pos == size;
            // Every pair names a different entry with its key length, in
            // folded order, and the letters name the first key of each
            // first letter.
            std::vector<bool> used(count, false);
            size_t letter = 0;
            const char *previous = nullptr;
            for (size_t i = 0; i < count && ok; ++i) {
                const Pair &p = pairs[i];
                const auto at = std::lower_bound(starts.begin(), starts.end(), p.offset);
                ok = at != starts.end() && *at == p.offset && !used[size_t(at - starts.begin())]
                     && p.length <= kMaxKeyLength && bytes[p.offset + p.length] == '\0'
                     && std::memchr(bytes + p.offset, 0, p.length) == nullptr;
                if (!ok)
                    break;
                used[size_t(at - starts.begin())] = true;
                const char *key = bytes + p.offset;
                if (previous && foldedCompare(previous, key) > 0)
                    ok = false;
                if (letter + 1 < letters.size() && size_t(letters[letter + 1].first) == i)
                    ++letter;
                if (foldedFirst(key) != letters[letter].codePoint)
                    ok = false;
                previous = key;
            }
            ok = ok && pairs[count].offset == m_idxfilesize && pairs[count].length == 0;
        }
        if (ok) {
            m_letters.swap(letters);
            m_pairs.swap(pairs);
            m_cacheRead = candidate;
            break;
        }
    }
    if (index)
        g_mapped_file_unref(index);
    return !m_cacheRead.empty();
}

void DictBook::writeCache(const std::vector<std::string> &candidates)
{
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
        std::fwrite(m_pairs.data(), 8, m_pairs.size(), f);
        std::fclose(f);
        m_cacheWritten = candidate;
        return;
    }
}

const char *DictBook::key(int index)
{
    if (index < 0 || index >= m_wordcount)
        return nullptr;
    if (m_index)
        return m_keys[size_t(index)];
    const Pair &p = m_pairs[size_t(index)];
    unsigned char buffer[kMaxKeyLength + 1 + 8];
    if (p.length > kMaxKeyLength || !preadAll(m_idxFd, buffer, p.length + 9, off_t(p.offset))) {
        // The index changed under the book: an empty key, and no entry.
        m_keyBuffer[0] = '\0';
        m_current = -2;
        return m_keyBuffer;
    }
    std::memcpy(m_keyBuffer, buffer, p.length);
    m_keyBuffer[p.length] = '\0';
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
    for (const Slot &s : m_cache) {
        if (s.record && s.offset == int(offset))
            return s.record;
    }
    // Only ranges that lie inside the data are read.
    if (m_dz) {
        const unsigned long bound = dict_data_size_bound(m_dz);
        if (offset > bound || size > bound - offset)
            return nullptr;
    } else if (uint64_t(offset) + size > m_dictSize) {
        return nullptr;
    }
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
    if (!m_sametypesequence) {
        record = static_cast<DataRecord *>(g_try_malloc(size_t(size) + 4));
        if (record) {
            std::memcpy(record, &size, 4);
            std::memcpy(record + 4, entry, size);
        }
    } else {
        const char *sts = m_sametypesequence;
        const size_t letters = std::strlen(sts);
        record = static_cast<DataRecord *>(g_try_malloc(4 + size_t(size) + 2 * letters + 8));
        size_t in = 0, out = 4;
        bool ok = record != nullptr;
        for (size_t i = 0; ok && i < letters; ++i) {
            const char type = sts[i];
            const bool last = i + 1 == letters;
            record[out++] = DataRecord(type);
            const size_t left = size - in;
            if (type == 'P' || type == 'W') {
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
                    if (ok && n > left - 4)
                        ok = false;
                    if (ok) {
                        std::memcpy(record + out, entry + in, 4 + size_t(n));
                        out += 4 + n;
                        in += 4 + n;
                    }
                }
            } else if (std::strchr("glmty", type) && type) {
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
    Slot &slot = m_cache[m_nextSlot];
    g_free(slot.record);
    slot.record = record;
    slot.offset = int(offset);
    m_nextSlot = (m_nextSlot + 1) % 10;
    return record;
}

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
    const uint32_t c = foldedFirst(word);
    auto it = std::lower_bound(m_letters.begin(), m_letters.end(), c,
                               [](const LetterIndex &l, uint32_t v) { return l.codePoint < v; });
    int low = 0, high = m_wordcount - 1;
    if (it != m_letters.end()) {
        low = it->first;
        high = (it + 1 != m_letters.end()) ? (it + 1)->first : m_wordcount - 1;
    }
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

bool DictBook::matchPattern(GPatternSpec *pattern, int *indices, int count)
{
    if (m_wordcount <= 0 || count < 2) {
        if (count > 0)
            indices[0] = -1;
        return false;
    }
    int stored = 0;
    for (int i = 0; i < m_wordcount && stored < count - 1; ++i) {
        const char *k = key(i);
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

void DictShelf::walk(const std::string &folder, const std::string &cacheFolder, std::vector<std::string> *ifos)
{
    GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (!dir)
        return;
    while (const gchar *name = g_dir_read_name(dir)) {
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            walk(path, cacheFolder, ifos);
            continue;
        }
        // A link to a folder is not followed; a link to a file is read.
        if (S_ISLNK(st.st_mode) && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR))
            continue;
        if (!g_str_has_suffix(name, ".ifo"))
            continue;
        if (ifos) {
            ifos->push_back(path);
            continue;
        }
        DictBook *book = new DictBook;
        if (book->load(path.c_str(), cacheFolder.c_str()))
            m_books.push_back(book);
        else
            delete book;
    }
    g_dir_close(dir);
}

void DictShelf::loadAll(const char *root)
{
    const std::string home = homeFolder();
    const std::string cache = home + "/.stardict/cache";
    if (g_mkdir_with_parents(cache.c_str(), 0700) != 0 && errno != EEXIST)
        g_warning("Can not create %s\n", cache.c_str());
    walk(home + "/.stardict/dic", cache, nullptr);
    if (root)
        walk(root, cache, nullptr);
}

std::vector<IfoInfo> DictShelf::listInfos(const char *root)
{
    DictShelf shelf;
    std::vector<std::string> paths;
    shelf.walk(homeFolder() + "/.stardict/dic", std::string(), &paths);
    if (root)
        shelf.walk(root, std::string(), &paths);
    std::vector<IfoInfo> infos;
    for (const std::string &p : paths) {
        IfoInfo info;
        if (info.load(p.c_str()))
            infos.push_back(info);
    }
    return infos;
}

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
            word = k;
            best = word.c_str();
        }
    }
    return best;
}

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
        if (std::strcmp(m_books[i]->key(at), smallest.c_str()) == 0)
            indices[i] = at + 1 < m_books[i]->wordcount() ? at + 1 : -100;
    }
    return currentWord(indices);
}

const char *DictShelf::previousWord(int *indices)
{
    static thread_local std::string word;
    bool any = false;
    for (size_t i = 0; i < m_books.size(); ++i) {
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
        if (std::strcmp(m_books[i]->key(at - 1), word.c_str()) == 0)
            indices[i] = at - 1;
    }
    return word.c_str();
}
