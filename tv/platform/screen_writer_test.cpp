/*
 * Checks the screen writer's output in two ways: exact byte strings for small cases, and feeding
 * the bytes to a strict in-memory terminal model whose every cell is then compared with the screen
 * that was composed. The model parses only the controls the writer may use. It tracks cursor, pen,
 * pending wrap, automatic margins and the character rep may repeat, and turns anything else into a
 * test failure. Capability sets for xterm, an eight-colour console and a monochrome vt100 drive
 * the writer, and expectedLook says how each screen cell must appear in each colour mode.
 * Randomized sessions apply hundreds of edits per seed across terminal variants and check the
 * display and cursor after every compose.
 */
#include "tv/platform/screen_writer.h"

#include <clocale>
#include <cwchar>
#include <random>

#include <gtest/gtest.h>

namespace {

// The strings of xterm-256color's terminfo entry that the writer uses.
TTermCaps xtermCaps() {
    TTermCaps c;
    // %i makes the parameters one-based, so the writer's cell (3,3) comes out as ESC[4;4H, as the
    // exact strings below expect.
    c.cup = "\x1b[%i%p1%d;%p2%dH";
    c.hpa = "\x1b[%i%p1%dG";
    c.vpa = "\x1b[%i%p1%dd";
    c.cuf = "\x1b[%p1%dC";
    c.cub = "\x1b[%p1%dD";
    c.cuu = "\x1b[%p1%dA";
    c.cud = "\x1b[%p1%dB";
    c.cuf1 = "\x1b[C";
    c.cub1 = "\b";
    c.cuu1 = "\x1b[A";
    c.cud1 = "\n";
    c.cr = "\r";
    // Prints the character once and then asks for count−1 more, so a run of 80 'x' becomes x
    // ESC[79b; the model accepts this only right after that printed byte.
    c.rep = "%p1%c\x1b[%p2%{1}%-%db";
    c.ech = "\x1b[%p1%dX";
    c.el = "\x1b[K";
    // The leading ESC ( B is a character-set designation, which the model skips without effect.
    c.sgr0 = "\x1b(B\x1b[m";
    // Indices below 8 give 3n, 8 to 15 give 9(n−8), and higher ones give 38;5;n. The model rejects
    // that last form, so only 16 foregrounds can pass.
    c.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    // Backgrounds 8 to 15 would come out as 10x, which the model's SGR parser rejects, so only the
    // first eight backgrounds can pass.
    c.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    c.bold = "\x1b[1m";
    c.rev = "\x1b[7m";
    c.civis = "\x1b[?25l";
    c.cnorm = "\x1b[?12l\x1b[?25h";
    c.smam = "\x1b[?7h";
    c.rmam = "\x1b[?7l";
    c.bce = true;
    c.am = true;
    c.xenl = true;
    c.colors = 256;
    return c;
}

// Keeps every other xterm string, so moves and erases are unchanged and only colour handling and
// run output differ.
TTermCaps eightColorCaps() { // linux console style: 8 colours, bright via bold
    TTermCaps c = xtermCaps();
    c.colors = 8;
    c.rep.clear();
    return c;
}

// Leaves cup, the relative moves and el. With xenl off, the model moves to the next row as soon as
// the last column is written, so writing the bottom-right cell scrolls unless margins are switched
// off.
TTermCaps monoCaps() { // vt100 style: no colour, no bce, no delayed wrap
    TTermCaps c = xtermCaps();
    c.colors = 0;
    c.setaf.clear();
    c.setab.clear();
    c.rep.clear();
    c.ech.clear();
    c.hpa.clear();
    c.vpa.clear();
    c.bce = false;
    c.xenl = false;
    return c;
}

// A small model of an xterm, as strict as the strictest terminal the writer
// meets: just the controls the writer may use, and anything else it is sent
// fails the test; it fails when the screen would scroll, and when rep follows
// anything but a printed single-byte ASCII character (tmux and many emulators
// repeat nothing else). Without bce an erase leaves an unknown background.
class Terminal {
public:
    // Background recorded for a cell erased without bce while the pen had a non-default
    // background; it matches no expected colour, so such an erase fails expectShows.
    static constexpr int unknownColor = -2;
    // ch 0 marks the right half of a wide character; fg and bg −1 are the terminal's default
    // colours.
    struct Cell {
        char32_t ch = ' ';
        int fg = -1, bg = -1;
        bool bold = false, reverse = false;
    };
    struct Options {
        bool xenl = true;
        bool bce = true;
        bool ignoresRep = false; // announces rep but repeats nothing at all
    };

    // Shortcut for a terminal with bce that honours rep, differing only in delayed wrap.
    Terminal(int w, int h, bool xenl) : Terminal(w, h, Options{xenl, true, false}) {}
    Terminal(int w, int h, Options o)
        : w_(w), h_(h), xenl_(o.xenl), bce_(o.bce), ignoresRep_(o.ignoresRep),
          cells_(size_t(w * h)) {}

