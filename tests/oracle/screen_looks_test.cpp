// The terminal matrix's reading of screens: what the driver shows on each kind
// of terminal, tmux's capture read into cells, and the colour text both become.
#include "tests/oracle/screen_looks.h"

#include <gtest/gtest.h>

#include <string>

namespace oracle {
namespace {

const ColourCaps sixteen{256, true, false, true, true, true};
const ColourCaps eight{8, true, false, true, true, true};
const ColourCaps mono{0, false, false, true, true, true};
const ColourCaps monoWithoutSgr0{0, false, false, true, true, false};

std::string describe(const Look& l) {
    return "fg " + std::to_string(l.fg) + " bg " + std::to_string(l.bg) + (l.bold ? " bold" : "") +
           (l.reverse ? " reverse" : "") + (l.others ? " others " + std::to_string(l.others) : "");
}

TEST(ScreenLooks, AttributesAsEachKindOfTerminalShowsThem) {
    struct Case {
        const char* what;
        TColorAttr attr;
        const ColourCaps& caps;
        Look look;
    } cases[] = {
        {"16: bright white on blue", 0x1F, sixteen, {15, 4, false, false}},
        {"16: brown on cyan, PC order to ANSI", 0x36, sixteen, {3, 6, false, false}},
        {"16: red on green", 0x24, sixteen, {1, 2, false, false}},
        {"16: the blink bit is no bright background", 0xF0, sixteen, {0, 7, false, false}},
        {"8: bright white on blue is bold white", 0x1F, eight, {7, 4, true, false}},
        {"8: dark grey is bold black", 0x78, eight, {0, 7, true, false}},
        {"8: black on grey", 0x70, eight, {0, 7, false, false}},
        {"mono: black on grey is reverse", 0x70, mono, {-1, -1, false, true}},
        {"mono: cyan and brown backgrounds are reverse", 0x30, mono, {-1, -1, false, true}},
        {"mono: brown background", 0x60, mono, {-1, -1, false, true}},
        {"mono: bright white on blue is bold", 0x1F, mono, {-1, -1, true, false}},
        {"mono: dark grey text on grey is reverse, not bold", 0x78, mono, {-1, -1, false, true}},
        {"mono: green background is plain", 0x2E, mono, {-1, -1, true, false}},
        {"no sgr0: neither bold nor reverse", 0x7F, monoWithoutSgr0, {-1, -1, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(lookOf(c.attr, c.caps)), describe(c.look)) << c.what;
}

TEST(ScreenLooks, CaptureIsReadIntoCellsWithTheAttributesGoingOn) {
    // As tmux writes it: no reset at line ends, combined and extended codes.
    std::string capture = "\x1b[34m\x1b[47m\u2591\u2591\n"
                          "\x1b[1m\x1b[37m\u2551\x1b[0;7m\x1b[39m\x1b[49mx\n"
                          "\x1b[38;5;9ma\x1b[91mb\x1b[1;4mc\x1b[22md\x1b]8;;link\x1b\\e\n"
                          "\x1b[0m\u4e2dz";
    Grid g = parseCapture(capture, 4, 5);
    ASSERT_EQ(g.size(), 5u);
    ASSERT_EQ(g[0].size(), 4u);
    EXPECT_EQ(g[0][0].glyph, U'\u2591');
    EXPECT_EQ(describe(g[0][1].look), describe({4, 7, false, false}));
    EXPECT_EQ(describe(g[0][2].look), describe({})) << "a missing cell is a default blank";
    EXPECT_EQ(g[0][2].glyph, U' ');
    EXPECT_EQ(describe(g[1][0].look), describe({7, 7, true, false})) << "the background goes on";
    EXPECT_EQ(describe(g[1][1].look), describe({-1, -1, false, true}));
    EXPECT_EQ(describe(g[2][0].look), describe({9, -1, false, true})) << "38;5;9";
    EXPECT_EQ(describe(g[2][1].look), describe({9, -1, false, true})) << "91";
    Look underlined{9, -1, true, true, underline};
    EXPECT_EQ(describe(g[2][2].look), describe(underlined));
    underlined.bold = false;
    EXPECT_EQ(describe(g[2][3].look), describe(underlined)) << "22 ends bold";
    EXPECT_EQ(g[2][3].glyph, U'd');
    // The 4th column only holds "d": "e" after the link is beyond the width.
    EXPECT_EQ(g[3][0].glyph, U'\u4e2d');
    EXPECT_EQ(g[3][1].glyph, U'\0') << "a wide character fills two cells";
    EXPECT_EQ(g[3][2].glyph, U'z');
    EXPECT_EQ(g[4][0].glyph, U' ') << "a missing row is blank";
}

TEST(ScreenLooks, ColoursAreRunsOfWhatShows) {
    Grid g(2, std::vector<Cell>(6));
    // "ab" bold white on blue, then blanks whose foreground differs (it does
    // not show), then a blank on red.
    for (int x = 0; x < 6; ++x)
        g[0][size_t(x)].look = {x < 2 ? 7 : x, 4, x < 2, false};
    g[0][0].glyph = U'a';
    g[0][1].glyph = U'b';
    g[0][5].look.bg = 1;
    // Reverse blanks show their foreground: two different ones.
    g[1][0].look = {2, 1, false, true};
    g[1][1].look = {2, 5, false, true};
    g[1][2].look = {3, 5, false, true};
    EXPECT_EQ(describeColours(g), "row 0: 0-1 bold white on blue, 2-4 on blue, 5 on red\n"
                                  "row 1: 0-1 reverse green, 2 reverse yellow, 3-5 on default\n");
}

TEST(ScreenLooks, SameScreenFromBothSidesReadsTheSame) {
    // One row as the headless screen has it (PC attributes) and as tmux
    // captures a 16-colour terminal showing it.
    Grid expected = parseCapture("Hi \u2551", 4, 1);
    const TColorAttr attrs[4] = {0x1E, 0x1F, 0x17, 0x70};
    for (int x = 0; x < 4; ++x)
        expected[0][size_t(x)].look = lookOf(attrs[x], sixteen);
    Grid shown = parseCapture("\x1b[93m\x1b[44mH\x1b[97mi\x1b[37m \x1b[30m\x1b[47m\u2551", 4, 1);
    EXPECT_EQ(describeColours(shown), describeColours(expected));
    // The same capture with the wrong background under the frame is told apart.
    Grid wrong = parseCapture("\x1b[93m\x1b[44mH\x1b[97mi\x1b[37m \x1b[30m\u2551", 4, 1);
    EXPECT_NE(describeColours(wrong), describeColours(expected));
}

// tmux leaves erased cells out of its capture; on a terminal with bce an erase
// paints them in the current background, without bce in the default one.
TEST(ScreenLooks, ErasedCellsAreTakenAsTheBlanksAnEraseGives) {
    Grid expected = parseCapture("ab   \x1b[7m \x1b[0m  ", 8, 1);
    for (int x = 0; x < 6; ++x)
        expected[0][size_t(x)].look.bg = 7;
    expected[0][5].look.reverse = true;
    // tmux shows "ab" and nothing after it: everything else was erased.
    Grid shown = parseCapture("\x1b[47mab", 8, 1);
    EXPECT_FALSE(shown[0][2].reported);
    Grid withBce = shown;
    fillErased(withBce, expected, true);
    EXPECT_EQ(describeColours(withBce),
              "row 0: 0-1 default on white, 2-4 on white, 5-7 on default\n")
        << "a reverse blank is never erased";
    Grid withoutBce = shown;
    fillErased(withoutBce, expected, false);
    EXPECT_EQ(describeColours(withoutBce), "row 0: 0-1 default on white, 2-7 on default\n");
    EXPECT_NE(describeColours(withoutBce), describeColours(expected));
}

TEST(ScreenLooks, LooksSurviveTheirTextForm) {
    Grid g = parseCapture("\x1b[1;7;4;93;44mab\x1b[0;38;5;200m \x1b[48;5;17mc\n\x1b[0mx", 5, 2);
    Grid back = readLooks(writeLooks(g));
    ASSERT_EQ(back.size(), 2u);
    ASSERT_EQ(back[0].size(), 5u);
    EXPECT_EQ(describeColours(back), describeColours(g));
    EXPECT_EQ(describe(back[0][0].look), describe(g[0][0].look));
    EXPECT_EQ(describe(back[0][3].look), describe(g[0][3].look));
}

} // namespace
} // namespace oracle
