#include "tv/editor_buffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Room left in front of a loaded text and added on every growth, so that
// typing after a load or a growth does not copy the text again at once.
constexpr uint spareRoom = 4096;

uint nextTabStop(uint column) {
    return (column / TEditorBuffer::tabSize + 1) * TEditorBuffer::tabSize;
}

// One bit for each of the 64 bytes at p that is a control byte (below 14: tab,
// LF and CR among them). Loading a file runs through all of it this way, so
// ordinary text goes 64 bytes at a time, 16 to an SSE2 compare where SSE2 is
// there (every x86-64).
constexpr uchar lastControl = '\r';

inline uint64_t controls64(const char* p) {
#ifdef __SSE2__
    const __m128i top = _mm_set1_epi8(char(lastControl));
    auto controls16 = [&](int at) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        // Bytes not above lastControl are left alone by the unsigned minimum.
        return uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v))));
    };
    return controls16(0) | controls16(16) << 16 | controls16(32) << 32 | controls16(48) << 48;
#else
    uint64_t m = 0;
    for (int i = 0; i < 64; ++i)
        if (uchar(p[i]) <= lastControl) m |= uint64_t(1) << i;
    return m;
#endif
}

const char* findBreakIn(const char* p, const char* end) {
    for (; end - p >= 64; p += 64)
        for (uint64_t m = controls64(p); m; m &= m - 1) {
            const char* q = p + __builtin_ctzll(m);
            if (*q == '\n' || *q == '\r') return q;
        }
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

// Splits text fed to it piece by piece into lines and reports the width of
// each line that a break ends; a CR LF pair may arrive split over two pieces.
// Only control bytes stop the scan, and the plain bytes between tabs and
// breaks are counted as a whole, so a line costs a few instructions beyond it.
struct LineScanner {
    uint column = 0; // width of the line so far
    uint breaks = 0;
    bool afterCR = false; // the last byte fed was a CR

    template <class Emit> void feed(const char* p, const char* end, Emit&& emit) {
        const char* plain = p;                     // bytes from here are not counted yet
        const char* crEnd = afterCR ? p : nullptr; // just behind the last CR
        // The control byte at q; any but a tab or a break is one column, like a
        // plain one. `next` holds the bits of the control bytes after q in its
        // block: the LF of a CR LF there is taken with the CR.
        auto control = [&](const char* q, uint64_t& next) {
            char c = *q;
            if (c == '\t') {
                column = nextTabStop(column + uint(q - plain));
                plain = q + 1;
            } else if (c == '\n' || c == '\r') {
                if (c == '\n' && q == crEnd) { // the LF of a CR LF the last piece ended with
                    plain = q + 1;
                    return;
                }
                emit(column + uint(q - plain));
                ++breaks;
                column = 0;
                plain = q + 1;
                if (c == '\r') {
                    crEnd = q + 1;
                    if (q + 1 < end && q[1] == '\n') {
                        plain = q + 2;
                        next &= next - 1; // the LF's bit is the lowest one left
                    }
                }
            }
        };
        for (; end - p >= 64; p += 64)
            for (uint64_t m = controls64(p); m;) {
                const char* q = p + __builtin_ctzll(m);
                m &= m - 1;
                control(q, m);
            }
        uint64_t none = 0;
        for (; p < end; ++p)
            if (uchar(*p) <= lastControl) {
                control(p, none);
                if (plain > p + 1) ++p; // a CR LF, taken whole
            }
        column += uint(end - plain);
        afterCR = crEnd == end;
    }
};

} // namespace

void TEditorBuffer::WidthCounts::clear() {
    std::fill(dense.begin(), dense.end(), 0);
    sparse.clear();
    denseMax = 0;
}

void TEditorBuffer::WidthCounts::remove(uint width) {
    if (width < denseLimit) {
        if (--dense[width] == 0 && width == denseMax)
            while (denseMax > 0 && dense[denseMax] == 0)
                --denseMax;
    } else {
        auto it = sparse.find(width);
        if (it != sparse.end() && --it->second == 0) sparse.erase(it);
    }
}

TEditorBuffer::TEditorBuffer(uint aBufSize) {
    // A buffer is always there, so buffer + curPtr + gapLen is a valid pointer.
    allocSize = std::max(aBufSize, 16u);
    buffer = static_cast<char*>(std::malloc(allocSize));
    if (!buffer) {
        allocSize = 16;
        buffer = static_cast<char*>(std::malloc(allocSize));
    }
    bufSize = gapLen = allocSize;
    widths.add(0); // the one empty line
}

TEditorBuffer::~TEditorBuffer() {
    std::free(buffer);
}

uint TEditorBuffer::breakLength(uint pos) const {
    if (pos >= bufLen) return 0;
    char c = bufChar(pos);
    if (c == '\r') return pos + 1 < bufLen && bufChar(pos + 1) == '\n' ? 2 : 1;
    return c == '\n' ? 1 : 0;
}

