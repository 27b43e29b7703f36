/*
 * Tests FileReplacement against a temporary folder that SetUp maps as drive C: and TearDown
 * unmaps. Each test writes through a DOS path and checks the host file's content, its mode and
 * that no stray file remains in the folder. The full-disk case runs in a death-test child, so the
 * file-size limit never touches the test process.
 */
#include "dos/file_replacement.h"

#include "dos/drives.h"
#include "dos/testing/test_support.h"
#include "safefile/testing/files.h"
#include "safefile/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {
namespace {

namespace fs = std::filesystem;
using safefile::testing::fileMode;
using safefile::testing::makeDirectories;
using safefile::testing::readFile;
using safefile::testing::TempFolder;
using safefile::testing::writeFile;

class FileReplacementTest : public ::testing::Test {
protected:
    // Maps drive C: to tmp/c; the folder exists already, because the constructor makes it before
    // SetUp runs.
    void SetUp() override { configure({{"KIRNEX_DRIVE_C", tmp / "c"}}); }
    void TearDown() override { configure({}); }

    // Everything in drive C:'s folder, to see that no new file stays behind.
    std::vector<std::string> namesInC() {
        // Sorted, so a leftover temporary file makes the exact vector comparisons fail.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp / "c"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Ignores the write's result; commit reports any failure.
    bool replace(const char* path, const std::string& content) {
        FileReplacement file(path);
        file.write(content.data(), content.size());
        return file.commit();
    }

    TempFolder tmp;
    // With umask 022, a new file is expected to come out as 0644.
    test::ScopedUmask umask{022};

public:
    FileReplacementTest() { makeDirectories(tmp / "c"); }
};

TEST_F(FileReplacementTest, NewFileGets0664BeforeTheUmask) {
    ASSERT_TRUE(replace("C:/autoexec.zqb", "new\r\n"));
    EXPECT_EQ(readFile(tmp / "c/autoexec.zqb"), "new\r\n");
    // The mask drops the file-type bits and keeps only the permissions.
    EXPECT_EQ(fileMode(tmp / "c/autoexec.zqb") & 07777, 0644u);
    EXPECT_EQ(namesInC(), std::vector<std::string>{"autoexec.zqb"});
}

TEST_F(FileReplacementTest, ExistingFileIsReplacedWholeAndKeepsItsMode) {
    writeFile(tmp / "c/AUTOEXEC.BAT", "a much longer old content\r\n");
    ::chmod((tmp / "c/AUTOEXEC.BAT").c_str(), 0600);
    // The DOS name finds the file whatever its letter case.
    ASSERT_TRUE(replace("C:/autoexec.bat", "short"));
    EXPECT_EQ(readFile(tmp / "c/AUTOEXEC.BAT"), "short");
    EXPECT_EQ(fileMode(tmp / "c/AUTOEXEC.BAT") & 07777, 0600u);
    EXPECT_EQ(namesInC(), std::vector<std::string>{"AUTOEXEC.BAT"});
}

TEST_F(FileReplacementTest, SymlinkKeepsPointingAtTheReplacedFile) {
    makeDirectories(tmp / "c/real");
    writeFile(tmp / "c/real/autoexec.bat", "old");
    // The link is relative, so it resolves inside c/.
    fs::create_symlink("real/autoexec.bat", tmp / "c/autoexec.bat");
    ASSERT_TRUE(replace("C:/autoexec.bat", "new"));
    EXPECT_TRUE(fs::is_symlink(tmp / "c/autoexec.bat"));
    EXPECT_EQ(readFile(tmp / "c/real/autoexec.bat"), "new");
}

TEST_F(FileReplacementTest, AbandonedReplacementLeavesTheTargetAndNoNewFile) {
    writeFile(tmp / "c/autoexec.bat", "old");
    {
        FileReplacement file("C:/autoexec.bat");
        ASSERT_TRUE(file.write("half of the new", 15));
    }
    EXPECT_EQ(readFile(tmp / "c/autoexec.bat"), "old");
    EXPECT_EQ(namesInC(), std::vector<std::string>{"autoexec.bat"});
}

TEST_F(FileReplacementTest, TargetsThatCannotBeWrittenAreRefusedAtOnce) {
    // A folder named autoexec.bat gives EISDIR, a missing folder gives ENOENT and the unmapped
    // drive Q: gives ENOENT.
    makeDirectories(tmp / "c/autoexec.bat");
    struct Case {
        const char* path;
        int error;
    } cases[] = {
        {"C:/autoexec.bat", EISDIR},
        {"C:/missing/autoexec.bat", ENOENT},
        {"Q:/autoexec.bat", ENOENT},
    };
    for (const auto& c : cases) {
        FileReplacement file(c.path);
        EXPECT_FALSE(file.write("x", 1)) << c.path;
        EXPECT_EQ(file.error(), c.error) << c.path;
        EXPECT_FALSE(file.commit()) << c.path;
    }
}

// A full disk, as far as this process is concerned: files may not grow past 4 KiB. Exits 0
// when the write failed with EFBIG and commit refused.
[[noreturn]] void replaceOnAFullDisk() {
    // Ignoring SIGXFSZ turns a write past the limit into an EFBIG error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are both 4096 bytes, so the 100000-byte write cannot fit.
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool asExpected;
    {
        FileReplacement file("C:/autoexec.bat");
        std::string big(100000, 'x');
        file.write(big.data(), big.size());
        asExpected = !file.commit() && file.error() == EFBIG;
    }
    std::exit(asExpected ? 0 : 1);
}

TEST_F(FileReplacementTest, FailedWriteLeavesTheTargetUntouched) {
    writeFile(tmp / "c/autoexec.bat", "old content");
    // The limit and the exit apply only to the child that EXPECT_EXIT starts; the parent then
    // checks the file.
    EXPECT_EXIT(replaceOnAFullDisk(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(tmp / "c/autoexec.bat"), "old content");
    EXPECT_EQ(namesInC(), std::vector<std::string>{"autoexec.bat"});
}

} // namespace
} // namespace dos
