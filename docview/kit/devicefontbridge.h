#ifndef DEVICEFONTBRIDGE_H
#define DEVICEFONTBRIDGE_H

// The plain functions through which the MuPDF layer reaches the device
// font (devicefont.h): installed as its font hooks (devicefonthooks.cpp).
// They never throw and hold nothing across MuPDF calls; a MuPDF font whose
// name one of them made is a device font.

#include "docview/mupdf/mupdfcore.h"

#include <cstddef>

extern "C++" {

// The device font's file for MuPDF's layout; false when it cannot be told.
bool mk_device_font_file(char *path, size_t size, int *index) noexcept;
// The font name for a reflowable text's fallback in MuPDF's script and
// language codes; false when the device font does not serve it.
bool mk_device_font_fallback_name(int script, int language, char *name, size_t size) noexcept;
// The font name for a PDF CID font without a font program (MuPDF's
// ordering code, the descriptor's serif flag); false when not served.
bool mk_device_font_cid_name(int ordering, int serif, char *name, size_t size) noexcept;
bool mk_is_device_font_name(const char *name) noexcept;
// The bitmap of one character (mk_glyph, in malloc'd memory: free();
// placed as QFontGlyph, drawn at pixelSize, which may be smaller than asked:
// the drawing scales it) of a device font drawn through the
// transformation m (a, b, c, d) in writing mode wmode; null when the name is
// not a device font's or memory is short.
mk_glyph *mk_device_glyph(const char *name, int wmode, int code, const float m[4]) noexcept;
// Whether vertical-text mode is on.
bool mk_device_vertical() noexcept;

}

#endif
