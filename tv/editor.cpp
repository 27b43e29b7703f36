#include "tv/editor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "tv/cp437.h"
#include "tv/group.h"
#include "tv/screen.h"
#include "tv/scroll_bar.h"
#include "tv/text.h"

namespace {

constexpr uint tabSize = 8;
// Room left in front of a loaded text and added on every growth, so that
// typing after a load or a growth does not copy the text again at once.
constexpr uint spareRoom = 4096;
// Lines scrolled by one turn of the wheel.
constexpr int wheelLines = 3;

uint nextTabStop(uint column) {
    return (column / tabSize + 1) * tabSize;
}

// True when one of the eight bytes of x is below n (n <= 128). Lets the scans
// below skip ordinary text eight bytes at a time.
inline bool hasByteBelow(uint64_t x, uint8_t n) {
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    return ((x - ones * n) & ~x & highs) != 0;
}

inline uint64_t load8(const char* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

constexpr uint8_t pastControls = '\r' + 1; // tab, LF and CR are all below this

// The first byte at or after p that is below pastControls, or end. Ordinary
// text is skipped sixteen bytes at a time where SSE2 is there (every x86-64),
// eight elsewhere: loading a file scans all of it once.
inline const char* skipPlain(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i top = _mm_set1_epi8(char(pastControls - 1));
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Bytes not above pastControls - 1 are left alone by the unsigned minimum.
        int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v));
        if (low) return p + __builtin_ctz(unsigned(low));
        p += 16;
    }
#endif
    while (end - p >= 8 && !hasByteBelow(load8(p), pastControls))
        p += 8;
    while (p < end && uchar(*p) >= pastControls)
        ++p;
    return p;
}

const char* findBreakIn(const char* p, const char* end) {
    while ((p = skipPlain(p, end)) < end) {
        if (*p == '\n' || *p == '\r') return p;
        ++p;
    }
    return end;
}

// Splits text fed to it piece by piece into lines and reports the width of each
// line that a break ends. A CR LF pair may arrive split over two pieces.
struct LineScanner {
    uint column = 0;
    uint breaks = 0;
    bool afterCR = false;

    template <class Emit> void feed(const char* p, const char* end, Emit&& emit) {
        while (p < end) {
            if (!afterCR) {
                const char* plain = skipPlain(p, end);
                column += uint(plain - p);
                p = plain;
                if (p == end) break;
            }
            uchar c = uchar(*p++);
            if (afterCR) {
                afterCR = false;
                if (c == '\n') continue; // the second byte of a CR LF break
            }
            if (c == '\n' || c == '\r') {
                emit(column);
                ++breaks;
                column = 0;
                afterCR = c == '\r';
            } else if (c == '\t') {
                column = nextTabStop(column);
            } else {
                ++column;
            }
        }
    }
};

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

bool isMovement(ushort command) {
    return command >= cmCharLeft && command <= cmTextEnd;
}

bool isEditorCommand(ushort command) {
    return isMovement(command) || command == cmNewLine || command == cmBackSpace ||
           command == cmDelChar || command == cmDelLine || command == cmInsMode ||
           command == cmSelectAll;
}

} // namespace

ushort defEditorDialog(int, ...) {
    return cmCancel;
}

TEditorDialog TEditor::editorDialog = defEditorDialog;

void TEditor::WidthCounts::clear() {
    std::fill(dense.begin(), dense.end(), 0);
    sparse.clear();
    denseMax = 0;
}

void TEditor::WidthCounts::add(uint width) {
    if (width < denseLimit) {
        ++dense[width];
        denseMax = std::max(denseMax, width);
    } else {
        ++sparse[width];
    }
}

void TEditor::WidthCounts::remove(uint width) {
    if (width < denseLimit) {
        if (--dense[width] == 0 && width == denseMax)
            while (denseMax > 0 && dense[denseMax] == 0)
                --denseMax;
    } else {
        auto it = sparse.find(width);
        if (it != sparse.end() && --it->second == 0) sparse.erase(it);
    }
}

TEditor::TEditor(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar,
                 TIndicator* aIndicator, uint aBufSize)
    : TView(bounds), hScrollBar(aHScrollBar), vScrollBar(aVScrollBar), indicator(aIndicator) {
    options |= ofSelectable | ofFirstClick;
    eventMask |= evBroadcast | evMouseWheel;
    state |= sfCursorVis;
    // A buffer is always there, so buffer + curPtr + gapLen is a valid pointer.
    allocSize = std::max(aBufSize, 16u);
    buffer = static_cast<char*>(std::malloc(allocSize));
    if (!buffer) {
        allocSize = 16;
        buffer = static_cast<char*>(std::malloc(allocSize));
    }
    bufSize = gapLen = allocSize;
    widths.add(0); // the one empty line
    update(true);
}

