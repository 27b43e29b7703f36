/*
 * Tests drive TKeyDecoder purely through feed(bytes, nowMs) and next(event, nowMs), passing the
 * time explicitly so the ESC delay, held-button repeats and double clicks can be checked at exact
 * instants without a real clock. The printable and describe helpers turn bytes and events into
 * strings, so each expectation is compared as text and each failure shows readable bytes and
 * events. decodeAll runs a fresh decoder over one chunk and collects every event it yields.
 * Table-driven cases cover keys, mouse reports and swallowed input, and a seeded fuzz run checks
 * invariants on every event before confirming the decoder is back in step.
 */
#include "tv/platform/key_decoder.h"

#include <random>

#include <gtest/gtest.h>

namespace {

// Escapes ESC as \e and any other byte below 0x20 or from 0x7f up as \xNN, so a trace names
// exactly what was fed; for example, "\x1b[A" prints as \e[A and the lead byte of é prints as
// \xc3.
std::string printable(const std::string& bytes) {
    std::string s;
    // Reading each byte as unsigned char keeps 0x80 to 0xff positive, so the >= 0x7f test catches
    // them and %02x prints two digits instead of a sign-extended value.
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            s += "\\e";
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            s += buf;
        } else {
            s += char(c);
        }
    }
    return s;
}

// Extends describeEvent's text with the modifiers and, for mouse events, the button mask and wheel
// direction, so one string such as "evMouseDown (0,0) +Shift buttons=1" checks kind, place,
// modifiers and buttons together.
std::string describe(const TEvent& e) {
    std::string s = describeEvent(e);
    // Key events keep their modifiers in keyDown and mouse events keep theirs in mouse, so the
    // member read depends on the kind.
    ushort state = e.what == evKeyDown ? e.keyDown.controlKeyState : e.mouse.controlKeyState;
    if (state & kbShift) s += " +Shift";
    if (state & kbCtrlShift) s += " +Ctrl";
    if (state & kbAltShift) s += " +Alt";
    if (e.what & evMouse) {
        s += " buttons=" + std::to_string(e.mouse.buttons);
        if (e.what == evMouseWheel) s += e.mouse.wheel == mwUp ? " up" : " down";
    }
    return s;
}

// Feeds the bytes at once, then lets enough time pass to settle a lone ESC.
std::vector<std::string> decodeAll(const std::string& bytes) {
    // Each call uses a new decoder, so no pending bytes, held buttons or click history carry over
    // between cases.
    TKeyDecoder d;
    d.feed(bytes, 1000);
    std::vector<std::string> out;
    TEvent e;
    // The loop drains every event that is due by the time a trailing lone ESC has settled.
    while (d.next(e, 1000 + d.escapeDelayMs())) // before any held button repeats
        out.push_back(describe(e));
    return out;
}

// One single-key expectation: the bytes fed, plus the key code, modifier state and UTF-8 text
// expected. Text is empty for keys that type nothing.
struct KeyCase {
    std::string bytes;
    ushort keyCode;
    ushort state;
    std::string text;
};