    // Interprets bytes in order, with all state carried across calls, so stray bytes fed between
    // composes act on the same cursor, pen and cells.
    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) {
            unsigned char c = (unsigned char)bytes[i];
            // Any C0 byte other than ESC ends what rep may repeat; escape() saves the value for
            // rep before clearing it itself.
            if (c < 0x20 && c != 0x1b) lastGraphic_ = -1; // escapes see to it themselves
            if (c == 0x1b) {
                i = escape(bytes, i);
            } else if (c == '\r') {
                x_ = 0, wrap_ = false, ++i;
            } else if (c == '\n') {
                if (y_ + 1 >= h_) ADD_FAILURE() << "line feed on the last row scrolls";
                y_ = std::min(y_ + 1, h_ - 1), wrap_ = false, ++i;
            } else if (c == '\b') {
                x_ = std::max(x_ - 1, 0), wrap_ = false, ++i;
            } else if (c < 0x20 || c == 0x7f) {
                ADD_FAILURE() << "control byte " << int(c);
                ++i;
            } else {
                // Decodes UTF-8 from the lead byte: a lead of 0xE2 means three bytes, keeps its
                // low four bits (0x3F >> 2 = 0x0F) and takes six bits from each of the next two
                // bytes.
                int len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
                for (int k = 1; k < len; ++k)
                    cp = (cp << 6) | ((unsigned char)bytes[i + size_t(k)] & 0x3F);
                print(cp);
                i += size_t(len);
            }
        }
    }

    const Cell& at(int x, int y) const { return cells_[size_t(y * w_ + x)]; }
    int cursorX() const { return x_; }
    int cursorY() const { return y_; }
    bool cursorVisible() const { return cursorVisible_; }

