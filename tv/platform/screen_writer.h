// Composes the bytes that bring a terminal from what it shows to a new screen.
// A pure object: it keeps its own copy of the terminal's screen, pen and
// cursor, and is given the terminal's capability strings, so every byte it
// chooses can be checked in a test without a terminal.
#pragma once

#include <string>
#include <vector>

#include "tv/driver.h"

// The capability strings the writer uses, in terminfo notation (parameters as
// %p1%d and so on). An empty string is a capability the terminal lacks.
struct TTermCaps {
    std::string cup, hpa, vpa;                  // absolute moves
    std::string cuf, cub, cuu, cud;             // relative moves by n
    std::string cuf1, cub1, cuu1, cud1, cr;     // relative moves by one
    std::string rep, ech, el;                   // repeat a character, erase n, erase to end of line
    std::string sgr0, setaf, setab, setf, setb; // attributes off; ANSI and PC-order colours
    std::string bold, rev;
    std::string civis, cnorm;
    std::string smam, rmam; // automatic margins on / off
    bool bce = false;       // erasing paints the current background colour
    bool am = true, xenl = true;
    int colors = 0;
};

class TScreenWriter {
public:
    TScreenWriter(const TTermCaps& caps, bool unicode);

    // The terminal's size. Forgets what the terminal shows.
    void resize(int width, int height);
    // The screen's contents are unknown: the next compose paints every cell.
    void invalidate();
    // Someone else wrote to the terminal: its cursor place, visibility and pen
    // are unknown; the screen's contents are taken as unchanged. cursorHidden:
    // the caller has just hidden the cursor itself.
    void forgetTerminalState(bool cursorHidden = false);

    // The bytes that make the terminal show `screen` with `cursor`; the copy
    // of the terminal is updated as if they were written. A screen larger than
    // the terminal is clipped. The bytes stay valid until the next compose.
    const std::string& compose(const TScreenBuffer& screen, const TCursorState& cursor);

    // Colours the composed output can show: 1 (monochrome), 8 or 16.
    int colorCount() const;

    // What a character is shown as where only ASCII can be shown.
    static char asciiFallback(char32_t c);

private:
    struct Pen {
        signed char fg = -1, bg = -1; // -1: the terminal's default
        bool bold = false, reverse = false;
        friend bool operator==(const Pen&, const Pen&) = default;
    };
    struct Shown {
        char32_t glyph = 0; // 0 in the right half of a wide character
        unsigned char width = 1;
        Pen pen;
    };
    enum class Visibility { Unknown, Hidden, Shown };

    Pen penOf(TColorAttr attr) const;
    void mapRow(const TScreenBuffer& screen, int y, int width, std::vector<Shown>& row) const;
    static bool sameLook(const Shown& a, const Shown& b);
    static bool penFits(const Pen& pen, const Shown& cell);
    bool eraseAllowed(const Pen& pen) const;

    std::string moveString(int x, int y) const;
    void moveTo(int x, int y);
    void setPen(const Shown& cell);
    void putGlyph(char32_t glyph);
    std::string glyphBytes(char32_t glyph) const;
    std::string repString(char32_t glyph, int count) const;

    TTermCaps caps_;
    bool unicode_;
    enum class ColorMode { Mono, Eight, Sixteen } colorMode_;
    bool ansiColors_; // setaf/setab (ANSI order) rather than setf/setb (PC order)

    int width_ = 0, height_ = 0;
    std::vector<Shown> shown_; // what the terminal shows; glyph unknownGlyph where not known
    std::string out_;
    bool posKnown_ = false;
    int cx_ = 0, cy_ = 0;
    bool penKnown_ = false;
    Pen pen_;
    Visibility cursorShown_ = Visibility::Unknown;
};
