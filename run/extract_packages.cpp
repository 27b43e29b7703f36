#include "run/extract_packages.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "dos/drives.h"
#include "dos/system.h"
#include "run/archive_directory.h"
#include "run/run_command.h"

bool unzipCommandLine(char* command, const char* installDir, const char* packagesDir) {
    // The archive pattern follows the directory unquoted so that unzip expands it.
    std::string packages = dos::quotePathArg(packagesDir);
    std::string target = dos::quotePathArg(installDir);
    int n = std::snprintf(command, extractCommandSize, "unzip -o %s*.zip -d %s > /dev/null",
                          packages.c_str(), target.c_str());
    if (n >= 0 && size_t(n) < extractCommandSize) return true;
    command[0] = '\0';
    errno = ENAMETOOLONG;
    return false;
}

std::string packagesRefusal(const char* packagesDir) {
    // The folder as the user typed it: the "/" the sequence added goes again,
    // unless what was typed was nothing (the host's root).
    std::string typed = packagesDir;
    if (!typed.empty() && typed.back() == '/') typed.pop_back();
    if (typed.empty() || (typed.back() != '/' && typed.back() != '\\')) typed += '/';
    // Resolved as system() resolves the word it gives unzip.
    std::string host = packagesDir;
    if (dos::isDrivePath(host)) {
        std::optional<std::string> resolved = dos::toHostPath(host);
        if (!resolved) return {}; // unzip is handed the word as written and reports it
        host = *resolved;
    }
    for (const std::string& name : listArchives(host)) {
        std::string problem = archiveProblem(std::string(host).append("/").append(name));
        if (!problem.empty())
            return std::string("Package extraction refused: ")
                .append(typed)
                .append(name)
                .append(" ")
                .append(problem)
                .append(".");
    }
    return {};
}

int extractPackages(TGroup* desktop, const char* installDir, const char* packagesDir,
                    std::string* errorLine) {
    if (std::string refusal = packagesRefusal(packagesDir); !refusal.empty()) {
        if (errorLine) *errorLine = refusal;
        return extractRefused;
    }
    char command[extractCommandSize];
    if (!unzipCommandLine(command, installDir, packagesDir)) return -1;
    return runCommand(desktop, command, "Extracting KAVRO packages...", errorLine);
}
