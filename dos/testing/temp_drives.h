#pragma once

// Two drives for tests of code above the platform layer: C: and A: are fresh folders below one
// temporary root (HOME points there too), configured as the drive map until the end of the
// test, when the folders go and the real process runner is put back.

#include <map>
#include <string>
#include <vector>

#include "safefile/testing/temp_folder.h"

namespace dos::test {

class TempDrives {
public:
    TempDrives();
    ~TempDrives();
    TempDrives(const TempDrives&) = delete;
    TempDrives& operator=(const TempDrives&) = delete;

    // Host folders: the root (a physical path) and the two drives below it.
    std::string root, driveC, driveA;
    // Configures the drive map again, with more settings (KIRNEX_DOS_VERSION, KIRNEX_WINDOWS).
    void configureWith(const std::map<std::string, std::string>& settings);

    // The host path of a path below drive C: ("KAVRO/bin").
    std::string hostPath(const std::string& driveCPath) const { return driveC + "/" + driveCPath; }

    // External programs are not run: each command line is appended to root/commands.txt
    // (readable after a death test) and `exitCode` returned, with errno set to `startErrno`
    // when that is not zero.
    void recordCommands(int exitCode, int startErrno = 0);
    std::vector<std::string> recordedCommands() const;

private:
    safefile::testing::TempFolder folder_;
};

} // namespace dos::test
