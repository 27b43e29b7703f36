// The numeric-tail setting: the export and its search, the import, the
// Windows probe, and the two dialogs with every way out, against a stand-in
// regedit that the tests control.
#include "sysconf/numeric_tails.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dos/command_line.h"
#include "dos/drives.h"
#include "dos/system.h"
#include "dos/testing/temp_drives.h"
#include "dos/testing/test_support.h"
#include "sysconf/sequence_exits.h"
#include "tv/testing/headless_app.h"
#include "tv/testing/screen_reading.h"
#include "tv/tv.h"

namespace fs = std::filesystem;

namespace {

// The header line of numericTailKey as an export writes it: in brackets and ending with CR LF;
// exportOf puts it after the REGEDIT4 header.
constexpr const char* keyLine =
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem]\r\n";

// Splits a command line with dos::parseCommandLine; the runners take words[2] of an export line as
// the file regedit is to write.
std::vector<std::string> wordsOf(const char* line) {
    dos::CommandLine parsed;
    dos::parseCommandLine(line, parsed);
    return parsed.words;
}

// How a test saw the process end: the recorded exit throws this, so that the
// code after a call that never returns is not run.
struct Ended {
    // Which exit threw: "cancelled", "fatal" or "exit".
    std::string how;
};

// A regedit that the test controls: every command line is recorded; an export
// writes `exportText` into the named file (nothing when it is empty) and an
// import toggles nothing; both answer `exitCode`. While it "runs" it looks at
// the screen.
struct FakeRegedit {
    // Left empty, no file is written at all, which is how the tests make an export that never
    // comes.
    std::string exportText;
    // Answered for exports and imports alike; any value but 0 is taken by the code as regedit
    // reporting a failure.
    int exitCode = 0;
    int startErrno = 0; // non-zero: regedit cannot be started
    // Handed back through errorTail only when the caller asks for it and the start succeeded.
    std::string errors; // what it writes to its standard error
    // Every line the runner was given, including those whose start failed; tests clear it between
    // cases.
    std::vector<std::string> commands;
    // Set from the third word of an export line only, so after an import it still names the last
    // export's file.
    std::string exportFile;
    // Read while the command runs, so the words of the Please Wait window shown around it can be
    // checked.
    std::string screenDuringRun;

    // Installs the runner for the whole process; the fixture builds a new one for each test, so a
    // test that calls dos::setRunner itself changes only its own runs.
    explicit FakeRegedit(THeadlessDriver& driver) {
        dos::setRunner([this, &driver](const char* line, std::string* errorTail) {
            commands.push_back(line);
            screenDuringRun = driver.text();
            // A start failure comes before any output: errno is set and -1 answered, which
            // registryContains and updateRegistry turn into exits.fatalError.
            if (startErrno) {
                errno = startErrno;
                return -1;
            }
            if (errorTail) *errorTail = errors;
            std::vector<std::string> words = wordsOf(line);
            // An export line has four words (regedit, /e, file, key) and an import two, so only
            // exports write a file.
            if (words.size() == 4 && words[1] == "/e") {
                exportFile = words[2];
                if (!exportText.empty()) std::ofstream(exportFile, std::ios::binary) << exportText;
            }
            return exitCode;
        });
    }
};

// Records each way out and ends the call with Ended.
struct RecordingExits {
    // One entry per exit taken: "fatal: ", "error: " or "note: " with its text, or "exit N" and
    // "cancelled".
    std::vector<std::string> log;
    // Stands in for an answers file when set.
    std::function<ushort(TStep, const std::function<ushort()>&)> answer;
    // The lambdas capture this, so this object must outlive every TSequenceExits it returns; the
    // order is exitIfCancelled, fatalError, reportError, exit, note, answer.
    TSequenceExits exits() {
        return {
            [this](ushort command) {
                // Only cmCancel ends the call; cmYes and cmNo return to the caller as commands.
                if (command != cmCancel) return;
                log.push_back("cancelled");
                throw Ended{"cancelled"};
            },
            [this](const char* format) {
                // fatalError gets a format with one %s for strerror(errno), so errno must be set
                // by the caller before it, as with ENAMETOOLONG.
                char text[304];
                std::snprintf(text, sizeof text, format, std::strerror(errno));
                log.push_back(std::string("fatal: ") + text);
                // fatalError and exit throw so that code after a call that would end the process
                // is not run; reportError and note return, and the call goes on.
                throw Ended{"fatal"};
            },
            [this](const char* message) { log.push_back(std::string("error: ") + message); },
            [this](int code) {
                log.push_back("exit " + std::to_string(code));
                throw Ended{"exit"};
            },
            [this](const char* line) { log.push_back(std::string("note: ") + line); },
            answer,
        };
    }
};

