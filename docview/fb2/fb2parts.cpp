// Cutting a large FB2 book into parts (see fb2parts.h).
#include "docview/fb2/fb2parts.h"

#include "docview/mupdf/mupdfcore.h"

#include <QSet>

#include <algorithm>

#include <cstring>

namespace {

// An element the cutter cares about: the root, its children, the
// sections of the main body and the cover.
struct Element
{
    int start = 0;          // '<' of the start tag
    int tagEnd = 0;         // just after the start tag's '>'
    int closeStart = 0;     // '<' of the end tag (tagEnd when empty)
    int end = 0;            // just after the end tag
    QByteArray qname;
    QByteArray local;
    QVector<int> sections;  // child sections, in order
    int parent = -1;        // a section's enclosing section; -1 directly in the body
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameEnd(char c)
{
    return isSpace(c) || c == '/' || c == '>';
}

QByteArray localName(const QByteArray &qname)
{
    const int colon = qname.lastIndexOf(':');
    return colon < 0 ? qname : qname.mid(colon + 1);
}

class Scanner
{
public:
    explicit Scanner(const QByteArray &xml) : m_xml(xml), m_d(xml.constData()), m_n(xml.size()) {}

    // Reads the whole document; false when it is not what the cutter
    // understands.
    bool scan();

    QVector<Element> elements;
    int root = -1;
    QVector<int> rootChildren;
    int cover = -1;
    int mainBody = -1;
    bool oddRootText = false;
    bool tooDeep = false;   // elements nested deeper than MuPDF lays out

private:
    int find(const char *what, int from) const
    {
        return m_xml.indexOf(QByteArray::fromRawData(what, int(std::strlen(what))), from);
    }
    bool startsWith(int at, const char *what) const
    {
        const int len = int(std::strlen(what));
        return at + len <= m_n && std::memcmp(m_d + at, what, size_t(len)) == 0;
    }
    // Just after the '>' that ends the markup starting at from, quotes
    // respected (and, in a document type declaration, its internal subset
    // in brackets); -1 when there is none.
    int markupClose(int from, bool subset = false) const
    {
        char quote = 0;
        int brackets = 0;
        for (int k = from; k < m_n; ++k) {
            const char c = m_d[k];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (subset && (c == '[' || c == ']')) {
                brackets += c == '[' ? 1 : -1;
            } else if (c == '>' && brackets <= 0) {
                return k + 1;
            }
        }
        return -1;
    }

