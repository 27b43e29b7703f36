// The way back on a machine in a test: an installation (the real unzip on the
// test's drives), then `kirnex --uninstall` silent, as a dry run and with its
// dialogs on the headless screen; what is left on drive C: afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/testing/installer_fixture.h"
#include "app/uninstall_app.h"
#include "run/testing/make_zip.h"
#include "tv/silent_driver.h"
#include "tv/tv.h"

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

namespace {

// The startup file each test begins with, with CRLF ends. Tests compare against it byte for byte
// once the KAVRO lines are out.
const std::string oldAutoexec = "@ECHO OFF\r\nPROMPT $P$G\r\n";

// A missing or unreadable file reads as "-", so a test can tell it from an empty one.
std::string contentOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("-");
}

// Every entry below a host folder: a folder as "<folder>", a link as its
// target, a file as its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    // The map is keyed by the path relative to the folder, so two snapshots are equal only when
    // the same entries hold the same bytes. The iterator does not enter a linked folder by
    // default, so such a folder shows once, as its target.
    std::map<std::string, std::string> all;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        std::string name = fs::relative(it->path(), folder).string();
        if (it->is_symlink())
            all[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            all[name] = "<folder>";
        else
            all[name] = contentOf(it->path().string());
    }
    return all;
}

// Each test starts a fresh machine. Drive C has a startup file and an unrelated GAMES folder that
// the uninstall must leave alone. Drive A has two archives for the installer.
class Uninstall : public ::testing::Test {
protected:
    InstallerFixture f;
    std::string out = f.root + "/stdout.txt";

    void SetUp() override {
        // Binary mode keeps the CRLF ends exact for the byte-for-byte comparisons later.
        std::ofstream(f.hostPath("AUTOEXEC.BAT"), std::ios::binary) << oldAutoexec;
        fs::create_directories(f.hostPath("GAMES"));
        std::ofstream(f.hostPath("GAMES/TETRIS.EXE")) << "blocks";
        // The entry doc/empty/ with mode 040755 makes a folder with nothing in it. base.zip brings
        // three files and lib.zip a fourth, which is where the counts of 4 files below come from.
        ASSERT_TRUE(
            run::test::makeZip(f.driveA + "/base.zip", {{"bin/kv.exe", "kv 1.0"},
                                                        {"kavro.env", "KAVRO_HOME=C:/KAVRO\r\n"},
                                                        {"doc/guide/intro.txt", "Start here."},
                                                        {"doc/empty/", "", 040755}}));
        ASSERT_TRUE(run::test::makeZip(f.driveA + "/lib.zip", {{"lib/libkv.a", "objects"}}));
        InstallerFixture::Programs programs;
        // The fake unzip really extracts, so the archive files land on drive C with their bytes.
        programs.unzipExtracts = true;
        f.fakePrograms(programs);
    }

    // A silent installation with the KAVRO lines saved; ends the test when it fails.
    void install() {
        // The installer ends the process itself, so it runs in a death-test child; only its effect
        // on the drives reaches the parent.
        EXPECT_EXIT(
            {
                if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
                static TSilentDriver silent("kirnex: ", stdout, stderr);
                TScreen::setDriver(&silent);
                TRunOptions options;
                options.answers = InstallerFixture::answers(
                    "packages-dir = A:/\nautoexec = save\nenable-numeric-tails = no\n", true);
                options.silent = true;
                f.runInstaller(std::move(options));
            },
            ExitedWithCode(0), "");
        // Checked in the parent, since every uninstall test depends on this log.
        ASSERT_TRUE(fs::exists(f.hostPath("KAVRO/KIRNEX.LOG")));
    }

    // In a death test's child: kirnex --uninstall DIR --silent, its lines to `out`.
    [[noreturn]] void uninstallSilently(const std::string& dir = "C:/KAVRO") {
        // Standard output goes to a file that the parent reads afterwards. The driver is static so
        // that it outlives the app, and its "kirnex: " screen text goes to stderr, which the death
        // tests match.
        if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
        static TSilentDriver silent("kirnex: ", stdout, stderr);
        TScreen::setDriver(&silent);
        TUninstallOptions options;
        options.dir = dir;
        options.silent = true;
        // The app works inside its constructor and exits; reaching abort would mean it returned,
        // which fails the expected exit code.
        new TUninstallApp(std::move(options));
        std::abort();
    }

