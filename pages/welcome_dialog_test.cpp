// The Welcome dialog as a user sees it on 80 x 25, and the ways it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/welcome_dialog.h"
#include "tv/testing/headless_app.h"
#include "tv/tv.h"

namespace {

// The dialog is 57 x 14, centred: columns 11 to 67, rows 5 to 18.
const TRect dialogArea(11, 5, 68, 19);

// Queues a snapshot of the dialog's area, then Esc to end it, runs the dialog and returns the
// captured rows.
std::vector<std::string> welcomeScreen(THeadlessApp& app) {
    std::vector<std::string> rows;
    app.driver.then([&] { rows = app.driver.region(dialogArea); }).key(kbEsc);
    app.exec(makeWelcomeDialog());
    return rows;
}

} // namespace

TEST(WelcomeDialog, ShowsItsTextsAndButtonsAtTheirCells) {
    THeadlessApp app;
    std::vector<std::string> expected = {
        "╔═[■]══════════════ Welcome to KAVRO ═══════════════════╗",
        "║    Welcome to the Kirnex, the KAVRO installer!        ║",
        "║                                                       ║",
        "║ This program will help you to install KAVRO, the      ║",
        "║ complete C, C++, etc. development system for DOS.     ║",
        "║ Now press \"Next\" button below to continue.            ║",
        "║ You can press \"Exit\" button at any time to abort      ║",
        "║ installation process.                                 ║",
        "║                                                       ║",
        "║ Kirnex is written by the KAVRO installer team, 2026.  ║",
        "║                                                       ║",
        "║                 Next    ▄      Exit    ▄              ║",
        "║               ▀▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀▀              ║",
        "╚═══════════════════════════════════════════════════════╝",
    };
    // The rows are compared one by one, so a failure names the row that differs.
    std::vector<std::string> rows = welcomeScreen(app);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << "row " << i;
}

// The attributes are read one cell into each title: Next's TRect(15, 11, 27, 13) plus the origin
// (11, 5) puts its face on row 16 from column 26.
TEST(WelcomeDialog, OpensWithTheFocusOnNextAndTabMovesItToExit) {
    THeadlessApp app;
    // Face cells of the two buttons' titles: "Next" at (29, 16), "Exit" at (44, 16).
    TColorAttr nextBefore = 0, exitBefore = 0, nextAfter = 0, exitAfter = 0;
    app.driver
        .then([&] {
            nextBefore = app.driver.attr(30, 16);
            exitBefore = app.driver.attr(45, 16);
        })
        .key(kbTab)
        .then([&] {
            nextAfter = app.driver.attr(30, 16);
            exitAfter = app.driver.attr(45, 16);
        })
        .key(kbEsc);
    app.exec(makeWelcomeDialog());
    // Next shows the selected colour first because selectNext(False) focused it; one Tab moves the
    // selection to Exit.
    EXPECT_EQ(nextBefore, colorOf(ColorRole::buttonSelected));
    EXPECT_EQ(exitBefore, colorOf(ColorRole::buttonNormal));
    EXPECT_EQ(nextAfter, colorOf(ColorRole::buttonNormal));
    EXPECT_EQ(exitAfter, colorOf(ColorRole::buttonSelected));
}

TEST(WelcomeDialog, EndsWithNextOrExit) {
    struct Case {
        const char* way;
        std::vector<TEvent> events;
        ushort result;
    };
    // Builds a press and release at one point with the left button; up is copied from down, so
    // only `what` differs.
    auto click = [](int x, int y) {
        TEvent down, up;
        down.what = evMouseDown;
        down.mouse.where = TPoint(x, y);
        down.mouse.buttons = mbLeftButton;
        up = down;
        up.what = evMouseUp;
        return std::vector<TEvent>{down, up};
    };
    // Each case runs its events on a fresh application, and the dialog must end with the expected
    // command.
    std::vector<Case> cases = {
        {"Enter", {keyEvent(kbEnter)}, cmOK},
        {"Alt+N", {keyEvent(kbAltN)}, cmOK},
        {"N", {charEvent("n")}, cmOK},
        {"click on Next", click(30, 16), cmOK},
        {"Esc", {keyEvent(kbEsc)}, cmCancel},
        {"Alt+E", {keyEvent(kbAltE)}, cmCancel},
        {"Tab then Enter", {keyEvent(kbTab), keyEvent(kbEnter)}, cmCancel},
        {"click on Exit", click(45, 16), cmCancel},
        {"click on the close icon", click(14, 5), cmCancel},
    };
    for (const auto& c : cases) {
        // A new application for each case, so one case's queued events cannot end the next case's
        // dialog.
        THeadlessApp app;
        for (const TEvent& e : c.events)
            app.driver.event(e);
        EXPECT_EQ(app.exec(makeWelcomeDialog()), c.result) << c.way;
    }
}

// The 57 x 14 dialog does not fit on 40 x 12, yet it opens and Alt+N still ends it with cmOK.
TEST(WelcomeDialog, IsClippedOnASmallScreenAndKeysStillWork) {
    THeadlessApp app(40, 12);
    std::string top;
    // rfind with position 0 matches only at the start of the top screen line.
    app.driver.then([&] { top = app.driver.line(0); }).key(kbAltN);
    EXPECT_EQ(app.exec(makeWelcomeDialog()), cmOK);
    // Its top-left corner stays on the screen, so the frame and title show.
    EXPECT_EQ(top.rfind("╔═[■]", 0), 0u) << top;
}

// Centring after a resize to 100 x 30: ((100 - 57) / 2, (30 - 14) / 2) = (21, 8).
TEST(WelcomeDialog, IsCentredAgainAfterAResize) {
    THeadlessApp app;
    TPoint corner;
    app.driver.resize(100, 30).then([&] { corner = app.driver.find("╔"); }).key(kbEsc);
    app.exec(makeWelcomeDialog());
    EXPECT_EQ(corner, TPoint((100 - 57) / 2, (30 - 14) / 2));
}
