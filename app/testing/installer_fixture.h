// The fixture for tests of the whole installer on the headless screen: two
// temporary drives (C: and A:) with the framework reading them as the
// installer does, a recorder in place of external programs (from the drives),
// and the installer run in a death test.
#pragma once

#include <string>
#include <vector>

#include "app/installer_app.h"
#include "dos/testing/temp_drives.h"
#include "tv/testing/headless_driver.h"

class InstallerFixture : public dos::test::TempDrives {
public:
    explicit InstallerFixture(int width = 80, int height = 25);
    ~InstallerFixture();

    THeadlessDriver driver;

    // External programs are recorded as with recordCommands, and answer as
    // the real ones would: unzip with `unzipCodes` (the n-th run with the n-th,
    // the last one over and over; or cannot be started, with `unzipErrno`),
    // regedit from a registry of its own in which numeric tails start
    // `numericTailsEnabled`: an export writes the value's line into the file it
    // names, and nonumtl.reg / onnumtl.reg turn them off and on.
    // `regeditErrno` non-zero: regedit cannot be started; `exportCode` or
    // `importCode` non-zero: that form ends with the code, writing and changing
    // nothing, with `regeditErrors` on its standard error.
    struct Programs {
        std::vector<int> unzipCodes{0};
        int unzipErrno = 0;
        std::string unzipErrors; // what unzip writes to its standard error
        // unzip really extracts (the system's unzip on the drives' host paths)
        // before it answers with its code.
        bool unzipExtracts = false;
        bool numericTailsEnabled = true;
        int regeditErrno = 0;
        int exportCode = 0, importCode = 0;
        std::string regeditErrors;
    };
    void fakePrograms(Programs programs);
    void fakePrograms() { fakePrograms(Programs{}); }
    // The recorded command lines, each export's temporary file name replaced by TMP.
    std::vector<std::string> recordedCommandsWithoutTempNames() const;

    // Prints the screen to standard error when the script reaches this point,
    // so that a death test can match what the user saw.
    void dumpScreen();
    // Runs the whole installer on the headless screen (or on whatever driver
    // was set since); never returns.
    [[noreturn]] void runInstaller(TRunOptions options = {});
    // Answers for a run, from the text of an answers file; fails the test when
    // the text is refused.
    static TAnswers answers(const std::string& text, bool silent = false);
};
