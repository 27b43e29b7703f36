/*
 * Tests readWholeFile and replaceFile in a temporary folder. It checks which paths come back as
 * Read, Missing or Failed, and the size bound at exactly kMaxFileSize and one byte more. It also
 * checks that replaceFile keeps modes and symbolic links, creates folders only when asked, and
 * leaves nothing behind when it fails. The expected error texts are those of strerror for the
 * errno each case produces.
 */
#include "regedit/file_io.h"

#include "regedit/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regedit {
namespace {

using namespace regedit::testing;

TEST(ReadWholeFileTest, ReadsRegularFilesOnly) {
    TempFolder folder;
    // An embedded NUL and a CR LF show that content is read as raw bytes, with no text conversion.
    writeFile(folder / "f", std::string("a\0b\r\n", 5));
    FileRead read = readWholeFile(folder / "f");
    EXPECT_EQ(read.status, FileRead::Status::Read);
    EXPECT_EQ(read.content, std::string("a\0b\r\n", 5));

    EXPECT_EQ(readWholeFile(folder / "none").status, FileRead::Status::Missing);
    // A missing folder above the file is also Missing, since open reports ENOENT for it.
    EXPECT_EQ(readWholeFile(folder / "none/deeper").status, FileRead::Status::Missing);

    read = readWholeFile(folder.path());
    EXPECT_EQ(read.status, FileRead::Status::Failed);
    EXPECT_EQ(read.error, "Is a directory");

    // A regular file used as a folder gives ENOTDIR, which is Failed, not Missing.
    read = readWholeFile(folder / "f/below");
    EXPECT_EQ(read.status, FileRead::Status::Failed);
    EXPECT_EQ(read.error, "Not a directory");

    // A pipe with no writer would block a plain open and read for ever.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    read = readWholeFile(folder / "pipe");
    EXPECT_EQ(read.status, FileRead::Status::Failed);
    EXPECT_EQ(read.error, "not a regular file");

    // A character device is refused by its type before any read, so the endless stream is never
    // read.
    read = readWholeFile("/dev/zero");
    EXPECT_EQ(read.status, FileRead::Status::Failed);
}

TEST(ReadWholeFileTest, RefusesFilesOverTheBound) {
    TempFolder folder;
    // Both sides of the bound. ftruncate makes sparse files of exactly 16 MiB and 16 MiB plus one
    // byte without writing their content.
    for (size_t size : {kMaxFileSize, kMaxFileSize + 1}) {
        int fd = ::open((folder / "big").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
        FileRead read = readWholeFile(folder / "big");
        if (size == kMaxFileSize) {
            EXPECT_EQ(read.status, FileRead::Status::Read);
            EXPECT_EQ(read.content.size(), size);
        } else {
            EXPECT_EQ(read.status, FileRead::Status::Failed);
            EXPECT_EQ(read.error, "larger than 16 MiB");
            EXPECT_TRUE(read.content.empty());
        }
    }
}

TEST(ReplaceFileTest, ReplacesKeepingPermissionsAndLinks) {
    TempFolder folder;
    std::string error;
    // A known umask makes the mode of a new file predictable; the old mask is restored at the end.
    mode_t oldMask = ::umask(022);

    ASSERT_TRUE(replaceFile(folder / "new", "one", false, &error)) << error;
    EXPECT_EQ(readFile(folder / "new"), "one");
    EXPECT_EQ(fileMode(folder / "new"), 0644u) << "0666 less the umask";

    // A mode other than the default shows that the existing bits are copied, not recomputed from
    // the umask.
    ASSERT_EQ(::chmod((folder / "new").c_str(), 0640), 0);
    ASSERT_TRUE(replaceFile(folder / "new", "two", false, &error)) << error;
    EXPECT_EQ(readFile(folder / "new"), "two");
    EXPECT_EQ(fileMode(folder / "new"), 0640u);

    // A relative link. Replacing through it must write into "new" and leave "link" a link.
    ASSERT_EQ(::symlink("new", (folder / "link").c_str()), 0);
    ASSERT_TRUE(replaceFile(folder / "link", "three", false, &error)) << error;
    struct stat st;
    ASSERT_EQ(::lstat((folder / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link survives";
    EXPECT_EQ(readFile(folder / "new"), "three");
    EXPECT_EQ(fileMode(folder / "new"), 0640u);

    // Only the two names remain, so the ".regedit-" temporary file was renamed away.
    EXPECT_EQ(listFolder(folder.path()), "link new") << "no temporary file is left";
    ::umask(oldMask);
}

TEST(ReplaceFileTest, CreatesFoldersOnlyWhenAsked) {
    TempFolder folder;
    std::string error;
    // Without createFolders, mkostemp cannot make the temporary file in a missing folder, and its
    // ENOENT becomes the message.
    EXPECT_FALSE(replaceFile(folder / "a/b/file", "x", false, &error));
    EXPECT_EQ(error, "No such file or directory");
    ASSERT_TRUE(replaceFile(folder / "a/b/file", "x", true, &error)) << error;
    EXPECT_EQ(readFile(folder / "a/b/file"), "x");
    // Folders made on request are created 0700.
    EXPECT_EQ(fileMode(folder / "a") & 0777, 0700u);
}

TEST(ReplaceFileTest, FailsWithoutTouchingAnything) {
    TempFolder folder;
    std::string error;
    ::mkdir((folder / "dir").c_str(), 0755);
    writeFile(folder / "dir/inside", "kept");
    // The path names a folder: stat finds it, and replaceFile refuses with EISDIR before creating
    // anything.
    EXPECT_FALSE(replaceFile(folder / "dir", "x", false, &error));
    EXPECT_EQ(error, "Is a directory");
    // A trailing slash leaves an empty base name, which is also refused before any file is made.
    EXPECT_FALSE(replaceFile(folder / "dir/", "x", false, &error));
    EXPECT_EQ(readFile(folder / "dir/inside"), "kept");

    writeFile(folder / "plain", "kept");
    // Asking for folders finds "plain" already present (EEXIST). The temporary file then fails
    // inside it with ENOTDIR, and "plain" is left as it was.
    EXPECT_FALSE(replaceFile(folder / "plain/below", "x", true, &error));
    EXPECT_EQ(error, "Not a directory");
    EXPECT_EQ(readFile(folder / "plain"), "kept");
    // An empty path fails with ENOENT's text and creates nothing.
    EXPECT_FALSE(replaceFile("", "x", false, &error));
    EXPECT_EQ(listFolder(folder.path()), "dir plain");
    EXPECT_EQ(listFolder(folder / "dir"), "inside");
}

} // namespace
} // namespace regedit
