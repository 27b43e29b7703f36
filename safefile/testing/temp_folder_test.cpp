#include "safefile/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace safefile::testing {
namespace {

namespace fs = std::filesystem;

// TMPDIR for the life of the object.
class TmpdirSetTo {
public:
    explicit TmpdirSetTo(const std::string& value) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~TmpdirSetTo() {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> old_;
};

// Made under TMPDIR, and answered as the physical path when TMPDIR leads through a link, so
// that it compares equal to what getcwd answers inside it.
TEST(TempFolder, IsAPhysicalPathUnderTmpdir) {
    TempFolder outer;
    fs::create_directory(outer / "real");
    fs::create_directory_symlink("real", outer / "link");
    TmpdirSetTo tmpdir(outer / "link");
    TempFolder folder;
    EXPECT_EQ(fs::path(folder.path()).parent_path(), outer / "real");
    EXPECT_TRUE(fs::is_directory(folder.path()));
    EXPECT_EQ(folder / "x", folder.path() + "/x");
    char cwd[4096];
    const std::string before = fs::current_path();
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    EXPECT_EQ(std::string(::getcwd(cwd, sizeof cwd)), folder.path());
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

// Removed with what it holds; a link in it goes, what the link leads to stays.
TEST(TempFolder, GoesWithEverythingInIt) {
    TempFolder outside;
    fs::create_directory(outside / "kept");
    std::string path;
    {
        TempFolder folder;
        path = folder.path();
        fs::create_directories(folder / "a/b");
        fs::create_directory_symlink(outside / "kept", folder / "a/link");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_TRUE(fs::is_directory(outside / "kept"));
}

TEST(TempFolder, FailureToMakeItThrowsWithThePatternAndTheReason) {
    TempFolder outer;
    TmpdirSetTo tmpdir(outer / "missing");
    try {
        TempFolder folder;
        ADD_FAILURE() << "made under a missing folder: " << folder.path();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot make the temporary folder " + outer.path() +
                      "/missing/kirnex_test-XXXXXX: No such file or directory");
    }
}

} // namespace
} // namespace safefile::testing