private:
    // Places one glyph at the cursor with the current pen, modelling delayed wrap. With xenl,
    // writing the last column leaves the cursor there with a pending wrap that the next printed
    // glyph carries out; without xenl the cursor moves to the next row at once; with margins off
    // it just stays in the last column.
    void print(char32_t c) {
        // Only printable ASCII can be repeated by rep; any other glyph, wide or not, leaves
        // nothing to repeat.
        lastGraphic_ = c >= 0x20 && c < 0x7f ? int(c) : -1;
        // wcwidth follows the UTF-8 locale set for the suite; a negative result for an unprintable
        // code point still counts as one column.
        int cw = c < 0x80 ? 1 : std::max(::wcwidth(wchar_t(c)), 1);
        if (wrap_) {
            if (y_ + 1 >= h_) ADD_FAILURE() << "wrapping past the last row scrolls";
            x_ = 0, y_ = std::min(y_ + 1, h_ - 1), wrap_ = false;
        }
        // A wide glyph that does not fit at the cursor is refused rather than wrapped, and the
        // failure is reported.
        if (x_ + cw > w_) {
            ADD_FAILURE() << "wide character does not fit";
            return;
        }
        // Clears both halves first, so a wide character that is partly overwritten leaves a blank
        // and not a dangling half.
        for (int k = 0; k < cw; ++k)
            breakWide(x_ + k);
        Cell pen = pen_;
        pen.ch = c;
        cell(x_, y_) = pen;
        if (cw == 2) {
            pen.ch = 0;
            cell(x_ + 1, y_) = pen;
        }
        if (x_ + cw >= w_) {
            if (!autoMargin_) {
                x_ = w_ - 1;
            } else if (xenl_) {
                x_ = w_ - 1, wrap_ = true;
            } else {
                if (y_ + 1 >= h_) ADD_FAILURE() << "writing the corner cell scrolls";
                x_ = 0, y_ = std::min(y_ + 1, h_ - 1);
            }
        } else {
            x_ += cw;
        }
    }

    // Overwriting half of a wide character blanks its other half.
    void breakWide(int x) {
        // Example: writing at x=5 when cell 5 is the right half of a wide glyph at 4 turns cell 4
        // into a space; writing over the left half at 4 blanks the right half at 5.
        Cell& c = cell(x, y_);
        if (c.ch == 0 && x > 0) cell(x - 1, y_).ch = ' ';
        if (c.ch != 0 && x + 1 < w_ && cell(x + 1, y_).ch == 0) cell(x + 1, y_).ch = ' ';
    }

    // Resets the cells in [from, to) to blanks with the default foreground and no attributes,
    // keeping only a background, and leaves the cursor where it is.
    void erase(int from, int to) {
        for (int x = from; x < to; ++x) {
            breakWide(x);
            Cell& c = cell(x, y_);
            c = Cell();
            // Back colour erase; without it, what colour shows is anyone's guess.
            c.bg = bce_ || pen_.bg < 0 ? pen_.bg : unknownColor;
        }
    }

    // Parses ESC ( x or a CSI sequence starting at i and returns the index just past it.
    // Parameters may be only digits, ';' and '?', and the final byte picks the action.
    size_t escape(const std::string& b, size_t i) {
        int last = lastGraphic_; // any control sequence ends what rep may repeat
        lastGraphic_ = -1;
        // Skips three bytes, ESC, '(' and the set's letter, as sgr0 sends them.
        if (i + 1 < b.size() && b[i + 1] == '(') return i + 3; // character set: ignored
        if (i + 1 >= b.size() || b[i + 1] != '[') {
            ADD_FAILURE() << "unexpected escape";
            return i + 1;
        }
        size_t j = i + 2;
        std::string p;
        while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';' || b[j] == '?'))
            p += b[j++];
        char f = j < b.size() ? b[j] : 0;
        std::vector<int> n;
        bool priv = !p.empty() && p[0] == '?';
        std::string digits = priv ? p.substr(1) : p;
        size_t s = 0;
        // The <= lets an empty or trailing-';' list still yield an entry: "" gives {0}, "4;4"
        // gives {4,4} and "1;" gives {1,0}.
        while (s <= digits.size()) {
            size_t e = digits.find(';', s);
            if (e == std::string::npos) e = digits.size();
            n.push_back(e > s ? std::stoi(digits.substr(s, e - s)) : 0);
            s = e + 1;
        }
        // Zero or a missing parameter means the default, as in ECMA-48, so ESC[H homes the cursor
        // and ESC[C moves one cell.
        auto arg = [&](size_t k, int def) { return k < n.size() && n[k] ? n[k] : def; };
        // Only modes 25 (cursor visibility) and 7 (automatic margins) change state; 12 is accepted
        // without effect because cnorm sends it. Private modes return early, so a pending wrap
        // survives them.
        if (priv) {
            for (int v : n) {
                if (v == 25)
                    cursorVisible_ = f == 'h';
                else if (v == 7)
                    autoMargin_ = f == 'h';
                else if (v != 12)
                    ADD_FAILURE() << "private mode " << v;
            }
            return j + 1;
        }
        switch (f) {
        // Parameters are one-based, hence the −1: ESC[4;4H puts the cursor at (3,3).
        case 'H': y_ = arg(0, 1) - 1, x_ = arg(1, 1) - 1; break;
        case 'A': y_ -= arg(0, 1); break;
        case 'B': y_ += arg(0, 1); break;
        case 'C': x_ += arg(0, 1); break;
        case 'D': x_ -= arg(0, 1); break;
        case 'G': x_ = arg(0, 1) - 1; break;
        case 'd': y_ = arg(0, 1) - 1; break;
        // ech is clipped at the right edge, so a count reaching past it erases to the end of the
        // row without failing.
        case 'X': erase(x_, std::min(x_ + arg(0, 1), w_)); break;
        case 'K': erase(x_, w_); break;
        // Repeats the glyph saved before this escape cleared it. It returns early, so a wrap left
        // pending by its last printed glyph stays pending.
        case 'b': {
            int count = arg(0, 1);
            if (last < 0) {
                ADD_FAILURE() << "rep not right after a printed ASCII character";
                return j + 1;
            }
            if (!ignoresRep_)
                for (int k = 0; k < count; ++k)
                    print(char32_t(last));
            // Two repeats in a row fail: the writer must print a character again before another
            // rep.
            lastGraphic_ = -1;
            return j + 1;
        }
        case 'm': sgr(n); break;
        default: ADD_FAILURE() << "unexpected control sequence final " << f; break;
        }
        // Any other sequence that leaves the cursor off screen fails and is then clamped so later
        // bytes still land on a cell. Every such sequence also ends a pending wrap.
        if (x_ < 0 || x_ >= w_ || y_ < 0 || y_ >= h_) ADD_FAILURE() << "cursor moved off screen";
        x_ = std::clamp(x_, 0, w_ - 1);
        y_ = std::clamp(y_, 0, h_ - 1);
        wrap_ = false;
        return j + 1;
    }

    // Accepts only reset, bold, reverse, the eight ANSI foregrounds and backgrounds and the eight
    // bright foregrounds. Bright backgrounds and 256-colour forms fail, holding the writer to what
    // its colour modes promise.
    void sgr(const std::vector<int>& n) {
        for (size_t k = 0; k < n.size(); ++k) {
            int v = n[k];
            if (v == 0)
                pen_ = Cell();
            else if (v == 1)
                pen_.bold = true;
            else if (v == 7)
                pen_.reverse = true;
            else if (v >= 30 && v <= 37)
                pen_.fg = v - 30;
            else if (v >= 40 && v <= 47)
                pen_.bg = v - 40;
            else if (v >= 90 && v <= 97)
                pen_.fg = v - 90 + 8;
            else
                ADD_FAILURE() << "SGR " << v;
        }
    }

    Cell& cell(int x, int y) { return cells_[size_t(y * w_ + x)]; }

    int w_, h_;
    bool xenl_, bce_, ignoresRep_;
    std::vector<Cell> cells_;
    int x_ = 0, y_ = 0;
    bool wrap_ = false, autoMargin_ = true, cursorVisible_ = true;
    Cell pen_;
    int lastGraphic_ = -1; // the character rep may repeat, -1 for none
};

// Maps a PC-order colour index to the ANSI-order one: PC 1 becomes ANSI 4 and PC 6 becomes ANSI 3.
constexpr int pcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What a cell must look like on the terminal, in each colour mode.
Terminal::Cell expectedLook(const TScreenCell& c, int colorCount, bool unicode) {
    // Without Unicode, a continuation cell must show a space and every other glyph its ASCII
    // fallback.
    Terminal::Cell e;
    e.ch = unicode ? c.ch : c.ch == 0 ? U' ' : char32_t(TScreenWriter::asciiFallback(c.ch));
    // The low four bits are the foreground and bits 4 to 6 the background; bit 7 is ignored. For
    // 0x1E this gives fg 14 and bg 1.
    int fg = c.attr & 15, bg = (c.attr >> 4) & 7;
    // In 16 colours a bright foreground keeps its bright bit: fg 14 gives pcToAnsi[6] + 8 = 11,
    // which setaf sends as 93. Backgrounds have only eight values.
    if (colorCount == 16) {
        e.fg = pcToAnsi[fg & 7] + (fg & 8);
        e.bg = pcToAnsi[bg];
    } else if (colorCount == 8) {
        e.fg = pcToAnsi[fg & 7];
        e.bg = pcToAnsi[bg];
        e.bold = fg & 8;
    } else {
        e.reverse = bg == 7 || bg == 3 || bg == 6;
        e.bold = (fg & 8) && fg != 8;
    }
    return e;
}

