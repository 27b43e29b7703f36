// The install sequence with answers: answered steps show no dialog, the others
// do; a silent run needs no screen and says its boxes as lines; a recording
// holds what the user answered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/testing/installer_fixture.h"
#include "run/testing/make_zip.h"
#include "tv/silent_driver.h"
#include "tv/tv.h"

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

namespace {

// The regedit export of the FileSystem key, as recordedCommandsWithoutTempNames gives it with the
// temporary file name replaced by TMP; every run below that gets past the start records it at
// least once.
const std::string exportLine =
    "regedit /e TMP HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem";
// The startup file each test begins with, in DOS line ends, so that a backup or an appended block
// can be compared byte for byte.
const std::string oldAutoexec = "@ECHO OFF\r\nPROMPT $P$G\r\n";

// Reads the file whole and in binary, so CR LF pairs are kept. A file that cannot be opened reads
// as "-", so an expectation of "-" means the file must not be there, as with no autoexec.zqb when
// nothing was saved.
std::string contentOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("-");
}

// The block a save is expected to append: a CR LF that closes the old text, the remark, then the
// two SET lines built from the folder. For "C:/KAVRO" it ends "SET KAVRO=C:/KAVRO/kavro.env\r\n".
std::string addedLines(const std::string& dir) {
    return "\r\nREM Following two lines were added by Kirnex, the KAVRO installer\r\nSET PATH=" +
           dir + "/bin;%PATH%\r\nSET KAVRO=" + dir + "/kavro.env\r\n";
}

// Each test gets a fresh fixture whose C: holds oldAutoexec, configured as DOS 7 with Windows.
// Under that configuration every run below begins with the regedit export.
class Unattended : public ::testing::Test {
protected:
    InstallerFixture f;
    // The child of a silent death test writes here; the parent reads it back after the child has
    // exited.
    std::string out = f.root + "/stdout.txt";

    void SetUp() override {
        std::ofstream(f.hostPath("AUTOEXEC.BAT"), std::ios::binary) << oldAutoexec;
        f.configureWith({{"KIRNEX_DOS_VERSION", "7"}, {"KIRNEX_WINDOWS", "1"}});
    }

    // In a death test's child: the whole run without a screen, its standard
    // output (information lines and the summary) going to `out`.
    [[noreturn]] void runSilently(const std::string& answers) {
        // A failed redirect aborts, so the death test fails on its exit status rather than
        // matching output that went elsewhere.
        if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
        // Static, because runInstaller never returns and the screen keeps pointing at this driver.
        // The "kirnex: " prefix is what the information lines and the standard error patterns
        // below begin with.
        static TSilentDriver silent("kirnex: ", stdout, stderr);
        TScreen::setDriver(&silent);
        TRunOptions options;
        options.answers = InstallerFixture::answers(answers, true);
        options.silent = true;
        options.summary = true;
        f.runInstaller(std::move(options));
    }
};

} // namespace

// Every step after Welcome is answered, so only two keys are needed: one for Welcome and one for
// the save's message box. The screen is dumped between them, so the death test can match the box's
// text.
TEST_F(Unattended, AnsweredStepsAreTakenWithoutTheirDialogs) {
    f.fakePrograms();
    EXPECT_EXIT(
        {
            // Welcome is not a step with an answer; the save's message is a box.
            f.driver.key(kbEnter);
            f.dumpScreen();
            f.driver.key(kbEnter);
            TRunOptions options;
            options.answers = InstallerFixture::answers("disable-numeric-tails = no\n"
                                                        "install-dir = C:/Kavro Tools\n"
                                                        "packages-dir = A:/pkgs\n"
                                                        "autoexec = save\n");
            f.runInstaller(std::move(options));
        },
        ExitedWithCode(0), "Changes have been saved to autoexec\\.bat");
    // The folder is quoted because it holds a space. The export runs both before and after the
    // extraction.
    EXPECT_EQ(f.recordedCommandsWithoutTempNames(),
              (std::vector<std::string>{exportLine,
                                        "unzip -o A:/pkgs/*.zip -d \"C:/Kavro Tools\" > /dev/null",
                                        exportLine}));
    EXPECT_TRUE(fs::is_directory(f.hostPath("Kavro Tools")));
    EXPECT_EQ(contentOf(f.hostPath("AUTOEXEC.BAT")), oldAutoexec + addedLines("C:/Kavro Tools"));
    // The backup holds the startup file as it was before the save.
    EXPECT_EQ(contentOf(f.hostPath("autoexec.zqb")), oldAutoexec);
}

