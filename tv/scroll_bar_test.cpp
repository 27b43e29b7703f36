// Scroll bars: the value stays in range, every change is broadcast, the look
// of both directions, and what the mouse does, with the click announced first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tv/scroll_bar.h"
#include "tv/testing/headless_app.h"
#include "tv/testing/recording_dialog.h"

namespace {

// Owns none of its views: each test destroys the dialog, which holds both bars, with
// TObject::destroy.
struct Bars {
    TRecordingDialog* dialog;
    TScrollBar* vBar;
    TScrollBar* hBar;
    std::vector<std::string> log; // "clicked 50", "changed 49" with the sender's value
};

// A dialog at the desktop's top-left corner (local = global + 0) with a vertical
// bar at column 30, rows 2..11, and a horizontal bar at row 14, columns 2..11;
// both 0..100, value 50, page 10, arrow 1.
std::unique_ptr<Bars> makeBars() {
    auto b = std::make_unique<Bars>();
    b->dialog = new TRecordingDialog(TRect(0, 0, 40, 17));
    b->vBar = new TScrollBar(TRect(30, 2, 31, 12));
    b->hBar = new TScrollBar(TRect(2, 14, 12, 15));
    b->dialog->insert(b->vBar);
    b->dialog->insert(b->hBar);
    for (TScrollBar* bar : {b->vBar, b->hBar})
        bar->setParams(50, 0, 100, 10, 1);
    // The Bars object lives on the heap, so this pointer stays valid for as long as the unique_ptr
    // does.
    Bars* raw = b.get();
    b->dialog->onMessage = [raw](const TEvent& e) {
        if (e.what != evBroadcast) return;
        // The change and click broadcasts both pass the bar itself as infoPtr. The logged value is
        // the bar's at the moment of the broadcast, so a click shows the value before the press
        // moves it.
        auto* bar = static_cast<TScrollBar*>(e.message.infoPtr);
        std::string who = bar == raw->vBar ? "" : bar == raw->hBar ? "h " : "? ";
        if (e.message.command == cmScrollBarClicked)
            raw->log.push_back(who + "clicked " + std::to_string(bar->value));
        else if (e.message.command == cmScrollBarChanged)
            raw->log.push_back(who + "changed " + std::to_string(bar->value));
    };
    return b;
}

// Joins with ", " and no leading separator; an empty log gives an empty string.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v)
        s += (s.empty() ? "" : ", ") + x;
    return s;
}

// An auto-repeat at a global point with the left button held, for scripts that inject repeats one
// by one.
TEvent autoEvent(int x, int y) {
    TEvent e;
    e.what = evMouseAuto;
    e.mouse.where = TPoint(x, y);
    e.mouse.buttons = mbLeftButton;
    return e;
}

} // namespace

// Each case starts from 50 in 0..100 and counts only "changed" entries; setRange(60, 70) pulls 50
// up to 60 and broadcasts once, while setRange(10, 200) keeps 50 and broadcasts nothing.
TEST(ScrollBarValue, StaysInRangeAndBroadcastsOnlyRealChanges) {
    struct Case {
        const char* what;
        std::function<void(TScrollBar&)> op;
        int value, minVal, maxVal, changes;
    } cases[] = {
        {"setValue above the maximum", [](TScrollBar& b) { b.setValue(150); }, 100, 0, 100, 1},
        {"setValue below the minimum", [](TScrollBar& b) { b.setValue(-5); }, 0, 0, 100, 1},
        {"setValue to the same value", [](TScrollBar& b) { b.setValue(50); }, 50, 0, 100, 0},
        {"setRange shrinking under the value", [](TScrollBar& b) { b.setRange(0, 20); }, 20, 0, 20,
         1},
        {"setRange keeping the value", [](TScrollBar& b) { b.setRange(10, 200); }, 50, 10, 200, 0},
        {"setRange above the value", [](TScrollBar& b) { b.setRange(60, 70); }, 60, 60, 70, 1},
        {"setParams with the maximum below the minimum",
         [](TScrollBar& b) { b.setParams(5, 10, 3, 1, 1); }, 10, 10, 10, 1},
        {"setStep", [](TScrollBar& b) { b.setStep(7, 2); }, 50, 0, 100, 0},
    };
    // A fresh application and dialog per case keep one case's broadcasts out of the next.
    for (const auto& c : cases) {
        THeadlessApp app;
        auto bars = makeBars();
        bars->log.clear();
        c.op(*bars->vBar);
        EXPECT_EQ(bars->vBar->value, c.value) << c.what;
        EXPECT_EQ(bars->vBar->minVal, c.minVal) << c.what;
        EXPECT_EQ(bars->vBar->maxVal, c.maxVal) << c.what;
        EXPECT_EQ(int(matching(bars->log, "changed").size()), c.changes)
            << c.what << ": " << joined(bars->log);
        if (c.changes) {
            // When a change happened, the last entry must carry the final value.
            EXPECT_EQ(bars->log.back(), "changed " + std::to_string(c.value)) << c.what;
        }
        TObject::destroy(bars->dialog);
    }
}

