// The editor: random edits and moves checked against a plain string, the gap at
// the cursor and the line counts kept right on the way; what it draws; the
// scroll bars and their broadcasts; the cursor on the screen; the mouse;
// insertText and cmTextEnd.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tv/cp437.h"
#include "tv/editor.h"
#include "tv/scroll_bar.h"
#include "tv/testing/headless_app.h"
#include "tv/testing/recording_dialog.h"
#include "tv/testing/text_model.h"
#include "tv/text.h"

namespace {

using tv::test::columnIn;
using tv::test::Line;
using tv::test::longestOf;
using tv::test::splitLines;
using tv::test::visible;

// ---- The model: the same rules on a std::string, written the plain way ------

struct Model {
    // t is the text, cur the cursor and selS..selE the selection, empty when they are equal. goal
    // is the column kept across vertical moves, -1 while none is set.
    std::string t;
    size_t cur = 0, selS = 0, selE = 0;
    bool overwrite = false;
    long goal = -1;

    bool isBr(size_t p) const { return p < t.size() && (t[p] == '\r' || t[p] == '\n'); }
    size_t brLen(size_t p) const {
        if (!isBr(p)) return 0;
        return t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n' ? 2 : 1;
    }
    bool splitsPair(size_t p) const {
        return p > 0 && p < t.size() && t[p - 1] == '\r' && t[p] == '\n';
    }
    // Index of the last line whose start is at or before p, so a position on a line's break
    // belongs to that line.
    size_t lineOf(size_t p) const {
        auto ls = splitLines(t);
        size_t i = 0;
        while (i + 1 < ls.size() && ls[i + 1].start <= p)
            ++i;
        return i;
    }
    size_t column() const {
        auto ls = splitLines(t);
        return columnIn(t, ls[lineOf(cur)].start, cur);
    }
    // Walks the line adding each byte's width, a tab reaching the next multiple of 8, and stops
    // before the byte that would pass col. In "a\tb" column 5 gives 1, the tab's start, and a
    // column past the end gives the line's end.
    size_t posAt(size_t line, size_t col) const {
        Line l = splitLines(t)[line];
        size_t p = l.start, c = 0;
        while (p < l.end) {
            size_t next = t[p] == '\t' ? (c / 8 + 1) * 8 : c + 1;
            if (next > col) break;
            c = next;
            ++p;
        }
        return p;
    }
    bool word(size_t p) const {
        unsigned char c = t[p];
        return std::isalnum(c) || c == '_' || c >= 0x80;
    }

    // The anchor is the selection end away from the cursor, or the cursor when nothing is
    // selected. With selection 2..5 and the cursor at 5, Shift+Left to 4 gives 2..4; a move
    // without extend collapses to p.
    void moveTo(size_t p, bool extend) {
        size_t anchor = selS < selE ? (cur == selS ? selE : selS) : cur;
        cur = p;
        if (extend) {
            selS = std::min(anchor, p);
            selE = std::max(anchor, p);
        } else {
            selS = selE = p;
        }
    }
    // The cursor goes behind the new text, but never between CR and LF. Inserting "\r" before a LF
    // puts it after the pair, while deleting "x" from "\rx\n" puts it before the CR.
    void replace(size_t from, size_t to, const std::string& s) {
        t.replace(from, to - from, s);
        cur = from + s.size();
        if (splitsPair(cur)) cur = s.empty() ? cur - 1 : cur + 1;
        selS = selE = cur;
    }
    void replaceSelectionOrInsert(const std::string& s) {
        if (selS < selE)
            replace(selS, selE, s);
        else
            replace(cur, cur, s);
    }
    // The goal column is taken from the cursor on the first vertical move and reused by the ones
    // after, since those commands set keepGoal; posAt then fits it to the target line.
    void vertical(long line, bool extend) {
        if (goal < 0) goal = long(column());
        moveTo(posAt(size_t(line), size_t(goal)), extend);
    }

