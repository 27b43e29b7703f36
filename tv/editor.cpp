/*
 * Implements the editor view on top of its gap buffer. Key, mouse and command events become calls
 * to processCommand or typeByte, which move the cursor through moveCursor or change the text
 * through replace. Each path ends in update, which recomputes the cursor column, scrolls just
 * enough to show it, sets the bars and redraws. The gap is kept at the cursor, so every move
 * shifts bytes with moveGap. Line numbers are tracked step by step: curPos.y by counting the
 * breaks crossed, and the view's top as the pair delta.y and topPtr, which replace shifts past
 * each edit.
 */
#include "tv/editor.h"

#include <algorithm>
#include <cstdlib>

#include "tv/cp437.h"
#include "tv/group.h"
#include "tv/screen.h"
#include "tv/scroll_bar.h"
#include "tv/text.h"

namespace {

// Lines scrolled by one turn of the wheel.
constexpr int wheelLines = 3;

// A column already on a stop goes to the following one: with a tab size of 8, column 5 goes to 8
// and column 8 to 16.
uint nextTabStop(uint column) {
    return (column / TEditorBuffer::tabSize + 1) * TEditorBuffer::tabSize;
}

// Zero for any key that is not an editor key, so handleEvent's if-with-initializer falls through
// to the typed-text branch.
ushort commandOfKey(ushort keyCode) {
    switch (keyCode) {
    case kbLeft: return cmCharLeft;
    case kbRight: return cmCharRight;
    case kbCtrlLeft: return cmWordLeft;
    case kbCtrlRight: return cmWordRight;
    case kbHome: return cmLineStart;
    case kbEnd: return cmLineEnd;
    case kbUp: return cmLineUp;
    case kbDown: return cmLineDown;
    case kbPgUp: return cmPageUp;
    case kbPgDn: return cmPageDown;
    case kbCtrlHome: return cmTextStart;
    case kbCtrlEnd: return cmTextEnd;
    case kbEnter: return cmNewLine;
    case kbBack: return cmBackSpace;
    case kbDel: return cmDelChar;
    case kbCtrlY: return cmDelLine;
    case kbIns: return cmInsMode;
    default: return 0;
    }
}

// Every command numbered from cmCharLeft to cmTextEnd counts as a movement and so can extend the
// selection with Shift; those command values must stay one consecutive range.
bool isMovement(ushort command) {
    return command >= cmCharLeft && command <= cmTextEnd;
}

// evCommand events outside this set are left uncleared for other views.
bool isEditorCommand(ushort command) {
    return isMovement(command) || command == cmNewLine || command == cmBackSpace ||
           command == cmDelChar || command == cmDelLine || command == cmInsMode ||
           command == cmSelectAll;
}

} // namespace

// Ignores its arguments, so any dialog code gets the same answer.
ushort defEditorDialog(int, ...) {
    return cmCancel;
}

TEditorDialog TEditor::editorDialog = defEditorDialog;

TEditor::TEditor(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar,
                 TIndicator* aIndicator, uint aBufSize)
    : TView(bounds), TEditorBuffer(aBufSize), hScrollBar(aHScrollBar), vScrollBar(aVScrollBar),
      indicator(aIndicator) {
    // ofFirstClick lets the click that selects the editor also place the cursor.
    options |= ofSelectable | ofFirstClick;
    // Broadcasts carry the scroll bars' cmScrollBarChanged; wheel events are otherwise not
    // delivered.
    eventMask |= evBroadcast | evMouseWheel;
    state |= sfCursorVis;
    // Sets the bars and the cursor for the empty text before the first draw.
    update(true);
}

TEditor::~TEditor() = default;

void TEditor::shutDown() {
    // The bars belong to the owner, which destroys them on its own.
    hScrollBar = nullptr;
    vScrollBar = nullptr;
    indicator = nullptr;
    TView::shutDown();
}

// ---- Where things are --------------------------------------------------------

uint TEditor::startOfLine(int line) const {
    // Walk from the nearest line whose start is known: the text's start, the top
    // of the view, the cursor's line or the last line.
    struct Known {
        int line;
        uint start;
    };
    Known known[] = {{0, 0}, {delta.y, topPtr}};
    Known best = known[0];
    for (const Known& k : known)
        if (std::abs(k.line - line) < std::abs(best.line - line)) best = k;
    if (std::abs(curPos.y - line) < std::abs(best.line - line))
        best = {curPos.y, lineStart(curPtr)};
    int last = int(lineCount()) - 1;
    if (std::abs(last - line) < std::abs(best.line - line)) best = {last, lineStart(bufLen)};
    uint p = best.start;
    for (int l = best.line; l < line; ++l)
        p = nextLineStart(p);
    for (int l = best.line; l > line; --l)
        p = prevLineStart(p);
    return p;
}

