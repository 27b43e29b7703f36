// The install sequence as a whole: which way out gives which exit code, what
// is on disk afterwards, and what the user read on the way.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/testing/installer_fixture.h"
#include "dos/testing/test_support.h"
#include "tv/tv.h"

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

namespace {

// Screen cells of the Welcome dialog's controls (80 x 25, centred).
constexpr int exitButtonX = 45, buttonY = 16, welcomeCloseX = 14, welcomeCloseY = 5;
// The path pages (55 x 8) are centred at (12, 8): the line is at row 11,
// Next at (22..32, 13), Exit at (37..47, 13).
constexpr int pageExitX = 40, pageButtonY = 13;

// The registry export that each numeric-tail check records. An expected list holds it once per
// check that ran, so DOS 7 with tails disabled gives export, unzip, export.
const std::string exportLine =
    "regedit /e TMP HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem";
const std::string unzipLine = "unzip -o A:/*.zip -d C:/KAVRO > /dev/null";

// The startup-file dialog at the end of the sequence: Save as backup, then OK
// on its message.
void saveAsBackup(THeadlessDriver& d) {
    // As StartupFileDialogEndsTheSequence shows, this leaves AUTOEXEC.BAT as it was and writes the
    // proposal to autoexec.zqb, ending with code 0.
    d.key(kbAltB).key(kbEnter);
}

// With tails reported disabled, the installer offers to re-enable them after the extraction, and
// on DOS 7 the first check skips its Question.
InstallerFixture::Programs numericTailsDisabled() {
    InstallerFixture::Programs programs;
    programs.numericTailsEnabled = false;
    return programs;
}

// Death tests fork: the child runs the installer against the fixture's drives,
// and the parent then looks at what it left on them.
class InstallSequence : public ::testing::Test {
protected:
    // One fixture per test, so its drives and command log start empty. Tests that loop over cases
    // reuse it, which is why they remove commands.txt first.
    InstallerFixture f;
};

} // namespace

// Every way out of Welcome must end with code 2 and leave no KAVRO directory on C:.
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
    // Nothing is created or recorded in any case, so the cases need no cleanup between them.
    for (const auto& c : cases) {
        // The block runs in a forked child. The keys are only queued on the driver, and
        // runInstaller then replays them as the application reads input. An empty pattern accepts
        // any standard error.
        EXPECT_EXIT(
            {
                c.script(f.driver);
                f.runInstaller();
            },
            ExitedWithCode(2), "")
            << c.way;
        // This check runs in the parent after the child has exited. It can see the child's work
        // because the drives are host folders.
        EXPECT_FALSE(fs::exists(f.hostPath("KAVRO"))) << c.way;
    }
}

TEST_F(InstallSequence, NextThroughBothPagesCreatesTheDirectoryAndExtracts) {
    // Default programs: unzip succeeds and numeric tails are reported enabled.
    f.fakePrograms();
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter);            // Welcome: Next
            f.driver.key(kbEnter);            // installation page: C:/KAVRO
            f.driver.type("A:").key(kbEnter); // packages page
            saveAsBackup(f.driver);
            f.runInstaller();
        },
        ExitedWithCode(0), "");
    // The directory is made once the installation page is left, before unzip runs.
    EXPECT_TRUE(fs::is_directory(f.hostPath("KAVRO")));
    // Numeric tails are still enabled after the extraction: nothing is offered.
    EXPECT_EQ(f.recordedCommandsWithoutTempNames(),
              (std::vector<std::string>{"unzip -o A:/*.zip -d C:/KAVRO > /dev/null", exportLine}));
}

