// Reading the headless screen as a user does: the words of a framed box, the
// text of part of a row.
#pragma once

#include <string>

#include "tv/testing/headless_driver.h"

// The words inside the framed box whose title is `title`, in reading order,
// one blank between words (a wrapped message reads as one text, followed by
// the titles of its buttons). Empty when no such box is on the screen.
inline std::string boxWords(const THeadlessDriver& d, const std::string& title) {
    TPoint t = d.find(" " + title + " ");
    if (t.y < 0) return {};
    auto cell = [&](int x, int y) { return d.region(TRect(x, y, x + 1, y + 1))[0]; };
    int left = t.x, right = t.x;
    while (left > 0 && cell(left, t.y) != "╔")
        --left;
    while (right < d.size().x && cell(right, t.y) != "╗")
        ++right;
    int bottom = t.y + 1;
    while (bottom < d.size().y && cell(left, bottom) != "╚")
        ++bottom;
    std::string words;
    for (const std::string& row : d.region(TRect(left + 1, t.y + 1, right, bottom))) {
        for (unsigned char c : row) {
            if (c > ' ' && c < 0x80)
                words += char(c);
            else if (!words.empty() && words.back() != ' ')
                words += ' ';
        }
        if (!words.empty() && words.back() != ' ') words += ' ';
    }
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    return words;
}

// Text of one screen row between two columns, trailing blanks dropped.
inline std::string screenText(const THeadlessDriver& d, int x0, int x1, int y) {
    std::string s = d.region(TRect(x0, y, x1, y + 1))[0];
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
