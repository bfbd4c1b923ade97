// Word matching over a shelf: the exact search with case variants and
// English suffix rules, wildcard patterns and the fuzzy search.
#include "stardict.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

bool isVowel(char c)
{
    // strchr also finds the terminating zero of "AEIOU", so the test of c keeps a zero byte from
    // counting as a vowel.
    return std::strchr("AEIOU", std::toupper(static_cast<unsigned char>(c))) != nullptr && c;
}

bool endsWith(const std::string &s, const char *suffix)
{
    // The size is tested first because s.size() - n would wrap around for a suffix longer than the
    // word. The comparison is case-sensitive.
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string asciiLower(const std::string &s)
{
    std::string out(s);
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The doubled consonant after a vowel before a suffix, e.g. "runn" + "ing".
bool doubled(const std::string &w, size_t suffix)
{
    // Reads three letters before the suffix, so the word needs at least suffix + 3 letters; the
    // callers test the length first. For "running" with suffix 3 it compares w[3] and w[2], both
    // "n", and finds the vowel "u" in w[1].
    const size_t n = w.size();
    const char a = w[n - suffix - 1], b = w[n - suffix - 2];
    return a == b && !isVowel(a) && isVowel(w[n - suffix - 3]);
}

size_t codePoints(const gunichar *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace

bool isPlainAscii(const char *text)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p & 0x80)
            return false;
    }
    return true;
}

bool hasWildcard(const char *text)
{
    return std::strpbrk(text, "*?") != nullptr;
}

// When both searches fail, *index keeps the position the exact search left there, since
// findSimilar writes it only on success.
bool DictShelf::findInBook(const char *word, int *index, int book)
{
    if (m_books[size_t(book)]->find(word, index))
        return true;
    return findSimilar(word, index, book);
}