TEST_F(InstallSequence, ExistingDirectoryIsUsedWithoutAMessage) {
    // With the directory already there, the screen dumped after the installation page must be the
    // packages page, not a message box.
    fs::create_directories(f.hostPath("KAVRO"));
    f.fakePrograms();
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter).key(kbEnter);
            f.dumpScreen();
            f.driver.type("A:/").key(kbEnter);
            saveAsBackup(f.driver);
            f.runInstaller();
        },
        ExitedWithCode(0), "Packages directory");
    // A trailing slash typed on the packages page is kept, so "A:/" yields the double slash before
    // the pattern.
    EXPECT_EQ(f.recordedCommands().at(0), "unzip -o A://*.zip -d C:/KAVRO > /dev/null");
}

// Ctrl+Y empties the field before the path is typed. C:/missing does not exist, so the creation
// fails with ENOENT's text, and OK on the box ends the run with code 3.
TEST_F(InstallSequence, DirectoryThatCannotBeCreatedIsFatal) {
    struct Case {
        const char* path;
        const char* shown;
    } cases[] = {
        {"C:/missing/KAVRO", "KAVRO directory creation failed: No such file or directory"},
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

// A path on a drive letter without a folder is said as such after Next, and
// the page comes back with it; nothing is made of it in the current folder.
TEST_F(InstallSequence, DriveThatIsNotSetUpIsSaidAndThePageComesBack) {
    // toThePage reaches the page under test and afterThePage finishes the remaining pages once the
    // corrected value is accepted. shown is a regex over the dumps: the error box, then the page
    // again with the typed text.
    struct Case {
        const char* page;
        std::function<void(THeadlessDriver&)> toThePage, afterThePage;
        const char* typed;
        const char* corrected;
        const char* shown;
    } cases[] = {
        {"installation page", [](THeadlessDriver& d) { d.key(kbEnter).key(kbCtrlY); },
         [](THeadlessDriver& d) { d.type("A:").key(kbEnter); }, "Q:/KAVRO", "C:/KAVRO",
         "Drive Q: is not set up: set KIRNEX_DRIVE_Q to the folder that holds it\\.(.|\n)*"
         "KAVRO directory(.|\n)*Q:/KAVRO"},
        {"packages page", [](THeadlessDriver& d) { d.key(kbEnter).key(kbEnter); },
         [](THeadlessDriver&) {}, "b:\\pkgs", "A:",
         "Drive B: is not set up: set KIRNEX_DRIVE_B to the folder that holds it\\.(.|\n)*"
         "Packages directory(.|\n)*b:\\\\pkgs"},
    };
    // With the root as the current folder, anything a drive-less path made in the current folder
    // would appear in the root and be counted at the end.
    dos::test::ScopedCurrentDirectory cwd(f.root);
    for (const auto& c : cases) {
        // The log is removed so that each case's recorded list holds only its own run.
        fs::remove(f.root + "/commands.txt");
        f.fakePrograms();
        EXPECT_EXIT(
            {
                c.toThePage(f.driver);
                f.driver.type(c.typed).key(kbEnter);
                f.dumpScreen();        // the error box
                f.driver.key(kbEnter); // OK
                f.dumpScreen();        // the page again, with the text typed
                f.driver.key(kbCtrlY).type(c.corrected).key(kbEnter);
                c.afterThePage(f.driver);
                saveAsBackup(f.driver);
                f.runInstaller();
            },
            ExitedWithCode(0), c.shown)
            << c.page;
        // Only the corrected answers reach unzip and the check; the refused path ran nothing.
        EXPECT_EQ(f.recordedCommandsWithoutTempNames(),
                  (std::vector<std::string>{unzipLine, exportLine}))
            << c.page;
        // The root holds exactly the a and c drive folders and commands.txt, 3 entries.
        EXPECT_EQ(std::distance(fs::directory_iterator(f.root), fs::directory_iterator()), 3)
            << c.page << ": the root holds more than the two drives and commands.txt";
    }
}

// A regular file named KAVRO blocks the directory: mkdir-style failure "Not a directory", exit 3,
// and the file is left untouched.
TEST_F(InstallSequence, FileInTheWayOfTheDirectoryIsFatalBeforeAnyExtraction) {
    std::ofstream(f.hostPath("KAVRO")) << "a file, not a directory";
    f.fakePrograms();
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter).key(kbEnter);
            f.dumpScreen();
            f.driver.key(kbEnter);
            f.runInstaller();
        },
        ExitedWithCode(3), "KAVRO directory creation failed: Not a directory");
    // No command ran, so the failure comes before both extraction and the registry check.
    EXPECT_TRUE(f.recordedCommands().empty());
    EXPECT_TRUE(fs::is_regular_file(f.hostPath("KAVRO")));
}

