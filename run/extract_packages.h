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

// Runs that command line under the "Please Wait" window; the result is
// runCommand's, -1 with ENAMETOOLONG when the line did not fit. The last line
// unzip wrote to its standard error goes to *errorLine when that is given.
int extractPackages(TGroup* desktop, const char* installDir, const char* packagesDir,
                    std::string* errorLine = nullptr);
