/*
 * Tests dos::system, which runs a DOS-style command line as a host process with no shell. The
 * tests cover exit and signal statuses, start failures returned as -1 with errno, drive-letter
 * translation of program and argument words, redirection, program search order, signal
 * dispositions in caller and child, the runner seam, and the captured standard-error tail. The
 * fixture maps C: and A: to temp folders and points the program directory at the helpers, so a
 * bare dos_test_child is found. TearDown undoes each seam so no test leaks state into the next.
 * The child is observed only through files and output it writes.
 */
#include "dos/system.h"

#include "dos/drives.h"
#include "dos/testing/test_support.h"
#include "safefile/testing/files.h"
#include "safefile/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dos {
namespace {

using safefile::testing::exists;
using safefile::testing::fileMode;
using safefile::testing::makeDirectories;
using safefile::testing::readFile;
using safefile::testing::TempFolder;
using safefile::testing::writeFile;
using Words = std::vector<std::string>;

// Drive C: is a temp folder; the helper program dos_test_child is found beside the
// "executable" through the program-directory seam.
class SystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // C:/DEV/Tools exists so that lines spelling it in another case, such as c:\dev\TOOLS,
        // have a real folder to match.
        makeDirectories(tmp / "c/DEV/Tools");
        makeDirectories(tmp / "a");
        // configure takes the whole setting map, so tests that add PATH or another drive repeat C:
        // and A: in their own call.
        configure({{"KIRNEX_DRIVE_C", tmp / "c"}, {"KIRNEX_DRIVE_A", tmp / "a"}});
        setProgramDirectory(test::helperDirectory());
    }
    void TearDown() override {
        // Cleared in turn: program directory, runner, then the drive map, leaving the defaults for
        // the next test.
        setProgramDirectory("");
        setRunner({});
        configure({});
    }

    // The one-argument form, which keeps no standard-error tail.
    int run(const std::string& line) { return dos::system(line.c_str()); }

    // The argv the child saw, written by `dos_test_child args FILE ...`.
    Words childArguments(const std::string& file) {
        Words words;
        std::string content = readFile(file);
        // Every entry ends with a NUL, so "a\0\0" gives start 0, end 1, "a"; then start 2, end 2,
        // ""; then start 3 ends the loop. The empty word is kept.
        for (size_t start = 0; start < content.size();) {
            size_t end = content.find('\0', start);
            words.push_back(content.substr(start, end - start));
            start = end + 1;
        }
        return words;
    }

    // The mode is set after writing; tests pass 0644 to get a script that exists but cannot be
    // executed.
    void writeScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
        makeDirectories(std::filesystem::path(path).parent_path());
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), mode);
    }

    TempFolder tmp;
};

TEST_F(SystemTest, ReturnsTheExitCode) {
    // 0 to 255 covers the whole exit-status byte.
    for (int code : {0, 1, 7, 255})
        EXPECT_EQ(run("dos_test_child exit " + std::to_string(code)), code);
}

TEST_F(SystemTest, ChildEndedByASignalGives128PlusTheSignal) {
    // The child raises the signal itself, and the status is 128 plus the signal number, as a shell
    // reports it.
    EXPECT_EQ(run("dos_test_child signal 15"), 128 + SIGTERM);
    EXPECT_EQ(run("dos_test_child signal 9"), 128 + SIGKILL);
}

