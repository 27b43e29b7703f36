// The answers file: what it takes, what it refuses with which line, the
// defaults of a silent run, and the recording read back.
#include "app/answers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "dos/drives.h"
#include "dos/testing/temp_drives.h"
#include "sysconf/autoexec_dialog.h"
#include "tv/event.h"

namespace {

// Drives C: and A: are set up; no other letter is.
class Answers : public ::testing::Test {
protected:
    // Per the comment above, C: and A: are set up for each test.
    dos::test::TempDrives drives;
};

// The expected refusal text of the /dev rule, used for both a DOS path and a host path.
std::string devRefusal = "You cannot install KAVRO in /dev directory on any drive because it has "
                         "special meaning for KAVRO. See the KAVRO FAQ 22.21 for details.";

} // namespace

// One file covers the accepted forms: a BOM, blank and indented comment lines, blanks and tabs
// around '=', a CRLF ending, and a last line without a line end.
TEST_F(Answers, GoodFilesGiveTheirAnswers) {
    TAnswers a;
    std::string error;
    ASSERT_TRUE(a.parse("\xEF\xBB\xBF# a comment, after a byte order mark\n"
                        "\n"
                        "  install-dir =  C:/My Programs/KAVRO  \r\n"
                        "\t# an indented comment\n"
                        "packages-dir=A:/\n"
                        "disable-numeric-tails\t=\tno\n"
                        "enable-numeric-tails = yes\n"
                        "autoexec = backup", // no line end at the end
                        "a.txt", false, error))
        << error;
    // Asserted first, so that the dereference below cannot touch a null pointer.
    ASSERT_TRUE(a.path(TStep::installDir));
    EXPECT_EQ(*a.path(TStep::installDir), "C:/My Programs/KAVRO");
    EXPECT_EQ(*a.path(TStep::packagesDir), "A:/");
    EXPECT_EQ(a.command(TStep::disableNumericTails), cmNo);
    EXPECT_EQ(a.command(TStep::enableNumericTails), cmYes);
    EXPECT_EQ(a.command(TStep::autoexec), cmSaveBackup);
    // A yes/no key is no path, and a path no command.
    EXPECT_EQ(a.path(TStep::autoexec), nullptr);
    EXPECT_EQ(a.command(TStep::installDir), std::nullopt);
}