// On an unreversed blank the foreground and bold cannot be seen, so only the background is
// compared; a reversed blank shows its foreground as background, so everything counts.
bool looksSame(const Terminal::Cell& a, const Terminal::Cell& b) {
    if (a.ch != b.ch || a.reverse != b.reverse) return false;
    if (a.ch == ' ' && !a.reverse) return a.bg == b.bg;
    return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold;
}

// Every cell of the terminal must show what the screen holds.
void expectShows(const Terminal& t, const TScreenBuffer& s, int colorCount, bool unicode,
                 const std::string& context) {
    // Walks the screen's size, not the terminal's, so callers keep the two equal.
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            TScreenCell c = s.at(x, y);
            // In Unicode, the right half of a wide character is expected with its left half's pen,
            // whatever attribute it holds.
            if (c.ch == 0 && unicode && x > 0) c.attr = s.at(x - 1, y).attr; // one glyph, one pen
            Terminal::Cell want = expectedLook(c, colorCount, unicode);
            const Terminal::Cell& got = t.at(x, y);
            if (!looksSame(want, got)) {
                ADD_FAILURE() << context << ": cell (" << x << "," << y << ") shows U+" << std::hex
                              << unsigned(got.ch) << " fg " << got.fg << " bg " << got.bg
                              << ", wanted U+" << unsigned(want.ch) << " fg " << want.fg << " bg "
                              << want.bg;
                // Stops at the first mismatch, so a broken compose reports one cell rather than
                // hundreds.
                return;
            }
        }
    }
}

// Sets only the attributes; the characters are those resize leaves.
TScreenBuffer screenOf(int w, int h, TColorAttr attr) {
    TScreenBuffer s;
    s.resize(w, h);
    for (TScreenCell& c : s.cells)
        c.attr = attr;
    return s;
}

// Lays one code point per cell, left to right from (x, y); continuation cells for wide glyphs are
// the caller's to place.
void put(TScreenBuffer& s, int x, int y, std::u32string_view text, TColorAttr attr) {
    for (char32_t c : text)
        s.at(x++, y) = TScreenCell{c, attr};
}

// A default cursor state, which the tests treat as not visible.
TCursorState hidden() {
    return TCursorState{};
}
TCursorState at(int x, int y) {
    TCursorState c;
    c.visible = true;
    c.where = TPoint(x, y);
    return c;
}

