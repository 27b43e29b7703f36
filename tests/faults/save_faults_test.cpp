// Every save of the installer and of regedit under a failing system call: a full disk, a file
// too large, a device that fails to sync, a rename refused. One table: each fault, for Save
// changes, Save as backup and a regedit import; each leaves both files as they were, says why,
// and leaves no new file behind. Then the startup-file dialog's saves against what others may
// have put in their way: links at either name, a file changed since it was loaded, a second
// installer saving at the same moment, no startup file or several spellings of it.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/drives.h"
#include "dos/file_replacement.h"
#include "dos/testing/temp_drives.h"
#include "regedit/regedit.h"
#include "safefile/testing/faults.h"
#include "safefile/testing/files.h"
#include "safefile/testing/temp_folder.h"
#include "sysconf/autoexec_dialog.h"
#include "sysconf/dos_file_source.h"
#include "tv/file_editor.h"
#include "tv/testing/headless_app.h"
#include "tv/testing/screen_reading.h"
#include "tv/tv.h"

namespace {

namespace fs = std::filesystem;
using safefile::Call;
using safefile::testing::InjectedFault;
using safefile::testing::listFolder;
using safefile::testing::readFile;
using safefile::testing::readFileOr;
using safefile::testing::writeFile;

const std::string oldText = "@ECHO OFF\r\nPROMPT $P$G\r\n";
const std::string earlierBackup = "REM an earlier backup\r\n";

struct Fault {
    const char* what;
    Call call;
    int error;
    // The fault hits the last rename of the save: for Save changes the second one, which
    // replaces autoexec.bat after autoexec.zqb was replaced.
    bool lastRename = false;
};

// What one save left: the message it gave and whether the fault was injected.
struct Result {
    std::string message;
    bool hit = false;
};

// Runs the dialog on drive C: with AUTOEXEC.BAT and an earlier autoexec.zqb, presses `button`
// under the fault, and reads the error box.
Result runDialog(ushort button, const Fault& f) {
    THeadlessApp ui(80, 25);
    TFileEditor::setFileSource({[](const char* name, const std::function<char*(size_t)>& room) {
                                    return TFileEditor::readHostFile(
                                        dos::userFileToRead(name).value_or("").c_str(), room);
                                },
                                {}});
    auto* d = new TAutoexecDialog;
    Result result;
    {
        InjectedFault fault(f.call, f.error, f.lastRename && button == kbAltS ? 1 : 0);
        ui.driver.key(button)
            .then([&] { result.message = boxWords(ui.driver, "Error"); })
            .key(kbEnter)
            .key(kbAltE);
        EXPECT_EQ(d->proposeAndRun("C:/KAVRO"), cmCancel);
        result.hit = fault.hit();
    }
    TObject::destroy(d);
    TFileEditor::setFileSource({});
    return result;
}

TEST(SaveFaults, EveryFailedSaveLeavesBothFilesAsTheyWere) {
    const Fault faults[] = {
        {"disk full", Call::write, ENOSPC},
        {"file too large", Call::write, EFBIG},
        {"device fails to sync", Call::fsync, EIO},
        {"rename across devices", Call::rename, EXDEV},
        {"last rename not permitted", Call::rename, EPERM, true},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        const std::string reason = std::strerror(f.error);
        const char* failedFile = f.lastRename ? "c:/autoexec.bat" : "c:/autoexec.zqb";
        for (ushort button : {kbAltS, kbAltB}) {
            SCOPED_TRACE(button == kbAltS ? "Save changes" : "Save as backup");
            dos::test::TempDrives drives;
            writeFile(drives.hostPath("AUTOEXEC.BAT"), oldText);
            writeFile(drives.hostPath("autoexec.zqb"), earlierBackup);
            Result r = runDialog(button, f);
            EXPECT_TRUE(r.hit);
            EXPECT_EQ(r.message, std::string("Could not save ") +
                                     (button == kbAltS ? failedFile : "c:/autoexec.zqb") + ": " +
                                     reason + " OK");
            EXPECT_EQ(readFile(drives.hostPath("AUTOEXEC.BAT")), oldText);
            EXPECT_EQ(readFile(drives.hostPath("autoexec.zqb")), earlierBackup);
            EXPECT_EQ(listFolder(drives.driveC), "AUTOEXEC.BAT autoexec.zqb")
                << "no new file is left";
        }
        {
            SCOPED_TRACE("regedit import");
            safefile::testing::TempFolder folder;
            std::string registry = folder / "state/registry.reg";
            regedit::Regedit program{regedit::RegistryFile(registry)};
            writeFile(folder / "first.reg", "REGEDIT4\r\n[HKEY_USERS\\First]\r\n");
            ASSERT_EQ(program.importFile(folder / "first.reg").status, regedit::kSuccess);
            const std::string before = readFile(registry);
            const std::string importText = "REGEDIT4\r\n[HKEY_USERS\\Second]\r\n";
            writeFile(folder / "second.reg", importText);
            regedit::Outcome outcome;
            bool hit;
            {
                InjectedFault fault(f.call, f.error);
                outcome = program.importFile(folder / "second.reg");
                hit = fault.hit();
            }
            EXPECT_TRUE(hit);
            EXPECT_EQ(outcome.status, regedit::kBadInput);
            EXPECT_EQ(outcome.message, "cannot write the registry file " + registry + ": " +
                                           reason + " (nothing was imported)");
            EXPECT_EQ(readFile(registry), before);
            EXPECT_EQ(readFile(folder / "second.reg"), importText);
            EXPECT_EQ(listFolder(folder / "state"), "registry.reg registry.reg.lock")
                << "no new file is left";
        }
    }
}

// The dialog answered without its own loop, as the answered run does: the box as it opened (an
// error, if any), the box the save brought (its error or its information) and whether it saved.
struct Answer {
    std::string opening, box;
    bool saved = false;
};

Answer answerDialog(ushort command, const char* installDir = "C:/KAVRO",
                    const std::function<void()>& beforeSave = {}) {
    THeadlessApp ui(80, 25);
    TFileEditor::setFileSource({readDosFile, {}});
    auto* d = new TAutoexecDialog;
    d->propose(installDir);
    Answer a;
    if (!d->currentEditor->readError().empty())
        ui.driver.then([&] { a.opening = boxWords(ui.driver, "Error"); }).key(kbEnter);
    ui.driver
        .then([&] {
            a.box = boxWords(ui.driver, "Error");
            if (a.box.empty()) a.box = boxWords(ui.driver, "Information");
        })
        .key(kbEnter);
    if (beforeSave) beforeSave();
    a.saved = d->takeAnswer(command);
    EXPECT_TRUE(ui.driver.scriptEmpty());
    TObject::destroy(d);
    TFileEditor::setFileSource({});
    return a;
}

std::string added(const std::string& dir) {
    return "\r\nREM Following two lines were added by Kirnex, the KAVRO installer\r\nSET PATH=" +
           dir + "/bin;%PATH%\r\nSET KAVRO=" + dir + "/kavro.env\r\n";
}

const std::string savedChanges = "Changes have been saved to autoexec.bat. Your old autoexec.bat "
                                 "file is saved as autoexec.zqb OK";
const std::string savedBackup =
    "Changes have been saved to autoexec.zqb. Your old autoexec.bat is left unaltered. OK";
const char* commandName(ushort command) {
    return command == cmSaveChanges ? "Save changes" : "Save as backup";
}

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

// Each name in a folder with what it is: a link and where it leads, or a file's mode, owner and
// text. Hard links are not told apart: the names are.
std::string snapshot(const std::string& folder) {
    std::string all;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string path = entry.path().string();
        struct stat st;
        ::lstat(path.c_str(), &st);
        char line[64];
        std::snprintf(line, sizeof line, " mode %o owner %u: ", unsigned(st.st_mode & 07777),
                      unsigned(st.st_uid));
        all += entry.path().filename().string() +
               (S_ISLNK(st.st_mode) ? " link to " + fs::read_symlink(path).string()
                                    : line + readFile(path)) +
               "\n";
    }
    return all;
}

