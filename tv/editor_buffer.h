// TEditorBuffer: the text of an editor, in a gap buffer, with what a view needs
// to know of its lines.
//
// The text is buffer[0, curPtr) followed by buffer[curPtr + gapLen, bufSize);
// the gap sits at curPtr and grows without limit. Bytes are kept exactly as they
// were given: CR LF, LF and CR each end a line, a CR LF pair being one break.
//
// The line count and the width of the longest line (a tab reaching the next
// multiple of 8 columns, every other byte one column) are kept up to date by
// replaceBytes from the lines an edit touches, so an edit costs the size of
// those lines, not of the text. Loading a whole text counts its lines once.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tv/types.h"

// What replaceBytes changed, for a view that keeps line numbers and positions
// of its own: the lines from `first` to `end` (the line holding the edit's
// start, possibly the one before it, to the end of the line holding its end,
// break included) were replaced by the same lines edited.
struct TEditorChange {
    uint first = 0;       // start of the first line touched, before and after the edit
    uint linesBefore = 0; // lines between `first` and the edit's start: 0 or 1
    uint end = 0;         // end of the lines touched, before the edit
    bool toEnd = false;   // the lines touched ran to the end of the text
    int breaksAdded = 0;  // line breaks after the edit less those before it
};

class TEditorBuffer {
public:
    static constexpr uint tabSize = 8;

    // A buffer of aBufSize bytes (at least 16), all of it gap.
    explicit TEditorBuffer(uint aBufSize);
    ~TEditorBuffer();
    TEditorBuffer(const TEditorBuffer&) = delete;
    TEditorBuffer& operator=(const TEditorBuffer&) = delete;

    // The whole text, the bytes on both sides of the gap.
    std::string text() const {
        std::string whole(buffer, curPtr);
        whole.append(buffer + curPtr + gapLen, bufLen - curPtr);
        return whole;
    }
    // The byte at a text position (0 <= pos < bufLen).
    char bufChar(uint pos) const { return buffer[pos < curPtr ? pos : pos + gapLen]; }
    // Lines in the text (one more than its line breaks) and the width of the
    // longest one in columns.
    uint lineCount() const { return lines; }
    uint longestLine() const { return widths.longest(); }

    bool isBreak(uint pos) const {
        char c = bufChar(pos);
        return c == '\n' || c == '\r';
    }
    // True when pos lies between the CR and the LF of a pair.
    bool splitsBreak(uint pos) const {
        return pos > 0 && pos < bufLen && bufChar(pos - 1) == '\r' && bufChar(pos) == '\n';
    }
    uint breakLength(uint pos) const; // bytes of the line break at pos, 0 for none
    uint findBreak(uint pos) const;   // the next line break at or after pos, or bufLen
    uint lineStart(uint pos) const;
    uint nextLineStart(uint pos) const; // bufLen when the line has no break
    uint prevLineStart(uint start) const;
    // Line breaks in [from, to), neither end splitting a CR LF pair.
    uint countBreaks(uint from, uint to) const;
    // Column of pos within the line starting at start, and the position nearest a column.
    uint columnOf(uint start, uint pos) const;
    uint positionAt(uint start, uint column) const;
    // A word is a run of letters, digits, '_' and bytes from 0x80; a line break
    // counts as one stop of its own.
    uint wordLeft(uint pos) const;
    uint wordRight(uint pos) const;

    // Moves the gap to pos.
    void moveGap(uint pos);
    // Makes the gap at least `length` bytes; false (and nothing changed) when no
    // memory could be had.
    bool makeRoom(uint length);
    // Replaces [from, to) with length bytes of text and leaves the gap behind
    // them; false (and nothing changed) when no memory could be had.
    bool replaceBytes(uint from, uint to, const char* text, uint length,
                      TEditorChange* change = nullptr);

    // Loading a whole text with the gap at its start: textRoom(n) gives space
    // for n bytes (bytes placed by an earlier call are kept), null when there is
    // no memory; takeText(n) makes the first n of them the text and counts its
    // lines. textRoom(0) then takeText(0) empties the buffer.
    char* textRoom(size_t n);
    void takeText(size_t n);

    char* buffer = nullptr;
    uint bufSize = 0; // bufLen + gapLen
    uint bufLen = 0;  // length of the text
    uint gapLen = 0;
    uint curPtr = 0; // where the gap starts

private:
    // Counts of line widths, for the longest line: dense for short widths, a map
    // for the rare long ones.
    struct WidthCounts {
        static constexpr uint denseLimit = 1024;
        std::vector<uint> dense = std::vector<uint>(denseLimit, 0);
        std::map<uint, uint> sparse;
        uint denseMax = 0;
        void clear();
        // Once for every line of a loaded text: kept inline in the scan.
        [[gnu::always_inline]] void add(uint width) {
            if (width < denseLimit) {
                ++dense[width];
                if (width > denseMax) denseMax = width;
            } else {
                ++sparse[width];
            }
        }
        void remove(uint width);
        uint longest() const { return sparse.empty() ? denseMax : sparse.rbegin()->first; }
    };

    bool isWordChar(uint pos) const;
    void countAllLines();

    uint allocSize = 0;
    uint lines = 1;
    WidthCounts widths;
};
