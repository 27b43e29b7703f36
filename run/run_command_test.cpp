// The Please Wait window around an external program, and the extraction
// command line built from the two directories.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/installer_test_support.h"
#include "dos/system.h"
#include "tv/tv.h"

namespace fs = std::filesystem;

namespace {

struct Seen {
    std::string command;
    bool suspended = false;
    TPoint topLeft{-1, -1}, bottomRight{-1, -1};
    std::string text;
};

// Runs one command with a runner that looks at the screen while the "child" runs.
Seen runWithWindow(InstallerFixture& f, const char* message, int result = 0, int err = 0,
                   int* returned = nullptr, int* errnoAfter = nullptr) {
    Seen seen;
    dos::setRunner([&](const char* commandLine) {
        seen.command = commandLine;
        seen.suspended = f.driver.suspended;
        seen.topLeft = f.driver.find("╔");
        seen.bottomRight = f.driver.find("╝");
        seen.text = f.driver.text();
        errno = err;
        return result;
    });
    auto* app = new TTestInstaller;
    int r = app->runCommand("prog arg", message);
    int e = errno;
    if (returned) *returned = r;
    if (errnoAfter) *errnoAfter = e;
    // Afterwards the window is gone and the screen is the desktop again.
    TScreen::flush();
    EXPECT_EQ(f.driver.find("Please Wait"), TPoint(-1, -1));
    TObject::destroy(app);
    return seen;
}

} // namespace

TEST(RunCommand, WindowIsCentredAndSizedForTheMessage) {
    struct Case {
        int width;
        const char* message;
        TPoint topLeft, bottomRight; // inclusive corners
    } cases[] = {
        {80, "Extracting KAVRO packages...", {24, 8}, {55, 12}},
        {80, "Checking registry...", {28, 8}, {51, 12}},
        {80, "Odd message of 27 letters..", {24, 8}, {54, 12}},
        {132, "Extracting KAVRO packages...", {50, 8}, {81, 12}},
        {132, "Updating registry...", {54, 8}, {77, 12}},
    };
    for (const auto& c : cases) {
        InstallerFixture f(c.width, 25);
        Seen seen = runWithWindow(f, c.message);
        EXPECT_EQ(seen.topLeft, c.topLeft) << c.width << " " << c.message;
        EXPECT_EQ(seen.bottomRight, c.bottomRight) << c.width << " " << c.message;
        EXPECT_TRUE(seen.suspended) << "the event queue runs while the child does";
        EXPECT_NE(seen.text.find("Please Wait"), std::string::npos);
        // One blank row and column between the frame and the message.
        EXPECT_EQ(f.driver.find(c.message), TPoint(-1, -1));
        EXPECT_NE(seen.text.find(std::string("║ ") + c.message + " ║"), std::string::npos);
    }
}

TEST(RunCommand, MessageWiderThanTheScreenIsClipped) {
    InstallerFixture f(40, 12);
    std::string wide(60, 'x');
    Seen seen = runWithWindow(f, wide.c_str());
    EXPECT_EQ(seen.command, "prog arg");
    EXPECT_NE(seen.text.find("xxxxxxxxxx"), std::string::npos);
}

TEST(RunCommand, FailedStartKeepsErrnoAndRemovesTheWindow) {
    InstallerFixture f;
    int returned = 0, errnoAfter = 0;
    runWithWindow(f, "Checking registry...", -1, ENOENT, &returned, &errnoAfter);
    EXPECT_EQ(returned, -1);
    EXPECT_EQ(errnoAfter, ENOENT);
}

TEST(RunCommand, RealProgramThatDoesNotExist) {
    InstallerFixture f;
    auto* app = new TTestInstaller;
    errno = 0;
    int r = app->runCommand("kirnex-no-such-program", "Checking registry...");
    int e = errno;
    TObject::destroy(app);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(e, ENOENT);
    EXPECT_EQ(f.driver.find("Please Wait"), TPoint(-1, -1));
}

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
        InstallerFixture f;
        f.recordCommands(0);
        auto* app = new TTestInstaller;
        app->extractPackages(c.installDir, c.packagesDir);
        TObject::destroy(app);
        ASSERT_EQ(f.recordedCommands().size(), 1u);
        EXPECT_EQ(f.recordedCommands()[0], c.command);
    }
}

TEST(ExtractPackages, PathsTooLongForTheCommandAreNotRun) {
    InstallerFixture f;
    f.recordCommands(0);
    std::string quotes(259, '"');
    auto* app = new TTestInstaller;
    errno = 0;
    int r = app->extractPackages(quotes.c_str(), (quotes + "/").c_str());
    int e = errno;
    TObject::destroy(app);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(e, ENAMETOOLONG);
    EXPECT_TRUE(f.recordedCommands().empty());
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
    InstallerFixture f;
    std::string pk = f.driveA + "/my pkgs;$(x)";
    fs::create_directories(pk);
    makeZip(pk + "/one.zip", {{"bin/tool.txt", "new tool"}});
    makeZip(pk + "/two.zip", {{"doc/guide/intro.txt", "intro"}});
    fs::create_directories(f.hostPath("KAVRO/bin"));
    std::ofstream(f.hostPath("KAVRO/bin/tool.txt")) << "old tool";

    auto* app = new TTestInstaller;
    int r = app->extractPackages("C:/KAVRO", "A:/my pkgs;$(x)/");
    TObject::destroy(app);
    EXPECT_EQ(r, 0);
    std::ifstream tool(f.hostPath("KAVRO/bin/tool.txt"));
    std::string content((std::istreambuf_iterator<char>(tool)), {});
    EXPECT_EQ(content, "new tool");
    EXPECT_TRUE(fs::exists(f.hostPath("KAVRO/doc/guide/intro.txt")));
}

TEST(ExtractPackages, RealUnzipReportsAFolderWithoutArchivesAndADamagedOne) {
    InstallerFixture f;
    fs::create_directories(f.driveA + "/empty");
    fs::create_directories(f.driveA + "/bad");
    std::ofstream(f.driveA + "/bad/broken.zip") << "this is not a zip archive";
    auto* app = new TTestInstaller;
    int none = app->extractPackages("C:/KAVRO", "A:/empty/");
    int broken = app->extractPackages("C:/KAVRO", "A:/bad/");
    TObject::destroy(app);
    EXPECT_GE(none, 2);
    EXPECT_GE(broken, 2);
}
