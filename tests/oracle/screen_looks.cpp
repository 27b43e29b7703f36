/*
 * Turns two views of a screen into grids of cells that can be compared. lookOf maps a PC colour
 * attribute through a terminal's capabilities. parseCapture reads tmux capture text byte by byte:
 * escape sequences update a running Look, and each decoded character fills its cells with that
 * Look. fillErased then fills unreported cells from the expected grid. writeLooks and readLooks
 * carry looks between runs, and describeColours turns a grid into text runs built from shownLook,
 * so only that text is compared.
 */
#include "tests/oracle/screen_looks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tv/text.h"

namespace oracle {

namespace {

// PC colour order (blue = 1, red = 4) to ANSI order (red = 1, blue = 4).
constexpr int pcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Colours 8-15 take the base name, so 12 gives "bright-blue", and anything past 15 is numbered, so
// 200 gives "colour-200".
std::string colourName(int colour) {
    static const char* const names[8] = {"black", "red",     "green", "yellow",
                                         "blue",  "magenta", "cyan",  "white"};
    if (colour == defaultColour) return "default";
    if (colour == directColour) return "rgb";
    if (colour >= 0 && colour < 8) return names[colour];
    if (colour >= 8 && colour < 16) return std::string("bright-") + names[colour - 8];
    return "colour-" + std::to_string(colour);
}

std::string othersText(unsigned others) {
    static const struct {
        unsigned bit;
        const char* name;
    } names[] = {{dim, "dim"},     {italic, "italic"}, {underline, "underline"},
                 {blink, "blink"}, {hidden, "hidden"}, {strikethrough, "strikethrough"}};
    // Bits are appended in the table's fixed order, so equal sets give equal text; with no bits
    // set it stays empty and adds nothing after the colour name.
    std::string s;
    for (const auto& n : names)
        if (others & n.bit) s += std::string(" +") + n.name;
    return s;
}

// What a cell shows, as text; two cells that show the same give the same text.
std::string shownLook(const Cell& cell) {
    const Look& l = cell.look;
    std::string others = othersText(l.others);
    // A blank paints only its background, so its foreground and bold are dropped: blanks with fg 2
    // and fg 3 on blue both give "on blue". In reverse video the foreground is what paints the
    // cell, so that is kept instead.
    if (cell.glyph == U' ') {
        if (l.reverse)
            return std::string("reverse ") + (l.bold ? "bold " : "") + colourName(l.fg) + others;
        return "on " + colourName(l.bg) + others;
    }
    return std::string(l.bold ? "bold " : "") + (l.reverse ? "reverse " : "") + colourName(l.fg) +
           " on " + colourName(l.bg) + others;
}

// An extended colour after 38 or 48: "5;N" or "2;R;G;B". Moves i past it.
int extendedColour(const std::vector<int>& p, size_t& i) {
    // "5;N" needs N to be present. Leaving i on N lets the caller's ++i resume after it.
    if (i + 1 < p.size() && p[i + 1] == 5 && i + 2 < p.size()) {
        i += 2;
        return p[i];
    }
    if (i + 1 < p.size() && p[i + 1] == 2) {
        // This skips "2;R;G;B" but never runs past the end: for p={38,2,10} at i=0 it adds
        // min(4,2), so i ends at 2.
        i += std::min<size_t>(4, p.size() - 1 - i);
        return directColour;
    }
    // Any other form leaves i unchanged, so the parameter after 38 or 48 is read as a code of its
    // own.
    return defaultColour;
}

void applySgr(const std::vector<int>& p, Look& look) {
    // Codes apply in order, so "0;7" resets first and then sets reverse, while "7;0" ends with the
    // default look.
    for (size_t i = 0; i < p.size(); ++i) {
        int n = p[i];
        // These ranges sit outside every case label, so the switch's default leaves them alone.
        if (n >= 30 && n <= 37) look.fg = n - 30;
        if (n >= 40 && n <= 47) look.bg = n - 40;
        if (n >= 90 && n <= 97) look.fg = n - 90 + 8;
        if (n >= 100 && n <= 107) look.bg = n - 100 + 8;
        switch (n) {
        case 0: look = Look(); break;
        case 1: look.bold = true; break;
        case 2: look.others |= dim; break;
        case 3: look.others |= italic; break;
        case 4:
        case 21: look.others |= underline; break;
        case 5:
        case 6: look.others |= blink; break;
        case 7: look.reverse = true; break;
        case 8: look.others |= hidden; break;
        case 9: look.others |= strikethrough; break;
        case 22:
            look.bold = false;
            look.others &= ~unsigned(dim);
            break;
        case 23: look.others &= ~unsigned(italic); break;
        case 24: look.others &= ~unsigned(underline); break;
        case 25: look.others &= ~unsigned(blink); break;
        case 27: look.reverse = false; break;
        case 28: look.others &= ~unsigned(hidden); break;
        case 29: look.others &= ~unsigned(strikethrough); break;
        case 38: look.fg = extendedColour(p, i); break;
        case 39: look.fg = defaultColour; break;
        case 48: look.bg = extendedColour(p, i); break;
        case 49: look.bg = defaultColour; break;
        default: break; // colours above; anything else does not change the look
        }
    }
}

// Skips the escape sequence at s[pos] (an ESC); an SGR sequence changes `look`.
size_t escapeSequence(std::string_view s, size_t pos, Look& look) {
    // The return value is the index just past the sequence. A lone ESC at the end returns
    // s.size(), which ends the caller's loop.
    size_t i = pos + 1;
    if (i >= s.size()) return i;
    if (s[i] == '[') {
        size_t start = ++i;
        // Parameter and intermediate bytes are skipped up to a CSI final byte (0x40-0x7E). An
        // unterminated sequence consumes the rest of the input.
        while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E))
            ++i;
        if (i >= s.size()) return i;
        // Only SGR ('m') changes the look; other CSI sequences, such as cursor moves, are skipped.
        if (s[i] == 'm') {
            std::vector<int> params;
            std::string_view body = s.substr(start, i - start);
            size_t from = 0;
            for (;;) {
                // Both ';' and ':' split fields, so "38:5:9" reads like "38;5;9". An empty field
                // counts as 0, so "\x1b[m" yields {0}, a reset. When sep is npos, substr takes the
                // rest of the body.
                size_t sep = body.find_first_of(";:", from);
                std::string_view field = body.substr(from, sep - from);
                params.push_back(field.empty() ? 0 : std::atoi(std::string(field).c_str()));
                if (sep == std::string_view::npos) break;
                from = sep + 1;
            }
            applySgr(params, look);
        }
        return i + 1;
    }
    if (s[i] == ']') { // an operating-system command, up to BEL or ESC backslash
        // An ESC inside the command does not start a new sequence here: the scan stops only at BEL
        // or at a backslash preceded by ESC, and returns just past it.
        while (i < s.size() && s[i] != '\a' && !(s[i] == '\\' && s[i - 1] == '\x1b'))
            ++i;
        return i + 1;
    }
    // A character-set choice such as ESC ( B takes one more byte.
    if (s[i] == '(' || s[i] == ')') return i + 2; // a character set
    // Any other ESC sequence is taken as two bytes long.
    return i + 1;
}

} // namespace