    const QByteArray &m_xml;
    const char *m_d;
    int m_n;
};

bool Scanner::scan()
{
    struct Open
    {
        int nameFrom;
        int nameLength;
        int record;         // index in elements, or -1
        bool splittable;    // a body or a recorded section: its child sections are recorded
    };
    QVector<Open> stack;
    int at = 0;
    int textFrom = 0;
    while (at < m_n) {
        const void *lt = std::memchr(m_d + at, '<', size_t(m_n - at));
        if (!lt)
            break;
        at = int(static_cast<const char *>(lt) - m_d);
        // Character data at the root's own level, and after the root, must
        // be white space.
        if (stack.size() == 1 || (stack.isEmpty() && root >= 0)) {
            for (int k = textFrom; k < at && !oddRootText; ++k)
                oddRootText = !isSpace(m_d[k]);
        }
        if (startsWith(at, "<!--")) {
            const int close = find("-->", at + 4);
            if (close < 0)
                return false;
            at = textFrom = close + 3;
            continue;
        }
        if (startsWith(at, "<![CDATA[")) {
            const int close = find("]]>", at + 9);
            if (close < 0 || stack.isEmpty())
                return false;
            at = textFrom = close + 3;
            // CDATA text at the root's level counts as text there.
            if (stack.size() == 1)
                oddRootText = true;
            continue;
        }
        if (startsWith(at, "<?")) {
            const int close = find("?>", at + 2);
            if (close < 0)
                return false;
            at = textFrom = close + 2;
            continue;
        }
        if (startsWith(at, "<!")) {
            if (!stack.isEmpty() || root >= 0)
                return false;
            const int close = markupClose(at + 2, true);
            if (close < 0)
                return false;
            at = textFrom = close;
            continue;
        }
        if (at + 1 < m_n && m_d[at + 1] == '/') {
            int k = at + 2;
            while (k < m_n && !isNameEnd(m_d[k]))
                ++k;
            const int close = markupClose(k);
            if (stack.isEmpty() || close < 0)
                return false;
            const Open top = stack.takeLast();
            if (top.nameLength != k - at - 2 || std::memcmp(m_d + top.nameFrom, m_d + at + 2, size_t(top.nameLength)) != 0)
                return false;
            if (top.record >= 0) {
                elements[top.record].closeStart = at;
                elements[top.record].end = close;
            }
            at = textFrom = close;
            continue;
        }
        int k = at + 1;
        while (k < m_n && !isNameEnd(m_d[k]))
            ++k;
        if (k == at + 1)
            return false;
        const int close = markupClose(k);
        if (close < 0)
            return false;
        if (stack.isEmpty() && root >= 0)
            return false;   // a second root
        const bool empty = m_d[close - 2] == '/';
        // The local name, without a namespace prefix.
        int localFrom = k;
        while (localFrom > at + 1 && m_d[localFrom - 1] != ':')
            --localFrom;
        const auto is = [&](const char *name) {
            const int len = int(std::strlen(name));
            return k - localFrom == len && std::memcmp(m_d + localFrom, name, size_t(len)) == 0;
        };
        const int depth = stack.size();
        const int parentRecord = !stack.isEmpty() && stack.last().splittable ? stack.last().record : -1;
        const bool section = is("section");
        int index = -1;
        if (depth <= 1 || (section && parentRecord >= 0) || (is("coverpage") && cover < 0 && mainBody < 0)) {
            Element e;
            e.start = at;
            e.tagEnd = close;
            e.closeStart = close;
            e.end = close;
            e.qname = QByteArray(m_d + at + 1, k - at - 1);
            e.local = QByteArray(m_d + localFrom, k - localFrom);
            index = elements.size();
            elements << e;
            if (depth == 0) {
                root = index;
            } else if (depth == 1) {
                rootChildren << index;
            } else if (section) {
                elements[parentRecord].sections << index;
                elements[index].parent = parentRecord == mainBody ? -1 : parentRecord;
            } else {
                cover = index;
            }
        }
        // Sections are split points only directly inside the first body or
        // inside another such section.
        bool splittable = false;
        if (depth == 1 && is("body") && mainBody < 0) {
            mainBody = index;
            splittable = true;
        } else if (depth >= 2 && section && index >= 0) {
            splittable = true;
        }
        if (!empty) {
            stack << Open{at + 1, k - at - 1, index, splittable};
            if (stack.size() > mk_max_markup_depth) {
                tooDeep = true;
                return false;
            }
        }
        at = textFrom = close;
    }
    if (!stack.isEmpty() || root < 0)
        return false;
    for (int k = textFrom; k < m_n && !oddRootText; ++k)
        oddRootText = !isSpace(m_d[k]);
    return true;
}

// The value of attribute name (local part) in a start tag; empty when absent.
QByteArray attribute(const QByteArray &xml, int from, int to, const QByteArray &name)
{
    const char *d = xml.constData();
    int k = from + 1;
    while (k < to && !isNameEnd(d[k]))
        ++k;
    while (k < to) {
        while (k < to && (isSpace(d[k]) || d[k] == '/' || d[k] == '>'))
            ++k;
        const int nameFrom = k;
        while (k < to && d[k] != '=' && !isSpace(d[k]) && d[k] != '>')
            ++k;
        const QByteArray attr = localName(QByteArray(d + nameFrom, k - nameFrom));
        while (k < to && isSpace(d[k]))
            ++k;
        if (k >= to || d[k] != '=')
            continue;
        ++k;
        while (k < to && isSpace(d[k]))
            ++k;
        if (k >= to || (d[k] != '"' && d[k] != '\''))
            return QByteArray();
        const char quote = d[k++];
        const int valueFrom = k;
        while (k < to && d[k] != quote)
            ++k;
        if (attr == name)
            return QByteArray(d + valueFrom, k - valueFrom);
        ++k;
    }
    return QByteArray();
}

// The pictures a part's text points at: every href="#id".
QSet<QByteArray> referencedIds(const QByteArray &text)
{
    QSet<QByteArray> ids;
    const char *d = text.constData();
    const int n = text.size();
    int at = 0;
    while ((at = text.indexOf("href", at)) >= 0) {
        int k = at + 4;
        at = k;
        while (k < n && isSpace(d[k]))
            ++k;
        if (k >= n || d[k] != '=')
            continue;
        ++k;
        while (k < n && isSpace(d[k]))
            ++k;
        if (k + 1 >= n || (d[k] != '"' && d[k] != '\'') || d[k + 1] != '#')
            continue;
        const char quote = d[k];
        const int from = k + 2;
        const int to = text.indexOf(quote, from);
        if (to < 0)
            break;
        ids.insert(text.mid(from, to - from));
        at = to;
    }
    return ids;
}

// A stretch of the main body and the innermost section it lies in (-1:
// none), which a part that holds it opens around it with the sections
// that enclose that one.
struct Unit
{
    int from = 0;
    int to = 0;
    int wrapper = -1;
};

// The main body's sections in stretches. Walked with a stack of its own
// (a book may nest as deep as the scanner lets it); a stretch names its
// wrapping section only, which names its own parent.
class Cutter
{
public:
    Cutter(const Scanner &s, int partSize) : m_s(s), m_size(partSize) {}

