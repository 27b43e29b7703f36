// The extraction command line built from the two directories, and real unzip
// runs into temporary drives.
#include "run/extract_packages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "dos/testing/temp_drives.h"
#include "run/testing/make_zip.h"
#include "tv/testing/headless_app.h"
#include "tv/tv.h"

namespace fs = std::filesystem;

// Each case checks the line twice: as unzipCommandLine builds it and as extractPackages hands it
// on. A name starting with a dash gets "./" in front, a blank or '>' brings double quotes, and a
// quote inside a quoted path is doubled, as "A:/p\"q/" shows.
TEST(ExtractPackages, CommandLineQuotesOnlyWhatNeedsIt) {
    struct Case {
        const char* installDir;
        const char* packagesDir;
        const char* command;
    } cases[] = {
        {"C:/KAVRO", "A:/", "unzip -o A:/*.zip -d C:/KAVRO > /dev/null"},
        {"C:/my kavro", "A:/new pkgs/",
         "unzip -o \"A:/new pkgs/\"*.zip -d \"C:/my kavro\" > /dev/null"},
        {"-rf", "-x/", "unzip -o ./-x/*.zip -d ./-rf > /dev/null"},
        {"C:/a;b&c$d`e`", "A:/p\"q/", "unzip -o \"A:/p\"\"q/\"*.zip -d C:/a;b&c$d`e` > /dev/null"},
        {"C:/x>y", "A:/", "unzip -o A:/*.zip -d \"C:/x>y\" > /dev/null"},
    };
    for (const auto& c : cases) {
        // The line alone, without any screen.
        char command[extractCommandSize];
        ASSERT_TRUE(unzipCommandLine(command, c.installDir, c.packagesDir)) << c.installDir;
        EXPECT_STREQ(command, c.command);

        // And the line that extractPackages runs.
        dos::test::TempDrives drives;
        THeadlessApp ui;
        drives.recordCommands(0);
        extractPackages(TProgram::deskTop, c.installDir, c.packagesDir);
        // Exactly one line is recorded: with no archive there to refuse, extractPackages goes
        // straight on to its single unzip command.
        ASSERT_EQ(drives.recordedCommands().size(), 1u);
        EXPECT_EQ(drives.recordedCommands()[0], c.command);
    }
}

TEST(ExtractPackages, PathsTooLongForTheCommandAreNotRun) {
    dos::test::TempDrives drives;
    THeadlessApp ui;
    drives.recordCommands(0);
    // Each path is quoted with every quote doubled, so it passes 520 characters on its own, and
    // the two together overflow the 600-byte buffer.
    std::string quotes(259, '"');
    // errno is cleared first, so ENAMETOOLONG can only come from this call; it is copied straight
    // away, before any assertion runs.
    errno = 0;
    int r = extractPackages(TProgram::deskTop, quotes.c_str(), (quotes + "/").c_str());
    int e = errno;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(e, ENAMETOOLONG);
    EXPECT_TRUE(drives.recordedCommands().empty());
}

using run::test::makeZip;
using run::test::ZipEntry;

TEST(ExtractPackages, RealUnzipExtractsEveryArchiveAndOverwrites) {
    dos::test::TempDrives f;
    THeadlessApp ui;
    // The folder name holds a blank, a semicolon and "$(x)"; unzip must still find both archives
    // there.
    std::string pk = f.driveA + "/my pkgs;$(x)";
    fs::create_directories(pk);
    ASSERT_TRUE(makeZip(pk + "/one.zip", {{"bin/tool.txt", "new tool"}}));
    ASSERT_TRUE(makeZip(pk + "/two.zip", {{"doc/guide/intro.txt", "intro"}}));
    fs::create_directories(f.hostPath("KAVRO/bin"));
    // The old content must be replaced: -o lets unzip overwrite without asking.
    std::ofstream(f.hostPath("KAVRO/bin/tool.txt")) << "old tool";

    // 0 is runCommand's answer for a successful unzip; the results are then checked at the host
    // paths that C:/KAVRO stands for.
    int r = extractPackages(TProgram::deskTop, "C:/KAVRO", "A:/my pkgs;$(x)/");
    EXPECT_EQ(r, 0);
    std::ifstream tool(f.hostPath("KAVRO/bin/tool.txt"));
    std::string content((std::istreambuf_iterator<char>(tool)), {});
    EXPECT_EQ(content, "new tool");
    EXPECT_TRUE(fs::exists(f.hostPath("KAVRO/doc/guide/intro.txt")));
}