std::string modeAndOwner(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "-";
    return std::to_string(st.st_mode & 07777) + " " + std::to_string(st.st_uid) + ":" +
           std::to_string(st.st_gid);
}

// Links at C:/autoexec.bat and c:/autoexec.zqb, either way round, out of the drive, and in a
// drive folder that everyone may write: each save leaves its texts where the row says, never
// writes through the backup's name, and changes no file outside drive C: but the one the user's
// own autoexec.bat link leads to.
TEST(SaveFaults, LinksNeverLeadASaveAstray) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links and files another owner";
    struct Places {
        std::string bat, zqb, outside, target; // target: a private file of another user outside
    };
    auto sticky = [](const Places& p) {
        ASSERT_EQ(::chmod(fs::path(p.bat).parent_path().c_str(), 01777), 0);
    };
    auto batLinkOut = [](const Places& p) {
        fs::remove(p.bat);
        fs::create_symlink(p.target, p.bat);
    };
    const std::string both = "REM one file, two names\r\n", outsideText = "REM not for others\r\n";
    struct Case {
        const char* what;
        std::function<void(const Places&)> make;
        ushort command;
        std::string opening, box;
        std::string bat, zqb; // the texts read through the two names after; "-" none
        bool zqbIsFile;       // the backup's name holds a file of its own after
        std::string zqbLike;  // "bat": the backup has the mode and owner autoexec.bat's file had
        std::string outsideAfter; // the outside file's text after; its mode and owner stay
        std::string names;        // drive C:'s folder after
    };
    const std::string proposed = oldText + added("C:/KAVRO");
    const std::string refusedSame =
        "C:/autoexec.bat and c:/autoexec.zqb are the same file; nothing was saved. OK";
    // Either save is refused alike.
    auto batLinksToBackup = [&](const Places& p) {
        writeFile(p.zqb, both);
        fs::remove(p.bat);
        fs::create_symlink("autoexec.zqb", p.bat);
    };
    const Case cases[] = {
        {"backup name a link out of the drive",
         [](const Places& p) { fs::create_symlink(p.target, p.zqb); }, cmSaveChanges, "",
         savedChanges, proposed, oldText, true, "bat", outsideText, "AUTOEXEC.BAT autoexec.zqb"},
        {"backup name a link out of the drive",
         [](const Places& p) { fs::create_symlink(p.target, p.zqb); }, cmSaveBackup, "",
         savedBackup, oldText, proposed, true, "bat", outsideText, "AUTOEXEC.BAT autoexec.zqb"},
        {"backup name a hard link of a public file outside, autoexec.bat private",
         [](const Places& p) {
             ASSERT_EQ(::chmod(p.bat.c_str(), 0600), 0);
             ASSERT_EQ(::chmod(p.target.c_str(), 0644), 0);
             ASSERT_EQ(::link(p.target.c_str(), p.zqb.c_str()), 0);
         },
         cmSaveChanges, "", savedChanges, proposed, oldText, true, "bat", outsideText,
         "AUTOEXEC.BAT autoexec.zqb"},
        {"autoexec.bat a link to the backup", batLinksToBackup, cmSaveChanges, "", refusedSame,
         both, both, true, "", outsideText, "AUTOEXEC.BAT autoexec.zqb"},
        {"autoexec.bat a link to the backup", batLinksToBackup, cmSaveBackup, "", refusedSame, both,
         both, true, "", outsideText, "AUTOEXEC.BAT autoexec.zqb"},
        {"backup a link to autoexec.bat",
         [](const Places& p) { fs::create_symlink("AUTOEXEC.BAT", p.zqb); }, cmSaveChanges, "",
         savedChanges, proposed, oldText, true, "bat", outsideText, "AUTOEXEC.BAT autoexec.zqb"},
        {"one file under both names",
         [](const Places& p) { ASSERT_EQ(::link(p.bat.c_str(), p.zqb.c_str()), 0); }, cmSaveChanges,
         "", savedChanges, proposed, oldText, true, "bat", outsideText,
         "AUTOEXEC.BAT autoexec.zqb"},
        {"autoexec.bat the user's own link out of the drive", batLinkOut, cmSaveChanges, "",
         savedChanges, outsideText + added("C:/KAVRO"), outsideText, true, "bat",
         outsideText + added("C:/KAVRO"), "AUTOEXEC.BAT autoexec.zqb"},
        // The user's own file keeps its links: written in place, the other name shows it.
        {"autoexec.bat a hard link of a file outside the drive",
         [](const Places& p) {
             fs::remove(p.bat);
             ASSERT_EQ(::link(p.target.c_str(), p.bat.c_str()), 0);
         },
         cmSaveChanges, "", savedChanges, outsideText + added("C:/KAVRO"), outsideText, true, "bat",
         outsideText + added("C:/KAVRO"), "AUTOEXEC.BAT autoexec.zqb"},
        {"shared sticky drive folder, another user's link as autoexec.bat",
         [&](const Places& p) {
             sticky(p);
             batLinkOut(p);
             ASSERT_EQ(::lchown(p.bat.c_str(), nobody, nogroup), 0);
         },
         cmSaveChanges, "Could not read C:/autoexec.bat: Permission denied OK",
         "Could not read C:/autoexec.bat; nothing was saved. OK", outsideText, "-", false, "",
         outsideText, "AUTOEXEC.BAT"},
        {"shared sticky drive folder, the installer's own link as autoexec.bat",
         [&](const Places& p) {
             sticky(p);
             batLinkOut(p);
         },
         cmSaveBackup, "", savedBackup, outsideText, outsideText + added("C:/KAVRO"), true, "bat",
         outsideText, "AUTOEXEC.BAT autoexec.zqb"},
        // Root runs the installer; another user owns autoexec.bat (0666) and put a link to a
        // file only root may read where the backup goes.
        {"shared sticky drive folder, another user's link as the backup",
         [&](const Places& p) {
             sticky(p);
             ASSERT_EQ(::chown(p.bat.c_str(), nobody, nogroup), 0);
             ASSERT_EQ(::chmod(p.bat.c_str(), 0666), 0);
             ASSERT_EQ(::chown(p.target.c_str(), 0, 0), 0);
             fs::create_symlink(p.target, p.zqb);
             ASSERT_EQ(::lchown(p.zqb.c_str(), nobody, nogroup), 0);
         },
         cmSaveChanges, "", savedChanges, proposed, oldText, true, "bat", outsideText,
         "AUTOEXEC.BAT autoexec.zqb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + commandName(c.command));
        dos::test::TempDrives drives;
        safefile::testing::TempFolder outside;
        Places p{drives.hostPath("AUTOEXEC.BAT"), drives.hostPath("autoexec.zqb"), outside.path(),
                 outside / "private"};
        writeFile(p.bat, oldText);
        writeFile(p.target, outsideText);
        ASSERT_EQ(::chown(p.target.c_str(), nobody, nogroup), 0);
        ASSERT_EQ(::chmod(p.target.c_str(), 0600), 0);
        c.make(p);
        const std::string outsideBefore = snapshot(outside.path());
        const std::string batLike = modeAndOwner(p.bat);

        Answer a = answerDialog(c.command);
        EXPECT_EQ(a.opening, c.opening);
        EXPECT_EQ(a.box, c.box);
        EXPECT_EQ(readFileOr(p.bat, "-"), c.bat);
        EXPECT_EQ(readFileOr(p.zqb, "-"), c.zqb);
        if (c.zqbIsFile) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p.zqb)));
        }
        if (c.zqbLike == "bat") {
            EXPECT_EQ(modeAndOwner(p.zqb), batLike) << "the backup is as private as the original";
        }
        EXPECT_EQ(readFile(p.target), c.outsideAfter);
        std::string expectedOutside = outsideBefore;
        size_t text = expectedOutside.find(outsideText);
        ASSERT_NE(text, std::string::npos);
        expectedOutside.replace(text, outsideText.size(), c.outsideAfter);
        EXPECT_EQ(snapshot(outside.path()), expectedOutside) << "a file outside drive C: changed";
        EXPECT_EQ(listFolder(drives.driveC), c.names) << "no new file is left";
    }
}