TEditor::~TEditor() {
    std::free(buffer);
}

void TEditor::shutDown() {
    // The bars belong to the owner, which destroys them on its own.
    hScrollBar = nullptr;
    vScrollBar = nullptr;
    indicator = nullptr;
    TView::shutDown();
}

uint TEditor::longestLine() const {
    return widths.longest();
}

// ---- Looking at the text ---------------------------------------------------

uint TEditor::breakLength(uint pos) const {
    if (pos >= bufLen) return 0;
    char c = bufChar(pos);
    if (c == '\r') return pos + 1 < bufLen && bufChar(pos + 1) == '\n' ? 2 : 1;
    return c == '\n' ? 1 : 0;
}

uint TEditor::findBreak(uint pos) const {
    if (pos < curPtr) {
        const char* hit = findBreakIn(buffer + pos, buffer + curPtr);
        if (hit != buffer + curPtr) return uint(hit - buffer);
        pos = curPtr;
    }
    const char* after = buffer + gapLen; // text position p is at after + p
    return uint(findBreakIn(after + pos, after + bufLen) - after);
}

uint TEditor::lineStart(uint pos) const {
    while (pos > 0 && !isBreak(pos - 1))
        --pos;
    return pos;
}

uint TEditor::nextLineStart(uint pos) const {
    uint e = findBreak(pos);
    return e + breakLength(e);
}

uint TEditor::prevLineStart(uint start) const {
    if (start == 0) return 0;
    uint e = start - 1;
    if (bufChar(e) == '\n' && e > 0 && bufChar(e - 1) == '\r') --e;
    return lineStart(e);
}

uint TEditor::countBreaks(uint from, uint to) const {
    // Neither end splits a CR LF pair, so counting LFs and the CRs without an LF
    // after them counts every break once.
    uint n = 0;
    for (uint p = from; p < to; ++p) {
        char c = bufChar(p);
        if (c == '\n' || (c == '\r' && (p + 1 >= bufLen || bufChar(p + 1) != '\n'))) ++n;
    }
    return n;
}

uint TEditor::columnOf(uint start, uint pos) const {
    uint column = 0;
    for (uint p = start; p < pos; ++p)
        column = bufChar(p) == '\t' ? nextTabStop(column) : column + 1;
    return column;
}

uint TEditor::positionAt(uint start, uint column) const {
    uint p = start, col = 0;
    while (p < bufLen && !isBreak(p)) {
        uint next = bufChar(p) == '\t' ? nextTabStop(col) : col + 1;
        if (next > column) break;
        col = next;
        ++p;
    }
    return p;
}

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
    int last = int(lines) - 1;
    if (std::abs(last - line) < std::abs(best.line - line)) best = {last, lineStart(bufLen)};
    uint p = best.start;
    for (int l = best.line; l < line; ++l)
        p = nextLineStart(p);
    for (int l = best.line; l > line; --l)
        p = prevLineStart(p);
    return p;
}

bool TEditor::isWordChar(uint pos) const {
    uchar c = uchar(bufChar(pos));
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c >= 0x80;
}

uint TEditor::wordLeft(uint pos) const {
    if (pos == 0) return 0;
    if (isBreak(pos - 1)) { // to the end of the line before
        uint p = pos - 1;
        if (bufChar(p) == '\n' && p > 0 && bufChar(p - 1) == '\r') --p;
        return p;
    }
    while (pos > 0 && !isWordChar(pos - 1) && !isBreak(pos - 1))
        --pos;
    while (pos > 0 && isWordChar(pos - 1))
        --pos;
    return pos;
}

uint TEditor::wordRight(uint pos) const {
    if (pos >= bufLen) return bufLen;
    if (isBreak(pos)) return pos + breakLength(pos);
    while (pos < bufLen && isWordChar(pos))
        ++pos;
    while (pos < bufLen && !isWordChar(pos) && !isBreak(pos))
        ++pos;
    return pos;
}

// ---- Changing the text -----------------------------------------------------

void TEditor::moveGap(uint pos) {
    if (pos < curPtr)
        std::memmove(buffer + pos + gapLen, buffer + pos, curPtr - pos);
    else if (pos > curPtr)
        std::memmove(buffer + curPtr, buffer + curPtr + gapLen, pos - curPtr);
    curPtr = pos;
}