    // In a death test's child: the dialogs on the headless screen, scripted before.
    [[noreturn]] void uninstallWithDialogs() {
        if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
        // Default options: C:/KAVRO and the real dialog. The keys were scripted on the fixture's
        // headless driver before this call.
        new TUninstallApp(TUninstallOptions{});
        std::abort();
    }
};

} // namespace

// Round trip: drive C after install and uninstall must equal drive C before, with the backup of
// the startup file as the one allowed difference.
TEST_F(Uninstall, AfterInstallAndUninstallDriveCIsAsItWasButForTheBackup) {
    std::map<std::string, std::string> before = snapshot(f.driveC);
    install();
    std::string log = contentOf(f.hostPath("KAVRO/KIRNEX.LOG"));
    // These are the log entries the uninstall relies on: the 6-byte kv.exe logged as new, the
    // empty folder as made, an added autoexec line, and the state of the numeric tails.
    EXPECT_NE(log.find("file new 6 "), std::string::npos) << log;
    EXPECT_NE(log.find("folder made C:/KAVRO/doc/empty\n"), std::string::npos) << log;
    EXPECT_NE(log.find("autoexec added SET KAVRO=C:/KAVRO/kavro.env\n"), std::string::npos);
    EXPECT_NE(log.find("numeric-tails left enabled\n"), std::string::npos);

    // Silent mode puts only the wait window's title on stderr. The 4 files are the archive files.
    // The 6 folders are bin, doc, doc/guide, doc/empty, lib and C:/KAVRO itself.
    EXPECT_EXIT(uninstallSilently(), ExitedWithCode(0), "^kirnex: Removing KAVRO\\.\\.\\.\n$");
    EXPECT_EQ(contentOf(out),
              "kirnex: removed 4 files and 6 folders from C:/KAVRO\n"
              "kirnex: removed the KAVRO lines from C:/autoexec.bat; the file before is kept as "
              "c:/autoexec.zqb\n"
              "kirnex: numeric tails stay as they are (the installation: left enabled); regedit "
              "can change them\n"
              "kirnex: KAVRO was removed\n");
    std::map<std::string, std::string> after = snapshot(f.driveC);
    // The backup holds the startup file as the installation left it: the old text, a blank line,
    // the REM line and the two SET lines.
    EXPECT_EQ(after["autoexec.zqb"], contentOf(f.hostPath("AUTOEXEC.BAT")) +
                                         "\r\nREM Following two lines were added by Kirnex, the "
                                         "KAVRO installer\r\nSET PATH=C:/KAVRO/bin;%PATH%\r\n"
                                         "SET KAVRO=C:/KAVRO/kavro.env\r\n");
    // With the backup out of the way nothing else may differ, the GAMES folder included.
    after.erase("autoexec.zqb");
    EXPECT_EQ(after, before);
}