// Members are built in declaration order: ui must come before regedit, whose runner keeps a
// reference to ui.driver.
class NumericTails : public ::testing::Test {
protected:
    dos::test::TempDrives drives;
    THeadlessApp ui;
    FakeRegedit regedit{ui.driver};
    RecordingExits ends;
    // Short enough for tests, long enough that a late writer is waited for.
    TExportWait quickWait{2, 300};

    // Each call builds fresh exits from ends and polls every 2 ms for at most 300 ms.
    TRegistryAnswer check() {
        return numericTailsEnabled(TProgram::deskTop, ends.exits(), quickWait);
    }
};

constexpr TRegistryAnswer yes = TRegistryAnswer::yes, no = TRegistryAnswer::no,
                          unknown = TRegistryAnswer::unknown;

// For example exportOf("\"NameNumericTail\"=hex:01\r\n") gives REGEDIT4, a blank line, the key
// line, that value line and a closing CR LF.
std::string exportOf(const std::string& valueLines) {
    return std::string("REGEDIT4\r\n\r\n") + keyLine + valueLines + "\r\n";
}

} // namespace

// The search is for exact bytes anywhere: hex:01,02,03 holds the line and matches, LF line ends
// match because the needle carries no line end, while other letter case or a blank before hex does
// not.
TEST_F(NumericTails, ExportIsSearchedForTheExactLine) {
    struct Case {
        const char* what;
        std::string text;
        TRegistryAnswer enabled;
    } cases[] = {
        {"the value holding 01", exportOf("\"NameNumericTail\"=hex:01\r\n"), yes},
        {"a longer list beginning with 01", exportOf("\"NameNumericTail\"=hex:01,02,03\r\n"), yes},
        {"LF line ends", "REGEDIT4\n\n[x]\n\"NameNumericTail\"=hex:01\n", yes},
        {"NUL bytes before the line", std::string("\0\0x", 3) + "\"NameNumericTail\"=hex:01", yes},
        {"the value holding 00", exportOf("\"NameNumericTail\"=hex:00\r\n"), no},
        {"a double-word value", exportOf("\"NameNumericTail\"=dword:00000001\r\n"), no},
        {"other letter case", exportOf("\"namenumerictail\"=hex:01\r\n"), no},
        {"a blank before hex", exportOf("\"NameNumericTail\"= hex:01\r\n"), no},
        {"the value missing", exportOf("\"Other\"=hex:01\r\n"), no},
        {"the header alone", "REGEDIT4\r\n\r\n", no},
    };
    // Each case runs one export; the file it wrote must be removed afterwards whatever the answer.
    for (const auto& c : cases) {
        regedit.exportText = c.text;
        regedit.commands.clear();
        EXPECT_EQ(check(), c.enabled) << c.what;
        ASSERT_EQ(regedit.commands.size(), 1u) << c.what;
        EXPECT_FALSE(fs::exists(regedit.exportFile)) << c.what << ": the export stays behind";
    }
    // Neither yes nor no goes through any exit.
    EXPECT_TRUE(ends.log.empty());
}

// The line must be "regedit /e ", the file, a blank and the key; the middle part is the file name
// the runner took as words[2].
TEST_F(NumericTails, ExportCommandLineNamesAPrivateTemporaryFileAndTheKey) {
    regedit.exportText = exportOf("\"NameNumericTail\"=hex:01\r\n");
    check();
    ASSERT_EQ(regedit.commands.size(), 1u);
    const std::string& line = regedit.commands[0];
    std::string prefix = "regedit /e ";
    std::string suffix = " HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    // Guards the substr below: with a line no longer than prefix and suffix, its length would wrap
    // around.
    ASSERT_GT(line.size(), prefix.size() + suffix.size());
    EXPECT_EQ(line.substr(line.size() - suffix.size()), suffix) << line;
    std::string file = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    EXPECT_EQ(file, regedit.exportFile);
    // In a folder of this process's own, which no other user can write to.
    struct stat st {};
    ASSERT_EQ(::stat(fs::path(file).parent_path().c_str(), &st), 0);
    // No permission bit for group or others on the folder that holds the temporary file.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_NE(regedit.screenDuringRun.find("Please Wait"), std::string::npos);
    EXPECT_NE(regedit.screenDuringRun.find("Checking registry..."), std::string::npos);
}