TEST(ScrollBarValue, StepsAreKeptBySetStep) {
    // A bar with no owner: setStep changes neither value nor range, so it stores the steps without
    // drawing or broadcasting.
    TScrollBar bar(TRect(0, 0, 1, 10));
    bar.setStep(9, 2);
    EXPECT_EQ(bar.pgStep, 9);
    EXPECT_EQ(bar.arStep, 2);
    EXPECT_TRUE(bar.vertical());
    // Orientation comes only from the width: one column is vertical.
    EXPECT_FALSE(TScrollBar(TRect(0, 0, 10, 1)).vertical());
}

// The thumb cells follow getPos on a 10-cell bar over 0..100: value 0 at cell 1, 50 at cell 5 and
// 100 at cell 8, between the arrows at cells 0 and 9.
TEST(ScrollBarLook, ArrowsPageAreaAndThumbFollowTheValue) {
    struct Case {
        int value;
        const char* vertical; // top to bottom
        const char* horizontal;
    } cases[] = {
        {0, "▲■▒▒▒▒▒▒▒▼", "◄■▒▒▒▒▒▒▒►"},
        {50, "▲▒▒▒▒■▒▒▒▼", "◄▒▒▒▒■▒▒▒►"},
        {100, "▲▒▒▒▒▒▒▒■▼", "◄▒▒▒▒▒▒▒■►"},
    };
    for (const auto& c : cases) {
        THeadlessApp app;
        auto bars = makeBars();
        bars->vBar->setValue(c.value);
        bars->hBar->setValue(c.value);
        std::string column, row;
        // The callback is queued before Esc, so it reads the screen while the dialog is still
        // open; the vertical bar's cells are read top to bottom and joined.
        app.driver
            .then([&] {
                for (const auto& cell : app.driver.region(TRect(30, 2, 31, 12)))
                    column += cell;
                row = app.driver.region(TRect(2, 14, 12, 15))[0];
            })
            .key(kbEsc);
        app.exec(bars->dialog);
        EXPECT_EQ(column, c.vertical) << "value " << c.value;
        EXPECT_EQ(row, c.horizontal) << "value " << c.value;
    }
}

TEST(ScrollBarLook, UsesThePageAndControlColours) {
    THeadlessApp app;
    auto bars = makeBars();
    TColorAttr page = 0, thumb = 0, arrow = 0;
    app.driver
        .then([&] {
            // With value 50 the thumb sits at cell 5, row 2 + 5 = 7; row 2 is the up arrow and row
            // 3 the page area.
            arrow = app.driver.attr(30, 2);
            page = app.driver.attr(30, 3);
            thumb = app.driver.attr(30, 7);
        })
        .key(kbEsc);
    app.exec(bars->dialog);
    EXPECT_EQ(page, colorOf(ColorRole::scrollBarPage));
    EXPECT_EQ(arrow, colorOf(ColorRole::scrollBarControls));
    EXPECT_EQ(thumb, colorOf(ColorRole::scrollBarControls));
}