Look lookOf(TColorAttr attr, const ColourCaps& caps) {
    Look l;
    // Bit 7 is dropped, so 0xF0 gives bg 7 rather than a bright background.
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    bool colours = caps.ansiColours || caps.pcColours;
    bool bold = caps.bold && caps.attributesOff, reverse = caps.reverse && caps.attributesOff;
    if (colours && caps.colors >= 16) {
        // For 0x1F, fg 15 maps to pcToAnsi[7]+8 = 15 and bg 1 maps to 4 (blue).
        l.fg = pcToAnsi[fg & 7] + (fg & 8);
        l.bg = pcToAnsi[bg];
    } else if (colours && caps.colors >= 8) {
        l.fg = pcToAnsi[fg & 7];
        l.bg = pcToAnsi[bg];
        // With 8 colours the bright bit becomes bold: 0x78 gives black, bold, on white.
        l.bold = (fg & 8) && bold;
    } else {
        // Colours stay default here. Grey, brown and cyan backgrounds become reverse, and dark
        // grey (fg 8) is never bold: 0x78 gives reverse only.
        l.reverse = (bg == 7 || bg == 3 || bg == 6) && reverse;
        l.bold = (fg & 8) && fg != 8 && bold;
    }
    return l;
}

Grid parseCapture(std::string_view capture, int width, int height) {
    Cell missing;
    missing.reported = false;
    // Negative sizes give an empty grid; every cell starts as an unreported default blank.
    Grid grid(size_t(std::max(height, 0)), std::vector<Cell>(size_t(std::max(width, 0)), missing));
    // The look is never reset at a newline, since tmux carries attributes on across lines.
    Look look;
    size_t row = 0, column = 0;
    for (size_t pos = 0; pos < capture.size();) {
        char c = capture[pos];
        if (c == '\x1b') {
            pos = escapeSequence(capture, pos, look);
            continue;
        }
        if (c == '\n') {
            ++row;
            column = 0;
            ++pos;
            continue;
        }
        tv::text::Decoded d = tv::text::decode(capture, pos);
        pos += size_t(d.length);
        // The first cell of a character holds it and the next ones hold U'\0'. The column keeps
        // advancing past the width, so overflow is dropped rather than wrapped.
        int cells = tv::text::charWidth(d.ch);
        for (int k = 0; k < cells; ++k, ++column) {
            if (row < grid.size() && column < grid[row].size())
                grid[row][column] = Cell{k == 0 ? d.ch : U'\0', look, true};
        }
    }
    return grid;
}

