// Counting an extraction against the installation folder: new, changed and
// unchanged files on a small folder.
#include "run/extraction_count.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <zlib.h>

#include "dos/testing/temp_drives.h"

namespace fs = std::filesystem;

namespace {

TPackedFile packed(const std::string& name, const std::string& content) {
    return {name, content.size(),
            uint32_t(
                ::crc32(0L, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size())))};
}

} // namespace

TEST(ExtractionCount, FilesAreNewChangedOrUnchanged) {
    dos::test::TempDrives drives;
    std::string folder = drives.hostPath("KAVRO");
    fs::create_directories(folder + "/bin");
    fs::create_directories(folder + "/lib");
    fs::create_directories(folder + "/doc/faq.txt"); // a folder where a file goes
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(folder + "/" + name, std::ios::binary) << content;
    };
    write("bin/kv.exe", "the same");
    write("kavro.env", "same size, other bytes"); // as long as the packed text
    write("lib/libkv.txt", "shorter");
    fs::create_symlink("kv.exe", folder + "/bin/link.exe");
    ASSERT_EQ(::mkfifo((folder + "/pipe.txt").c_str(), 0644), 0);

    std::vector<TPackedFile> files = {
        packed("bin/kv.exe", "the same"),
        packed("kavro.env", "same size, new bytes!!"),
        packed("lib/libkv.txt", "a longer text"),
        packed("include/stdio.h", "new"),
        packed("doc/faq.txt", "a file in place of a folder"),
        packed("bin/link.exe", "the same"), // a link is replaced, not followed
        packed("pipe.txt", ""),
        packed("readme.txt", "first archive"),
        packed("readme.txt", "second archive"), // counts once, as the last one has it
    };
    ASSERT_EQ(files[1].size, 22u);
    TExtractionCount count = countAgainstFolder(folder, files);
    EXPECT_EQ(count.added, 2u);     // include/stdio.h, readme.txt
    EXPECT_EQ(count.changed, 5u);   // kavro.env, libkv.txt, faq.txt, link.exe, pipe.txt
    EXPECT_EQ(count.unchanged, 1u); // bin/kv.exe
    EXPECT_TRUE(count.changes());

    write("readme.txt", "second archive");
    count = countAgainstFolder(folder, {packed("bin/kv.exe", "the same"),
                                        packed("readme.txt", "first archive"),
                                        packed("readme.txt", "second archive")});
    EXPECT_EQ(count.added + count.changed, 0u);
    EXPECT_EQ(count.unchanged, 2u);
    EXPECT_FALSE(count.changes());

    // A folder that is not there yet: everything is new.
    count = countAgainstFolder(drives.hostPath("NEW"), files);
    EXPECT_EQ(count.added, 8u);
    EXPECT_EQ(count.changed + count.unchanged, 0u);
}
