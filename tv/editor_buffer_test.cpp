// The editor's text buffer: random edits checked against a plain string (text,
// gap, line count, longest line), the line and word queries at every position
// with the gap anywhere, loading a whole text, and growth to megabytes.
#include "tv/editor_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tv/testing/text_model.h"

namespace {

using tv::test::columnIn;
using tv::test::Line;
using tv::test::longestOf;
using tv::test::splitLines;
using tv::test::visible;

// A buffer holding `text` with the gap at `gapAt`.
void fill(TEditorBuffer& b, const std::string& text, uint gapAt) {
    // replaceBytes leaves the gap behind the new text, at text.size(), so the moveGap that follows
    // is what puts it at gapAt. On an empty buffer the range is [0, 0) and the call is a plain
    // insert.
    b.replaceBytes(0, b.bufLen, text.data(), uint(text.size()));
    b.moveGap(gapAt);
}

// Everything the buffer keeps must agree with the plain string; empty when it does.
std::string disagreement(const TEditorBuffer& b, const std::string& t) {
    // The checks run from the structure outward: the size invariant first, then the bytes, then
    // the two derived figures. The first failure comes back as a message, so ASSERT_EQ against ""
    // prints it.
    if (b.bufSize != b.bufLen + b.gapLen) return "bufSize is not bufLen + gapLen";
    if (b.text() != t) return "text \"" + visible(b.text()) + "\"";
    size_t lines = splitLines(t).size();
    if (b.lineCount() != lines)
        return "lineCount " + std::to_string(b.lineCount()) + ", expected " + std::to_string(lines);
    if (b.longestLine() != longestOf(t))
        return "longestLine " + std::to_string(b.longestLine()) + ", expected " +
               std::to_string(longestOf(t));
    return "";
}

} // namespace

// Four seeds of 1200 random replacements each, starting from an 8-byte buffer so the gap has to
// grow early and often.
TEST(EditorBuffer, RandomEditsAgreeWithAPlainString) {
    // The pieces give every break form, with "\n\r" being two breaks and not a pair. Tabs exercise
    // the width rule, and there are one-column control bytes and a NUL, built with std::string(1,
    // '\0') because a literal would end before it.
    const std::vector<std::string> pieces = {"abc",
                                             "\r\n",
                                             "\n",
                                             "\r",
                                             "\t",
                                             "x\ty",
                                             "\n\r",
                                             "\r\r\n\n",
                                             "\x01\x0B",
                                             "  ",
                                             std::string(1, '\0')};
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        TEditorBuffer b(8);
        std::string t;
        std::mt19937 rng(seed);
        auto pick = [&](size_t n) { return size_t(rng() % n); };
        for (int step = 0; step < 1200; ++step) {
            // from is any position up to the end, and to lies at most 11 bytes after it, clamped
            // to the text. Either end may fall between a CR and its LF, so edits both split pairs
            // and bring a CR next to a following LF.
            size_t from = pick(t.size() + 1), to = std::min(t.size(), from + pick(12));
            std::string text;
            for (size_t n = pick(4); n > 0; --n)
                text += pieces[pick(pieces.size())];
            // Now and then a line past the dense width counts, or lines that
            // cross the blocks of the scan with breaks at odd places.
            if (pick(40) == 0) text += std::string(900 + pick(400), 'w') + "\r";
            if (pick(40) == 0) text += std::string(pick(70), 'b') + "\r\n" + std::string(14, 'c');
            uint linesBefore = b.lineCount();
            TEditorChange change;
            ASSERT_TRUE(
                b.replaceBytes(uint(from), uint(to), text.data(), uint(text.size()), &change));
            t.replace(from, to - from, text);
            std::string what = "seed " + std::to_string(seed) + ", step " + std::to_string(step) +
                               ": [" + std::to_string(from) + ", " + std::to_string(to) +
                               ") replaced by \"" + visible(text.substr(0, 40)) + "\"";
            ASSERT_EQ(disagreement(b, t), "") << what;
            ASSERT_EQ(b.curPtr, from + text.size()) << what << ": the gap is behind the new text";
            // Lines are breaks plus one, so breaksAdded must equal the change in lineCount:
            // replacing [1, 3) of "a\r\nb" by "" gives -1.
            ASSERT_EQ(int(b.lineCount()) - int(linesBefore), change.breaksAdded) << what;
            // The first line touched starts at or before the edit's start, never after it.
            ASSERT_LE(change.first, from) << what;
            // One step in five moves the gap elsewhere, so the next replaceBytes starts with the
            // gap away from its range.
            if (pick(5) == 0) b.moveGap(uint(pick(t.size() + 1)));
        }
    }
}