    // A top-level section of the main body from from (the end of the
    // stretch before it) on.
    void addSection(int index, int from)
    {
        struct Frame
        {
            int index;
            int next;       // the next child section
            int previous;   // where the stretch after the last child starts
        };
        QVector<Frame> stack;
        // A section alone when it is small or has no sections; otherwise
        // its lead, and its child sections walked in turn.
        const auto enter = [&](int section, int wrapper, int start) {
            const Element &e = m_s.elements[section];
            if (e.end - start <= m_size || e.sections.isEmpty()) {
                units << Unit{start, e.end, wrapper};
                return;
            }
            if (start < e.start)
                units << Unit{start, e.start, wrapper};
            const int first = m_s.elements[e.sections.first()].start;
            units << Unit{e.tagEnd, first, section};
            stack << Frame{section, 0, first};
        };
        enter(index, -1, from);
        while (!stack.isEmpty()) {
            Frame &f = stack.last();
            const Element &e = m_s.elements[f.index];
            if (f.next < e.sections.size()) {
                const int child = e.sections.at(f.next++);
                const int start = f.previous;
                f.previous = m_s.elements[child].end;
                enter(child, f.index, start);   // f may move: not used after this
                continue;
            }
            if (f.previous < e.closeStart)
                units << Unit{f.previous, e.closeStart, f.index};
            stack.removeLast();
        }
    }