// Only packages-dir is answered, so the Question, the installation page and the autoexec step each
// show their dialog. The dump on the installation page puts its prompt on standard error for the
// death test.
TEST_F(Unattended, StepsWithoutAnAnswerShowTheirDialogs) {
    f.fakePrograms();
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter);             // Welcome
            f.driver.key(kbAltN);              // the Question: not answered
            f.dumpScreen();                    // the installation page
            f.driver.key(kbEnter);             // C:/KAVRO
            f.driver.key(kbAltB).key(kbEnter); // Update autoexec.bat
            TRunOptions options;
            options.answers = InstallerFixture::answers("packages-dir = A:/\n");
            f.runInstaller(std::move(options));
        },
        ExitedWithCode(0), "Enter the KAVRO installation path");
    EXPECT_EQ(f.recordedCommandsWithoutTempNames(),
              (std::vector<std::string>{exportLine, "unzip -o A://*.zip -d C:/KAVRO > /dev/null",
                                        exportLine}));
}

// A table of silent runs. Each case gives the programs' answers, the answers file, the exit code
// and a pattern for standard error. It also gives the exact standard output, the contents of
// AUTOEXEC.BAT and autoexec.zqb afterwards ("-" for absent) and the commands recorded. Exit codes
// seen here are 0 when the run completes, 1 when a restart is needed, and 3 when something failed.
TEST_F(Unattended, SilentRunEndsAsTheDialogsWould) {
    struct Case {
        const char* what;
        InstallerFixture::Programs programs;
        std::string answers;
        int exitCode;
        const char* stderrText;
        std::string stdoutText, autoexec, backup;
        std::vector<std::string> commands;
    };
    // enabled keeps the defaults. With disabled, regedit reports numeric tails off, so a run that
    // leaves them alone turns them on again with onnumtl.reg. failingUnzip does the same and also
    // has unzip end with code 9 and an error message.
    InstallerFixture::Programs enabled, disabled, failingUnzip;
    disabled.numericTailsEnabled = false;
    failingUnzip.numericTailsEnabled = false;
    failingUnzip.unzipCodes = {9};
    failingUnzip.unzipErrors = "No zipfiles found.\n";
    const std::string unzip = "unzip -o A://*.zip -d C:/KAVRO > /dev/null";
    // An archive whose one entry has mode 0120777, a symbolic link. Its case expects the refusal
    // message and no unzip command: the archive is refused before unzip is run.
    fs::create_directories(f.driveA + "/REFUSED");
    ASSERT_TRUE(run::test::makeZip(f.driveA + "/REFUSED/a1.zip", {{"lnk", "/elsewhere", 0120777}}));
    // The lines of a successful extraction into a new C:/KAVRO. All counts are 0 because the fake
    // unzip extracts nothing and the root of A: holds no archive.
    const std::string created = "kirnex: created the installation folder C:/KAVRO\n"
                                "kirnex: extracted 0 files of 0 archives in A:/ into C:/KAVRO: "
                                "0 new, 0 changed, 0 unchanged\n";
    Case cases[] = {
        {"defaults, save",
         enabled,
         "packages-dir = A:/\nautoexec = save\n",
         0,
         "^kirnex: Checking registry\\.\\.\\.\nkirnex: Extracting KAVRO packages\\.\\.\\.\n"
         "kirnex: Checking registry\\.\\.\\.\n$",
         "Changes have been saved to autoexec.bat. Your old autoexec.bat file is saved as "
         "autoexec.zqb\n" +
             created +
             "kirnex: left numeric tails enabled\n"
             "kirnex: added the KAVRO lines to C:/autoexec.bat; the old file is kept as "
             "C:/autoexec.zqb\n"
             "kirnex: changes made\n",
         oldAutoexec + addedLines("C:/KAVRO"),
         oldAutoexec,
         {exportLine, unzip, exportLine}},
        {"disable numeric tails: restart",
         enabled,
         "disable-numeric-tails = yes\npackages-dir = A:/\nautoexec = save\n",
         1,
         "Updating registry",
         "Now please restart your computer and rerun Kirnex.\n"
         "kirnex: disabled numeric tails: restart (or start Windows) and run kirnex again\n"
         "kirnex: changes made\n",
         oldAutoexec,
         "-",
         {exportLine, "regedit nonumtl.reg"}},
        {"enabled again by default, backup",
         disabled,
         "packages-dir = A:/\nautoexec = backup\n",
         0,
         "Updating registry",
         "Changes have been saved to autoexec.zqb. Your old autoexec.bat is left unaltered.\n" +
             created +
             "kirnex: enabled numeric tails again\n"
             "kirnex: saved the proposed C:/autoexec.bat as C:/autoexec.zqb; C:/autoexec.bat "
             "left as it was\n"
             "kirnex: changes made\n",
         oldAutoexec,
         oldAutoexec + addedLines("C:/KAVRO"),
         {exportLine, unzip, exportLine, "regedit onnumtl.reg"}},
        // The run did all it was asked to.
        {"leave",
         enabled,
         "packages-dir = A:/\nautoexec = leave\n",
         0,
         "",
         created + "kirnex: left numeric tails enabled\n"
                   "kirnex: left C:/autoexec.bat as it was\n"
                   "kirnex: changes made\n",
         oldAutoexec,
         "-",
         {exportLine, unzip, exportLine}},
        {"failed extraction: numeric tails still enabled again, startup file left",
         failingUnzip,
         "packages-dir = A:/\nautoexec = save\nenable-numeric-tails = yes\n",
         3,
         "kirnex: Package extraction failed: unzip ended with code 9\\. No zipfiles found\\.\n",
         "kirnex: created the installation folder C:/KAVRO\n"
         "kirnex: the extraction from A:/ failed: unzip ended with code 9\n"
         "kirnex: enabled numeric tails again\n"
         "kirnex: changes made\n",
         oldAutoexec,
         "-",
         {exportLine, unzip, exportLine, "regedit onnumtl.reg"}},
        {"refused archive: reported as a failed extraction, startup file left",
         enabled,
         "packages-dir = A:/REFUSED\nautoexec = save\n",
         3,
         "kirnex: Package extraction refused: A:/REFUSED/a1\\.zip holds a symbolic link, lnk\\.\n",
         "kirnex: created the installation folder C:/KAVRO\n"
         "kirnex: the extraction from A:/REFUSED was refused; nothing was extracted\n"
         "kirnex: left numeric tails enabled\n"
         "kirnex: changes made\n",
         oldAutoexec,
         "-",
         {exportLine, exportLine}},
        {"directory that cannot be created",
         enabled,
         "install-dir = C:/missing/KAVRO\npackages-dir = A:/\nautoexec = save\n",
         3,
         "kirnex: KAVRO directory creation failed: No such file or directory\n",
         "kirnex: nothing changed\n",
         oldAutoexec,
         "-",
         {exportLine}},
    };
    // Cases share one fixture, so each starts by undoing what the last one left. It removes the
    // commands file, the backup and the installation folder, and restores AUTOEXEC.BAT.
    for (const auto& c : cases) {
        fs::remove(f.root + "/commands.txt");
        fs::remove(f.hostPath("autoexec.zqb"));
        fs::remove_all(f.hostPath("KAVRO"));
        std::ofstream(f.hostPath("AUTOEXEC.BAT"), std::ios::binary) << oldAutoexec;
        f.fakePrograms(c.programs);
        // The run happens in the child; the checks after it read the files the child left on the
        // drives.
        EXPECT_EXIT(runSilently(c.answers), ExitedWithCode(c.exitCode), c.stderrText) << c.what;
        EXPECT_EQ(contentOf(out), c.stdoutText) << c.what;
        EXPECT_EQ(contentOf(f.hostPath("AUTOEXEC.BAT")), c.autoexec) << c.what;
        EXPECT_EQ(contentOf(f.hostPath("autoexec.zqb")), c.backup) << c.what;
        EXPECT_EQ(f.recordedCommandsWithoutTempNames(), c.commands) << c.what;
    }
}