    // Applies one editor command; the view height is needed for a page.
    void command(ushort cmd, bool extend, int viewRows) {
        auto ls = splitLines(t);
        long line = long(lineOf(cur)), last = long(ls.size()) - 1;
        // A page moves the view height less one line, at least one: 6 rows give 5.
        long page = std::max(1, viewRows - 1);
        bool keepGoal = false;
        switch (cmd) {
        // One byte left, or two when one would land between CR and LF.
        case cmCharLeft: {
            size_t p = cur;
            if (p > 0) {
                --p;
                if (splitsPair(p)) --p;
            }
            moveTo(p, extend);
            break;
        }
        // At a break the cursor passes its whole length; at the end of the text it stays.
        case cmCharRight:
            moveTo(cur < t.size() ? cur + std::max<size_t>(1, brLen(cur)) : cur, extend);
            break;
        case cmWordLeft: {
            size_t p = cur;
            if (p > 0 && isBr(p - 1)) {
                --p;
                if (splitsPair(p)) --p;
            } else {
                while (p > 0 && !word(p - 1) && !isBr(p - 1))
                    --p;
                while (p > 0 && word(p - 1))
                    --p;
            }
            moveTo(p, extend);
            break;
        }
        case cmWordRight: {
            size_t p = cur;
            if (isBr(p)) {
                p += brLen(p);
            } else {
                while (p < t.size() && word(p))
                    ++p;
                while (p < t.size() && !word(p) && !isBr(p))
                    ++p;
            }
            moveTo(p, extend);
            break;
        }
        case cmLineStart: moveTo(ls[size_t(line)].start, extend); break;
        case cmLineEnd: moveTo(ls[size_t(line)].end, extend); break;
        // On the first line the cursor stays, but moveTo still runs, so an unshifted key collapses
        // a selection.
        case cmLineUp:
            keepGoal = true;
            if (line > 0)
                vertical(line - 1, extend);
            else
                moveTo(cur, extend);
            break;
        case cmLineDown:
            keepGoal = true;
            if (line < last)
                vertical(line + 1, extend);
            else
                moveTo(cur, extend);
            break;
        case cmPageUp:
            keepGoal = true;
            vertical(std::max(0L, line - page), extend);
            break;
        case cmPageDown:
            keepGoal = true;
            vertical(std::min(last, line + page), extend);
            break;
        case cmTextStart: moveTo(0, extend); break;
        case cmTextEnd: moveTo(t.size(), extend); break;
        // Collapses to 0, then extends to the end, so the anchor is 0 and the cursor is at the
        // end.
        case cmSelectAll:
            moveTo(0, false);
            moveTo(t.size(), true);
            break;
        // Enter always inserts CR LF, replacing any selection.
        case cmNewLine: replaceSelectionOrInsert("\r\n"); break;
        // A selection is deleted; otherwise the byte before the cursor goes, or the whole pair
        // when that is a CR LF.
        case cmBackSpace:
            if (selS < selE)
                replace(selS, selE, "");
            else if (cur > 0) {
                size_t from = cur - 1;
                if (splitsPair(from)) --from;
                replace(from, cur, "");
            }
            break;
        case cmDelChar:
            if (selS < selE)
                replace(selS, selE, "");
            else if (cur < t.size())
                replace(cur, cur + std::max<size_t>(1, brLen(cur)), "");
            break;
        // Deletes the cursor's line with its break. On the last line, which has no break, only its
        // bytes go: "a\r\nb" becomes "a\r\n" and an empty line stays.
        case cmDelLine: {
            Line l = ls[size_t(line)];
            replace(l.start, l.end + brLen(l.end), "");
            break;
        }
        case cmInsMode: overwrite = !overwrite; break;
        }
        // Every command but the vertical ones forgets the goal column.
        if (!keepGoal) goal = -1;
    }
    // A selection is always replaced. In overwrite mode one byte is replaced, except at a break or
    // the text's end, where the character is inserted.
    void type(char c) {
        if (selS < selE)
            replace(selS, selE, std::string(1, c));
        else if (overwrite && cur < t.size() && !isBr(cur))
            replace(cur, cur + 1, std::string(1, c));
        else
            replace(cur, cur, std::string(1, c));
        goal = -1;
    }
    // from marks where the inserted text starts. If it now lies between CR and LF, as when "\nx"
    // follows a lone CR, it moves back so the selection takes in the whole pair; nothing is
    // selected when nothing was inserted.
    void insertText(const std::string& s, bool select) {
        size_t from = selS < selE ? selS : cur;
        replaceSelectionOrInsert(s);
        if (splitsPair(from)) --from;
        if (select && from < cur) {
            selS = from;
            selE = cur;
        }
        goal = -1;
    }
};

// What the view shows: a row per line from delta, a column per cell.
std::vector<std::string> modelRows(const std::string& t, TPoint delta, TPoint size) {
    // Each line is expanded to cells, a tab filling with spaces to the next multiple of 8 and
    // every other byte shown as its cp437 glyph. The row is then the size.x cells from delta.x,
    // blank past the line's end and for rows beyond the last line.
    auto ls = splitLines(t);
    std::vector<std::string> rows;
    for (int y = 0; y < size.y; ++y) {
        std::vector<char32_t> cells;
        size_t line = size_t(delta.y + y);
        if (line < ls.size()) {
            for (size_t p = ls[line].start; p < ls[line].end; ++p) {
                if (t[p] == '\t') {
                    // The do-while gives a tab at least one cell: from column 7 one space, from
                    // column 8 eight.
                    do
                        cells.push_back(U' ');
                    while (cells.size() % 8);
                } else {
                    cells.push_back(tv::cp437::glyph(uchar(t[p])));
                }
            }
        }
        std::string row;
        for (int x = 0; x < size.x; ++x) {
            size_t c = size_t(delta.x + x);
            // Cells are encoded as UTF-8 to match what the driver's region gives back.
            tv::text::appendUtf8(row, c < cells.size() ? cells[c] : U' ');
        }
        rows.push_back(row);
    }
    return rows;
}

// An editor with both bars on the desktop of a headless screen, focused.
struct EditorOnScreen {
    // The bars sit just below and just right of the bounds. The default view is 20 by 6 at (2,1),
    // and the 8-byte buffer makes edits grow it early.
    explicit EditorOnScreen(TRect bounds = TRect(2, 1, 22, 7), uint bufSize = 8) {
        hBar = new TScrollBar(TRect(bounds.a.x, bounds.b.y, bounds.b.x, bounds.b.y + 1));
        vBar = new TScrollBar(TRect(bounds.b.x, bounds.a.y, bounds.b.x + 1, bounds.b.y));
        editor = new TEditor(bounds, hBar, vBar, nullptr, bufSize);
        // app is a member, so it is constructed before this body runs, and the desktop exists when
        // the bars and editor are inserted.
        TProgram::deskTop->insert(hBar);
        TProgram::deskTop->insert(vBar);
        TProgram::deskTop->insert(editor);
        editor->select();
    }
    // Takes the event by value, so a caller cannot see whether the editor cleared it; tests that
    // check that call handleEvent directly.
    void handle(TEvent e) { editor->handleEvent(e); }
    std::vector<std::string> rows() {
        // Flushed first so the driver holds what the editor has drawn.
        TScreen::flush();
        TRect r = editor->getBounds();
        return app.driver.region(r);
    }
    THeadlessApp app{60, 20};
    TScrollBar* hBar;
    TScrollBar* vBar;
    TEditor* editor;
};

// Everything the editor must agree on with the model; empty when it does.
std::string disagreement(EditorOnScreen& s, const Model& m, bool cursorInView) {
    TEditor& e = *s.editor;
    std::string t = e.text();
    if (e.bufSize != e.bufLen + e.gapLen) return "bufSize is not bufLen + gapLen";
    if (t != m.t) return "text \"" + visible(t) + "\", expected \"" + visible(m.t) + "\"";
    if (e.curPtr != m.cur)
        return "curPtr " + std::to_string(e.curPtr) + ", expected " + std::to_string(m.cur);
    if (e.selStart != m.selS || e.selEnd != m.selE)
        return "selection " + std::to_string(e.selStart) + ".." + std::to_string(e.selEnd) +
               ", expected " + std::to_string(m.selS) + ".." + std::to_string(m.selE);
    // The cursor must never sit between a CR and its LF.
    if (m.splitsPair(e.curPtr)) return "cursor between CR and LF";
    if (e.overwrite != m.overwrite) return "overwrite mode differs";
    size_t lines = splitLines(m.t).size();
    if (e.lineCount() != lines)
        return "lineCount " + std::to_string(e.lineCount()) + ", expected " + std::to_string(lines);
    if (e.longestLine() != longestOf(m.t))
        return "longestLine " + std::to_string(e.longestLine()) + ", expected " +
               std::to_string(longestOf(m.t));
    // curPos is the cursor as column and line, with tabs counted in columns.
    if (size_t(e.curPos.y) != m.lineOf(m.cur) || size_t(e.curPos.x) != m.column())
        return "curPos " + std::to_string(e.curPos.x) + "," + std::to_string(e.curPos.y) +
               ", expected " + std::to_string(m.column()) + "," + std::to_string(m.lineOf(m.cur));
    // The cursor relative to the view; it must be inside unless the view was scrolled since the
    // cursor last moved.
    TPoint c = e.curPos - e.delta;
    if (cursorInView && (c.x < 0 || c.y < 0 || c.x >= e.size.x || c.y >= e.size.y))
        return "cursor out of view";
    // The horizontal range leaves one column past the longest line for the cursor behind it:
    // longest 50 in a 20-wide view gives 31.
    int maxX = std::max(0, int(longestOf(m.t)) + 1 - e.size.x);
    // The last line may reach the view's bottom row but no further: 101 lines in 6 rows give 95.
    int maxY = std::max(0, int(lines) - e.size.y);
    if (s.hBar->value != e.delta.x || s.vBar->value != e.delta.y) return "bars differ from view";
    if (s.hBar->maxVal != maxX || s.vBar->maxVal != maxY)
        return "bar ranges " + std::to_string(s.hBar->maxVal) + "," +
               std::to_string(s.vBar->maxVal) + ", expected " + std::to_string(maxX) + "," +
               std::to_string(maxY);
    // Last, the drawn rows must match the model's rendering at the same delta.
    auto shown = s.rows();
    auto expected = modelRows(m.t, e.delta, e.size);
    for (size_t y = 0; y < expected.size(); ++y)
        if (shown[y] != expected[y])
            return "row " + std::to_string(y) + " shows \"" + shown[y] + "\", expected \"" +
                   expected[y] + "\"";
    return "";
}

} // namespace

