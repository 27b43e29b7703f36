// The editor tests' model of a text: its lines, columns and widths worked out
// the plain way on a std::string, to compare the buffer and the view with; and
// a text with its control bytes made visible for failure messages.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tv::test {

// Line breaks and control bytes spelled out: "a\r\nb\x01".
inline std::string visible(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += char(c);
    }
    return out;
}

// A line of a text: where it starts and where its line break (or the text) begins.
struct Line {
    size_t start, end; // end: where the line break (or the text) begins
};

// The lines of a text; CR LF, CR and LF each end one.
inline std::vector<Line> splitLines(const std::string& t) {
    std::vector<Line> v;
    size_t start = 0, i = 0;
    while (i < t.size()) {
        if (t[i] == '\r' || t[i] == '\n') {
            v.push_back({start, i});
            i += (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    v.push_back({start, t.size()});
    return v;
}

// The column reached from `from` to `to`, tabs every 8 columns.
inline size_t columnIn(const std::string& t, size_t from, size_t to) {
    size_t col = 0;
    for (size_t i = from; i < to; ++i)
        col = t[i] == '\t' ? (col / 8 + 1) * 8 : col + 1;
    return col;
}

// The width of the widest line.
inline size_t longestOf(const std::string& t) {
    size_t m = 0;
    for (const Line& l : splitLines(t))
        m = std::max(m, columnIn(t, l.start, l.end));
    return m;
}

} // namespace tv::test