// ---- Changing the text -----------------------------------------------------

void TEditor::moveCursor(uint pos, bool extend, long line) {
    // The anchor is the selection end opposite the cursor, or the cursor itself when nothing is
    // selected; an extending move keeps it fixed.
    uint anchor = !hasSelection() ? curPtr : curPtr == selStart ? selEnd : selStart;
    // A known line skips counting the breaks between the old and the new position, which costs
    // time in proportion to the distance.
    if (line >= 0)
        curPos.y = int(line);
    else if (pos > curPtr)
        curPos.y += int(countBreaks(curPtr, pos));
    else
        curPos.y -= int(countBreaks(pos, curPtr));
    // Keeps the gap at the cursor, which the buffer's edits assume.
    moveGap(pos);
    if (extend) {
        selStart = std::min(anchor, pos);
        selEnd = std::max(anchor, pos);
    } else {
        selStart = selEnd = pos;
    }
}

bool TEditor::replace(uint from, uint to, const char* text, uint length) {
    uint removed = to - from;
    // Room is made before anything moves, so a failure leaves the text, the cursor and the
    // selection as they were.
    if (length > removed && !makeRoom(length - removed)) return false;
    // Puts curPos.y on from's line, which lineFrom records.
    moveCursor(from, false);
    long lineFrom = curPos.y;
    TEditorChange change;
    replaceBytes(from, to, text, length, &change); // the room is there
    // The line on which the touched region starts: from's line, or the one before when the region
    // reaches back to a lone CR (linesBefore is then 1).
    long lineA = lineFrom - long(change.linesBefore);
    curPos.y = int(lineA + countBreaks(change.first, curPtr));

    // The top of the view stays on its line when that line lies outside the edit.
    if (delta.y > lineA) {
        if (!change.toEnd && topPtr >= change.end) {
            topPtr = topPtr - removed + length;
            delta.y += change.breaksAdded;
        } else {
            // A top inside the region may no longer start a line, so the view's top jumps to the
            // region's first line.
            delta.y = int(lineA);
            topPtr = change.first;
        }
    }
    modified = True;

    // An inserted CR before an old LF, or a deletion between a CR and an LF, can leave the cursor
    // inside a pair; it goes past the LF after an insertion, back before the CR otherwise.
    if (splitsBreak(curPtr)) moveCursor(length ? curPtr + 1 : curPtr - 1, false);
    selStart = selEnd = curPtr;
    return true;
}

void TEditor::deleteSelection() {
    // With nothing inserted no room is needed, so this replace cannot fail.
    replace(selStart, selEnd, nullptr, 0);
}

void TEditor::typeByte(char c) {
    if (hasSelection())
        replace(selStart, selEnd, &c, 1);
    else if (overwrite && curPtr < bufLen && !isBreak(curPtr))
        replace(curPtr, curPtr + 1, &c, 1);
    else
        replace(curPtr, curPtr, &c, 1);
}

Boolean TEditor::insertText(const void* text, uint length, Boolean selectText) {
    uint from = hasSelection() ? selStart : curPtr, to = hasSelection() ? selEnd : curPtr;
    if (!replace(from, to, static_cast<const char*>(text), length)) {
        // The text is unchanged here, since replace made its room before editing.
        editorDialog(edOutOfMemory);
        return False;
    }
    // When the text began with an LF placed after a CR, from now sits inside the pair; stepping
    // back keeps the CR in the selection.
    if (splitsBreak(from)) --from;
    // An empty insertion leaves from equal to curPtr and selects nothing.
    if (selectText && from < curPtr) {
        selStart = from;
        selEnd = curPtr;
    }
    goalColumn = -1;
    update(true);
    return True;
}

void TEditor::setSelect(uint from, uint to, Boolean curStart) {
    from = std::min(from, bufLen);
    // Limits both ends to the text with to not before from: setSelect(50, 10) on 30 bytes selects
    // [30, 30).
    to = std::clamp(to, from, bufLen);
    // Never split a CR LF pair.
    if (splitsBreak(from)) --from;
    if (splitsBreak(to)) ++to;
    // moveCursor collapses the selection, so it comes before the ends are set.
    moveCursor(curStart ? from : to, false);
    selStart = from;
    selEnd = to;
    goalColumn = -1;
    update(true);
}