// 10 << 20 is 10485760 bytes, below exportTextLimit (16 << 20 = 16777216), so the whole file is
// read and the line after the filler is found.
TEST_F(NumericTails, TenMegabyteExportIsReadWhole) {
    std::string big(10 << 20, 'x');
    regedit.exportText = exportOf(big + "\r\n\"NameNumericTail\"=hex:01\r\n");
    EXPECT_EQ(check(), yes);
}

TEST_F(NumericTails, ExportLargerThanTheBoundIsNotReadAndAnswersUnknown) {
    // A sparse file past the bound, with the line at its start.
    dos::setRunner([&](const char* line, std::string*) {
        regedit.exportFile = wordsOf(line)[2];
        std::ofstream(regedit.exportFile, std::ios::binary) << "\"NameNumericTail\"=hex:01\r\n";
        fs::resize_file(regedit.exportFile, exportTextLimit + 1);
        return 0;
    });
    // Not "no": that would offer to enable numeric tails while the line says they are on.
    EXPECT_EQ(check(), unknown);
    EXPECT_EQ(ends.log, std::vector<std::string>{
                            "note: registry export of 16777217 bytes is too large to be read; "
                            "the numeric-tail setting is not known"});
    EXPECT_FALSE(fs::exists(regedit.exportFile));
}

TEST_F(NumericTails, WaitEndsWhenTheExportNeverComes) {
    // No file at all.
    regedit.exportText = "";
    EXPECT_EQ(check(), no);
    // An empty file.
    dos::setRunner([&](const char* line, std::string*) {
        std::ofstream(wordsOf(line)[2]);
        return 0;
    });
    EXPECT_EQ(check(), no);
    // A missing export goes through no exit: no note and no error.
    EXPECT_TRUE(ends.log.empty());
}

TEST_F(NumericTails, ExportWrittenAfterRegeditReturnedIsWaitedFor) {
    std::thread writer;
    // regedit returns 0 at once and a thread writes the export 40 ms later, past the first polls.
    dos::setRunner([&](const char* line, std::string*) {
        std::string file = wordsOf(line)[2];
        writer = std::thread([file] {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            // Written under another name and renamed, so the file appears with its whole size; a
            // poll could otherwise read a file only partly written.
            std::ofstream(file + ".part", std::ios::binary)
                << exportOf("\"NameNumericTail\"=hex:01\r\n");
            fs::rename(file + ".part", file);
        });
        return 0;
    });
    TRegistryAnswer enabled =
        numericTailsEnabled(TProgram::deskTop, ends.exits(), TExportWait{2, 5000});
    // Joined before the check: a std::thread still joinable when destroyed ends the process.
    writer.join();
    EXPECT_EQ(enabled, yes);
}

TEST_F(NumericTails, ExportThatRegeditReportsFailedIsReportedAndAnswersUnknownAtOnce) {
    struct Case {
        const char* errors;
        const char* shown;
    } cases[] = {
        {"", "error: Registry check failed: regedit ended with code 2."},
        {"regedit: cannot read the registry: Permission denied\n",
         "error: Registry check failed: regedit ended with code 2. regedit: cannot read the "
         "registry: Permission denied"},
    };
    for (const auto& c : cases) {
        regedit.exitCode = 2;
        regedit.errors = c.errors;
        // Even a file it left behind is not trusted, and none is waited for.
        regedit.exportText = exportOf("\"NameNumericTail\"=hex:01\r\n");
        ends.log.clear();
        // A limit of 60 seconds: were the failed export waited for or read, the test would take a
        // minute or answer yes; the code removes the file and answers at once.
        EXPECT_EQ(numericTailsEnabled(TProgram::deskTop, ends.exits(), TExportWait{2, 60000}),
                  unknown);
        // What regedit wrote is appended after a blank, and the shown message ends without the
        // newline it wrote.
        EXPECT_EQ(ends.log, std::vector<std::string>{c.shown});
        EXPECT_FALSE(fs::exists(regedit.exportFile));
    }
}

