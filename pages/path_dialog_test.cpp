// The two path pages as a user meets them on 80 x 25: their look, where the
// focus starts, which ways out run the /dev check, how long a path may be, and
// what Browse... hands over to the Choose Directory dialog and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pages/install_dir_dialog.h"
#include "pages/packages_dir_dialog.h"
#include "pages/testing/page_machine.h"
#include "tv/testing/headless_app.h"

namespace fs = std::filesystem;

namespace {

// The page is 55 x 8, centred at (12, 8). Its path line's text starts at
// (15, 11); Browse... is at (50..64, 11..12), Next at (22..31, 13), Exit at
// (37..46, 13), the close icon at (15, 8).
const TRect pageArea(12, 8, 67, 16);
// Text columns and row of the path line: the page origin (12, 8) plus the line's TRect(2, 3, ...)
// plus one cell for its left edge gives column 15, row 11.
constexpr int lineX0 = 15, lineX1 = 49, lineY = 11;
// Points inside each button face, taken from path_dialog.cpp's rects shifted by the page origin
// (12, 8): for example, Next's TRect(10, 5, 20, 7) covers columns 22..31 and row 13.
constexpr int browseX = 52, browseY = 11, nextX = 24, exitX = 39, buttonY = 13;
constexpr int closeX = 15, closeY = 8;
// The Choose Directory dialog is 50 x 18, centred at (15, 3): its name line's
// text starts at (19, 6), the tree's first row is 9, Cancel's face starts at
// column 50 on row 15 (without New) or 18 (with New), OK at (50, 9).
constexpr int chooserX = 15, chooserY = 3, nameX0 = 19, nameX1 = 44, nameY = 6;
// The first tree row, read by TextWithoutSlashOpensTheTreeAtTheCurrentDirectory three rows deep.
constexpr int treeX0 = 18, treeX1 = 46, treeY = 9;
// A cell on the chooser's OK face, clicked to accept the chosen directory.
constexpr int okX = 53, okY = 9;

// Lets one table run the same script on both pages. make builds a fresh page for each run because
// runPage destroys it. offersNew records whether Cancel sits on row 18 (with New) or row 15.
struct PageKind {
    const char* name;
    std::function<TPathDialog*()> make;
    bool offersNew;
};

// The flags match the allowNew argument that each page's constructor passes to TPathDialog.
const PageKind installPage{"installation page", [] { return new TInstallDirDialog; }, true};
const PageKind packagesPage{"packages page", [] { return new TPackagesDirDialog; }, false};

// Reads what the path line shows, not its record, so scrolling and trailing blanks stay out of the
// result.
std::string pathLine(const THeadlessDriver& d) {
    return screenText(d, lineX0, lineX1, lineY);
}

} // namespace