bool TEditor::makeRoom(uint length) {
    if (gapLen >= length) return true;
    // Grow by half at least, so that a run of insertions copies the text a
    // bounded number of times.
    size_t want = std::max(size_t(bufLen) + length + spareRoom, size_t(allocSize) * 3 / 2);
    if (want > UINT_MAX) want = UINT_MAX;
    if (want < size_t(bufLen) + length) return false;
    char* grown = static_cast<char*>(std::malloc(want));
    if (!grown) return false;
    uint tail = bufLen - curPtr;
    std::memcpy(grown, buffer, curPtr);
    std::memcpy(grown + want - tail, buffer + curPtr + gapLen, tail);
    std::free(buffer);
    buffer = grown;
    allocSize = bufSize = uint(want);
    gapLen = bufSize - bufLen;
    return true;
}

void TEditor::moveCursor(uint pos, bool extend, long line) {
    uint anchor = !hasSelection() ? curPtr : curPtr == selStart ? selEnd : selStart;
    if (line >= 0)
        curPos.y = int(line);
    else if (pos > curPtr)
        curPos.y += int(countBreaks(curPtr, pos));
    else
        curPos.y -= int(countBreaks(pos, curPtr));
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
    if (size_t(gapLen) + removed < length && !makeRoom(length - removed)) return false;
    moveCursor(from, false);

    // The lines the edit touches: from the line holding `from` (or the one
    // before, whose lone CR could join an LF put after it) to the end of the
    // line holding `to`, break included. Lines outside keep their breaks.
    uint a = lineStart(from);
    long lineA = curPos.y;
    if (a == from && a > 0 && bufChar(a - 1) == '\r') {
        a = lineStart(a - 1);
        --lineA;
    }
    uint b = nextLineStart(to);
    bool toEnd = b == bufLen; // the region holds the last line
    auto scan = [this](uint s, uint e, LineScanner& scanner, auto&& emit) {
        if (s < curPtr) scanner.feed(buffer + s, buffer + std::min(e, curPtr), emit);
        if (e > curPtr) {
            const char* after = buffer + gapLen;
            scanner.feed(after + std::max(s, curPtr), after + e, emit);
        }
    };
    std::vector<uint> oldWidths;
    LineScanner before;
    scan(a, b, before, [&](uint w) { oldWidths.push_back(w); });
    if (toEnd) oldWidths.push_back(before.column);

    gapLen += removed;
    bufLen -= removed;
    if (length) std::memcpy(buffer + curPtr, text, length);
    curPtr += length;
    gapLen -= length;
    bufLen += length;

    uint newB = b - removed + length;
    LineScanner after;
    scan(a, newB, after, [&](uint w) { widths.add(w); });
    if (toEnd) widths.add(after.column);
    for (uint w : oldWidths)
        widths.remove(w);
    lines = lines - before.breaks + after.breaks;
    curPos.y = int(lineA + countBreaks(a, curPtr));

    // The top of the view stays on its line when that line lies outside the edit.
    if (delta.y > lineA) {
        if (!toEnd && topPtr >= b) {
            topPtr = topPtr - removed + length;
            delta.y += int(after.breaks) - int(before.breaks);
        } else {
            delta.y = int(lineA);
            topPtr = a;
        }
    }
    modified = True;

    if (curPtr > 0 && curPtr < bufLen && bufChar(curPtr - 1) == '\r' && bufChar(curPtr) == '\n')
        moveCursor(length ? curPtr + 1 : curPtr - 1, false);
    selStart = selEnd = curPtr;
    return true;
}

void TEditor::deleteSelection() {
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
        editorDialog(edOutOfMemory);
        return False;
    }
    if (from > 0 && from < bufLen && bufChar(from - 1) == '\r' && bufChar(from) == '\n') --from;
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
    to = std::clamp(to, from, bufLen);
    // Never split a CR LF pair.
    if (from > 0 && from < bufLen && bufChar(from - 1) == '\r' && bufChar(from) == '\n') --from;
    if (to > 0 && to < bufLen && bufChar(to - 1) == '\r' && bufChar(to) == '\n') ++to;
    moveCursor(curStart ? from : to, false);
    selStart = from;
    selEnd = to;
    goalColumn = -1;
    update(true);
}

char* TEditor::textRoom(size_t n) {
    size_t want = size_t(spareRoom) + n;
    if (want > UINT_MAX) return nullptr;
    char* p = static_cast<char*>(std::realloc(buffer, want));
    if (!p) return nullptr;
    buffer = p;
    allocSize = uint(want);
    return buffer + spareRoom;
}

