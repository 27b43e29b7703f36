// The archive reader and its check on archives made here with python3's zipfile.
#include "run/archive_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "run/testing/make_zip.h"
#include "run/zip_library.h"
#include "safefile/testing/files.h"
#include "safefile/testing/temp_folder.h"

namespace fs = std::filesystem;

using run::test::makeZip;
using Entry = run::test::ZipEntry;

// Kinds come from the Unix file type in each entry's mode: 040755 folder, 0100644 file, 0120777
// link, 010644 FIFO, and 0 none, where a name without a trailing slash makes README a file.
TEST(ArchiveDirectory, EntriesWithTheirKindSizeAndChecksum) {
    safefile::testing::TempFolder dir;
    ASSERT_TRUE(makeZip(dir / "good.zip", {{"bin/", "", 040755},
                                           {"bin/tool.exe", "tool", 0100644},
                                           {"doc/README", "hello", 0},
                                           {"lnk", "/elsewhere", 0120777},
                                           {"fifo", "", 010644}}));
    TArchiveDirectory d = readArchiveDirectory(dir / "good.zip");
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.entries.size(), 5u);
    using K = TArchiveEntry::Kind;
    // lnk's size 10 is the length of its target "/elsewhere", stored as the entry's content.
    struct {
        const char* name;
        K kind;
        uint64_t size;
        uint32_t crc32;
    } expected[] = {
        {"bin/", K::folder, 0, 0},
        {"bin/tool.exe", K::file, 4, 0x20f33ed1}, // crc32("tool")
        {"doc/README", K::file, 5, 0x3610a686},   // crc32("hello")
        {"lnk", K::symlink, 10, 0x92787130},
        {"fifo", K::other, 0, 0},
    };
    // Entries come back in the order they were written.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(d.entries[i].name, expected[i].name);
        EXPECT_EQ(d.entries[i].kind, expected[i].kind) << expected[i].name;
        EXPECT_EQ(d.entries[i].size, expected[i].size) << expected[i].name;
        EXPECT_EQ(d.entries[i].crc32, expected[i].crc32) << expected[i].name;
    }
}

// Each case makes its file under its own name, then archiveProblem must answer exactly the listed
// words.
TEST(ArchiveDirectory, WhatKeepsAnArchiveFromBeingExtracted) {
    struct Case {
        const char* what;
        std::vector<Entry> entries; // made as NAME.zip unless `make` says otherwise
        // What to put at the path: an archive, a FIFO, a folder, non-zip bytes, nothing, or a
        // symbolic link to target.zip.
        enum { zip, fifo, folder, garbage, missing, linkToGood } make = zip;
        const char* problem;
    } cases[] = {
        {"good",
         {{"bin/", "", 040755}, {"bin/a.exe", "x", 0100644}, {"..x/y..", "z"}},
         Case::zip,
         ""},
        {"symlink",
         {{"a", "1"}, {"lnk", "/elsewhere", 0120777}},
         Case::zip,
         "holds a symbolic link, lnk"},
        {"dotdot",
         {{"../evil", "x"}},
         Case::zip,
         "holds a name that leads out of its folder, ../evil"},
        {"dotdot_inside",
         {{"a/../../evil", "x"}},
         Case::zip,
         "holds a name that leads out of its folder, a/../../evil"},
        {"dotdot_backslash",
         {{"a\\..\\evil", "x"}},
         Case::zip,
         "holds a name that leads out of its folder, a\\..\\evil"},
        {"dotdot_alone",
         {{"a/..", "x"}},
         Case::zip,
         "holds a name that leads out of its folder, a/.."},
        {"absolute", {{"/etc/evil", "x"}}, Case::zip, "holds an absolute name, /etc/evil"},
        {"absolute_backslash", {{"\\evil", "x"}}, Case::zip, "holds an absolute name, \\evil"},
        {"fifo", {}, Case::fifo, "is not a regular file"},
        {"folder", {}, Case::folder, "is not a regular file"},
        {"garbage", {}, Case::garbage, "cannot be read: Not a zip archive"},
        {"missing", {}, Case::missing, "cannot be read: No such file or directory"},
        {"link_to_good", {}, Case::linkToGood, ""},
    };
    safefile::testing::TempFolder dir;
    // target.zip is the archive that link_to_good points at; stat follows the link, so it passes
    // as a regular file.
    ASSERT_TRUE(makeZip(dir / "target.zip", {{"a", "b"}}));
    for (const Case& c : cases) {
        std::string path = dir / (std::string(c.what) + ".zip");
        switch (c.make) {
        case Case::zip: ASSERT_TRUE(makeZip(path, c.entries)); break;
        case Case::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        case Case::folder: fs::create_directory(path); break;
        // Text with no zip structure: the regular file opens, and libzip rejects it.
        case Case::garbage: safefile::testing::writeFile(path, "this is not a zip archive"); break;
        // Nothing is made, so stat fails with ENOENT and its strerror text follows "cannot be
        // read: ".
        case Case::missing: break;
        case Case::linkToGood: fs::create_symlink(dir / "target.zip", path); break;
        }
        // A FIFO nobody writes to would block a reader that waits for one.
        EXPECT_EQ(archiveProblem(path), c.problem) << c.what;
    }
}

