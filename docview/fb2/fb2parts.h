#ifndef FB2PARTS_H
#define FB2PARTS_H

#include <QByteArray>
#include <QVector>

// A large FB2 book cut into parts that are laid out one at a time.
//
// MuPDF lays a document out only as a whole, so a large book is given to it
// as several smaller FictionBook documents. The cuts fall between sections
// of the main body: top-level sections, or the sections within one that is
// too large by itself (the enclosing section's start tag is then repeated,
// so the nesting stays as it was). Every part keeps the book's prolog, root
// element, style sheet and description (the cover picture only in the
// first part) and carries the pictures its text refers to; the main body's
// own title and epigraphs open the first part, and the other bodies (the
// notes) stay together in the last part.
//
// A book that is small, that is not plain well-formed XML in an encoding
// with ASCII bytes for the markup, or whose root holds anything but a
// style sheet and a description before the bodies, and the bodies and
// pictures, stays one part: exactly the book's own bytes.
class Fb2Parts
{
public:
    // Body text of a part is about this many bytes.
    static constexpr int DefaultPartSize = 192 * 1024;

    // One part: spans of the book's XML and literal text, in order.
    struct Part
    {
        struct Span
        {
            int from = 0;
            int to = 0;
            QByteArray text;    // used when from == to
        };
        QVector<Span> spans;
        qint64 weight = 0;      // bytes of body text, for estimates

        // The part's document made from the book's XML.
        QByteArray build(const QByteArray &xml) const;
    };

    // The parts of a book; never empty for a non-empty book that MuPDF can
    // lay out, empty for one whose elements nest deeper than it can
    // (mk_max_markup_depth).
    static QVector<Part> split(const QByteArray &xml, int partSize = DefaultPartSize);
};

#endif
