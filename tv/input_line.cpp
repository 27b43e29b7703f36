/*
 * Holds one line of UTF-8 text in a fixed byte buffer and edits it from keys and the mouse.
 * curPos, firstPos, selStart and selEnd are byte offsets that step over whole characters through
 * nextChar and prevChar, while screen columns come from text width. makeCursorVisible turns the
 * offsets into a scroll position and a cursor column, and draw uses the same scroll position to
 * show the visible slice, the edge arrows and the selection. handleEvent edits the buffer in
 * place, then rebuilds the selection from anchor, which is set by shifted moves and drags, and
 * redraws. Typing restores a saved copy when the text would pass maxLen or the validator rejects
 * it.
 */
#include "tv/input_line.h"

#include <cstring>
#include <string>

#include "tv/text.h"
#include "tv/validator.h"

using tv::text::nextChar;
using tv::text::prevChar;

// Example: aMaxLen 40 gives a 40-byte buffer and maxLen 39. Zero or less still allocates 1 byte,
// so maxLen 0 holds only the empty text.
TInputLine::TInputLine(const TRect& bounds, int aMaxLen)
    : TView(bounds), data(new char[size_t(std::max(aMaxLen, 1))]),
      maxLen(std::max(aMaxLen, 1) - 1) {
    data[0] = '\0';
    state |= sfCursorVis;
    options |= ofSelectable | ofFirstClick;
}

TInputLine::~TInputLine() {
    delete[] data;
    TObject::destroy(validator);
}

int TInputLine::length() const {
    return int(std::strlen(data));
}

// The record is the whole buffer, text bytes plus the NUL.
ushort TInputLine::dataSize() {
    return ushort(maxLen + 1);
}

void TInputLine::getData(void* rec) {
    std::memcpy(rec, data, size_t(maxLen) + 1);
}

void TInputLine::setData(void* rec) {
    // The caller's record must hold at least maxLen bytes; the forced terminator ends the text
    // even when the record has no NUL within it.
    std::memcpy(data, rec, size_t(maxLen));
    data[maxLen] = '\0';
    // Never leave half a UTF-8 character at the end of a cut text.
    int n = length();
    int p = 0;
    while (p < n) {
        int q = int(nextChar(std::string_view(data, size_t(n)), size_t(p)));
        if (q > n) break;
        p = q;
    }
    data[p] = '\0';
    selectAll(True);
}

void TInputLine::setValidator(TValidator* aValidator) {
    TObject::destroy(validator);
    validator = aValidator;
}

Boolean TInputLine::valid(ushort command) {
    // Cancel, cmValid and a focus release are never refused; any other command with invalid text
    // reselects the line and fails.
    if (validator && command != cmCancel && command != cmValid && command != cmReleasedFocus) {
        if (!validator->validate(data)) {
            select();
            return False;
        }
    }
    return True;
}

void TInputLine::selectAll(Boolean enable) {
    selStart = 0;
    // Enabling puts the cursor after the last byte; disabling collapses everything to the start.
    curPos = selEnd = enable ? length() : 0;
    firstPos = 0;
    makeCursorVisible();
    drawView();
}

void TInputLine::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    // Selecting the line, or activating its window while it is selected, selects all its text;
    // losing either collapses the selection.
    if (aState == sfSelected || (aState == sfActive && (state & sfSelected))) selectAll(enable);
}

void TInputLine::makeCursorVisible() {
    std::string_view s(data);
    auto span = [&](int from, int to) {
        return tv::text::width(s.substr(size_t(from), size_t(to - from)));
    };
    // Example: 28 columns give 26 visible; with 30 one-column characters and the cursor at 30,
    // firstPos moves forward to 4, where the span is 26, and the backward loop stops because the
    // span from 3 is 27. cursor.x is then 1 + 26 = 27.
    if (curPos < firstPos) firstPos = curPos;
    while (firstPos < curPos && span(firstPos, curPos) > visibleWidth())
        firstPos = int(nextChar(s, size_t(firstPos)));
    // Scroll back when text was removed and the start fits again.
    while (firstPos > 0) {
        int prev = int(prevChar(s, size_t(firstPos)));
        if (span(prev, int(s.size())) > visibleWidth()) break;
        firstPos = prev;
    }
    // Column 0 is kept for the left arrow, so text starts at column 1.
    cursor.x = 1 + span(firstPos, curPos);
    cursor.y = 0;
}