// The expected cursor is the end of the default text: "C:/KAVRO" is 8 characters from column 15,
// giving (23, 11); the packages page has an empty default, so its cursor stays at 15.
TEST(PathPages, ShowTheirTextsAndButtonsAndStartInThePathLine) {
    struct Case {
        PageKind kind;
        std::vector<std::string> rows;
        TPoint cursor; // the end of the selected default text
    } cases[] = {
        {installPage,
         {
             "╔═[■]══════════════ KAVRO directory ══════════════════╗",
             "║                                                     ║",
             "║  Enter the KAVRO installation path:                 ║",
             "║  C:/KAVRO                             Browse...   ▄ ║",
             "║                                      ▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ║",
             "║           Next   ▄       Exit   ▄                   ║",
             "║          ▀▀▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀▀▀                   ║",
             "╚═════════════════════════════════════════════════════╝",
         },
         {23, 11}},
        {packagesPage,
         {
             "╔═[■]════════════ Packages directory ═════════════════╗",
             "║                                                     ║",
             "║  Enter KAVRO packages directory:                    ║",
             "║                                       Browse...   ▄ ║",
             "║                                      ▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ║",
             "║           Next   ▄       Exit   ▄                   ║",
             "║          ▀▀▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀▀▀                   ║",
             "╚═════════════════════════════════════════════════════╝",
         },
         {15, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.name);
        // A fresh application for each case, so leftover scripted events from one page cannot
        // reach the next.
        THeadlessApp app;
        std::vector<std::string> rows;
        TCursorState cursor;
        std::string afterTyping;
        // The scripted steps are queued before runPage and play while the page waits for input:
        // the snapshot first, then the typing, then Esc.
        app.driver.then([&] {
            rows = app.driver.region(pageArea);
            cursor = app.driver.cursor();
        });
        // The default is selected: the first character typed replaces it.
        app.driver.type("D:").then([&] { afterTyping = pathLine(app.driver); }).key(kbEsc);
        EXPECT_EQ(runPage(c.kind.make()).command, cmCancel);
        // ASSERT rather than EXPECT, so the row loop never indexes past either vector.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], c.rows[i]) << "row " << i;
        EXPECT_TRUE(cursor.visible);
        EXPECT_EQ(cursor.where, c.cursor);
        EXPECT_EQ(afterTyping, "D:");
    }
}

// Types a /dev path that the validator refuses, then leaves the page in each way. Only the ways
// that press Next should raise the error box.
TEST(PathPages, OnlyNextRunsTheDevCheck) {
    struct Way {
        const char* name;
        std::function<void(THeadlessDriver&)> script;
        bool checks; // Next: the check runs and refuses; otherwise the page ends with cmCancel
    } ways[] = {
        {"Enter", [](THeadlessDriver& d) { d.key(kbEnter); }, true},
        {"Alt+N", [](THeadlessDriver& d) { d.key(kbAltN); }, true},
        {"click on Next", [](THeadlessDriver& d) { d.click(nextX, buttonY); }, true},
        {"Tab to Next, Space", [](THeadlessDriver& d) { d.key(kbTab).key(kbTab).key(kbSpace); },
         true},
        {"Esc", [](THeadlessDriver& d) { d.key(kbEsc); }, false},
        {"Alt+E", [](THeadlessDriver& d) { d.key(kbAltE); }, false},
        {"click on Exit", [](THeadlessDriver& d) { d.click(exitX, buttonY); }, false},
        {"Shift+Tab to Exit, Enter", [](THeadlessDriver& d) { d.key(kbShiftTab).key(kbEnter); },
         false},
        {"click on the close icon", [](THeadlessDriver& d) { d.click(closeX, closeY); }, false},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        THeadlessApp app;
        std::string box, after;
        // The typed text replaces the selected default, so the record is exactly "C:/dev".
        app.driver.type("C:/dev");
        w.script(app.driver);
        // Reached only if an error box holds the page open; the Enter presses its OK. For ways
        // that end the page at once, box stays empty.
        app.driver.then([&] { box = boxWords(app.driver, "Error"); }).key(kbEnter);
        app.driver.then([&] { after = pathLine(app.driver); }).key(kbEsc);
        PageEnd end = runPage(new TInstallDirDialog);
        // Both groups end with cmCancel: refused ways end through the final Esc, the others
        // directly. Exit leaves the record as typed.
        EXPECT_EQ(end.command, cmCancel);
        EXPECT_EQ(end.path, "C:/dev");
        if (w.checks) {
            EXPECT_NE(box.find("You cannot install KAVRO in /dev"), std::string::npos) << box;
            // After OK on the error box, the page is still open and the line still shows the
            // refused text.
            EXPECT_EQ(after, "C:/dev");
        } else {
            EXPECT_EQ(box, "") << "the check ran";
        }
    }
}

// Next ends the page with cmOK and the record exactly as shown; the packages page has no
// validator, so /dev paths and unknown drives pass.
TEST(PathPages, NextEndsThePageWithItsText) {
    struct Case {
        PageKind kind;
        const char* typed; // nullptr: the default as it stands
        const char* path;
    } cases[] = {
        {installPage, nullptr, "C:/KAVRO"},
        {installPage, "D:/tools/kavro", "D:/tools/kavro"},
        // The packages page refuses nothing and checks no existence.
        {packagesPage, nullptr, ""},
        {packagesPage, "C:/dev", "C:/dev"},
        {packagesPage, "\\DEV\\pkgs", "\\DEV\\pkgs"},
        {packagesPage, "Q:/no/such/drive", "Q:/no/such/drive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + " with " + (c.typed ? c.typed : "its default"));
        THeadlessApp app;
        // Without typing, the selected default is left as it stands and becomes the record.
        if (c.typed) app.driver.type(c.typed);
        app.driver.key(kbEnter);
        PageEnd end = runPage(c.kind.make());
        EXPECT_EQ(end.command, cmOK);
        EXPECT_EQ(end.path, c.path);
    }
}

// 3 + 256 = 259 characters fill the record up to its terminator, so the extra X is refused. The
// first directory begins with "kkk", not dev, so Next accepts the path on the installation page
// too.
TEST(PathPages, PathLineTakes259CharactersAndRefusesThe260th) {
    for (const PageKind& kind : {installPage, packagesPage}) {
        SCOPED_TRACE(kind.name);
        THeadlessApp app;
        std::string path = "C:/" + std::string(256, 'k');
        ASSERT_EQ(path.size(), 259u);
        std::string shownEnd;
        app.driver.type(path + "X").then([&] { shownEnd = pathLine(app.driver); }).key(kbEnter);
        TPathDialog* page = kind.make();
        // The record is pathRecordSize bytes, the size copyPath and runPage use.
        EXPECT_EQ(page->dataSize(), 260);
        PageEnd end = runPage(page);
        EXPECT_EQ(end.command, cmOK);
        EXPECT_EQ(end.path, path);
        // The line scrolled to its end: the refused X is not there.
        EXPECT_EQ(shownEnd.substr(shownEnd.size() - 3), "kkk") << shownEnd;
    }
}

// One PageMachine per test gives drives C: and A: in a fresh folder and a cleared history; f is a
// short name for its screen and driver.
class PathPageBrowse : public ::testing::Test {
protected:
    std::string makeDirC(const std::string& path) { return m.makeDirC(path); }
    PageMachine m;
    PageScreen& f = m.f;
};

// Every way of closing the chooser without OK must leave the path record untouched, on both pages.
TEST_F(PathPageBrowse, OpensChooseDirectoryAndItsCancelLeavesTheTextAlone) {
    makeDirC("KAVRO");
    struct Way {
        const char* name;
        std::function<void(THeadlessDriver&, bool withNew)> script;
    } ways[] = {
        {"click on Cancel",
         [](THeadlessDriver& d, bool withNew) { d.click(52, withNew ? 18 : 15); }},
        {"Esc", [](THeadlessDriver& d, bool) { d.key(kbEsc); }},
        {"close icon", [](THeadlessDriver& d, bool) { d.click(chooserX + 3, chooserY); }},
    };
    // Every row shares the fixture's driver; each row's page is ended by its own final Esc before
    // the next row queues its script.
    for (const PageKind& kind : {installPage, packagesPage})
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(kind.name) + ", " + w.name);
            // A text the tree cannot show as it stands, with a trailing blank.
            const std::string text = "C:\\KAVRO\\not there ";
            std::string title, nameLine, newRow, cancelRow, after, chooserAfter;
            // Ctrl+Y empties the line, so the typed text is the whole record; the click lands on
            // Browse's face at (52, 11).
            f.driver.key(kbCtrlY).type(text).click(browseX, browseY);
            f.driver.then([&] {
                title = f.driver.find(" Choose Directory ").y == chooserY ? "at the top" : "";
                nameLine = screenText(f.driver, nameX0, nameX1, nameY);
                // Both rows are read at column 50 so that either layout is recorded: with New, New
                // is on row 15 and Cancel on row 18; without it, Cancel moves up to row 15 and row
                // 18 is blank.
                newRow = screenText(f.driver, 50, 60, 15);
                cancelRow = screenText(f.driver, 50, 60, 18);
            });
            w.script(f.driver, kind.offersNew);
            f.driver
                .then([&] {
                    after = pathLine(f.driver);
                    // find answers a negative y when the text is not on screen.
                    chooserAfter = f.driver.find("Choose Directory").y < 0 ? "closed" : "open";
                })
                .key(kbEsc);
            PageEnd end = runPage(kind.make());
            EXPECT_EQ(title, "at the top");
            EXPECT_EQ(nameLine, "C:\\KAVRO\\not there");
            if (kind.offersNew) {
                EXPECT_EQ(newRow, "   New   ▄");
                EXPECT_EQ(cancelRow, " Cancel  ▄");
            } else {
                EXPECT_EQ(newRow, " Cancel  ▄");
                EXPECT_EQ(cancelRow, "");
            }
            EXPECT_EQ(chooserAfter, "closed");
            EXPECT_EQ(after, "C:\\KAVRO\\not there");
            // The final Esc ends the page itself with cmCancel.
            EXPECT_EQ(end.command, cmCancel);
            EXPECT_EQ(end.path, text);
        }
}