// Six seeds of 1500 random steps drive the editor through inserts, typing, commands, clicks and
// scrolling while the model takes the same steps. After each step everything disagreement checks
// must match.
TEST(EditorModel, RandomEditsAgreeWithAPlainString) {
    // Besides the break forms, the pieces add high bytes, a NUL, word text and a line longer than
    // the view.
    const std::vector<std::string> pieces = {"abc",
                                             "\r\n",
                                             "\n",
                                             "\r",
                                             "\t",
                                             std::string(1, '\0'),
                                             "\x82\xB3\xFF",
                                             "word_1 two",
                                             "  ",
                                             "\r\r\n\n",
                                             "x\ty\tz",
                                             "\n\r",
                                             ";",
                                             "long line of text that runs past the view"};
    // shiftable marks the moves that Shift turns into selecting; the editing keys are always sent
    // without it.
    struct Key {
        ushort code;
        ushort command; // as the model calls it
        bool shiftable;
    };
    const Key keys[] = {
        {kbLeft, cmCharLeft, true},      {kbRight, cmCharRight, true},
        {kbUp, cmLineUp, true},          {kbDown, cmLineDown, true},
        {kbHome, cmLineStart, true},     {kbEnd, cmLineEnd, true},
        {kbCtrlLeft, cmWordLeft, true},  {kbCtrlRight, cmWordRight, true},
        {kbPgUp, cmPageUp, true},        {kbPgDn, cmPageDown, true},
        {kbCtrlHome, cmTextStart, true}, {kbCtrlEnd, cmTextEnd, true},
        {kbEnter, cmNewLine, false},     {kbBack, cmBackSpace, false},
        {kbDel, cmDelChar, false},       {kbCtrlY, cmDelLine, false},
        {kbIns, cmInsMode, false},
    };
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        EditorOnScreen s;
        Model m;
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        // While this is set the cursor may be out of view; a step that moves the cursor or edits
        // clears it.
        bool scrolled = false; // since the cursor last moved
        for (int step = 0; step < 1500; ++step) {
            std::string what;
            // Of 22 kinds, 0-3 insert text, 4-6 type, 7 is Tab, 8 a command message, 9 a click, 10
            // the wheel, 11 a bar, and 12-21, ten in all, a key.
            int kind = pick(22);
            bool ignored = false;
            if (kind < 4) {
                // insertText of a few random pieces, sometimes a big block.
                std::string text;
                int n = 1 + pick(4);
                for (int i = 0; i < n; ++i)
                    text += pieces[size_t(pick(int(pieces.size())))];
                if (pick(30) == 0) text += std::string(size_t(3000 + pick(3000)), 'q') + "\r\n";
                bool select = pick(3) == 0;
                what = "insertText \"" + visible(text.substr(0, 60)) + "\"" +
                       (select ? " selected" : "");
                EXPECT_TRUE(s.editor->insertText(text.data(), uint(text.size()), select));
                m.insertText(text, select);
            } else if (kind < 7) {
                // Characters with a cp437 byte are typed as that byte; the euro sign has none, so
                // the editor changes nothing.
                const char* typed[] = {"a", "Z", " ", "_", "é", "░", "€"};
                std::string ch = typed[pick(7)];
                what = "typed \"" + ch + "\"";
                s.handle(charEvent(ch));
                int byte = tv::cp437::byteOf(tv::text::decode(ch, 0).ch);
                if (byte >= 0)
                    m.type(char(byte));
                else
                    ignored = true; // nothing happens, not even scrolling to the cursor
            } else if (kind == 7) {
                what = "Tab";
                s.handle(keyEvent(kbTab));
                // Tab inserts a tab even in overwrite mode, so the model inserts rather than
                // calling type.
                m.replaceSelectionOrInsert("\t");
                m.goal = -1;
            } else if (kind == 8) {
                // A command sent as an event, as message() does.
                const ushort commands[] = {cmTextEnd, cmTextStart, cmSelectAll, cmLineDown,
                                           cmWordRight};
                ushort cmd = commands[pick(5)];
                what = "command " + std::to_string(cmd);
                void* answer = message(s.editor, evCommand, cmd, nullptr);
                EXPECT_EQ(answer, s.editor) << "the command is answered";
                // message sends the command without Shift, so the model applies it unextended.
                m.command(cmd, false, s.editor->size.y);
            } else if (kind == 9) {
                // A click (sometimes with Shift) on a cell of the view.
                TPoint local(pick(s.editor->size.x + 2) - 1, pick(s.editor->size.y));
                bool shift = pick(3) == 0;
                what = "click at " + std::to_string(local.x) + "," + std::to_string(local.y) +
                       (shift ? " +Shift" : "");
                auto ls = splitLines(m.t);
                // A row below the last line clicks on the last line.
                size_t line = std::min(ls.size() - 1, size_t(s.editor->delta.y + local.y));
                // x may lie one cell outside either side of the view; it is clamped to the view's
                // columns before delta.x is added.
                int col = std::clamp(local.x, 0, s.editor->size.x - 1) + s.editor->delta.x;
                size_t target = m.posAt(line, size_t(col));
                TPoint g = s.editor->makeGlobal(local);
                TEvent press;
                press.what = evMouseDown;
                press.mouse.where = g;
                press.mouse.buttons = mbLeftButton;
                press.mouse.controlKeyState = shift ? kbShift : 0;
                // A release queued at the press point ends the editor's mouse tracking there, so
                // the press is a click and not a drag.
                s.app.driver.release(g.x, g.y);
                s.handle(press);
                m.moveTo(target, shift);
                m.goal = -1;
            } else if (kind == 10) {
                // Scrolling leaves the cursor where it is, possibly out of view.
                scrolled = true;
                TEvent wheel;
                wheel.what = evMouseWheel;
                wheel.mouse.wheel = pick(2) ? mwDown : mwUp;
                what = wheel.mouse.wheel == mwDown ? "wheel down" : "wheel up";
                s.handle(wheel);
            } else if (kind == 11) {
                scrolled = true;
                TScrollBar* bar = pick(2) ? s.vBar : s.hBar;
                // Any value in the bar's range, 0..maxVal.
                int v = pick(bar->maxVal + 1);
                what = std::string(bar == s.vBar ? "vertical" : "horizontal") + " bar to " +
                       std::to_string(v);
                // setValue goes through the bar's own broadcast, which the editor must follow.
                bar->setValue(v);
            } else {
                const Key& k = keys[pick(int(std::size(keys)))];
                bool shift = k.shiftable && pick(3) == 0;
                what = keyName(k.code) + (shift ? " +Shift" : "");
                s.handle(keyEvent(k.code, shift ? kbShift : 0));
                m.command(k.command, shift, s.editor->size.y);
            }
            // Wheel and bar steps leave scrolled set. So does ignored typing, since it does not
            // bring the cursor back into view; every other step must.
            bool tracked = (kind < 10 || kind > 11) && !ignored;
            if (tracked) scrolled = false;
            std::string problem = disagreement(s, m, !scrolled);
            ASSERT_EQ(problem, "") << "seed " << seed << ", step " << step << ": " << what
                                   << "\ntext \"" << visible(m.t.substr(0, 400)) << "\"";
        }
    }
}

