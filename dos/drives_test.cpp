/*
 * Tests drive mapping from the environment, DOS-to-host translation, the not-set-up message, the
 * default drive, host-to-DOS translation and the DOS getcwd against real temporary folders. Drive
 * settings are process-wide, so fixtures call configure in SetUp and configure({}) in TearDown,
 * and stand-alone tests reset the same way at their end. Expected host paths are written with
 * placeholders that expand to the fixture's drive folders.
 */
#include "dos/drives.h"

#include "dos/clib.h"
#include "dos/testing/test_support.h"
#include "safefile/testing/files.h"
#include "safefile/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <unistd.h>

namespace dos {
namespace {

using safefile::testing::exists;
using safefile::testing::makeDirectories;
using safefile::testing::TempFolder;
using safefile::testing::writeFile;

// Drive C: and A: are temp folders with typical DOS contents; D: is mapped to a folder that is
// missing and E: to a relative path, so both are invalid; every other letter is unmapped.
class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeDirectories(tmp / "c/DEV/Tools");
        makeDirectories(tmp / "c/Data");
        makeDirectories(tmp / "c/DATA");
        writeFile(tmp / "c/AUTOEXEC.BAT", "@ECHO OFF\r\n");
        makeDirectories(tmp / "a/pkgs");
        // A: is given with a trailing slash, so its root must be normalised before paths are
        // joined to it; D: names a folder that does not exist and E: a relative path, both mapped
        // but invalid.
        configure({{"KIRNEX_DRIVE_C", tmp / "c"},
                   {"KIRNEX_DRIVE_A", tmp / "a/"},
                   {"KIRNEX_DRIVE_D", tmp / "missing"},
                   {"KIRNEX_DRIVE_E", "relative/drive"}});
    }
    // An empty environment maps nothing, not even the default C:, because there is no HOME to
    // place it under.
    void TearDown() override { configure({}); }

    // "{c}" and "{a}" in an expected path stand for the drive folders.
    std::string expand(std::string text) const {
        for (auto [key, dir] : {std::pair{"{c}", "c"}, std::pair{"{a}", "a"}}) {
            // 3 is the length of both placeholders; the loop runs until no copy of the key is
            // left.
            for (size_t pos; (pos = text.find(key)) != std::string::npos;)
                text.replace(pos, 3, tmp / dir);
        }
        return text;
    }

    TempFolder tmp;
};

struct TranslationCase {
    const char* dosPath;
    const char* expected; // nullptr: unresolvable
};

TEST_F(DrivesTest, TranslatesDosPathsToHostPaths) {
    // DEV/Tools exists, so "dev/TOOLS" takes its real spelling, and AUTOEXEC.BAT is found through
    // its unique case match; Q: is unmapped, D: and E: are invalid, and paths without a drive
    // letter, "" and "1:/x" among them, pass through as host paths.
    const TranslationCase cases[] = {
        {"C:/KAVRO", "{c}/KAVRO"},
        {"c:/KAVRO", "{c}/KAVRO"},
        {"C:", "{c}"},
        {"C:/", "{c}"},
        {"c:\\", "{c}"},
        {"C:KAVRO\\BIN", "{c}/KAVRO/BIN"},
        {"c:\\DEV\\tools", "{c}/DEV/Tools"},
        {"C:/dev/TOOLS/", "{c}/DEV/Tools/"},
        {"C://DEV//./Tools", "{c}/DEV/Tools"},
        {"c:/autoexec.bat", "{c}/AUTOEXEC.BAT"},
        {"C:autoexec.bat", "{c}/AUTOEXEC.BAT"},
        // Data and DATA both exist: an ambiguous match keeps the given spelling.
        {"C:/data/x", "{c}/data/x"},
        {"C:/Data/x", "{c}/Data/x"},
        // A missing component keeps its spelling, and so does everything below it.
        {"C:/new/Sub", "{c}/new/Sub"},
        {"C:/autoexec.bat/x", "{c}/AUTOEXEC.BAT/x"},
        // `..` never climbs above the drive folder.
        {"C:/..", "{c}"},
        {"C:..", "{c}"},
        {"C:/../../etc/passwd", "{c}/etc/passwd"},
        {"C:\\DEV\\..\\..\\..\\autoexec.bat", "{c}/AUTOEXEC.BAT"},
        {"C:/DEV/Tools/../../data/../dev", "{c}/DEV"},
        // Wildcards are kept as written; the directories before them are resolved.
        {"A:/*.zip", "{a}/*.zip"},
        {"a:/PKGS/*.ZIP", "{a}/pkgs/*.ZIP"},
        {"C:/dev/T?OLS", "{c}/DEV/T?OLS"},
        {"Q:/x", nullptr},
        {"q:", nullptr},
        {"D:/x", nullptr},
        {"E:/x", nullptr},
        {"/home/me/pkgs", "/home/me/pkgs"},
        {"\\kavro", "/kavro"},
        {"KAVRO", "KAVRO"},
        {"sub\\dir\\", "sub/dir/"},
        {"", ""},
        {"1:/x", "1:/x"},
    };
    for (const TranslationCase& c : cases) {
        std::optional<std::string> host = toHostPath(c.dosPath);
        if (c.expected) {
            EXPECT_EQ(host, std::optional(expand(c.expected))) << "dos path: " << c.dosPath;
        } else {
            EXPECT_EQ(host, std::nullopt) << "dos path: " << c.dosPath;
        }
    }
}

