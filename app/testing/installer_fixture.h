// The fixture for tests of the whole installer on the headless screen: two
// temporary drives (C: and A:) with the framework reading them as the
// installer does, a recorder in place of external programs (from the drives),
// and the installer run in a death test.
#pragma once

#include "dos/testing/temp_drives.h"
#include "tv/testing/headless_driver.h"

class InstallerFixture : public dos::test::TempDrives {
public:
    explicit InstallerFixture(int width = 80, int height = 25);
    ~InstallerFixture();

    THeadlessDriver driver;

    // Prints the screen to standard error when the script reaches this point,
    // so that a death test can match what the user saw.
    void dumpScreen();
    // Runs the whole installer on the headless screen; never returns.
    [[noreturn]] void runInstaller();
};