TEST_F(NumericTails, RegeditThatCannotBeStartedIsFatal) {
    // ENOENT makes the runner answer -1, so the check ends in exits.fatalError with strerror's
    // text for it.
    regedit.startErrno = ENOENT;
    EXPECT_THROW(check(), Ended);
    EXPECT_EQ(ends.log, std::vector<std::string>{
                            "fatal: Registry check (launching regedit) failed: No such file or "
                            "directory"});
    // The same for an import, here with EACCES.
    regedit.startErrno = EACCES;
    ends.log.clear();
    EXPECT_THROW(updateRegistry(TProgram::deskTop, ends.exits(), "nonumtl.reg"), Ended);
    EXPECT_EQ(ends.log,
              std::vector<std::string>{
                  "fatal: Registry update (launching regedit) failed: Permission denied"});
    // The Please Wait window is gone either way.
    TScreen::flush();
    // find answers (-1, -1) for text that is nowhere on the screen.
    EXPECT_EQ(ui.driver.find("Please Wait"), TPoint(-1, -1));
}

TEST_F(NumericTails, ImportRunsTheFileUnderItsWindowAndAFailedImportIsReported) {
    // The registry file's name is passed on as it stands, and the Updating registry... window
    // shows while regedit runs.
    EXPECT_TRUE(updateRegistry(TProgram::deskTop, ends.exits(), "onnumtl.reg"));
    EXPECT_EQ(regedit.commands, std::vector<std::string>{"regedit onnumtl.reg"});
    EXPECT_NE(regedit.screenDuringRun.find("Updating registry..."), std::string::npos);
    EXPECT_TRUE(ends.log.empty());

    // Exit code 1 makes updateRegistry answer false after one report through reportError.
    regedit.exitCode = 1;
    EXPECT_FALSE(updateRegistry(TProgram::deskTop, ends.exits(), "nonumtl.reg"));
    EXPECT_EQ(ends.log, std::vector<std::string>{
                            "error: Registry update failed: regedit ended with code 1."});

    // With what regedit said about it.
    ends.log.clear();
    regedit.errors = "regedit: cannot read nonumtl.reg: No such file or directory\n";
    EXPECT_FALSE(updateRegistry(TProgram::deskTop, ends.exits(), "nonumtl.reg"));
    EXPECT_EQ(ends.log, std::vector<std::string>{
                            "error: Registry update failed: regedit ended with code 1. regedit: "
                            "cannot read nonumtl.reg: No such file or directory"});
}

// Started from another folder, the installer imports the registry file that lies beside it.
TEST_F(NumericTails, ImportTakesTheFileBesideTheInstallerWhenTheCurrentFolderHasNone) {
    // The folder name holds a blank, so the command line must keep it one word; wordsOf proves
    // that by answering two words.
    const std::string own = drives.root + "/installed here";
    fs::create_directories(own);
    std::ofstream(own + "/onnumtl.reg") << "REGEDIT4\r\n";
    dos::setProgramDirectory(own);
    {
        // The current folder is drive A, which holds no onnumtl.reg, so the file is taken from the
        // program directory.
        dos::test::ScopedCurrentDirectory elsewhere(drives.driveA);
        updateRegistry(TProgram::deskTop, ends.exits(), "onnumtl.reg");
    }
    // Reset so that later tests look in the current folder again.
    dos::setProgramDirectory("");
    ASSERT_EQ(regedit.commands.size(), 1u);
    EXPECT_EQ(wordsOf(regedit.commands[0].c_str()),
              (std::vector<std::string>{"regedit", own + "/onnumtl.reg"}));
    EXPECT_TRUE(ends.log.empty());
}

TEST(WindowsRunning, OnlyOnDos7WithTheLongFileNameService) {
    struct Case {
        const char* version;
        const char* windows;
        bool running;
    } cases[] = {
        {"7", "1", true},  {"7", "0", false}, {"7", "", false},
        {"8", "1", false}, {"6", "1", false}, {"", "1", false},
    };
    for (const auto& c : cases) {
        // KIRNEX_DOS_VERSION and KIRNEX_WINDOWS set what the version test and the long-file-name
        // probe answer; only "7" with "1" gives true.
        dos::configure({{"KIRNEX_DOS_VERSION", c.version}, {"KIRNEX_WINDOWS", c.windows}});
        EXPECT_EQ(windowsRunning(), c.running) << "DOS " << c.version << " Windows " << c.windows;
    }
    // Cleared so the next test starts with no configuration.
    dos::configure({});
}

namespace {

// The Question dialog on 80 x 25: 60 x 12, centred at (10, 6).
constexpr int qx = 10, qy = 6;
// The Enable Numeric Tails dialog: 60 x 11, centred at (10, 7).
constexpr int ex = 10, ey = 7;

std::string row(const THeadlessDriver& d, int x0, int x1, int y) {
    return screenText(d, x0, x1, y);
}

} // namespace