// D: and E: are mapped but unusable and get the same message as an unmapped letter; C:, A: and
// non-drive paths get an empty string.
TEST_F(DrivesTest, DriveWithoutAFolderIsSaidAsSuch) {
    auto notSetUp = [](char letter) {
        return std::string("Drive ") + letter + ": is not set up: set KIRNEX_DRIVE_" + letter +
               " to the folder that holds it.";
    };
    const std::pair<const char*, std::string> cases[] = {
        {"Q:/x", notSetUp('Q')},
        {"q:", notSetUp('Q')},
        {"z:\\pkgs", notSetUp('Z')},
        {"D:/x", notSetUp('D')},
        {"E:/x", notSetUp('E')},
        {"C:/KAVRO", ""},
        {"a:", ""},
        {"A:rest", ""},
        {"/home/me", ""},
        {"KAVRO", ""},
        {"1:/x", ""},
        {"", ""},
    };
    for (const auto& [path, said] : cases)
        EXPECT_EQ(driveNotSetUp(path), said) << path;
}

TEST_F(DrivesTest, PathWithNulByteIsUnresolvable) {
    using namespace std::string_view_literals;
    // The sv literals keep the embedded NUL, where a plain C string would end.
    EXPECT_EQ(toHostPath("C:/a\0b"sv), std::nullopt);
    EXPECT_EQ(toHostPath("/tmp/a\0b"sv), std::nullopt);
}

// Root "/" covers joining without a doubled slash, ".." stopping at "/", and a prefix of length 1
// on the way back.
TEST_F(DrivesTest, DriveRootMayBeTheHostRoot) {
    configure({{"KIRNEX_DRIVE_H", "/"}});
    EXPECT_EQ(toHostPath("H:/"), "/");
    EXPECT_EQ(toHostPath("h:\\..\\tmp"), "/tmp");
    EXPECT_EQ(hostToDosPath("/tmp"), "H:/tmp");
    EXPECT_EQ(hostToDosPath("/"), "H:/");
}

TEST_F(DrivesTest, ListsValidDrivesThenHostRoot) {
    // D: and E: are left out as invalid, and "/" closes the list.
    EXPECT_EQ(drives(), (std::vector<std::string>{"a:/", "c:/", "/"}));
    for (char letter : {'a', 'A', 'c', 'C', '/'})
        EXPECT_TRUE(driveValid(letter)) << letter;
    // Lower-case 'd' is as invalid as 'D'; ':', '\\' and '\0' are not letters at all.
    for (char letter : {'b', 'd', 'D', 'e', 'q', 'z', '1', ':', '\\', '\0'})
        EXPECT_FALSE(driveValid(letter)) << letter;
}

// Validity is checked on each call, so creating the folder later makes D: usable without
// configuring again.
TEST_F(DrivesTest, DriveBecomesValidWhenItsFolderAppears) {
    EXPECT_FALSE(driveValid('D'));
    makeDirectories(tmp / "missing");
    EXPECT_TRUE(driveValid('D'));
    EXPECT_EQ(toHostPath("D:/x"), tmp / "missing/x");
}

