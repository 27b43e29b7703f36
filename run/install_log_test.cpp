// KIRNEX.LOG: its text read back as written, the lines it refuses, and what
// one extraction adds to it.
#include "run/install_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <zlib.h>

#include "dos/testing/temp_drives.h"

namespace fs = std::filesystem;

namespace {

// A log with every kind of fact: the folder itself made, folders listed parents first, files
// sorted by path with one replaced, a name with a space, and a size and CRC of zero beside a CRC
// of all ones, the two ends of the eight-digit field.
TInstallLog sampleLog() {
    TInstallLog log;
    log.version = "1.0.0";
    log.time = "2026-12-13 08:40:00 UTC";
    log.installDir = "C:/KAVRO";
    log.folderMade = true;
    log.folders = {"bin", "doc", "doc/guide"};
    log.files = {{"bin/kv.exe", 3, 0x0badf00d, true},
                 {"doc/guide/my notes.txt", 0, 0, true},
                 {"kavro.env", 42, 0xffffffff, false}};
    log.autoexecLines = {"REM Following two lines were added by Kirnex, the KAVRO installer",
                         "SET PATH=C:/KAVRO/bin;%PATH%", "SET KAVRO=C:/KAVRO/kavro.env"};
    log.numericTails = "left enabled";
    return log;
}

// zlib's CRC-32 of the string's bytes, started from 0, so the expected entries carry the CRC of
// the bytes the test writes to disk.
uint32_t crcOf(const std::string& s) {
    return uint32_t(::crc32(0L, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

} // namespace

TEST(InstallLog, TextReadsBackAsWritten) {
    TInstallLog log = sampleLog();
    std::string text = log.text();
    // Each file line is kind, decimal size, eight lowercase hex digits and installDir joined to
    // the relative path: 0x0badf00d and "bin/kv.exe" give "3 0badf00d C:/KAVRO/bin/kv.exe".
    EXPECT_NE(text.find("file new 3 0badf00d C:/KAVRO/bin/kv.exe\n"), std::string::npos) << text;
    EXPECT_NE(text.find("file replaced 42 ffffffff C:/KAVRO/kavro.env\n"), std::string::npos);
    // folderMade gives a "folder made" line for the installation folder itself, written just
    // before the folders below it.
    EXPECT_NE(text.find("folder made C:/KAVRO\nfolder made C:/KAVRO/bin\n"), std::string::npos);
    EXPECT_NE(text.find("autoexec added SET PATH=C:/KAVRO/bin;%PATH%\n"), std::string::npos);
    TInstallLog back;
    std::string error;
    ASSERT_TRUE(back.parse(text, error)) << error;
    // sameFacts leaves out version and time, so those two are compared on their own.
    EXPECT_TRUE(back.sameFacts(log));
    EXPECT_EQ(back.version, log.version);
    EXPECT_EQ(back.time, log.time);
    // A path's case may differ from the installation folder's, as on DOS.
    ASSERT_TRUE(back.parse("installed C:/KAVRO\nfile new 1 00000001 c:/kavro/A\n", error)) << error;
    EXPECT_EQ(back.files.at(0).path, "A");
}

TEST(InstallLog, WrongLinesAreRefusedWithTheirNumber) {
    const std::string head = "# comment\ninstalled C:/KAVRO\n";
    // Besides "..", these refuse a doubled slash (an empty part), a prefix that stops inside a
    // name (C:/KAVROX), an absolute path and backslashes, each reported as leading outside.
    struct Case {
        std::string line, error;
    } cases[] = {
        {"file new 1 0000000g C:/KAVRO/a", "line 3: no CRC-32: \"0000000g\""},
        {"file new x 00000000 C:/KAVRO/a", "line 3: no size: \"x\""},
        {"file kept 1 00000000 C:/KAVRO/a",
         "line 3: \"new\" or \"replaced\" expected, not \"kept\""},
        {"file new 1 00000000 C:/KAVRO/../AUTOEXEC.BAT",
         "line 3: the path C:/KAVRO/../AUTOEXEC.BAT leads outside C:/KAVRO"},
        {"file new 1 00000000 C:/KAVRO//etc/passwd",
         "line 3: the path C:/KAVRO//etc/passwd leads outside C:/KAVRO"},
        {"file new 1 00000000 C:/KAVROX/a", "line 3: the path C:/KAVROX/a leads outside C:/KAVRO"},
        {"file new 1 00000000 /etc/passwd", "line 3: the path /etc/passwd leads outside C:/KAVRO"},
        {"folder made C:/KAVRO/bin\\..\\..",
         "line 3: the path C:/KAVRO/bin\\..\\.. leads outside C:/KAVRO"},
        {"remove everything", "line 3: \"remove everything\" is not a fact of the log"},
    };
    for (const Case& c : cases) {
        TInstallLog log;
        std::string error;
        EXPECT_FALSE(log.parse(head + c.line + "\n", error)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
    TInstallLog log;
    std::string error;
    // Without an "installed" line no path can be checked, so the error names no line.
    EXPECT_FALSE(log.parse("version 1\n", error));
    EXPECT_EQ(error, "no \"installed\" line");
    // The last line lacks its newline and is refused rather than read as complete.
    EXPECT_FALSE(log.parse(head + "file new 1 00000000 C:/KAVRO/a", error));
    EXPECT_EQ(error, "line 3: the log ends in the middle of a line");
    EXPECT_FALSE(log.parse(
        head + "file new 1 00000000 C:/KAVRO/a\nfile new 1 00000000 C:/KAVRO/a\n", error));
    EXPECT_EQ(error, "line 4: the path C:/KAVRO/a stands twice");
}

// The four fates: a file logged before as new stays new though changed; a changed file not logged
// before is recorded as replaced; a name not on disk and one with a ".." part are dropped. Of the
// folders, only "bin" exists on disk.
TEST(InstallLog, AnExtractionAddsWhatUnzipLeftAndKeepsWhatWasNew) {
    dos::test::TempDrives drives;
    std::string folder = drives.hostPath("KAVRO");
    fs::create_directories(folder + "/bin");
    std::ofstream(folder + "/bin/kv.exe") << "new bytes";
    std::ofstream(folder + "/kavro.env") << "env";
    TInstallLog log;
    log.installDir = "C:/KAVRO";
    // An earlier run made bin/kv.exe; this one found it changed and replaced it.
    log.files = {{"bin/kv.exe", 3, 1, true}};
    log.addExtraction(folder,
                      {{{"bin/kv.exe", 9, crcOf("new bytes")}, TFileFate::changed},
                       {{"kavro.env", 3, crcOf("env")}, TFileFate::changed},
                       {{"missing.txt", 1, 0}, TFileFate::added},
                       {{"kavro.env/../x", 1, 0}, TFileFate::added}},
                      {"bin", "doc"});
    ASSERT_EQ(log.files.size(), 2u);
    EXPECT_EQ(log.files[0], (TLoggedFile{"bin/kv.exe", 9, crcOf("new bytes"), true}));
    EXPECT_EQ(log.files[1], (TLoggedFile{"kavro.env", 3, crcOf("env"), false}));
    EXPECT_EQ(log.folders, std::vector<std::string>{"bin"});
}

// A round trip through the disk first, then a symbolic link in the log's place that points at a
// file outside the folder.
TEST(InstallLog, WrittenWholeAndNeverThroughALink) {
    dos::test::TempDrives drives;
    std::string folder = drives.hostPath("KAVRO");
    fs::create_directories(folder);
    std::string error;
    ASSERT_TRUE(writeInstallLog(folder, sampleLog(), error)) << error;
    TInstallLog back;
    ASSERT_EQ(readInstallLog(folder, back, error), TLogRead::read) << error;
    EXPECT_TRUE(back.sameFacts(sampleLog()));

    fs::remove(folder + "/KIRNEX.LOG");
    std::ofstream(drives.root + "/outside") << "outside";
    fs::create_symlink(drives.root + "/outside", folder + "/KIRNEX.LOG");
    EXPECT_FALSE(writeInstallLog(folder, sampleLog(), error));
    // Reading refuses the link too, and the file outside still holds "outside", so the refused
    // write left it untouched.
    EXPECT_EQ(readInstallLog(folder, back, error), TLogRead::failed);
    EXPECT_EQ(error, "it is a symbolic link");
    std::ifstream in(drives.root + "/outside");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "outside");
    fs::remove(folder + "/KIRNEX.LOG");
    // Once the link is gone the log is missing rather than failed.
    EXPECT_EQ(readInstallLog(folder, back, error), TLogRead::missing);
}