TEST_F(Uninstall, ARerunAddsToTheLogOnlyWhenItChangesSomething) {
    install();
    // The time line marked: a rewrite of the log would replace it.
    std::string log = contentOf(f.hostPath("KAVRO/KIRNEX.LOG"));
    // The time line becomes a marker. If a rerun rewrote the log, the marker would be gone and the
    // snapshot would differ.
    size_t time = log.find("\ntime ");
    log.replace(time + 1, log.find('\n', time + 1) - time - 1, "time of the first run");
    std::ofstream(f.hostPath("KAVRO/KIRNEX.LOG"), std::ios::binary) << log;
    std::map<std::string, std::string> first = snapshot(f.driveC);
    // A file the first run made, changed by the user and written back by the second run.
    std::ofstream(f.hostPath("KAVRO/bin/kv.exe")) << "patched";
    install();
    EXPECT_EQ(snapshot(f.driveC), first);

    // A second archive: the union of both runs, and what was new stays new.
    ASSERT_TRUE(run::test::makeZip(
        f.driveA + "/extra.zip", {{"extra/x.txt", "x"}, {"kavro.env", "KAVRO_HOME=C:/KAVRO\r\n"}}));
    // A third install brings a new archive, so the log must change: the marker goes, and the log
    // holds the earlier entries together with the new ones.
    install();
    std::string union_ = contentOf(f.hostPath("KAVRO/KIRNEX.LOG"));
    EXPECT_EQ(union_.find("time of the first run"), std::string::npos) << union_;
    EXPECT_NE(union_.find("folder made C:/KAVRO/extra\n"), std::string::npos) << union_;
    // The one-byte x.txt is logged as new with its size and CRC-32. kavro.env, which lies in two
    // archives, stays "new".
    EXPECT_NE(union_.find("file new 1 8cdc1683 C:/KAVRO/extra/x.txt\n"), std::string::npos)
        << union_;
    EXPECT_NE(union_.find("file new 6 "), std::string::npos) << union_;
    EXPECT_NE(union_.find("file new 21 036be76a C:/KAVRO/kavro.env\n"), std::string::npos)
        << union_;
    // No entry may turn into "replaced": a file an earlier run made stays the installation's own
    // even when a later run overwrites it.
    EXPECT_EQ(union_.find("file replaced"), std::string::npos) << union_;
}