// A root that exists but is a plain file fails the directory check, so the drive drops out of
// drives() altogether.
TEST_F(DrivesTest, FolderThatIsAFileMakesTheDriveInvalid) {
    writeFile(tmp / "plain", "");
    configure({{"KIRNEX_DRIVE_F", tmp / "plain"}});
    EXPECT_FALSE(driveValid('F'));
    EXPECT_EQ(toHostPath("F:/x"), std::nullopt);
    EXPECT_EQ(drives(), std::vector<std::string>{"/"});
}

TEST(DefaultDriveTest, DriveCIsCreatedBelowXdgDataHomeOnFirstUse) {
    TempFolder tmp;
    // HOME is given as well, to show that an absolute XDG_DATA_HOME takes precedence over it.
    configure({{"XDG_DATA_HOME", tmp / "xdg"}, {"HOME", tmp / "home"}});
    const std::string driveC = tmp / "xdg/kirnex/drive_c";
    // Reported as set up although its folder does not exist yet.
    EXPECT_EQ(driveNotSetUp("C:/KAVRO"), "") << "the default drive is set up";
    EXPECT_EQ(driveToBeMade("c:\\KAVRO"), driveC) << "not made yet";
    EXPECT_EQ(driveToBeMade("A:/"), std::nullopt);
    EXPECT_EQ(driveToBeMade("/host/path"), std::nullopt);
    // Neither driveNotSetUp nor driveToBeMade may create the folder.
    EXPECT_FALSE(exists(driveC)) << "created before it was needed";
    // The first translation creates the folder together with its parents.
    EXPECT_EQ(toHostPath("C:/KAVRO"), driveC + "/KAVRO");
    EXPECT_TRUE(std::filesystem::is_directory(driveC));
    EXPECT_EQ(driveToBeMade("C:/KAVRO"), std::nullopt) << "made now";
    EXPECT_EQ(drives(), (std::vector<std::string>{"c:/", "/"}));
    // HOME was never used, so nothing was created there.
    EXPECT_FALSE(exists(tmp / "home"));
    configure({});
}

TEST(DefaultDriveTest, FallsBackToHomeWhenXdgDataHomeIsUnsetOrRelative) {
    // "" leaves XDG_DATA_HOME unset; a relative value is ignored the same way, so both fall back
    // to HOME/.local/share.
    for (const char* xdg : {"", "relative/xdg"}) {
        TempFolder tmp;
        Environment env{{"HOME", tmp / "home"}};
        if (*xdg) env["XDG_DATA_HOME"] = xdg;
        configure(env);
        // driveValid alone is enough to create the default drive.
        EXPECT_TRUE(driveValid('c')) << "XDG_DATA_HOME=" << xdg;
        EXPECT_TRUE(std::filesystem::is_directory(tmp / "home/.local/share/kirnex/drive_c"));
        EXPECT_EQ(drives(), (std::vector<std::string>{"c:/", "/"}));
    }
    configure({});
}

// Mapping any letter removes the default C:, and HOME is not used.
TEST(DefaultDriveTest, NoDefaultWhenAnyDriveIsMapped) {
    TempFolder tmp;
    makeDirectories(tmp / "a");
    configure({{"KIRNEX_DRIVE_A", tmp / "a"}, {"HOME", tmp / "home"}});
    EXPECT_FALSE(driveValid('C'));
    EXPECT_EQ(toHostPath("C:/x"), std::nullopt);
    EXPECT_NE(driveNotSetUp("C:/x"), "");
    EXPECT_EQ(driveToBeMade("C:/x"), std::nullopt) << "no default drive to make";
    EXPECT_EQ(drives(), (std::vector<std::string>{"a:/", "/"}));
    EXPECT_FALSE(exists(tmp / "home"));
    configure({});
}

TEST(DefaultDriveTest, NoDriveWithoutAUsableHome) {
    // A relative HOME is ignored like a relative XDG_DATA_HOME, leaving only the host root.
    configure({{"HOME", "relative"}});
    EXPECT_EQ(drives(), std::vector<std::string>{"/"});
    configure({});
    EXPECT_EQ(drives(), std::vector<std::string>{"/"});
}