// Another program changed C:/autoexec.bat after the dialog loaded it: neither save overwrites
// the change, and the box says so.
TEST(SaveFaults, AFileChangedSinceItWasLoadedIsNotOverwritten) {
    const std::string theirs = "REM written by another program\r\n";
    struct Case {
        const char* what;
        bool existsAtLoad;
        std::function<void(const std::string& bat)> change;
        std::string after; // autoexec.bat's text after; "-" none
    } cases[] = {
        {"written into", true, [&](const std::string& bat) { writeFile(bat, theirs); }, theirs},
        {"replaced by a new file", true,
         [&](const std::string& bat) {
             writeFile(bat + ".tmp", oldText);
             fs::rename(bat + ".tmp", bat);
         },
         oldText},
        {"removed", true, [](const std::string& bat) { fs::remove(bat); }, "-"},
        {"created after the dialog found none", false,
         [&](const std::string& bat) { writeFile(bat, theirs); }, theirs},
    };
    for (const auto& c : cases) {
        for (ushort command : {cmSaveChanges, cmSaveBackup}) {
            SCOPED_TRACE(std::string(c.what) + ", " + commandName(command));
            dos::test::TempDrives drives;
            std::string bat = drives.hostPath("AUTOEXEC.BAT");
            if (c.existsAtLoad) writeFile(bat, oldText);
            Answer a = answerDialog(command, "C:/KAVRO", [&] { c.change(bat); });
            EXPECT_FALSE(a.saved);
            EXPECT_EQ(a.box, "C:/autoexec.bat was changed by another program after it was "
                             "loaded; nothing was saved. OK");
            EXPECT_EQ(readFileOr(bat, "-"), c.after);
            EXPECT_EQ(listFolder(drives.driveC), c.after == "-" ? "" : "AUTOEXEC.BAT");
        }
    }
}