// B.ZIP and c.Zip try case, .hidden.zip the leading dot, d.zip.bak the ending, and "e f.zip" and
// "[x].zip" the space and brackets that a pattern could misread.
TEST(ArchiveDirectory, ListsWhatUnzipsPatternMatches) {
    safefile::testing::TempFolder dir;
    std::string packages = dir / "packages";
    fs::create_directory(packages);
    // Each archive holds one file named after it; what real unzip extracts
    // tells which archives its own expansion of *.zip named.
    for (const char* name :
         {"a.zip", "B.ZIP", "c.Zip", ".hidden.zip", "d.zip.bak", "e f.zip", "z.zip", "[x].zip"})
        ASSERT_TRUE(makeZip(packages + "/" + name, {{std::string(name) + ".txt", "x"}}));
    std::string out = dir / "out";
    // unzip itself is the reference: the pattern is passed quoted so unzip, not the shell, expands
    // it.
    std::string command = "unzip -o '" + packages + "/*.zip' -d '" + out + "' > /dev/null 2>&1";
    // Only that the command ran is checked; which archives unzip took is read from what it wrote.
    ASSERT_GE(std::system(command.c_str()), 0);
    std::vector<std::string> extracted;
    for (const auto& e : fs::directory_iterator(out)) {
        std::string name = e.path().filename();
        // Drops ".txt", 4 bytes, leaving the archive's name.
        extracted.push_back(name.substr(0, name.size() - 4));
    }
    std::sort(extracted.begin(), extracted.end());

    std::vector<std::string> expected = {"[x].zip", "a.zip", "e f.zip", "z.zip"};
    EXPECT_EQ(extracted, expected) << "unzip matches *.zip otherwise than assumed";
    // listArchives must name the same archives, in the same byte order.
    EXPECT_EQ(listArchives(packages), expected);

    // Of any kind: what is not a regular file is for the check to refuse.
    fs::create_directory(packages + "/dir.zip");
    // A FIFO named like an archive is listed without being opened.
    ASSERT_EQ(::mkfifo((packages + "/zz.zip").c_str(), 0644), 0);
    expected = {"[x].zip", "a.zip", "dir.zip", "e f.zip", "z.zip", "zz.zip"};
    EXPECT_EQ(listArchives(packages), expected);
    // opendir fails on a missing folder, giving an empty list.
    EXPECT_TRUE(listArchives(dir / "none").empty());
}

// libzip is opened on the first read: when it cannot be, each archive is
// refused with the reason, and nothing is read with half a library.
TEST(ArchiveDirectory, RefusedWhenLibzipCannotBeLoaded) {
    safefile::testing::TempFolder dir;
    ASSERT_TRUE(makeZip(dir / "a.zip", {{"a", "b"}}));
    struct {
        const char* file;
        const char* problem;
    } cases[] = {
        {"libkirnex-none.so.1", "cannot be read: libkirnex-none.so.1 could not be loaded: cannot "
                                "open shared object file: No such file or directory"},
        // There, but not libzip: the first function looked up is missing.
        {"libz.so.1", "cannot be read: libz.so.1 could not be loaded: it has no function "
                      "zip_error_init_with_code"},
    };
    // Puts back the default library even when an ASSERT ends the test early.
    struct Restore {
        ~Restore() { setZipLibraryFile(""); }
    } restore;
    // A read with the default library comes first, so the cases below show that a working load is
    // not kept once the file changes.
    ASSERT_EQ(archiveProblem(dir / "a.zip"), ""); // loaded once already
    for (const auto& c : cases) {
        // A missing file fails in loading; libz.so.1 loads but lacks libzip's first function.
        setZipLibraryFile(c.file);
        EXPECT_EQ(archiveProblem(dir / "a.zip"), c.problem) << c.file;
        // Tried again on the next read, not remembered as loaded.
        EXPECT_EQ(readArchiveDirectory(dir / "a.zip").error, c.problem) << c.file;
    }
    // With the empty name set, reading works again.
    setZipLibraryFile("");
    EXPECT_EQ(archiveProblem(dir / "a.zip"), "");
}