// The Exit button on the packages page sits at (40, 13). The directory already made by the
// installation page is not removed, and nothing is run.
TEST_F(InstallSequence, ExitOnThePackagesPageKeepsTheCreatedDirectory) {
    f.fakePrograms();
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter).key(kbEnter).click(pageExitX, pageButtonY);
            f.runInstaller();
        },
        ExitedWithCode(2), "");
    EXPECT_TRUE(fs::is_directory(f.hostPath("KAVRO")));
    EXPECT_TRUE(f.recordedCommands().empty());
}

// result is unzip's faked exit code. A startErrno with result -1 mimics a launch failure, which is
// fatal (3). Codes 0 and 1 finish (0). Codes 9 and 11 show the box, bring the page back, and Esc
// then leaves (2).
TEST_F(InstallSequence, ExtractionResultsDecideTheEnd) {
    // A failed extraction brings the packages page back; Esc there leaves.
    struct Case {
        int result, startErrno, exitCode;
        const char* shown;
    } cases[] = {
        {0, 0, 0, ""},
        {1, 0, 0, ""}, // unzip's warnings do not stop the installation
        {-1, ENOENT, 3,
         "Package extraction \\(launching unzip\\) failed: No such file or directory"},
        {9, 0, 2, "Package extraction failed: unzip ended with code 9\\. No zipfiles found\\."},
        {11, 0, 2, "Package extraction failed: unzip ended with code 11\\. No zipfiles found\\."},
    };
    // commands.txt is not cleared between cases, so the check after the loop reads the first
    // case's unzip line.
    for (const auto& c : cases) {
        InstallerFixture::Programs programs;
        // unzipCodes holds one code per unzip call, taken in turn; the retry test below gives {9,
        // 0}.
        programs.unzipCodes = {c.result};
        programs.unzipErrno = c.startErrno;
        // The expected box text has "No zipfiles found." right after the code, so the first line
        // of this output does not appear between them.
        programs.unzipErrors = "unzip:  cannot find or open A:/pkgs//*.zip.\nNo zipfiles found.\n";
        f.fakePrograms(programs);
        // Success goes straight to the startup-file dialog. Every failure needs OK on its box, and
        // the non-fatal ones also need Esc on the returned page.
        EXPECT_EXIT(
            {
                f.driver.key(kbEnter).key(kbEnter).type("A:/pkgs/").key(kbEnter);
                f.dumpScreen();
                if (c.exitCode == 0)
                    saveAsBackup(f.driver);
                else
                    f.driver.key(kbEnter);                // OK on the error box
                if (c.exitCode == 2) f.driver.key(kbEsc); // the packages page again
                f.runInstaller();
            },
            ExitedWithCode(c.exitCode), c.shown)
            << "unzip result " << c.result;
    }
    // A trailing slash on the packages page is kept: the pattern gets a second one.
    EXPECT_EQ(f.recordedCommands().at(0), "unzip -o A:/pkgs//*.zip -d C:/KAVRO > /dev/null");
}