// Control bytes, 0x7F and high bytes are drawn as glyphs, a lone CR breaks a line, and a selection
// also marks the break after its text.
TEST(EditorLook, TabsControlBytesAndSelection) {
    EditorOnScreen s(TRect(2, 1, 22, 5));
    std::string text = std::string("a\tb\x01\x1F") + std::string(1, '\0') + "\x7F\x82\xB0\r\n" +
                       "sel\x0B"
                       "cted\n" +
                       "x\ry";
    s.editor->insertText(text.data(), uint(text.size()), False);
    // Select "lected" and the line break after it.
    s.editor->setSelect(uint(text.find("l\x0B")), uint(text.find("\nx") + 1), False);
    std::vector<std::string> rows = s.rows();
    // The tab fills columns 1 to 7, so b is in column 8, and each byte after it takes one cell.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "a       b☺▼␀⌂é░     ",
                        "sel♂cted            ",
                        "x                   ",
                        "y                   ",
                    }));
    TColorAttr normal = colorOf(ColorRole::editorNormal),
               marked = colorOf(ColorRole::editorSelected);
    EXPECT_EQ(normal, 0x1F) << "white on blue";
    TPoint o = s.editor->makeGlobal(TPoint(0, 0));
    std::string attrs;
    for (int x = 0; x < 12; ++x)
        attrs += s.app.driver.attr(o.x + x, o.y + 1) == marked ? 'S' : '.';
    EXPECT_EQ(attrs, "..SSSSSSS...") << "\"l\", the VT byte, \"cted\" and the line break";
    EXPECT_EQ(s.app.driver.attr(o.x, o.y), normal);
    EXPECT_EQ(s.app.driver.attr(o.x + 3, o.y), normal) << "tab cells";
}

