/*
 * Converts between code page 437 bytes and Unicode characters. Bytes 0x00–0x1F map through the low
 * table, 0x80–0xFF through the high table, 0x7F on its own, and 0x20–0x7E to themselves; for
 * example glyph(0x41) is U'A'. The reverse direction uses only the printable range and the high
 * table.
 */
#include "tv/cp437.h"

namespace tv::cp437 {

namespace {

// Glyphs of the control bytes 0x00-0x1F.
constexpr char32_t low[32] = {
    U'␀', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

// Glyphs of 0x80-0xFF.
constexpr char32_t high[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',      U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä',
    U'Å', U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û',      U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥',
    U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',      U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼',
    U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤',      U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗',
    U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',      U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩',
    U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',      U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘',
    U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'α', U'ß',      U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ',
    U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', U'≡',      U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

} // namespace

char32_t glyph(uchar byte) {
    if (byte < 0x20) return low[byte];
    if (byte == 0x7F) return U'⌂';
    if (byte >= 0x80) return high[byte - 0x80];
    return char32_t(byte);
}

// The reverse search covers only printable ASCII and the high table. The low-table glyphs and the
// 0x7F glyph therefore give -1, and a glyph listed twice would give the first index found.
int byteOf(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return int(ch);
    for (int i = 0; i < 128; ++i)
        if (high[i] == ch) return 0x80 + i;
    return -1;
}

} // namespace tv::cp437
