// The headless screen read back as text: cells one to one, wide characters
// once, and in ASCII the way a terminal without UTF-8 shows them.
#include <gtest/gtest.h>

#include "tv/testing/headless_driver.h"

namespace {

TScreenBuffer sample() {
    TScreenBuffer s;
    s.resize(12, 2);
    std::u32string row = U"╔═[■]░▄中 é";
    for (size_t i = 0; i < row.size(); ++i)
        s.at(int(i) + (i > 7 ? 1 : 0), 0).ch = row[i];
    s.at(8, 0).ch = 0; // the right half of 中
    s.at(0, 1).ch = 0x1b;
    return s;
}

TEST(HeadlessDriverText, UnicodeOrAsAnAsciiTerminalShowsIt) {
    struct Case {
        bool unicode;
        std::vector<std::string> lines;
    } cases[] = {
        {true, {"╔═[■]░▄中 é ", "\x1b           "}},
        {false, {"+-[*]  ?  ? ", "?           "}},
    };
    for (const Case& c : cases) {
        THeadlessDriver d(12, 2, c.unicode);
        EXPECT_EQ(d.unicode(), c.unicode);
        d.flush(sample(), TCursorState{});
        EXPECT_EQ(d.lines(), c.lines) << (c.unicode ? "unicode" : "ascii");
    }
}

} // namespace