// Each bad text must fail with "f:LINE: WHAT", or "f: WHAT" for a missing silent key, where LINE
// counts blank and comment lines too.
TEST_F(Answers, EachFaultNamesItsLine) {
    struct Case {
        const char* what;
        // The NUL case passes a length of 21 so that the literal keeps its embedded NUL; the C1
        // and key-control literals are split because '2' and 'e' are hex digits and would
        // otherwise extend the \x escape.
        std::string text;
        // true runs the silent pass, the only place a missing key is an error.
        bool silent;
        std::string error;
    } cases[] = {
        {"no equals sign", "install-dir C:/KAVRO\n", false, "f:1: expected KEY = VALUE"},
        {"unknown key", "# x\ninstall_dir = C:/KAVRO\n", false, "f:2: unknown key 'install_dir'"},
        {"repeated key", "autoexec = save\n\nautoexec = leave\n", false,
         "f:3: 'autoexec' is given twice (first on line 1)"},
        {"yes/no value", "enable-numeric-tails = Yes\n", false,
         "f:1: 'enable-numeric-tails' takes yes or no, not 'Yes'"},
        {"autoexec value", "autoexec = write\n", false,
         "f:1: 'autoexec' takes save, backup or leave, not 'write'"},
        {"empty path", "packages-dir =   \n", false, "f:1: 'packages-dir' needs a path"},
        {"path too long", "packages-dir = A:/" + std::string(257, 'x') + "\n", false,
         "f:1: 'packages-dir' is longer than 259 characters"},
        {"the /dev rule", "\ninstall-dir = c:\\Devices\n", false, "f:2: " + devRefusal},
        {"the /dev rule, host path", "install-dir = /dev/kavro\n", false, "f:1: " + devRefusal},
        {"not UTF-8", "packages-dir = A:/\xe9t\xe9\n", false, "f:1: not UTF-8 text"},
        {"a NUL byte", std::string("packages-dir = A:/\0x\n", 21), false, "f:1: holds a NUL byte"},
        {"a byte order mark is no part of the first key", "\xEF\xBB\xBFinstall_dir = C:/K\n", false,
         "f:1: unknown key 'install_dir'"},
        {"a CR inside a path", "packages-dir = A:/x\ry\r\n", false,
         "f:1: holds a control character (0x0D)"},
        {"a CR at a path's end, before blanks", "\ninstall-dir = C:/KAVRO\r \n", false,
         "f:2: holds a control character (0x0D)"},
        {"an escape sequence", "packages-dir = A:/\x1b[2J\n", false,
         "f:1: holds a control character (0x1B)"},
        {"DEL", "packages-dir = A:/x\x7f\n", false, "f:1: holds a control character (0x7F)"},
        {"a tab inside a path", "packages-dir = A:/a\tb\n", false,
         "f:1: holds a control character (0x09)"},
        {"a C1 control (CSI)",
         "packages-dir = A:/\xc2\x9b"
         "2J\n",
         false, "f:1: holds a control character (0x9B)"},
        {"a control character in the key",
         "auto\x01"
         "exec = save\n",
         false, "f:1: holds a control character (0x01)"},
        {"packages on a drive that is not set up", "packages-dir = Q:/pkgs\n", false,
         "f:1: Drive Q: is not set up: set KIRNEX_DRIVE_Q to the folder that holds it."},
        {"installation on a drive that is not set up", "# x\ninstall-dir = b:KAVRO\n", false,
         "f:2: Drive B: is not set up: set KIRNEX_DRIVE_B to the folder that holds it."},
        {"silent without packages-dir", "autoexec = save\n", true,
         "f: 'packages-dir' is missing (a silent run needs it)"},
        {"silent without autoexec", "packages-dir = A:/\n", true,
         "f: 'autoexec' is missing (a silent run needs it)"},

    };
    // A new object for each case, so that empty() below shows that this case's failure stored
    // nothing.
    for (const auto& c : cases) {
        TAnswers a;
        std::string error;
        EXPECT_FALSE(a.parse(c.text, "f", c.silent, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(a.empty()) << c.what << ": nothing is taken from a faulty file";
    }
}

TEST_F(Answers, SilentRunTakesTheDialogsDefaults) {
    TAnswers a;
    std::string error;
    ASSERT_TRUE(a.parse("packages-dir = A:/\nautoexec = save\n", "f", true, error)) << error;
    // With only packages-dir and autoexec given, every other step comes from its dialog's default.
    EXPECT_EQ(*a.path(TStep::installDir), "C:/KAVRO");
    EXPECT_EQ(a.command(TStep::disableNumericTails), cmNo);
    EXPECT_EQ(a.command(TStep::enableNumericTails), cmYes);
    EXPECT_EQ(a.command(TStep::autoexec), cmSaveChanges);
    // The default path is held to the rules of an answer: with drive A: alone set up, C: is none.
    dos::configure({{"KIRNEX_DRIVE_A", drives.driveA}});
    TAnswers onlyA;
    EXPECT_FALSE(onlyA.parse("packages-dir = A:/\nautoexec = save\n", "f", true, error));
    EXPECT_EQ(error, "f: 'install-dir' is not given, and its default C:/KAVRO is refused: Drive C: "
                     "is not set up: set KIRNEX_DRIVE_C to the folder that holds it.");
    // Answering install-dir on A: means the refused default is never needed.
    EXPECT_TRUE(onlyA.parse("install-dir = A:/KAVRO\npackages-dir = A:/\nautoexec = save\n", "f",
                            true, error))
        << error;
    drives.configureWith({});
    // Without --silent a missing key is a step with its dialog.
    TAnswers interactive;
    // Not silent: a missing key stays unanswered, and path gives null for it.
    ASSERT_TRUE(interactive.parse("autoexec = leave\n", "f", false, error)) << error;
    EXPECT_EQ(interactive.path(TStep::installDir), nullptr);
    EXPECT_EQ(interactive.command(TStep::autoexec), cmCancel);
}

// Records in an order that differs from the step order, replaces a path once, and gives one
// command that is no answer; then the text is checked and parsed back.
TEST_F(Answers, RecordingIsAnAnswersFileInStepOrder) {
    TAnswers given;
    given.record(TStep::autoexec, cmSaveChanges);
    given.record(TStep::packagesDir, std::string("A:/first"));
    given.record(TStep::packagesDir,
                 std::string("A:/ with blanks"));       // a retry: the last one counts
    // cmCancel matches no choice of a yes/no step, so disable-numeric-tails is left out of the
    // text.
    given.record(TStep::disableNumericTails, cmCancel); // Exit answers nothing
    given.record(TStep::enableNumericTails, cmNo);
    // Keys come out in step order, packages-dir first, whatever order they were recorded in.
    EXPECT_EQ(given.text(), "# Answers for kirnex --answers FILE: the steps answered, in their "
                            "order.\npackages-dir = A:/ with blanks\nenable-numeric-tails = "
                            "no\nautoexec = save\n");
    TAnswers back;
    std::string error;
    // What text writes, parse takes back with the same answers.
    ASSERT_TRUE(back.parse(given.text(), "f", false, error)) << error;
    EXPECT_EQ(*back.path(TStep::packagesDir), "A:/ with blanks");
    EXPECT_EQ(back.command(TStep::enableNumericTails), cmNo);
    EXPECT_EQ(back.command(TStep::disableNumericTails), std::nullopt);
}

TEST_F(Answers, SavedWholeAndPrivate) {
    namespace fs = std::filesystem;
    // The process id keeps the folder apart from other runs of this test.
    fs::path dir = fs::temp_directory_path() / ("kirnex-answers-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string file = (dir / "answers.txt").string();
    TAnswers given;
    given.record(TStep::autoexec, cmSaveBackup);
    std::string error;
    ASSERT_TRUE(given.save(file, error)) << error;
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), given.text());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // A file that save creates is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Written again over a file the user opened up: its mode stays.
    ::chmod(file.c_str(), 0644);
    given.record(TStep::packagesDir, std::string("A:/"));
    ASSERT_TRUE(given.save(file, error)) << error;
    std::ifstream again(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), given.text());
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // A folder that does not exist: the reason, and nothing left behind.
    EXPECT_FALSE(given.save((dir / "missing" / "a.txt").string(), error));
    EXPECT_EQ(error, "No such file or directory");
    // Only answers.txt remains, so the failed save left no partial or temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST_F(Answers, LoadReadsARegularFileOnlyAndNeverWaits) {
    namespace fs = std::filesystem;
    std::string dir = drives.root;
    std::ofstream(dir + "/good.txt") << "\xEF\xBB\xBFpackages-dir = A:/\nautoexec = save\n";
    // A FIFO with no writer, which would block any reader that opens it.
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    struct Case {
        std::string file, error; // error "": loaded
    } cases[] = {
        {dir + "/good.txt", ""},
        {"/nonexistent/answers.txt", "/nonexistent/answers.txt: No such file or directory"},
        {dir + "/pipe", dir + "/pipe: not a regular file"},
        {dir, dir + ": not a regular file"},
        {"/dev/null", "/dev/null: not a regular file"},
    };
    for (const auto& c : cases) {
        // A safety bound, not the result: a load blocked on the pipe would be let go by a
        // writer coming and going, and the test then fails below instead of hanging.
        std::promise<void> finished;
        std::atomic<bool> rescued{false};
        // If load has not finished within ten seconds, the guard opens the pipe for writing
        // without blocking and closes it again, which lets a reader stuck on the pipe go on, and
        // it marks that it had to do so.
        std::thread guard([&, ended = finished.get_future()] {
            if (ended.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
            rescued = true;
            int fd = ::open((dir + "/pipe").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
        TAnswers a;
        std::string error;
        bool loaded = a.load(c.file, true, error);
        // Set before the join, so that the guard returns at once when the load ends in time.
        finished.set_value();
        guard.join();
        // rescued being set means that the load blocked on the pipe.
        EXPECT_FALSE(rescued) << c.file << ": the load waited on the pipe";
        EXPECT_EQ(loaded, c.error.empty()) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
    // Loading the pipe must not have replaced or removed it.
    EXPECT_TRUE(fs::is_fifo(dir + "/pipe")) << "the pipe stays a pipe";
}

// The record's file is checked before the run and written at its end: what cannot be written
// is found out first, and nothing is written by the check.
TEST_F(Answers, RecordTargetIsCheckedWithoutWritingIt) {
    namespace fs = std::filesystem;
    std::string dir = drives.root;
    // Its content must still read "kept" after every check.
    std::ofstream(dir + "/old.txt") << "kept";
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    // The links cover a link to a regular file, a link to a pipe, and a link into a missing
    // folder.
    fs::create_symlink(dir + "/old.txt", dir + "/link-to-old");
    fs::create_symlink(dir + "/pipe", dir + "/link-to-pipe");
    fs::create_symlink(dir + "/missing/x", dir + "/dangling");
    struct Case {
        std::string file, error; // error "": can be saved
    } cases[] = {
        {dir + "/new.txt", ""},
        {dir + "/old.txt", ""},
        {dir + "/link-to-old", ""},
        {dir + "/pipe", dir + "/pipe: not a regular file"},
        {dir + "/link-to-pipe", dir + "/link-to-pipe: not a regular file"},
        {dir + "/c", dir + "/c: not a regular file"},
        {"/dev/null", "/dev/null: not a regular file"},
        {dir + "/missing/new.txt", dir + "/missing/new.txt: No such file or directory"},
        {dir + "/old.txt/x", dir + "/old.txt/x: Not a directory"},
        {dir + "/dangling", dir + "/dangling: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        // error must be empty exactly when canSave is true.
        EXPECT_EQ(TAnswers::canSave(c.file, error), c.error.empty()) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
    // The check for new.txt must not have created it.
    EXPECT_FALSE(fs::exists(dir + "/new.txt"));
    std::ifstream in(dir + "/old.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    // Counts the five entries made above plus what the fixture holds; a file left behind by any
    // check would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 7)
        << "the check left a file behind";
}