// Each text is loaded with the gap at every position from 0 to its end, and each query is checked
// against answers worked out from the string itself.
TEST(EditorBuffer, LineAndWordQueriesWithTheGapAnywhere) {
    // The texts cover an empty one, every break form in a row, tabs, and a NUL with the bytes 0x82
    // and 0xE9. That last one has an explicit length of 14 so the NUL does not end the string.
    const std::string texts[] = {
        "",
        "one line",
        "a\r\nb\nc\rd",
        "\r\n\r\n",
        "\n\r\r\n\r",
        "ta\tb\tcc\r\n\t\tx",
        "word_1 two, three\r\n  (x) y\n",
        std::string("nul\0byte\x82\xE9 end", 14),
    };
    for (const std::string& t : texts) {
        auto ls = splitLines(t);
        // isBr, brLen and word restate the buffer's rules on the string. A CR followed by LF is
        // one break of two bytes, a lone CR or LF is one byte, and bytes from 0x80 count as word
        // bytes.
        auto isBr = [&](size_t p) { return p < t.size() && (t[p] == '\r' || t[p] == '\n'); };
        auto brLen = [&](size_t p) -> uint {
            if (!isBr(p)) return 0;
            return t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n' ? 2 : 1;
        };
        auto word = [&](size_t p) {
            unsigned char c = t[p];
            return std::isalnum(c) || c == '_' || c >= 0x80;
        };
        for (uint gap = 0; gap <= t.size(); ++gap) {
            TEditorBuffer b(4);
            fill(b, t, gap);
            ASSERT_EQ(disagreement(b, t), "") << visible(t);
            for (size_t i = 0; i < ls.size(); ++i) {
                const Line& l = ls[i];
                std::string where = "\"" + visible(t) + "\", gap at " + std::to_string(gap) +
                                    ", line " + std::to_string(i);
                // From a line's start the next break is that line's end; for the last line, which
                // has no break, it is the text's end.
                EXPECT_EQ(b.findBreak(uint(l.start)), l.end) << where;
                // At the end of the last line brLen gives 0, since the position is past the text.
                EXPECT_EQ(b.breakLength(uint(l.end)), brLen(l.end)) << where;
                size_t next = i + 1 < ls.size() ? ls[i + 1].start : t.size();
                EXPECT_EQ(b.nextLineStart(uint(l.start)), next) << where;
                if (i > 0) {
                    EXPECT_EQ(b.prevLineStart(uint(l.start)), ls[i - 1].start) << where;
                }
                EXPECT_EQ(b.countBreaks(0, uint(l.start)), i) << where;
                // Every position of the line, its break position included, maps to the line's
                // start and round-trips through columnOf and positionAt. Only columns a position
                // actually reaches are tested, so a tab's inner columns are never asked for.
                for (size_t p = l.start; p <= l.end; ++p) {
                    EXPECT_EQ(b.lineStart(uint(p)), l.start) << where << ", at " << p;
                    size_t col = columnIn(t, l.start, p);
                    EXPECT_EQ(b.columnOf(uint(l.start), uint(p)), col) << where << ", at " << p;
                    EXPECT_EQ(b.positionAt(uint(l.start), uint(col)), p)
                        << where << ", column " << col;
                }
            }
            for (size_t p = 0; p <= t.size(); ++p) {
                // A position between CR and LF only has splitsBreak checked; word moves are not
                // asked from there.
                if (p > 0 && p < t.size() && t[p - 1] == '\r' && t[p] == '\n') {
                    EXPECT_TRUE(b.splitsBreak(uint(p)));
                    continue;
                }
                EXPECT_FALSE(b.splitsBreak(uint(p)));
                // Words: a break is a stop of its own; otherwise to the start of
                // this word or the one before, or past this word and the gap after it.
                size_t left = p;
                // A break just before p is one stop, and left steps back over all of it, both
                // bytes for a pair: in "a\r\nb" at 3 left goes to 2, then to 1.
                if (p > 0 && isBr(p - 1)) {
                    left = p - 1;
                    if (left > 0 && t[left] == '\n' && t[left - 1] == '\r') --left;
                } else {
                    // Otherwise left skips back over separators that are not breaks, then over the
                    // word before them; a break stops both loops.
                    while (left > 0 && !word(left - 1) && !isBr(left - 1))
                        --left;
                    while (left > 0 && word(left - 1))
                        --left;
                }
                size_t right = p;
                // Rightwards a break is passed whole; otherwise right passes the word at p, then
                // the separators after it, up to a word or a break.
                if (isBr(p)) {
                    right = p + brLen(p);
                } else {
                    while (right < t.size() && word(right))
                        ++right;
                    while (right < t.size() && !word(right) && !isBr(right))
                        ++right;
                }
                EXPECT_EQ(b.wordLeft(uint(p)), left) << visible(t) << " at " << p;
                EXPECT_EQ(b.wordRight(uint(p)), right) << visible(t) << " at " << p;
            }
        }
    }
}