// Each case must decode to exactly one key event. Querying at 5000, 4000 ms after the feed, is
// later than the default escape delay, which BytesAfterAnObservedPauseStartAfresh shows has
// settled by 100 ms, so a lone or trailing ESC has been resolved.
TEST(KeyDecoder, SingleKeys) {
    const KeyCase cases[] = {
        {"a", 0x1E61, 0, "a"},
        {"Z", 0x2C5A, 0, "Z"},
        {" ", kbSpace, 0, " "},
        {"7", '7', 0, "7"},
        {"\xc3\xa9", 0, 0, "\xc3\xa9"},
        {"\xe2\x82\xac", 0, 0, "\xe2\x82\xac"},
        {"\xf0\x9f\x98\x80", 0, 0, "\xf0\x9f\x98\x80"},
        {"\r", kbEnter, 0, ""},
        {"\n", kbEnter, 0, ""},
        {"\t", kbTab, 0, ""},
        {"\x1b[Z", kbShiftTab, kbShift, ""},
        {"\x7f", kbBack, 0, ""},
        {"\x08", kbBack, 0, ""},
        {"\x1b", kbEsc, 0, ""},
        {"\x01", kbCtrlA, kbCtrlShift, ""},
        {"\x03", kbCtrlC, kbCtrlShift, ""},
        {"\x19", kbCtrlY, kbCtrlShift, ""},
        {"\x1a", kbCtrlZ, kbCtrlShift, ""},
        {"\x1bn", kbAltN, kbAltShift, ""},
        {"\x1bN", kbAltN, kbAltShift, ""},
        {"\x1b"
         "5",
         kbAlt5, kbAltShift, ""},
        {"\x1b"
         "0",
         kbAlt0, kbAltShift, ""},
        {"\x1b\r", kbEnter, kbAltShift, ""},
        {"\x1b[A", kbUp, 0, ""},
        {"\x1b[B", kbDown, 0, ""},
        {"\x1b[C", kbRight, 0, ""},
        {"\x1b[D", kbLeft, 0, ""},
        {"\x1bOA", kbUp, 0, ""},
        {"\x1bOD", kbLeft, 0, ""},
        {"\x1b[H", kbHome, 0, ""},
        {"\x1b[F", kbEnd, 0, ""},
        {"\x1bOH", kbHome, 0, ""},
        {"\x1bOF", kbEnd, 0, ""},
        {"\x1b[1~", kbHome, 0, ""},
        {"\x1b[4~", kbEnd, 0, ""},
        {"\x1b[7~", kbHome, 0, ""},
        {"\x1b[8~", kbEnd, 0, ""},
        {"\x1b[2~", kbIns, 0, ""},
        {"\x1b[3~", kbDel, 0, ""},
        {"\x1b[5~", kbPgUp, 0, ""},
        {"\x1b[6~", kbPgDn, 0, ""},
        {"\x1b[1;2D", kbLeft, kbShift, ""},
        {"\x1b[1;2H", kbHome, kbShift, ""},
        {"\x1b[1;2F", kbEnd, kbShift, ""},
        {"\x1b[1;5D", kbCtrlLeft, kbCtrlShift, ""},
        {"\x1b[1;5C", kbCtrlRight, kbCtrlShift, ""},
        {"\x1b[1;5H", kbCtrlHome, kbCtrlShift, ""},
        {"\x1b[1;5F", kbCtrlEnd, kbCtrlShift, ""},
        {"\x1b[5;5~", kbCtrlPgUp, kbCtrlShift, ""},
        {"\x1b[6;5~", kbCtrlPgDn, kbCtrlShift, ""},
        {"\x1b[3;5~", kbCtrlDel, kbCtrlShift, ""},
        {"\x1b[1;6D", kbCtrlLeft, kbCtrlShift | kbShift, ""},
        {"\x1b[1;3A", kbUp, kbAltShift, ""},
        {"\x1bO5C", kbCtrlRight, kbCtrlShift, ""},
        {"\x1b\x1b[A", kbUp, kbAltShift, ""},
        {"\x1b[2$", kbIns, kbShift, ""},
        {"\x1b[5^", kbCtrlPgUp, kbCtrlShift, ""},
        {"\x1bOP", kbF1, 0, ""},
        {"\x1bOQ", kbF2, 0, ""},
        {"\x1bOR", kbF3, 0, ""},
        {"\x1bOS", kbF4, 0, ""},
        {"\x1b[11~", kbF1, 0, ""},
        {"\x1b[12~", kbF2, 0, ""},
        {"\x1b[13~", kbF3, 0, ""},
        {"\x1b[14~", kbF4, 0, ""},
        {"\x1b[15~", kbF5, 0, ""},
        {"\x1b[17~", kbF6, 0, ""},
        {"\x1b[18~", kbF7, 0, ""},
        {"\x1b[19~", kbF8, 0, ""},
        {"\x1b[20~", kbF9, 0, ""},
        {"\x1b[21~", kbF10, 0, ""},
        {"\x1b[23~", kbF11, 0, ""},
        {"\x1b[24~", kbF12, 0, ""},
        {"\x1b[[A", kbF1, 0, ""},
        {"\x1b[[C", kbF3, 0, ""},
        {"\x1b[[E", kbF5, 0, ""},
        {"\x1b[1;2P", kbF1, kbShift, ""},
        {"\x1b[15;5~", kbF5, kbCtrlShift, ""},
        {"\x1bOM", kbEnter, 0, ""},
        {"\x1bOp", '0', 0, "0"},
        {"\x1bOk", '+', 0, "+"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE("bytes \"" + printable(c.bytes) + "\"");
        TKeyDecoder d;
        d.feed(c.bytes, 1000);
        TEvent e;
        ASSERT_TRUE(d.next(e, 5000));
        ASSERT_EQ(e.what, evKeyDown) << describe(e);
        // Comparing key names rather than raw codes makes a mismatch print readable names on both
        // sides.
        EXPECT_EQ(keyName(e.keyDown.keyCode), keyName(c.keyCode)) << describe(e);
        EXPECT_EQ(e.keyDown.controlKeyState, c.state) << describe(e);
        // The text is taken by its length, since keyDown.text is a fixed buffer read only up to
        // textLength.
        EXPECT_EQ(std::string(e.keyDown.text, e.keyDown.textLength), c.text);
        // A second event would mean the sequence was split, for example into Esc plus printable
        // keys.
        EXPECT_FALSE(d.next(e, 5000)) << "left over: " << describe(e);
    }
}

// Several sequences in one chunk must come out in order. Input the decoder does not map must yield
// nothing while the byte after it still decodes: unknown key numbers, terminal reports, focus and
// paste markers, overlong parameter lists, invalid or C1 UTF-8, and stray control bytes. Two ESCs
// give two Esc keys, and a third byte after them pairs only with the second ESC, giving Alt+X.
TEST(KeyDecoder, SequencesInOneReadAndWhatIsSwallowed) {
    struct Case {
        std::string bytes;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"\x1b[A\x1b[B", {"evKeyDown kbUp", "evKeyDown kbDown"}},
        {"ab", {"evKeyDown 'a' \"a\"", "evKeyDown 'b' \"b\""}},
        {"\x1b[Ax", {"evKeyDown kbUp", "evKeyDown 'x' \"x\""}},
        {"\x1b[99~x", {"evKeyDown 'x' \"x\""}},     // unknown key number
        {"\x1b[?1;2cx", {"evKeyDown 'x' \"x\""}},   // a device attributes report
        {"\x1b[Ix\x1b[O", {"evKeyDown 'x' \"x\""}}, // focus in and out
        {"\x1b[200~y", {"evKeyDown 'y' \"y\""}},    // paste bracket
        {"\x1b[1;2;3;4;5;6;7;8;9;10Ay", {"evKeyDown 'y' \"y\""}},
        {"\x1b[1\x03", {"evKeyDown kbCtrlC +Ctrl"}}, // broken off by a control byte
        {"\x1b[ Aq", {"evKeyDown 'q' \"q\""}},       // intermediate byte: not a key
        {"\xff"
         "a",
         {"evKeyDown 'a' \"a\""}},
        {"\xc3(", {"evKeyDown '(' \"(\""}},
        {"\xc0\xaf"
         "b",
         {"evKeyDown 'b' \"b\""}}, // over-long slash
        {"\xed\xa0\x80"
         "c",
         {"evKeyDown 'c' \"c\""}}, // surrogate
        {"\xc2\x85"
         "d",
         {"evKeyDown 'd' \"d\""}}, // C1 control
        {std::string("\x00\x1c"
                     "e",
                     3),
         {"evKeyDown 'e' \"e\""}},
        {"\x1b\x1b", {"evKeyDown kbEsc", "evKeyDown kbEsc"}},
        {"\x1b\x1bx", {"evKeyDown kbEsc", "evKeyDown kbAltX +Alt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bytes \"" + printable(c.bytes) + "\"");
        EXPECT_EQ(decodeAll(c.bytes), c.events);
    }
}

// A lone ESC is held back for the delay, in case it starts a sequence. With delay 30: waitMs(0) is
// 30 and waitMs(10) is 20, next at 29 yields nothing and settleDue(29) is false, and at 30
// settleDue is true and next delivers Esc. A delay of 0 delivers it at once, which is why the
// checks for a wait are skipped.
TEST(KeyDecoder, EscWaitsBrieflyForTheRestOfASequence) {
    for (int delay : {TKeyDecoder::defaultEscapeDelayMs, 0, 30, 1000}) {
        SCOPED_TRACE("delay " + std::to_string(delay));
        TKeyDecoder d(true, delay);
        EXPECT_EQ(d.escapeDelayMs(), delay);
        TEvent e;
        // -1 means there is nothing pending to wait for.
        EXPECT_EQ(d.waitMs(0), -1);
        d.feed("\x1b", 0);
        if (delay > 0) {
            EXPECT_FALSE(d.next(e, 0));
            EXPECT_EQ(d.waitMs(0), delay);
            // Clamped at zero, since the remaining wait is never negative even when the delay is
            // under 10.
            EXPECT_EQ(d.waitMs(10), std::max(delay - 10, 0));
            EXPECT_FALSE(d.next(e, delay - 1));
            EXPECT_FALSE(d.settleDue(delay - 1));
            EXPECT_TRUE(d.settleDue(delay));
        }
        ASSERT_TRUE(d.next(e, delay));
        EXPECT_EQ(describe(e), "evKeyDown kbEsc");
        // Once Esc is delivered nothing stays buffered: no more events and no wait.
        EXPECT_FALSE(d.next(e, delay + 1000));
        EXPECT_EQ(d.waitMs(delay + 1000), -1);
    }
}

// Bytes fed before next() has seen the delay run out extend the pending input. ESC followed by x
// 10 ms later is Alt+X, a CSI sequence split over three reads is Ctrl+Right, and é split between
// its two UTF-8 bytes is one key with both bytes as text.
TEST(KeyDecoder, BytesArrivingSoonContinueTheSequence) {
    TKeyDecoder d;
    TEvent e;
    d.feed("\x1b", 0);
    EXPECT_FALSE(d.next(e, 0));
    d.feed("x", 10);
    ASSERT_TRUE(d.next(e, 10));
    EXPECT_EQ(describe(e), "evKeyDown kbAltX +Alt");

    d.feed("\x1b[", 100);
    EXPECT_FALSE(d.next(e, 100));
    d.feed("1;5", 103);
    EXPECT_FALSE(d.next(e, 103));
    d.feed("C", 106);
    ASSERT_TRUE(d.next(e, 106));
    EXPECT_EQ(describe(e), "evKeyDown kbCtrlRight +Ctrl");

    d.feed("\xc3", 200);
    EXPECT_FALSE(d.next(e, 200));
    d.feed("\xa9", 203);
    ASSERT_TRUE(d.next(e, 203));
    EXPECT_EQ(std::string(e.keyDown.text, e.keyDown.textLength), "\xc3\xa9");
}

// ESC at 0 settles as Esc when next is asked at 100, so x fed afterwards is a plain x. The
// unfinished "\x1b[1;5" fed at 200 is dropped when next at 300 sees the delay has passed, so the
// later A is just the letter.
TEST(KeyDecoder, BytesAfterAnObservedPauseStartAfresh) {
    TKeyDecoder d;
    TEvent e;
    d.feed("\x1b", 0);
    ASSERT_TRUE(d.next(e, 100));
    EXPECT_EQ(describe(e), "evKeyDown kbEsc");
    d.feed("x", 100);
    ASSERT_TRUE(d.next(e, 100));
    EXPECT_EQ(describe(e), "evKeyDown 'x' \"x\"");

    d.feed("\x1b[1;5", 200);
    EXPECT_FALSE(d.next(e, 200));
    EXPECT_FALSE(d.next(e, 300)); // settled: an unfinished sequence means nothing
    d.feed("A", 300);
    ASSERT_TRUE(d.next(e, 300));
    EXPECT_EQ(describe(e), "evKeyDown 'A' \"A\"");
    EXPECT_FALSE(d.next(e, 300));
}

// A process that was busy reads the tail of a sequence long after its head:
// the time stamps are when it read them, not when they arrived. Only a pause
// that next() observed splits a sequence, so an arrow never becomes Esc.
TEST(KeyDecoder, TailReadLateStillContinuesTheSequence) {
    TKeyDecoder d;
    TEvent e;
    d.feed("\x1b", 0);
    EXPECT_FALSE(d.next(e, 0));
    // Fed 500 ms after the ESC, but the only next() call came at 0, before the delay ran out, so
    // "[A" still completes Up.
    d.feed("[A", 500);
    ASSERT_TRUE(d.next(e, 500));
    EXPECT_EQ(describe(e), "evKeyDown kbUp");
    EXPECT_FALSE(d.next(e, 500));

    d.feed("\x1b", 1000); // nobody asked in between: still one key
    d.feed("OB", 1400);
    ASSERT_TRUE(d.next(e, 1400));
    EXPECT_EQ(describe(e), "evKeyDown kbDown");
}

// The parameter run exceeds the decoder's limit, so the decoder discards it instead of storing it.
// A waitMs of -1 proves nothing is kept, yet the 50 further digits and their final '~' are still
// skipped, and only z comes out.
TEST(KeyDecoder, OverlongSequenceIsSkippedWithoutBuffering) {
    TKeyDecoder d;
    TEvent e;
    d.feed("\x1b[" + std::string(100, '1'), 0);
    EXPECT_FALSE(d.next(e, 0));
    EXPECT_EQ(d.waitMs(0), -1); // nothing kept to wait for
    d.feed(std::string(50, '2') + "~z", 1);
    ASSERT_TRUE(d.next(e, 1));
    EXPECT_EQ(describe(e), "evKeyDown 'z' \"z\"");
}

// After reset the partial "\x1b[1;" is gone, so A is decoded as the letter and does not complete a
// sequence.
TEST(KeyDecoder, ResetDropsPendingBytes) {
    TKeyDecoder d;
    TEvent e;
    d.feed("\x1b[1;", 0);
    EXPECT_FALSE(d.next(e, 0));
    d.reset();
    d.feed("A", 1);
    ASSERT_TRUE(d.next(e, 1));
    EXPECT_EQ(describe(e), "evKeyDown 'A' \"A\"");
}

// Byte strings registered with addSequence are matched before the built-in parsing; the test
// expects the added kbF2 for this string.
TEST(KeyDecoder, TerminfoSequencesComeFirst) {
    TKeyDecoder d;
    d.addSequence("\x1b[Q~", kbF2); // a made-up terminal
    TEvent e;
    d.feed("\x1b[Q~", 0);
    ASSERT_TRUE(d.next(e, 0));
    EXPECT_EQ(e.keyDown.keyCode, kbF2);
}

// Constructed with false, the decoder takes each byte as Latin-1 and reports its text in UTF-8:
// 0xE9 becomes C3 A9.
TEST(KeyDecoder, LatinOneWithoutUtf8) {
    TKeyDecoder d(false);
    TEvent e;
    d.feed("\xe9", 0);
    ASSERT_TRUE(d.next(e, 0));
    EXPECT_EQ(std::string(e.keyDown.text, e.keyDown.textLength), "\xc3\xa9");
}

struct MouseCase {
    std::string name;
    std::string bytes;
    std::vector<std::string> events;
};

// Builds an X10 report: ESC [ M, then the button code plus 32, then the zero-based column and row
// plus 33. For example, x10(0, 9, 4) is ESC [ M, a space, '*' and '%', which decodes as (9,4).
// Coordinates above 94 give bytes over 127, which the high-coordinates case expects to be read
// unsigned.
std::string x10(int b, int x, int y) {
    return std::string("\x1b[M") + char(32 + b) + char(33 + x) + char(33 + y);
}

// SGR reports count from 1 and come out zero-based, so "<0;10;5M" is a press at (9,4); lowercase m
// is a release. Codes 0, 1 and 2 give button masks 1, 4 and 2. Adding 32 marks motion, adding 4, 8
// and 16 marks Shift, Alt and Ctrl, and 64 and 65 are wheel up and down. Motion with no button
// held, and code 66, yield nothing. The urxvt form carries the code plus 32 without '<'.
TEST(KeyDecoder, MouseReports) {
    const MouseCase cases[] = {
        {"SGR press and release",
         "\x1b[<0;10;5M\x1b[<0;10;5m",
         {"evMouseDown (9,4) buttons=1", "evMouseUp (9,4) buttons=1"}},
        {"SGR right button", "\x1b[<2;1;1M", {"evMouseDown (0,0) buttons=2"}},
        {"SGR middle button", "\x1b[<1;3;2M", {"evMouseDown (2,1) buttons=4"}},
        {"drag",
         "\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<32;12;6M\x1b[<0;12;6m",
         {"evMouseDown (9,4) buttons=1", "evMouseMove (10,4) buttons=1",
          "evMouseMove (11,5) buttons=1", "evMouseUp (11,5) buttons=1"}},
        {"motion without a button", "\x1b[<35;3;3M", {}},
        {"wheel",
         "\x1b[<64;5;6M\x1b[<65;5;6M",
         {"evMouseWheel (4,5) buttons=0 up", "evMouseWheel (4,5) buttons=0 down"}},
        {"horizontal wheel", "\x1b[<66;5;6M", {}},
        {"modifiers",
         "\x1b[<4;1;1M\x1b[<16;1;1m\x1b[<8;2;1M",
         {"evMouseDown (0,0) +Shift buttons=1", "evMouseUp (0,0) +Ctrl buttons=1",
          "evMouseDown (1,0) +Alt buttons=1"}},
        {"two buttons",
         "\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<0;1;1m",
         {"evMouseDown (0,0) buttons=1", "evMouseDown (0,0) buttons=3",
          "evMouseUp (0,0) buttons=1"}},
        {"zero coordinates", "\x1b[<0;0;0M", {"evMouseDown (0,0) buttons=1"}},
        {"X10 press, drag, release",
         x10(0, 9, 4) + x10(32, 10, 4) + x10(3, 10, 4),
         {"evMouseDown (9,4) buttons=1", "evMouseMove (10,4) buttons=1",
          "evMouseUp (10,4) buttons=1"}},
        {"X10 release with nothing held", x10(3, 1, 1), {}},
        {"X10 wheel",
         x10(64, 0, 0) + x10(65, 0, 0),
         {"evMouseWheel (0,0) buttons=0 up", "evMouseWheel (0,0) buttons=0 down"}},
        {"X10 high coordinates", x10(0, 200, 100), {"evMouseDown (200,100) buttons=1"}},
        {"urxvt decimal", "\x1b[32;5;3M", {"evMouseDown (4,2) buttons=1"}},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeAll(c.bytes), c.events);
    }
}

