#include <cerrno>
#include <cstdio>
#include <string>

#include "app/installer_app.h"
#include "dos/system.h"

int TInstallerApp::extractPackages(const char* installDir, const char* packagesDir) {
    // The paths are quoted: whatever the user typed stays one word and never
    // becomes an option. The archive pattern follows the directory unquoted so
    // that unzip expands it.
    std::string packages = dos::quotePathArg(packagesDir);
    std::string target = dos::quotePathArg(installDir);
    char command[600] = "unzip -o ";
    int n = std::snprintf(command, sizeof command, "unzip -o %s*.zip -d %s > /dev/null",
                          packages.c_str(), target.c_str());
    if (n < 0 || size_t(n) >= sizeof command) {
        // A cut command line would name another directory: do not run it.
        errno = ENAMETOOLONG;
        return -1;
    }
    return runCommand(command, "Extracting KAVRO packages...");
}
