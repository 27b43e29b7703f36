// Package extraction: every *.zip archive of the packages directory goes into
// the installation directory, through unzip.
#pragma once

#include <cstddef>
#include <string>

class TGroup;

// The extraction command line's buffer: "unzip -o ", two paths of at most 259
// characters (the packages directory with its slash 260) and the fixed words
// come to 549 characters, so an unquoted line always fits.
constexpr size_t extractCommandSize = 600;

// Writes "unzip -o PACKAGES*.zip -d INSTALL > /dev/null" into `command`
// (extractCommandSize bytes); packagesDir ends with "/". Paths that need it
// are quoted, so that whatever the user typed stays one word and never becomes
// an option. False, with ENAMETOOLONG and an empty line, when quoting makes
// the line longer than the buffer: a cut line would name another directory.
bool unzipCommandLine(char* command, const char* installDir, const char* packagesDir);

// What extractPackages answers when an archive was refused and unzip was not run.
constexpr int extractRefused = -2;

// The refusal of the first archive that unzip's pattern names in packagesDir
// (as typed, with the "/" added) and that may not be extracted (archiveProblem),
// named by its DOS path: "Package extraction refused: A:/A1.ZIP holds a
// symbolic link, lnk."; empty when every archive may be extracted.
std::string packagesRefusal(const char* packagesDir);

// Checks the archives (packagesRefusal), then runs that command line under the
// "Please Wait" window. The result is extractRefused, with the refusal in
// *errorLine when that is given, when an archive was refused; otherwise
// runCommand's, -1 with ENAMETOOLONG when the line did not fit. The last line
// unzip wrote to its standard error goes to *errorLine when that is given.
int extractPackages(TGroup* desktop, const char* installDir, const char* packagesDir,
                    std::string* errorLine = nullptr);