void TEditor::textLoaded(size_t n) {
    n = std::min(n, size_t(allocSize - spareRoom));
    bufLen = uint(n);
    gapLen = spareRoom;
    bufSize = gapLen + bufLen;
    curPtr = selStart = selEnd = 0;
    modified = False;
    delta = curPos = TPoint(0, 0);
    topPtr = 0;
    goalColumn = -1;
    countAllLines();
    update(true);
}

void TEditor::countAllLines() {
    widths.clear();
    LineScanner scanner;
    auto emit = [this](uint w) { widths.add(w); };
    scanner.feed(buffer, buffer + curPtr, emit);
    scanner.feed(buffer + curPtr + gapLen, buffer + bufSize, emit);
    widths.add(scanner.column);
    lines = scanner.breaks + 1;
}

// ---- Commands ----------------------------------------------------------------

void TEditor::moveToLine(long line, bool extend) {
    if (goalColumn < 0) goalColumn = curPos.x;
    moveCursor(positionAt(startOfLine(int(line)), uint(goalColumn)), extend, line);
}

void TEditor::processCommand(ushort command, bool extend) {
    bool vertical = command == cmLineUp || command == cmLineDown || command == cmPageUp ||
                    command == cmPageDown;
    int page = std::max(1, size.y - 1);
    long last = long(lines) - 1;
    switch (command) {
    case cmCharLeft: {
        uint p = curPtr;
        if (p > 0) {
            --p;
            if (bufChar(p) == '\n' && p > 0 && bufChar(p - 1) == '\r') --p;
        }
        moveCursor(p, extend);
        break;
    }
    case cmCharRight:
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
        replace(from, nextLineStart(curPtr), nullptr, 0);
        break;
    }
    case cmInsMode:
        overwrite = !overwrite;
        setState(sfCursorIns, overwrite);
        break;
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

int TEditor::maxDeltaY() const {
    return std::max(0, int(lines) - std::max(1, int(size.y)));
}

void TEditor::setTopLine(int line) {
    topPtr = startOfLine(line);
    delta.y = line;
}

void TEditor::scrollTo(int x, int y) {
    x = std::clamp(x, 0, maxDeltaX());
    y = std::clamp(y, 0, maxDeltaY());
    if (y != delta.y) setTopLine(y);
    if (x != delta.x) delta.x = x;
    updateBars();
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
    curPos.x = int(columnOf(lineStart(curPtr), curPtr));
    int x = delta.x, y = delta.y;
    if (trackCursor) {
        int w = std::max(1, int(size.x)), h = std::max(1, int(size.y));
        if (curPos.x < x)
            x = curPos.x;
        else if (curPos.x >= x + w)
            x = curPos.x - w + 1;
        if (curPos.y < y)
            y = curPos.y;
        else if (curPos.y >= y + h)
            y = curPos.y - h + 1;
    }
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
    int width = std::min(int(size.x), TDrawBuffer::maxWidth);
    uint left = uint(delta.x), right = left + uint(std::max(0, width));
    TDrawBuffer b;
    uint p = topPtr;
    for (int y = 0; y < size.y; ++y) {
        b.moveChar(0, U' ', normal, width);
        if (long(delta.y) + y < long(lines)) {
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
                if (col >= right) { // the rest of the line is out of view
                    p = nextLineStart(p);
                    break;
                }
                uint next = c == '\t' ? nextTabStop(col) : col + 1;
                char32_t ch = U' ';
                if (c != '\t') {
                    ch = tv::cp437::glyph(uchar(c));
                    if (!unicode && (uchar(c) < 0x20 || uchar(c) >= 0x7F)) ch = U'?';
                }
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
    int x = std::clamp(local.x, 0, std::max(0, size.x - 1));
    int y = std::clamp(local.y, 0, std::max(0, size.y - 1));
    int line = std::min(delta.y + y, int(lines) - 1);
    uint pos = positionAt(startOfLine(line), uint(delta.x + x));
    return pos;
}

void TEditor::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    switch (event.what) {
    case evMouseDown: {
        if (!(state & sfSelected)) break;
        bool extend = (event.mouse.controlKeyState & kbShift) != 0;
        goalColumn = -1;
        do {
            TPoint m = makeLocal(event.mouse.where);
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
            if (uchar(typed[0]) < 0x20) return;
            // DOS text holds one byte per character; one without a byte is dropped.
            int byte = d.length == int(typed.size()) ? tv::cp437::byteOf(d.ch) : -1;
            if (byte >= 0) {
                typeByte(char(byte));
                goalColumn = -1;
                update(true);
            }
        } else {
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
            if (!updatingBars)
                scrollTo(hScrollBar ? hScrollBar->value : delta.x,
                         vScrollBar ? vScrollBar->value : delta.y);
            clearEvent(event);
        }
        break;
    default: break;
    }
}
