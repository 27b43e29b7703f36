// The Please Wait window around an external program.
#include "run/run_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "dos/system.h"
#include "dos/testing/temp_drives.h"
#include "dos/testing/test_support.h"
#include "tv/testing/headless_app.h"
#include "tv/tv.h"

namespace {

// What the runner saw while the "child" ran: its command line, whether events were suspended, the
// frame's corners ((-1, -1) when not found) and the whole screen text.
struct Seen {
    std::string command;
    bool suspended = false;
    TPoint topLeft{-1, -1}, bottomRight{-1, -1};
    std::string text;
};

// Runs one command with a runner that looks at the screen while the "child" runs.
Seen runWithWindow(THeadlessApp& ui, const char* message, int result = 0, int err = 0,
                   int* returned = nullptr, int* errnoAfter = nullptr) {
    Seen seen;
    // The runner stands in for starting a process and takes its snapshot at the moment the window
    // must already be drawn, then sets errno and returns as the child would.
    dos::setRunner([&](const char* commandLine, std::string*) {
        seen.command = commandLine;
        seen.suspended = ui.driver.suspended;
        seen.topLeft = ui.driver.find("╔");
        seen.bottomRight = ui.driver.find("╝");
        seen.text = ui.driver.text();
        errno = err;
        return result;
    });
    int r = runCommand(TProgram::deskTop, "prog arg", message);
    // Taken at once, before the flush and the checks below can change errno.
    int e = errno;
    if (returned) *returned = r;
    if (errnoAfter) *errnoAfter = e;
    // Afterwards the window is gone and the screen is the desktop again.
    TScreen::flush();
    EXPECT_EQ(ui.driver.find("Please Wait"), TPoint(-1, -1));
    return seen;
}

} // namespace

// With width 80 and 28 letters: left (80-32)/2 = 24, right (80+32)/2 = 56 exclusive, so 55
// inclusive. With 27 letters integer division gives 24 and 55 exclusive, 54 inclusive. At 132
// columns, 20 letters give (132-24)/2 = 54 and 78 exclusive, 77 inclusive.
TEST(RunCommand, WindowIsCentredAndSizedForTheMessage) {
    struct Case {
        int width;
        const char* message;
        TPoint topLeft, bottomRight; // inclusive corners
    } cases[] = {
        {80, "Extracting KAVRO packages...", {24, 8}, {55, 12}},
        {80, "Checking registry...", {28, 8}, {51, 12}},
        {80, "Odd message of 27 letters..", {24, 8}, {54, 12}},
        {132, "Extracting KAVRO packages...", {50, 8}, {81, 12}},
        {132, "Updating registry...", {54, 8}, {77, 12}},
    };
    for (const auto& c : cases) {
        dos::test::TempDrives drives;
        THeadlessApp ui(c.width, 25);
        Seen seen = runWithWindow(ui, c.message);
        EXPECT_EQ(seen.topLeft, c.topLeft) << c.width << " " << c.message;
        EXPECT_EQ(seen.bottomRight, c.bottomRight) << c.width << " " << c.message;
        // The snapshot shows the queue suspended for as long as the child runs.
        EXPECT_TRUE(seen.suspended) << "the event queue runs while the child does";
        EXPECT_NE(seen.text.find("Please Wait"), std::string::npos);
        // One blank row and column between the frame and the message.
        EXPECT_EQ(ui.driver.find(c.message), TPoint(-1, -1));
        EXPECT_NE(seen.text.find(std::string("║ ") + c.message + " ║"), std::string::npos);
    }
}

// The left edge comes out at (40-64)/2 = -12, beyond the screen; the test asks only that the
// command still runs and part of the message shows.
TEST(RunCommand, MessageWiderThanTheScreenIsClipped) {
    dos::test::TempDrives drives;
    THeadlessApp ui(40, 12);
    std::string wide(60, 'x');
    Seen seen = runWithWindow(ui, wide.c_str());
    EXPECT_EQ(seen.command, "prog arg");
    EXPECT_NE(seen.text.find("xxxxxxxxxx"), std::string::npos);
}

// Closing the window comes between the failed start and the return; runCommand restores the errno
// saved right after the start.
TEST(RunCommand, FailedStartKeepsErrnoAndRemovesTheWindow) {
    dos::test::TempDrives drives;
    THeadlessApp ui;
    int returned = 0, errnoAfter = 0;
    runWithWindow(ui, "Checking registry...", -1, ENOENT, &returned, &errnoAfter);
    EXPECT_EQ(returned, -1);
    EXPECT_EQ(errnoAfter, ENOENT);
}

// A real start through dos::system, with no runner set, of a name that no program has.
TEST(RunCommand, RealProgramThatDoesNotExist) {
    dos::test::TempDrives drives;
    THeadlessApp ui;
    errno = 0;
    int r = runCommand(TProgram::deskTop, "kirnex-no-such-program", "Checking registry...");
    int e = errno;
    TScreen::flush();
    EXPECT_EQ(r, -1);
    EXPECT_EQ(e, ENOENT);
    EXPECT_EQ(ui.driver.find("Please Wait"), TPoint(-1, -1));
}

// The helper's last line of standard error is kept; the third case writes none, so "old" becomes
// empty.
TEST(RunCommand, ProgramsComplaintsStayOffTheScreenAndTheirLastLineIsKept) {
    struct Case {
        const char* command;
        int result;
        const char* lastLine;
    } cases[] = {
        {"dos_test_child complain 0 \"No zipfiles found.\"", 9, "No zipfiles found."},
        {"dos_test_child complain 3000000 \"the last of many\"", 9, "the last of many"},
        {"dos_test_child exit 0", 0, ""},
    };
    dos::setProgramDirectory(dos::test::helperDirectory());
    for (const auto& c : cases) {
        dos::test::TempDrives drives;
        THeadlessApp ui;
        std::string line = "old";
        EXPECT_EQ(runCommand(TProgram::deskTop, c.command, "Working...", &line), c.result)
            << c.command;
        EXPECT_EQ(line, c.lastLine) << c.command;
    }
    // Reset so that later tests no longer find the helper program.
    dos::setProgramDirectory("");
}

TEST(RunCommand, TheWaitWindowAloneLooksTheSameAndGoes) {
    THeadlessApp ui(80, 25);
    TDialog* wait = openWaitWindow(TProgram::deskTop, "Removing KAVRO...");
    ASSERT_NE(wait, nullptr);
    // Drawn at once, without a flush of the caller's: 17 letters, 21 columns, centred.
    EXPECT_EQ(ui.driver.find("╔"), TPoint(29, 8));
    EXPECT_EQ(ui.driver.find("╝"), TPoint(49, 12));
    EXPECT_EQ(ui.driver.find("Removing KAVRO..."), TPoint(31, 10));
    EXPECT_NE(ui.driver.find("Please Wait"), TPoint(-1, -1));
    closeWaitWindow(TProgram::deskTop, wait);
    TScreen::flush();
    EXPECT_EQ(ui.driver.find("Please Wait"), TPoint(-1, -1));
}