bool DictShelf::findSimilar(const char *word, int *index, int book)
{
    DictBook *b = m_books[size_t(book)];
    if (!g_utf8_validate(word, -1, nullptr) || !*word)
        return false;
    int found = 0;
    // A variant equal to the word itself is skipped: findInBook has already searched for it.
    auto tryVariant = [&](const char *candidate) {
        return std::strcmp(candidate, word) != 0 && b->find(candidate, &found);
    };

    gchar *lower = g_utf8_strdown(word, -1);
    gchar *upper = g_utf8_strup(word, -1);
    const char *rest = g_utf8_next_char(word);
    gchar *firstUpper = g_utf8_strup(word, rest - word);
    // Only the first code point is raised and the rest keeps its case: "paris" gives "Paris", but
    // "pARIS" gives "PARIS".
    gchar *capital = g_strconcat(firstUpper, rest, nullptr);
    const bool caseFound = tryVariant(lower) || tryVariant(upper) || tryVariant(capital);
    g_free(lower);
    g_free(upper);
    g_free(firstUpper);
    g_free(capital);
    if (caseFound) {
        *index = found;
        return true;
    }
    // The suffix rules below cut and compare single bytes, which are whole letters only in ASCII
    // text.
    if (!isPlainAscii(word))
        return false;

    const std::string w(word);
    const size_t n = w.size();
    const bool capitalWord = w[0] >= 'A' && w[0] <= 'Z';
    // A candidate, then its lower-case form when the ending was in capitals
    // or the word begins with one.
    auto tryCandidate = [&](const std::string &candidate, bool upperEnding) {
        if (b->find(candidate.c_str(), &found))
            return true;
        // "RUNNING" is tried as "RUN" and then "run"; "Walks" as "Walk" and then "walk".
        if (upperEnding || capitalWord) {
            const std::string lowered = asciiLower(candidate);
            if (lowered != candidate && b->find(lowered.c_str(), &found))
                return true;
        }
        return false;
    };
    // Which ending matched: 1 in capitals, 2 in lower case, 0 none.
    auto ending = [&](const char *up, const char *low) {
        // An ending in mixed case, such as "Ing", matches neither form and gives 0.
        return endsWith(w, up) ? 1 : endsWith(w, low) ? 2 : 0;
    };

    // The rules run in order until one yields a key of the book, so an earlier rule wins.
    // "studied" is tried as "studie" by rule 1, "studi" by rule 5 and "study" by rule 6.
    bool ok = false;
    int e;
    // 1: -s, -ed: drop the last letter.
    if (!ok && n > 1) {
        // For -ed only the "d" goes here, which suits stems ending in e: "loved" gives "love".
        // Rule 5 removes the whole ending.
        e = endsWith(w, "S") || endsWith(w, "ED") ? 1 : (endsWith(w, "s") || endsWith(w, "ed")) ? 2 : 0;
        if (e)
            ok = tryCandidate(w.substr(0, n - 1), e == 1);
    }
    // 2: -ly.
    if (!ok && n > 2 && (e = ending("LY", "ly"))) {
        if (n > 5 && doubled(w, 2))
            ok = tryCandidate(w.substr(0, n - 3), e == 1);
        if (!ok)
            ok = tryCandidate(w.substr(0, n - 2), e == 1);
    }
    // 3: -ing, also with a final e.
    if (!ok && n > 3 && (e = ending("ING", "ing"))) {
        // The form with one consonant less goes first, then the full stem, then the stem with e:
        // "falling" is tried as "fal", "fall", "falle". "making" is too short for the first step
        // and reaches "make" by the last.
        if (n > 6 && doubled(w, 3))
            ok = tryCandidate(w.substr(0, n - 4), e == 1);
        if (!ok)
            ok = tryCandidate(w.substr(0, n - 3), e == 1);
        if (!ok)
            ok = tryCandidate(w.substr(0, n - 3) + (e == 1 ? "E" : "e"), e == 1);
    }
    // 4: -es after x, s, o, sh, ch.
    if (!ok && n > 3) {
        e = 0;
        // "watches" has "ch" at n - 4 and gives "watch". The test n != 4 keeps a word such as
        // "shes" from being cut down to "sh".
        if (endsWith(w, "ES")
            && (std::strchr("XSO", w[n - 3]) || (n != 4 && (w.compare(n - 4, 2, "SH") == 0 || w.compare(n - 4, 2, "CH") == 0))))
            e = 1;
        else if (endsWith(w, "es")
                 && (std::strchr("xso", w[n - 3]) || (n != 4 && (w.compare(n - 4, 2, "sh") == 0 || w.compare(n - 4, 2, "ch") == 0))))
            e = 2;
        if (e)
            ok = tryCandidate(w.substr(0, n - 2), e == 1);
    }
    // 5: -ed.
    if (!ok && n > 3 && (e = ending("ED", "ed"))) {
        if (n > 5 && doubled(w, 2))
            ok = tryCandidate(w.substr(0, n - 3), e == 1);
        if (!ok)
            ok = tryCandidate(w.substr(0, n - 2), e == 1);
    }
    // 6, 7: -ied, -ies to -y.
    if (!ok && n > 3 && (e = ending("IED", "ied")))
        ok = tryCandidate(w.substr(0, n - 3) + (e == 1 ? "Y" : "y"), e == 1);
    if (!ok && n > 3 && (e = ending("IES", "ies")))
        ok = tryCandidate(w.substr(0, n - 3) + (e == 1 ? "Y" : "y"), e == 1);
    // 8: -er; 9: -est.
    if (!ok && n > 2 && (e = ending("ER", "er")))
        ok = tryCandidate(w.substr(0, n - 2), e == 1);
    if (!ok && n > 3 && (e = ending("EST", "est")))
        ok = tryCandidate(w.substr(0, n - 3), e == 1);
    if (ok)
        *index = found;
    return ok;
}

// The results array needs room for 100 keys per book, as nothing here checks its size. The stored
// strings are copies that the caller frees with g_free.
int DictShelf::matchPattern(const char *pattern, char **results)
{
    GPatternSpec *spec = g_pattern_spec_new(pattern);
    int stored = 0;
    // Room for 100 matches of one book and the closing -1.
    int indices[101];
    for (DictBook *b : m_books) {
        b->matchPattern(spec, indices, 101);
        for (int i = 0; i < 101 && indices[i] != -1; ++i) {
            const char *k = b->key(indices[i]);
            bool seen = false;
            // The same key may come from several books; it is stored once, compared byte by byte.
            for (int j = 0; j < stored && !seen; ++j)
                seen = std::strcmp(results[j], k) == 0;
            if (!seen)
                results[stored++] = g_strdup(k);
        }
    }
    g_pattern_spec_free(spec);
    std::sort(results, results + stored, [](const char *a, const char *b) { return foldedLess(a, b); });
    return stored;
}

