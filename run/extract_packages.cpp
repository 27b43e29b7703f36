#include "run/extract_packages.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "dos/system.h"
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

int extractPackages(TGroup* desktop, const char* installDir, const char* packagesDir,
                    std::string* errorLine) {
    char command[extractCommandSize];
    if (!unzipCommandLine(command, installDir, packagesDir)) return -1;
    return runCommand(desktop, command, "Extracting KAVRO packages...", errorLine);
}
