// The file helpers fail the test that called them, at the caller's line, with the path and the
// reason; readFileOr tells a missing file from one it cannot read.
#include "safefile/testing/files.h"

#include "safefile/testing/temp_folder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace safefile::testing {
namespace {

// One captured failure: the file it was reported at and its message.
struct Failure {
    std::string file;
    std::string message;
};

// The failures `run` reported, kept from the running test.
std::vector<Failure> failuresOf(const std::function<void()>& run) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // INTERCEPT_ONLY_CURRENT_THREAD routes the failures run reports on this thread into
        // results instead of the running test; the reporter is restored at the end of the block,
        // so the checks below report to the real test.
        run();
    }
    std::vector<Failure> failures;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& r = results.GetTestPartResult(i);
        // The helpers must fail nonfatally, so a fatal result here means a helper would have
        // stopped the test.
        EXPECT_TRUE(r.nonfatally_failed()) << r.message();
        // file_name is null for a failure without a location, so an empty string stands in its
        // place.
        failures.push_back({r.file_name() ? r.file_name() : "", r.message()});
    }
    return failures;
}

TEST(TestFiles, AFailureNamesThePathAndTheReasonAtTheCallersLine) {
    TempFolder folder;
    writeFile(folder / "file", "x");
    makeDirectories(folder / "dir");
    // missing is never made, dir is a folder, and file is a regular file that is also used as a
    // folder on the way.
    const std::string missing = folder / "missing", dir = folder / "dir", file = folder / "file";
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string message;
    } cases[] = {
        {"readFile, no file", [&] { EXPECT_EQ(readFile(missing), ""); },
         "cannot read " + missing + ": No such file or directory"},
        {"readFile, a folder", [&] { EXPECT_EQ(readFile(dir), ""); },
         "cannot read " + dir + ": Is a directory"},
        {"readFileOr, a folder", [&] { EXPECT_EQ(readFileOr(dir, "-"), ""); },
         "cannot read " + dir + ": Is a directory"},
        {"writeFile, no folder", [&] { writeFile(missing + "/f", "x"); },
         "cannot write " + missing + "/f: No such file or directory"},
        {"writeFile, a folder", [&] { writeFile(dir, "x"); },
         "cannot write " + dir + ": Is a directory"},
        {"makeDirectories, a file on the way", [&] { makeDirectories(file + "/sub"); },
         "cannot make the folder " + file + "/sub: Not a directory"},
        {"fileMode, no file", [&] { EXPECT_EQ(fileMode(missing), 0u); },
         "cannot stat " + missing + ": No such file or directory"},
        {"listFolder, no folder", [&] { EXPECT_EQ(listFolder(missing), ""); },
         "cannot list " + missing + ": No such file or directory"},
    };
    // Each case runs alone under its own reporter, so its failures are counted apart from the
    // others.
    for (const Case& c : cases) {
        std::vector<Failure> failures = failuresOf(c.run);
        // Exactly one failure: the EXPECT_EQ on the empty result inside the case must pass, so a
        // second failure would mean the helper returned something else.
        ASSERT_EQ(failures.size(), 1u) << c.what;
        // The expected text carries the "Failed" line that the failure macro puts before the
        // streamed message.
        EXPECT_EQ(failures[0].message, "Failed\n" + c.message) << c.what;
        // __FILE__ is this test file: the defaulted source_location must point at the call in the
        // lambda, not at files.cpp.
        EXPECT_EQ(failures[0].file, __FILE__) << c.what << ": not reported where it was called";
    }
}

// Everything here succeeds, so the failures captured from it must come to none.
TEST(TestFiles, WhatIsThereIsReadWithoutAFailure) {
    TempFolder folder;
    std::vector<Failure> failures = failuresOf([&] {
        // The explicit length keeps the embedded NUL, and together with CR LF it checks that
        // writes and reads go byte for byte.
        writeFile(folder / "file", std::string("a\0b\r\n", 5));
        EXPECT_EQ(readFile(folder / "file"), std::string("a\0b\r\n", 5));
        EXPECT_EQ(readFileOr(folder / "file", "-"), std::string("a\0b\r\n", 5));
        EXPECT_EQ(readFileOr(folder / "missing", "-"), "-") << "a missing file is an answer";
        // Writing an empty string over the five bytes checks that the file is truncated.
        writeFile(folder / "file", "");
        EXPECT_EQ(readFile(folder / "file"), "") << "written over, not appended to";
        makeDirectories(folder / "a/b");
        // A second call on a folder that now exists must not fail.
        makeDirectories(folder / "a/b");
        // Only "a" and "file" are listed, sorted; "missing" was never made.
        EXPECT_EQ(listFolder(folder.path()), "a file");
    });
    EXPECT_EQ(failures.size(), 0u) << (failures.empty() ? "" : failures[0].message);
}

} // namespace
} // namespace safefile::testing
