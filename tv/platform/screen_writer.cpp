#include "tv/platform/screen_writer.h"

#include "tv/text.h"

#include <algorithm>
#include <cwchar>
#include <string_view>

#include <term.h> // tiparm only; included last, it defines many short macros

namespace {

constexpr char32_t unknownGlyph = 0xFFFFFFFF;

// PC attribute colours (blue = 1, red = 4) in ANSI order (red = 1, blue = 4).
constexpr signed char pcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// terminfo strings may carry padding ("$<5>") meant for tputs' delays on
// slow hardware terminals; written as they stand they would show up as text.
std::string stripPadding(const char* s) {
    std::string r;
    if (!s) return r;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* q = p + 2;
            while (*q && ((*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/'))
                ++q;
            if (*q == '>') {
                p = q;
                continue;
            }
        }
        r += *p;
    }
    return r;
}

std::string param(const std::string& cap, int a) {
    if (cap.empty()) return {};
    return stripPadding(tiparm(cap.c_str(), a));
}

std::string param(const std::string& cap, int a, int b) {
    if (cap.empty()) return {};
    return stripPadding(tiparm(cap.c_str(), a, b));
}

std::string times(const std::string& s, int n) {
    std::string r;
    r.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// The shorter of a parameterized move and a repeated one-step move.
std::string shorter(const std::string& byN, const std::string& one, int n) {
    std::string a = byN.empty() ? std::string() : param(byN, n);
    if (!one.empty() && (a.empty() || one.size() * size_t(n) < a.size())) return times(one, n);
    return a;
}

void keepShortest(std::string& best, bool& have, std::string candidate, bool valid) {
    if (valid && (!have || candidate.size() < best.size())) {
        best = std::move(candidate);
        have = true;
    }
}

// Columns the terminal gives a character, by the C library's tables for the
// current locale (the terminal uses the same kind of tables).
int columnsOf(char32_t c) {
    if (c > 0x10FFFF) return -1;
    return ::wcwidth(wchar_t(c));
}

} // namespace

TScreenWriter::TScreenWriter(const TTermCaps& caps, bool unicode) : caps_(caps), unicode_(unicode) {
    for (std::string* s :
         {&caps_.cuf1, &caps_.cub1, &caps_.cuu1, &caps_.cud1, &caps_.cr, &caps_.el, &caps_.sgr0,
          &caps_.bold, &caps_.rev, &caps_.civis, &caps_.cnorm, &caps_.smam, &caps_.rmam})
        *s = stripPadding(s->c_str());
    ansiColors_ = !caps_.setaf.empty() && !caps_.setab.empty();
    bool anyColors = ansiColors_ || (!caps_.setf.empty() && !caps_.setb.empty());
    if (anyColors && caps_.colors >= 16)
        colorMode_ = ColorMode::Sixteen;
    else if (anyColors && caps_.colors >= 8)
        colorMode_ = ColorMode::Eight;
    else
        colorMode_ = ColorMode::Mono;
    if (caps_.sgr0.empty()) { // attributes could never be switched off again
        caps_.bold.clear();
        caps_.rev.clear();
    }
}

int TScreenWriter::colorCount() const {
    switch (colorMode_) {
    case ColorMode::Sixteen: return 16;
    case ColorMode::Eight: return 8;
    default: return 1;
    }
}

void TScreenWriter::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    invalidate();
    // A whole screen's bytes (about three a cell) fit without growing the
    // buffer, which is kept from frame to frame.
    out_.reserve(size_t(width_) * size_t(height_) * 4);
}

void TScreenWriter::invalidate() {
    Shown unknown;
    unknown.glyph = unknownGlyph;
    shown_.assign(size_t(width_) * size_t(height_), unknown);
}

void TScreenWriter::forgetTerminalState(bool cursorHidden) {
    posKnown_ = false;
    penKnown_ = false;
    cursorShown_ = cursorHidden ? Visibility::Hidden : Visibility::Unknown;
}

char TScreenWriter::asciiFallback(char32_t c) {
    return tv::text::asciiFallback(c);
}

TScreenWriter::Pen TScreenWriter::penOf(TColorAttr attr) const {
    Pen p;
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07; // the blink bit is ignored
    switch (colorMode_) {
    case ColorMode::Sixteen:
        p.fg = static_cast<signed char>(ansiColors_ ? pcToAnsi[fg & 7] + (fg & 8) : fg);
        p.bg = static_cast<signed char>(ansiColors_ ? pcToAnsi[bg] : bg);
        break;
    case ColorMode::Eight:
        p.fg = static_cast<signed char>(ansiColors_ ? pcToAnsi[fg & 7] : fg & 7);
        p.bg = static_cast<signed char>(ansiColors_ ? pcToAnsi[bg] : bg);
        p.bold = (fg & 8) && !caps_.bold.empty(); // bright foreground via bold
        break;
    case ColorMode::Mono:
        // Light backgrounds (grey dialogs, cyan lists, brown) show as reverse
        // video, bright text as bold; dark grey (shadows) stays plain.
        p.reverse = (bg == 7 || bg == 3 || bg == 6) && !caps_.rev.empty();
        p.bold = (fg & 8) && fg != 8 && !caps_.bold.empty();
        break;
    }
    return p;
}

void TScreenWriter::mapRow(const TScreenBuffer& screen, int y, int width,
                           std::vector<Shown>& row) const {
    row.assign(size_t(width), Shown());
    for (int x = 0; x < width; ++x) {
        const TScreenCell& c = screen.at(x, y);
        Shown& s = row[size_t(x)];
        s.pen = penOf(c.attr);
        bool continued = x + 1 < screen.width && screen.at(x + 1, y).ch == 0;
        char32_t ch = c.ch;
        if (ch == 0) {
            // Right half of a wide character already placed, or a stray one.
            if (x > 0 && row[size_t(x) - 1].width == 2) {
                s.glyph = 0;
                s.width = 0;
                s.pen = row[size_t(x) - 1].pen;
            } else {
                s.glyph = ' ';
            }
            continue;
        }
        if (!unicode_) {
            s.glyph = char32_t(asciiFallback(ch));
        } else if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) {
            s.glyph = '?'; // a control character would act on the terminal
        } else {
            int w = ch < 0x7F ? 1 : columnsOf(ch);
            if (w == 2 && continued && x + 1 < width) {
                s.glyph = ch;
                s.width = 2;
            } else {
                // Zero-width, unprintable, or wide without room: any of these
                // would shift everything after it on the row.
                s.glyph = w == 1 ? ch : U'?';
            }
        }
        if (s.glyph < 0x20 || s.glyph == 0x7F) s.glyph = '?';
    }
}