TEST(EditorLook, WithoutUnicodeOddBytesShowAsQuestionMarks) {
    struct AsciiDriver : THeadlessDriver {
        using THeadlessDriver::THeadlessDriver;
        bool unicode() const override { return false; }
    };
    // A driver that reports no Unicode, so bytes without a plain character must show as '?'.
    AsciiDriver driver(40, 10);
    TScreen::setDriver(&driver);
    auto* app = new TApplication;
    auto* e = new TEditor(TRect(0, 0, 10, 2), nullptr, nullptr, nullptr, 0);
    TProgram::deskTop->insert(e);
    // The explicit length of 8 keeps the NUL in the text.
    std::string t("a\x01\x82\0\x7F~\tb", 8);
    e->insertText(t.data(), uint(t.size()), False);
    TScreen::flush();
    // 0x01, 0x82, NUL and 0x7F each become '?' and '~' stays. The tab from column 6 fills to 8, b
    // lands in column 8, and column 9 is blank.
    EXPECT_EQ(driver.region(TRect(0, 0, 10, 1))[0], "a????~  b ");
    TObject::destroy(app);
    TScreen::setDriver(nullptr);
}

TEST(EditorLook, CursorOnTheScreenWhileFocused) {
    THeadlessApp app(60, 20);
    auto* d = new TRecordingDialog(TRect(0, 0, 40, 12));
    auto* e = new TEditor(TRect(2, 2, 30, 8), nullptr, nullptr, nullptr, 0);
    d->insert(e);
    TCursorState typing, overwriting;
    // The script types "ab", Enter and "c", records the cursor, switches to overwrite with Ins,
    // records it again and ends the dialog with Esc.
    app.driver.type("ab")
        .key(kbEnter)
        .type("c")
        .then([&] { typing = app.driver.cursor(); })
        .key(kbIns)
        .then([&] { overwriting = app.driver.cursor(); })
        .key(kbEsc);
    app.exec(d);
    // The dialog's interior starts at (0,0) of the screen; the editor at (2,2) in it.
    EXPECT_TRUE(typing.visible);
    EXPECT_EQ(typing.where, TPoint(3, 3)) << "behind the c on the second line";
    EXPECT_TRUE(typing.insertMode);
    EXPECT_TRUE(overwriting.visible);
    EXPECT_FALSE(overwriting.insertMode) << "overwrite shows a block cursor";
}

