// The extraction command line built from the two directories, and real unzip
// runs into temporary drives.
#include "run/extract_packages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dos/testing/temp_drives.h"
#include "tv/testing/headless_app.h"
#include "tv/tv.h"

namespace fs = std::filesystem;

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
        ASSERT_EQ(drives.recordedCommands().size(), 1u);
        EXPECT_EQ(drives.recordedCommands()[0], c.command);
    }
}

TEST(ExtractPackages, PathsTooLongForTheCommandAreNotRun) {
    dos::test::TempDrives drives;
    THeadlessApp ui;
    drives.recordCommands(0);
    std::string quotes(259, '"');
    errno = 0;
    int r = extractPackages(TProgram::deskTop, quotes.c_str(), (quotes + "/").c_str());
    int e = errno;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(e, ENAMETOOLONG);
    EXPECT_TRUE(drives.recordedCommands().empty());
}

namespace {

// Builds a zip archive with python3's zipfile: entry name -> content.
void makeZip(const std::string& path,
             const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
    for (const auto& [name, content] : entries)
        script += "z.writestr('" + name + "','" + content + "')\n";
    script += "z.close()\n";
    std::string py = path + ".py";
    std::ofstream(py) << script;
    ASSERT_EQ(std::system(("python3 '" + py + "' '" + path + "'").c_str()), 0);
    fs::remove(py);
}

} // namespace

TEST(ExtractPackages, RealUnzipExtractsEveryArchiveAndOverwrites) {
    dos::test::TempDrives f;
    THeadlessApp ui;
    std::string pk = f.driveA + "/my pkgs;$(x)";
    fs::create_directories(pk);
    makeZip(pk + "/one.zip", {{"bin/tool.txt", "new tool"}});
    makeZip(pk + "/two.zip", {{"doc/guide/intro.txt", "intro"}});
    fs::create_directories(f.hostPath("KAVRO/bin"));
    std::ofstream(f.hostPath("KAVRO/bin/tool.txt")) << "old tool";

    int r = extractPackages(TProgram::deskTop, "C:/KAVRO", "A:/my pkgs;$(x)/");
    EXPECT_EQ(r, 0);
    std::ifstream tool(f.hostPath("KAVRO/bin/tool.txt"));
    std::string content((std::istreambuf_iterator<char>(tool)), {});
    EXPECT_EQ(content, "new tool");
    EXPECT_TRUE(fs::exists(f.hostPath("KAVRO/doc/guide/intro.txt")));
}

TEST(ExtractPackages, RealUnzipReportsAFolderWithoutArchivesAndADamagedOne) {
    dos::test::TempDrives f;
    THeadlessApp ui;
    fs::create_directories(f.driveA + "/empty");
    fs::create_directories(f.driveA + "/bad");
    std::ofstream(f.driveA + "/bad/broken.zip") << "this is not a zip archive";
    int none = extractPackages(TProgram::deskTop, "C:/KAVRO", "A:/empty/");
    int broken = extractPackages(TProgram::deskTop, "C:/KAVRO", "A:/bad/");
    EXPECT_GE(none, 2);
    EXPECT_GE(broken, 2);
}
