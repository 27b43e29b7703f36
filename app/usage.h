// The installer's command line: what `kirnex --help` and `kirnex --version`
// print, and how the arguments are read.
#pragma once

const char* usageText();
const char* versionText();

#include <string>

// What the arguments ask for. --help (-h) and --version print their text and
// end, whichever comes first, wherever it stands; any other argument is an
// unknown option and ends the installer before it touches the terminal, as
// does an option without its file, or --silent or --dry-run without --answers
// (or --uninstall, whose folder is optional and which takes no answers).
struct TArguments {
    const char* printText = nullptr; // print this and end with 0
    std::string error;               // say this ("kirnex: ERROR") and end with 3
    std::string answersFile;         // --answers FILE
    std::string recordFile;          // --record FILE
    bool silent = false;             // --silent
    bool dryRun = false;             // --dry-run
    bool plain = false;              // --plain
    bool uninstall = false;          // --uninstall [DIR]
    std::string uninstallDir = "C:/KAVRO";
};

TArguments parseArguments(int argc, const char* const* argv);
