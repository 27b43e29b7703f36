/*
 * Sets up and tears down the test bed for the installer tests. The constructor makes a new folder
 * under /tmp holding host folders for drives C: and A:, points the drive map and HOME at them, and
 * installs the headless driver as the screen. recordCommands puts in a runner that appends each
 * command line to commands.txt and returns a fixed code; recordedCommands reads those lines back,
 * so a parent process can see what a forked child ran. The destructor resets the runner and the
 * screen driver and deletes the folder.
 */
#include "app/installer_test_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dos/drives.h"
#include "dos/system.h"
#include "pages/dos_directories.h"
#include "tv/screen.h"

InstallerFixture::InstallerFixture(int width, int height) : driver(width, height) {
    char templ[] = "/tmp/kirnex-test-XXXXXX";
    // mkdtemp fills in the XXXXXX of templ in place; root copies the result before templ goes out
    // of scope.
    root = mkdtemp(templ);
    driveC = root + "/c";
    driveA = root + "/a";
    std::filesystem::create_directories(driveC);
    std::filesystem::create_directories(driveA);
    dos::configure({{"KIRNEX_DRIVE_C", driveC}, {"KIRNEX_DRIVE_A", driveA}, {"HOME", root}});
    useDosDirectories();
    TScreen::setDriver(&driver);
}

InstallerFixture::~InstallerFixture() {
    dos::setRunner({});
    TScreen::setDriver(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

void InstallerFixture::recordCommands(int exitCode, int startErrno) {
    std::string log = root + "/commands.txt";
    dos::setRunner([log, exitCode, startErrno](const char* commandLine) {
        std::ofstream(log, std::ios::app) << commandLine << "\n";
        // errno is set only when a start error was asked for, so the code alone stands for an
        // ordinary exit.
        if (startErrno) errno = startErrno;
        return exitCode;
    });
}

std::vector<std::string> InstallerFixture::recordedCommands() const {
    std::vector<std::string> lines;
    std::ifstream in(root + "/commands.txt");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void InstallerFixture::dumpScreen() {
    driver.then([this] {
        // The screen's words in reading order, frames and pattern dropped, so
        // that a message wrapped over several lines matches as one text.
        std::string flat;
        // Bytes of 0x80 and above (frame and pattern glyphs), spaces and control bytes all fold
        // into a single space between words.
        for (unsigned char c : driver.text()) {
            bool word = c > ' ' && c < 0x80;
            if (word)
                flat += char(c);
            else if (!flat.empty() && flat.back() != ' ')
                flat += ' ';
        }
        std::fprintf(stderr, "%s\nscreen words: %s\n", driver.text().c_str(), flat.c_str());
    });
}

void InstallerFixture::runInstaller() {
    new TInstallerApp;
    std::abort(); // the install sequence always ends the process itself
}