TEST_F(InstallSequence, FailedExtractionShowsThePackagesPageAgainWithWhatWasTyped) {
    // A retry after a failed extraction must keep the typed text and go through the second
    // numeric-tail check. DOS 7 plus disabled tails makes that check offer re-enabling.
    InstallerFixture::Programs programs = numericTailsDisabled();
    programs.unzipCodes = {9, 0};
    programs.unzipErrors = "No zipfiles found.\n";
    // DOS 7 adds the first check before the installation page; it finds the tails disabled and
    // asks nothing, so exportLine comes first in the log.
    f.configureWith({{"KIRNEX_DOS_VERSION", "7"}, {"KIRNEX_WINDOWS", "1"}});
    f.fakePrograms(programs);
    std::string pageAgain;
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter).key(kbEnter).type("A:/EMPTY").key(kbEnter);
            f.dumpScreen();                                 // the error box
            f.driver.key(kbEnter);                          // OK
            f.dumpScreen();                                 // the packages page again
            f.driver.key(kbCtrlY).type("A:/").key(kbEnter); // Next retries
            f.dumpScreen();                                 // numeric tails are offered back
            f.driver.key(kbEnter);
            saveAsBackup(f.driver);
            f.runInstaller();
        },
        ExitedWithCode(0),
        "Package extraction failed: unzip ended with code 9\\. No zipfiles found\\."
        "(.|\n)*Packages directory(.|\n)*A:/EMPTY(.|\n)*re-enable numeric tails");
    // The expected order is check, failed unzip of A:/EMPTY, retry with A:/ (double slash), second
    // check, then the re-enable import chosen with Enter.
    EXPECT_EQ(
        f.recordedCommandsWithoutTempNames(),
        (std::vector<std::string>{exportLine, "unzip -o A:/EMPTY/*.zip -d C:/KAVRO > /dev/null",
                                  "unzip -o A://*.zip -d C:/KAVRO > /dev/null", exportLine,
                                  "regedit onnumtl.reg"}));
}

// A path under /dev is refused with a box and the page stays open for a new entry.
TEST_F(InstallSequence, RefusedInstallationPathKeepsThePageOpen) {
    f.fakePrograms();
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter).key(kbCtrlY).type("C:/dev/kavro").key(kbEnter);
            f.dumpScreen(); // the error box
            f.driver.key(kbEnter).key(kbCtrlY).type("C:/kavro").key(kbEnter);
            f.driver.type("A:").key(kbEnter);
            saveAsBackup(f.driver);
            f.runInstaller();
        },
        ExitedWithCode(0), "You cannot install KAVRO in /dev");
    // The accepted path was typed in lower case and the directory is made with that case.
    EXPECT_TRUE(fs::is_directory(f.hostPath("kavro")));
    // The refused path created nothing, not even its first folder.
    EXPECT_FALSE(fs::exists(f.hostPath("dev")));
}

namespace {

// Dialog cells on 80 x 25: Question (60 x 12) at (10, 6), its Yes button at
// (12..28, 15); Enable Numeric Tails (60 x 11) at (10, 7), its close icon at 13.
constexpr int questionYesX = 18, questionButtonY = 15;
// Screen cell of the Enable Numeric Tails dialog's close icon.
constexpr int enableCloseX = 13, enableCloseY = 7;

} // namespace

// Only version "7" puts the Question before the installation page and adds the first registry
// export. 8, 6 and an unset version go straight to the path.
TEST_F(InstallSequence, NumericTailQuestionComesFirstOnlyOnDos7) {
    struct Case {
        const char* version;
        const char* firstScreen;
        std::vector<std::string> commands;
    } cases[] = {
        {"7",
         "So, are you going to use KAVRO in both ways\\?",
         {exportLine, unzipLine, exportLine}},
        {"8", "Enter the KAVRO installation path", {unzipLine, exportLine}},
        {"6", "Enter the KAVRO installation path", {unzipLine, exportLine}},
        {"", "Enter the KAVRO installation path", {unzipLine, exportLine}},
    };
    for (const auto& c : cases) {
        fs::remove(f.root + "/commands.txt");
        f.configureWith({{"KIRNEX_DOS_VERSION", c.version}, {"KIRNEX_WINDOWS", "1"}});
        f.fakePrograms();
        // On DOS 7 Alt+N answers No to the Question; the Enter keys after it then land on the
        // installation page as in the other cases.
        bool dos7 = std::string(c.version) == "7";
        EXPECT_EXIT(
            {
                f.driver.key(kbEnter);
                f.dumpScreen();
                if (dos7) f.driver.key(kbAltN); // No: go on with the installation
                f.driver.key(kbEnter).type("A:").key(kbEnter);
                saveAsBackup(f.driver);
                f.runInstaller();
            },
            ExitedWithCode(0), c.firstScreen)
            << "DOS " << c.version;
        EXPECT_EQ(f.recordedCommandsWithoutTempNames(), c.commands) << "DOS " << c.version;
    }
}