void fillErased(Grid& shown, const Grid& expected, bool bce) {
    for (size_t y = 0; y < shown.size() && y < expected.size(); ++y) {
        for (size_t x = 0; x < shown[y].size() && x < expected[y].size(); ++x) {
            Cell& cell = shown[y][x];
            const Cell& want = expected[y][x];
            // Only unreported cells are filled, and only where a plain blank is expected: no
            // reverse video and no other attributes.
            if (cell.reported || want.glyph != U' ' || want.look.reverse || want.look.others)
                continue;
            // Without bce only default-background blanks are copied; other cells stay default
            // blanks, so a wrong background still shows up as a difference.
            if (bce || want.look.bg == defaultColour) cell.look = want.look;
        }
    }
}

std::string writeLooks(const Grid& grid) {
    std::string out;
    for (const std::vector<Cell>& row : grid) {
        for (size_t x = 0; x < row.size(); ++x) {
            const Cell& c = row[x];
            // Bit 0 is bold, bit 1 reverse, bit 2 blank, and the others start at bit 3. A bold,
            // underlined blank gives 1|4|32 = 37.
            unsigned flags = (c.look.bold ? 1u : 0u) | (c.look.reverse ? 2u : 0u) |
                             (c.glyph == U' ' ? 4u : 0u) | (c.look.others << 3);
            if (x) out += ' ';
            out += std::to_string(c.look.fg);
            out += ',';
            out += std::to_string(c.look.bg);
            out += ',';
            out += std::to_string(flags);
        }
        out += "\n";
    }
    return out;
}

Grid readLooks(std::string_view text) {
    Grid grid;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::vector<Cell>& row = grid.emplace_back();
        std::string line(text.substr(pos, end - pos));
        for (size_t at = 0; at < line.size();) {
            int fg = 0, bg = 0, consumed = 0;
            unsigned flags = 0;
            // %n records how many characters the token used; the first malformed token ends the
            // row. An empty line still adds an empty row.
            if (std::sscanf(line.c_str() + at, "%d,%d,%u%n", &fg, &bg, &flags, &consumed) != 3)
                break;
            Cell c;
            c.look = Look{fg, bg, (flags & 1) != 0, (flags & 2) != 0, flags >> 3};
            c.glyph = flags & 4 ? U' ' : U'x'; // only blank or not counts
            row.push_back(c);
            at += size_t(consumed);
            while (at < line.size() && line[at] == ' ')
                ++at;
        }
        // writeLooks ends every row with a newline, so after the last one pos reaches text.size()
        // and no extra row is added.
        pos = end + 1;
    }
    return grid;
}

std::string describeColours(const Grid& grid) {
    std::string out;
    for (size_t y = 0; y < grid.size(); ++y) {
        out += "row " + std::to_string(y) + ":";
        const std::vector<Cell>& row = grid[y];
        // Neighbouring cells with equal shownLook text form one run, written "x" or "x-y": "0-1
        // bold white on blue, 2-4 on blue".
        for (size_t x = 0; x < row.size();) {
            std::string shown = shownLook(row[x]);
            size_t end = x + 1;
            while (end < row.size() && shownLook(row[end]) == shown)
                ++end;
            out += x == 0 ? " " : ", ";
            out += end - x == 1 ? std::to_string(x)
                                : std::to_string(x) + "-" + std::to_string(end - 1);
            out += " " + shown;
            x = end;
        }
        out += "\n";
    }
    return out;
}

} // namespace oracle