TEST(ExtractPackages, RealUnzipReportsAFolderWithoutArchives) {
    dos::test::TempDrives f;
    THeadlessApp ui;
    fs::create_directories(f.driveA + "/empty");
    // With nothing to match, unzip runs and reports a failure status, which is neither 0 nor the
    // -1 and extractRefused answers given when nothing runs.
    EXPECT_GE(extractPackages(TProgram::deskTop, "C:/KAVRO", "A:/empty/"), 2);
}

TEST(ExtractPackages, ArchivesThatCouldWriteElsewhereAreRefusedBeforeUnzipRuns) {
    struct Case {
        const char* what;
        const char* folder;      // below drive A:
        const char* packagesDir; // as the sequence hands it on: typed, and "/"
        const char* refusal;
    } cases[] = {
        // A link from one archive and a file through it from the next would
        // land outside the installation folder.
        {"link", "PK", "A:/PK/",
         "Package extraction refused: A:/PK/a1.zip holds a symbolic link, lnk."},
        {"link", "PK", "a:\\pk/",
         "Package extraction refused: a:\\pk/a1.zip holds a symbolic link, lnk."},
        {"fifo", "", "A:/", "Package extraction refused: A:/zz.zip is not a regular file."},
        {"fifo", "",
         "A:/"
         "/",
         "Package extraction refused: A:/zz.zip is not a regular file."},
        {"dotdot", "P K", "A:/P K/",
         "Package extraction refused: A:/P K/a1.zip holds a name that leads out of its folder, "
         "../evil."},
        {"absolute", "", "A:/",
         "Package extraction refused: A:/a1.zip holds an absolute name, /evil."},
        {"damaged", "", "A:/",
         "Package extraction refused: A:/a1.zip cannot be read: Not a zip archive."},
    };
    for (const Case& c : cases) {
        dos::test::TempDrives f;
        THeadlessApp ui;
        std::string pk = f.driveA + "/" + c.folder;
        fs::create_directories(pk);
        std::string what = c.what;
        // a1.zip is a sound archive, so the refusal has to come from zz.zip, the pipe standing
        // under an archive's name.
        if (what == "fifo") {
            ASSERT_TRUE(makeZip(pk + "/a1.zip", {{"a", "b"}}));
            ASSERT_EQ(::mkfifo((pk + "/zz.zip").c_str(), 0644), 0);
        } else if (what == "damaged") {
            std::ofstream(pk + "/a1.zip") << "this is not a zip archive";
        } else {
            // 0120777 is the symbolic-link file type with all permission bits, so lnk would be
            // made a link to f.root/elsewhere and a2.zip's lnk/file would be written through it.
            ZipEntry bad = what == "link"     ? ZipEntry{"lnk", f.root + "/elsewhere", 0120777}
                           : what == "dotdot" ? ZipEntry{"../evil", "x"}
                                              : ZipEntry{"/evil", "x"};
            ASSERT_TRUE(makeZip(pk + "/a1.zip", {bad}));
            ASSERT_TRUE(makeZip(pk + "/a2.zip", {{"lnk/file", "through the link"}}));
        }
        // The link's target exists, so a write through the link would succeed and the check on
        // elsewhere/file below would catch it.
        fs::create_directories(f.root + "/elsewhere");
        EXPECT_EQ(packagesRefusal(c.packagesDir), c.refusal) << c.what << " " << c.packagesDir;

        // extractPackages says the same and runs nothing: real unzip stays out.
        std::string said;
        EXPECT_EQ(extractPackages(TProgram::deskTop, "C:/KAVRO", c.packagesDir, &said),
                  extractRefused);
        EXPECT_EQ(said, c.refusal);
        // Neither the link target nor the installation folder was touched, which shows unzip did
        // not run.
        EXPECT_FALSE(fs::exists(f.root + "/elsewhere/file")) << c.what;
        EXPECT_FALSE(fs::exists(f.hostPath("KAVRO"))) << c.what;
    }
}
