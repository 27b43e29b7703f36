/*
 * Tests the DOS-path C library wrappers against a temporary folder mapped as drive C, which holds
 * an empty DEV folder and an 11-byte AUTOEXEC.BAT. The ClibTest cases check case-blind lookup of
 * existing names, the errno of each failure, file modes under several umasks, and the listing
 * order of subdirectories. TmpnamTest runs without the drive and checks that names are fresh and
 * that the private directory is removed when a separate helper process exits.
 */
#include "dos/clib.h"

#include "dos/drives.h"
#include "dos/system.h"
#include "dos/testing/test_support.h"
#include "safefile/testing/files.h"
#include "safefile/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace dos {
namespace {

using safefile::testing::exists;
using safefile::testing::fileMode;
using safefile::testing::makeDirectories;
using safefile::testing::readFile;
using safefile::testing::TempFolder;
using safefile::testing::writeFile;

class ClibTest : public ::testing::Test {
protected:
    // "@ECHO OFF\r\n" is 9 characters plus CR and LF, which gives the 11 bytes the stat test
    // expects.
    void SetUp() override {
        makeDirectories(tmp / "c/DEV");
        writeFile(tmp / "c/AUTOEXEC.BAT", "@ECHO OFF\r\n");
        configure({{"KIRNEX_DRIVE_C", tmp / "c"}});
    }
    // Clears the drive mapping so that no test sees another test's folder.
    void TearDown() override { configure({}); }