// The recording lists the steps answered, in order, whether the run ends normally or is left
// early. With unzipCodes {9, 0}, the first extraction fails and its retry succeeds, so only the
// retried packages-dir is recorded.
TEST_F(Unattended, RecordingHoldsTheAnswersGivenWhateverTheEnd) {
    std::string record = f.root + "/answers.txt";
    struct Case {
        const char* what;
        std::function<void(THeadlessDriver&)> script;
        int exitCode;
        std::string recorded;
    } cases[] = {
        {"to the end",
         [](THeadlessDriver& d) {
             d.key(kbEnter).key(kbAltN);                   // Welcome, Question: No
             d.key(kbCtrlY).type("C:/KV").key(kbEnter);    // installation page
             d.type("A:/EMPTY").key(kbEnter).key(kbEnter); // a failed extraction
             d.key(kbCtrlY).type("A:/").key(kbEnter);      // and its retry
             d.key(kbAltS).key(kbEnter);                   // Save changes
         },
         0,
         "disable-numeric-tails = no\ninstall-dir = C:/KV\npackages-dir = A:/\nautoexec = save\n"},
        {"left on the packages page",
         [](THeadlessDriver& d) { d.key(kbEnter).key(kbAltN).key(kbEnter).key(kbEsc); }, 2,
         "disable-numeric-tails = no\ninstall-dir = C:/KAVRO\n"},
    };
    for (const auto& c : cases) {
        fs::remove(record);
        InstallerFixture::Programs programs;
        // The n-th unzip answers with the n-th code: the first fails with 9 and every later one
        // succeeds.
        programs.unzipCodes = {9, 0};
        f.fakePrograms(programs);
        EXPECT_EXIT(
            {
                c.script(f.driver);
                TRunOptions options;
                options.recordFile = record;
                f.runInstaller(std::move(options));
            },
            ExitedWithCode(c.exitCode), "")
            << c.what;
        // The recording is a header line followed by the steps answered. The case left with Esc
        // exits with 2 and holds only the two steps that were answered before the packages page.
        EXPECT_EQ(contentOf(record),
                  "# Answers for kirnex --answers FILE: the steps answered, in their order.\n" +
                      c.recorded)
            << c.what;
    }
}

