#ifndef MUPDFGUARD_H
#define MUPDFGUARD_H

// Inputs on which MuPDF itself crashes or never ends, and what the layer
// does before MuPDF sees them. Plain byte work: no MuPDF call here.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace mkguard {

// An empty end tag "</>" right before another tag. MuPDF reads markup that
// is not well-formed XML again with its HTML5 parser, and that parser
// crashes on an unknown tag after an empty end tag. HTML5 drops the empty
// end tag, so a blank put after it changes nothing that is shown.
bool hasEmptyEndTagBeforeTag(const char *data, size_t length);
QByteArray mendEmptyEndTags(QByteArray markup);

// XPS path geometry in the abbreviated syntax ("M 0 0 L 10 10 Z"): whether
// MuPDF's reader of it would never end. It does not move on from a command
// whose numbers are missing at the end of the text when a number follows
// it ("M 0 0 L 10"), nor from a number after a close ("Z 10").
bool xpsGeometryLoops(const QByteArray &geometry);
// Whether any geometry of an XPS page or resource part (its Data, Clip and
// Figures attributes) would; markup that cannot be read is left to MuPDF.
bool xpsPartLoops(const QByteArray &xml);

// How deep the elements of markup nest, counted up to limit + 1 (the scan
// stops there). MuPDF builds and lays out its tree of a chapter by
// recursion, one level of the stack per level of nesting, so a deep enough
// chapter overflows the stack. Read as bytes, leniently as an HTML parser
// would: comments, declarations, processing instructions and CDATA are
// passed over; an empty-element tag ("<br/>") and the void elements of
// HTML ("<br>", "<img>"...) open nothing; an end tag closes up to the
// element of its name when one is open and is passed over otherwise; a
// "<p>" or "<li>" closes a "<p>" or "<li>" still open right above it.
int markupDepth(const char *data, size_t length, int limit);

// What a picture's header claims: JPEG (its frame header), PNG, GIF (the
// logical screen), BMP and TIFF (the first image). A decoder allocates by
// these numbers before it reads a pixel, whatever the file's size.
struct PictureHeader
{
    int64_t width = 0;
    int64_t height = 0;
    int components = 0;        // JPEG only; 0 elsewhere
    bool progressive = false;  // a progressive JPEG: decoded through whole-picture arrays
};
bool readPictureHeader(const unsigned char *data, size_t length, PictureHeader *header);
// Whether a picture of that header must not be decoded whole: more pixels
// than maxPixels, or a progressive JPEG whose coefficient arrays (two
// bytes a sample) would take more than maxBytes.
bool pictureTooLarge(const PictureHeader &header, int64_t maxPixels, int64_t maxBytes);

} // namespace mkguard

#endif