void TEditor::textLoaded(size_t n) {
    takeText(n);
    selStart = selEnd = 0;
    modified = False;
    delta = curPos = TPoint(0, 0);
    topPtr = 0;
    goalColumn = -1;
    update(true);
}

// ---- Commands ----------------------------------------------------------------

void TEditor::moveToLine(long line, bool extend) {
    // The column of the first vertical move is kept, so passing through a 5-column line from
    // column 20 lands on column 20 again on a longer line.
    if (goalColumn < 0) goalColumn = curPos.x;
    // positionAt stops at the line's break or before the first byte that would reach past the goal
    // column, so a tab is never entered midway.
    moveCursor(positionAt(startOfLine(int(line)), uint(goalColumn)), extend, line);
}

void TEditor::processCommand(ushort command, bool extend) {
    bool vertical = command == cmLineUp || command == cmLineDown || command == cmPageUp ||
                    command == cmPageDown;
    // A page is the view's height less one line, so one line stays in sight: 25 rows move 24
    // lines.
    int page = std::max(1, size.y - 1);
    long last = long(lineCount()) - 1;
    switch (command) {
    case cmCharLeft: {
        uint p = curPtr;
        if (p > 0) {
            --p;
            // Steps over a whole CR LF so the cursor never lands between them.
            if (bufChar(p) == '\n' && p > 0 && bufChar(p - 1) == '\r') --p;
        }
        moveCursor(p, extend);
        break;
    }
    case cmCharRight:
        // breakLength is 2 for a CR LF and 0 for an ordinary byte, so max gives the step over one
        // character or one whole break.
        moveCursor(curPtr < bufLen ? curPtr + std::max(1u, breakLength(curPtr)) : curPtr, extend);
        break;
    case cmWordLeft: moveCursor(wordLeft(curPtr), extend); break;
    case cmWordRight: moveCursor(wordRight(curPtr), extend); break;
    case cmLineStart: moveCursor(lineStart(curPtr), extend, curPos.y); break;
    case cmLineEnd: moveCursor(findBreak(curPtr), extend, curPos.y); break;
    case cmLineUp:
        if (curPos.y > 0)
            moveToLine(curPos.y - 1, extend);
        else
            moveCursor(curPtr, extend);
        break;
    case cmLineDown:
        if (curPos.y < last)
            moveToLine(curPos.y + 1, extend);
        else
            moveCursor(curPtr, extend);
        break;
    case cmPageUp:
    case cmPageDown: {
        long target = command == cmPageUp ? std::max(0L, long(curPos.y) - page)
                                          : std::min(last, long(curPos.y) + page);
        // The view moves with the cursor, a page at a time.
        scrollTo(delta.x, delta.y + int(target - curPos.y));
        moveToLine(target, extend);
        break;
    }
    case cmTextStart: moveCursor(0, extend, 0); break;
    case cmTextEnd: moveCursor(bufLen, extend, last); break;
    case cmSelectAll:
        // The first move sets the anchor at 0; the second extends from it to the end.
        moveCursor(0, false, 0);
        moveCursor(bufLen, true, last);
        break;
    case cmNewLine:
        if (hasSelection())
            replace(selStart, selEnd, "\r\n", 2);
        else
            replace(curPtr, curPtr, "\r\n", 2);
        break;
    case cmBackSpace:
        if (hasSelection()) {
            deleteSelection();
        } else if (curPtr > 0) {
            uint from = curPtr - 1;
            // Backspace after a CR LF deletes both bytes.
            if (bufChar(from) == '\n' && from > 0 && bufChar(from - 1) == '\r') --from;
            replace(from, curPtr, nullptr, 0);
        }
        break;
    case cmDelChar:
        if (hasSelection())
            deleteSelection();
        else if (curPtr < bufLen)
            replace(curPtr, curPtr + std::max(1u, breakLength(curPtr)), nullptr, 0);
        break;
    case cmDelLine: {
        uint from = lineStart(curPtr);
        // Deletes the line with its break; on a last line without a break it empties that line.
        replace(from, nextLineStart(curPtr), nullptr, 0);
        break;
    }
    case cmInsMode:
        overwrite = !overwrite;
        // sfCursorIns shows the block cursor of overwrite mode.
        setState(sfCursorIns, overwrite);
        break;
    // Commands not handled here return without touching goalColumn or redrawing.
    default: return;
    }
    if (!vertical) goalColumn = -1;
    update(true);
}