TEST(EditorLook, NoCursorWithoutTheFocus) {
    THeadlessApp app(60, 20);
    auto* d = new TRecordingDialog(TRect(0, 0, 40, 12));
    auto* e = new TEditor(TRect(2, 2, 30, 8), nullptr, nullptr, nullptr, 0);
    e->options &= ~ofSelectable;
    auto* other = new TEditor(TRect(2, 9, 30, 10), nullptr, nullptr, nullptr, 0);
    d->insert(e);
    d->insert(other);
    TCursorState shown;
    app.driver.then([&] { shown = app.driver.cursor(); }).key(kbEsc);
    app.exec(d);
    EXPECT_EQ(shown.where, TPoint(2, 9)) << "only the focused editor shows its cursor";
}

namespace {

// Text of `n` numbered lines, line i being i + 1 characters wide at most 50.
std::string numberedLines(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) {
        std::string l = "line " + std::to_string(i);
        l.resize(size_t(std::min(50, std::max(int(l.size()), i % 60))), '.');
        // Every line ends in CR LF, so n lines give n + 1, the last one empty.
        t += l + "\r\n";
    }
    return t;
}

} // namespace

TEST(EditorScrollBars, RangesFollowTheText) {
    EditorOnScreen s; // 20 x 6
    EXPECT_EQ(s.vBar->maxVal, 0);
    EXPECT_EQ(s.hBar->maxVal, 0);
    std::string t = numberedLines(100);
    s.editor->insertText(t.data(), uint(t.size()), False);
    EXPECT_EQ(s.editor->lineCount(), 101u);
    // 101 lines in 6 rows: the top line can go to 95.
    EXPECT_EQ(s.vBar->maxVal, 101 - 6);
    // The longest line is 50, plus a column for the cursor behind it, less the 20 columns of the
    // view.
    EXPECT_EQ(s.hBar->maxVal, 50 + 1 - 20);
    // A page is the view's size in each direction.
    EXPECT_EQ(s.vBar->pgStep, 6);
    EXPECT_EQ(s.hBar->pgStep, 20);
    EXPECT_EQ(s.vBar->value, 95) << "the cursor at the end is in view";
    s.handle(keyEvent(kbCtrlHome));
    EXPECT_EQ(s.vBar->value, 0);
    // Delete all but the first three lines: the range shrinks.
    s.handle(keyEvent(kbDown));
    s.handle(keyEvent(kbDown));
    s.handle(keyEvent(kbDown));
    s.handle(keyEvent(kbCtrlEnd, kbShift));
    s.handle(keyEvent(kbDel));
    EXPECT_EQ(s.editor->lineCount(), 4u);
    EXPECT_EQ(s.vBar->maxVal, 0);
    EXPECT_EQ(s.hBar->maxVal, 0);
    EXPECT_EQ(s.vBar->value, 0);
}