// Starts from a text much longer than the chosen one, so any leftover tail would show if OK did
// not replace the whole record.
TEST_F(PathPageBrowse, OkReplacesTheWholeText) {
    makeDirC("pkgs");
    for (const PageKind& kind : {installPage, packagesPage}) {
        SCOPED_TRACE(kind.name);
        std::string after;
        // Alt+B opens the chooser; the second Ctrl+Y empties the chooser's name line before the
        // chosen path is typed.
        f.driver.key(kbCtrlY).type("C:/a/much/longer/path/than/the/one/chosen").key(kbAltB);
        f.driver.key(kbCtrlY).type("C:/pkgs").click(okX, okY);
        // Enter is Next; "C:/pkgs" has no first directory starting with dev, so both pages end
        // with cmOK.
        f.driver.then([&] { after = pathLine(f.driver); }).key(kbEnter);
        PageEnd end = runPage(kind.make());
        EXPECT_EQ(after, "C:/pkgs");
        EXPECT_EQ(end.command, cmOK);
        EXPECT_EQ(end.path, "C:/pkgs");
    }
}

// The validator sits on the path line, and setData after Browse does not run it. The refusal comes
// only when Next is pressed.
TEST_F(PathPageBrowse, ChosenPathIsCheckedOnlyWhenNextIsChosen) {
    makeDirC("dev");
    std::string boxAfterBrowse, boxOnNext, after;
    // The dev folder exists, so the chooser can accept it; Alt+O is the chooser's OK.
    f.driver.key(kbAltB).key(kbCtrlY).type("C:/dev").key(kbAltO);
    f.driver.then([&] { boxAfterBrowse = boxWords(f.driver, "Error"); });
    // The first Enter is Next and raises the error box; the second is the box's OK.
    f.driver.key(kbEnter).then([&] { boxOnNext = boxWords(f.driver, "Error"); }).key(kbEnter);
    f.driver.then([&] { after = pathLine(f.driver); }).key(kbEsc);
    PageEnd end = runPage(new TInstallDirDialog);
    EXPECT_EQ(boxAfterBrowse, "");
    EXPECT_NE(boxOnNext.find("You cannot install KAVRO in /dev"), std::string::npos) << boxOnNext;
    EXPECT_EQ(after, "C:/dev");
    EXPECT_EQ(end.command, cmCancel);
    EXPECT_EQ(end.path, "C:/dev");
}

