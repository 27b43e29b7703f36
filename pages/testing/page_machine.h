// Shared by the tests of the pages and the Choose Directory dialog: drives C:
// and A: with an application on the headless screen and a current directory
// of the test's own, running a page to its end, and reading what a user sees
// in a box on the headless screen (screen_reading.h).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/clib.h"
#include "dos/drives.h"
#include "dos/testing/temp_drives.h"
#include "pages/path_dialog.h"
#include "pages/path_record.h"
#include "tv/history.h"
#include "tv/testing/headless_driver.h"
#include "tv/testing/screen_reading.h"
#include "tv/tv.h"

// Puts the process back into the directory it was in, even when the test
// removed the one it moved to.
class CwdGuard {
public:
    CwdGuard() {
        char buf[4096];
        if (::getcwd(buf, sizeof buf)) saved = buf;
    }
    ~CwdGuard() {
        if (!saved.empty() && ::chdir(saved.c_str()) != 0) std::perror("chdir back");
    }
    CwdGuard(const CwdGuard&) = delete;
    CwdGuard& operator=(const CwdGuard&) = delete;

private:
    std::string saved;
};

// The drives a page test runs on, and its screen.
struct PageScreen : dos::test::TempDrives {
    PageScreen(int width, int height) : driver(width, height) {}
    THeadlessDriver driver;
};

// An application on the headless screen with drives C: and A: in a fresh
// folder, directory trees reading those drives, the current directory at the
// folder's root (so that a relative name such as "Drives" names nothing), and
// no history from earlier runs. One per test, or one per row of a table so
// that rows cannot disturb each other.
class PageMachine {
public:
    explicit PageMachine(int width = 80, int height = 25) : f(width, height) {
        clearHistory();
        TDirListBox::setDirSource({dos::drives, dos::subdirectories, dos::currentDirectory});
        std::filesystem::current_path(f.root);
        TScreen::setDriver(&f.driver);
        app = new TApplication;
    }
    ~PageMachine() {
        TObject::destroy(app);
        TScreen::setDriver(nullptr);
        TDirListBox::setDirSource({});
        clearHistory();
    }
    PageMachine(const PageMachine&) = delete;
    PageMachine& operator=(const PageMachine&) = delete;

    // Makes a folder (with its parents) below drive C: and answers its host path.
    std::string makeDirC(const std::string& path) {
        std::string host = f.hostPath(path);
        std::filesystem::create_directories(host);
        return host;
    }

    CwdGuard cwd;
    PageScreen f;
    TApplication* app = nullptr;
};

// The text of a path record: up to the NUL, never past the record.
inline std::string recordText(const char* rec, size_t size) {
    return std::string(rec, strnlen(rec, size));
}

struct PageEnd {
    ushort command;
    std::string path; // the page's data record after the end
};

// Runs a page modally on the desktop as the install sequence does, reads its
// record and destroys it.
inline PageEnd runPage(TPathDialog* page) {
    ushort command = TProgram::deskTop->execView(page);
    char rec[pathRecordSize];
    page->getData(rec);
    TObject::destroy(page);
    return {command, recordText(rec, sizeof rec)};
}