// ---- The view ------------------------------------------------------------------

int TEditor::maxDeltaX() const {
    // One column past the longest line, where the cursor can stand.
    return std::max(0, int(longestLine()) + 1 - std::max(1, int(size.x)));
}

// The last line may sit at the bottom row: 100 lines in 25 rows give at most 75.
int TEditor::maxDeltaY() const {
    return std::max(0, int(lineCount()) - std::max(1, int(size.y)));
}

void TEditor::setTopLine(int line) {
    // startOfLine uses the old delta.y and topPtr as a known pair, so delta.y is changed only
    // after it.
    topPtr = startOfLine(line);
    delta.y = line;
}

void TEditor::scrollTo(int x, int y) {
    x = std::clamp(x, 0, maxDeltaX());
    y = std::clamp(y, 0, maxDeltaY());
    // Only a changed top line costs a walk through the text.
    if (y != delta.y) setTopLine(y);
    if (x != delta.x) delta.x = x;
    updateBars();
    // The cursor's place is relative to the view and may lie outside it after a wheel scroll.
    setCursor(curPos.x - delta.x, curPos.y - delta.y);
    drawView();
}

void TEditor::updateBars() {
    // A bar whose value changes tells the owner, which hands the news back to
    // this editor; the flag keeps that echo from scrolling the view again.
    updatingBars = true;
    if (hScrollBar) hScrollBar->setParams(delta.x, 0, maxDeltaX(), std::max(1, int(size.x)), 1);
    if (vScrollBar) vScrollBar->setParams(delta.y, 0, maxDeltaY(), std::max(1, int(size.y)), 1);
    updatingBars = false;
}

void TEditor::update(bool trackCursor) {
    // The column is counted from the line's start because tabs make it differ from the byte
    // offset.
    curPos.x = int(columnOf(lineStart(curPtr), curPtr));
    int x = delta.x, y = delta.y;
    if (trackCursor) {
        int w = std::max(1, int(size.x)), h = std::max(1, int(size.y));
        // Scrolls just enough to show the cursor: width 80, delta.x 0 and column 85 give x = 6.
        if (curPos.x < x)
            x = curPos.x;
        else if (curPos.x >= x + w)
            x = curPos.x - w + 1;
        if (curPos.y < y)
            y = curPos.y;
        else if (curPos.y >= y + h)
            y = curPos.y - h + 1;
    }
    // Called even without tracking, so the clamping in scrollTo follows a text that shrank.
    scrollTo(x, y);
}

void TEditor::changeBounds(const TRect& bounds) {
    setBounds(bounds);
    update(true);
}

void TEditor::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    if (aState & (sfSelected | sfActive)) drawView();
}

void TEditor::draw() {
    TColorAttr normal = colorOf(ColorRole::editorNormal);
    TColorAttr marked = colorOf(ColorRole::editorSelected);
    bool unicode = TScreen::unicode();
    // The row is limited to the draw buffer's width.
    int width = std::min(int(size.x), TDrawBuffer::maxWidth);
    uint left = uint(delta.x), right = left + uint(std::max(0, width));
    TDrawBuffer b;
    // p walks through the lines in order; each row's loop leaves it at the next line's start.
    uint p = topPtr;
    for (int y = 0; y < size.y; ++y) {
        b.moveChar(0, U' ', normal, width);
        // Rows below the last line stay blank.
        if (long(delta.y) + y < long(lineCount())) {
            uint col = 0;
            while (p < bufLen) {
                char c = bufChar(p);
                bool selected = p >= selStart && p < selEnd;
                if (c == '\n' || c == '\r') {
                    // A selected line break shows as one marked cell.
                    if (selected && col >= left && col < right)
                        b.putAttribute(int(col - left), marked);
                    p += breakLength(p);
                    break;
                }
                // Past the right edge the rest of the line is skipped in one findBreak search
                // instead of byte by byte.
                if (col >= right) { // the rest of the line is out of view
                    p = nextLineStart(p);
                    break;
                }
                // A tab spans up to the next stop; the loop below draws only its cells inside
                // [left, right).
                uint next = c == '\t' ? nextTabStop(col) : col + 1;
                char32_t ch = U' ';
                if (c != '\t') {
                    ch = tv::cp437::glyph(uchar(c));
                    // A terminal without Unicode shows control and high bytes as '?'.
                    if (!unicode && (uchar(c) < 0x20 || uchar(c) >= 0x7F)) ch = U'?';
                }
                // Example: a tab from column 5 to 8 with left 6 fills cells 0 and 1.
                for (uint x = std::max(col, left); x < std::min(next, right); ++x)
                    b.moveChar(int(x - left), ch, selected ? marked : normal, 1);
                col = next;
                ++p;
            }
        }
        writeLine(0, y, width, 1, b);
    }
}