class ScreenWriterTest : public ::testing::Test {
protected:
    // The model's wcwidth needs a UTF-8 LC_CTYPE to report wide characters as two columns.
    static void SetUpTestSuite() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

// The first compose paints every cell. Once the writer's copy matches the screen, the same screen
// and cursor yield an empty string, again and again.
TEST_F(ScreenWriterTest, UnchangedScreenWritesNothing) {
    TScreenWriter w(xtermCaps(), true);
    w.resize(80, 25);
    TScreenBuffer s = screenOf(80, 25, 0x17);
    put(s, 10, 10, U"┌─ Hello ─┐ 中", 0x70);
    s.at(24, 10).ch = 0;
    EXPECT_FALSE(w.compose(s, at(5, 5)).empty());
    EXPECT_EQ(w.compose(s, at(5, 5)), "");
    EXPECT_EQ(w.compose(s, at(5, 5)), "");
}

TEST_F(ScreenWriterTest, TypingOneCharacterWritesOneByte) {
    TScreenWriter w(xtermCaps(), true);
    w.resize(80, 25);
    TScreenBuffer s = screenOf(80, 25, 0x70);
    put(s, 10, 5, U"                    ", 0x1F); // an input line
    w.compose(s, at(10, 5));
    s.at(10, 5).ch = U'a';
    w.compose(s, at(11, 5)); // now the pen is the line's and the cursor sits behind the 'a'
    s.at(11, 5).ch = U'b';
    // Printing 'b' at (11,5) leaves the cursor at (12,5), where it is wanted, so neither pen nor
    // move bytes are needed.
    EXPECT_EQ(w.compose(s, at(12, 5)), "b");
}

TEST_F(ScreenWriterTest, BlanksOnlyCompareTheirBackground) {
    TScreenWriter w(xtermCaps(), true);
    w.resize(40, 5);
    TScreenBuffer s = screenOf(40, 5, 0x17);
    w.compose(s, hidden());
    for (TScreenCell& c : s.cells)
        c.attr = 0x1E; // same blue background, other text colour
    // Changing only the foreground of blanks alters nothing visible, so nothing is written.
    EXPECT_EQ(w.compose(s, hidden()), "");
    s.at(3, 3) = TScreenCell{U'x', 0x1E};
    // cup gives 4;4 for (3,3), and fg 14 maps to ANSI 11, sent as 93. The unchanged background is
    // not sent again.
    EXPECT_EQ(w.compose(s, hidden()), "\x1b[4;4H\x1b[93mx");
}

TEST_F(ScreenWriterTest, ColourChangeSetsOnlyWhatChanged) {
    TScreenWriter w(xtermCaps(), true);
    w.resize(40, 5);
    TScreenBuffer s = screenOf(40, 5, 0x17);
    put(s, 0, 0, U"abc", 0x17);
    w.compose(s, hidden());
    s.at(0, 0).attr = 0x1F; // white instead of grey on blue
    std::string out = w.compose(s, hidden());
    // Foreground 15 maps to pcToAnsi[7] + 8 = 15, which setaf sends as 97.
    EXPECT_NE(out.find("\x1b[97m"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[44m"), std::string::npos) << out; // the background did not change
    // With the cursor hidden, nothing is sent after the last changed cell.
    EXPECT_EQ(out.substr(out.size() - 1), "a");
}

TEST_F(ScreenWriterTest, RunsUseRepeatAndErase) {
    TScreenWriter w(xtermCaps(), true);
    w.resize(80, 25);
    TScreenBuffer s = screenOf(80, 25, 0x17);
    w.compose(s, hidden());

    put(s, 0, 3, std::u32string(80, U'x'), 0x17);
    std::string out = w.compose(s, hidden());
    // Eighty x's become one printed x and a repeat of 79.
    EXPECT_NE(out.find("x\x1b[79b"), std::string::npos) << out;
    EXPECT_LT(out.size(), 20u);

    // Any other glyph is written out: many terminals repeat only ASCII.
    put(s, 0, 4, std::u32string(80, U'═'), 0x17);
    out = w.compose(s, hidden());
    std::string line;
    for (int i = 0; i < 80; ++i)
        line += "═";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(out.find('b'), std::string::npos) << out;

    put(s, 0, 3, std::u32string(80, U' '), 0x17); // back to blank: one erase
    out = w.compose(s, hidden());
    EXPECT_NE(out.find("\x1b[K"), std::string::npos) << out;
    // The row returns to blanks in the current background, so a move and el replace 80 printed
    // spaces.
    EXPECT_LT(out.size(), 12u);

    put(s, 20, 4, std::u32string(30, U' '), 0x17);
    out = w.compose(s, hidden());
    // Thirty blanks inside a row of other glyphs: ech erases them without touching the cells to
    // their right.
    EXPECT_NE(out.find("\x1b[30X"), std::string::npos) << out;
}

TEST_F(ScreenWriterTest, ShortHopsOnARowAreCheap) {
    TScreenWriter w(xtermCaps(), true);
    w.resize(80, 25);
    TScreenBuffer s = screenOf(80, 25, 0x17);
    put(s, 0, 2, U"abcdefghij", 0x17);
    w.compose(s, at(0, 0));
    s.at(2, 2).ch = U'C';
    s.at(4, 2).ch = U'E';
    // After 'C' the cursor is at 3: rewriting the 'd' is cheaper than any move.
    std::string out = w.compose(s, at(0, 0));
    EXPECT_NE(out.find("CdE"), std::string::npos) << out;
}

TEST_F(ScreenWriterTest, CursorVisibilityIsOnlySentWhenItChanges) {
    TScreenWriter w(xtermCaps(), true);
    w.resize(20, 5);
    TScreenBuffer s = screenOf(20, 5, 0x07);
    Terminal t(20, 5, true);
    std::string first = w.compose(s, at(3, 2));
    t.feed(first);
    EXPECT_NE(first.find("\x1b[?25h"), std::string::npos);
    std::string out = w.compose(s, at(4, 2));
    EXPECT_EQ(out, " "); // rewriting the blank under the cursor is the shortest move
    EXPECT_EQ(w.compose(s, hidden()), "\x1b[?25l");
    EXPECT_EQ(w.compose(s, hidden()), "");
    // Showing the cursor again sends cnorm whole, with no move, since the cursor already stands at
    // (4,2).
    EXPECT_EQ(w.compose(s, at(4, 2)), "\x1b[?12l\x1b[?25h");
    out = w.compose(s, at(19, 4));
    EXPECT_EQ(out.find("\x1b[?"), std::string::npos) << "visible already";
    t.feed(out);
    // The model confirms that the chosen move reaches the last row and column without scrolling.
    EXPECT_EQ(t.cursorX(), 19);
    EXPECT_EQ(t.cursorY(), 4);
    EXPECT_EQ(w.compose(s, at(20, 4)), "\x1b[?25l"); // outside the screen: hidden
}

TEST_F(ScreenWriterTest, ForgettingTheTerminalRepositionsButRedrawsNothing) {
    TScreenWriter w(xtermCaps(), true);
    w.resize(20, 5);
    TScreenBuffer s = screenOf(20, 5, 0x17);
    w.compose(s, at(3, 2));
    w.forgetTerminalState();
    // The contents are kept, so only a full move (one-based 3;4) and cnorm are sent; nothing is
    // erased or redrawn.
    EXPECT_EQ(w.compose(s, at(3, 2)), "\x1b[3;4H\x1b[?12l\x1b[?25h");
    s.at(0, 0).ch = U'z';
    std::string out = w.compose(s, at(3, 2));
    // An unknown pen is reset with sgr0 and both colours are set: fg 7 as 37 and bg 1 as 44.
    EXPECT_NE(out.find("\x1b(B\x1b[m\x1b[37m\x1b[44mz"), std::string::npos)
        << "the pen is set in full: " << out;
}

TEST_F(ScreenWriterTest, ResizeRepaintsEverything) {
    TScreenWriter w(xtermCaps(), true);
    w.resize(20, 5);
    TScreenBuffer s = screenOf(20, 5, 0x17);
    put(s, 0, 0, U"abc", 0x17);
    Terminal t(20, 5, true);
    t.feed(w.compose(s, hidden()));
    // resize forgets the terminal's contents, so the next compose paints every cell again and
    // overwrites the stray z's fed below.
    w.resize(20, 5);
    w.forgetTerminalState();
    t.feed("\x1b[1;1H\x1b[mzzzzz\x1b[3;3Hzz"); // what a resizing terminal may leave
    t.feed(w.compose(s, hidden()));
    // xterm's 256 colours are used as 16.
    expectShows(t, s, 16, true, "after resize");
}

TEST_F(ScreenWriterTest, ScreenLargerThanTerminalIsClipped) {
    TScreenWriter w(xtermCaps(), true);
    w.resize(10, 3);
    TScreenBuffer s = screenOf(20, 6, 0x17);
    put(s, 5, 1, U"0123456789", 0x17);
    Terminal t(10, 3, true);
    t.feed(w.compose(s, at(15, 5)));
    // Terminal column 9 shows the digit at 9 − 5 = 4; screen columns from 10 on are dropped.
    EXPECT_EQ(t.at(9, 1).ch, U'4');
    // The cursor at (15,5) lies outside the 10x3 terminal, so it is hidden.
    EXPECT_FALSE(t.cursorVisible());
}

TEST_F(ScreenWriterTest, MonochromeMapping) {
    TScreenWriter w(monoCaps(), true);
    w.resize(10, 2);
    EXPECT_EQ(w.colorCount(), 1);
    struct Case {
        TColorAttr attr;
        bool reverse, bold;
    };
    const Case cases[] = {
        {0x70, true, false},  // black on grey: a dialog
        {0x7F, true, true},   // white on grey: an active frame
        {0x1F, false, true},  // white on blue: an input line
        {0x30, true, false},  // black on cyan: a list
        {0x20, false, false}, // black on green: a button
        {0x08, false, false}, // dark grey on black: a shadow
    };
    for (const Case& c : cases) {
        TScreenBuffer s = screenOf(10, 2, c.attr);
        put(s, 0, 0, U"ab", c.attr);
        // A fresh writer and terminal for each case keep one case's pen from carrying into the
        // next.
        TScreenWriter fresh(monoCaps(), true);
        fresh.resize(10, 2);
        // xenl is off, matching monoCaps.
        Terminal t(10, 2, false);
        std::string out = fresh.compose(s, hidden());
        t.feed(out);
        SCOPED_TRACE(int(c.attr));
        EXPECT_EQ(t.at(0, 0).reverse, c.reverse);
        EXPECT_EQ(t.at(0, 0).bold, c.bold);
        EXPECT_EQ(t.at(0, 0).fg, -1) << "no colour in monochrome";
        EXPECT_EQ(t.at(0, 0).bg, -1) << "no colour in monochrome";
    }
}

TEST_F(ScreenWriterTest, EightColoursShowBrightTextAsBold) {
    TScreenWriter w(eightColorCaps(), true);
    w.resize(10, 2);
    EXPECT_EQ(w.colorCount(), 8);
    TScreenBuffer s = screenOf(10, 2, 0x1E); // yellow on blue
    Terminal t(10, 2, true);
    // The first compose paints the blank screen, and the second paints only the two letters.
    t.feed(w.compose(s, hidden()));
    put(s, 0, 0, U"Hi", 0x1E);
    t.feed(w.compose(s, hidden()));
    EXPECT_EQ(t.at(0, 0).fg, 3);
    EXPECT_TRUE(t.at(0, 0).bold);
    EXPECT_EQ(t.at(0, 0).bg, 4);
}

TEST_F(ScreenWriterTest, AsciiFallback) {
    struct Case {
        char32_t in;
        char out;
    };
    const Case cases[] = {
        {U'─', '-'}, {U'═', '-'}, {U'│', '|'}, {U'║', '|'}, {U'┌', '+'},  {U'╗', '+'},
        {U'╚', '+'}, {U'┘', '+'}, {U'├', '+'}, {U'╡', '+'}, {U'┼', '+'},  {U'╬', '+'},
        {U'╤', '+'}, {U'░', ' '}, {U'▒', ':'}, {U'▓', '#'}, {U'█', '#'},  {U'▄', ' '},
        {U'▀', ' '}, {U'▌', ' '}, {U'▐', ' '}, {U'■', '*'}, {U'◄', '<'},  {U'►', '>'},
        {U'▲', '^'}, {U'▼', 'v'}, {U'↓', 'v'}, {U'é', '?'}, {U'中', '?'}, {U'a', 'a'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TScreenWriter::asciiFallback(c.in), c.out) << "U+" << std::hex << unsigned(c.in);

    // Without Unicode, the wide glyph and its continuation must come out as '?' and a space.
    TScreenWriter w(xtermCaps(), false);
    w.resize(20, 3);
    TScreenBuffer s = screenOf(20, 3, 0x70);
    put(s, 0, 0, U"╔═[■]═╗ é", 0x70);
    put(s, 0, 1, U"中", 0x70);
    s.at(1, 1).ch = 0;
    std::string out = w.compose(s, hidden());
    for (unsigned char c : out)
        ASSERT_LT(c, 0x80) << "only ASCII without a UTF-8 locale";
    Terminal t(20, 3, true);
    t.feed(out);
    std::string row;
    for (int x = 0; x < 9; ++x)
        row += char(t.at(x, 0).ch);
    EXPECT_EQ(row, "+-[*]-+ ?");
    EXPECT_EQ(t.at(0, 1).ch, U'?');
    EXPECT_EQ(t.at(1, 1).ch, U' ');
}

TEST_F(ScreenWriterTest, CharactersThatWouldShiftTheRowAreReplaced) {
    TScreenWriter w(xtermCaps(), true);
    w.resize(10, 2);
    TScreenBuffer s = screenOf(10, 2, 0x07);
    s.at(0, 0).ch = U'中';  // wide, but no continuation cell follows
    s.at(1, 0).ch = 0x0301; // a combining accent
    s.at(2, 0).ch = 0x1b;   // a control character
    s.at(3, 0).ch = 0;      // a continuation without a wide character
    s.at(9, 0).ch = U'中';  // wide in the last column
    Terminal t(10, 2, true);
    t.feed(w.compose(s, hidden()));
    std::u32string row;
    for (int x = 0; x < 10; ++x)
        row += t.at(x, 0).ch;
    // Each replaced glyph shows as '?', the lone continuation as a space, and columns 4 to 8 keep
    // the screen's blanks.
    EXPECT_EQ(row, U"???      ?");
}

TEST_F(ScreenWriterTest, CornerCellWithoutDelayedWrap) {
    // A vt100 without xenl scrolls when the last cell is written, unless
    // automatic margins are switched off around it.
    TScreenWriter w(monoCaps(), true);
    w.resize(10, 3);
    TScreenBuffer s = screenOf(10, 3, 0x07);
    put(s, 0, 2, U"abcdefghij", 0x07);
    Terminal t(10, 3, false);
    std::string out = w.compose(s, hidden());
    t.feed(out);
    EXPECT_EQ(t.at(9, 2).ch, U'j');
    // ESC[?7l is rmam: margins are switched off around the corner cell.
    EXPECT_NE(out.find("\x1b[?7l"), std::string::npos);

    TTermCaps noMargins = monoCaps();
    noMargins.smam.clear();
    noMargins.rmam.clear();
    TScreenWriter w2(noMargins, true);
    w2.resize(10, 3);
    Terminal t2(10, 3, false);
    t2.feed(w2.compose(s, hidden())); // the corner stays unwritten, nothing scrolls
    // Column 8 still holds 'i', so the rest of the row was written.
    EXPECT_EQ(t2.at(8, 2).ch, U'i');
}

// Random screens and random edits: after every flush the terminal shows
// exactly the screen, whatever moves, repeats and erases were chosen.
// The first glyph fills the first screen and boxes.
constexpr std::u32string_view randomGlyphs = U"    aabx-─│┌┐═║╔╝░▒▄▀■é";
// Foreground and background pairs used in every colour mode, including those that map to reverse
// or bold in monochrome.
constexpr TColorAttr randomAttrs[] = {0x17, 0x1F, 0x70, 0x7F, 0x2E, 0x30, 0x08, 0x4E, 0x07};

// Keeps every wide character whole: a continuation cell only right of one.
void mendWide(TScreenBuffer& s) {
    // Works in three passes. A continuation not right of 中 becomes a space, a 中 with no
    // continuation after it becomes 'x', and a 中 in the last column becomes 'x'; no pass creates a
    // new orphan.
    int W = s.width, H = s.height;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (s.at(x, y).ch == 0 && (x == 0 || s.at(x - 1, y).ch != U'中')) s.at(x, y).ch = U' ';
    for (int y = 0; y < H; ++y)
        for (int x = 0; x + 1 < W; ++x)
            if (s.at(x, y).ch == U'中' && s.at(x + 1, y).ch != 0) s.at(x, y).ch = U'x';
    for (int y = 0; y < H; ++y)
        if (s.at(W - 1, y).ch == U'中') s.at(W - 1, y).ch = U'x';
}

// Picks one of six edits with one random row, column and attribute. Wide characters come only from
// kind 1, and mendWide then restores the screen's rules.
void randomChange(TScreenBuffer& s, std::mt19937& rng, std::u32string_view glyphs) {
    const int W = s.width, H = s.height;
    int kind = int(rng() % 6);
    int y = int(rng() % unsigned(H)), x = int(rng() % unsigned(W));
    TColorAttr a = randomAttrs[rng() % std::size(randomAttrs)];
    if (kind == 0) { // a run on one row
        // len runs from 1 to W − x, so a run never leaves its row.
        int len = int(rng() % unsigned(W - x)) + 1;
        char32_t g = glyphs[rng() % glyphs.size()];
        for (int i = 0; i < len; ++i)
            s.at(x + i, y) = TScreenCell{g, a};
    } else if (kind == 1) { // a wide character
        if (x + 1 < W) {
            s.at(x, y) = TScreenCell{U'中', a};
            s.at(x + 1, y) = TScreenCell{0, a};
        }
    } else if (kind == 2) { // a single cell
        s.at(x, y) = TScreenCell{glyphs[rng() % glyphs.size()], a};
    } else if (kind == 3) { // a colour change only
        s.at(x, y).attr = a;
    } else if (kind == 4) { // a box
        // Boxes are 2 to 11 wide and 2 to 5 high, clipped at the screen's edges.
        int w2 = std::min(int(rng() % 10) + 2, W - x), h2 = std::min(int(rng() % 4) + 2, H - y);
        for (int j = 0; j < h2; ++j)
            for (int i = 0; i < w2; ++i)
                s.at(x + i, y + j) = TScreenCell{glyphs[0], a};
    } else { // a whole new screen of runs
        for (int yy = 0; yy < H; ++yy)
            for (int xx = 0; xx < W;) {
                int len = std::min(int(rng() % 12) + 1, W - xx);
                TScreenCell c{glyphs[rng() % glyphs.size()],
                              randomAttrs[rng() % std::size(randomAttrs)]};
                for (int i = 0; i < len; ++i)
                    s.at(xx + i, yy) = c;
                xx += len;
            }
    }
    mendWide(s);
    if (s.at(W - 1, H - 1).ch == U'中') s.at(W - 1, H - 1).ch = U'x';
}

// Runs 400 edits on a 30x8 terminal; a given seed always replays the same session.
void randomSession(const TTermCaps& caps, bool unicode, Terminal::Options term, unsigned seed,
                   std::u32string_view glyphs = randomGlyphs) {
    std::mt19937 rng(seed);
    const int W = 30, H = 8;
    TScreenWriter w(caps, unicode);
    w.resize(W, H);
    Terminal t(W, H, term);
    int colorCount = w.colorCount();
    TScreenBuffer s = screenOf(W, H, 0x17);
    for (TScreenCell& c : s.cells)
        c.ch = glyphs[0];
    for (int step = 0; step < 400; ++step) {
        randomChange(s, rng, glyphs);
        // The cursor is shown about two times in three, at any cell.
        TCursorState cursor = rng() % 3 ? at(int(rng() % W), int(rng() % H)) : hidden();
        // At steps 96, 193, 290 and 387 the writer forgets pen, cursor and visibility while the
        // model keeps them, so the writer must send again whatever it needs.
        if (step % 97 == 96) w.forgetTerminalState();
        t.feed(w.compose(s, cursor));
        std::string context = "seed " + std::to_string(seed) + " step " + std::to_string(step);
        // Checks after every compose; the first failure ends the session through HasFailure.
        expectShows(t, s, colorCount, unicode, context);
        if (cursor.visible) {
            ASSERT_TRUE(t.cursorVisible()) << context;
            ASSERT_EQ(t.cursorX(), cursor.where.x) << context;
            ASSERT_EQ(t.cursorY(), cursor.where.y) << context;
        } else {
            ASSERT_FALSE(t.cursorVisible()) << context;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

TEST_F(ScreenWriterTest, RandomEditsAlwaysShowTheScreen) {
    TTermCaps bare = xtermCaps(); // only absolute moves and plain text
    bare.hpa = bare.vpa = bare.cuf = bare.cub = bare.cuu = bare.cud = "";
    bare.cuf1 = bare.cub1 = bare.cuu1 = bare.cud1 = bare.cr = "";
    bare.rep = bare.ech = bare.el = "";
    bare.bce = false;
    TTermCaps screenCaps = eightColorCaps(); // screen: no bce, no rep, no ech
    screenCaps.bce = false;
    screenCaps.ech.clear();
    TTermCaps repNoBce = xtermCaps();
    repNoBce.bce = false;
    TTermCaps repNoXenl = xtermCaps();
    repNoXenl.xenl = false;
    struct Variant {
        const char* name;
        TTermCaps caps;
        bool unicode;
        Terminal::Options term;
    };
    // Terminal options are {xenl, bce, ignoresRep}, set to match each capability set so the model
    // holds the writer to what those capabilities claim.
    const Variant variants[] = {
        {"xterm", xtermCaps(), true, {}},
        {"xterm without UTF-8", xtermCaps(), false, {}},
        {"eight colours", eightColorCaps(), true, {}},
        {"monochrome vt100", monoCaps(), true, {false, false, false}},
        {"screen, without bce", screenCaps, true, {true, false, false}},
        {"rep without bce", repNoBce, true, {true, false, false}},
        {"rep without delayed wrap", repNoXenl, true, {false, true, false}},
        {"bare", bare, true, {true, false, false}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        for (unsigned seed = 1; seed <= 3; ++seed)
            randomSession(v.caps, v.unicode, v.term, seed);
    }
}

// A terminal whose entry announces rep but which repeats nothing at all still
// shows every run of other glyphs: the pattern, frames, shadows, wide text.
TEST_F(ScreenWriterTest, RunsOfOtherGlyphsNeedNoRepeat) {
    // Spaces still appear where mendWide blanks a lone continuation. Because the model ignores
    // rep, any repeat the writer sent would leave cells unwritten and fail the check.
    for (bool bce : {true, false}) {
        TTermCaps caps = xtermCaps();
        caps.bce = bce;
        SCOPED_TRACE(bce ? "with bce" : "without bce");
        for (unsigned seed = 1; seed <= 3; ++seed)
            randomSession(caps, true, {true, bce, true}, seed, U"─│═║╔╝░▒▄▀■é");
    }
}

} // namespace
