// Lists: moving the focus with keys, mouse, wheel and the scroll bar; choosing
// an item with a double click or Space; what is drawn, in which colours; long
// lists and several columns.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tv/input_line.h"
#include "tv/list_box.h"
#include "tv/scroll_bar.h"
#include "tv/testing/headless_app.h"
#include "tv/testing/recording_dialog.h"

namespace {

// Items are named "item 0" to "item n-1", so a drawn row shows its index.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back("item " + std::to_string(i));
    return v;
}

// A dialog at the desktop's corner with an input line (3,10)-(23,11), and a list
// box of five rows at (3,2)-(23,7) with its bar in column 23. The list is inserted
// last, so it has the focus when the dialog runs.
struct ListDialog {
    // The dialog owns the line, bar and list once they are inserted; each test ends with
    // TObject::destroy on it.
    TRecordingDialog* dialog;
    TInputLine* line;
    TScrollBar* bar;
    TListBox* list;
    std::vector<int> chosen; // focused item at each cmListItemSelected
};

// The bar is passed as the list's vertical bar. newList runs before insert, so the list already
// holds its items and focus when the dialog first draws.
std::unique_ptr<ListDialog> makeList(int items, ushort numCols = 1) {
    auto l = std::make_unique<ListDialog>();
    l->dialog = new TRecordingDialog(TRect(0, 0, 40, 16));
    l->line = new TInputLine(TRect(3, 10, 23, 11), 20);
    l->bar = new TScrollBar(TRect(23, 2, 24, 7));
    l->list = new TListBox(TRect(3, 2, 23, 7), numCols, l->bar);
    l->list->newList(numbered(items));
    l->dialog->insert(l->line);
    l->dialog->insert(l->bar);
    l->dialog->insert(l->list);
    ListDialog* raw = l.get();
    // raw stays valid because the caller holds the unique_ptr past run. Each cmListItemSelected
    // from this list records the item focused at that moment.
    l->dialog->onMessage = [raw](const TEvent& e) {
        if (e.what == evBroadcast && e.message.command == cmListItemSelected &&
            e.message.infoPtr == raw->list)
            raw->chosen.push_back(raw->list->focused);
    };
    return l;
}

// Runs the dialog with the script, then Esc; the dialog is destroyed by the caller.
void run(THeadlessApp& app, ListDialog& l) {
    // Esc is queued after whatever the test queued beforehand, so the script runs first and the
    // dialog ends with cmCancel.
    app.driver.key(kbEsc);
    EXPECT_EQ(TProgram::deskTop->execView(l.dialog), cmCancel);
}

// Builds key names for failure messages.
std::string keyNames(const std::vector<ushort>& keys) {
    std::string s;
    for (ushort k : keys)
        s += keyName(k) + " ";
    return s;
}

// Builds one drawn row of a single 20-wide column: the cell's blank at x = 0, then the text padded
// to 19 columns, with the divider falling outside the view.
std::string row(const std::string& text, int width = 20) {
    return " " + text + std::string(size_t(width - 1 - int(text.size())), ' ');
}

} // namespace

// Twenty items in five rows. End focuses 19 with topItem 19 - 5 + 1 = 15. PgDn moves a page of 5
// from 0 to 5, with topItem 1. Five PgDns reach 25, clamped to 19. End then PgUp gives 14, which
// is above topItem 15, so 14 becomes the top.
TEST(ListKeys, MoveTheFocusAndScrollIt) {
    struct Case {
        std::vector<ushort> keys;
        int focused, topItem;
    } cases[] = {
        {{}, 0, 0},
        {{kbDown, kbDown, kbDown}, 3, 0},
        {{kbDown, kbDown, kbDown, kbDown, kbDown, kbDown}, 6, 2},
        {{kbUp}, 0, 0},
        {{kbEnd}, 19, 15},
        {{kbEnd, kbHome}, 0, 0},
        {{kbEnd, kbUp}, 18, 15},
        {{kbPgDn}, 5, 1},
        {{kbPgDn, kbPgDn, kbPgDn, kbPgDn, kbPgDn}, 19, 15},
        {{kbEnd, kbPgUp}, 14, 14},
        {{kbCtrlPgDn}, 19, 15},
        {{kbCtrlPgDn, kbCtrlPgUp}, 0, 0},
        {{kbDown, kbRight}, 1, 0}, // one column: Right does not move
    };
    for (const auto& c : cases) {
        THeadlessApp app;
        auto l = makeList(20);
        for (ushort k : c.keys)
            app.driver.key(k);
        run(app, *l);
        EXPECT_EQ(l->list->focused, c.focused) << keyNames(c.keys);
        EXPECT_EQ(l->list->topItem, c.topItem) << keyNames(c.keys);
        // The bar's value tracks focused after every key.
        EXPECT_EQ(l->bar->value, c.focused) << "the bar follows; " << keyNames(c.keys);
        // Keys other than Space never choose an item.
        EXPECT_TRUE(l->chosen.empty()) << keyNames(c.keys);
        TObject::destroy(l->dialog);
    }
}

