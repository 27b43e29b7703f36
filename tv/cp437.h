// Code page 437, the character set of DOS text: the glyph each byte is shown as
// and the byte a typed character stands for.
#pragma once

#include "tv/types.h"

namespace tv::cp437 {

// The glyph of a byte: 0x01-0x1F and 0x7F-0xFF as the DOS screen shows them,
// printable ASCII as itself, NUL as a visible mark (DOS shows it blank).
char32_t glyph(uchar byte);
// The byte whose glyph is ch, among the printable ASCII and 0x80-0xFF; -1 when
// there is none (control glyphs are not typed).
int byteOf(char32_t ch);

} // namespace tv::cp437