// The vertical bar's cell n is row 2 + n, the thumb starting at row 7. A click at row 4 (cell 2)
// pages up to 40. A drag to row 5 (cell 3) gives 29, and one to row 20 is clamped to cell 8, value
// 100. A press on the thumb without a move changes nothing.
TEST(ScrollBarMouse, ClickIsAnnouncedBeforeTheBarMoves) {
    struct Case {
        const char* what;
        std::function<void(THeadlessDriver&)> script;
        int vValue, hValue;
        const char* log;
    } cases[] = {
        {"up arrow", [](THeadlessDriver& d) { d.click(30, 2); }, 49, 50, "clicked 50, changed 49"},
        {"down arrow", [](THeadlessDriver& d) { d.click(30, 11); }, 51, 50,
         "clicked 50, changed 51"},
        {"page above the thumb", [](THeadlessDriver& d) { d.click(30, 4); }, 40, 50,
         "clicked 50, changed 40"},
        {"page below the thumb", [](THeadlessDriver& d) { d.click(30, 9); }, 60, 50,
         "clicked 50, changed 60"},
        {"thumb dragged to both ends",
         [](THeadlessDriver& d) { d.press(30, 7).move(30, 3).move(30, 10).release(30, 10); }, 100,
         50, "clicked 50, changed 0, changed 100"},
        {"thumb dragged past the end stops there",
         [](THeadlessDriver& d) { d.press(30, 7).move(30, 20).release(30, 20); }, 100, 50,
         "clicked 50, changed 100"},
        {"thumb dragged to the third cell",
         [](THeadlessDriver& d) { d.press(30, 7).move(30, 5).release(30, 5); }, 29, 50,
         "clicked 50, changed 29"},
        {"thumb pressed and released in place", [](THeadlessDriver& d) { d.click(30, 7); }, 50, 50,
         "clicked 50"},
        {"auto-repeat on the arrow steps again",
         [](THeadlessDriver& d) {
             // Each injected auto-repeat on the arrow steps once more: 49, 48, 47.
             d.press(30, 2).event(autoEvent(30, 2)).event(autoEvent(30, 2)).release(30, 2);
         },
         47, 50, "clicked 50, changed 49, changed 48, changed 47"},
        {"auto-repeat after leaving the arrow does nothing",
         [](THeadlessDriver& d) { d.press(30, 2).event(autoEvent(30, 5)).release(30, 5); }, 49, 50,
         "clicked 50, changed 49"},
        {"auto-repeat on the down arrow",
         [](THeadlessDriver& d) { d.press(30, 11).hold(30, 11, 3).release(30, 11); }, 54, 50,
         "clicked 50, changed 51, changed 52, changed 53, changed 54"},
        {"auto-repeat on the page area pages until the thumb reaches the mouse",
         [](THeadlessDriver& d) { d.press(30, 10).hold(30, 10, 6).release(30, 10); }, 100, 50,
         "clicked 50, changed 60, changed 70, changed 80, changed 90, changed 100"},
        {"auto-repeat on the page area above the thumb",
         [](THeadlessDriver& d) { d.press(30, 3).hold(30, 3, 2).release(30, 3); }, 20, 50,
         "clicked 50, changed 40, changed 30, changed 20"},
        {"auto-repeat on the horizontal right arrow",
         [](THeadlessDriver& d) { d.press(11, 14).hold(11, 14, 2).release(11, 14); }, 50, 53,
         "h clicked 50, h changed 51, h changed 52, h changed 53"},
        // The release never comes: the Esc that closes the dialog ends the repeat.
        {"key while held on the arrow", [](THeadlessDriver& d) { d.press(30, 2).hold(30, 2, 2); },
         47, 50, "clicked 50, changed 49, changed 48, changed 47"},
        {"key while dragging the thumb", [](THeadlessDriver& d) { d.press(30, 7).move(30, 3); }, 0,
         50, "clicked 50, changed 0"},
        {"wheel down", [](THeadlessDriver& d) { d.wheel(30, 5, mwDown); }, 53, 50, "changed 53"},
        {"wheel up", [](THeadlessDriver& d) { d.wheel(30, 5, mwUp); }, 47, 50, "changed 47"},
        {"horizontal left arrow", [](THeadlessDriver& d) { d.click(2, 14); }, 50, 49,
         "h clicked 50, h changed 49"},
        {"horizontal right arrow", [](THeadlessDriver& d) { d.click(11, 14); }, 50, 51,
         "h clicked 50, h changed 51"},
        {"horizontal page right", [](THeadlessDriver& d) { d.click(9, 14); }, 50, 60,
         "h clicked 50, h changed 60"},
    };
    // The page-down press at row 10 (cell 8) pages 60 through 100, where the thumb reaches cell 8
    // and the sixth repeat finds sbIndicator. The horizontal bar's cell n is column 2 + n, so
    // column 9 is page right and 11 the right arrow. A wheel turn is no press, so nothing is
    // announced.
    for (const auto& c : cases) {
        THeadlessApp app;
        auto bars = makeBars();
        bars->log.clear();
        c.script(app.driver);
        // Esc follows every script so execView returns cmCancel.
        app.driver.key(kbEsc);
        TScrollBar* v = bars->vBar;
        TScrollBar* h = bars->hBar;
        TDialog* d = bars->dialog;
        ushort result = TProgram::deskTop->execView(d);
        EXPECT_EQ(result, cmCancel) << c.what;
        EXPECT_EQ(v->value, c.vValue) << c.what;
        EXPECT_EQ(h->value, c.hValue) << c.what;
        EXPECT_EQ(joined(bars->log), c.log) << c.what;
        TObject::destroy(d);
    }
}