// Screen rows y = 2..6 are local rows 0..4. After End (topItem 15), a click at y = 3 is row 1,
// item 16. A press at y = 6 takes item 4, and each move or repeat below the list adds one: a move
// and three repeats give 8, with topItem 4. The bar's arrow adds 1 and its page area adds pgStep
// 4, so a page press held for two repeats reaches 12.
TEST(ListMouse, ClickDragWheelAndDoubleClick) {
    // The list's rows are at y = 2..6, x = 3..22; the bar's arrows at (23,2) and (23,6).
    struct Case {
        const char* what;
        int items;
        std::function<void(THeadlessDriver&)> script;
        int focused, topItem;
        std::vector<int> chosen;
    } cases[] = {
        {"click focuses the item under it",
         20,
         [](THeadlessDriver& d) { d.click(5, 4); },
         2,
         0,
         {}},
        {"click after scrolling",
         20,
         [](THeadlessDriver& d) { d.key(kbEnd).click(5, 3); },
         16,
         15,
         {}},
        {"click below the last item focuses the last",
         3,
         [](THeadlessDriver& d) { d.click(5, 6); },
         2,
         0,
         {}},
        {"drag follows the mouse",
         20,
         [](THeadlessDriver& d) { d.press(5, 3).move(5, 5).release(5, 5); },
         3,
         0,
         {}},
        {"drag below the list scrolls one item per move",
         20,
         [](THeadlessDriver& d) { d.press(5, 6).move(5, 9).move(5, 9).release(5, 9); },
         6,
         2,
         {}},
        {"drag above the list scrolls back",
         20,
         [](THeadlessDriver& d) { d.key(kbEnd).press(5, 2).move(5, 0).release(5, 0); },
         14,
         14,
         {}},
        {"double click chooses the item",
         20,
         [](THeadlessDriver& d) { d.doubleClick(5, 5); },
         3,
         0,
         {3}},
        {"double click below the last item chooses nothing",
         3,
         [](THeadlessDriver& d) { d.doubleClick(5, 6); },
         2,
         0,
         {}},
        {"Space chooses the focused item",
         20,
         [](THeadlessDriver& d) { d.key(kbDown).type(" "); },
         1,
         0,
         {1}},
        {"Space on an empty list chooses nothing",
         0,
         [](THeadlessDriver& d) { d.type(" "); },
         0,
         0,
         {}},
        {"wheel down", 20, [](THeadlessDriver& d) { d.wheel(5, 4, mwDown); }, 3, 0, {}},
        {"wheel down twice",
         20,
         [](THeadlessDriver& d) { d.wheel(5, 4, mwDown).wheel(5, 4, mwDown); },
         6,
         2,
         {}},
        {"wheel up at the top", 20, [](THeadlessDriver& d) { d.wheel(5, 4, mwUp); }, 0, 0, {}},
        {"wheel on the bar", 20, [](THeadlessDriver& d) { d.wheel(23, 4, mwDown); }, 3, 0, {}},
        {"bar down arrow", 20, [](THeadlessDriver& d) { d.click(23, 6); }, 1, 0, {}},
        {"bar page area", 20, [](THeadlessDriver& d) { d.click(23, 5); }, 4, 0, {}},
        {"holding below the list scrolls one item per repeat",
         20,
         [](THeadlessDriver& d) { d.press(5, 6).move(5, 9).hold(5, 9, 3).release(5, 9); },
         8,
         4,
         {}},
        {"holding above the list scrolls back",
         20,
         [](THeadlessDriver& d) { d.key(kbEnd).press(5, 2).hold(5, 0, 4).release(5, 0); },
         11,
         11,
         {}},
        {"holding inside the list keeps the item under the mouse",
         20,
         [](THeadlessDriver& d) { d.press(5, 4).hold(5, 4, 5).release(5, 4); },
         2,
         0,
         {}},
        {"holding the bar's down arrow",
         20,
         [](THeadlessDriver& d) { d.press(23, 6).hold(23, 6, 6).release(23, 6); },
         7,
         3,
         {}},
        {"holding the bar's page area",
         20,
         [](THeadlessDriver& d) { d.press(23, 5).hold(23, 5, 2).release(23, 5); },
         12,
         8,
         {}},
        {"bar thumb dragged to the end",
         20,
         [](THeadlessDriver& d) { d.press(23, 3).move(23, 5).release(23, 5); },
         19,
         15,
         {}},
    };
    // Each case runs on a fresh app and dialog, so no focus or scroll carries over.
    for (const auto& c : cases) {
        THeadlessApp app;
        auto l = makeList(c.items);
        c.script(app.driver);
        run(app, *l);
        EXPECT_EQ(l->list->focused, c.focused) << c.what;
        EXPECT_EQ(l->list->topItem, c.topItem) << c.what;
        // chosen lists the focused item at each choosing, and stays empty when nothing was chosen.
        EXPECT_EQ(l->chosen, c.chosen) << c.what;
        TObject::destroy(l->dialog);
    }
}