uint TEditorBuffer::findBreak(uint pos) const {
    if (pos < curPtr) {
        const char* hit = findBreakIn(buffer + pos, buffer + curPtr);
        if (hit != buffer + curPtr) return uint(hit - buffer);
        pos = curPtr;
    }
    const char* after = buffer + gapLen; // text position p is at after + p
    return uint(findBreakIn(after + pos, after + bufLen) - after);
}

uint TEditorBuffer::lineStart(uint pos) const {
    while (pos > 0 && !isBreak(pos - 1))
        --pos;
    return pos;
}

uint TEditorBuffer::nextLineStart(uint pos) const {
    uint e = findBreak(pos);
    return e + breakLength(e);
}

uint TEditorBuffer::prevLineStart(uint start) const {
    if (start == 0) return 0;
    uint e = start - 1;
    if (bufChar(e) == '\n' && e > 0 && bufChar(e - 1) == '\r') --e;
    return lineStart(e);
}

uint TEditorBuffer::countBreaks(uint from, uint to) const {
    // Neither end splits a CR LF pair, so counting LFs and the CRs without an LF
    // after them counts every break once.
    uint n = 0;
    for (uint p = from; p < to; ++p) {
        char c = bufChar(p);
        if (c == '\n' || (c == '\r' && (p + 1 >= bufLen || bufChar(p + 1) != '\n'))) ++n;
    }
    return n;
}

uint TEditorBuffer::columnOf(uint start, uint pos) const {
    uint column = 0;
    for (uint p = start; p < pos; ++p)
        column = bufChar(p) == '\t' ? nextTabStop(column) : column + 1;
    return column;
}

uint TEditorBuffer::positionAt(uint start, uint column) const {
    uint p = start, col = 0;
    while (p < bufLen && !isBreak(p)) {
        uint next = bufChar(p) == '\t' ? nextTabStop(col) : col + 1;
        if (next > column) break;
        col = next;
        ++p;
    }
    return p;
}

bool TEditorBuffer::isWordChar(uint pos) const {
    uchar c = uchar(bufChar(pos));
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c >= 0x80;
}

uint TEditorBuffer::wordLeft(uint pos) const {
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

uint TEditorBuffer::wordRight(uint pos) const {
    if (pos >= bufLen) return bufLen;
    if (isBreak(pos)) return pos + breakLength(pos);
    while (pos < bufLen && isWordChar(pos))
        ++pos;
    while (pos < bufLen && !isWordChar(pos) && !isBreak(pos))
        ++pos;
    return pos;
}

void TEditorBuffer::moveGap(uint pos) {
    if (pos < curPtr)
        std::memmove(buffer + pos + gapLen, buffer + pos, curPtr - pos);
    else if (pos > curPtr)
        std::memmove(buffer + curPtr, buffer + curPtr + gapLen, pos - curPtr);
    curPtr = pos;
}

bool TEditorBuffer::makeRoom(uint length) {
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

bool TEditorBuffer::replaceBytes(uint from, uint to, const char* text, uint length,
                                 TEditorChange* change) {
    uint removed = to - from;
    if (length > removed && !makeRoom(length - removed)) return false;
    moveGap(from);

    // The lines the edit touches: from the line holding `from` (or the one
    // before, whose lone CR could join an LF put after it) to the end of the
    // line holding `to`, break included. Lines outside keep their breaks.
    uint a = lineStart(from), linesBefore = 0;
    if (a == from && a > 0 && bufChar(a - 1) == '\r') {
        a = lineStart(a - 1);
        linesBefore = 1;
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

    LineScanner after;
    scan(a, b - removed + length, after, [&](uint w) { widths.add(w); });
    if (toEnd) widths.add(after.column);
    for (uint w : oldWidths)
        widths.remove(w);
    lines = lines - before.breaks + after.breaks;
    if (change) *change = {a, linesBefore, b, toEnd, int(after.breaks) - int(before.breaks)};
    return true;
}

char* TEditorBuffer::textRoom(size_t n) {
    size_t want = size_t(spareRoom) + n;
    if (want > UINT_MAX) return nullptr;
    char* p = static_cast<char*>(std::realloc(buffer, want));
    if (!p) return nullptr;
    buffer = p;
    allocSize = uint(want);
    return buffer + spareRoom;
}

void TEditorBuffer::takeText(size_t n) {
    // The text lies behind the spare room that textRoom left in front of it.
    uint front = std::min(spareRoom, allocSize);
    bufLen = uint(std::min(n, size_t(allocSize - front)));
    gapLen = front;
    bufSize = gapLen + bufLen;
    curPtr = 0;
    countAllLines();
}

void TEditorBuffer::countAllLines() {
    widths.clear();
    LineScanner scanner;
    auto emit = [this](uint w) { widths.add(w); };
    scanner.feed(buffer, buffer + curPtr, emit);
    scanner.feed(buffer + curPtr + gapLen, buffer + bufSize, emit);
    widths.add(scanner.column);
    lines = scanner.breaks + 1;
}