TEST_F(Uninstall, WhatChangedSinceStaysAndIsListed) {
    // There before the installation, which replaces it.
    fs::create_directories(f.hostPath("KAVRO/lib"));
    // libkv.a exists before the install, so it is not logged as new. The uninstall keeps it
    // although its bytes are the installation's.
    std::ofstream(f.hostPath("KAVRO/lib/libkv.a")) << "my own build";
    install();
    // kavro.env grows, mine.txt is a foreign file in a made folder, and the PATH line of the
    // startup file is edited; each of these must stay.
    std::ofstream(f.hostPath("KAVRO/kavro.env"), std::ios::app) << "SET EDITOR=vi\r\n";
    std::ofstream(f.hostPath("KAVRO/doc/guide/mine.txt")) << "my notes";
    std::string edited = contentOf(f.hostPath("AUTOEXEC.BAT"));
    edited.replace(edited.find("%PATH%"), 6, "%PATH%;C:/TOOLS");
    std::ofstream(f.hostPath("AUTOEXEC.BAT"), std::ios::binary) << edited;

    // Code 3 because things stay. The 2 files removed are kv.exe and intro.txt; the 2 folders are
    // bin and doc/empty.
    EXPECT_EXIT(uninstallSilently(), ExitedWithCode(3), "");
    EXPECT_EQ(contentOf(out),
              "kirnex: removed 2 files and 2 folders from C:/KAVRO\n"
              "kirnex: kept C:/KAVRO/kavro.env: changed since the installation\n"
              "kirnex: kept C:/KAVRO/lib/libkv.a: there before the installation\n"
              "kirnex: kept C:/KAVRO/doc/guide/mine.txt: not put there by the installation\n"
              "kirnex: kept C:/KAVRO/doc/guide: not empty\n"
              "kirnex: kept C:/KAVRO/doc: not empty\n"
              "kirnex: kept the KAVRO lines of C:/autoexec.bat: they were changed since the "
              "installation\n"
              "kirnex: kept in C:/autoexec.bat: REM Following two lines were added by Kirnex, the "
              "KAVRO installer\n"
              "kirnex: kept in C:/autoexec.bat: SET KAVRO=C:/KAVRO/kavro.env\n"
              "kirnex: numeric tails stay as they are (the installation: left enabled); regedit "
              "can change them\n"
              "kirnex: KAVRO was removed in part; C:/KAVRO/KIRNEX.LOG lists what was kept\n");
    // The edited startup file is left byte for byte, and no temporary file from the save is left
    // beside it.
    EXPECT_EQ(contentOf(f.hostPath("AUTOEXEC.BAT")), edited);
    EXPECT_FALSE(fs::exists(f.hostPath("autoexec.zqb.new")));
    // Written over by the installation, but not made by it: it stays.
    EXPECT_EQ(contentOf(f.hostPath("KAVRO/lib/libkv.a")), "objects");
    EXPECT_EQ(contentOf(f.hostPath("KAVRO/doc/guide/mine.txt")), "my notes");
    EXPECT_FALSE(fs::exists(f.hostPath("KAVRO/bin")));
    EXPECT_FALSE(fs::exists(f.hostPath("KAVRO/doc/guide/intro.txt")));
    // The log now lists what stayed; a second way back finds the same.
    std::string log = contentOf(f.hostPath("KAVRO/KIRNEX.LOG"));
    // The rewritten log keeps what stayed, still as new with the installation's size and CRC. It
    // drops removed files such as kv.exe and records the foreign file as a "# kept" line.
    EXPECT_NE(log.find("file new 21 036be76a C:/KAVRO/kavro.env\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("bin/kv.exe"), std::string::npos) << log;
    EXPECT_NE(log.find("autoexec added SET PATH=C:/KAVRO/bin;%PATH%\n"), std::string::npos);
    EXPECT_NE(log.find("# kept C:/KAVRO/doc/guide/mine.txt: not put there by the installation\n"),
              std::string::npos)
        << log;
    // A second uninstall reads that log: it finds nothing to remove and gives the same verdict for
    // kavro.env.
    EXPECT_EXIT(uninstallSilently(), ExitedWithCode(3), "");
    EXPECT_NE(
        contentOf(out).find("kirnex: removed 0 files and 0 folders from C:/KAVRO\n"
                            "kirnex: kept C:/KAVRO/kavro.env: changed since the installation\n"),
        std::string::npos)
        << contentOf(out);
}

TEST_F(Uninstall, TheDryRunListsAndChangesNothing) {
    install();
    std::ofstream(f.hostPath("KAVRO/kavro.env"), std::ios::app) << "SET EDITOR=vi\r\n";
    std::map<std::string, std::string> before = snapshot(f.driveC);
    // The folder is given in lower case with backslashes, yet the log is found and the output
    // spells it C:/KAVRO. stderr must stay empty.
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
            uninstallDryRun("c:\\kavro", stdout, stderr);
        },
        ExitedWithCode(3), "^$");
    // The order is: files, then each folder after the folders inside it, the startup-file step,
    // what would be kept, the tails line and the summary. C:/KAVRO would stay only because
    // kavro.env would.
    EXPECT_EQ(contentOf(out),
              "kirnex: would remove C:/KAVRO/bin/kv.exe\n"
              "kirnex: would remove C:/KAVRO/doc/guide/intro.txt\n"
              "kirnex: would remove C:/KAVRO/lib/libkv.a\n"
              "kirnex: would remove the folder C:/KAVRO/lib\n"
              "kirnex: would remove the folder C:/KAVRO/doc/guide\n"
              "kirnex: would remove the folder C:/KAVRO/doc/empty\n"
              "kirnex: would remove the folder C:/KAVRO/doc\n"
              "kirnex: would remove the folder C:/KAVRO/bin\n"
              "kirnex: would remove the KAVRO lines from C:/autoexec.bat (the file before kept as "
              "c:/autoexec.zqb)\n"
              "kirnex: would keep C:/KAVRO/kavro.env: changed since the installation\n"
              "kirnex: would keep C:/KAVRO: not empty\n"
              "kirnex: numeric tails stay as they are (the installation: left enabled); regedit "
              "can change them\n"
              "kirnex: KAVRO would be removed in part\n");
    // Nothing on drive C changed, the log included.
    EXPECT_EQ(snapshot(f.driveC), before);
}