uint TEditor::mousePosition(TPoint local) {
    // Clamping keeps a drag outside the view on the edge row or column.
    int x = std::clamp(local.x, 0, std::max(0, size.x - 1));
    int y = std::clamp(local.y, 0, std::max(0, size.y - 1));
    // Clicks below the last line go to the last line.
    int line = std::min(delta.y + y, int(lineCount()) - 1);
    uint pos = positionAt(startOfLine(line), uint(delta.x + x));
    return pos;
}

void TEditor::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    switch (event.what) {
    case evMouseDown: {
        // Clicks on an unselected editor are left to the base view's handling.
        if (!(state & sfSelected)) break;
        bool extend = (event.mouse.controlKeyState & kbShift) != 0;
        goalColumn = -1;
        // mouseEvent takes the next move or auto-repeat event until the button is released.
        do {
            TPoint m = makeLocal(event.mouse.where);
            // evMouseAuto repeats while the mouse is held without moving, which drives the
            // scrolling outside the view.
            if (event.what == evMouseAuto) {
                // Held outside the view: scroll a line (or column) per tick.
                int dx = m.x < 0 ? -1 : m.x >= size.x ? 1 : 0;
                int dy = m.y < 0 ? -1 : m.y >= size.y ? 1 : 0;
                if (dx || dy) scrollTo(delta.x + dx, delta.y + dy);
            }
            moveCursor(mousePosition(m), extend);
            extend = true; // the press set the anchor; the drag selects from it
            update(true);
        } while (mouseEvent(event, evMouseMove | evMouseAuto));
        clearEvent(event);
        break;
    }
    case evMouseWheel:
        scrollTo(delta.x, delta.y + event.mouse.wheel * wheelLines);
        clearEvent(event);
        break;
    case evKeyDown: {
        ushort key = event.keyDown.keyCode;
        bool shift = (event.keyDown.controlKeyState & kbShift) != 0;
        if (key == kbTab) {
            // A tab goes in even in overwrite mode, as Enter does.
            if (hasSelection())
                replace(selStart, selEnd, "\t", 1);
            else
                replace(curPtr, curPtr, "\t", 1);
            goalColumn = -1;
            update(true);
        } else if (ushort command = commandOfKey(key)) {
            processCommand(command, shift && isMovement(command));
        } else if (event.keyDown.textLength > 0 &&
                   !(event.keyDown.controlKeyState & (kbAltShift | kbCtrlShift))) {
            std::string_view typed(event.keyDown.text, event.keyDown.textLength);
            tv::text::Decoded d = tv::text::decode(typed, 0);
            // Text starting with a control byte is not typed and the event is left for others.
            if (uchar(typed[0]) < 0x20) return;
            // DOS text holds one byte per character; one without a byte is dropped.
            int byte = d.length == int(typed.size()) ? tv::cp437::byteOf(d.ch) : -1;
            if (byte >= 0) {
                typeByte(char(byte));
                goalColumn = -1;
                update(true);
            }
        } else {
            // Other keys are passed on uncleared.
            return;
        }
        clearEvent(event);
        break;
    }
    case evCommand:
        if (!isEditorCommand(event.message.command)) return;
        processCommand(event.message.command, false);
        clearEvent(event);
        break;
    case evBroadcast:
        if (event.message.command == cmScrollBarChanged && event.message.infoPtr &&
            (event.message.infoPtr == hScrollBar || event.message.infoPtr == vScrollBar)) {
            // A change this editor made itself is consumed without scrolling again.
            if (!updatingBars)
                scrollTo(hScrollBar ? hScrollBar->value : delta.x,
                         vScrollBar ? vScrollBar->value : delta.y);
            clearEvent(event);
        }
        break;
    default: break;
    }
}