// A held button repeats as evMouseAuto at the last reported place: first
// after the delay, then at the interval; a busy caller gets one event, not a
// burst; the release stops it, and so does a key (a release the terminal
// never reports must not keep a dialog from its keys); nothing waits while no
// button is held.
TEST(KeyDecoder, HeldButtonRepeats) {
    TKeyDecoder d;
    TEvent e;
    // "none" stands for no event, so the expected strings check both whether a repeat came and
    // what it reported.
    auto autoAt = [&](long long t) -> std::string { return d.next(e, t) ? describe(e) : "none"; };
    // A trace with press at 1000: first repeat at 1000+first, the next one step later, and a drag
    // just before it moves the repeat to (8,5).
    const int first = TKeyDecoder::autoRepeatDelayMs, step = TKeyDecoder::autoRepeatIntervalMs;
    d.feed("\x1b[<0;5;6M", 1000);
    ASSERT_TRUE(d.next(e, 1000));
    EXPECT_EQ(e.what, evMouseDown);
    EXPECT_EQ(d.waitMs(1000), first);
    EXPECT_EQ(autoAt(1000 + first - 1), "none");
    EXPECT_EQ(autoAt(1000 + first), "evMouseAuto (4,5) buttons=1");
    EXPECT_EQ(d.waitMs(1000 + first), step);
    EXPECT_EQ(autoAt(1000 + first + step - 1), "none");
    d.feed("\x1b[<32;9;6M", 1000 + first + step - 1); // dragged with the button held
    ASSERT_TRUE(d.next(e, 1000 + first + step - 1));
    EXPECT_EQ(e.what, evMouseMove);
    EXPECT_EQ(autoAt(1000 + first + step), "evMouseAuto (8,5) buttons=1");
    // The caller skips nine intervals, yet only one repeat is delivered.
    EXPECT_EQ(autoAt(1000 + first + 10 * step), "evMouseAuto (8,5) buttons=1");
    EXPECT_EQ(autoAt(1000 + first + 10 * step), "none") << "no burst to catch up";
    d.feed("\x1b[<0;9;6m", 3000);
    ASSERT_TRUE(d.next(e, 3000));
    EXPECT_EQ(e.what, evMouseUp);
    EXPECT_EQ(d.waitMs(3000), -1);
    EXPECT_EQ(autoAt(10000), "none");

    // The X10 report of a press, and the wheel, which is no held button.
    d.feed("\x1b[M !!", 20000);
    // Space is 32+0, a left press, and '!' is 33+0, so this is (0,0).
    ASSERT_TRUE(d.next(e, 20000));
    EXPECT_EQ(autoAt(20000 + first), "evMouseAuto (0,0) buttons=1");
    // '#' is 32+3, the X10 release code, which names no button; it releases what was held.
    d.feed("\x1b[M#!!", 20500);
    ASSERT_TRUE(d.next(e, 20500));
    EXPECT_EQ(e.what, evMouseUp);
    d.feed("\x1b[<64;3;3M", 21000);
    ASSERT_TRUE(d.next(e, 21000));
    EXPECT_EQ(e.what, evMouseWheel);
    // A wheel event starts no repeat, so nothing is scheduled.
    EXPECT_EQ(d.waitMs(21000), -1);

    d.feed("\x1b[<0;3;3M\x1b", 21500); // a key lets go of held buttons: Esc ends the repeat
    ASSERT_TRUE(d.next(e, 21500));
    EXPECT_EQ(e.what, evMouseDown);
    // ESC settles only after the escape delay, and that key is what stops the repeat.
    ASSERT_TRUE(d.next(e, 21500 + d.escapeDelayMs()));
    EXPECT_EQ(describe(e), "evKeyDown kbEsc");
    EXPECT_EQ(d.waitMs(21500 + d.escapeDelayMs()), -1);
    EXPECT_EQ(autoAt(21500 + 10 * first), "none");
    d.feed("\x1b[<0;3;3m", 21900); // its late release is still a release
    ASSERT_TRUE(d.next(e, 21900));
    EXPECT_EQ(e.what, evMouseUp);

    d.feed("\x1b[<2;3;3M", 22000); // reset lets go of held buttons
    ASSERT_TRUE(d.next(e, 22000));
    d.reset();
    EXPECT_EQ(d.waitMs(22000), -1);
    EXPECT_EQ(autoAt(30000), "none");
}