// Counts are made against what C:/KAVRO holds before the run. bin/kv.exe matches and is unchanged,
// doc/faq.txt is missing and is new, and kavro.env matches only the first archive while the second
// one's text is what ends up, so it is changed. The "bin/" entry is a folder and is not counted,
// which gives 3 files of 2 archives.
TEST_F(Unattended, SummaryCountsTheArchivesFilesAndARerunChangesNothing) {
    f.fakePrograms();
    ASSERT_TRUE(run::test::makeZip(
        f.driveA + "/a.zip", {{"bin/", ""}, {"bin/kv.exe", "tool"}, {"kavro.env", "KAVRO=1"}}));
    ASSERT_TRUE(run::test::makeZip(f.driveA + "/b.zip",
                                   {{"doc/faq.txt", "faq"}, {"kavro.env", "KAVRO=2"}}));
    fs::create_directories(f.hostPath("KAVRO/bin"));
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(f.hostPath(name), std::ios::binary) << content;
    };
    write("KAVRO/bin/kv.exe", "tool");   // as the archive has it
    write("KAVRO/kavro.env", "KAVRO=1"); // as the first archive has it, not the last
    const std::string answers = "packages-dir = A:/\nautoexec = save\n";

    EXPECT_EXIT(runSilently(answers), ExitedWithCode(0), "");
    EXPECT_EQ(contentOf(out),
              "Changes have been saved to autoexec.bat. Your old autoexec.bat file is saved as "
              "autoexec.zqb\n"
              "kirnex: the installation folder C:/KAVRO is there already\n"
              "kirnex: extracted 3 files of 2 archives in A:/ into C:/KAVRO: 1 new, 1 changed, "
              "1 unchanged\n"
              "kirnex: left numeric tails enabled\n"
              "kirnex: added the KAVRO lines to C:/autoexec.bat; the old file is kept as "
              "C:/autoexec.zqb\n"
              "kirnex: changes made\n");

    // What unzip wrote (the fake one writes nothing): the same run again
    // finds everything in place.
    fs::create_directories(f.hostPath("KAVRO/doc"));
    // With the files as the archives leave them, all three count as unchanged on the rerun.
    write("KAVRO/doc/faq.txt", "faq");
    write("KAVRO/kavro.env", "KAVRO=2");
    // The rerun finds the KAVRO lines in place, so it neither writes AUTOEXEC.BAT nor touches the
    // backup the first run made.
    EXPECT_EXIT(runSilently(answers), ExitedWithCode(0), "");
    EXPECT_EQ(contentOf(out),
              "C:/autoexec.bat already holds these lines; nothing was changed.\n"
              "kirnex: the installation folder C:/KAVRO is there already\n"
              "kirnex: extracted 3 files of 2 archives in A:/ into C:/KAVRO: 0 new, 0 changed, "
              "3 unchanged\n"
              "kirnex: left numeric tails enabled\n"
              "kirnex: left C:/autoexec.bat as it was: it holds the KAVRO lines already\n"
              "kirnex: nothing changed\n");
    EXPECT_EQ(contentOf(f.hostPath("AUTOEXEC.BAT")), oldAutoexec + addedLines("C:/KAVRO"));
    EXPECT_EQ(contentOf(f.hostPath("autoexec.zqb")), oldAutoexec) << "the original is kept";
}