bool TScreenWriter::sameLook(const Shown& a, const Shown& b) {
    if (a.glyph != b.glyph || a.width != b.width) return false;
    return penFits(a.pen, b);
}

// Whether `cell` looks the same when written with `pen`: on a blank only the
// colour that shows counts.
bool TScreenWriter::penFits(const Pen& pen, const Shown& cell) {
    if (cell.glyph != ' ') return pen == cell.pen;
    if (pen.reverse != cell.pen.reverse) return false;
    if (pen.reverse) return pen.fg == cell.pen.fg && pen.bold == cell.pen.bold;
    return pen.bg == cell.pen.bg;
}

bool TScreenWriter::eraseAllowed(const Pen& pen) const {
    // Without bce the erased cells get the default background, which only
    // matches a pen that has no colour; reverse video erases differently from
    // one terminal to the next.
    if (pen.reverse) return false;
    return caps_.bce || pen.bg < 0;
}

std::string TScreenWriter::moveString(int x, int y) const {
    std::string best;
    bool have = false;
    keepShortest(best, have, param(caps_.cup, y, x), !caps_.cup.empty());
    if (!posKnown_) return best;
    int dx = x - cx_, dy = y - cy_;
    std::string v;
    bool haveV = dy == 0;
    if (dy > 0) {
        std::string s = shorter(caps_.cud, caps_.cud1, dy);
        keepShortest(v, haveV, s, !s.empty());
    } else if (dy < 0) {
        std::string s = shorter(caps_.cuu, caps_.cuu1, -dy);
        keepShortest(v, haveV, s, !s.empty());
    }
    if (dy != 0) keepShortest(v, haveV, param(caps_.vpa, y), !caps_.vpa.empty());
    if (!haveV) return best;

    std::string h;
    bool haveH = dx == 0;
    if (dx > 0) {
        std::string s = shorter(caps_.cuf, caps_.cuf1, dx);
        keepShortest(h, haveH, s, !s.empty());
    } else if (dx < 0) {
        std::string s = shorter(caps_.cub, caps_.cub1, -dx);
        keepShortest(h, haveH, s, !s.empty());
    }
    if (dx != 0) {
        keepShortest(h, haveH, param(caps_.hpa, x), !caps_.hpa.empty());
        if (!caps_.cr.empty()) {
            std::string fromLeft = x == 0 ? std::string() : shorter(caps_.cuf, caps_.cuf1, x);
            keepShortest(h, haveH, caps_.cr + fromLeft, x == 0 || !fromLeft.empty());
        }
    }
    if (!haveH) return best;
    keepShortest(best, have, v + h, true);
    return best;
}

