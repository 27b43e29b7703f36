// UTF-8 helpers for drawing and editing: one code point at a time, invalid
// bytes taken one by one (shown as U+FFFD), and the cell width of a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tv::text {

struct Decoded {
    char32_t ch;
    int length; // bytes consumed, at least 1
};

Decoded decode(std::string_view s, size_t pos);
// 0 for combining marks, 2 for East Asian wide characters, 1 otherwise.
int charWidth(char32_t ch);
// Cell width of a whole string.
int width(std::string_view s);
// Byte offset of the character before / after pos.
size_t prevChar(std::string_view s, size_t pos);
size_t nextChar(std::string_view s, size_t pos);
// Appends the UTF-8 bytes of one character.
void appendUtf8(std::string& s, char32_t ch);

// What a character is shown as where only ASCII can be shown: line graphics
// as + - |, shades and blocks by their density, arrows as < > ^ v, anything
// else outside ASCII as '?'.
char asciiFallback(char32_t c);

// Length of the text as shown, with the tildes of a hot-key title dropped.
int cstrWidth(std::string_view title);

} // namespace tv::text
