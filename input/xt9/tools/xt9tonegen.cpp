// Makes the table of toned readings from the Terra Pinyin dictionary of the
// Rime data, with how much each reading is used counted on the Rime essay:
//   xt9tonegen <terra_pinyin.dict.yaml> <essay.txt> <t2tw.json> <out.cpp>
// Keeps the readings of single characters of the basic multilingual plane,
// each a Pinyin syllable as the decoder spells it (u-umlaut as "v", so
// "lue" and "nue" for the dictionary's "lve" and "nve") followed by its tone
// digit, 1 to 5, and its share of the character's use in percent (the
// dictionary's "90%"; 100 where it gives none). Readings the dictionary
// gives 0 % are left out.
//
// The use of a reading: every word of the essay counts its use for each of
// its characters in the reading the dictionary gives the word (its tone
// changes in speech included, 一 in 一個 read yi2), or, for a word the
// dictionary does not list, for each of the character's readings by its
// share, as Rime weighs them (a reading given none has an equal part of
// what the given ones leave), 一 and 不 changed in tone before the next
// character as in the words it lists. The dictionary and the essay write
// the traditional forms of OpenCC's standard; the program shows the Taiwan
// forms (著 for 着, 裡 for 裏, 為 for 爲), so a character's readings and
// their use are also given to its Taiwan form (t2tw.json), which is how
// the program looks them up.
// Sorted by character, then reading, without repeats (the larger share
// kept, the uses added).

#include "input/xt9/tools/rimedict.h"

#include <opencc.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// "guo2" as it stands; false for anything that is not letters and a tone.
bool reading(std::string text, std::string *out)
{
    if (text.size() < 2)
        return false;
    const char tone = text.back();
    if (tone < '1' || tone > '5')
        return false;
    text.pop_back();
    for (char c : text)
        if (c < 'a' || c > 'z')
            return false;
    if (text == "lve" || text == "nve")
        text = text.substr(0, 1) + "ue";
    *out = text + tone;
    return true;
}

// The characters of a UTF-8 text, each its code point (0 for one outside
// the basic multilingual plane or not well formed).
std::vector<unsigned> characters(const std::string &text)
{
    std::vector<unsigned> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        out.push_back(n == 3 && i + 3 <= text.size() ? rimeSingle(text.substr(i, 3)) : 0);
        i += n;
    }
    return out;
}

std::vector<std::string> syllables(const std::string &code)
{
    std::vector<std::string> out;
    std::istringstream in(code);
    std::string s;
    while (in >> s)
        out.push_back(s);
    return out;
}

std::string utf8(unsigned c)
{
    std::string s;
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
    return s;
}

// The character OpenCC makes of one character, the character itself when
// it makes none.
unsigned convertOne(opencc_t od, unsigned c)
{
    const std::string in = utf8(c);
    char *converted = opencc_convert_utf8(od, in.c_str(), in.size());
    if (!converted)
        return c;
    const unsigned out = rimeSingle(converted);
    opencc_convert_utf8_free(converted);
    return out ? out : c;
}

// The tone changes of 一 and 不 in speech, which the dictionary writes in
// the words it lists and leaves out of the readings of the words it does
// not: 一 is read yi2 before a fourth tone and yi4 before the others, 不
// bu2 before a fourth tone. The reading a character takes before one read
// `next`, empty when it keeps its own.
std::string toneChange(unsigned c, const std::string &next)
{
    if (next.empty() || next.back() == '5')
        return std::string();
    if (c == 0x4E00)
        return next.back() == '4' ? "yi2" : "yi4";
    if (c == 0x4E0D && next.back() == '4')
        return "bu2";
    return std::string();
}