// The then step runs once the dialog waits for input and reads its rows and button titles; Alt+N
// then chooses No, so the call returns.
TEST_F(NumericTails, QuestionDialogShowsItsTextsAndStartsOnYes) {
    std::vector<std::string> rows;
    std::vector<TPoint> buttons;
    ui.driver
        .then([&] {
            // Twelve rows from the title row down, the columns inside the frame.
            for (int y = qy; y < qy + 12; ++y)
                rows.push_back(row(ui.driver, qx + 1, qx + 59, y));
            for (const char* title : {"Yes", "No ", "Exit"})
                buttons.push_back(ui.driver.find(title));
        })
        .key(kbAltN);
    askDisableNumericTails(TProgram::deskTop, ends.exits());
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_NE(rows[0].find(" Question "), std::string::npos) << rows[0];
    EXPECT_EQ(rows[1], " If you are going to use KAVRO in both DOS box under");
    EXPECT_EQ(rows[2], " Windows and in plain DOS mode, this program will have");
    EXPECT_EQ(rows[3], " to update Windows registry to disable numeric tails in");
    EXPECT_EQ(rows[4], " short file names (See the KAVRO FAQ 22.19 for details).");
    EXPECT_EQ(rows[5], " However, this will require additional reboot.");
    EXPECT_EQ(rows[7], "     So, are you going to use KAVRO in both ways?");
    // Each title centred on its button's face: (2, 9, 18, 11), (22, 9, 38, 11), (42, 9, 58, 11).
    EXPECT_EQ(buttons,
              (std::vector<TPoint>{{qx + 8, qy + 9}, {qx + 28, qy + 9}, {qx + 47, qy + 9}}));
    // No neither exits nor imports.
    EXPECT_TRUE(ends.log.empty()) << "No returns to the sequence";
    EXPECT_TRUE(regedit.commands.empty()) << "No leaves the registry alone";
}