    // The sections a stretch lies in, outermost first.
    QVector<int> wrappers(const Unit &unit) const
    {
        QVector<int> chain;
        for (int w = unit.wrapper; w >= 0; w = m_s.elements[w].parent)
            chain << w;
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    QVector<Unit> units;

private:
    const Scanner &m_s;
    int m_size;
};

Fb2Parts::Part wholeBook(const QByteArray &xml)
{
    Fb2Parts::Part part;
    part.spans << Fb2Parts::Part::Span{0, xml.size(), QByteArray()};
    part.weight = xml.size();
    return part;
}

} // namespace

QByteArray Fb2Parts::Part::build(const QByteArray &xml) const
{
    int size = 0;
    for (const Span &p : spans)
        size += p.from == p.to ? p.text.size() : p.to - p.from;
    QByteArray out;
    out.reserve(size);
    for (const Span &p : spans) {
        if (p.from == p.to)
            out += p.text;
        else
            out.append(xml.constData() + p.from, p.to - p.from);
    }
    return out;
}

QVector<Fb2Parts::Part> Fb2Parts::split(const QByteArray &xml, int partSize)
{
    QVector<Part> whole;
    if (xml.isEmpty())
        return whole;
    whole << wholeBook(xml);
    // Parts of 1 KB at least; a size beyond any book keeps the book whole.
    partSize = qBound(1024, partSize, 1 << 28);
    // Small books, and books whose markup is not in ASCII bytes (UTF-16),
    // stay as they are.
    if (xml.size() < qint64(partSize) * 3 / 2 || xml.left(256).contains('\0'))
        return whole;
    Scanner s(xml);
    if (!s.scan())
        return s.tooDeep ? QVector<Part>() : whole;
    if (s.oddRootText || s.elements[s.root].local != "FictionBook")
        return whole;

    // The root's children: style sheet and description, then the bodies,
    // with the pictures anywhere after the first body.
    int mainBody = -1;
    QVector<int> otherBodies;
    QVector<int> binaries;
    for (int c : qAsConst(s.rootChildren)) {
        const Element &e = s.elements[c];
        if (e.local == "body") {
            if (mainBody < 0)
                mainBody = c;
            else
                otherBodies << c;
        } else if (e.local == "binary") {
            binaries << c;
        } else if ((e.local == "description" || e.local == "stylesheet") && mainBody < 0) {
            continue;
        } else {
            return whole;
        }
    }
    if (mainBody < 0)
        return whole;
    const Element &body = s.elements[mainBody];
    if (body.sections.isEmpty() || body.closeStart == body.tagEnd)
        return whole;

    // The main body in stretches: its lead (title, epigraphs) and sections.
    Cutter cutter(s, partSize);
    const int firstSection = s.elements[body.sections.first()].start;
    cutter.units << Unit{body.tagEnd, firstSection, -1};
    int previous = firstSection;
    for (int section : body.sections) {
        cutter.addSection(section, previous);
        previous = s.elements[section].end;
    }
    if (previous < body.closeStart)
        cutter.units << Unit{previous, body.closeStart, -1};
    const QVector<Unit> &units = cutter.units;

    // Stretches joined into parts of about partSize bytes. A part opens the
    // sections its first stretch lies in again: deep in nested sections a
    // part holds at least as many bytes of its own as those tags take, so
    // the book is not laid out over and over in its parts' wrappers.
    const auto wrapperBytes = [&](const Unit &unit) {
        qint64 bytes = 0;
        for (int w = unit.wrapper; w >= 0; w = s.elements[w].parent)
            bytes += (s.elements[w].tagEnd - s.elements[w].start) + s.elements[w].qname.size() + 4;
        return bytes;
    };
    QVector<QPair<int, int>> groups;    // first unit, unit count
    qint64 weight = 0;
    int first = 0;
    qint64 wanted = qMax<qint64>(partSize, units.isEmpty() ? 0 : wrapperBytes(units.first()));
    QVector<qint64> weights;
    for (int i = 0; i < units.size(); ++i) {
        weight += units[i].to - units[i].from;
        if (weight >= wanted && i + 1 < units.size()) {
            groups << qMakePair(first, i + 1 - first);
            weights << weight;
            first = i + 1;
            weight = 0;
            wanted = qMax<qint64>(partSize, wrapperBytes(units[first]));
        }
    }
    groups << qMakePair(first, units.size() - first);
    weights << weight;
    // A short tail joins the part before it.
    if (groups.size() > 1 && weights.last() < partSize / 4) {
        groups[groups.size() - 2].second += groups.last().second;
        weights[weights.size() - 2] += weights.last();
        groups.removeLast();
        weights.removeLast();
    }
    qint64 notesWeight = 0;
    for (int b : qAsConst(otherBodies))
        notesWeight += s.elements[b].end - s.elements[b].start;
    const bool notesApart = notesWeight > partSize && weights.last() + notesWeight > qint64(partSize) * 3 / 2;
    if (groups.size() + (notesApart ? 1 : 0) < 2)
        return whole;

    QVector<QByteArray> binaryIds;
    for (int b : qAsConst(binaries))
        binaryIds << attribute(xml, s.elements[b].start, s.elements[b].tagEnd, "id");
    const Element &rootElement = s.elements[s.root];
    const QByteArray rootClose = "</" + rootElement.qname + ">\n";
    const QByteArray bodyClose = "</" + body.qname + ">\n";

    QVector<Part> parts;
    const int partCount = groups.size() + (notesApart ? 1 : 0);
    for (int p = 0; p < partCount; ++p) {
        Part part;
        // Prolog, root start tag, style sheet and description; the cover
        // picture only in the first part.
        if (p == 0 || s.cover < 0) {
            part.spans << Part::Span{0, body.start, QByteArray()};
        } else {
            const Element &cover = s.elements[s.cover];
            part.spans << Part::Span{0, cover.start, QByteArray()};
            part.spans << Part::Span{cover.end, body.start, QByteArray()};
        }
        if (p < groups.size()) {
            part.spans << Part::Span{body.start, body.tagEnd, QByteArray()};
            QVector<int> open;
            const int from = groups[p].first, to = from + groups[p].second;
            for (int u = from; u < to; ++u) {
                const Unit &unit = units[u];
                const QVector<int> wrappers = cutter.wrappers(unit);
                int common = 0;
                while (common < open.size() && common < wrappers.size() && open[common] == wrappers[common])
                    ++common;
                while (open.size() > common)
                    part.spans << Part::Span{0, 0, "</" + s.elements[open.takeLast()].qname + ">\n"};
                for (int w = common; w < wrappers.size(); ++w) {
                    const Element &e = s.elements[wrappers[w]];
                    part.spans << Part::Span{e.start, e.tagEnd, QByteArray()};
                    open << wrappers[w];
                }
                if (unit.to > unit.from)
                    part.spans << Part::Span{unit.from, unit.to, QByteArray()};
            }
            while (!open.isEmpty())
                part.spans << Part::Span{0, 0, "</" + s.elements[open.takeLast()].qname + ">\n"};
            part.spans << Part::Span{0, 0, bodyClose};
            part.weight = weights[p];
        }
        if (p == partCount - 1) {
            for (int b : qAsConst(otherBodies)) {
                part.spans << Part::Span{s.elements[b].start, s.elements[b].end, QByteArray()};
                part.spans << Part::Span{0, 0, QByteArrayLiteral("\n")};
            }
            part.weight += notesWeight;
        }
        // The pictures this part shows.
        const QSet<QByteArray> ids = referencedIds(part.build(xml));
        for (int i = 0; i < binaries.size(); ++i) {
            const Element &e = s.elements[binaries[i]];
            if (!binaryIds[i].isEmpty() && ids.contains(binaryIds[i])) {
                part.spans << Part::Span{e.start, e.end, QByteArray()};
                part.spans << Part::Span{0, 0, QByteArrayLiteral("\n")};
            }
        }
        part.spans << Part::Span{0, 0, rootClose};
        part.weight = qMax<qint64>(part.weight, 1);
        parts << part;
    }
    return parts;
}