struct Reading
{
    std::string reading;
    int share;
    bool given;   // the dictionary gives the share
    double use = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::cerr << "usage: xt9tonegen terra_pinyin.dict.yaml essay.txt t2tw.json out.cpp\n";
        return 2;
    }
    std::ifstream dict(argv[1]);
    if (!dict) {
        std::cerr << "xt9tonegen: cannot read " << argv[1] << "\n";
        return 1;
    }
    // The readings of each character, and the readings of the words listed.
    std::map<unsigned, std::vector<Reading>> chars;
    std::map<std::string, std::vector<std::vector<std::string>>> words;
    readRimeDictionaryWeighted(dict, [&](const std::string &text, const std::string &code, const std::string &weight) {
        const unsigned c = rimeSingle(text);
        if (!c) {
            std::vector<std::string> rs;
            for (const std::string &s : syllables(code)) {
                std::string r;
                if (!reading(s, &r))
                    return;
                rs.push_back(r);
            }
            if (rs.size() > 1)
                words[text].push_back(rs);
            return;
        }
        std::string r;
        if (c < 0x3400 || !reading(code, &r))
            return;
        int share = 100;
        if (!weight.empty() && weight.back() == '%') {
            double percent = 100;
            try {
                percent = std::stod(weight.substr(0, weight.size() - 1));
            } catch (...) {
                percent = 100;
            }
            if (percent <= 0)
                return;   // a reading nobody uses
            share = std::max(1, std::min(100, int(percent + 0.5)));
        }
        std::vector<Reading> &rs = chars[c];
        const bool given = !weight.empty() && weight.back() == '%';
        for (Reading &kept : rs)
            if (kept.reading == r) {
                kept.share = std::max(kept.share, share);
                kept.given = kept.given || given;
                return;
            }
        rs.push_back({r, share, given});
    });
    if (chars.empty()) {
        std::cerr << "xt9tonegen: no readings in " << argv[1] << "\n";
        return 1;
    }

    // The use of each reading, counted on the essay's words.
    std::ifstream essay(argv[2]);
    if (!essay) {
        std::cerr << "xt9tonegen: cannot read " << argv[2] << "\n";
        return 1;
    }
    const auto byShares = [&](unsigned c, double n) {
        const auto it = chars.find(c);
        if (it == chars.end())
            return;
        // A reading the dictionary gives no share has an equal part of what
        // the given shares leave.
        int given = 0, others = 0;
        for (const Reading &r : it->second) {
            given += r.given ? r.share : 0;
            others += r.given ? 0 : 1;
        }
        const double rest = others ? std::max(0, 100 - given) / double(others) : 0;
        for (Reading &r : it->second)
            r.use += n * (r.given ? r.share : rest) / 100;
    };
    const auto readingOf = [&](unsigned c, const std::string &wanted) -> Reading * {
        const auto it = chars.find(c);
        if (it != chars.end())
            for (Reading &r : it->second)
                if (r.reading == wanted)
                    return &r;
        return nullptr;
    };
    // The reading of the character with the largest share, empty for none.
    const auto mainReading = [&](unsigned c) {
        const auto it = chars.find(c);
        const Reading *best = nullptr;
        if (it != chars.end())
            for (const Reading &r : it->second)
                if (!best || r.share > best->share)
                    best = &r;
        return best ? best->reading : std::string();
    };
    std::string line;
    while (std::getline(essay, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string text = line.substr(0, tab);
        double n = 0;
        try {
            n = std::stod(line.substr(tab + 1));
        } catch (...) {
            continue;
        }
        if (!(n > 0))
            continue;
        const std::vector<unsigned> cs = characters(text);
        const auto listed = words.find(text);
        std::vector<const std::vector<std::string> *> given;
        if (listed != words.end())
            for (const std::vector<std::string> &rs : listed->second)
                if (rs.size() == cs.size())
                    given.push_back(&rs);
        if (given.empty()) {
            for (size_t k = 0; k < cs.size(); ++k) {
                const std::string changed = k + 1 < cs.size() ? toneChange(cs[k], mainReading(cs[k + 1])) : std::string();
                Reading *found = changed.empty() ? nullptr : readingOf(cs[k], changed);
                if (found)
                    found->use += n;
                else
                    byShares(cs[k], n);
            }
            continue;
        }
        // Each of the listed readings of the word takes an equal part.
        const double part = n / given.size();
        for (const std::vector<std::string> *rs : given)
            for (size_t k = 0; k < cs.size(); ++k) {
                const auto it = chars.find(cs[k]);
                if (it == chars.end())
                    continue;
                Reading *found = readingOf(cs[k], (*rs)[k]);
                if (found)
                    found->use += part;
                else
                    byShares(cs[k], part);   // a reading the character keeps none of
            }
    }

    // The Taiwan forms get the readings and uses of the forms they stand for.
    opencc_t toTaiwan = opencc_open(argv[3]);
    if (toTaiwan == reinterpret_cast<opencc_t>(-1)) {
        std::cerr << "xt9tonegen: cannot open " << argv[3] << "\n";
        return 1;
    }
    std::map<std::pair<unsigned, std::string>, std::pair<int, double>> rows;
    for (const auto &c : chars) {
        const unsigned shown = convertOne(toTaiwan, c.first);
        for (const Reading &r : c.second) {
            for (unsigned to : {c.first, shown}) {
                auto &row = rows[{to, r.reading}];
                row.first = std::max(row.first, r.share);
                row.second += r.use;
                if (to == shown)
                    break;
            }
        }
    }
    opencc_close(toTaiwan);

    std::ofstream out(argv[4]);
    out << "// Generated by xt9tonegen from the Terra Pinyin dictionary and the Rime essay. Do not edit.\n"
           "#include \"input/xt9/xt9tonetable.h\"\n\n"
           "const XT9ToneEntry xt9ToneTable[] = {\n";
    for (const auto &r : rows) {
        const double use = std::min(std::round(r.second.second), 4294967295.0);
        out << "    {0x" << std::hex << r.first.first << std::dec << ", \"" << r.first.second << "\", "
            << r.second.first << ", " << static_cast<unsigned long>(use) << "u},\n";
    }
    out << "};\n\nconst int xt9ToneTableSize = " << rows.size() << ";\n";
    if (!out) {
        std::cerr << "xt9tonegen: cannot write " << argv[4] << "\n";
        return 1;
    }
    return 0;
}