// Two installers load C:/autoexec.bat and save at the same moment: one saves, the other finds
// the file changed, and no installer's lines are lost without a word.
TEST(SaveFaults, TwoInstallersSavingAtOnceDoNotBothSucceed) {
    dos::test::TempDrives drives;
    writeFile(drives.hostPath("AUTOEXEC.BAT"), oldText);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const char* dirs[] = {"C:/ONE", "C:/TWO"};
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            // Loaded, it says so and waits for the word to save, as the other does.
            Answer a = answerDialog(cmSaveChanges, dirs[i], [&] {
                char byte = 'r';
                if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) std::_Exit(3);
            });
            writeFile(drives.root + "/box" + std::to_string(i), a.box);
            std::_Exit(a.saved ? 0 : 1);
        }
    }
    char bytes[2];
    ASSERT_EQ(::read(ready[0], bytes, 1), 1);
    ASSERT_EQ(::read(ready[0], bytes + 1, 1), 1);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    int saved = -1, exits = 0;
    for (int i = 0; i < 2; ++i) {
        int status = 0;
        ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 0) saved = i;
        exits += WEXITSTATUS(status);
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);
    ASSERT_EQ(exits, 1) << "exactly one installer saves";
    EXPECT_EQ(readFile(drives.root + "/box" + std::to_string(saved)), savedChanges);
    EXPECT_EQ(readFile(drives.root + "/box" + std::to_string(1 - saved)),
              "C:/autoexec.bat was changed by another program after it was loaded; nothing was "
              "saved. OK");
    EXPECT_EQ(readFile(drives.hostPath("AUTOEXEC.BAT")), oldText + added(dirs[saved]));
    EXPECT_EQ(readFile(drives.hostPath("autoexec.zqb")), oldText);
    EXPECT_EQ(listFolder(drives.driveC), "AUTOEXEC.BAT autoexec.zqb");
}