TEST(EditorScrollBars, OwnBarScrollsTheViewAndIsConsumedForeignBarIsNot) {
    EditorOnScreen s;
    std::string t = numberedLines(100);
    s.editor->insertText(t.data(), uint(t.size()), False);
    s.handle(keyEvent(kbCtrlHome));
    auto* foreign = new TScrollBar(TRect(40, 1, 41, 10));
    TProgram::deskTop->insert(foreign);
    foreign->setParams(0, 0, 100, 10, 1);

    // Setting the bar as a partner would: its broadcast reaches the editor through the owner.
    s.vBar->value = 40;
    s.hBar->value = 3;
    EXPECT_NE(message(s.editor, evBroadcast, cmScrollBarChanged, s.vBar), nullptr) << "consumed";
    EXPECT_EQ(s.editor->delta, TPoint(3, 40));
    EXPECT_EQ(s.rows()[0], "e 40................") << "line 40 from column 3";
    EXPECT_EQ(s.editor->curPtr, 0u) << "scrolling leaves the cursor where it was";

    // A bar the editor was not given.
    foreign->value = 60;
    EXPECT_EQ(message(s.editor, evBroadcast, cmScrollBarChanged, foreign), nullptr)
        << "a broadcast from a bar of someone else is left alone";
    EXPECT_EQ(s.editor->delta, TPoint(3, 40));

    // A real change of the bar, through the desktop, scrolls too.
    s.vBar->setValue(10);
    EXPECT_EQ(s.editor->delta.y, 10);
    s.hBar->setValue(0);
    EXPECT_EQ(s.editor->delta.x, 0);
    EXPECT_EQ(s.rows()[0], "line 10..." + std::string(10, ' '));
}

TEST(EditorScrollBars, CursorMovesReachTheOwnerOnceAndDoNotLoop) {
    THeadlessApp app(60, 20);
    auto* d = new TRecordingDialog(TRect(0, 0, 50, 15));
    auto* h = new TScrollBar(TRect(1, 10, 21, 11));
    auto* v = new TScrollBar(TRect(21, 1, 22, 10));
    auto* e = new TEditor(TRect(1, 1, 21, 10), h, v, nullptr, 0);
    d->insert(h);
    d->insert(v);
    d->insert(e);
    // 101 lines, the last one 60 wide: Ctrl+End moves both bars at once, and
    // neither bar's news may drag the other direction back.
    std::string t = numberedLines(100) + std::string(60, 'w');
    e->insertText(t.data(), uint(t.size()), False);
    e->setSelect(0, 0, True);
    std::vector<std::string> log;
    // Only scroll-bar broadcasts are logged, each by the bar that sent it.
    d->onMessage = [&](const TEvent& ev) {
        if (ev.what == evBroadcast && ev.message.command == cmScrollBarChanged)
            log.push_back(ev.message.infoPtr == h ? "h" : ev.message.infoPtr == v ? "v" : "?");
    };
    TPoint afterEnd, barsAfterEnd, afterHome;
    app.driver.key(kbCtrlEnd)
        .then([&] {
            afterEnd = e->delta;
            barsAfterEnd = TPoint(h->value, v->value);
        })
        .key(kbCtrlHome)
        .then([&] { afterHome = e->delta; })
        .key(kbEsc);
    app.exec(d);
    EXPECT_EQ(afterEnd, TPoint(60 + 1 - 20, 100 + 1 - 9));
    EXPECT_EQ(barsAfterEnd, afterEnd);
    EXPECT_EQ(afterHome, TPoint(0, 0));
    // Each key changes both bars once, h before v, and neither broadcast makes the editor send
    // another.
    EXPECT_EQ(log, (std::vector<std::string>{"h", "v", "h", "v"})) << "one broadcast per change";
}

TEST(EditorMouse, ClickDragHeldOutsideAndWheel) {
    EditorOnScreen s; // at (2,1), 20 x 6
    std::string t = numberedLines(40);
    s.editor->insertText(t.data(), uint(t.size()), False);
    s.handle(keyEvent(kbCtrlHome));
    // A left-button press at a screen point, handed to the editor.
    auto pressAt = [&](int x, int y) {
        TEvent e;
        e.what = evMouseDown;
        e.mouse.where = TPoint(x, y);
        e.mouse.buttons = mbLeftButton;
        s.handle(e);
    };
    // A click on the third row, column 4 of the view.
    s.app.driver.release(6, 3);
    pressAt(6, 3);
    EXPECT_EQ(s.editor->curPos, TPoint(4, 2));
    EXPECT_FALSE(s.editor->hasSelection());

    // A drag from there to the fifth row selects.
    s.app.driver.move(8, 5).release(8, 5);
    pressAt(6, 3);
    EXPECT_EQ(s.editor->curPos, TPoint(6, 4));
    EXPECT_EQ(s.editor->text().substr(s.editor->selStart, s.editor->selEnd - s.editor->selStart),
              " 2\r\nline 3\r\nline 4");

    // Held below the view: every auto tick scrolls a line and extends the selection.
    TEvent tick;
    tick.what = evMouseAuto;
    tick.mouse.where = TPoint(4, 12);
    tick.mouse.buttons = mbLeftButton;
    // (4,12) is below the view's last row. Each of the three auto ticks scrolls one line, and the
    // release ends the drag.
    s.app.driver.move(4, 12).event(tick).event(tick).event(tick).release(4, 12);
    pressAt(4, 2);
    EXPECT_EQ(s.editor->delta.y, 3);
    EXPECT_EQ(s.editor->curPos.y, 8) << "on the last row of the scrolled view";
    EXPECT_EQ(s.editor->selStart, t.find("line 1") + 2);
    EXPECT_EQ(s.editor->selEnd, s.editor->curPtr);

    // The wheel scrolls without moving the cursor.
    uint cur = s.editor->curPtr;
    TEvent wheel;
    wheel.what = evMouseWheel;
    wheel.mouse.where = TPoint(5, 3);
    wheel.mouse.wheel = mwDown;
    s.handle(wheel);
    // One wheel step down scrolls three lines here, from 3 to 6, and the bar follows.
    EXPECT_EQ(s.editor->delta.y, 6);
    EXPECT_EQ(s.vBar->value, 6);
    EXPECT_EQ(s.editor->curPtr, cur);
}