// Walks every key of each book whose range covers the word and keeps the n nearest distinct keys.
// Keys left in candidates belong to the caller, who frees them with g_free. Rejected input returns
// false before candidates is touched.
bool DictShelf::findFuzzy(const char *word, FuzzyCandidate *candidates, int n)
{
    if (!word || !*word || n < 1 || !g_utf8_validate(word, -1, nullptr))
        return false;
    for (int i = 0; i < n; ++i) {
        candidates[i].key = nullptr;
        // An empty slot counts as a match at exactly the limit, so a key below the limit can
        // replace it.
        candidates[i].distance = fuzzyLimit;
    }
    int limit = fuzzyLimit;
    gchar *lowered = g_utf8_strdown(word, -1);
    glong qlen = 0;
    gunichar *query = g_utf8_to_ucs4_fast(lowered, -1, &qlen);
    g_free(lowered);
    DistanceTable table;
    std::vector<gunichar> asciiKey(size_t(qlen) + 1);
    bool found = false;
    for (DictBook *b : m_books) {
        const int count = b->wordcount();
        // A word sorting before the book's first key or after its last skips the whole book. The
        // count is tested first, so an empty book is never asked for a key.
        if (count <= 0 || foldedCompare(word, b->key(0)) < 0 || foldedCompare(word, b->key(count - 1)) > 0)
            continue;
        DictBook::IndexHold hold(b);
        for (int i = 0; i < count; ++i) {
            const char *k = b->key(i);
            const unsigned char *c = reinterpret_cast<const unsigned char *>(k);
            while (*c && *c < 0x80)
                ++c;
            int d;
            if (!*c) {
                // ASCII: its own length and lower case, without copies.
                const glong klen = glong(c - reinterpret_cast<const unsigned char *>(k));
                if (klen - qlen >= limit || qlen - klen >= limit)
                    continue;
                // A longer key is cut to the query's length, so its extra letters at the end cost
                // nothing: "house" against "hous" has distance 0. This also keeps the copy within
                // asciiKey.
                const glong n = std::min(klen, qlen);
                for (glong j = 0; j < n; ++j)
                    asciiKey[size_t(j)] = gunichar(g_ascii_tolower(k[j]));
                asciiKey[size_t(n)] = 0;
                d = table.distance(asciiKey.data(), query, limit);
            } else {
                if (!g_utf8_validate(k, -1, nullptr))
                    continue;
                const glong klen = g_utf8_strlen(k, -1);
                if (klen - qlen >= limit || qlen - klen >= limit)
                    continue;
                gchar *lk = g_utf8_strdown(k, -1);
                // Lower-casing can change the number of code points, so the lowered key is
                // measured again before it is cut at qlen.
                if (klen > qlen && g_utf8_strlen(lk, -1) > qlen)
                    *g_utf8_offset_to_pointer(lk, qlen) = '\0';
                gunichar *kc = g_utf8_to_ucs4_fast(lk, -1, nullptr);
                g_free(lk);
                d = table.distance(kc, query, limit);
                g_free(kc);
            }
            // A distance as large as the query would mean that nothing of it need match: for "at",
            // the key "no" at distance 2 is dropped though the limit is 3.
            if (d >= limit || d >= qlen)
                continue;
            found = true;
            bool held = false;
            for (int j = 0; j < n && !held; ++j)
                held = candidates[j].key && std::strcmp(candidates[j].key, k) == 0;
            if (held)
                continue;
            int slot = 0;
            // The limit is the largest distance in the slots, so at least one slot equals it; the
            // last such slot is replaced.
            for (int j = 0; j < n; ++j) {
                if (candidates[j].distance == limit)
                    slot = j;
            }
            g_free(candidates[slot].key);
            // The key is copied because a disk-mode book overwrites its key buffer at the next
            // key() call.
            candidates[slot].key = g_strdup(k);
            candidates[slot].distance = d;
            // The limit falls only when no slot holds the old maximum. With four slots filled at
            // 1, 2, 2, 1 it becomes 2, and from then on only keys at distance 0 or 1 get in.
            limit = 0;
            for (int j = 0; j < n; ++j)
                limit = std::max(limit, candidates[j].distance);
        }
    }
    g_free(query);
    if (found) {
        // Empty slots still carry fuzzyLimit, above any stored distance, so they end up last.
        std::sort(candidates, candidates + n, [](const FuzzyCandidate &a, const FuzzyCandidate &b) {
            if (a.distance != b.distance)
                return a.distance < b.distance;
            if (a.key && b.key)
                return foldedLess(a.key, b.key);
            return a.key && !b.key;
        });
    }
    return found;
}