// The current directory is the host folder of C:/pkgs, so a name without a slash shows the tree at
// c:/ with pkgs below it.
TEST_F(PathPageBrowse, TextWithoutSlashOpensTheTreeAtTheCurrentDirectory) {
    std::filesystem::current_path(makeDirC("pkgs"));
    struct Case {
        PageKind kind;
        const char* typed; // nullptr: the page's default
        const char* shown;
    } cases[] = {
        {packagesPage, nullptr, ""},
        {installPage, "C:", "C:"},
        {installPage, "KAVRO", "KAVRO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + " with " + (c.typed ? c.typed : "its default"));
        std::string nameLine;
        std::vector<std::string> tree;
        if (c.typed) f.driver.type(c.typed);
        f.driver.key(kbAltB).then([&] {
            nameLine = screenText(f.driver, nameX0, nameX1, nameY);
            for (int y = treeY; y < treeY + 3; ++y)
                tree.push_back(screenText(f.driver, treeX0, treeX1, y));
        });
        // The first Esc closes the chooser and the second ends the page.
        f.driver.key(kbEsc).key(kbEsc);
        PageEnd end = runPage(c.kind.make());
        EXPECT_EQ(nameLine, c.shown);
        EXPECT_EQ(tree, (std::vector<std::string>{
                            " Drives",
                            " └─┬c:/",
                            "   └──pkgs",
                        }));
        // Browse then Esc leaves the record as typed, or empty for the packages page's default.
        EXPECT_EQ(end.path, c.typed ? c.typed : "");
    }
}

// Centring: a 50 x 18 chooser on 100 x 30 goes to ((100 - 50) / 2, (30 - 18) / 2) = (25, 6); the
// 55 x 8 page goes to (45 / 2, 22 / 2) = (22, 11).
TEST_F(PathPageBrowse, PageAndChooserAreCentredAgainAfterAResize) {
    makeDirC("KAVRO/sub");
    struct Case {
        int width, height;
        TPoint chooser, page; // top-left corners; a dialog larger than the screen keeps its own
    } cases[] = {
        {100, 30, {25, 6}, {22, 11}},
        {60, 20, {5, 1}, {2, 6}},
        {40, 12, {0, 0}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TPoint chooser{-1, -1}, page{-1, -1};
        std::string titleAfter;
        // Each row first sets 80 x 25 again, because the driver is shared and the previous row
        // left its own size.
        f.driver.resize(80, 25).key(kbAltB).resize(c.width, c.height);
        f.driver.then([&] { chooser = f.driver.find("╔"); }).key(kbEsc);
        f.driver
            .then([&] {
                page = f.driver.find("╔");
                // Checks that the corner found after the chooser closed belongs to the page's
                // frame.
                titleAfter = f.driver.find(" KAVRO directory ").y == page.y ? "page" : "";
            })
            .key(kbEsc);
        PageEnd end = runPage(installPage.make());
        EXPECT_EQ(chooser, c.chooser);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(titleAfter, "page");
        EXPECT_EQ(end.command, cmCancel);
        // Nothing was typed, so the record is still the installation default.
        EXPECT_EQ(end.path, "C:/KAVRO");
    }
}
