// One line of cells that a view composes before writing it with writeLine.
#pragma once

#include <string_view>

#include "tv/driver.h"

class TDrawBuffer {
public:
    static constexpr int maxWidth = 1024;

    void moveChar(int indent, char32_t c, TColorAttr attr, int count);
    // Writes UTF-8 text; returns the number of cells used. Stops at the buffer's end.
    int moveStr(int indent, std::string_view str, TColorAttr attr, int maxCells = maxWidth);
    // Like moveStr, but "~" toggles between the normal and the highlight attribute.
    int moveCStr(int indent, std::string_view str, TColorAttr normal, TColorAttr highlight);
    void putAttribute(int indent, TColorAttr attr);
    void putChar(int indent, char32_t c);

    TScreenCell data[maxWidth];
};