void TInputLine::draw() {
    std::string_view s(data);
    TColorAttr color = colorOf(ColorRole::inputNormal);
    TDrawBuffer b;
    b.moveChar(0, U' ', color, size.x);
    int w = visibleWidth();
    b.moveStr(1, s.substr(size_t(firstPos)), color, w);
    // shownEnd is the byte offset just past the last character that fits, used for the right arrow
    // and to clip the selection.
    int shownEnd = firstPos;
    for (int used = 0; shownEnd < int(s.size());) {
        int next = int(nextChar(s, size_t(shownEnd)));
        int cw = tv::text::width(s.substr(size_t(shownEnd), size_t(next - shownEnd)));
        if (used + cw > w) break;
        used += cw;
        shownEnd = next;
    }
    TColorAttr arrows = colorOf(ColorRole::inputArrows);
    if (shownEnd < int(s.size())) b.moveChar(size.x - 1, U'►', arrows, 1);
    if (state & sfSelected) {
        if (firstPos > 0) b.moveChar(0, U'◄', arrows, 1);
        // The selection is clipped to the shown bytes, then turned into screen columns by
        // measuring widths from firstPos.
        int l = std::max(selStart, firstPos), r = std::min(selEnd, shownEnd);
        if (l < r) {
            int x0 = 1 + tv::text::width(s.substr(size_t(firstPos), size_t(l - firstPos)));
            int x1 = 1 + tv::text::width(s.substr(size_t(firstPos), size_t(r - firstPos)));
            for (int x = x0; x < x1; ++x)
                b.putAttribute(x, colorOf(ColorRole::inputSelection));
        }
    }
    writeLine(0, 0, size.x, size.y, b);
}

void TInputLine::deleteSelect() {
    if (selStart < selEnd) {
        // The tail, including its NUL, moves left over the selected bytes.
        std::memmove(data + selStart, data + selEnd, size_t(length() - selEnd) + 1);
        curPos = selStart;
        selEnd = selStart;
    }
}

int TInputLine::mousePos(const TEvent& event) {
    TPoint m = makeLocal(event.mouse.where);
    // Column 1 shows the byte at firstPos; a character that would cross the target column stops
    // the walk, so a press on the right half of a wide character lands before it.
    int target = std::max(0, m.x - 1);
    std::string_view s(data);
    int pos = firstPos, used = 0;
    while (pos < int(s.size())) {
        int next = int(nextChar(s, size_t(pos)));
        int cw = tv::text::width(s.substr(size_t(pos), size_t(next - pos)));
        if (used + cw > target) break;
        used += cw;
        pos = next;
    }
    return pos;
}

