// The answers file: what it takes, what it refuses with which line, the
// defaults of a silent run, and the recording read back.
#include "app/answers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "sysconf/autoexec_dialog.h"
#include "tv/event.h"

namespace {

std::string devRefusal = "You cannot install KAVRO in /dev directory on any drive because it has "
                         "special meaning for KAVRO. See the KAVRO FAQ 22.21 for details.";

} // namespace

TEST(Answers, GoodFilesGiveTheirAnswers) {
    TAnswers a;
    std::string error;
    ASSERT_TRUE(a.parse("# a comment\n"
                        "\n"
                        "  install-dir =  C:/My Programs/KAVRO  \r\n"
                        "\t# an indented comment\n"
                        "packages-dir=A:/\n"
                        "disable-numeric-tails = no\n"
                        "enable-numeric-tails = yes\n"
                        "autoexec = backup", // no line end at the end
                        "a.txt", false, error))
        << error;
    ASSERT_TRUE(a.path("install-dir"));
    EXPECT_EQ(*a.path("install-dir"), "C:/My Programs/KAVRO");
    EXPECT_EQ(*a.path("packages-dir"), "A:/");
    EXPECT_EQ(a.command("disable-numeric-tails"), cmNo);
    EXPECT_EQ(a.command("enable-numeric-tails"), cmYes);
    EXPECT_EQ(a.command("autoexec"), cmSaveBackup);
    // A yes/no key is no path, and a path no command.
    EXPECT_EQ(a.path("autoexec"), nullptr);
    EXPECT_EQ(a.command("install-dir"), std::nullopt);
}

TEST(Answers, EachFaultNamesItsLine) {
    struct Case {
        const char* what;
        std::string text;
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
        {"silent without packages-dir", "autoexec = save\n", true,
         "f: 'packages-dir' is missing (a silent run needs it)"},
        {"silent without autoexec", "packages-dir = A:/\n", true,
         "f: 'autoexec' is missing (a silent run needs it)"},
    };
    for (const auto& c : cases) {
        TAnswers a;
        std::string error;
        EXPECT_FALSE(a.parse(c.text, "f", c.silent, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(a.empty()) << c.what << ": nothing is taken from a faulty file";
    }
}

TEST(Answers, SilentRunTakesTheDialogsDefaults) {
    TAnswers a;
    std::string error;
    ASSERT_TRUE(a.parse("packages-dir = A:/\nautoexec = save\n", "f", true, error)) << error;
    EXPECT_EQ(*a.path("install-dir"), "C:/KAVRO");
    EXPECT_EQ(a.command("disable-numeric-tails"), cmNo);
    EXPECT_EQ(a.command("enable-numeric-tails"), cmYes);
    EXPECT_EQ(a.command("autoexec"), cmSaveChanges);
    // Without --silent a missing key is a step with its dialog.
    TAnswers interactive;
    ASSERT_TRUE(interactive.parse("autoexec = leave\n", "f", false, error)) << error;
    EXPECT_EQ(interactive.path("install-dir"), nullptr);
    EXPECT_EQ(interactive.command("autoexec"), cmCancel);
}

TEST(Answers, RecordingIsAnAnswersFileInStepOrder) {
    TAnswers given;
    given.record("autoexec", cmSaveChanges);
    given.record("packages-dir", std::string("A:/first"));
    given.record("packages-dir", std::string("A:/ with blanks")); // a retry: the last one counts
    given.record("disable-numeric-tails", cmCancel); // Exit answers nothing
    given.record("enable-numeric-tails", cmNo);
    EXPECT_EQ(given.text(), "# Answers for kirnex --answers FILE: the steps answered, in their "
                            "order.\npackages-dir = A:/ with blanks\nenable-numeric-tails = "
                            "no\nautoexec = save\n");
    TAnswers back;
    std::string error;
    ASSERT_TRUE(back.parse(given.text(), "f", false, error)) << error;
    EXPECT_EQ(*back.path("packages-dir"), "A:/ with blanks");
    EXPECT_EQ(back.command("enable-numeric-tails"), cmNo);
    EXPECT_EQ(back.command("disable-numeric-tails"), std::nullopt);
}

TEST(Answers, SavedWholeAndPrivate) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kirnex-answers-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string file = (dir / "answers.txt").string();
    TAnswers given;
    given.record("autoexec", cmSaveBackup);
    std::string error;
    ASSERT_TRUE(given.save(file, error)) << error;
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), given.text());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Written again over a file the user opened up: its mode stays.
    ::chmod(file.c_str(), 0644);
    given.record("packages-dir", std::string("A:/"));
    ASSERT_TRUE(given.save(file, error)) << error;
    std::ifstream again(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), given.text());
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // A folder that does not exist: the reason, and nothing left behind.
    EXPECT_FALSE(given.save((dir / "missing" / "a.txt").string(), error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(Answers, LoadReadsAFileOrSaysWhyNot) {
    TAnswers a;
    std::string error;
    EXPECT_FALSE(a.load("/nonexistent/answers.txt", false, error));
    EXPECT_EQ(error, "/nonexistent/answers.txt: No such file or directory");
}