// C: holds the drive K: inside it, and L: is reached through a symlink into C:.
class CurrentDirectoryTest : public ::testing::Test {
protected:
    // K: is a folder inside C:, "cc" shares the text "c" without being inside it, and "link"
    // points into C:, so L: has a resolved root that differs from its configured one.
    void SetUp() override {
        makeDirectories(tmp / "c/KAVRO/bin");
        makeDirectories(tmp / "c/DEV/Tools/sub");
        makeDirectories(tmp / "cc");
        std::filesystem::create_directory_symlink(tmp / "c/DEV/Tools", tmp / "link");
        configure({{"KIRNEX_DRIVE_C", tmp / "c"},
                   {"KIRNEX_DRIVE_K", tmp / "c/KAVRO"},
                   {"KIRNEX_DRIVE_L", tmp / "link"}});
    }
    void TearDown() override { configure({}); }

    TempFolder tmp;
};

TEST_F(CurrentDirectoryTest, HostPathsBecomeDrivePathsOfTheLongestPrefix) {
    // The longest prefix decides: K:'s folder inside C: answers as K:, and tmp/c/DEV/Tools matches
    // L: through its resolved root; tmp/cc, the temp folder itself and relative paths lie in no
    // drive and come back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {tmp / "c", "C:/"},
        {tmp / "c/DEV", "C:/DEV"},
        {tmp / "c/KAVRO", "K:/"},
        {tmp / "c/KAVRO/bin", "K:/bin"},
        {tmp / "c/DEV/Tools", "L:/"},
        {tmp / "c/DEV/Tools/sub", "L:/sub"},
        {tmp / "link/sub", "L:/sub"},
        {tmp / "cc", tmp / "cc"},
        {tmp.path(), tmp.path()},
        {"/", "/"},
        {"relative/path", "relative/path"},
    };
    for (const auto& [host, dos] : cases)
        EXPECT_EQ(hostToDosPath(host), dos) << host;
}

TEST_F(CurrentDirectoryTest, GetcwdAnswersDrivePathsInsideDrives) {
    const std::pair<std::string, std::string> cases[] = {
        {tmp / "c", "C:/"},           {tmp / "c/DEV", "C:/DEV"}, {tmp / "c/KAVRO/bin", "K:/bin"},
        {tmp / "link/sub", "L:/sub"}, {tmp / "cc", tmp / "cc"},
    };
    for (const auto& [host, dos] : cases) {
        test::ScopedCurrentDirectory cwd(host);
        char buffer[PATH_MAX];
        // The host reports the resolved working directory, so the symlink case depends on L:'s
        // resolved root being compared.
        ASSERT_NE(dos::getcwd(buffer, sizeof buffer), nullptr) << host;
        EXPECT_EQ(std::string(buffer), dos) << host;
    }
}

TEST_F(CurrentDirectoryTest, GetcwdReportsATooSmallBuffer) {
    test::ScopedCurrentDirectory cwd(tmp / "c/KAVRO/bin");
    char buffer[7];
    errno = 0;
    EXPECT_EQ(dos::getcwd(buffer, 6), nullptr); // "K:/bin" needs 7 bytes
    EXPECT_EQ(errno, ERANGE);
    ASSERT_EQ(dos::getcwd(buffer, 7), buffer);
    EXPECT_STREQ(buffer, "K:/bin");
    errno = 0;
    // The test expects size 0 with a buffer to fail with EINVAL, and a null buffer with size 0 to
    // return a new allocation that is released with free.
    EXPECT_EQ(dos::getcwd(buffer, 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
    char* allocated = dos::getcwd(nullptr, 0);
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, "K:/bin");
    std::free(allocated);
}

// The environment block as getenv reads it: the first of duplicate names, the
// value after the first '=', entries without '=' skipped.
TEST(EnvironmentFromTest, ReadsAnEnvironmentBlock) {
    // A duplicate name, an entry without '=', an empty value and a value that holds '=' itself.
    const char* entries[] = {"KIRNEX_DRIVE_Z=/z",
                             "HOME=/home/a",
                             "HOME=/home/b",
                             "NOVALUE",
                             "EMPTY=",
                             "EQ=a=b",
                             nullptr};
    Environment expected{
        {"KIRNEX_DRIVE_Z", "/z"}, {"HOME", "/home/a"}, {"EMPTY", ""}, {"EQ", "a=b"}};
    EXPECT_EQ(environmentFrom(entries), expected);
    // A null block yields an empty map rather than failing.
    EXPECT_EQ(environmentFrom(nullptr), Environment{});
}

} // namespace
} // namespace dos
