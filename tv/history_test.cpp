// Input history: what the per-id lists keep, when a line's text is recorded,
// and the list window (opening it, choosing from it, leaving it).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tv/button.h"
#include "tv/history.h"
#include "tv/input_line.h"
#include "tv/testing/headless_app.h"
#include "tv/testing/recording_dialog.h"

namespace {

// The id under test; the first test also fills ids 8 and 5 and reads id 9, which is never filled.
constexpr ushort historyId = 7;
// A command number for the Apply button, distinct from cmOK.
constexpr ushort cmApply = 300;

// Reads a whole list, newest first, through the public calls only.
std::vector<std::string> historyOf(ushort id) {
    std::vector<std::string> v;
    for (int i = 0; i < historyCount(id); ++i)
        v.push_back(historyStr(id, i));
    return v;
}

// A dialog at the desktop's corner: line A (2,2)-(30,3) with its history icon at
// (30,2)-(33,3), line B (2,5)-(30,6), an Apply button (Alt+A) and OK (default).
// The focus starts on A.
struct Form {
    TRecordingDialog* dialog;
    TInputLine* a;
    THistory* history;
    TInputLine* b;
};

// top moves the dialog down the screen; the placement test uses it to force the list above the
// line.
std::unique_ptr<Form> makeForm(int top = 0) {
    auto f = std::make_unique<Form>();
    f->dialog = new TRecordingDialog(TRect(0, top, 50, top + 12));
    f->a = new TInputLine(TRect(2, 2, 30, 3), 40);
    f->dialog->insert(f->a);
    f->history = new THistory(TRect(30, 2, 33, 3), f->a, historyId);
    f->dialog->insert(f->history);
    f->b = new TInputLine(TRect(2, 5, 30, 6), 40);
    f->dialog->insert(f->b);
    f->dialog->insert(new TButton(TRect(2, 8, 14, 10), "~A~pply", cmApply, bfNormal));
    f->dialog->insert(new TButton(TRect(16, 8, 26, 10), "O~K~", cmOK, bfDefault));
    // Puts the focus on line A, the first selectable view inserted.
    f->dialog->selectNext(False);
    return f;
}

// The history window is the top view only while its modal loop runs.
bool listOpen() {
    return dynamic_cast<THistoryWindow*>(TView::TheTopView) != nullptr;
}

// A list row as drawn: one blank column, then the text padded to the width. Example: row("first")
// is " first" followed by 22 spaces, 28 columns in all.
std::string row(const std::string& text, int width = 28) {
    return " " + text + std::string(size_t(width - 1 - int(text.size())), ' ');
}

class HistoryTest : public ::testing::Test {
protected:
    // The lists live for the whole process, so clearing before and after each test keeps tests
    // from seeing each other's entries.
    void SetUp() override { clearHistory(); }
    void TearDown() override { clearHistory(); }
};

} // namespace

TEST_F(HistoryTest, ListsKeepNewestFirstWithoutEmptiesOrRepeats) {
    historyAdd(historyId, "one");
    historyAdd(historyId, "");
    historyAdd(historyId, "two");
    historyAdd(historyId, "three");
    // The repeated "one" moves to the front, giving one, three, two; the empty text before it was
    // never stored.
    historyAdd(historyId, "one");
    historyAdd(8, "elsewhere");
    EXPECT_EQ(historyOf(historyId), (std::vector<std::string>{"one", "three", "two"}));
    EXPECT_EQ(historyOf(8), (std::vector<std::string>{"elsewhere"}));
    EXPECT_EQ(historyCount(9), 0);
    EXPECT_EQ(historyStr(historyId, 3), "");
    EXPECT_EQ(historyStr(historyId, -1), "");
    EXPECT_EQ(historyStr(9, 0), "");

    // Sixty texts into a 50-entry list: "text 0" to "text 9" are dropped, leaving "text 59" newest
    // and "text 10" oldest.
    for (int i = 0; i < 60; ++i)
        historyAdd(5, "text " + std::to_string(i));
    EXPECT_EQ(historyCount(5), historyLimit);
    EXPECT_EQ(historyStr(5, 0), "text 59");
    EXPECT_EQ(historyStr(5, historyLimit - 1), "text 10") << "the oldest go first";

    clearHistory();
    EXPECT_EQ(historyCount(historyId), 0);
    EXPECT_EQ(historyCount(5), 0);
}