// autoexec.bat is saved, autoexec.zqb cannot be replaced and the earlier backup cannot be put
// back either: the box says both, and the earlier backup is still on disk beside it.
TEST(SaveFaults, ABackupThatCannotBePutBackIsReported) {
    dos::test::TempDrives drives;
    writeFile(drives.hostPath("AUTOEXEC.BAT"), oldText);
    writeFile(drives.hostPath("autoexec.zqb"), earlierBackup);
    Answer a;
    {
        // Renames: the backup's (runs), autoexec.bat's (refused), putting the backup back (fails).
        InjectedFault refused(Call::rename, EPERM, 1), putBack(Call::rename, EIO, 1);
        a = answerDialog(cmSaveChanges);
        EXPECT_TRUE(refused.hit());
        EXPECT_TRUE(putBack.hit());
    }
    EXPECT_EQ(a.box, "Could not save c:/autoexec.bat: Operation not permitted; c:/autoexec.zqb "
                     "could not be put back: Input/output error OK");
    EXPECT_EQ(readFile(drives.hostPath("AUTOEXEC.BAT")), oldText);
    EXPECT_EQ(readFile(drives.hostPath("autoexec.zqb")), oldText);
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(drives.driveC)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".autoexec.zqb.") && name.ends_with(".old")) {
            ++kept;
            EXPECT_EQ(readFile(entry.path().string()), earlierBackup);
        }
    }
    EXPECT_EQ(kept, 1) << listFolder(drives.driveC);
}

