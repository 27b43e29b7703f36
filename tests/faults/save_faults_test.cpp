// Every save of the installer and of regedit under a failing system call: a full disk, a file
// too large, a device that fails to sync, a rename refused. One table: each fault, for Save
// changes, Save as backup and a regedit import; each leaves both files as they were, says why,
// and leaves no new file behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "dos/drives.h"
#include "dos/file_replacement.h"
#include "dos/testing/temp_drives.h"
#include "regedit/regedit.h"
#include "safefile/testing/faults.h"
#include "safefile/testing/files.h"
#include "sysconf/autoexec_dialog.h"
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

} // namespace