TEST_F(Uninstall, AMissingOrWrongLogRemovesNothing) {
    install();
    std::string log = contentOf(f.hostPath("KAVRO/KIRNEX.LOG"));
    // Each case breaks the log in one way. The error is a regex on stderr that leaves the log's
    // line number open.
    struct Case {
        const char* fault;
        std::string log; // "" : no log at all
        std::string error;
    } cases[] = {
        {"no log", "", "^kirnex: C:/KAVRO has no KIRNEX\\.LOG: nothing was removed\\.\n$"},
        {"a path out of the folder", log + "file new 6 00000000 C:/KAVRO/../AUTOEXEC.BAT\n",
         "^kirnex: C:/KAVRO/KIRNEX\\.LOG cannot be used, line [0-9]+: the path "
         "C:/KAVRO/\\.\\./AUTOEXEC\\.BAT leads outside C:/KAVRO: nothing was removed\\.\n$"},
        {"a path on the host", log + "folder made /etc\n",
         "^kirnex: C:/KAVRO/KIRNEX\\.LOG cannot be used, line [0-9]+: the path /etc leads "
         "outside C:/KAVRO: nothing was removed\\.\n$"},
        {"a size that is no number", log + "file new six 00000000 C:/KAVRO/bin/kv.exe\n",
         "^kirnex: C:/KAVRO/KIRNEX\\.LOG cannot be used, line [0-9]+: no size: \"six\": nothing "
         "was removed\\.\n$"},
    };
    // Every case starts from the installation's log, with one faulty line appended or the log
    // removed, so exactly one fault is present at a time.
    for (const Case& c : cases) {
        if (c.log.empty())
            fs::remove(f.hostPath("KAVRO/KIRNEX.LOG"));
        else
            std::ofstream(f.hostPath("KAVRO/KIRNEX.LOG"), std::ios::binary) << c.log;
        std::map<std::string, std::string> before = snapshot(f.driveC);
        // Code 3, nothing on stdout and drive C unchanged: a bad log stops everything before any
        // planning.
        EXPECT_EXIT(uninstallSilently(), ExitedWithCode(3), c.error) << c.fault;
        EXPECT_EQ(contentOf(out), "") << c.fault;
        EXPECT_EQ(snapshot(f.driveC), before) << c.fault;
    }
}

TEST_F(Uninstall, NothingIsRemovedThroughASymbolicLink) {
    install();
    // The folder swapped for a link to one outside that holds the same bytes.
    fs::create_directories(f.hostPath("ELSEWHERE"));
    fs::copy_file(f.hostPath("KAVRO/doc/guide/intro.txt"), f.hostPath("ELSEWHERE/intro.txt"));
    fs::remove_all(f.hostPath("KAVRO/doc/guide"));
    // doc/guide becomes a link to a folder outside that holds intro.txt with the logged bytes, so
    // size and CRC alone cannot tell it apart.
    fs::create_symlink(f.hostPath("ELSEWHERE"), f.hostPath("KAVRO/doc/guide"));
    // A file swapped for a link to a file outside.
    fs::remove(f.hostPath("KAVRO/bin/kv.exe"));
    std::ofstream(f.hostPath("ELSEWHERE/kv.exe")) << "kv 1.0";
    // kv.exe becomes a link to an outside file with the logged 6 bytes; it must be refused as no
    // longer a regular file.
    fs::create_symlink(f.hostPath("ELSEWHERE/kv.exe"), f.hostPath("KAVRO/bin/kv.exe"));

    EXPECT_EXIT(uninstallSilently(), ExitedWithCode(3), "");
    std::string lines = contentOf(out);
    EXPECT_NE(lines.find("kirnex: kept C:/KAVRO/doc/guide/intro.txt: reached through a symbolic "
                         "link\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("kirnex: kept C:/KAVRO/bin/kv.exe: no longer a regular file\n"),
              std::string::npos)
        << lines;
    // The targets outside keep their bytes, and the link itself stays in place.
    EXPECT_EQ(contentOf(f.hostPath("ELSEWHERE/intro.txt")), "Start here.");
    EXPECT_EQ(contentOf(f.hostPath("ELSEWHERE/kv.exe")), "kv 1.0");
    EXPECT_TRUE(fs::is_symlink(f.hostPath("KAVRO/doc/guide")));
}

TEST_F(Uninstall, TheQuestionSaysWhatGoesAndCancelRemovesNothing) {
    install();
    // NOTES.TXT is foreign, so C:/KAVRO itself cannot go. The question then counts 5 folders
    // rather than 6, and 2 things that stay.
    std::ofstream(f.hostPath("KAVRO/NOTES.TXT")) << "mine";
    std::map<std::string, std::string> before = snapshot(f.driveC);
    struct Case {
        const char* way;
        std::function<void(THeadlessDriver&)> script;
    } cases[] = {
        {"Cancel", [](THeadlessDriver& d) { d.key(kbAltC); }},
        {"Esc", [](THeadlessDriver& d) { d.key(kbEsc); }},
    };
    // Both Alt+C and Esc must end with code 2, the nothing-removed line on stdout and drive C
    // unchanged. The dumped screen words show the dialog that took the key.
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                f.dumpScreen();
                c.script(f.driver);
                uninstallWithDialogs();
            },
            ExitedWithCode(2),
            "screen words: \\[ \\] Remove KAVRO Remove KAVRO from C:/KAVRO\\? 4 files and 5 "
            "folders that "
            "the installation made, and the KAVRO lines of C:/autoexec.bat\\. 2 things stay: "
            "changed since, there before, or not from it\\. Numeric tails stay as they are\\. "
            "Remove Cancel")
            << c.way;
        EXPECT_EQ(contentOf(out), "kirnex: nothing was removed\n") << c.way;
        EXPECT_EQ(snapshot(f.driveC), before) << c.way;
    }
}