// Yes, clicked at (18, 15), imports nonumtl.reg and ends with code 1 before anything is installed.
// The closing text depends on KIRNEX_WINDOWS: "1" asks for a restart, "0" asks to start Windows.
TEST_F(InstallSequence, YesInTheQuestionDisablesNumericTailsAndAsksForARestart) {
    struct Case {
        const char* windows;
        const char* shown;
    } cases[] = {
        {"1", "Now please restart your computer and rerun Kirnex\\."},
        {"0", "Now please start Windows and run Kirnex from there\\."},
    };
    for (const auto& c : cases) {
        fs::remove(f.root + "/commands.txt");
        f.configureWith({{"KIRNEX_DOS_VERSION", "7"}, {"KIRNEX_WINDOWS", c.windows}});
        f.fakePrograms();
        EXPECT_EXIT(
            {
                f.driver.key(kbEnter).click(questionYesX, questionButtonY);
                f.dumpScreen();
                f.driver.key(kbEnter);
                f.runInstaller();
            },
            ExitedWithCode(1), c.shown)
            << "Windows " << c.windows;
        EXPECT_EQ(f.recordedCommandsWithoutTempNames(),
                  (std::vector<std::string>{exportLine, "regedit nonumtl.reg"}));
        EXPECT_FALSE(fs::exists(f.hostPath("KAVRO"))) << "nothing installed before the restart";
    }
}

// Yes (Enter), No (Alt+N) and Exit (Alt+E) on the offer after the extraction. Only Yes imports
// onnumtl.reg, and only Exit ends with code 2.
TEST_F(InstallSequence, DisabledNumericTailsAreOfferedBackAfterTheExtraction) {
    struct Case {
        const char* way;
        ushort key;
        int exitCode;
        std::vector<std::string> commands;
    } cases[] = {
        {"Yes (the default)",
         kbEnter,
         0,
         {exportLine, unzipLine, exportLine, "regedit onnumtl.reg"}},
        {"No", kbAltN, 0, {exportLine, unzipLine, exportLine}},
        {"Exit", kbAltE, 2, {exportLine, unzipLine, exportLine}},
    };
    for (const auto& c : cases) {
        fs::remove(f.root + "/commands.txt");
        // On DOS 7 the first check finds them disabled and asks nothing.
        f.configureWith({{"KIRNEX_DOS_VERSION", "7"}, {"KIRNEX_WINDOWS", "1"}});
        // The case's key is sent after the dump of the offer. With Exit, the queued saveAsBackup
        // keys are never read because the run has already ended.
        f.fakePrograms(numericTailsDisabled());
        EXPECT_EXIT(
            {
                f.driver.key(kbEnter).key(kbEnter).type("A:").key(kbEnter);
                f.dumpScreen();
                f.driver.key(c.key);
                saveAsBackup(f.driver);
                f.runInstaller();
            },
            ExitedWithCode(c.exitCode), "Do you want to re-enable numeric tails now\\?")
            << c.way;
        EXPECT_EQ(f.recordedCommandsWithoutTempNames(), c.commands) << c.way;
        EXPECT_TRUE(fs::is_directory(f.hostPath("KAVRO"))) << c.way;
    }
    // The close icon is a way out too.
    f.configureWith({});
    f.fakePrograms(numericTailsDisabled());
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter).key(kbEnter).type("A:").key(kbEnter).click(enableCloseX,
                                                                             enableCloseY);
            f.runInstaller();
        },
        ExitedWithCode(2), "");
}