TEST_F(SystemTest, ProgramThatCannotBeStartedGivesMinusOneAndErrno) {
    writeScript(tmp / "bin/plain", "exit 0", 0644);
    struct Case {
        std::string line;
        int error;
    };
    // ENOENT for a name not found, a missing host folder, an unmapped drive, an empty program word
    // or a redirection target that cannot be reached; EACCES for a plain file or a folder; EINVAL
    // for an unterminated quote, two redirections, an empty line or a redirection with no program.
    const Case cases[] = {
        {"kirnex-surely-no-such-program", ENOENT},
        {tmp / "nowhere/prog", ENOENT},
        {"Q:/prog", ENOENT},
        {"\"\"", ENOENT},
        {tmp / "bin/plain", EACCES},
        {tmp / "bin", EACCES},
        {"dos_test_child exit 0 > Q:/out", ENOENT},
        {"dos_test_child exit 0 > " + tmp / "nowhere/out", ENOENT},
        {"dos_test_child \"unterminated", EINVAL},
        {"dos_test_child > a > b", EINVAL},
        {"", EINVAL},
        {"> " + tmp / "out", EINVAL},
    };
    for (const Case& c : cases) {
        // Cleared first, so a stale errno cannot make a case pass.
        errno = 0;
        EXPECT_EQ(run(c.line), -1) << c.line;
        EXPECT_EQ(errno, c.error) << c.line;
    }
    // The last case fails on syntax, and the file must not appear: the line is rejected before any
    // output file is opened.
    EXPECT_FALSE(exists(tmp / "out")) << "no program, yet the redirection happened";

    // With bin as the program directory, a bare "plain" is found there but has mode 0644.
    setProgramDirectory(tmp / "bin");
    errno = 0;
    EXPECT_EQ(run("plain"), -1);
    EXPECT_EQ(errno, EACCES) << "found but not executable";
    // Asked without starting anything, the same answers.
    EXPECT_EQ(programStartError("plain"), EACCES);
    EXPECT_EQ(programStartError("kirnex-surely-no-such-program"), ENOENT);
    EXPECT_EQ(programStartError(tmp / "nowhere/prog"), ENOENT);
    setProgramDirectory(test::helperDirectory());
    EXPECT_EQ(programStartError("dos_test_child"), 0);
}