void TScreenWriter::moveTo(int x, int y) {
    if (posKnown_ && cx_ == x && cy_ == y) return;
    std::string move = moveString(x, y);
    // Rewriting what the cells in between already show may be cheaper than a
    // move, when the pen is right for them.
    if (posKnown_ && penKnown_ && cy_ == y && cx_ < x) {
        std::string same;
        const Shown* row = &shown_[size_t(y) * size_t(width_)];
        bool ok = true;
        for (int i = cx_; i < x && ok; ++i) {
            const Shown& s = row[i];
            ok = s.glyph != unknownGlyph && s.width == 1 && penFits(pen_, s);
            if (ok) same += glyphBytes(s.glyph);
            ok = ok && same.size() <= move.size();
        }
        if (ok) move = same;
    }
    out_ += move;
    cx_ = x;
    cy_ = y;
    posKnown_ = true;
}

void TScreenWriter::setPen(const Shown& cell) {
    if (penKnown_ && penFits(pen_, cell)) return;
    Pen target = cell.pen;
    if (penKnown_ && cell.glyph == ' ' && !target.reverse) {
        // A blank shows only its background: keep the foreground and boldness.
        target.fg = pen_.fg;
        target.bold = pen_.bold;
    }
    Pen cur = pen_;
    if (!penKnown_ || (cur.bold && !target.bold) || (cur.reverse && !target.reverse)) {
        out_ += caps_.sgr0;
        cur = Pen();
    }
    if (target.bold && !cur.bold) out_ += caps_.bold;
    if (target.reverse && !cur.reverse) out_ += caps_.rev;
    if (target.fg >= 0 && target.fg != cur.fg)
        out_ += param(ansiColors_ ? caps_.setaf : caps_.setf, target.fg);
    if (target.bg >= 0 && target.bg != cur.bg)
        out_ += param(ansiColors_ ? caps_.setab : caps_.setb, target.bg);
    pen_ = target;
    penKnown_ = true;
}

std::string TScreenWriter::glyphBytes(char32_t glyph) const {
    std::string s;
    if (unicode_)
        tv::text::appendUtf8(s, glyph);
    else
        s += char(glyph);
    return s;
}

// rep repeats "the preceding graphic character", and only a single-byte ASCII
// one is repeated everywhere: tmux (3.3a and most distributions' builds) and
// many emulators repeat nothing after a UTF-8 glyph although their entries
// announce rep. Space counts as graphic here, as ECMA-48 says for REP.
std::string TScreenWriter::repString(char32_t glyph, int count) const {
    if (caps_.rep.empty() || count < 2 || glyph < 0x20 || glyph > 0x7E) return {};
    return param(caps_.rep, int(glyph), count);
}