// Each case is loaded through textRoom and takeText into a buffer made with size 0, and the
// counted figures are compared with the expected ones.
TEST(EditorBuffer, LoadedTextIsCountedOnce) {
    // The block cases put a CR LF across the 16- and 64-byte marks, or a LF or tab at one. 5000 is
    // above the dense limit of 1024, so that width is counted in the map.
    struct Case {
        const char* what;
        std::string text;
        // Expected line count and longest width. In "\tx\r\nab\t\tc" the second line reaches 2,
        // its tabs take it to 8 and 16, and c to 17; after 63 x's a tab goes to 64, so y ends at
        // 65.
        uint lines, longest;
    } cases[] = {
        {"empty", "", 1, 0},
        {"CR LF", "ab\r\ncde\r\n", 3, 3},
        {"LF and lone CR", "a\nbb\rccc", 3, 3},
        {"CR LF split by a 16-byte block", std::string(15, 'x') + "\r\n" + "yy", 2, 15},
        {"CR LF split by a 64-byte block", std::string(63, 'x') + "\r\n" + "yy", 2, 63},
        {"LF starting a block", std::string(64, 'x') + "\n" + "y", 2, 64},
        {"tab ending a block", std::string(63, 'x') + "\t" + "y", 1, 65},
        {"tabs", "\tx\r\nab\t\tc", 2, 17},
        {"control bytes one column each", std::string("\x01\x0B\x0C\x1B", 4), 1, 4},
        {"a line past the dense counts", std::string(5000, 'L') + "\r\nshort", 2, 5000},
    };
    for (const auto& c : cases) {
        TEditorBuffer b(0);
        char* room = b.textRoom(c.text.size());
        ASSERT_NE(room, nullptr);
        std::memcpy(room, c.text.data(), c.text.size());
        b.takeText(c.text.size());
        EXPECT_EQ(b.text(), c.text) << c.what;
        EXPECT_EQ(b.curPtr, 0u) << c.what << ": the gap in front of the text";
        EXPECT_GT(b.gapLen, 0u) << c.what << ": room to type in without a copy";
        EXPECT_EQ(b.lineCount(), c.lines) << c.what;
        EXPECT_EQ(b.longestLine(), c.longest) << c.what;
    }
    // Room asked for again keeps what the first call's room holds.
    TEditorBuffer b(0);
    // textRoom(3) gets room for "abc". The larger textRoom(100000) that follows keeps those three
    // bytes, so "\ndef" is written after them at offset 3.
    std::memcpy(b.textRoom(3), "abc", 3);
    std::memcpy(b.textRoom(100000) + 3, "\ndef", 4);
    b.takeText(7);
    EXPECT_EQ(b.text(), "abc\ndef");
    EXPECT_EQ(b.lineCount(), 2u);
    // Emptied, the text still counts as one line.
    b.textRoom(0);
    b.takeText(0);
    EXPECT_EQ(b.bufLen, 0u);
    EXPECT_EQ(b.lineCount(), 1u);
}

// Four appends of one MiB to a buffer begun at 8 bytes; then the gap is moved from the end to the
// front across all 4 MiB.
TEST(EditorBuffer, GrowsToMegabytesAndKeepsTheGapWhereItWasPut) {
    TEditorBuffer b(8);
    std::string block(1 << 20, 'x');
    for (size_t i = 100; i < block.size(); i += 100)
        block[i] = '\n';
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(b.replaceBytes(b.bufLen, b.bufLen, block.data(), uint(block.size())));
    EXPECT_EQ(b.bufLen, 4u << 20);
    // 4 × 10485 breaks plus one: 41941 lines.
    EXPECT_EQ(b.lineCount(), 4 * size_t(std::count(block.begin(), block.end(), '\n')) + 1);
    // A block's last LF is at 1048500, leaving 75 x's, and the next block opens with 100. The
    // longest line, 175 wide, therefore spans two appends.
    EXPECT_EQ(b.longestLine(), longestOf(b.text())) << "a line across two blocks";
    b.moveGap(0);
    EXPECT_EQ(b.curPtr, 0u);
    EXPECT_EQ(b.bufSize, b.gapLen + b.bufLen);
    // With curPtr at 0 the text begins right after the gap, at buffer + gapLen.
    EXPECT_EQ(std::string(b.buffer + b.gapLen, 200), block.substr(0, 200));
    EXPECT_EQ(b.text(), block + block + block + block);
}
