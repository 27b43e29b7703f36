#include "tv/static_text.h"

#include "tv/text.h"

namespace {

struct Line {
    size_t start, end; // bytes of the text shown on the line
    bool center;
};

// Breaks text into lines of at most `width` cells: at "\n", else after the
// last word that fits; a word longer than the line is cut.
std::vector<Line> breakLines(const std::string& s, int width, int maxLines) {
    std::vector<Line> lines;
    size_t p = 0, l = s.size();
    bool center = false;
    while (p < l && int(lines.size()) < maxLines) {
        if (s[p] == '\003') {
            center = true;
            ++p;
        }
        size_t i = p, lastBreak = p;
        int w = 0;
        size_t q = p;
        while (q < l && s[q] != '\n') {
            tv::text::Decoded d = tv::text::decode(s, q);
            int cw = tv::text::charWidth(d.ch);
            if (w + cw > width) break;
            w += cw;
            q += size_t(d.length);
            if (q < l && s[q] == ' ') lastBreak = q;
        }
        size_t end = q;
        if (q < l && s[q] != '\n' && s[q] != ' ') {
            // The next word does not fit: break after the previous one, if any.
            if (lastBreak > i) end = lastBreak;
        }
        if (end == i && q < l && s[q] != '\n') end = tv::text::nextChar(s, i); // never stall
        lines.push_back({i, end, center});
        p = end;
        while (p < l && s[p] == ' ')
            ++p;
        if (p < l && s[p] == '\n') {
            center = false;
            ++p;
        }
    }
    return lines;
}

} // namespace

TStaticText::TStaticText(const TRect& bounds, const char* aText)
    : TView(bounds), text(aText ? aText : "") {}

void TStaticText::getText(std::string& s) {
    s = text;
}

void TStaticText::draw() {
    std::string s;
    getText(s);
    TColorAttr color = colorOf(ColorRole::dialogText);
    auto lines = breakLines(s, size.x, size.y);
    TDrawBuffer b;
    for (int y = 0; y < size.y; ++y) {
        b.moveChar(0, U' ', color, size.x);
        if (y < int(lines.size())) {
            const Line& ln = lines[size_t(y)];
            std::string_view part(s.data() + ln.start, ln.end - ln.start);
            int x = ln.center ? std::max(0, (size.x - tv::text::width(part)) / 2) : 0;
            b.moveStr(x, part, color, size.x - x);
        }
        writeLine(0, y, size.x, 1, b);
    }
}

int TStaticText::lineCount(const std::string& text, int width) {
    return int(breakLines(text, width, 1 << 20).size());
}