TEST_F(NumericTails, QuestionDialogWaysOut) {
    struct Case {
        const char* way;
        std::function<void(THeadlessDriver&)> script;
        std::vector<std::string> commands;
        std::string box;
        std::vector<std::string> log;
        bool windows;
    } cases[] = {
        {"No (Alt+N)", [](THeadlessDriver& d) { d.key(kbAltN); }, {}, "", {}, false},
        {"No (click)", [](THeadlessDriver& d) { d.click(qx + 29, qy + 9); }, {}, "", {}, false},
        {"Tab to No, Enter",
         [](THeadlessDriver& d) { d.key(kbTab).key(kbEnter); },
         {},
         "",
         {},
         false},
        {"Exit", [](THeadlessDriver& d) { d.key(kbAltE); }, {}, "", {"cancelled"}, false},
        {"Esc", [](THeadlessDriver& d) { d.key(kbEsc); }, {}, "", {"cancelled"}, false},
        {"close icon",
         [](THeadlessDriver& d) { d.click(qx + 3, qy); },
         {},
         "",
         {"cancelled"},
         false},
        {"Yes under Windows",
         [](THeadlessDriver& d) { d.key(kbAltY); },
         {"regedit nonumtl.reg"},
         "Now please restart your computer and rerun Kirnex. OK",
         {"exit 1"},
         true},
        {"Yes (Enter on the focused Yes) in plain DOS",
         [](THeadlessDriver& d) { d.key(kbEnter); },
         {"regedit nonumtl.reg"},
         "Now please start Windows and run Kirnex from there. OK",
         {"exit 1"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        // Drive C, DOS 7, and the Windows flag of the case, which picks the restart message or the
        // one that says to start Windows.
        dos::configure({{"KIRNEX_DRIVE_C", drives.driveC},
                        {"KIRNEX_DOS_VERSION", "7"},
                        {"KIRNEX_WINDOWS", c.windows ? "1" : "0"}});
        regedit.commands.clear();
        ends.log.clear();
        std::string box;
        // The inputs are queued before the call, and the dialog takes them while it runs.
        c.script(ui.driver);
        // When a box is expected, one step reads the Information box and Enter closes it; only
        // then does exits.exit(1) throw.
        if (!c.box.empty())
            ui.driver.then([&] { box = boxWords(ui.driver, "Information"); }).key(kbEnter);
        // Exit, Esc, the close icon and Yes all end through a throw; No returns.
        try {
            askDisableNumericTails(TProgram::deskTop, ends.exits());
        } catch (const Ended&) {
        }
        EXPECT_EQ(regedit.commands, c.commands);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(ends.log, c.log);
        // Every queued input was taken, so none is left to a later case.
        EXPECT_TRUE(ui.driver.scriptEmpty());
        // The dialog is gone whichever way it ended.
        TScreen::flush();
        // The title is looked for after a flush; it must be gone however the dialog ended.
        EXPECT_EQ(ui.driver.find(" Question "), TPoint(-1, -1));
    }
}

TEST_F(NumericTails, EnableDialogShowsItsTextsAndWaysOut) {
    std::vector<std::string> rows;
    ui.driver
        .then([&] {
            for (int y = ey; y < ey + 11; ++y)
                rows.push_back(row(ui.driver, ex + 1, ex + 59, y));
        })
        .key(kbAltN);
    askEnableNumericTails(TProgram::deskTop, ends.exits());
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_NE(rows[0].find(" Enable Numeric Tails "), std::string::npos) << rows[0];
    // The text lies at (4, 2, 58, 8) of the dialog, so rows 2 to 6 hold its five lines, the fourth
    // of them empty.
    EXPECT_EQ(rows[2], "   You have disabled numeric tails in short file names.");
    EXPECT_EQ(rows[3], "   That was OK for KAVRO installation but due to Windows");
    EXPECT_EQ(rows[4], "   problems it can lead to data loss in the future.");
    EXPECT_EQ(rows[5], "");
    EXPECT_EQ(rows[6], "      Do you want to re-enable numeric tails now?");
    EXPECT_TRUE(regedit.commands.empty());

    struct Case {
        const char* way;
        std::function<void(THeadlessDriver&)> script;
        std::vector<std::string> commands;
        std::vector<std::string> log;
    } cases[] = {
        {"Enter: Yes is the default",
         [](THeadlessDriver& d) { d.key(kbEnter); },
         {"regedit onnumtl.reg"},
         {}},
        {"Yes clicked",
         [](THeadlessDriver& d) { d.click(ex + 14, ey + 8); },
         {"regedit onnumtl.reg"},
         {}},
        {"No", [](THeadlessDriver& d) { d.key(kbAltN); }, {}, {}},
        {"Exit", [](THeadlessDriver& d) { d.key(kbAltE); }, {}, {"cancelled"}},
        {"Esc", [](THeadlessDriver& d) { d.key(kbEsc); }, {}, {"cancelled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        regedit.commands.clear();
        ends.log.clear();
        // Queued before the call; Exit and Esc throw through the cancel rule, the others return.
        c.script(ui.driver);
        try {
            askEnableNumericTails(TProgram::deskTop, ends.exits());
        } catch (const Ended&) {
        }
        EXPECT_EQ(regedit.commands, c.commands);
        EXPECT_EQ(ends.log, c.log);
        EXPECT_TRUE(ui.driver.scriptEmpty());
    }
}

TEST_F(NumericTails, FailedImportEndsTheQuestionAtOnceButNotTheEnableDialog) {
    // Both imports fail the same way, so each dialog's Yes reports the same message.
    regedit.exitCode = 1;
    regedit.errors = "regedit: the registry is locked\n";
    const std::string failed =
        "error: Registry update failed: regedit ended with code 1. regedit: the registry is locked";

    // Question, Yes: a restart would change nothing, so no restart message.
    ui.driver.key(kbAltY);
    // No restart message follows the failed import: the report is followed straight by exit 3, and
    // no input is queued for a box.
    EXPECT_THROW(askDisableNumericTails(TProgram::deskTop, ends.exits()), Ended);
    EXPECT_EQ(ends.log, (std::vector<std::string>{failed, "exit 3"}));

    // Enable Numeric Tails, Yes: reported, and the sequence goes on.
    ends.log.clear();
    ui.driver.key(kbEnter);
    // The Enable dialog reports the failure and returns, so the sequence goes on.
    askEnableNumericTails(TProgram::deskTop, ends.exits());
    EXPECT_EQ(ends.log, std::vector<std::string>{failed});
    // commands was not cleared in between, so both imports are recorded in order.
    EXPECT_EQ(regedit.commands,
              (std::vector<std::string>{"regedit nonumtl.reg", "regedit onnumtl.reg"}));
    EXPECT_TRUE(ui.driver.scriptEmpty());
}