// ---------------------------------------------------------------- DistanceTable

DistanceTable::DistanceTable()
    : m_cells(static_cast<int *>(g_try_malloc(2500 * sizeof(int))))
    , m_capacity(m_cells ? 2500 : 0)
{
}

DistanceTable::~DistanceTable()
{
    g_free(m_cells);
}

// The result is exact only below the limit; from the limit upwards it just tells the caller to
// drop the key. The cells are reused between calls, so one table can't serve two calls at once.
int DistanceTable::distance(const gunichar *s, const gunichar *t, int limit)
{
    size_t n = codePoints(s), m = codePoints(t);
    // Equal letters at both ends don't change the distance; removing them shrinks the table.
    // "form" and "from" come down to "or" and "ro".
    while (n && m && *s == *t) {
        ++s;
        ++t;
        --n;
        --m;
    }
    while (n && m && s[n - 1] == t[m - 1]) {
        --n;
        --m;
    }
    if (!n || !m || !m_cells)
        return int(n + m);
    // The distance is symmetric, so the shorter string can become s; m - n below then can't wrap
    // around.
    if (m < n) {
        std::swap(s, t);
        std::swap(n, m);
    }
    // At least m - n insertions are needed, so the length difference alone can settle it.
    if (int(m - n) >= limit)
        return int(m - n);
    const size_t cells = (n + 1) * (m + 1);
    if (cells > m_capacity) {
        int *grown = static_cast<int *>(g_try_realloc(m_cells, 2 * cells * sizeof(int)));
        // A failed g_try_realloc leaves the old block valid and still owned by m_cells. The value
        // returned is larger than any real distance of the two strings.
        if (!grown)
            return int(n + m + 2);
        m_cells = grown;
        m_capacity = 2 * cells;
    }
    const size_t w = m + 1;
    int *d = m_cells;
    // Cell d[a * w + b] is the distance between the first a letters of s and the first b of t.
    // Against an empty string that is the other's length.
    for (size_t a = 0; a <= n; ++a)
        d[a * w] = int(a);
    for (size_t b = 0; b <= m; ++b)
        d[b] = int(b);
    auto fill = [&](size_t a, size_t b) {
        int v = std::min(d[(a - 1) * w + b] + 1, d[a * w + b - 1] + 1);
        v = std::min(v, d[(a - 1) * w + b - 1] + (s[a - 1] == t[b - 1] ? 0 : 1));
        // Two swapped neighbours cost 1 instead of 2. For "or" and "ro" the last cell first gets
        // 2, equal to d[0] + 2, and is lowered to 1.
        if (a >= 2 && b >= 2 && s[a - 1] == t[b - 2] && s[a - 2] == t[b - 1] && v == d[(a - 2) * w + b - 2] + 2)
            --v;
        d[a * w + b] = v;
    };
    const size_t diff = m - n;
    // Step i fills row i up to column i + diff - 1, then column i + diff down to row i, so every
    // neighbour that fill reads is ready. With n = 2 and m = 4, step 1 fills (1,1) to (1,3); step
    // 2 fills (2,1) to (2,3), then (1,4) and (2,4).
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j + 1 <= i + diff; ++j)
            fill(i, j);
        for (size_t k = 1; k <= i; ++k)
            fill(k, i + diff);
        // This cell lies on the diagonal that ends at the result, and values never fall along it,
        // so once the limit is reached the result can't be below it.
        if (d[i * w + i + diff] >= limit)
            return d[i * w + i + diff];
    }
    return d[n * w + m];
}
