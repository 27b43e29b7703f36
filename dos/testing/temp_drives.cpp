/*
 * Gives a test a fresh root holding C: and A: folders mapped through configure, with HOME pointed
 * at the root. It can also replace the process runner with one that logs each command line to
 * root/commands.txt. The destructor puts the real runner back, and the TempFolder member holds the
 * folders.
 */
#include "dos/testing/temp_drives.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "dos/drives.h"
#include "dos/system.h"

namespace dos::test {

TempDrives::TempDrives() {
    root = folder_.path();
    driveC = root + "/c";
    driveA = root + "/a";
    std::filesystem::create_directories(driveC);
    std::filesystem::create_directories(driveA);
    configureWith({});
}

void TempDrives::configureWith(const std::map<std::string, std::string>& settings) {
    Environment env = settings;
    // map::insert keeps existing keys, so a setting passed in for C:, A: or HOME overrides the
    // default.
    env.insert({{"KIRNEX_DRIVE_C", driveC}, {"KIRNEX_DRIVE_A", driveA}, {"HOME", root}});
    configure(env);
}

TempDrives::~TempDrives() {
    setRunner({});
}

void TempDrives::recordCommands(int exitCode, int startErrno) {
    std::string log = root + "/commands.txt";
    // The lambda owns its copies of the log path and codes. Each call opens the file in append
    // mode, so lines from every call, even from another process, end up in one file.
    setRunner([log, exitCode, startErrno](const char* commandLine, std::string*) {
        std::ofstream(log, std::ios::app) << commandLine << "\n";
        // errno is changed only for a nonzero startErrno.
        if (startErrno) errno = startErrno;
        return exitCode;
    });
}

std::vector<std::string> TempDrives::recordedCommands() const {
    std::vector<std::string> lines;
    // Before any command is recorded the file is missing, and the result is empty.
    std::ifstream in(root + "/commands.txt");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace dos::test
