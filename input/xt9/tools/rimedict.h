#ifndef RIMEDICT_H
#define RIMEDICT_H

// Reading the Rime dictionaries (".dict.yaml") for the table generators:
// after the header's "..." line, one entry a line, the text and its code
// apart by a tab, further columns after more tabs; "#" begins a comment.

#include <istream>
#include <string>

// The code point of a UTF-8 string holding exactly one character of the
// basic multilingual plane, else 0.
inline unsigned rimeSingle(const std::string &s)
{
    if (s.size() == 3 && (static_cast<unsigned char>(s[0]) & 0xF0) == 0xE0)
        return ((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    return 0;
}

// Calls entry(text, code, weight) for every entry of the dictionary's body;
// code is the second column alone, weight the third (empty when there is
// none: a share such as "90%" or a use count).
template <typename Entry>
void readRimeDictionaryWeighted(std::istream &dict, Entry entry)
{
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
        const size_t end = line.find('\t', tab + 1);
        std::string weight;
        if (end != std::string::npos) {
            const size_t after = line.find('\t', end + 1);
            weight = line.substr(end + 1, after == std::string::npos ? std::string::npos : after - end - 1);
        }
        entry(line.substr(0, tab), line.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1),
              weight);
    }
}

// Calls entry(text, code) for every entry of the dictionary's body.
template <typename Entry>
void readRimeDictionary(std::istream &dict, Entry entry)
{
    readRimeDictionaryWeighted(dict, [&](const std::string &text, const std::string &code, const std::string &) {
        entry(text, code);
    });
}

#endif