TEST_F(HistoryTest, TextIsRecordedWhenTheLineLosesTheFocus) {
    THeadlessApp app;
    auto f = makeForm();
    std::vector<std::string> afterFirst, afterSecond, afterRepeat, afterEmpty;
    // The script plays while exec runs the dialog; each then callback snapshots the list at that
    // point. Each Tab makes A release the focus, which records its text, and Ctrl+Y empties the
    // line before the last Tab, so an empty text is offered and dropped.
    app.driver.type("first")
        .key(kbTab)
        .then([&] { afterFirst = historyOf(historyId); })
        .key(kbShiftTab)
        .type("second")
        .key(kbTab) // gaining the focus selected all: typing replaces it
        .then([&] { afterSecond = historyOf(historyId); })
        .key(kbShiftTab)
        .type("first")
        .key(kbTab)
        .then([&] { afterRepeat = historyOf(historyId); })
        .key(kbShiftTab)
        .key(kbCtrlY)
        .key(kbTab)
        .then([&] { afterEmpty = historyOf(historyId); })
        .key(kbEsc);
    EXPECT_EQ(app.exec(f->dialog), cmCancel);
    EXPECT_EQ(afterFirst, (std::vector<std::string>{"first"}));
    EXPECT_EQ(afterSecond, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(afterRepeat, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(afterEmpty, afterRepeat) << "an empty text is not kept";
}

TEST_F(HistoryTest, ButtonPressRecordsTheTextWithoutAFocusChange) {
    THeadlessApp app;
    auto f = makeForm();
    std::vector<std::string> afterApply;
    bool aFocused = false;
    // Alt+A presses Apply while A keeps the focus, so "applied" can only come from the button's
    // record notice; Enter then presses OK and records "closing".
    app.driver.type("applied")
        .key(kbAltA)
        .then([&] {
            afterApply = historyOf(historyId);
            aFocused = (f->a->state & sfFocused) != 0;
        })
        .key(kbCtrlY)
        .type("closing")
        .key(kbEnter); // OK, the default button, ends the dialog
    EXPECT_EQ(app.exec(f->dialog), cmOK);
    EXPECT_TRUE(aFocused);
    EXPECT_EQ(afterApply, (std::vector<std::string>{"applied"}));
    EXPECT_EQ(historyOf(historyId), (std::vector<std::string>{"closing", "applied"}));
}

TEST_F(HistoryTest, DownOpensTheListUnderTheLineAndEnterCopiesTheChoice) {
    THeadlessApp app;
    // The list is second, first; typing "third" and pressing Down records "third" on top before
    // the window opens.
    historyAdd(historyId, "first");
    historyAdd(historyId, "second");
    auto f = makeForm();
    bool open = false;
    std::vector<std::string> rows;
    TColorAttr cursorRow = 0;
    std::string whileOpen;
    app.driver.type("third")
        .key(kbDown)
        .then([&] {
            open = listOpen();
            // Line A is on row 2 and the window's top frame on row 3, so the three entries fill
            // rows 4 to 6.
            rows = app.driver.region(TRect(2, 4, 30, 7));
            // Row 5 holds "second": the cursor skipped "third" because the newest entry equals the
            // line's own text.
            cursorRow = app.driver.attr(4, 5);
            whileOpen = std::string(f->a->text());
        })
        .key(kbDown)
        .key(kbEnter) // from "second" down to "first"
        .then([&] { open = open && !listOpen(); })
        .key(kbEsc);
    EXPECT_EQ(app.exec(f->dialog), cmCancel);
    EXPECT_TRUE(open) << "open after Down, closed after Enter";
    EXPECT_EQ(rows, (std::vector<std::string>{row("third"), row("second"), row("first")}))
        << "the line's own text is recorded first; the list runs newest first";
    EXPECT_EQ(cursorRow, colorOf(ColorRole::listFocused))
        << "the cursor starts on the entry before the line's own";
    EXPECT_EQ(whileOpen, "third");
}

TEST_F(HistoryTest, ChoiceReplacesTheLineAndSelectsIt) {
    THeadlessApp app;
    // Its 27 bytes are more than the 26 visible columns of line A but within its 39-byte limit, so
    // the text is copied whole and the line scrolls.
    historyAdd(historyId, "c:/kavro/a much longer path");
    auto f = makeForm();
    std::string text;
    int selStart = -1, selEnd = -1;
    app.driver.type("x")
        .key(kbDown)
        .key(kbEnter)
        .then([&] {
            text = std::string(f->a->text());
            selStart = f->a->selStart;
            selEnd = f->a->selEnd;
        })
        .key(kbEsc);
    app.exec(f->dialog);
    EXPECT_EQ(text, "c:/kavro/a much longer path");
    EXPECT_EQ(selStart, 0);
    // setData ends with selectAll, so the selection covers the whole copied text.
    EXPECT_EQ(selEnd, int(text.size()));
}

TEST_F(HistoryTest, EscClickOutsideAndDoubleClick) {
    struct Case {
        const char* what;
        // The list holds mine, second, first; the cursor starts on "second" because "mine" equals
        // the line's text.
        std::function<void(THeadlessDriver&)> script; // the list is open, cursor on "second"
        std::string line;
    } cases[] = {
        {"Esc leaves the line alone", [](THeadlessDriver& d) { d.key(kbDown).key(kbEsc); }, "mine"},
        {"a click outside the list closes it", [](THeadlessDriver& d) { d.click(45, 10); }, "mine"},
        {"double click copies the entry", [](THeadlessDriver& d) { d.doubleClick(5, 6); }, "first"},
        {"Enter on the first entry", [](THeadlessDriver& d) { d.key(kbUp).key(kbEnter); }, "mine"},
    };
    for (const auto& c : cases) {
        // Each case records "mine" again, so the lists are cleared at the top of every round.
        clearHistory();
        THeadlessApp app;
        historyAdd(historyId, "first");
        historyAdd(historyId, "second");
        auto f = makeForm();
        bool closed = false;
        std::string text;
        // Column 31, row 2 falls inside the icon's bounds (30,2)-(33,3).
        app.driver.type("mine").click(31, 2); // the icon
        c.script(app.driver);
        app.driver
            .then([&] {
                closed = !listOpen();
                text = std::string(f->a->text());
            })
            .key(kbEsc);
        EXPECT_EQ(app.exec(f->dialog), cmCancel) << c.what;
        EXPECT_TRUE(closed) << c.what;
        EXPECT_EQ(text, c.line) << c.what;
        // The line was recorded before the list opened.
        EXPECT_EQ(historyOf(historyId), (std::vector<std::string>{"mine", "second", "first"}))
            << c.what;
    }
}

TEST_F(HistoryTest, DownInAnotherLineOpensNothing) {
    THeadlessApp app;
    historyAdd(historyId, "first");
    auto f = makeForm();
    bool open = true;
    // Tab moves the focus to line B; THistory opens on Down only while its own line A is focused.
    app.driver.key(kbTab).key(kbDown).then([&] { open = listOpen(); }).key(kbEsc);
    app.exec(f->dialog);
    EXPECT_FALSE(open);
}

TEST_F(HistoryTest, ListGoesUnderTheLineOrAboveItWhenThereIsNoRoom) {
    // Three entries and the frame take five rows; the screen has 25.
    struct Case {
        int top;     // of the form; line A is two rows lower
        int secondY; // screen row of the middle entry
    } cases[] = {
        {0, 5},   // window rows 3..7
        {13, 18}, // line on row 15, window rows 16..20
        {20, 19}, // line on row 22: no room below, window rows 17..21
    };
    for (const auto& c : cases) {
        clearHistory();
        // A fixed 80 by 25 screen gives the host height that the placement cases are worked out
        // against.
        THeadlessApp app(80, 25);
        historyAdd(historyId, "first");
        historyAdd(historyId, "second");
        auto f = makeForm(c.top);
        TPoint second(-1, -1);
        app.driver.type("third")
            .key(kbDown)
            .then([&] { second = app.driver.find("second"); })
            .key(kbEsc)
            .key(kbEsc);
        app.exec(f->dialog);
        EXPECT_EQ(second.y, c.secondY) << "form at row " << c.top;
        // The frame starts one column left of the line, the viewer one column further right, and
        // each row begins with a blank, so the text lands in column 3.
        EXPECT_EQ(second.x, 3) << "form at row " << c.top;
    }
}
