// Screens as the terminal matrix compares them: each cell a glyph and how it
// looks (colours, bold, reverse video), normalised so that the installer's
// headless screen and tmux's capture of a real pane come out as the same text
// when a terminal shows what the installer meant. Escape bytes are never
// compared: tmux's capture is read into cells first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tv/types.h"

namespace oracle {

// Colour numbers as a terminal has them: 0-7 the ANSI colours (black, red,
// green, yellow, blue, magenta, cyan, white), 8-15 their bright forms, 16-255
// the rest of a 256-colour palette; -1 the terminal's default, -2 a direct
// (RGB) colour.
constexpr int defaultColour = -1, directColour = -2;

// Attributes besides bold and reverse video, as a set of bits.
enum OtherAttribute : unsigned {
    dim = 1,
    italic = 2,
    underline = 4,
    blink = 8,
    hidden = 16,
    strikethrough = 32,
};

struct Look {
    int fg = defaultColour, bg = defaultColour;
    bool bold = false, reverse = false;
    unsigned others = 0;
    friend bool operator==(const Look&, const Look&) = default;
};

struct Cell {
    char32_t glyph = U' '; // 0: the right half of a wide character
    Look look;
    // False for a cell that tmux's capture leaves out: past the end of what its
    // line holds, as after an erase (see fillErased).
    bool reported = true;
};

using Grid = std::vector<std::vector<Cell>>;

// What a terminal type offers for colours and attributes, from its terminfo entry.
struct ColourCaps {
    int colors = 0;           // the colors number (0 when absent)
    bool ansiColours = false; // setaf and setab
    bool pcColours = false;   // setf and setb
    bool bold = false, reverse = false;
    bool attributesOff = false; // sgr0: without it bold and reverse are never used
    bool bce = false;           // erasing paints the current background
};

// How the terminal driver shows a cell attribute (PC colours: the foreground in
// the low nibble, the background in the high one, its top bit ignored) on a
// terminal with these capabilities: with 16 colours or more the colours as they
// are; with 8 the bright foregrounds as bold; with fewer the light backgrounds
// (grey, cyan, brown) as reverse video and bright text, dark grey aside, as bold.
Look lookOf(TColorAttr attr, const ColourCaps& caps);

// The cells of tmux's `capture-pane -p -e -N` output: lines of UTF-8 text with
// SGR sequences between them, the attributes going on from one line to the
// next. A wide character fills its cell and the next one. Rows and cells that
// are missing are unreported blanks in the default look; anything beyond width x
// height is dropped.
Grid parseCapture(std::string_view capture, int width, int height);

// tmux keeps an erased cell out of its capture, and with it the background an
// erase paints on a terminal with bce. Each unreported cell where `expected`
// holds a blank that such an erase can give (any background with bce, the
// default one without; never reverse video) takes the expected look; any other
// unreported cell stays a blank in the default look.
void fillErased(Grid& shown, const Grid& expected, bool bce);

// A grid's looks as text and back, for handing the expected screen from one
// run of the oracle to the next: a line per row, a token per cell.
std::string writeLooks(const Grid& grid);
Grid readLooks(std::string_view text);

// The colours of a grid as text, a line per row: the runs of cells that look
// alike, as in "row 5: 0-10 blue on white, 11 bold bright-white on white". A
// blank shows nothing of the foreground colour or of bold, only its background
// (in reverse video its foreground, and bold), so only that counts for it.
std::string describeColours(const Grid& grid);

} // namespace oracle