// With value 0 an up-arrow click asks for -1, which clamps back to 0; setParams sees no change, so
// only the click is logged.
TEST(ScrollBarMouse, PressAtTheEndOfTheRangeOnlyAnnouncesTheClick) {
    THeadlessApp app;
    auto bars = makeBars();
    bars->vBar->setValue(0);
    bars->log.clear();
    app.driver.click(30, 2).key(kbEsc);
    TDialog* d = bars->dialog;
    TProgram::deskTop->execView(d);
    EXPECT_EQ(joined(bars->log), "clicked 0");
    EXPECT_EQ(bars->vBar->value, 0);
    TObject::destroy(d);
}

// Bars without owner or application get key events straight through handleEvent; a handled key is
// cleared to evNothing.
TEST(ScrollBarKeys, StepWhenTheOwnerRoutesKeysToTheBar) {
    struct Case {
        bool vertical;
        ushort key;
        int value;
    } cases[] = {
        {true, kbUp, 49},         {true, kbDown, 51},    {true, kbPgUp, 40},
        {true, kbPgDn, 60},       {true, kbCtrlPgUp, 0}, {true, kbCtrlPgDn, 100},
        {false, kbLeft, 49},      {false, kbRight, 51},  {false, kbCtrlLeft, 40},
        {false, kbCtrlRight, 60}, {false, kbHome, 0},    {false, kbEnd, 100},
    };
    for (const auto& c : cases) {
        TScrollBar bar(c.vertical ? TRect(0, 0, 1, 10) : TRect(0, 0, 10, 1));
        bar.setParams(50, 0, 100, 10, 1);
        TEvent e = keyEvent(c.key);
        bar.handleEvent(e);
        EXPECT_EQ(bar.value, c.value) << keyName(c.key);
        EXPECT_EQ(e.what, evNothing) << keyName(c.key);
    }
    TScrollBar bar(TRect(0, 0, 1, 10));
    TEvent e = keyEvent(kbLeft);
    bar.handleEvent(e);
    // kbLeft is not among a vertical bar's keys, so handleEvent returns before clearing it.
    EXPECT_EQ(e.what, evKeyDown) << "a vertical bar leaves Left alone";
}