const std::string& TScreenWriter::compose(const TScreenBuffer& screen, const TCursorState& cursor) {
    out_.clear();
    int w = std::min(width_, screen.width), h = std::min(height_, screen.height);
    bool wantCursor = cursor.visible && cursor.where.x >= 0 && cursor.where.y >= 0 &&
                      cursor.where.x < width_ && cursor.where.y < height_;
    if (!wantCursor && cursorShown_ != Visibility::Hidden && !caps_.civis.empty()) {
        out_ += caps_.civis; // before drawing, so the cursor does not run across the screen
        cursorShown_ = Visibility::Hidden;
    }

    std::vector<Shown> row;
    std::vector<char> dirty;
    for (int y = 0; y < h; ++y) {
        mapRow(screen, y, w, row);
        Shown* shown = &shown_[size_t(y) * size_t(width_)];
        dirty.assign(size_t(w) + 1, 0);
        bool any = false;
        for (int x = 0; x < w; ++x) {
            bool differs = !sameLook(shown[x], row[size_t(x)]);
            dirty[size_t(x)] = char(differs ? 1 : 0);
            any = any || differs;
        }
        // Touching half of a wide character destroys all of it on the terminal.
        // No extra care is needed: a right half (glyph 0, its left half's pen)
        // differs from anything else, so a change to one half shows as a
        // change of both.
        if (!any) continue;

        for (int x = 0; x < w;) {
            const Shown& cell = row[size_t(x)];
            if (!dirty[size_t(x)] || cell.width == 0) {
                ++x;
                continue;
            }
            if (cell.glyph == ' ' && eraseAllowed(cell.pen)) {
                int end = x, lastDirty = x;
                while (end < w && row[size_t(end)].glyph == ' ' && row[size_t(end)].width == 1 &&
                       penFits(cell.pen, row[size_t(end)])) {
                    if (dirty[size_t(end)]) lastDirty = end;
                    ++end;
                }
                int byChars = lastDirty + 1 - x;
                bool toEdge = end == w && w == width_ && !caps_.el.empty();
                std::string erase = toEdge ? caps_.el : param(caps_.ech, byChars);
                size_t cost = erase.size();
                if (!toEdge && lastDirty + 1 < w && dirty[size_t(lastDirty) + 1])
                    cost += param(caps_.cuf, byChars).size() + 1; // a move to go on writing
                if (!erase.empty() && cost < size_t(byChars)) {
                    moveTo(x, y);
                    setPen(cell);
                    out_ += erase;
                    int stop = toEdge ? end : lastDirty + 1;
                    for (int i = x; i < stop; ++i)
                        shown[i] = row[size_t(i)];
                    x = stop;
                    continue;
                }
            }
            // The corner cell of a terminal with automatic margins but without
            // the delayed wrap (xenl) scrolls the whole screen when written.
            bool corner = y == height_ - 1 && x + cell.width >= width_ && caps_.am && !caps_.xenl;
            if (corner && (caps_.rmam.empty() || caps_.smam.empty())) break;

            moveTo(x, y);
            setPen(cell);
            int run = 1;
            if (cell.width == 1 && !corner) {
                // A repeated run must not reach a corner cell that scrolls.
                bool cornerScrolls = y == height_ - 1 && caps_.am && !caps_.xenl;
                int runEnd = cornerScrolls ? std::min(w, width_ - 1) : w;
                int lastDirty = x;
                for (int i = x + 1; i < runEnd; ++i) {
                    const Shown& c = row[size_t(i)];
                    if (c.glyph != cell.glyph || c.width != 1 || !penFits(pen_, c)) break;
                    if (dirty[size_t(i)]) lastDirty = i;
                }
                run = lastDirty + 1 - x;
            }
            std::string rep = run > 1 ? repString(cell.glyph, run) : std::string();
            if (!rep.empty() && rep.size() < size_t(run) * glyphBytes(cell.glyph).size()) {
                out_ += rep;
            } else {
                run = 1;
                if (corner) out_ += caps_.rmam;
                out_ += glyphBytes(cell.glyph);
                if (corner) out_ += caps_.smam;
            }
            for (int i = 0; i < run * cell.width; ++i)
                shown[x + i] = row[size_t(x) + size_t(i)];
            x += run * cell.width;
            cx_ = x;
            // After the last column the terminal's cursor is in a "pending
            // wrap" state that terminals handle differently: never rely on it.
            if (cx_ >= width_) posKnown_ = false;
        }
    }

    if (wantCursor) {
        moveTo(cursor.where.x, cursor.where.y);
        if (cursorShown_ != Visibility::Shown && !caps_.cnorm.empty()) {
            out_ += caps_.cnorm;
            cursorShown_ = Visibility::Shown;
        }
    }
    return out_;
}