// Tab moves the focus to the input line. Clicking the bar's down arrow gives the focus back to the
// list through cmScrollBarClicked, and the arrow moves it to item 1.
TEST(ListMouse, PressOnTheBarFocusesTheList) {
    THeadlessApp app;
    auto l = makeList(20);
    bool lineFocused = false, listFocused = false;
    app.driver.key(kbTab)
        .then([&] { lineFocused = (l->line->state & sfFocused) != 0; })
        .click(23, 6)
        .then([&] { listFocused = (l->list->state & sfFocused) != 0; });
    run(app, *l);
    EXPECT_TRUE(lineFocused);
    EXPECT_TRUE(listFocused);
    EXPECT_EQ(l->list->focused, 1);
    TObject::destroy(l->dialog);
}

// Without running the dialog, setting the bar moves the list. Value 12 lies past the five rows
// from 0, so topItem becomes 12 - 5 + 1 = 8; value 2 lies above 8 and becomes the top. maxVal is
// range - 1 and pgStep is rows - 1.
TEST(ListBar, TheListFollowsItsBar) {
    THeadlessApp app;
    auto l = makeList(20);
    l->bar->setValue(12);
    EXPECT_EQ(l->list->focused, 12);
    EXPECT_EQ(l->list->topItem, 8);
    l->bar->setValue(2);
    EXPECT_EQ(l->list->focused, 2);
    EXPECT_EQ(l->list->topItem, 2);
    EXPECT_EQ(l->bar->maxVal, 19);
    EXPECT_EQ(l->bar->pgStep, 4);
    TObject::destroy(l->dialog);
}

TEST(ListLook, VisibleRowsAndColours) {
    THeadlessApp app;
    auto l = makeList(20);
    std::vector<std::string> rows;
    TColorAttr focusedAttr = 0, otherAttr = 0, unfocusedAttr = 0;
    app.driver.key(kbEnd)
        .key(kbUp)
        .then([&] {
            // After End and Up, focused is 18 and topItem 15, so screen row 5 is local row 3, item
            // 18.
            rows = app.driver.region(TRect(3, 2, 23, 7));
            focusedAttr = app.driver.attr(5, 5); // item 18
            otherAttr = app.driver.attr(5, 6);
        })
        .key(kbTab) // the line takes the focus
        .then([&] { unfocusedAttr = app.driver.attr(5, 5); });
    run(app, *l);
    EXPECT_EQ(rows, (std::vector<std::string>{row("item 15"), row("item 16"), row("item 17"),
                                              row("item 18"), row("item 19")}));
    EXPECT_EQ(focusedAttr, colorOf(ColorRole::listFocused));
    EXPECT_EQ(otherAttr, colorOf(ColorRole::listNormal));
    EXPECT_EQ(unfocusedAttr, colorOf(ColorRole::listSelected));
    TObject::destroy(l->dialog);
}

// Keys on an empty list leave focused at 0, and only the first cell says <empty>.
TEST(ListLook, EmptyListSaysSo) {
    THeadlessApp app;
    auto l = makeList(0);
    std::string first;
    app.driver.key(kbDown).key(kbEnd).then(
        [&] { first = app.driver.region(TRect(3, 2, 23, 3))[0]; });
    run(app, *l);
    EXPECT_EQ(first, row("<empty>"));
    EXPECT_EQ(l->list->focused, 0);
    TObject::destroy(l->dialog);
}

// Twelve items in two columns of five rows, each column 11 wide. Right adds size.y. Item 5 is
// already in the second column, so nothing scrolls. Item 10 is past the ten visible items, so
// topItem becomes 10 - 0 - 5 = 5.
TEST(ListLook, TwoColumnsFlowTopToBottom) {
    THeadlessApp app;
    auto l = makeList(12, 2);
    std::vector<std::string> before, after;
    app.driver.then([&] { before = app.driver.region(TRect(3, 2, 23, 4)); })
        .key(kbRight) // item 5, next column
        .key(kbRight) // item 10: the columns move on by one
        .then([&] { after = app.driver.region(TRect(3, 2, 23, 4)); });
    run(app, *l);
    EXPECT_EQ(before, (std::vector<std::string>{" item 0   │ item 5  ", " item 1   │ item 6  "}));
    EXPECT_EQ(after, (std::vector<std::string>{" item 5   │ item 10 ", " item 6   │ item 11 "}));
    EXPECT_EQ(l->list->focused, 10);
    EXPECT_EQ(l->list->topItem, 5);
    TObject::destroy(l->dialog);
}