TEST_F(SystemTest, ProgramOnAnUnmappedDriveIsNotTakenFromARelativeFolder) {
    // This creates a real folder named "Q:" below tmp.
    writeScript(tmp / "Q:/prog", "exit 0");
    test::ScopedCurrentDirectory cwd(tmp.path());
    errno = 0;
    // With the current directory at tmp, the unmapped drive must not fall back to that relative
    // folder.
    EXPECT_EQ(run("Q:/prog"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(run("./Q:/prog"), 0) << "the same file given as a host path";
}

// An argument on such a drive would name a folder "Q:" below the current one: the line fails
// and the program is not started. A drive mapped to a missing folder is the same.
TEST_F(SystemTest, ArgumentOnADriveThatIsNotSetUpFailsTheLine) {
    // The folder exists, so a relative lookup would succeed if it were tried.
    makeDirectories(tmp / "Q:");
    test::ScopedCurrentDirectory cwd(tmp.path());
    // A: is left out of this map, and D: points at a folder that does not exist. "q:" checks that
    // a lowercase bare drive is treated the same way.
    configure({{"KIRNEX_DRIVE_C", tmp / "c"}, {"KIRNEX_DRIVE_D", tmp / "missing"}});
    for (const char* word : {"Q:/x", "q:", "A:/*.zip", "D:/x"}) {
        const std::string out = tmp / "args";
        errno = 0;
        EXPECT_EQ(run("dos_test_child args " + out + " -d " + word), -1) << word;
        EXPECT_EQ(errno, ENOENT) << word;
        // No args file means the child never ran.
        EXPECT_FALSE(exists(out)) << word << ": the program was started";
    }
}

TEST_F(SystemTest, NullLineAsksWhetherCommandsCanRun) {
    // As with C system(NULL), 1 answers that commands can run.
    EXPECT_EQ(dos::system(nullptr), 1);
}

TEST_F(SystemTest, RedirectsStandardOutput) {
    const std::string out = tmp / "out.txt";
    // The operators work with or without spaces: > truncates, >> appends, and /dev/null is a host
    // path left as it is.
    ASSERT_EQ(run("dos_test_child print hello > " + out), 0);
    EXPECT_EQ(readFile(out), "hello\n");
    ASSERT_EQ(run("dos_test_child print world>>" + out), 0);
    EXPECT_EQ(readFile(out), "hello\nworld\n");
    ASSERT_EQ(run("dos_test_child print again >" + out), 0);
    EXPECT_EQ(readFile(out), "again\n") << "> truncates";
    ASSERT_EQ(run("dos_test_child print lost > /dev/null"), 0);
    // The backslashes and the mixed case resolve to the existing C:/DEV/Tools folder.
    ASSERT_EQ(run("dos_test_child print \"in drive\" > c:\\dev\\TOOLS\\log.txt"), 0);
    EXPECT_EQ(readFile(tmp / "c/DEV/Tools/log.txt"), "in drive\n");
}

TEST_F(SystemTest, RedirectionCreatesWithMode0666BeforeTheUmask) {
    // With a zero umask the file keeps its creation mode as it is, so 0666 shows directly.
    test::ScopedUmask mask(0);
    ASSERT_EQ(run("dos_test_child print x > " + tmp / "mode.txt"), 0);
    EXPECT_EQ(fileMode(tmp / "mode.txt"), 0666u);
}

TEST_F(SystemTest, TranslatesDrivePathsAmongTheWords) {
    const std::string out = tmp / "args";
    // C:/KAVRO does not exist, so translation does not need the target to exist. C:DEV\..\..\x
    // cannot climb above the drive root and ends at c/x. A backslash word with no drive, a host
    // path, a quoted pair and "" all pass through as they are.
    ASSERT_EQ(run("dos_test_child args " + out +
                  " C:/KAVRO c:\\dev\\tools A:/*.zip C:DEV\\..\\..\\x"
                  " HKEY_LOCAL_MACHINE\\System\\x /dev/null -o \"two words\" \"\""),
              0);
    EXPECT_EQ(
        childArguments(out),
        (Words{"dos_test_child", "args", out, tmp / "c/KAVRO", tmp / "c/DEV/Tools", tmp / "a/*.zip",
               tmp / "c/x", "HKEY_LOCAL_MACHINE\\System\\x", "/dev/null", "-o", "two words", ""}));
}

TEST_F(SystemTest, ShellMetacharactersReachTheProgramAsOneArgument) {
    test::ScopedCurrentDirectory cwd(tmp.path());
    // Every shell operator, quote kind, glob, substitution, backslash and tab sits in one word.
    const std::string weird = "-x; touch pwned & echo $HOME `touch pwned2` | cat * (sub) "
                              "\"dq\" 'sq' >redirected <in $(touch pwned3) \\ \t end";
    const std::string inDrive = "C:/odd dir; $(touch pwned4)/\"f\" && *";
    const std::string out = tmp / "args";
    ASSERT_EQ(run("dos_test_child args " + quotePathArg(out) + " " + quotePathArg(weird) + " " +
                  quotePathArg(inDrive)),
              0);
    // The word with no drive arrives with "./" in front. The drive word is translated below C: but
    // otherwise kept whole.
    EXPECT_EQ(childArguments(out), (Words{"dos_test_child", "args", out, "./" + weird,
                                          tmp / "c/odd dir; $(touch pwned4)/\"f\" && *"}));
    // If any of these files existed, a shell would have interpreted the line.
    for (const char* name : {"pwned", "pwned2", "pwned3", "pwned4", "redirected", "in"})
        EXPECT_FALSE(exists(tmp / name)) << name;
}

TEST_F(SystemTest, ProgramsBesideTheExecutableComeBeforePath) {
    writeScript(tmp / "own/kx_which", "echo own");
    writeScript(tmp / "path/kx_which", "echo path");
    writeScript(tmp / "path/kx_only_on_path", "echo path only");
    // PATH is replaced for this test, with tmp/path first.
    configure({{"KIRNEX_DRIVE_C", tmp / "c"},
               {"KIRNEX_DRIVE_A", tmp / "a"},
               {"PATH", tmp / "path" + ":/usr/bin:/bin"}});
    setProgramDirectory(tmp / "own");
    const std::string out = tmp / "out.txt";

    // Found in both places, the copy in the program directory wins.
    ASSERT_EQ(run("kx_which > " + out), 0);
    EXPECT_EQ(readFile(out), "own\n");
    ASSERT_EQ(run("kx_only_on_path > " + out), 0);
    EXPECT_EQ(readFile(out), "path only\n");

    ::chmod((tmp / "own/kx_which").c_str(), 0644);
    ASSERT_EQ(run("kx_which > " + out), 0) << "a non-executable match does not stop the search";
    EXPECT_EQ(readFile(out), "path\n");

    // A word containing '/' is taken as a path and is not searched for.
    ASSERT_EQ(run(tmp / "own/../path/kx_which > " + out), 0) << "a word with '/' is a path";
    EXPECT_EQ(readFile(out), "path\n");
}

TEST_F(SystemTest, ProgramPathOnADriveIsTranslated) {
    writeScript(tmp / "c/DEV/Tools/hello", "echo hello from the drive");
    // Both the folder case and the file name "HELLO" match the existing lowercase script.
    ASSERT_EQ(run("c:\\dev\\tools\\HELLO > " + tmp / "out.txt"), 0);
    EXPECT_EQ(readFile(tmp / "out.txt"), "hello from the drive\n");
}

// Shipped data files: the current directory wins, then the executable's directory; a name found
// in neither comes back as given.
TEST_F(SystemTest, DataFilesComeFromTheCurrentDirectoryElseBesideTheExecutable) {
    makeDirectories(tmp / "own");
    makeDirectories(tmp / "start");
    writeFile(tmp / "own/both.reg", "own");
    writeFile(tmp / "own/own_only.reg", "own");
    writeFile(tmp / "start/both.reg", "start");
    setProgramDirectory(tmp / "own");
    test::ScopedCurrentDirectory cwd(tmp / "start");

    // In the current directory the name comes back unchanged and relative. Only in the program
    // directory, it comes back as a full path. Found nowhere, it comes back as given.
    EXPECT_EQ(dataFile("both.reg"), "both.reg");
    EXPECT_EQ(dataFile("own_only.reg"), tmp / "own/own_only.reg");
    EXPECT_EQ(dataFile("nowhere.reg"), "nowhere.reg");
}

// Restores a signal's disposition after a test that changes it.
class ScopedSignal {
public:
    // sa_flags stays zero. The previous action goes into old_, and the destructor reinstalls it.
    ScopedSignal(int signal, void (*handler)(int)) : signal_(signal) {
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, &old_);
    }
    ~ScopedSignal() { ::sigaction(signal_, &old_, nullptr); }

private:
    int signal_;
    struct sigaction old_;
};

// A handler may write a volatile sig_atomic_t under the C standard.
volatile sig_atomic_t signalsCaught = 0;
void countSignal(int) {
    signalsCaught = signalsCaught + 1;
}

// A null new action only reads the current disposition.
void (*currentHandler(int signal))(int) {
    struct sigaction current;
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

TEST_F(SystemTest, ChildGetsDefaultSignalDispositions) {
    // exec keeps ignored dispositions and resets handled ones to default. The child sees default
    // for all four only if system resets the ignored ones itself.
    ScopedSignal interrupt(SIGINT, SIG_IGN);
    ScopedSignal quit(SIGQUIT, countSignal);
    ScopedSignal pipe(SIGPIPE, SIG_IGN);
    ScopedSignal fileSize(SIGXFSZ, SIG_IGN); // as the installer has them
    ASSERT_EQ(run("dos_test_child sigstate > " + tmp / "state"), 0);
    EXPECT_EQ(readFile(tmp / "state"), "INT=default QUIT=default PIPE=default XFSZ=default\n");
    // The caller's own dispositions must be unchanged by the run.
    EXPECT_EQ(currentHandler(SIGINT), SIG_IGN) << "the caller's dispositions are restored";
    EXPECT_EQ(currentHandler(SIGQUIT), &countSignal);
    EXPECT_EQ(currentHandler(SIGPIPE), SIG_IGN);
}

TEST_F(SystemTest, CallerIgnoresInterruptAndQuitWhileTheChildRuns) {
    ScopedSignal interrupt(SIGINT, countSignal);
    ScopedSignal quit(SIGQUIT, countSignal);
    signalsCaught = 0;
    // The child signals the caller while the caller waits. countSignal must not run, so system
    // ignores both signals during the run and puts the handlers back afterwards.
    ASSERT_EQ(run("dos_test_child kill-parent"), 0);
    EXPECT_EQ(signalsCaught, 0) << "SIGINT or SIGQUIT reached the caller during the run";
    EXPECT_EQ(currentHandler(SIGINT), &countSignal);
    EXPECT_EQ(currentHandler(SIGQUIT), &countSignal);
    ::raise(SIGINT);
    EXPECT_EQ(signalsCaught, 1) << "the handler works again after the run";
}

// Ended (gone, or a zombie nobody has reaped yet). /proc is read directly: a process gone
// before the open or the read leaves nothing to read, and that is an answer, not a failure.
bool processEnded(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat, '\0');
    // The command name in parentheses may itself contain ')', so the last one is used. The state
    // letter is two characters after it: Z is a zombie, X is dead.
    size_t paren = stat.rfind(')');
    if (stat.empty() || paren == std::string::npos || paren + 2 >= stat.size()) return true;
    char state = stat[paren + 2];
    return state == 'Z' || state == 'X';
}

// SIGTERM or SIGHUP to a caller whose program runs ends the program first,
// also one that ignores the signal (killed after a grace); the caller still
// ends by the signal it got.
TEST_F(SystemTest, EndingSignalEndsTheRunningProgramFirst) {
    struct Case {
        int signal;
        bool childIgnores, errorTail;
    } cases[] = {
        {SIGTERM, false, false},
        {SIGHUP, false, true},
        {SIGTERM, true, true},
    };
    for (const Case& c : cases) {
        std::string pidFile =
            tmp / ("pid" + std::to_string(c.signal) + (c.childIgnores ? "i" : ""));
        std::string line = "dos_test_child wait " + pidFile + (c.childIgnores ? " ignore" : "");
        // The forked caller runs system and exits with 0 only if the signal did not end it.
        pid_t caller = ::fork();
        ASSERT_GE(caller, 0);
        if (caller == 0) {
            std::string errors;
            // The error-tail cases run the capturing form, so both forms are covered.
            dos::system(line.c_str(), c.errorTail ? &errors : nullptr);
            ::_exit(0);
        }
        pid_t child = 0;
        // This polls for up to 1000 × 10 ms. The helper writes the pid through a rename, so the
        // file is whole whenever it exists.
        for (int i = 0; i < 1000 && child == 0; ++i) {
            if (exists(pidFile))
                child = std::stoi(readFile(pidFile));
            else
                ::usleep(10000);
        }
        ASSERT_GT(child, 0) << "the program did not start";
        ASSERT_FALSE(processEnded(child));
        ::kill(caller, c.signal);
        int status = 0;
        // The caller must end by the very signal it got, not by reaching _exit.
        ASSERT_EQ(::waitpid(caller, &status, 0), caller);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << "status " << status << " for signal " << c.signal;
        EXPECT_TRUE(processEnded(child))
            << "signal " << c.signal << " left " << child << " running";
        // This is cleanup for a failure, so no program is left running.
        if (!processEnded(child)) ::kill(child, SIGKILL);
    }
}

TEST_F(SystemTest, RunnerSeamReceivesTheLineInsteadOfSpawning) {
    std::vector<std::string> lines;
    // The runner gets the raw line, with drive paths and redirection untouched, and its return
    // value becomes the result.
    setRunner([&](const char* line, std::string*) {
        lines.push_back(line);
        return 42;
    });
    EXPECT_EQ(run("unzip -o A:/*.zip -d C:/KAVRO > /dev/null"), 42);
    EXPECT_EQ(run("dos_test_child args " + tmp / "args"), 42);
    EXPECT_EQ(lines, (Words{"unzip -o A:/*.zip -d C:/KAVRO > /dev/null",
                            "dos_test_child args " + tmp / "args"}));
    EXPECT_FALSE(exists(tmp / "args")) << "the program ran although a runner was set";

    // An empty runner brings back real spawning.
    setRunner({});
    EXPECT_EQ(run("dos_test_child exit 3"), 3);
}

TEST_F(SystemTest, StandardErrorIsKeptFromTheTerminalWhenAsked) {
    struct Case {
        long filler;
        const char* what;
    } cases[] = {
        {0, "a few words"},
        {100000, "more than a pipe holds"},
        {8L << 20, "megabytes"},
    };
    for (const auto& c : cases) {
        std::string tail = "old";
        // The filler runs from none, to more than a pipe buffer, to 8 MiB. The child's exit code 9
        // still comes through, and "old" is replaced, not appended to.
        EXPECT_EQ(dos::system(("dos_test_child complain " + std::to_string(c.filler) +
                               " \"No zipfiles found.\"")
                                  .c_str(),
                              &tail),
                  9)
            << c.what;
        // The tail is capped at errorTailLimit and keeps the end of the output.
        EXPECT_LE(tail.size(), errorTailLimit) << c.what;
        // 19 is the length of "No zipfiles found." plus its line end.
        ASSERT_GE(tail.size(), 19u) << c.what;
        EXPECT_EQ(tail.substr(tail.size() - 19), "No zipfiles found.\n") << c.what;
    }
    // Nothing written: an empty tail.
    std::string tail = "old";
    EXPECT_EQ(dos::system("dos_test_child exit 0", &tail), 0);
    // With nothing written, the tail is cleared, not left as "old".
    EXPECT_EQ(tail, "");
}

} // namespace
} // namespace dos