// A second press of the same button on the same cell at most 400 ms after the first is flagged
// meDoubleClick; one at 401 ms is not. A third press after a double click starts counting again,
// so four quick presses give false, true, false, true.
TEST(KeyDecoder, DoubleClick) {
    struct Press {
        long long atMs;
        std::string bytes;
    };
    struct Case {
        std::string name;
        std::vector<Press> presses;
        std::vector<bool> doubles; // one per press
    };
    const std::string left = "\x1b[<0;5;5M\x1b[<0;5;5m";
    const Case cases[] = {
        {"quick second press", {{0, left}, {300, left}}, {false, true}},
        {"at the limit", {{0, left}, {400, left}}, {false, true}},
        {"too slow", {{0, left}, {401, left}}, {false, false}},
        {"third press starts again",
         {{0, left}, {100, left}, {200, left}, {300, left}},
         {false, true, false, true}},
        {"other cell", {{0, left}, {100, "\x1b[<0;6;5M\x1b[<0;6;5m"}}, {false, false}},
        {"other button", {{0, left}, {100, "\x1b[<2;5;5M\x1b[<2;5;5m"}}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKeyDecoder d;
        std::vector<bool> doubles;
        for (const Press& p : c.presses) {
            d.feed(p.bytes, p.atMs);
            TEvent e;
            while (d.next(e, p.atMs)) {
                // Only presses are recorded, one flag each, so the list lines up with `doubles`.
                if (e.what == evMouseDown) doubles.push_back(e.mouse.eventFlags & meDoubleClick);
            }
        }
        EXPECT_EQ(doubles, c.doubles);
    }
}

// True only if the bytes form exactly one UTF-8 character by shape. The lead byte's top bits give
// the length: 0xxxxxxx is 1, 110 is 2, 1110 is 3, 11110 is 4, and anything else is 0, which never
// matches. Every later byte must be 10xxxxxx. For example, C3 A9: 0xC3 >> 5 is 6, so the length is
// 2.
bool validUtf8Char(const char* s, int n) {
    if (n <= 0) return false;
    unsigned char c = (unsigned char)s[0];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len != n) return false;
    for (int i = 1; i < n; ++i)
        if (((unsigned char)s[i] & 0xC0) != 0x80) return false;
    return true;
}

