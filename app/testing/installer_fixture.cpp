#include "app/testing/installer_fixture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "app/dos_seams.h"
#include "app/installer_app.h"
#include "dos/command_line.h"
#include "dos/drives.h"
#include "dos/system.h"
#include "tv/dir_list_box.h"
#include "tv/screen.h"

InstallerFixture::InstallerFixture(int width, int height) : driver(width, height) {
    connectViewsToDos();
    TScreen::setDriver(&driver);
}

InstallerFixture::~InstallerFixture() {
    // Clearing the driver and the directory source keeps later code from reaching this fixture's
    // driver after it is destroyed.
    TScreen::setDriver(nullptr);
    TDirListBox::setDirSource({});
}

namespace {

// Runs a program found on PATH with argv; its exit code, or -1 when it could
// not be run or did not end normally.
int runProgram(std::vector<std::string> argv) {
    pid_t pid = ::fork();
    // In the child, a failed execvp ends with 127 through _exit, which skips the parent's
    // destructors and stdio buffers.
    if (pid == 0) {
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    // -1 covers a failed fork, a failed wait, and a child ended by a signal.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Runs the system's unzip with the words of an unzip command line, drive
// paths made host paths; unzip expands the pattern itself.
bool extractForReal(const std::vector<std::string>& words) {
    // words[0] is the command's own name, replaced by "unzip -qq"; each later drive path is mapped
    // to its host path, and any other word is passed on as it is.
    std::vector<std::string> argv = {"unzip", "-qq"};
    for (size_t i = 1; i < words.size(); ++i) {
        std::optional<std::string> host =
            dos::isDrivePath(words[i]) ? dos::toHostPath(words[i]) : words[i];
        if (!host) return false;
        argv.push_back(*host);
    }
    int code = runProgram(std::move(argv));
    // Exit codes 0 and 1 both count as success; 1 is unzip's code for warnings.
    return code >= 0 && code <= 1;
}

} // namespace

void InstallerFixture::fakePrograms(Programs programs) {
    std::string log = root + "/commands.txt";
    // The state lives in shared_ptrs because the runner lambda is copied, so every copy sees the
    // same tail setting and run count.
    auto enabled = std::make_shared<bool>(programs.numericTailsEnabled);
    auto unzipRuns = std::make_shared<size_t>(0);
    dos::setRunner([log, programs, enabled, unzipRuns](const char* commandLine,
                                                       std::string* errors) {
        std::ofstream(log, std::ios::app) << commandLine << "\n";
        dos::CommandLine line;
        dos::parseCommandLine(commandLine, line);
        const std::vector<std::string>& w = line.words;
        if (!w.empty() && w[0] == "unzip") {
            if (programs.unzipErrno) {
                errno = programs.unzipErrno;
                return -1;
            }
            if (errors) *errors = programs.unzipErrors;
            if (programs.unzipExtracts && !extractForReal(w)) return 9;
            // Each unzip run takes the next code, clamped to the last one: codes {0, 2} give 0 for
            // the first run, then 2 for the second and every later run.
            size_t run = std::min((*unzipRuns)++, programs.unzipCodes.size() - 1);
            return programs.unzipCodes[run];
        }
        if (!w.empty() && w[0] == "regedit") {
            if (programs.regeditErrno) {
                errno = programs.regeditErrno;
                return -1;
            }
            // An export is exactly "regedit /e FILE KEY"; any other regedit line is treated as an
            // import.
            bool exporting = w.size() == 4 && w[1] == "/e";
            int code = exporting ? programs.exportCode : programs.importCode;
            if (code != 0) {
                if (errors) *errors = programs.regeditErrors;
                return code;
            }
            if (exporting) {
                // The exported file holds the key with NameNumericTail set to hex 01 when tails
                // are enabled and 00 otherwise, so the installer reads back the state that earlier
                // imports set.
                std::ofstream(w[2], std::ios::binary)
                    << "REGEDIT4\r\n\r\n[" << w[3]
                    << "]\r\n\"NameNumericTail\"=hex:" << (*enabled ? "01" : "00") << "\r\n\r\n";
                return 0;
            }
            // Importing nonumtl.reg or onnumtl.reg sets the shared state to disabled or enabled;
            // other imports fall through to code 1.
            if (w.size() == 2 && (w[1] == "nonumtl.reg" || w[1] == "onnumtl.reg")) {
                *enabled = w[1] == "onnumtl.reg";
                return 0;
            }
        }
        // Any other command fails with code 1.
        return 1;
    });
}

std::vector<std::string> InstallerFixture::recordedCommandsWithoutTempNames() const {
    std::vector<std::string> lines = recordedCommands();
    for (std::string& line : lines) {
        const std::string exportPrefix = "regedit /e ";
        // Only lines starting with "regedit /e " are changed, so "regedit /e /tmp/x1 KEY" becomes
        // "regedit /e TMP KEY".
        if (line.rfind(exportPrefix, 0) != 0) continue;
        size_t end = line.find(' ', exportPrefix.size());
        line.replace(exportPrefix.size(), end - exportPrefix.size(), "TMP");
    }
    return lines;
}

void InstallerFixture::dumpScreen() {
    driver.then([this] {
        // The screen's words in reading order, frames and pattern dropped, so
        // that a message wrapped over several lines matches as one text.
        std::string flat;
        for (unsigned char c : driver.text()) {
            // Bytes above a space and below 0x80 are kept; any run of spaces, control bytes or
            // high bytes such as frame glyphs becomes at most one space.
            bool word = c > ' ' && c < 0x80;
            if (word)
                flat += char(c);
            else if (!flat.empty() && flat.back() != ' ')
                flat += ' ';
        }
        std::fprintf(stderr, "%s\nscreen words: %s\n", driver.text().c_str(), flat.c_str());
    });
}

TAnswers InstallerFixture::answers(const std::string& text, bool silent) {
    TAnswers a;
    std::string error;
    // Refused answer text stops the test process, with the parse error printed on standard error.
    if (!a.parse(text, "answers", silent, error)) {
        std::fprintf(stderr, "refused answers: %s\n", error.c_str());
        std::abort();
    }
    return a;
}

void InstallerFixture::runInstaller(TRunOptions options) {
    // The app is left allocated; the abort below is reached only if construction returns.
    new TInstallerApp(std::move(options));
    std::abort(); // the install sequence always ends the process itself
}