TEST(EditorText, InsertTextAtTheEndAfterTextEnd) {
    EditorOnScreen s;
    std::string t = "first\r\nsecond";
    s.editor->insertText(t.data(), uint(t.size()), False);
    // An empty selection at 0 and modified cleared, so insertText must be what sets it.
    s.editor->setSelect(0, 0, True);
    s.editor->modified = False;
    EXPECT_EQ(message(s.editor, evCommand, cmTextEnd, &s), s.editor) << "answered";
    EXPECT_EQ(s.editor->curPtr, s.editor->bufLen);
    const char added[] = "\r\nREM added\r\n";
    // sizeof counts the terminating NUL, so one less is the text's length.
    EXPECT_TRUE(s.editor->insertText(added, uint(sizeof added - 1), False));
    EXPECT_EQ(s.editor->text(), "first\r\nsecond\r\nREM added\r\n");
    EXPECT_EQ(s.editor->curPtr, s.editor->bufLen) << "behind the text";
    EXPECT_FALSE(s.editor->hasSelection());
    EXPECT_TRUE(s.editor->modified);
    EXPECT_EQ(s.editor->curPos, TPoint(0, 3));
    // Gap at the cursor: the whole text lies in front of it.
    EXPECT_EQ(std::string(s.editor->buffer, s.editor->curPtr), s.editor->text());

    const char more[] = "x\ty";
    s.handle(keyEvent(kbCtrlHome));
    // From the text's start, three bytes are inserted and selected: the selection is 0..3 with the
    // cursor behind it.
    EXPECT_TRUE(s.editor->insertText(more, 3, True));
    EXPECT_EQ(s.editor->selStart, 0u);
    EXPECT_EQ(s.editor->selEnd, 3u);
    EXPECT_EQ(s.editor->curPtr, 3u);
    // Q replaces the selected "x\ty", leaving "Qfirst".
    s.handle(charEvent("Q"));
    EXPECT_EQ(s.editor->text().substr(0, 7), "Qfirst\r") << "typing replaces the selection";
}

// Typed characters are stored as their cp437 byte; those with no byte add nothing.
TEST(EditorText, TypedCharactersBecomeDosBytes) {
    struct Case {
        const char* typed;
        std::string bytes;
    } cases[] = {
        {"a", "a"}, {"é", "\x82"}, {"░", "\xB0"}, {"ß", "\xE1"}, {"€", ""}, {"☺", ""}, {"日", ""},
    };
    for (const auto& c : cases) {
        EditorOnScreen s;
        TEvent e = charEvent(c.typed);
        s.editor->handleEvent(e);
        EXPECT_EQ(s.editor->text(), c.bytes) << c.typed;
        // The key event is cleared even when the character adds nothing.
        EXPECT_EQ(e.what, evNothing) << c.typed << ": typing into the editor is taken";
    }
}

// Commands and keys the editor does not use are left in the event for others.
TEST(EditorText, OtherCommandsAndKeysPassThrough) {
    EditorOnScreen s;
    TEvent ok = messageEvent(evCommand, cmOK, nullptr);
    s.editor->handleEvent(ok);
    EXPECT_EQ(ok.what, evCommand);
    TEvent alt = keyEvent(kbAltS);
    s.editor->handleEvent(alt);
    EXPECT_EQ(alt.what, evKeyDown) << "hot keys of buttons stay with them";
    TEvent esc = keyEvent(kbEsc);
    s.editor->handleEvent(esc);
    EXPECT_EQ(esc.what, evKeyDown);
    // None of the three events inserted anything.
    EXPECT_EQ(s.editor->bufLen, 0u);
}
