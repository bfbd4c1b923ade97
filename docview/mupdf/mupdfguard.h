#ifndef MUPDFGUARD_H
#define MUPDFGUARD_H

// Inputs on which MuPDF itself crashes or never ends, and what the layer
// does before MuPDF sees them. Plain byte work: no MuPDF call here.

#include <QByteArray>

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

} // namespace mkguard

#endif