// The fixed seed makes the 20000 rounds repeatable. Each round feeds 0 to 11 bytes, about a
// quarter of them fully random, and advances the clock by 0 to 39 ms. Every event then yielded
// must keep its kind's invariants, and the wait must stay between -1 and the longer of the escape
// and first-repeat delays.
TEST(KeyDecoder, RandomBytesNeverBreakIt) {
    std::mt19937 rng(20240611);
    // Bytes that make up sequences, so that random input often looks like one.
    const std::string alphabet = "\x1b\x1b\x1b[[[OOO<;;;0123456789MmZ~$^@ACDHFPQRS\r\t\x7f\x03"
                                 "ab\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xff\xc0\x80\x20";
    long long t = 0;
    size_t fed = 0, events = 0, autos = 0;
    TKeyDecoder d;
    for (int round = 0; round < 20000; ++round) {
        std::string chunk;
        int len = int(rng() % 12);
        for (int i = 0; i < len; ++i)
            chunk += (rng() % 4 == 0) ? char(rng() % 256) : alphabet[rng() % alphabet.size()];
        t += rng() % 40;
        d.feed(chunk, t);
        fed += chunk.size();
        TEvent e;
        int guard = 0;
        while (d.next(e, t)) {
            // Bounds the drain loop: 100 events from at most 11 bytes plus a repeat means next()
            // is looping.
            ASSERT_LT(++guard, 100) << "decoder does not stop";
            ++events;
            SCOPED_TRACE(describe(e));
            switch (e.what) {
            case evKeyDown:
                ASSERT_LE(e.keyDown.textLength, sizeof e.keyDown.text);
                if (e.keyDown.textLength) {
                    EXPECT_TRUE(validUtf8Char(e.keyDown.text, e.keyDown.textLength));
                }
                EXPECT_TRUE(e.keyDown.keyCode != 0 || e.keyDown.textLength != 0);
                break;
            case evMouseDown:
            case evMouseUp:
            case evMouseMove:
                EXPECT_GE(e.mouse.where.x, 0);
                EXPECT_GE(e.mouse.where.y, 0);
                EXPECT_NE(e.mouse.buttons, 0);
                break;
            case evMouseAuto:
                EXPECT_NE(e.mouse.buttons, 0);
                ++autos;
                break;
            case evMouseWheel: EXPECT_TRUE(e.mouse.wheel == mwUp || e.mouse.wheel == mwDown); break;
            default: FAIL() << "unexpected event kind " << e.what;
            }
        }
        int wait = d.waitMs(t);
        EXPECT_GE(wait, -1);
        EXPECT_LE(wait, std::max(d.escapeDelayMs(), TKeyDecoder::autoRepeatDelayMs));
    }
    // Every event except a repeat consumes at least one fed byte, so these events cannot outnumber
    // the bytes.
    EXPECT_LE(events - autos, fed);
    // After a pause everything pending is settled and the decoder is in step
    // again (buttons random bytes left held are let go).
    TEvent e;
    d.feed("\x1b[<0;1;1m\x1b[<1;1;1m\x1b[<2;1;1m", t + 500);
    while (d.next(e, t + 1000)) {
    }
    EXPECT_EQ(d.waitMs(t + 1000), -1);
    // A clean Up arrow after the pause shows that no leftover state affects new input.
    d.feed("\x1b[A", t + 2000);
    ASSERT_TRUE(d.next(e, t + 2000));
    EXPECT_EQ(describe(e), "evKeyDown kbUp");
}

} // namespace
