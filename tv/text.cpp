/*
 * Decodes and encodes UTF-8 one code point at a time and measures characters in screen cells.
 * decode underlies the rest: width, cstrWidth, nextChar and prevChar all step by its length. An
 * invalid byte is therefore one U+FFFD of length 1, and no scan stalls. charWidth gives 0, 1 or 2
 * cells from fixed code point ranges. asciiFallback maps a character to one ASCII byte for
 * terminals without UTF-8.
 */
#include "tv/text.h"

namespace tv::text {

Decoded decode(std::string_view s, size_t pos) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) return {c, 1};
    // The lead byte sets the length: 0xC2 to 0xDF two bytes, 0xE0 to 0xEF three, 0xF0 to 0xF4
    // four. Continuation bytes and the leads 0xC0 and 0xC1 get 0.
    int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // Without this line, 0xF5 to 0xFF would take the three-byte branch above.
    if (c >= 0xF5) len = 0;
    // A sequence cut short by the end of the string is one bad byte, so the caller resumes at the
    // next byte.
    if (len == 0 || pos + size_t(len) > s.size()) return {0xFFFD, 1};
    // Keeps the payload bits of the lead. For len 2 the mask is 0xFF >> 3 = 0x1F, so é (C3 A9)
    // gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t ch = c & (0xFF >> (len + 1));
    for (int i = 1; i < len; ++i) {
        unsigned char cc = static_cast<unsigned char>(s[pos + size_t(i)]);
        if ((cc & 0xC0) != 0x80) return {0xFFFD, 1};
        ch = (ch << 6) | (cc & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    if ((len == 3 && ch < 0x800) || (len == 4 && (ch < 0x10000 || ch > 0x10FFFF)) ||
        (ch >= 0xD800 && ch <= 0xDFFF))
        return {0xFFFD, 1};
    return {ch, len};
}

int charWidth(char32_t ch) {
    if ((ch >= 0x0300 && ch <= 0x036F) || (ch >= 0x1AB0 && ch <= 0x1AFF) ||
        (ch >= 0x20D0 && ch <= 0x20FF) || (ch >= 0xFE20 && ch <= 0xFE2F) || ch == 0x200B ||
        ch == 0x200D)
        return 0;
    if ((ch >= 0x1100 && ch <= 0x115F) || (ch >= 0x2E80 && ch <= 0x303E) ||
        (ch >= 0x3041 && ch <= 0x33FF) || (ch >= 0x3400 && ch <= 0x4DBF) ||
        (ch >= 0x4E00 && ch <= 0x9FFF) || (ch >= 0xA000 && ch <= 0xA4CF) ||
        (ch >= 0xAC00 && ch <= 0xD7A3) || (ch >= 0xF900 && ch <= 0xFAFF) ||
        (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0xFF00 && ch <= 0xFF60) ||
        (ch >= 0xFFE0 && ch <= 0xFFE6) || (ch >= 0x1F300 && ch <= 0x1F64F) ||
        (ch >= 0x1F900 && ch <= 0x1F9FF) || (ch >= 0x20000 && ch <= 0x3FFFD))
        return 2;
    return 1;
}

int width(std::string_view s) {
    int w = 0;
    for (size_t i = 0; i < s.size();) {
        Decoded d = decode(s, i);
        // Control characters count as one cell each.
        w += d.ch < 0x20 ? 1 : charWidth(d.ch);
        i += size_t(d.length);
    }
    return w;
}

size_t prevChar(std::string_view s, size_t pos) {
    // Position 0 has no previous character and stays 0.
    if (pos == 0) return 0;
    // Step back over continuation bytes, then check that the lead really
    // decodes to a character ending at pos; otherwise the byte stands alone.
    size_t start = pos - 1;
    // At most three continuation bytes are skipped, the most a four-byte sequence has, and never
    // past the start of the string.
    for (int back = 0;
         back < 3 && start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80; ++back)
        --start;
    // In "aé" (61 C3 A9) with pos 3, start steps back to 1 and decodes with length 2, and 1 + 2 =
    // 3, so 1 is returned. A stray continuation byte fails this check, so only one byte is stepped
    // back.
    if (start + size_t(decode(s, start).length) == pos) return start;
    return pos - 1;
}

size_t nextChar(std::string_view s, size_t pos) {
    // Clamped, so a position at or past the end stays at the end.
    if (pos >= s.size()) return s.size();
    return pos + size_t(decode(s, pos).length);
}

void appendUtf8(std::string& s, char32_t c) {
    // The byte count follows from the size of the value: 0xE9 is below 0x800, so it becomes 0xC0 |
    // 3 = C3 and 0x80 | 0x29 = A9.
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
}

int cstrWidth(std::string_view title) {
    int w = 0;
    for (size_t i = 0; i < title.size();) {
        // Tildes mark the hot key and are not shown, so "~O~pen" measures 4.
        if (title[i] == '~') {
            ++i;
            continue;
        }
        Decoded d = decode(title, i);
        w += charWidth(d.ch);
        i += size_t(d.length);
    }
    return w;
}

char asciiFallback(char32_t c) {
    // ASCII passes through unchanged, control characters included.
    if (c < 0x80) return char(c);
    struct Group {
        std::u32string_view chars;
        char ascii;
    };
    static constexpr Group groups[] = {
        {U"─━┄┅┈┉╌╍═╴╶╸╺╼╾", '-'},
        {U"│┃┆┇┊┋╎╏║╵╷╹╻╽╿", '|'},
        {U"╱", '/'},
        {U"╲", '\\'},
        {U"╳", 'X'},
        {U"░▀▄▌▐\u00A0", ' '}, // the desktop's light shade and the half-block shadows
        {U"▒", ':'},
        {U"▓█", '#'},
        {U"■•", '*'},
        {U"·", '.'},
        {U"◄◀←", '<'},
        {U"►▶→", '>'},
        {U"▲↑", '^'},
        {U"▼↓", 'v'},
    };
    // Groups are searched in order, and the first that holds c gives the result.
    for (const Group& g : groups)
        if (g.chars.find(c) != std::u32string_view::npos) return g.ascii;
    if (c >= 0x2500 && c <= 0x257F) return '+'; // the other box drawing: corners, tees, crossings
    return '?';
}

} // namespace tv::text
