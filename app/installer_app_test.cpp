// The install sequence as a whole: which way out gives which exit code, what
// is on disk afterwards, and what the user read on the way.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "app/testing/installer_fixture.h"
#include "tv/tv.h"

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

namespace {

// Screen cells of the Welcome dialog's controls (80 x 25, centred).
constexpr int exitButtonX = 45, buttonY = 16, welcomeCloseX = 14, welcomeCloseY = 5;
// The path pages (55 x 8) are centred at (12, 8): the line is at row 11,
// Next at (22..32, 13), Exit at (37..47, 13).
constexpr int pageExitX = 40, pageButtonY = 13;

// Death tests fork: the child runs the installer against the fixture's drives,
// and the parent then looks at what it left on them.
class InstallSequence : public ::testing::Test {
protected:
    InstallerFixture f;
};

} // namespace

TEST_F(InstallSequence, WelcomeLeftAnyWayEndsWithCode2BeforeAnythingChanges) {
    struct Case {
        const char* way;
        std::function<void(THeadlessDriver&)> script;
    } cases[] = {
        {"Esc", [](THeadlessDriver& d) { d.key(kbEsc); }},
        {"Alt+E", [](THeadlessDriver& d) { d.key(kbAltE); }},
        {"Exit button", [](THeadlessDriver& d) { d.click(exitButtonX, buttonY); }},
        {"close icon", [](THeadlessDriver& d) { d.click(welcomeCloseX, welcomeCloseY); }},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                c.script(f.driver);
                f.runInstaller();
            },
            ExitedWithCode(2), "")
            << c.way;
        EXPECT_FALSE(fs::exists(f.hostPath("KAVRO"))) << c.way;
    }
}

TEST_F(InstallSequence, NextThroughBothPagesCreatesTheDirectoryAndExtracts) {
    f.recordCommands(0);
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter);            // Welcome: Next
            f.driver.key(kbEnter);            // installation page: C:/KAVRO
            f.driver.type("A:").key(kbEnter); // packages page
            f.runInstaller();
        },
        ExitedWithCode(0), "");
    EXPECT_TRUE(fs::is_directory(f.hostPath("KAVRO")));
    ASSERT_EQ(f.recordedCommands().size(), 1u);
    EXPECT_EQ(f.recordedCommands()[0], "unzip -o A:/*.zip -d C:/KAVRO > /dev/null");
}

TEST_F(InstallSequence, ExistingDirectoryIsUsedWithoutAMessage) {
    fs::create_directories(f.hostPath("KAVRO"));
    f.recordCommands(0);
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter).key(kbEnter);
            f.dumpScreen();
            f.driver.type("A:/").key(kbEnter);
            f.runInstaller();
        },
        ExitedWithCode(0), "Packages directory");
    EXPECT_EQ(f.recordedCommands().at(0), "unzip -o A://*.zip -d C:/KAVRO > /dev/null");
}

TEST_F(InstallSequence, DirectoryThatCannotBeCreatedIsFatal) {
    struct Case {
        const char* path;
        const char* shown;
    } cases[] = {
        {"C:/missing/KAVRO", "KAVRO directory creation failed: No such file or directory"},
        {"Q:/KAVRO", "KAVRO directory creation failed: No such file or directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                f.driver.key(kbEnter).key(kbCtrlY).type(c.path).key(kbEnter);
                f.dumpScreen();
                f.driver.key(kbEnter);
                f.runInstaller();
            },
            ExitedWithCode(3), c.shown)
            << c.path;
    }
}

TEST_F(InstallSequence, ExitOnThePackagesPageKeepsTheCreatedDirectory) {
    f.recordCommands(0);
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter).key(kbEnter).click(pageExitX, pageButtonY);
            f.runInstaller();
        },
        ExitedWithCode(2), "");
    EXPECT_TRUE(fs::is_directory(f.hostPath("KAVRO")));
    EXPECT_TRUE(f.recordedCommands().empty());
}

TEST_F(InstallSequence, ExtractionResultsDecideTheEnd) {
    struct Case {
        int result, startErrno, exitCode;
        const char* shown;
    } cases[] = {
        {0, 0, 0, ""},
        {1, 0, 0, ""}, // unzip's warnings do not stop the installation
        {-1, ENOENT, 3,
         "Package extraction \\(launching unzip\\) failed: No such file or directory"},
        {9, 0, 3, "Package extraction failed: unzip ended with code 9\\."},
        {11, 0, 3, "Package extraction failed: unzip ended with code 11\\."},
    };
    for (const auto& c : cases) {
        f.recordCommands(c.result, c.startErrno);
        EXPECT_EXIT(
            {
                f.driver.key(kbEnter).key(kbEnter).type("A:/pkgs/").key(kbEnter);
                f.dumpScreen();
                f.driver.key(kbEnter);
                f.runInstaller();
            },
            ExitedWithCode(c.exitCode), c.shown)
            << "unzip result " << c.result;
    }
    // A trailing slash on the packages page is kept: the pattern gets a second one.
    EXPECT_EQ(f.recordedCommands().at(0), "unzip -o A:/pkgs//*.zip -d C:/KAVRO > /dev/null");
}

TEST_F(InstallSequence, RefusedInstallationPathKeepsThePageOpen) {
    f.recordCommands(0);
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter).key(kbCtrlY).type("C:/dev/kavro").key(kbEnter);
            f.dumpScreen(); // the error box
            f.driver.key(kbEnter).key(kbCtrlY).type("C:/kavro").key(kbEnter);
            f.driver.type("A:").key(kbEnter);
            f.runInstaller();
        },
        ExitedWithCode(0), "You cannot install KAVRO in /dev");
    EXPECT_TRUE(fs::is_directory(f.hostPath("kavro")));
    EXPECT_FALSE(fs::exists(f.hostPath("dev")));
}