    TempFolder tmp;
};

TEST_F(ClibTest, MkdirCreatesInsideTheDriveWithTheGivenMode) {
    // A zero umask makes the created mode equal to the requested 0750.
    test::ScopedUmask mask(0);
    ASSERT_EQ(dos::mkdir("C:\\KAVRO", 0750), 0);
    EXPECT_EQ(fileMode(tmp / "c/KAVRO"), 0750u);
    errno = 0;
    EXPECT_EQ(dos::mkdir("c:/kavro", 0777), -1) << "case-resolved to the existing KAVRO";
    EXPECT_EQ(errno, EEXIST);
    errno = 0;
    EXPECT_EQ(dos::mkdir("Q:/KAVRO", 0777), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(dos::mkdir("C:/no/such/parent", 0777), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(ClibTest, DirExistsOnlyForDirectories) {
    // With the current directory at drive C's root, the paths without a drive letter ("DEV",
    // "AUTOEXEC.BAT") resolve against it.
    test::ScopedCurrentDirectory cwd(tmp / "c");
    const std::pair<const char*, bool> cases[] = {
        {"C:/", true},  {"c:/dev", true},           {"C:\\DEV\\", true},
        {"DEV", true},  {"c:/autoexec.bat", false}, {"C:/missing", false},
        {"Q:/", false}, {"AUTOEXEC.BAT", false},    {nullptr, false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(dos::dirExists(path), expected) << (path ? path : "(null)");
    EXPECT_TRUE(dos::dirExists((tmp / "c/DEV").c_str())) << "host paths pass unchanged";
}

TEST_F(ClibTest, StatAndRemoveFollowTheLetterCaseOnDisk) {
    struct stat st;
    ASSERT_EQ(dos::stat("c:/autoexec.bat", &st), 0);
    EXPECT_EQ(st.st_size, 11);
    ASSERT_EQ(dos::remove("C:/Autoexec.Bat"), 0);
    EXPECT_FALSE(exists(tmp / "c/AUTOEXEC.BAT"));
    errno = 0;
    EXPECT_EQ(dos::stat("c:/autoexec.bat", &st), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(dos::remove("Q:/autoexec.bat"), -1);
    EXPECT_EQ(errno, ENOENT);
    ASSERT_EQ(dos::remove("C:/dev"), 0) << "an empty directory is removed too";
    EXPECT_FALSE(exists(tmp / "c/DEV"));
}

TEST_F(ClibTest, OpenWriteReplacesTheExistingFileOfAnyLetterCase) {
    FILE* out = dos::openWrite("c:/autoexec.bat");
    ASSERT_NE(out, nullptr);
    std::fputs("SET PATH=C:\\KAVRO\\BIN\r\n", out);
    ASSERT_EQ(std::fclose(out), 0);

    // Only two entries prove that openWrite reused the existing upper-case file instead of
    // creating a lower-case one beside it.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(tmp / "c"))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"AUTOEXEC.BAT", "DEV"}));
    EXPECT_EQ(readFile(tmp / "c/AUTOEXEC.BAT"), "SET PATH=C:\\KAVRO\\BIN\r\n");

    FILE* in = dos::openRead("C:\\AUTOEXEC.bat");
    ASSERT_NE(in, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "SET PATH=C:\\KAVRO\\BIN\r\n") << "read in binary: CR stays";
    std::fclose(in);
}

TEST_F(ClibTest, OpenWriteCreatesWithMode0664BeforeTheUmask) {
    // The expected modes are 0664, 0644 and 0600 for the umasks 0, 022 and 077.
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        test::ScopedUmask scoped(mask);
        std::string name = "C:/new" + std::to_string(mask) + ".txt";
        FILE* out = dos::openWrite(name.c_str());
        ASSERT_NE(out, nullptr);
        std::fclose(out);
        EXPECT_EQ(fileMode(tmp / "c/new" + std::to_string(mask) + ".txt"), 0664u & ~mask);
    }
}

TEST_F(ClibTest, OpenFailuresSetErrno) {
    errno = 0;
    EXPECT_EQ(dos::openRead("C:/missing.txt"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(dos::openRead("Q:/x"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(dos::openWrite("Q:/x"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(dos::openWrite("C:/no/dir/x"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(dos::openWrite("C:/DEV"), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

TEST_F(ClibTest, SubdirectoriesAreSortedIgnoringCaseWithoutHiddenOnes) {
    // The expected order puts "beta" before "Beta2" because it is shorter; ".hidden", the file,
    // the link to the file and the dangling link are all left out, while "gamma", a link to a
    // directory, is kept.
    for (const char* dir : {"zeta", "Alpha", "beta", ".hidden", "Beta2"})
        makeDirectories(tmp / "c/list" + "/" + dir);
    writeFile(tmp / "c/list/file", "");
    std::filesystem::create_directory_symlink(tmp / "c/DEV", tmp / "c/list/gamma");
    std::filesystem::create_symlink(tmp / "c/list/file", tmp / "c/list/filelink");
    std::filesystem::create_symlink(tmp / "c/list/nowhere", tmp / "c/list/dangling");

    // Starting with a "stale" entry shows that the call replaces the vector's contents rather than
    // appending.
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(dos::subdirectories("c:\\LIST", names));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Beta2", "gamma", "zeta"}));
}

TEST_F(ClibTest, SubdirectoriesOfAnEmptyDirectoryIsEmpty) {
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(dos::subdirectories("C:/DEV", names));
    EXPECT_TRUE(names.empty());
}

TEST_F(ClibTest, SubdirectoriesFailsWithErrno) {
    const std::pair<const char*, int> cases[] = {
        {"C:/missing", ENOENT},
        {"Q:/", ENOENT},
        {"C:/AUTOEXEC.BAT", ENOTDIR},
    };
    for (const auto& [path, error] : cases) {
        std::vector<std::string> names{"stale"};
        errno = 0;
        EXPECT_FALSE(dos::subdirectories(path, names)) << path;
        EXPECT_EQ(errno, error) << path;
        EXPECT_TRUE(names.empty()) << path;
    }
}

TEST_F(ClibTest, SubdirectoriesHandlesThousandsOfEntries) {
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        // Names alternate between a 'd' and a 'D' prefix, so a case-sensitive sort would fail the
        // check below; the 3000 files beside them must not be listed.
        std::string name(1, i % 2 ? 'D' : 'd');
        name += std::to_string(i);
        makeDirectories(tmp / "c/many" + "/" + name);
        writeFile(tmp / "c/many" + "/f" + std::to_string(i), "");
    }
    std::vector<std::string> names;
    ASSERT_TRUE(dos::subdirectories("C:/MANY", names));
    ASSERT_EQ(names.size(), size_t(count));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](char x, char y) { return std::tolower(x) < std::tolower(y); });
    }));
}

TEST(TmpnamTest, NamesAreFreshAndInsideAPrivateDirectory) {
    std::set<std::string> seen;
    std::string directory;
    for (int i = 0; i < 50; ++i) {
        char buffer[tmpnamBufferSize];
        ASSERT_EQ(dos::tmpnam(buffer), buffer);
        std::string name = buffer;
        EXPECT_TRUE(seen.insert(name).second) << "repeated: " << name;
        EXPECT_FALSE(exists(name)) << name;
        ASSERT_LT(name.size(), tmpnamBufferSize);
        std::string parent = std::filesystem::path(name).parent_path().string();
        if (directory.empty()) directory = parent;
        EXPECT_EQ(parent, directory);
        // A file made under the name does not make the next name collide with it.
        writeFile(name, "x");
    }
    struct stat st;
    ASSERT_EQ(::lstat(directory.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "a real directory, not a symlink";
    // Mode 0700 and the caller's uid come from mkdtemp.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    // Called after the loop so that the directory already exists and only the static-buffer path
    // is tested.
    EXPECT_NE(dos::tmpnam(nullptr), nullptr) << "a null buffer uses a static one";
}

TEST(TmpnamTest, PrivateDirectoryIsMadeUnderTmpdirAndRemovedAtExit) {
    TempFolder tmp;
    makeDirectories(tmp / "tmpdir");
    // The helper is looked up beside the test binaries. Running it as a separate process through
    // dos::system lets its exit handler run, so the checks after it see the state after that exit.
    setProgramDirectory(test::helperDirectory());
    configure({});
    std::string command =
        "dos_tmpnam_probe " + quotePathArg(tmp / "tmpdir") + " > " + quotePathArg(tmp / "out.txt");
    ASSERT_EQ(dos::system(command.c_str()), 0);
    setProgramDirectory("");

    std::string name = readFile(tmp / "out.txt");
    ASSERT_FALSE(name.empty());
    // Drops the newline that ends the helper's output.
    name.pop_back(); // line end
    EXPECT_TRUE(name.starts_with(tmp / "tmpdir/kirnex-")) << name;
    EXPECT_FALSE(exists(name));
    // An empty TMPDIR shows that the probe's kirnex- directory was removed along with its
    // contents.
    EXPECT_TRUE(std::filesystem::is_empty(tmp / "tmpdir")) << "private directory left behind";
}

} // namespace
} // namespace dos