namespace {

// Counts the texts it is asked for, to show that drawing reads only visible rows.
class CountingList : public TListViewer {
public:
    CountingList(const TRect& r, TScrollBar* h, TScrollBar* v) : TListViewer(r, 1, h, v) {}
    std::string getText(int item) override {
        ++asked;
        return "line " + std::to_string(item) + " text";
    }
    int asked = 0;
};

} // namespace

// PgDn from 0 goes to 5 whatever the length. End reaches 4999 with topItem 4995, and the bar's
// maximum follows range - 1.
TEST(ListLong, FiveThousandItemsDrawOnlyTheVisibleRows) {
    THeadlessApp app;
    auto l = makeList(5000);
    std::string bottom;
    int afterPgDn = -1;
    app.driver.key(kbPgDn).then([&] { afterPgDn = l->list->focused; }).key(kbEnd).then([&] {
        bottom = app.driver.region(TRect(3, 6, 23, 7))[0];
    });
    run(app, *l);
    EXPECT_EQ(afterPgDn, 5);
    EXPECT_EQ(l->list->focused, 4999);
    EXPECT_EQ(l->list->topItem, 4995);
    EXPECT_EQ(bottom, row("item 4999"));
    EXPECT_EQ(l->bar->maxVal, 4999);
    EXPECT_EQ(l->bar->value, 4999);
    TObject::destroy(l->dialog);

    // 100000 items with no bars, so only drawing is counted; fifteen is three draws of the five
    // rows.
    auto* d = new TDialog(TRect(0, 0, 40, 16), "Count");
    auto* list = new CountingList(TRect(3, 2, 23, 7), nullptr, nullptr);
    list->setRange(100000);
    d->insert(list);
    int asked = -1;
    app.driver.then([&] { asked = list->asked; }).key(kbEsc);
    TProgram::deskTop->execView(d);
    EXPECT_GT(asked, 0);
    EXPECT_LE(asked, 5 * 3) << "a handful of repaints of five rows, not the whole list";
    TObject::destroy(d);
}

TEST(ListLook, HorizontalBarShiftsTheText) {
    THeadlessApp app;
    auto* d = new TDialog(TRect(0, 0, 40, 16), "Shift");
    // A horizontal bar along row 7 at x = 3..22, whose right arrow sits at x = 22.
    auto* h = new TScrollBar(TRect(3, 7, 23, 8));
    d->insert(h);
    auto* list = new CountingList(TRect(3, 2, 23, 7), h, nullptr);
    list->setRange(3);
    d->insert(list);
    // Two clicks on the right arrow give the bar a value of 2, which is the indent that draw
    // skips.
    h->setRange(0, 10);
    std::string before, after;
    app.driver.then([&] { before = app.driver.region(TRect(3, 2, 23, 3))[0]; })
        .click(22, 7) // the bar's right arrow, twice
        .click(22, 7)
        .then([&] { after = app.driver.region(TRect(3, 2, 23, 3))[0]; })
        .key(kbEsc);
    TProgram::deskTop->execView(d);
    EXPECT_EQ(before, row("line 0 text"));
    EXPECT_EQ(after, row("ne 0 text"));
    EXPECT_EQ(h->pgStep, 20) << "a page is the list's width";
    TObject::destroy(d);
}

TEST(ListData, RecordCarriesItemsAndSelection) {
    THeadlessApp app;
    // The box has no owner and no bar; setData and newList work on it alone.
    TListBox box(TRect(0, 0, 20, 5), 1, nullptr);
    std::vector<std::string> items = numbered(8);
    TListBoxRec in{&items, 6};
    // setData goes through newList, which focuses 0, then calls focusItemNum(6). Item 6 is past
    // the five rows from 0, so topItem is 6 - 5 + 1 = 2.
    box.setData(&in);
    EXPECT_EQ(box.list(), items);
    EXPECT_EQ(box.focused, 6);
    EXPECT_EQ(box.topItem, 2);
    TListBoxRec out{nullptr, 0};
    // getData hands back a pointer to the box's own vector, which equals the one given.
    box.getData(&out);
    ASSERT_NE(out.items, nullptr);
    EXPECT_EQ(*out.items, items);
    EXPECT_EQ(out.selection, 6);
    EXPECT_EQ(box.dataSize(), sizeof(TListBoxRec));

    box.newList({"one"});
    EXPECT_EQ(box.focused, 0);
    EXPECT_EQ(box.range, 1);
    TListBoxRec none{nullptr, 0};
    // A null items pointer empties the list.
    box.setData(&none);
    EXPECT_EQ(box.range, 0);
}