void TInputLine::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (!(state & sfSelected)) return;
    std::string_view s(data);
    if (event.what == evMouseDown) {
        if (event.mouse.eventFlags & meDoubleClick) {
            selectAll(True);
        } else {
            anchor = mousePos(event);
            curPos = selStart = selEnd = anchor;
            // While the button drags, the selection runs between the press point and the mouse;
            // anchor is cleared when the drag ends.
            while (mouseEvent(event, evMouseMove)) {
                curPos = mousePos(event);
                selStart = std::min(anchor, curPos);
                selEnd = std::max(anchor, curPos);
                makeCursorVisible();
                drawView();
            }
            anchor = -1;
        }
        makeCursorVisible();
        drawView();
        clearEvent(event);
        return;
    }
    if (event.what != evKeyDown) return;

    ushort key = event.keyDown.keyCode;
    bool shift = (event.keyDown.controlKeyState & kbShift) != 0;
    bool movement = key == kbLeft || key == kbRight || key == kbHome || key == kbEnd ||
                    key == kbCtrlLeft || key == kbCtrlRight;
    // The first shifted move fixes anchor at the selection end away from the cursor, or at the
    // cursor when nothing is selected; later shifted moves keep it. Any other key clears it, and
    // the end of this method then collapses the selection.
    if (movement && shift) {
        if (anchor < 0)
            anchor = (selStart < selEnd && curPos == selStart) ? selEnd
                     : (selStart < selEnd)                     ? selStart
                                                               : curPos;
    } else {
        anchor = -1;
    }
    int len = length();
    switch (key) {
    case kbLeft: curPos = int(prevChar(s, size_t(curPos))); break;
    case kbRight: curPos = int(nextChar(s, size_t(curPos))); break;
    case kbHome: curPos = 0; break;
    case kbEnd: curPos = len; break;
    case kbCtrlLeft:
        // Skips the spaces before the cursor, then the word before them; spaces are one byte, so
        // they are stepped bytewise.
        while (curPos > 0 && data[curPos - 1] == ' ')
            --curPos;
        while (curPos > 0 && data[curPos - 1] != ' ')
            curPos = int(prevChar(s, size_t(curPos)));
        break;
    case kbCtrlRight:
        while (curPos < len && data[curPos] != ' ')
            curPos = int(nextChar(s, size_t(curPos)));
        while (curPos < len && data[curPos] == ' ')
            ++curPos;
        break;
    case kbBack:
        // Backspace removes the selection when there is one, otherwise the whole character before
        // the cursor.
        if (selStart < selEnd)
            deleteSelect();
        else if (curPos > 0) {
            int p = int(prevChar(s, size_t(curPos)));
            std::memmove(data + p, data + curPos, size_t(len - curPos) + 1);
            curPos = p;
        }
        break;
    case kbDel:
        // With no selection, Del marks the character under the cursor and reuses deleteSelect.
        if (selStart == selEnd && curPos < len) {
            selStart = curPos;
            selEnd = int(nextChar(s, size_t(curPos)));
        }
        deleteSelect();
        break;
    case kbIns: setState(sfCursorIns, !(state & sfCursorIns)); break;
    case kbCtrlY:
        data[0] = '\0';
        curPos = 0;
        break;
    default: {
        // Keys without printable text return uncleared, so Esc, Enter and Down reach the dialog
        // and the history icon.
        if (event.keyDown.textLength == 0 || uchar(event.keyDown.text[0]) < 0x20) return;
        std::string typed(event.keyDown.text, event.keyDown.textLength);
        // Saved so that a refused insertion restores both the text and the cursor.
        std::string before(data);
        int beforePos = curPos;
        deleteSelect();
        len = length();
        // With sfCursorIns set, the character under the cursor is removed first, so typing
        // overwrites it.
        if (state & sfCursorIns) {
            // Overwrite: the typed character replaces the one under the cursor.
            int next = int(nextChar(std::string_view(data), size_t(curPos)));
            std::memmove(data + curPos, data + next, size_t(len - next) + 1);
            len = length();
        }
        // Example: maxLen 39 and a 39-byte text after removing the selection: typing one more byte
        // fails this test and the saved text comes back.
        if (len + int(typed.size()) <= maxLen) {
            std::memmove(data + curPos + typed.size(), data + curPos, size_t(len - curPos) + 1);
            std::memcpy(data + curPos, typed.data(), typed.size());
            curPos += int(typed.size());
            if (validator && !validator->isValidInput(data, False)) {
                std::strcpy(data, before.c_str());
                curPos = beforePos;
            }
        } else {
            // No room: the line refuses the character and keeps its text.
            std::strcpy(data, before.c_str());
            curPos = beforePos;
        }
        break;
    }
    }
    // Selection is rebuilt from anchor after every key, so edits without shift always end with
    // nothing selected.
    if (anchor >= 0) {
        selStart = std::min(anchor, curPos);
        selEnd = std::max(anchor, curPos);
    } else {
        selStart = selEnd = 0;
    }
    makeCursorVisible();
    drawView();
    clearEvent(event);
}
