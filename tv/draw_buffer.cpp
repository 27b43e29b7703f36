/*
 * Writes characters and attributes into one line of screen cells, clipping every write to the
 * buffer's width. moveStr and moveCStr both go through putText, which decodes UTF-8, gives each
 * character its cell width and marks the right half of a wide character with a continuation cell.
 * moveCStr also lets '~' switch between two attributes.
 */
#include "tv/draw_buffer.h"

#include "tv/text.h"

void TDrawBuffer::moveChar(int indent, char32_t c, TColorAttr attr, int count) {
    for (int i = indent; i < indent + count && i < maxWidth; ++i) {
        if (i < 0) continue;
        // A zero character leaves the existing characters and only recolours the cells.
        if (c) data[i].ch = c;
        data[i].attr = attr;
    }
}

static int putText(TScreenCell* data, int indent, std::string_view str, TColorAttr normal,
                   TColorAttr highlight, bool tildes, int maxCells) {
    int x = indent;
    // Positions left of zero are counted but not written, so a negative indent clips the start of
    // the text.
    int limit = std::min(TDrawBuffer::maxWidth, indent + maxCells);
    TColorAttr attr = normal;
    for (size_t i = 0; i < str.size() && x < limit;) {
        if (tildes && str[i] == '~') {
            attr = attr == normal ? highlight : normal;
            ++i;
            continue;
        }
        tv::text::Decoded d = tv::text::decode(str, i);
        i += size_t(d.length);
        // Control characters below 0x20 are drawn as spaces.
        char32_t ch = d.ch < 0x20 ? U' ' : d.ch;
        int w = tv::text::charWidth(ch);
        if (w == 0) continue; // combining marks are not drawn on their own
        // A wide character with no room for its second cell becomes a single space.
        if (w == 2 && x + 1 >= limit) {
            ch = U' ';
            w = 1;
        }
        if (x >= 0) data[x] = {ch, attr};
        if (w == 2 && x + 1 >= 0) data[x + 1] = {0, attr};
        x += w;
    }
    // The count includes clipped cells: three narrow characters at indent -1 return 3, though only
    // two are written.
    return x - indent;
}

int TDrawBuffer::moveStr(int indent, std::string_view str, TColorAttr attr, int maxCells) {
    return putText(data, indent, str, attr, attr, false, maxCells);
}

int TDrawBuffer::moveCStr(int indent, std::string_view str, TColorAttr normal,
                          TColorAttr highlight) {
    return putText(data, indent, str, normal, highlight, true, maxWidth);
}

void TDrawBuffer::putAttribute(int indent, TColorAttr attr) {
    if (indent >= 0 && indent < maxWidth) data[indent].attr = attr;
}

void TDrawBuffer::putChar(int indent, char32_t c) {
    if (indent >= 0 && indent < maxWidth) data[indent].ch = c;
}
