// Makes the stroke input table from the stroke dictionary of the Rime data:
//   xt9strokegen <stroke.dict.yaml> <compiled stroke.table.txt> <s2t.json> <t2s.json> <out.cpp>
// Strokes h s p n z become the digits 1 to 5. Only characters of the basic
// ideograph block are kept. The weights come from the compiled table, which
// weighs traditional characters only; a simplified character takes the
// weight of its traditional form when that is higher than its own. The
// weights are numbers of any form ("4.82293e+06" for the most used
// characters). Each character is marked by the OpenCC tables as a
// simplified-only form, a traditional-only form or one both scripts share.

#include "input/xt9/xt9stroketable.h"

#include <opencc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The code point of a UTF-8 string holding exactly one character of the
// basic multilingual plane, else 0.
unsigned single(const std::string &s)
{
    if (s.size() == 3 && (static_cast<unsigned char>(s[0]) & 0xF0) == 0xE0)
        return ((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    return 0;
}

bool digits(const std::string &strokes, std::string *out)
{
    out->clear();
    for (char c : strokes) {
        switch (c) {
        case 'h': *out += '1'; break;
        case 's': *out += '2'; break;
        case 'p': *out += '3'; break;
        case 'n': *out += '4'; break;
        case 'z': *out += '5'; break;
        default: return false;
        }
    }
    return !out->empty();
}

// A weight of the compiled table: a decimal number in any form ("1458",
// "4.82293e+06"); false when the text is none.
bool parseWeight(const std::string &text, unsigned *weight)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(v) || v < 0)
        return false;
    while (*end == ' ' || *end == '\r')
        ++end;
    if (*end)
        return false;
    *weight = v >= 4294967295.0 ? 4294967295u : unsigned(std::lround(v));
    return true;
}

// The character that OpenCC makes of one character, 0 when it makes none.
unsigned convertOne(opencc_t od, const std::string &ch)
{
    char *converted = opencc_convert_utf8(od, ch.c_str(), ch.size());
    if (!converted)
        return 0;
    const unsigned c = single(converted);
    opencc_convert_utf8_free(converted);
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::cerr << "usage: xt9strokegen stroke.dict.yaml stroke.table.txt s2t.json t2s.json out.cpp\n";
        return 2;
    }
    std::map<unsigned, unsigned> weights;
    {
        std::ifstream table(argv[2]);
        if (!table) {
            std::cerr << "xt9strokegen: cannot read " << argv[2] << "\n";
            return 1;
        }
        std::string line;
        while (std::getline(table, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream in(line);
            std::string ch, strokes, number;
            unsigned weight = 0;
            if (std::getline(in, ch, '\t') && std::getline(in, strokes, '\t') && std::getline(in, number, '\t')
                && parseWeight(number, &weight)) {
                const unsigned c = single(ch);
                if (c && weight > weights[c])
                    weights[c] = weight;
            }
        }
    }

    opencc_t od = opencc_open(argv[3]);
    if (od == reinterpret_cast<opencc_t>(-1)) {
        std::cerr << "xt9strokegen: cannot open " << argv[3] << "\n";
        return 1;
    }
    opencc_t toSimplified = opencc_open(argv[4]);
    if (toSimplified == reinterpret_cast<opencc_t>(-1)) {
        std::cerr << "xt9strokegen: cannot open " << argv[4] << "\n";
        opencc_close(od);
        return 1;
    }

    std::ifstream dict(argv[1]);
    if (!dict) {
        std::cerr << "xt9strokegen: cannot read " << argv[1] << "\n";
        return 1;
    }
    struct Row
    {
        unsigned character;
        unsigned weight;
        int script;
        std::string strokes;
    };
    std::vector<Row> rows;
    std::string line;
    bool body = false;
    while (std::getline(dict, line)) {
        if (!body) {
            body = line == "...";
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string ch = line.substr(0, tab);
        std::string strokes;
        const unsigned c = single(ch);
        if (c < 0x4E00 || c > 0x9FFF || !digits(line.substr(tab + 1), &strokes))
            continue;
        unsigned weight = weights.count(c) ? weights[c] : 0;
        const unsigned t = convertOne(od, ch);
        if (t && t != c && weights.count(t) && weights[t] > weight)
            weight = weights[t];
        // A character that becomes another in simplified text is a
        // traditional-only form; one that becomes another in traditional
        // text only, a simplified-only form.
        const unsigned s = convertOne(toSimplified, ch);
        const int script = s && s != c ? XT9StrokeTraditional : t && t != c ? XT9StrokeSimplified : XT9StrokeShared;
        rows.push_back({c, weight, script, strokes});
    }
    opencc_close(od);
    opencc_close(toSimplified);

    std::ofstream out(argv[5]);
    out << "// Generated by xt9strokegen from the Rime stroke dictionary. Do not edit.\n"
           "#include \"input/xt9/xt9stroketable.h\"\n\n"
           "const XT9StrokeEntry xt9StrokeTable[] = {\n";
    for (const Row &r : rows)
        out << "    {0x" << std::hex << r.character << std::dec << ", " << r.weight << "u, " << r.script << ", \""
            << r.strokes << "\"},\n";
    out << "};\n\nconst int xt9StrokeTableSize = " << rows.size() << ";\n";
    if (!out) {
        std::cerr << "xt9strokegen: cannot write " << argv[5] << "\n";
        return 1;
    }
    return rows.empty() ? 1 : 0;
}