TEST_F(Uninstall, RemoveShowsTheOutcomeInABox) {
    install();
    // The first Enter takes Remove, the default button; the second closes the outcome box.
    EXPECT_EXIT(
        {
            f.driver.key(kbEnter); // Remove, the default
            f.dumpScreen();
            f.driver.key(kbEnter);
            uninstallWithDialogs();
        },
        ExitedWithCode(0), "screen words: .*Information KAVRO was removed from C:/KAVRO\\. OK");
    // With nothing foreign, the installation folder goes entirely and the startup file is back to
    // its old text.
    EXPECT_FALSE(fs::exists(f.hostPath("KAVRO")));
    EXPECT_EQ(contentOf(f.hostPath("AUTOEXEC.BAT")), oldAutoexec);

    install();
    std::ofstream(f.hostPath("KAVRO/NOTES.TXT")) << "mine";
    // Alt+R takes Remove by its hot key. NOTES.TXT makes the outcome an Error box with code 3, and
    // stdout starts with the count line.
    EXPECT_EXIT(
        {
            f.driver.key(kbAltR);
            f.dumpScreen();
            f.driver.key(kbEnter);
            uninstallWithDialogs();
        },
        ExitedWithCode(3),
        "screen words: .*Error KAVRO was removed in part: 2 things stayed\\. "
        "C:/KAVRO/KIRNEX\\.LOG lists them\\. OK");
    EXPECT_EQ(contentOf(out).rfind("kirnex: removed 4 files and 5 folders from C:/KAVRO\n", 0), 0u)
        << contentOf(out);
}

TEST_F(Uninstall, AStartupFileTheInstallationMadeGoesWithItsLines) {
    // Without a startup file beforehand, the installation makes one and logs "autoexec made".
    fs::remove(f.hostPath("AUTOEXEC.BAT"));
    std::map<std::string, std::string> before = snapshot(f.driveC);
    install();
    EXPECT_NE(contentOf(f.hostPath("KAVRO/KIRNEX.LOG")).find("\nautoexec made\n"),
              std::string::npos);
    // Made under the name as the startup file step spells it.
    std::string made = contentOf(f.hostPath("autoexec.bat"));
    // A missing file would read as "-".
    ASSERT_NE(made, "-");
    EXPECT_EXIT(uninstallSilently(), ExitedWithCode(0), "");
    EXPECT_NE(contentOf(out).find("kirnex: removed C:/autoexec.bat, which the installation made "
                                  "for the KAVRO lines; its text is kept as c:/autoexec.zqb\n"),
              std::string::npos)
        << contentOf(out);
    std::map<std::string, std::string> after = snapshot(f.driveC);
    // The made file goes entirely. Its text is kept in the backup, which is the only new entry on
    // drive C.
    EXPECT_EQ(after["autoexec.zqb"], made);
    after.erase("autoexec.zqb");
    EXPECT_EQ(after, before);
}
