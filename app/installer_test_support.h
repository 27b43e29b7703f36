// Fixtures for tests of the installer on the headless screen: two temporary
// drives (C: and A:), the directory trees on them, a recorder in place of
// external programs, and a way to build the application without running it.
#pragma once

#include <string>
#include <vector>

#include "app/installer_app.h"
#include "tv/testing/headless_driver.h"

// The application without its install sequence, for calling single operations.
class TTestInstaller : public TInstallerApp {
public:
    TTestInstaller()
        : TProgInit(&TInstallerApp::initStatusLine, &TInstallerApp::initMenuBar,
                    &TInstallerApp::initDeskTop),
          TInstallerApp(false) {}
};

class InstallerFixture {
public:
    explicit InstallerFixture(int width = 80, int height = 25);
    ~InstallerFixture();

    // Host folders of the drives.
    std::string driveC, driveA;
    std::string root;
    THeadlessDriver driver;

    // External programs are not run: each command line is appended to
    // root/commands.txt (readable after a death test) and `exitCode` returned.
    void recordCommands(int exitCode, int startErrno = 0);
    std::vector<std::string> recordedCommands() const;
    // Prints the screen to standard error when the script reaches this point,
    // so that a death test can match what the user saw.
    void dumpScreen();
    // Runs the whole installer on the headless screen; never returns.
    [[noreturn]] void runInstaller();
    std::string hostPath(const std::string& driveCPath) const { return driveC + "/" + driveCPath; }
};