// No startup file: an earlier backup is not replaced by an empty one. Several spellings of it:
// the one the dialog loaded is saved, and no new spelling appears.
TEST(SaveFaults, NoStartupFileOrSeveralSpellingsOfIt) {
    const std::string other = "REM the other spelling\r\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> before, after; // name, text
        ushort command;
        std::string box;
    } cases[] = {
        {"no autoexec.bat, an earlier backup",
         {{"autoexec.zqb", earlierBackup}},
         {{"autoexec.bat", added("C:/KAVRO")}, {"autoexec.zqb", earlierBackup}},
         cmSaveChanges,
         "Changes have been saved to autoexec.bat. There was no autoexec.bat before, so "
         "autoexec.zqb is left unaltered. OK"},
        {"no autoexec.bat, an earlier backup",
         {{"autoexec.zqb", earlierBackup}},
         {{"autoexec.zqb", added("C:/KAVRO")}},
         cmSaveBackup,
         savedBackup},
        {"no autoexec.bat and no backup",
         {},
         {{"autoexec.bat", added("C:/KAVRO")}, {"autoexec.zqb", ""}},
         cmSaveChanges,
         savedChanges},
        {"AUTOEXEC.BAT and autoexec.BAT",
         {{"AUTOEXEC.BAT", oldText}, {"autoexec.BAT", other}},
         {{"AUTOEXEC.BAT", oldText + added("C:/KAVRO")},
          {"autoexec.BAT", other},
          {"autoexec.zqb", oldText}},
         cmSaveChanges,
         savedChanges},
        {"AUTOEXEC.BAT and autoexec.BAT",
         {{"AUTOEXEC.BAT", oldText}, {"autoexec.BAT", other}},
         {{"AUTOEXEC.BAT", oldText},
          {"autoexec.BAT", other},
          {"autoexec.zqb", oldText + added("C:/KAVRO")}},
         cmSaveBackup,
         savedBackup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + commandName(c.command));
        dos::test::TempDrives drives;
        for (const auto& [name, text] : c.before)
            writeFile(drives.hostPath(name), text);
        Answer a = answerDialog(c.command);
        EXPECT_EQ(a.box, c.box);
        std::string names;
        for (const auto& [name, text] : c.after) {
            EXPECT_EQ(readFile(drives.hostPath(name)), text) << name;
            names += (names.empty() ? "" : " ") + name;
        }
        EXPECT_EQ(listFolder(drives.driveC), names);
    }
}

} // namespace
