#ifndef STARDICT_H
#define STARDICT_H

#include <glib.h>

#include <cstdint>
#include <string>
#include <vector>

struct DzHandle;

// StarDict dictionaries: the ".ifo" description, the index (".idx" or
// ".idx.gz") and the data (".dict" or ".dict.dz"), the program's own ".oft"
// offset cache, one loaded dictionary (DictBook) and the set of them
// (DictShelf).

// The dictionary word order: code point by code point, each mapped to lower
// case; the shorter string is smaller when one ends first.
int foldedCompare(const char *a, const char *b);
bool foldedLess(const char *a, const char *b);
// The lower-cased first code point of s (0 for the empty string).
uint32_t foldedFirst(const char *s);

struct IfoInfo
{
    std::string ifoPath;
    int wordcount = 0;
    std::string bookname, author, email, website, date, description;
    int idxfilesize = 0;
    std::string sametypesequence;

    // Reads and checks a .ifo file.
    bool load(const char *path);
};

struct LetterIndex
{
    uint32_t codePoint;
    int first;
};

// A definition: a 32-bit length (native order), then that many bytes of
// sections, each beginning with its type letter. Owned by the book's
// record cache; valid until ten further reads or the book's close.
typedef unsigned char DataRecord;

// The length of a record's sections.
uint32_t recordLength(const DataRecord *record);

class DictBook
{
public:
    DictBook() = default;
    ~DictBook();
    DictBook(const DictBook &) = delete;
    DictBook &operator=(const DictBook &) = delete;

    // Opens the dictionary of a .ifo file; cacheFolder may be empty. False
    // leaves nothing open.
    bool load(const char *ifoPath, const char *cacheFolder);

    int wordcount() const { return m_wordcount; }
    const char *bookname() const { return m_bookname; }
    const std::string &ifoPath() const { return m_ifoPath; }
    const char *sametypesequence() const { return m_sametypesequence; }

    // The key at a table index (0 .. wordcount - 1); none outside. In disk
    // mode the text lives in the book's key buffer until the next call.
    const char *key(int index);
    // The definition at a table index; none when it can't be read.
    const DataRecord *record(int index);
    // Exact search under the folded order. False: index 0 when the word sorts
    // before the first key, -100 after the last, else where it would go.
    bool find(const char *word, int *index);
    // Stores, in table order, the indices of the keys the pattern matches,
    // at most count - 1 of them, then -1. True when one was stored.
    bool matchPattern(GPatternSpec *pattern, int *indices, int count);

    // While a search walks every key, a disk-mode book reads them from one
    // copy of its index instead of one file read each. Holding is counted;
    // a copy that can't be made leaves the keys to the file.
    void holdIndex();
    void releaseIndex();
    class IndexHold
    {
    public:
        explicit IndexHold(DictBook *book) : m_book(book) { m_book->holdIndex(); }
        ~IndexHold() { m_book->releaseIndex(); }
        IndexHold(const IndexHold &) = delete;
        IndexHold &operator=(const IndexHold &) = delete;

    private:
        DictBook *m_book;
    };

    // What the files of the dictionary of a .ifo file are now (kind,
    // identity, size, time of each), so that a loaded book can tell whether
    // it still stands for them.
    static std::string filesState(const std::string &ifoPath, const std::string &cacheFolder);
    const std::string &loadedState() const { return m_state; }

    // What loading did, for diagnostics and tests.
    bool memoryMode() const { return m_index != nullptr; }
    const std::string &cacheFileUsed() const { return m_cacheRead; }
    const std::string &cacheFileWritten() const { return m_cacheWritten; }
    const std::vector<LetterIndex> &letterIndex() const { return m_letters; }
    unsigned long dataReads() const { return m_dataReads; }

private:
    struct Slot
    {
        int offset = -1;
        DataRecord *record = nullptr;
    };
    struct Pair
    {
        uint32_t offset;
        uint32_t length;
    };

    void close();
    bool readIndexFile(const char *path, char **contents);
    bool checkIndex(const char *contents) const;
    void buildTable(char *contents, bool memory);
    bool entryData(int index, uint32_t *offset, uint32_t *size);
    DataRecord *readRecord(uint32_t offset, uint32_t size);
    bool readCache(const std::vector<std::string> &candidates, const char *idxPath);
    void writeCache(const std::vector<std::string> &candidates);

    std::string m_ifoPath;
    std::string m_state;
    char *m_sametypesequence = nullptr;
    char *m_bookname = nullptr;
    int m_wordcount = 0;
    uint32_t m_idxfilesize = 0;

    // Data: exactly one of these is open.
    int m_dictFd = -1;
    uint64_t m_dictSize = 0;
    DzHandle *m_dz = nullptr;

    Slot m_cache[10];
    int m_nextSlot = 0;

    // Memory mode: the index contents and wordcount + 1 pointers into them.
    char *m_index = nullptr;
    std::vector<const char *> m_keys;
    // Disk mode: the open index, wordcount + 1 pairs, the key buffer and the
    // entry last read.
    int m_idxFd = -1;
    std::vector<Pair> m_pairs;
    char m_keyBuffer[256 + 8];
    int m_current = -2;
    uint32_t m_currentOffset = 0;
    uint32_t m_currentSize = 0;
    char *m_heldIndex = nullptr;
    int m_holds = 0;

    std::vector<LetterIndex> m_letters;

    std::string m_cacheRead, m_cacheWritten;
    unsigned long m_dataReads = 0;
};

class DictShelf
{
public:
    DictShelf() = default;
    ~DictShelf();
    DictShelf(const DictShelf &) = delete;
    DictShelf &operator=(const DictShelf &) = delete;

    // The home folder ("~" of the device, under the device root on a PC).
    static std::string homeFolder();

    // Loads every dictionary below home + "/.stardict/dic", then below root.
    // Books the shelf already holds are kept when their files are
    // unchanged; the others are loaded again or dropped.
    void loadAll(const char *root);
    // The descriptions found by the same walk, without opening the files.
    static std::vector<IfoInfo> listInfos(const char *root);

    int count() const { return int(m_books.size()); }
    DictBook *book(int i) const { return m_books[size_t(i)]; }

    // Stepping through the merged word list of all books (one index per
    // book; -100 for none).
    const char *currentWord(int *indices);
    const char *nextWord(const char *word, int *indices);
    const char *previousWord(int *indices);

    // Word matching.
    bool findInBook(const char *word, int *index, int book);
    bool findSimilar(const char *word, int *index, int book);
    int matchPattern(const char *pattern, char **results);
    struct FuzzyCandidate
    {
        char *key = nullptr;
        int distance = 0;
    };
    bool findFuzzy(const char *word, FuzzyCandidate *candidates, int n);

    int fuzzyLimit = 3;

private:
    // The .ifo files below a folder, in the order the file system gives.
    static void walk(const std::string &folder, std::vector<std::string> *ifos);

    std::vector<DictBook *> m_books;
};

// Damerau-Levenshtein distance (optimal string alignment) of two
// code-point strings ending with 0, stopping early at a limit.
class DistanceTable
{
public:
    DistanceTable();
    ~DistanceTable();
    DistanceTable(const DistanceTable &) = delete;
    DistanceTable &operator=(const DistanceTable &) = delete;
    int distance(const gunichar *s, const gunichar *t, int limit);

private:
    int *m_cells;
    size_t m_capacity;
};

bool isPlainAscii(const char *text);
bool hasWildcard(const char *text);

#endif
