/*
 * Checks readWholeFile against each kind of path it must tell apart: a regular file with awkward
 * bytes, missing names, a folder, a path through a file, a pipe and a device. It then tests the
 * size bound at its edge. Each test works in its own TempFolder.
 */
#include "safefile/read.h"

#include "safefile/replacement.h"
#include "safefile/testing/files.h"
#include "safefile/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {
namespace {

using namespace safefile::testing;

// 16 * 1024 * 1024 bytes, so the bound message reads "16 MiB".
constexpr size_t kBound = 16 * 1024 * 1024;

TEST(ReadWholeFileTest, ReadsRegularFilesOnly) {
    TempFolder folder;
    // The NUL and CR LF bytes show that content comes back byte for byte, not cut at a NUL or
    // changed as text.
    writeFile(folder / "f", std::string("a\0b\r\n", 5));
    FileRead read = readWholeFile(folder / "f", kBound);
    EXPECT_EQ(read.status, FileRead::Status::Read);
    EXPECT_EQ(read.content, std::string("a\0b\r\n", 5));

    EXPECT_EQ(readWholeFile(folder / "none", kBound).status, FileRead::Status::Missing);
    // A missing folder above the name also gives ENOENT at open, hence Missing.
    EXPECT_EQ(readWholeFile(folder / "none/deeper", kBound).status, FileRead::Status::Missing);

    read = readWholeFile(folder.path(), kBound);
    EXPECT_EQ(read.status, FileRead::Status::Failed);
    EXPECT_EQ(read.error, "Is a directory");
    EXPECT_EQ(read.errorNumber, EISDIR);

    // "f" is a regular file, so open fails with ENOTDIR: Failed, not Missing.
    read = readWholeFile(folder / "f/below", kBound);
    EXPECT_EQ(read.status, FileRead::Status::Failed);
    EXPECT_EQ(read.error, "Not a directory");

    // A pipe with no writer would block a plain open and read for ever.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    read = readWholeFile(folder / "pipe", kBound);
    EXPECT_EQ(read.status, FileRead::Status::Failed);
    EXPECT_EQ(read.error, "not a regular file");
    EXPECT_EQ(read.errorNumber, notRegularFile);

    // /dev/zero never reaches end of file, so only the fstat check, made before any read, lets
    // this call return.
    read = readWholeFile("/dev/zero", kBound);
    EXPECT_EQ(read.status, FileRead::Status::Failed);
    EXPECT_EQ(read.errorNumber, notRegularFile);
}

TEST(ReadWholeFileTest, RefusesFilesOverTheBound) {
    TempFolder folder;
    for (size_t size : {kBound, kBound + 1}) {
        // ftruncate makes a sparse file of the exact size, which reads back as zeros.
        int fd = ::open((folder / "big").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
        FileRead read = readWholeFile(folder / "big", kBound);
        // A file of exactly kBound is read, because the check is a sum greater than maxSize;
        // kBound + 1 fails.
        if (size == kBound) {
            EXPECT_EQ(read.status, FileRead::Status::Read);
            EXPECT_EQ(read.content.size(), size);
        } else {
            EXPECT_EQ(read.status, FileRead::Status::Failed);
            EXPECT_EQ(read.error, "larger than 16 MiB");
            EXPECT_TRUE(read.content.empty());
        }
    }
}

} // namespace
} // namespace safefile