// A regedit that cannot be launched is fatal wherever the check happens. On DOS 7 that is right
// after Welcome; on "0" it is after the extraction, hence the extra pages.
TEST_F(InstallSequence, RegeditThatCannotBeStartedIsFatal) {
    struct Case {
        const char* version;
        const char* shown;
    } cases[] = {
        {"7", "Registry check \\(launching regedit\\) failed: No such file or directory"},
        {"0", "Registry check \\(launching regedit\\) failed: No such file or directory"},
    };
    for (const auto& c : cases) {
        f.configureWith({{"KIRNEX_DOS_VERSION", c.version}});
        InstallerFixture::Programs programs;
        // A launch error here makes the faked regedit fail to start, not end with a code.
        programs.regeditErrno = ENOENT;
        f.fakePrograms(programs);
        EXPECT_EXIT(
            {
                f.driver.key(kbEnter);
                if (std::string(c.version) != "7") f.driver.key(kbEnter).type("A:").key(kbEnter);
                f.dumpScreen();
                f.driver.key(kbEnter);
                f.runInstaller();
            },
            ExitedWithCode(3), c.shown)
            << "DOS " << c.version;
    }
}

// Each way out of the startup-file dialog decides AUTOEXEC.BAT and its backup. "Save changes"
// appends the lines, "Save as backup" writes old plus added to autoexec.zqb, and Exit or Esc
// writes nothing and ends with code 2.
TEST_F(InstallSequence, StartupFileDialogEndsTheSequence) {
    const std::string old = "@ECHO OFF\r\nPROMPT $P$G\r\n";
    // CRLF line ends and a leading blank line, as the installer writes them after the existing
    // text.
    const std::string added = "\r\nREM Following two lines were added by Kirnex, the KAVRO "
                              "installer\r\nSET PATH=C:/KAVRO/bin;%PATH%\r\nSET "
                              "KAVRO=C:/KAVRO/kavro.env\r\n";
    struct Case {
        const char* way;
        std::function<void(THeadlessDriver&)> script;
        int exitCode;
        std::string autoexec, backup; // "-": no such file
    } cases[] = {
        {"Save changes", [](THeadlessDriver& d) { d.key(kbAltS).key(kbEnter); }, 0, old + added,
         old},
        {"Save as backup", [](THeadlessDriver& d) { d.key(kbAltB).key(kbEnter); }, 0, old,
         old + added},
        {"Exit", [](THeadlessDriver& d) { d.key(kbAltE); }, 2, old, "-"},
        {"Esc", [](THeadlessDriver& d) { d.key(kbEsc); }, 2, old, "-"},
    };
    // Read in binary so the CRLF bytes are compared exactly; a missing file reads as "-".
    auto content = [&](const char* name) {
        std::ifstream in(f.hostPath(name), std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("-");
    };
    for (const auto& c : cases) {
        // The backup is removed and AUTOEXEC.BAT rewritten so each case starts from the same disk.
        fs::remove(f.hostPath("autoexec.zqb"));
        std::ofstream(f.hostPath("AUTOEXEC.BAT"), std::ios::binary) << old;
        f.fakePrograms();
        EXPECT_EXIT(
            {
                f.driver.key(kbEnter).key(kbEnter).type("A:").key(kbEnter);
                f.dumpScreen();
                c.script(f.driver);
                f.runInstaller();
            },
            ExitedWithCode(c.exitCode), "Proposed autoexec\\.bat file:")
            << c.way;
        EXPECT_EQ(content("AUTOEXEC.BAT"), c.autoexec) << c.way;
        EXPECT_EQ(content("autoexec.zqb"), c.backup) << c.way;
        // The upper-case name found on the host is the one written to; no lower-case copy is made
        // beside it.
        EXPECT_FALSE(fs::exists(f.hostPath("autoexec.bat"))) << c.way << ": a second file";
        EXPECT_TRUE(fs::is_directory(f.hostPath("KAVRO"))) << c.way;
    }
}

// A failed re-enable import (code 1) shows its box with regedit's errors and then the startup-file
// dialog anyway. Saving then still ends with code 3, while Exit ends with code 2.
TEST_F(InstallSequence, FailedReEnableIsReportedAndTheRunGoesOnToEndWithCode3) {
    struct Case {
        const char* way;
        ushort key; // in the startup-file dialog
        int exitCode;
    } cases[] = {
        {"Save as backup", kbAltB, 3},
        {"Exit", kbAltE, 2},
    };
    for (const auto& c : cases) {
        fs::remove(f.root + "/commands.txt");
        InstallerFixture::Programs programs = numericTailsDisabled();
        // importCode fails only the onnumtl.reg import; the export check still succeeds and
        // reports the tails disabled.
        programs.importCode = 1;
        programs.regeditErrors = "regedit: cannot write the registry: Read-only file system\n";
        f.fakePrograms(programs);
        EXPECT_EXIT(
            {
                f.driver.key(kbEnter).key(kbEnter).type("A:").key(kbEnter);
                f.driver.key(kbEnter); // Enable Numeric Tails: Yes
                f.dumpScreen();
                f.driver.key(kbEnter); // OK on the error box
                f.dumpScreen();
                f.driver.key(c.key).key(kbEnter);
                f.runInstaller();
            },
            ExitedWithCode(c.exitCode),
            "Registry update failed: regedit ended with code 1\\. regedit: cannot write the "
            "registry: Read-only file system(.|\n)*Proposed autoexec\\.bat file:")
            << c.way;
        // No DOS version is configured, so there is no first check: unzip, the one export, the
        // import.
        EXPECT_EQ(f.recordedCommandsWithoutTempNames(),
                  (std::vector<std::string>{unzipLine, exportLine, "regedit onnumtl.reg"}))
            << c.way;
    }
}

TEST_F(InstallSequence, FailedRegistryCheckIsReportedAndAsksNothing) {
    // On DOS 7 both checks fail: neither the Question nor Enable Numeric Tails
    // is shown, and the run ends with code 3 after the startup-file dialog.
    f.configureWith({{"KIRNEX_DOS_VERSION", "7"}, {"KIRNEX_WINDOWS", "1"}});
    InstallerFixture::Programs programs;
    // Both exports end with code 1, so each check shows its box and asks nothing further.
    programs.exportCode = 1;
    programs.regeditErrors = "regedit: cannot read the registry: Permission denied\n";
    f.fakePrograms(programs);
    // The same box text must appear twice in the dumps, once per check, before the startup-file
    // dialog.
    const char* box = "Registry check failed: regedit ended with code 1\\. regedit: cannot read "
                      "the registry: Permission denied";
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter); // Welcome
            f.dumpScreen();        // the first check's box
            f.driver.key(kbEnter).key(kbEnter).type("A:").key(kbEnter);
            f.dumpScreen(); // the second check's box
            f.driver.key(kbEnter);
            f.dumpScreen();
            saveAsBackup(f.driver);
            f.runInstaller();
        },
        ExitedWithCode(3),
        std::string(box) + "(.|\n)*" + box + "(.|\n)*Proposed autoexec\\.bat file:");
    // Both failed exports are still recorded, around the unzip, and no import follows.
    EXPECT_EQ(f.recordedCommandsWithoutTempNames(),
              (std::vector<std::string>{exportLine, unzipLine, exportLine}));
}
